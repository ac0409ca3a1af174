#!/usr/bin/env bash
# Compares corvane with a peer filter, bogofilter, on the same mail in one run: training from
# easy-ham-1 (nonspam) and spam-1 (spam), then a scan of an Inbox of easy-ham-2, hard-ham-1 and
# spam-2 (shuffled with a fixed seed, unread in new/) that moves what is judged spam into a
# spam folder. Prints wall time, CPU time and peak resident memory (/usr/bin/time) of each,
# the ratios corvane / bogofilter, and the accuracy of each tool.
#
#   bench/compare-peers.sh
#
#   CORVANE_CORPUS_DIR         message directory (default: where fetch-corpus.sh puts it)
#   CORVANE_BUILD_DIR          the build to measure (default: build, made with the default preset)
#   CORVANE_BENCH_REPETITIONS  rounds (default 3); each round runs the four measurements one
#                              after the other, and the table shows the median of each figure
#
# bogofilter comes from Debian's packages; it is installed here when missing (for this
# benchmark only: nothing else needs it). Its training is its bulk mode (-n -B, then -s -B, on
# the two directories); its scan is its bulk classification (-v -B) of the Inbox's new/, with
# the files it calls spam moved into its spam folder by mv, a batch of them per call.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/split_common.sh

build="${CORVANE_BUILD_DIR:-build}"
reps="${CORVANE_BENCH_REPETITIONS:-3}"

require_split
require_bogofilter

if [ "$build" = build ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target corvane pindrel storewick >/dev/null
corvane="$PWD/$build/bin/corvane"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
isolate_home "$tmp"

# The Inbox: every message of the three groups, named <position>.<group>_<name>.bench so that
# the verdicts can be counted per group, in an order shuffled with a fixed seed.
inbox_list="$tmp/inbox-list"
for group in easy-ham-2 hard-ham-1 spam-2; do
  find "$corpus/$group" -maxdepth 1 -type f | sort
done | shuf --random-source=<(yes 9) >"$inbox_list"
inbox_size=$(wc -l <"$inbox_list")

# Copies the Inbox, unread, into $1/new.
fill_inbox() {
  local position=0 file group
  while IFS= read -r file; do
    position=$((position + 1))
    group="$(basename "$(dirname "$file")")"
    cp "$file" "$1/new/$position.${group}_$(basename "$file").bench"
  done <"$inbox_list"
}

new_maildir() { for folder in "" "$@"; do mkdir -p "$1/$folder/"{cur,new,tmp}; done; }

# corvane's Maildir: .Ham and .Spam hold the training mail (read, in cur/); spam that the scan
# moves lands in .Spam/new, which is emptied before each round.
maildir="$tmp/corvane"
new_maildir "$maildir" .Ham .Spam
for pair in easy-ham-1:.Ham spam-1:.Spam; do
  for file in "$corpus/${pair%%:*}"/*; do
    cp "$file" "$maildir/${pair#*:}/cur/$(basename "$file").bench:2,S"
  done
done
scripts/settings-reg.sh "$tmp/training.dat" >"$tmp/settings.reg"
"$corvane" profile add Bench "$maildir" >/dev/null 2>&1
"$corvane" reg import "$tmp/settings.reg" >/dev/null 2>&1
"$corvane" register >/dev/null 2>&1

bogo="$tmp/bogofilter"
new_maildir "$bogo/inbox" && new_maildir "$bogo/spam"

# The floor: wc -w over the Inbox's files, in one process. It also warms the page cache.
tr '\n' '\0' <"$inbox_list" >"$tmp/inbox-list0"
cat "$corpus"/*/* >/dev/null

# Runs "$@" under /usr/bin/time; appends "<name> wall cpu peak-kB" to $tmp/runs.
measure() {
  local name="$1"
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$tmp/time" "$@" >"$tmp/out" 2>"$tmp/err" || {
    echo "$name failed:" >&2
    cat "$tmp/err" >&2
    exit 1
  }
  awk -v name="$name" '{ printf "%s %s %.2f %d\n", name, $1, $2 + $3, $4 }' "$tmp/time" \
    >>"$tmp/runs"
}

