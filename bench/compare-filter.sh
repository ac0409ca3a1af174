#!/usr/bin/env bash
# Times `corvane filter` as a delivery agent runs it, one process per message, against the peer
# filter bogofilter (`bogofilter -p -e`) with the same training, in one run, both as
# `corvane filter` and as the filter entry it execs (corvane-filter, which the recipes for
# delivery agents may start directly); and the start-up of an empty `corvane scan`. The training of both is easy-ham-1 (nonspam) and spam-1 (spam);
# the messages filtered are 300 of easy-ham-2, hard-ham-1 and spam-2, picked and shuffled with
# a fixed seed, each filtered by a process of its own, one after another.
#
#   bench/compare-filter.sh
#
#   CORVANE_CORPUS_DIR         message directory (default: where fetch-corpus.sh puts it)
#   CORVANE_BUILD_DIR          the build to measure (default: build, made with the default preset)
#   CORVANE_BENCH_REPETITIONS  rounds (default 3); the table shows the median of each figure
#   CORVANE_FILTER_MESSAGES    messages filtered per round (default 300)
#
# Prints the wall time and the CPU time (user + system, of the processes and the loop that
# starts them) per message and in all, each the median of the rounds with their spread, the
# peak resident memory of one process (the largest over all messages, from /usr/bin/time), and
# the ratios corvane / bogofilter. On a machine shared with other work the CPU time is the
# steadier figure.
# bogofilter comes from Debian's packages; it is installed here when missing (for this
# benchmark only: nothing else needs it).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/split_common.sh

build="${CORVANE_BUILD_DIR:-build}"
reps="${CORVANE_BENCH_REPETITIONS:-3}"
count="${CORVANE_FILTER_MESSAGES:-300}"

require_split
require_bogofilter

