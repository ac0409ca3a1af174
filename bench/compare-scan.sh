#!/usr/bin/env bash
# Measures the add-in's Inbox scan (bench/scan_inbox_bench.cpp) on 1000 messages of the corpus
# and on all of them, each run in a process of its own, against `wc -w` reading the same
# message files, and prints a table. The memory columns show whether the scan's memory grows
# with the number of messages beyond the contents table's snapshot.
#
#   CORVANE_CORPUS_DIR         message directory (default: where fetch-corpus.sh puts it)
#   CORVANE_BENCH_REPETITIONS  runs of each measurement (default 3); the best time counts,
#                              and the largest memory figures
#   CORVANE_SCAN_SIZES         the numbers of messages to scan (default "1000 all")
set -euo pipefail
cd "$(dirname "$0")/.."

corpus="${CORVANE_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin/messages}"
reps="${CORVANE_BENCH_REPETITIONS:-3}"
sizes="${CORVANE_SCAN_SIZES:-1000 all}"
export CORVANE_CORPUS_DIR="$corpus"

if [ ! -d "$corpus" ]; then
  echo "No corpus in $corpus: run bench/fetch-corpus.sh first (or set CORVANE_CORPUS_DIR)." >&2
  exit 1
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target scan_inbox_bench

bench=build-bench/bench/scan_inbox_bench
# The add-in's code finds libstorewick.so beside its module, or where the loader looks.
export LD_LIBRARY_PATH="$PWD/build-bench/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The value of "key: value" in a run's output, as a number.
field() { awk -F': ' -v key="$1" '$1 == key { print $2 + 0; found = 1 } END { exit !found }' "$2"; }

for n in $sizes; do
  args=()
  if [ "$n" != all ]; then args=("$n"); fi

  # wc -w over the files the scan's Inbox is copied from, in one process, in the
  # environment's locale (as in compare-wc.sh); the first run warms the page cache.
  "$bench" --list "${args[@]}" | tr '\n' '\0' >"$tmp/files"
  wc_ns=""
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    wc -w --files0-from="$tmp/files" >/dev/null
    ns=$(($(date +%s%N) - start))
    if [ -z "$wc_ns" ] || [ "$ns" -lt "$wc_ns" ]; then wc_ns=$ns; fi
  done

  : >"$tmp/runs"
  for run in $(seq "$reps"); do
    echo "scan of $n messages, run $run of $reps" >&2
    "$bench" "${args[@]}" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/out" "$tmp/err" >&2; exit 1; }
    grep -q '^scan growth: ' "$tmp/out" || { cat "$tmp/err" >&2; exit 1; }
    echo "$(field seconds "$tmp/out") $(field 'peak RSS in scan' "$tmp/out")" \
         "$(field 'scan growth' "$tmp/out") $(field 'contents table' "$tmp/out")" \
         "$(field 'heap kept after scan' "$tmp/out")" >>"$tmp/runs"
  done
  # N bytes largest moved spam wc-nanoseconds, then the best seconds and the largest peak,
  # growth, table and kept heap of the runs.
  echo "$(field messages "$tmp/out") $(field bytes "$tmp/out") $(field 'largest message' "$tmp/out")" \
       "$(field moved "$tmp/out") $(field spam "$tmp/out") $wc_ns" \
       "$(awk 'NR == 1 || $1 < best { best = $1 }
               { for (i = 2; i <= 5; i++) if (NR == 1 || $i > most[i]) most[i] = $i }
               END { print best, most[2], most[3], most[4], most[5] }' "$tmp/runs")" >>"$tmp/rows"
done

awk -v reps="$reps" '
  {
    n[NR] = $1; bytes = $2; largest = $3; moved = $4; spam = $5; wc = $6 / 1e9
    seconds = $7; peak = $8; growth[NR] = $9; table[NR] = $10; kept = $11
    line[NR] = sprintf("%6d %8.3f %7.0f %7.2f %8.1f %11s %8d %8d %8d %8d %8d", n[NR], seconds,
                       n[NR] / seconds, bytes / 1e6 / seconds, seconds / wc, moved "/" spam,
                       peak, growth[NR], table[NR], kept, largest)
  }
  END {
    printf "\nInbox scan, best time of %d runs (memory: the largest of them)\n\n", reps
    printf "%6s %8s %7s %7s %8s %11s %8s %8s %8s %8s %8s\n", "N", "seconds", "msg/s", "MB/s",
           "x wc -w", "moved/spam", "peak kB", "scan +kB", "table kB", "kept kB", "largest"
    for (i = 1; i <= NR; i++) print line[i]
    print ""
    print "peak: resident size at the peak of the scan; scan +: that peak above the resident"
    print "size before the scan; table: what the contents table holds (made on its own, N rows);"
    print "kept: heap still in use after the scan; largest: the largest message, in bytes."
    if (NR >= 2 && n[NR] != n[1]) {
      printf "From N = %d to %d, per message more: the scan peak +%.0f bytes, the table +%.0f.\n",
             n[1], n[NR], (growth[NR] - growth[1]) * 1024 / (n[NR] - n[1]),
             (table[NR] - table[1]) * 1024 / (n[NR] - n[1])
    }
  }
' "$tmp/rows"