# Counts the Inbox's messages of a group that are in directory $2 (the spam folder's new/).
in_folder() { find "$2" -name "*.${1}_*" | wc -l; }

: >"$tmp/runs"
: >"$tmp/accuracy"
for round in $(seq "$reps"); do
  echo "round $round of $reps" >&2

  measure wc wc -w --files0-from="$tmp/inbox-list0"

  rm -rf "$bogo/db" && mkdir -p "$bogo/db"
  measure bogofilter-train sh -c 'bogofilter -d "$1" -n -B "$2" && bogofilter -d "$1" -s -B "$3"' \
    sh "$bogo/db" "$corpus/easy-ham-1" "$corpus/spam-1"
  rm -f "$bogo/inbox/new/"* "$bogo/spam/new/"*
  fill_inbox "$bogo/inbox"
  measure bogofilter-scan sh -c \
    'bogofilter -d "$1" -v -B "$2/new" | awk '\''$3 == "Spam," { print $1 }'\'' |
       xargs -r -d "\n" mv -t "$3/new"' sh "$bogo/db" "$bogo/inbox" "$bogo/spam"

  rm -f "$maildir/new/"* "$maildir/cur/"* "$maildir/.Spam/new/"*
  fill_inbox "$maildir"
  measure corvane-train "$corvane" train --quiet
  measure corvane-scan "$corvane" scan --quiet

  for tool in bogofilter:"$bogo/spam/new" corvane:"$maildir/.Spam/new"; do
    echo "${tool%%:*} $(in_folder easy-ham-2 "${tool#*:}") $(in_folder hard-ham-1 "${tool#*:}")" \
         "$(($(grep -c '/spam-2/' "$inbox_list") - $(in_folder spam-2 "${tool#*:}")))" \
         >>"$tmp/accuracy"
  done
done

count() { grep -c "/$1/" "$inbox_list"; }
awk -v reps="$reps" -v inbox="$inbox_size" -v easy="$(count easy-ham-2)" \
    -v hard="$(count hard-ham-1)" -v spam="$(count spam-2)" '
  function median(list,    n, i, j, t, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
      t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
    }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  FILENAME ~ /runs$/ { wall[$1] = wall[$1] " " $2; cpu[$1] = cpu[$1] " " $3; rss[$1] = rss[$1] " " $4; next }
  { fp_easy[$1] = $2; fp_hard[$1] = $3; missed[$1] = $4 }
  END {
    split("wc bogofilter-train corvane-train bogofilter-scan corvane-scan", order, " ")
    for (i in order) { w[order[i]] = median(wall[order[i]]); c[order[i]] = median(cpu[order[i]])
                       m[order[i]] = median(rss[order[i]]) / 1024 }
    printf "\nTrain from 2500 easy ham + 500 spam; scan an unread Inbox of %d messages", inbox
    printf " (%d easy ham, %d hard ham, %d spam);\nmedian of %d rounds.\n\n", easy, hard, spam, reps
    printf "%-20s %8s %8s %9s\n", "", "wall s", "CPU s", "peak MiB"
    for (i = 1; i <= 5; i++) printf "%-20s %8.2f %8.2f %9.1f\n", order[i], w[order[i]], c[order[i]], m[order[i]]
    printf "\ncorvane / bogofilter  %8s %8s %9s\n", "wall", "CPU", "peak RSS"
    for (t = 1; t <= 2; t++) {
      step = t == 1 ? "train" : "scan"; a = "corvane-" step; b = "bogofilter-" step
      printf "%-20s %8.2f %8.2f %9.2f\n", step, w[a] / w[b], c[a] / c[b], m[a] / m[b]
    }
    printf "\nAccuracy (last round)  easy-ham FP  hard-ham FP  spam missed\n"
    for (t = 1; t <= 2; t++) {
      tool = t == 1 ? "bogofilter" : "corvane"
      printf "%-22s %5d/%-6d %5d/%-6d %5d/%d\n", tool, fp_easy[tool], easy, fp_hard[tool], hard,
             missed[tool], spam
    }
  }
' "$tmp/runs" "$tmp/accuracy"