if [ "$build" = build ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target corvane pindrel storewick >/dev/null
corvane="$PWD/$build/bin/corvane"
entry="$PWD/$build/lib/corvane-filter"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
isolate_home "$tmp"

# The messages filtered, in a fixed order.
list="$tmp/list"
for group in easy-ham-2 hard-ham-1 spam-2; do
  find "$corpus/$group" -maxdepth 1 -type f | sort
done | shuf -n "$count" --random-source=<(yes 9) >"$list"

# corvane's training: .Ham and .Spam of a Maildir whose Inbox stays empty (for the scan).
maildir="$tmp/Maildir"
for folder in "" .Ham .Spam; do mkdir -p "$maildir/$folder/"{cur,new,tmp}; done
for pair in easy-ham-1:.Ham spam-1:.Spam; do
  for file in "$corpus/${pair%%:*}"/*; do
    cp "$file" "$maildir/${pair#*:}/cur/$(basename "$file").bench:2,S"
  done
done
scripts/settings-reg.sh "$tmp/training.dat" >"$tmp/settings.reg"
"$corvane" profile add Bench "$maildir" >/dev/null 2>&1
"$corvane" reg import "$tmp/settings.reg" >/dev/null 2>&1
"$corvane" register >/dev/null 2>&1
trained=$("$corvane" train --quiet 2>&1 >/dev/null | tail -n 1)
[ -f "$tmp/training.dat.index" ] || { echo "corvane train wrote no index" >&2; exit 1; }

bogo="$tmp/bogofilter"
mkdir -p "$bogo"
bogofilter -d "$bogo" -n -B "$corpus/easy-ham-1"
bogofilter -d "$bogo" -s -B "$corpus/spam-1"

# Both trained on the same split, 2500 nonspam and 500 spam, or the comparison means nothing.
case "$trained" in
  *"2500 nonspam messages"*"500 spam messages"*) ;;
  *) echo "corvane's training is not 2500 nonspam and 500 spam: $trained" >&2; exit 1 ;;
esac
read -r _ bogo_spam_trained bogo_ham_trained < <(bogoutil -w "$bogo" .MSG_COUNT | tail -n 1)
if [ "$bogo_ham_trained" != 2500 ] || [ "$bogo_spam_trained" != 500 ]; then
  echo "bogofilter's training is not 2500 nonspam and 500 spam:" \
       "$bogo_ham_trained and $bogo_spam_trained" >&2
  exit 1
fi

cat "$corpus"/*/* >/dev/null  # the page cache, warm for both

now() { date +%s%N; }

# Runs "$@" once per message, the message on standard input, one after another; prints the
# wall seconds and the CPU seconds (user + system) of the whole loop. A status of 75 (or, for
# bogofilter, 3) is a failure.
time_each() {
  /usr/bin/time -f '%e %U %S' -o "$tmp/time" bash -c '
    err=$1 list=$2
    shift 2
    while IFS= read -r file; do
      status=0
      "$@" <"$file" >/dev/null 2>"$err" || status=$?
      if [ "$status" = 75 ] || [ "$status" = 3 ]; then
        echo "$* failed on $file:" >&2
        cat "$err" >&2
        exit 1
      fi
    done <"$list"' time_each "$tmp/err" "$list" "$@" || exit 1
  awk 'END { print $1, $2 + $3 }' "$tmp/time"
}

# The largest peak resident memory, in KiB, of "$@" over the messages.
peak_each() {
  local file peak=0 kib
  while IFS= read -r file; do
    /usr/bin/time -f '%M' -o "$tmp/time" "$@" <"$file" >/dev/null 2>/dev/null || true
    kib=$(tail -n 1 "$tmp/time")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done <"$list"
  echo "$peak"
}

# The wall and CPU seconds of 20 empty scans, one after another.
time_scans() {
  /usr/bin/time -f '%e %U %S' -o "$tmp/time" bash -c '
    for _ in $(seq 20); do "$1" scan --quiet >/dev/null 2>&1; done' time_scans "$corvane"
  awk 'END { print $1, $2 + $3 }' "$tmp/time"
}

: >"$tmp/runs"
for round in $(seq "$reps"); do
  echo "round $round of $reps" >&2
  figures=$(time_each bogofilter -d "$bogo" -p -e) || exit 1
  echo "bogofilter $figures" >>"$tmp/runs"
  figures=$(time_each "$corvane" filter) || exit 1
  echo "corvane $figures" >>"$tmp/runs"
  figures=$(time_each "$entry") || exit 1
  echo "entry $figures" >>"$tmp/runs"
  echo "scan $(time_scans)" >>"$tmp/runs"
done
bogo_peak=$(peak_each bogofilter -d "$bogo" -p -e)
corvane_peak=$(peak_each "$corvane" filter)
entry_peak=$(peak_each "$entry")
# The verdicts, for the record: how many of the messages each calls spam.
bogo_spam=0 corvane_spam=0 entry_spam=0
while IFS= read -r file; do
  if bogofilter -d "$bogo" <"$file"; then bogo_spam=$((bogo_spam + 1)); fi
  if "$corvane" filter --score-only <"$file" >/dev/null 2>&1; then corvane_spam=$((corvane_spam + 1)); fi
  if "$entry" --score-only <"$file" >/dev/null 2>&1; then entry_spam=$((entry_spam + 1)); fi
done <"$list"

awk -v count="$(wc -l <"$list")" -v reps="$reps" -v bogo_peak="$bogo_peak" \
    -v corvane_peak="$corvane_peak" -v entry_peak="$entry_peak" -v bogo_spam="$bogo_spam" -v corvane_spam="$corvane_spam" -v entry_spam="$entry_spam" \
    -v spam="$(grep -c '/spam-2/' "$list")" '
  function sorted(list, a,    n, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
      t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
    }
    return n
  }
  function median(list,    n, a) {
    n = sorted(list, a)
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function spread(list,    n, a) {
    n = sorted(list, a)
    return a[n] - a[1]
  }
  # Milliseconds per message (per scan for the scans): the median and the spread of the rounds.
  function per(list, each) {
    return sprintf("%6.2f (%4.2f)", median(list) / each * 1000, spread(list) / each * 1000)
  }
  { wall[$1] = wall[$1] " " $2; cpu[$1] = cpu[$1] " " $3 }
  END {
    printf "\n%d messages, one process each, one after another; median of %d rounds (spread).\n", count, reps
    printf "Training: 2500 easy ham + 500 spam. The messages hold %d spam.\n\n", spam
    printf "%-18s %8s %18s %18s %9s %6s\n", "", "total s", "wall ms per msg", "CPU ms per msg", "peak MiB", "spam"
    printf "%-18s %8.2f %18s %18s %9.1f %6d\n", "bogofilter -p -e", median(wall["bogofilter"]),
           per(wall["bogofilter"], count), per(cpu["bogofilter"], count), bogo_peak / 1024, bogo_spam
    printf "%-18s %8.2f %18s %18s %9.1f %6d\n", "corvane filter", median(wall["corvane"]),
           per(wall["corvane"], count), per(cpu["corvane"], count), corvane_peak / 1024, corvane_spam
    printf "%-18s %8.2f %18s %18s %9.1f %6d\n", "corvane-filter", median(wall["entry"]),
           per(wall["entry"], count), per(cpu["entry"], count), entry_peak / 1024, entry_spam
    printf "\ncorvane / bogofilter: wall time %.2f, CPU time %.2f, peak memory %+.1f MiB\n",
           median(wall["corvane"]) / median(wall["bogofilter"]),
           median(cpu["corvane"]) / median(cpu["bogofilter"]), (corvane_peak - bogo_peak) / 1024
    printf "corvane-filter / bogofilter: wall time %.2f, CPU time %.2f, peak memory %+.1f MiB\n",
           median(wall["entry"]) / median(wall["bogofilter"]),
           median(cpu["entry"]) / median(cpu["bogofilter"]), (entry_peak - bogo_peak) / 1024
    printf "empty corvane scan: wall %s ms, CPU %s ms\n", per(wall["scan"], 20), per(cpu["scan"], 20)
  }
' "$tmp/runs"
