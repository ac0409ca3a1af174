#!/usr/bin/env bash
# Kills `corvane scan`, `corvane train` and `corvane watch` with SIGKILL, N times on each kind of
# spam folder, and checks after every kill that no mail was lost or doubled:
#
#   scripts/kill-test.sh [N]        N runs per variant (default 33; 11 try every kind of kill once)
#
#   KILL_TEST_VARIANTS  "same cross imap imap-without-move" (default): the spam folder on the
#                       Maildir's own file system, and on a tmpfs mounted over it (needs root;
#                       without it the variant is reported as not set up and counts as a
#                       failure); an IMAP account of a Dovecot that the script starts itself, with
#                       MOVE and without it (moves by COPY, STORE \Deleted and UID EXPUNGE)
#   KILL_TEST_SEED      the random seed (default: from the clock; printed, so a run can be repeated)
#   KILL_TEST_KEEP=1    keep the work directory (the Maildir, logs) for study
#
# Each run restores a Maildir made from the demo corpus (scripts/demo-mailbox.sh, trimmed to
# 300 nonspam and 200 spam to train from and the 200 unread Inbox messages) and the training
# file, then runs one command and kills it either at a random moment or, through strace's fault
# injection, at one chosen system call of a dry run of the same command: a write of a moved
# message's copy, the rename of a move, the unlink of a moved message's source, the write or
# the rename of the training file's save. (`watch` gets its Inbox mail delivered while it runs.)
#
# The IMAP variants put the same messages on a Dovecot without TLS on a free loopback port, its
# configuration, mail and log in the work directory (testing/tools/imap_test_kit.cpp starts it,
# and a proxy in front that delays each direction by 2 ms, so that kills land inside commands
# too), as mailboxes Ham, Spam and INBOX, and kill `corvane scan`, `train` and `watch` at random
# moments. After each kill every message (by the SHA-256 of its text, across INBOX, Spam and
# Ham) must be there at least once; exactly once already with MOVE, while without MOVE a copy
# whose original is not yet expunged is in flight. After the restart every message must be
# there exactly once (a \Deleted original not yet expunged counts as a copy) and the journal of
# moves must be empty.
# After the kill it checks
#   - every message exists exactly once by content (SHA-256 of every file in new/ and cur/ of
#     every folder, compared as multisets with the Maildir before; a complete message in a tmp/
#     counts for one that is missing elsewhere, as a claimed move in flight);
#   - the training data file is whole (its three sections complete, every count and every
#     probability a number, probabilities within 0..1, nothing after them);
#   - the settings database opens: sqlite3's integrity check and `corvane reg export`;
# then runs `corvane scan` once more unkilled (a restart) and checks the same, now without the
# allowance for mail in tmp/. It prints a verdict line per failed run and a summary, and exits 1
# on any loss, duplicate, damaged file or database.
set -euo pipefail
cd "$(dirname "$0")/.."
repository="$PWD"

runs="${1:-33}"
variants="${KILL_TEST_VARIANTS:-same cross imap imap-without-move}"
seed="${KILL_TEST_SEED:-$(date +%s)}"
RANDOM=$seed

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target corvane imap_test_kit >/dev/null
corvane="$repository/build/bin/corvane"
kit="$repository/build/testing/imap_test_kit"

work="$(mktemp -d /tmp/corvane-kill-test.XXXXXX)"
maildir="$work/mail/Maildir"
spam="$maildir/.Spam"
mounted=""
kit_pid=""
cleanup() {
  [ -n "$mounted" ] && umount "$spam" 2>/dev/null || true
  declare -F stop_imap_server >/dev/null && stop_imap_server
  if [ "${KILL_TEST_KEEP:-0}" = 1 ]; then echo "kill-test: work directory kept: $work" >&2
  else rm -rf "$work"; fi
}
trap cleanup EXIT

# The corpus stays in the user's cache; everything else of the runs lives in the work directory.
export CORVANE_CORPUS_CACHE="${CORVANE_CORPUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin}"
export HOME="$work/home" CORVANE_REGISTRY="$work/registry.db" MAILDIR="$maildir"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"

# The pristine Maildir: the demo's, with fewer training messages so that a run takes a second.
pristine="$(scripts/demo-mailbox.sh "$work/demo")"
find "$pristine/.Ham/cur" -type f | LC_ALL=C sort | tail -n +301 | xargs -r rm
find "$pristine/.Spam/cur" -type f | LC_ALL=C sort | tail -n +201 | xargs -r rm
rm -f "$work/demo/.demo-mailbox"

scripts/settings-reg.sh "$work/training.dat" >"$work/settings.reg"

# Empties the Maildir (a mount point stays) and copies the pristine one in; with `held`, the
# Inbox's unread mail waits in the Inbox's tmp/ for a delivery. The training file is put back.
restore() {
  local held="${1:-}"
  mkdir -p "$maildir"
  find "$maildir" -mindepth 1 -maxdepth 1 ! -path "$spam" -exec rm -rf {} +
  [ -d "$spam" ] && find "$spam" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
  cp -a "$pristine/." "$maildir/"
  if [ -n "$held" ]; then
    find "$maildir/new" -type f -exec mv -t "$maildir/tmp" {} +
  fi
  cp -p "$work/training.pristine" "$work/training.dat"
}

# "hash path" for every file of the Maildir; `which` is "mail" (new/ and cur/) or "tmp".
hashes() {
  local which="$1"
  local parts=(new cur)
  [ "$which" = tmp ] && parts=(tmp)
  local patterns=() part
  for part in "${parts[@]}"; do
    patterns+=(-o -path "$maildir/$part/*" -o -path "$maildir/.*/$part/*")
  done
  find "$maildir" -type f \( "${patterns[@]:1}" \) -print0 | xargs -0 -r sha256sum | LC_ALL=C sort
}

# Compares the Maildir with the pristine messages; prints one line per fault, nothing when all
# is well. With `in-flight`, a complete message in a tmp/ stands for a missing one.
check_mail() {
  local allowance="$1"
  hashes mail >"$work/now.mail"
  hashes tmp >"$work/now.tmp"
  awk -v allowance="$allowance" '
    FILENAME == ARGV[1] { expected[$1]++; origin[$1] = $2; next }
    FILENAME == ARGV[2] { found[$1]++; where[$1] = where[$1] " " $2; next }
    { inTmp[$1]++; tmpWhere[$1] = tmpWhere[$1] " " $2 }
    END {
      for (h in found) if (!(h in expected)) print "DAMAGED: a message file matches no message:" where[h]
      for (h in expected) {
        have = found[h] + 0
        if (have > expected[h]) print "DUPLICATE: " have " copies of one message:" where[h]
        spare = allowance == "in-flight" ? inTmp[h] + 0 : 0
        if (have + spare < expected[h]) {
          print "LOST: " expected[h] - have " of the message first at " origin[h] \
            (inTmp[h] ? " (left in tmp/:" tmpWhere[h] ")" : "")
        }
      }
    }' "$work/pristine.mail" "$work/now.mail" "$work/now.tmp"
}

# Prints what is wrong with the training data file, nothing when it is whole.
check_training() {
  local file="$work/training.dat"
  [ -f "$file" ] || { echo "TRAINING FILE MISSING: $file"; return; }
  awk '
    function fail(what) { print "TRAINING FILE DAMAGED at line " NR ": " what; bad = 1; exit }
    function unsigned(s) { return s ~ /^[0-9]+$/ }
    function probability(s) { return s ~ /^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$/ && s + 0 >= 0 && s + 0 <= 1 }
    BEGIN { section = 0; left = 0 }
    {
      if ($0 !~ /\r$/) fail("no CR LF line end")
      sub(/\r$/, "")
      if (left == 0) {
        if (section == 3) fail("text after the probability table")
        fields = section < 2 ? 2 : 1
        if (NF != fields || !unsigned($1) || (fields == 2 && !unsigned($2))) fail("not a section header: " $0)
        left = $1 + 0; section++
        next
      }
      if (NF != 2) fail("not a token and a number: " $0)
      if (section < 3 && !unsigned($2)) fail("not a count: " $0)
      if (section == 3 && !probability($2)) fail("not a probability: " $0)
      left--
    }
    END { if (!bad && (section < 3 || left > 0)) print "TRAINING FILE TRUNCATED after line " NR }
  ' "$file"
}

# Prints what is wrong with the settings database, nothing when it opens.
check_settings() {
  local integrity
  integrity="$(sqlite3 "$CORVANE_REGISTRY" 'PRAGMA integrity_check;' 2>&1 || true)"
  [ "$integrity" = ok ] || echo "SETTINGS DATABASE DAMAGED: $integrity"
  "$corvane" reg export "$work/export.reg" >/dev/null 2>&1 || echo "SETTINGS DATABASE DOES NOT OPEN (corvane reg export failed)"
}

check_all() {
  check_mail "$1"
  check_training
  check_settings
}

# Syscall numbers for strace's `when=`: the calls of a dry run, one "syscall target" line each,
# in the order the traced process made them.
dry_run_calls() {
  local command="$1"
  strace -f -qq -y -o "$work/dry.trace" -e trace=write,renameat2,rename,unlink \
    "$corvane" --quiet "$command" >/dev/null 2>&1 || true
  awk '{ sub(/^[0-9]+ +/, ""); name = $0; sub(/\(.*/, "", name); print name "\t" $0 }' "$work/dry.trace"
}

# The numbers of the calls of syscall `name` in the dry run of `command` whose text matches
# `pattern`, counted among all calls of that syscall (strace counts `when=` per syscall).
pick_calls() {
  local command="$1" name="$2" pattern="$3"
  awk -F'\t' -v name="$name" -v pattern="$pattern" \
    '$1 == name { n++; if ($2 ~ pattern) print n }' "$work/calls.$command"
}

random_below() { echo $(((RANDOM * 32768 + RANDOM) % $1)); }

# Runs `corvane COMMAND` killed at call number `when` of `syscall`, or after `delay` seconds.
run_killed() {
  local command="$1" syscall="$2" when="$3" delay="$4"
  if [ -n "$syscall" ]; then
    # In a subshell, so that the shell's "Killed" notice goes to the log too.
    (strace -f -qq -o /dev/null -e trace="$syscall" -e inject="$syscall:signal=SIGKILL:when=$when" \
      "$corvane" --quiet "$command") >"$work/run.log" 2>&1 || true
  else
    "$corvane" --quiet "$command" >"$work/run.log" 2>&1 &
    local pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}

# `watch` with the Inbox's mail delivered while it runs, in batches, as a delivery agent does
# (tmp/ to new/ by rename); killed as run_killed does. Delivery goes on after the kill.
run_watch_killed() {
  local syscall="$1" when="$2" delay="$3" pid
  # A process group of its own (setsid does not fork here: a background job leads no group),
  # so that a stop reaches corvane under strace too, not just strace; a corvane left running
  # would go on moving mail while the Maildir is checked.
  if [ -n "$syscall" ]; then
    setsid strace -f -qq -o /dev/null -e trace="$syscall" \
      -e inject="$syscall:signal=SIGKILL:when=$when" "$corvane" --quiet watch >"$work/run.log" 2>&1 &
  else
    setsid "$corvane" --quiet watch >"$work/run.log" 2>&1 &
  fi
  pid=$!
  sleep 0.3
  (
    find "$maildir/tmp" -type f | LC_ALL=C sort | split -l 25 - "$work/batch."
    for batch in "$work"/batch.*; do
      xargs -a "$batch" mv -t "$maildir/new"
      rm "$batch"
      sleep 0.15
    done
  ) &
  local delivery=$!
  if [ -z "$syscall" ]; then
    sleep "$delay"
    kill -KILL -- "-$pid" 2>/dev/null || true
  else
    # Killed at the chosen call, or, when the run never makes it, stopped after the mail is in.
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 40 ]; do sleep 0.1; waited=$((waited + 1)); done
    kill -TERM -- "-$pid" 2>/dev/null || true
  fi
  wait "$delivery" || true
  wait "$pid" 2>/dev/null || true
  while kill -0 -- "-$pid" 2>/dev/null; do sleep 0.05; done
}

failures=0
summary=()
declare -A tally

# Records one run's verdict: `key` names the variant, command and kind of kill, `point` the
# moment; `after_kill` and `after_restart` hold what the checks found.
record_run() {
  local key="$1" run="$2" description="$3" after_kill="$4" after_restart="$5"
  tally[$key]=$(( ${tally[$key]:-0} + 1 ))
  if [ -n "$after_kill$after_restart" ]; then
    failures=$((failures + 1))
    tally[$key failed]=$(( ${tally[$key failed]:-0} + 1 ))
    echo "kill-test: run $run ($description): FAILED" >&2
    [ -n "$after_kill" ] && sed 's/^/    after the kill: /' <<<"$after_kill" | head -n 5 >&2
    [ -n "$after_restart" ] && sed 's/^/    after a restart: /' <<<"$after_restart" | head -n 5 >&2
  fi
  return 0
}

# The IMAP variants. The server runs while the script holds the kit's standard input open.
imap_address="" imap_password="" kit_in="" imap_root=""
start_imap_server() {
  local options=(--delay-ms 2)
  [ "$1" = imap-without-move ] && options+=(--without-move)
  mkdir -p "$work/imap"
  rm -f "$work/imap/serve.out"
  # The server's own directory beside the work directory: run as root, Dovecot's unprivileged
  # processes must be able to enter every directory up its path, and the work one is private.
  imap_root="$(mktemp -d /tmp/corvane-kill-test-imap.XXXXXX)"
  chmod 0755 "$imap_root"
  exec {kit_in}> >(TMPDIR="$imap_root" exec "$kit" serve "${options[@]}" \
                     >"$work/imap/serve.out" 2>"$work/imap/serve.log")
  kit_pid=$!
  local waited=0
  while [ ! -s "$work/imap/serve.out" ] && [ "$waited" -lt 300 ] && kill -0 "$kit_pid" 2>/dev/null; do
    sleep 0.1; waited=$((waited + 1))
  done
  [ -s "$work/imap/serve.out" ] || return 1
  local port direct user
  read -r port direct user imap_password <"$work/imap/serve.out"
  imap_address="imap://$user@127.0.0.1:$direct"
  imap_program_address="imap://$user@127.0.0.1:$port"
}
stop_imap_server() {
  if [ -n "$kit_pid" ]; then
    exec {kit_in}>&-
    wait "$kit_pid" 2>/dev/null || true
    kit_pid=""
  fi
  [ -n "$imap_root" ] && rm -rf "$imap_root"
  imap_root=""
}
kit_do() { "$kit" "$1" "$imap_address" "$imap_password" "${@:2}"; }

imap_journal="$XDG_STATE_HOME/corvane/imap-moves"

# "hash mailbox deleted|-" for every message of the account.
imap_messages() { kit_do list INBOX Spam Ham | LC_ALL=C sort; }

# Puts the account back as it was after the set-up: INBOX with its unread mail (none with
# `held`, for a delivery), Spam without what came into it since; and the training file.
imap_restore() {
  local held="${1:-}"
  kit_do empty INBOX
  kit_do empty Spam "$imap_spam_next"
  [ -n "$held" ] || kit_do append INBOX "$pristine"/new/*
  cp -p "$work/training.pristine" "$work/training.dat"
}

# Compares the account with the pristine messages; prints one line per fault. With
# `in-flight` (after a kill, without MOVE), a second copy is a move under way; `strict` also
# wants the journal of moves empty.
imap_check_mail() {
  local allowance="$1"
  imap_messages >"$work/now.imap" || { echo "THE ACCOUNT CANNOT BE LISTED"; return; }
  awk -v allowance="$allowance" '
    FILENAME == ARGV[1] { expected[$1]++; origin[$1] = $2; next }
    { found[$1]++; where[$1] = where[$1] " " $2 ($3 == "deleted" ? " (deleted)" : "") }
    END {
      for (h in found) if (!(h in expected)) print "DAMAGED: a message matches no message:" where[h]
      for (h in expected) {
        if (found[h] + 0 < expected[h]) print "LOST: " expected[h] - found[h] " of the message first in " origin[h]
        if (found[h] + 0 > expected[h] && allowance != "in-flight") print "DUPLICATE: " found[h] " copies:" where[h]
      }
    }' "$work/pristine.imap" "$work/now.imap"
  if [ "$allowance" = strict ]; then
    local pending
    pending=$(find "$imap_journal" -type f ! -name '*.tmp' 2>/dev/null | wc -l)
    [ "$pending" -eq 0 ] || echo "JOURNAL NOT SETTLED: $pending moves after a restart"
  fi
}

# `watch` with the Inbox's mail appended while it runs, in batches, as a delivery does; killed
# after `delay` seconds. Delivery goes on after the kill.
run_imap_watch_killed() {
  local delay="$1" pid
  setsid "$corvane" --quiet watch >"$work/run.log" 2>&1 &
  pid=$!
  sleep 0.3
  (
    find "$pristine/new" -type f | LC_ALL=C sort | split -l 25 - "$work/batch."
    for batch in "$work"/batch.*; do
      mapfile -t files <"$batch"
      kit_do append INBOX "${files[@]}"
      rm "$batch"
      sleep 0.15
    done
  ) &
  local delivery=$!
  sleep "$delay"
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$delivery" || true
  wait "$pid" 2>/dev/null || true
  while kill -0 -- "-$pid" 2>/dev/null; do sleep 0.05; done
}

imap_variant() {
  local variant="$1"
  if ! start_imap_server "$variant"; then
    echo "kill-test: VERDICT $variant: NOT SET UP: the test Dovecot did not start: $(tail -n 5 "$work/imap/serve.log")" >&2
    summary+=("$variant: not set up (Dovecot did not start)")
    failures=$((failures + 1))
    stop_imap_server
    return
  fi
  # The account: the demo's messages, a profile for it through the delaying proxy, the
  # settings, and a first training that every run starts from.
  rm -rf "$CORVANE_REGISTRY"* "$work/training.pristine" "$XDG_STATE_HOME/corvane" "$XDG_CACHE_HOME/corvane"
  touch "$work/training.pristine"
  kit_do create Ham Spam
  kit_do append Ham --seen "$pristine"/.Ham/cur/*
  kit_do append Spam --seen "$pristine"/.Spam/cur/*
  imap_spam_next=$(kit_do uidnext Spam)
  kit_do append INBOX "$pristine"/new/*
  {
    "$corvane" profile add Kill "$imap_program_address" --insecure-plaintext \
      --password-command "printf '%s\\n' '$imap_password'"
    "$corvane" reg import "$work/settings.reg"
    "$corvane" register
    cp -p "$work/training.pristine" "$work/training.dat"
    "$corvane" --quiet train
  } >"$work/setup.log" 2>&1 || { echo "kill-test: $variant: the set-up failed: $(tail -n 3 "$work/setup.log")" >&2; }
  cp -p "$work/training.dat" "$work/training.pristine"
  imap_messages >"$work/pristine.imap"
  local total
  total=$(wc -l <"$work/pristine.imap")

  declare -A duration
  local command_key start
  for command_key in scan train; do
    imap_restore
    start=$(date +%s%N)
    "$corvane" --quiet "$command_key" >/dev/null 2>&1 || true
    duration[$command_key]=$(( ($(date +%s%N) - start) / 1000000 ))
  done
  echo "kill-test: $variant: $total messages; scan ${duration[scan]} ms, train ${duration[train]} ms; seed $seed" >&2

  local run command span ms delay after_kill after_restart allowance
  for ((run = 1; run <= runs; run++)); do
    local schedule=(scan train scan watch)
    command=${schedule[$(((run - 1) % ${#schedule[@]}))]}
    span=${duration[$command]:-${duration[scan]}}
    [ "$command" = watch ] && span=2500
    ms=$(random_below $((span + span / 5 + 1)))
    delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
    if [ "$command" = watch ]; then
      imap_restore held
      run_imap_watch_killed "$delay" 2>/dev/null
    else
      imap_restore
      run_killed "$command" "" "" "$delay" 2>/dev/null
    fi
    allowance=strict-mail
    [ "$variant" = imap-without-move ] && allowance=in-flight
    after_kill="$(imap_check_mail "$allowance"; check_training; check_settings)"
    "$corvane" --quiet scan >"$work/restart.log" 2>&1 || true
    after_restart="$(imap_check_mail strict; check_training; check_settings)"
    record_run "$variant $command at a random moment" "$run" "$variant, $command killed at ${delay}s" \
      "$after_kill" "$after_restart"
    if [ $((run % 50)) -eq 0 ] && [ "$run" -lt "$runs" ]; then
      echo "kill-test: $variant: $run of $runs runs, $failures failed so far" >&2
    fi
  done
  stop_imap_server
}

for variant in $variants; do
  case $variant in
    imap | imap-without-move) imap_variant "$variant"; continue ;;
  esac
  # The variant's spam folder.
  if [ -n "$mounted" ]; then umount "$spam"; mounted=""; fi
  rm -rf "$work/mail"
  mkdir -p "$spam"
  if [ "$variant" = cross ]; then
    if mount -t tmpfs -o size=256m,mode=0700 corvane-kill-test "$spam" 2>"$work/mount.log"; then
      mounted=1
    else
      echo "kill-test: VERDICT cross: NOT SET UP: cannot mount a tmpfs on $spam: $(cat "$work/mount.log")" >&2
      summary+=("cross: not set up (mount failed)")
      failures=$((failures + 1))
      continue
    fi
  fi

  # Settings and a first training; their state is what every run starts from.
  rm -f "$CORVANE_REGISTRY"* "$work/training.pristine"
  touch "$work/training.pristine"
  restore
  "$corvane" reg import "$work/settings.reg" >"$work/setup.log" 2>&1
  "$corvane" --quiet train >>"$work/setup.log" 2>&1
  cp -p "$work/training.dat" "$work/training.pristine"
  hashes mail >"$work/pristine.mail"
  total=$(wc -l <"$work/pristine.mail")

  # Dry runs: how long each command takes and which calls it makes.
  declare -A duration
  for command_key in scan train; do
    restore
    start=$(date +%s%N)
    "$corvane" --quiet "$command_key" >/dev/null 2>&1 || true
    duration[$command_key]=$(( ($(date +%s%N) - start) / 1000000 ))
    restore
    dry_run_calls "$command_key" >"$work/calls.$command_key"
  done
  copy_writes=($(pick_calls scan write "<$spam/tmp/"))
  move_renames=($(pick_calls scan renameat2 "$maildir"))
  plain_renames=($(pick_calls scan rename "\"$maildir/"))
  # The removal of a moved message's source, wherever it was (new/, cur/, or claimed in tmp/).
  source_unlinks=($(pick_calls scan unlink "\"$maildir/"))
  save_writes=($(pick_calls train write "<$work/training"))
  save_renames=($(pick_calls train rename "$work/training"))
  echo "kill-test: $variant: $total messages; scan ${duration[scan]} ms (${#move_renames[@]} renameat2, ${#plain_renames[@]} rename," \
    "${#copy_writes[@]} copy writes, ${#source_unlinks[@]} source unlinks), train ${duration[train]} ms" \
    "(${#save_writes[@]} save writes, ${#save_renames[@]} save renames); seed $seed" >&2

  for ((run = 1; run <= runs; run++)); do
    # The command and the kill point of this run.
    # Every command at every kind of kill point in turn, so that a run of N >= 11 tries each;
    # the call number or the moment is random.
    schedule=(scan:random scan:renameat2 scan:write scan:unlink train:random train:write
              train:rename watch:random watch:renameat2 watch:write watch:unlink)
    entry=${schedule[$(((run - 1) % ${#schedule[@]}))]}
    command=${entry%%:*} syscall=${entry#*:}
    when="" delay="" points=()
    case $command:$syscall in
      *:random) syscall="" ;;
      *:renameat2)
        points=("${move_renames[@]}")
        # A move that renames with rename(2) too: half the runs kill at that instead.
        if [ ${#plain_renames[@]} -gt 0 ] && [ $((RANDOM % 2)) -eq 0 ]; then
          syscall=rename points=("${plain_renames[@]}")
        fi ;;
      train:write) points=("${save_writes[@]}") ;;
      *:write) points=("${copy_writes[@]}") ;;
      *:unlink) points=("${source_unlinks[@]}") ;;
      train:rename) points=("${save_renames[@]}") ;;
    esac
    # A call the command does not make here (no copy on one file system): the move's rename.
    if [ -n "$syscall" ] && [ ${#points[@]} -eq 0 ]; then
      syscall=renameat2 points=("${move_renames[@]}")
    fi
    [ -n "$syscall" ] && when=${points[$(random_below ${#points[@]})]}
    if [ -z "$syscall" ]; then
      span=${duration[$command]:-${duration[scan]}}
      [ "$command" = watch ] && span=1500
      ms=$(random_below $((span + span / 5 + 1)))
      delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
      point="at ${delay}s" kind="at a random moment"
    else
      point="at $syscall #$when" kind="at $syscall"
    fi

    if [ "$command" = watch ]; then
      restore held
      run_watch_killed "$syscall" "$when" "${delay:-0}" 2>/dev/null
    else
      restore
      run_killed "$command" "$syscall" "$when" "${delay:-0}" 2>/dev/null
    fi
    after_kill="$(check_all in-flight)"
    "$corvane" --quiet scan >"$work/restart.log" 2>&1 || true
    after_restart="$(check_all strict)"
    debris=$(wc -l <"$work/now.tmp")
    debris_key="$variant files left in a tmp/ after a restart"
    tally[$debris_key]=$(( ${tally[$debris_key]:-0} + debris ))

    record_run "$variant $command $kind" "$run" "$variant, $command killed $point" \
      "$after_kill" "$after_restart"
    leftovers=$(find "$work" -maxdepth 1 -name 'training.dat?*' | wc -l)
    [ "$leftovers" -gt 0 ] && tally[$variant stale training temporaries]=$leftovers
    if [ $((run % 50)) -eq 0 ] && [ "$run" -lt "$runs" ]; then
      echo "kill-test: $variant: $run of $runs runs, $failures failed so far" >&2
    fi
  done
  if [ -n "$mounted" ]; then umount "$spam"; mounted=""; fi
done

echo >&2
echo "kill-test: seed $seed, $runs runs per variant:" >&2
while IFS= read -r key; do
  echo "  $key: ${tally[$key]} runs, ${tally[$key failed]:-0} failed" >&2
done < <(printf '%s\n' "${!tally[@]}" | grep -v ' failed$\| temporaries$\| restart$' | LC_ALL=C sort)
for key in "${!tally[@]}"; do
  case "$key" in
    *temporaries) echo "  note: $key left beside the training file: ${tally[$key]}" >&2 ;;
    *restart) echo "  note: $key (partial or abandoned copies, counted over all runs): ${tally[$key]}" >&2 ;;
  esac
done
for line in "${summary[@]}"; do echo "  $line" >&2; done
if [ "$failures" -ne 0 ]; then
  echo "kill-test: VERDICT: FAILED, $failures runs lost, doubled or damaged something (or could not be set up)" >&2
  exit 1
fi
echo "kill-test: VERDICT: PASSED, every message exactly once, training file whole, settings database sound" >&2
