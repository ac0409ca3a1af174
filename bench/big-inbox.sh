#!/usr/bin/env bash
# Peak memory of `corvane scan` over an unread Inbox of 1,000 and of 100,000 messages, whose
# file names are 55 bytes long, as a mail server makes them
# ("<seconds>.M<microseconds>P<pid>.<host>,S=<size>,W=<size with CRLF>"). The goal: the peak
# at 100,000 within 1.2 times the peak at 1,000.
#
#   bench/big-inbox.sh
#
#   CORVANE_CORPUS_DIR         message directory (default: where fetch-corpus.sh puts it)
#   CORVANE_BUILD_DIR          the build to measure (default: build, made with the default preset)
#   CORVANE_BENCH_REPETITIONS  scans of each Inbox (default 3); the median is shown
#   CORVANE_INBOX_SIZES        the Inbox sizes (default "1000 100000")
#   CORVANE_BENCH_TMP          where the Maildir is made (default /dev/shm; it is removed after)
#
# The training is easy-ham-1 (nonspam) and spam-1 (spam), as in compare-peers.sh; the Inbox
# holds the messages of easy-ham-2, hard-ham-1 and spam-2, shuffled with a fixed seed, over and
# over, unread in new/. What a scan moves to the spam folder is put back before the next scan.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/split_common.sh

build="${CORVANE_BUILD_DIR:-build}"
reps="${CORVANE_BENCH_REPETITIONS:-3}"
sizes="${CORVANE_INBOX_SIZES:-1000 100000}"

require_split

if [ "$build" = build ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target corvane pindrel storewick >/dev/null
corvane="$PWD/$build/bin/corvane"

tmp="$(mktemp -d "${CORVANE_BENCH_TMP:-/dev/shm}/corvane-big-inbox.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
isolate_home "$tmp"

maildir="$tmp/mail"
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
"$corvane" train --quiet >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }

# "<lines> <bytes> <path>" of each Inbox message of the corpus, in the order they are used.
sources="$tmp/sources"
for group in easy-ham-2 hard-ham-1 spam-2; do
  find "$corpus/$group" -maxdepth 1 -type f | sort
done | shuf --random-source=<(yes 9) | tr '\n' '\0' | xargs -0 wc -lc | grep -v ' total$' \
  >"$sources"

# Fills new/ with $1 messages: "<source> <name>" pairs from awk, copied four processes at once.
fill_inbox() {
  awk -v count="$1" '
    { lines[NR] = $1; bytes[NR] = $2; path[NR] = $3 }
    END {
      host = "mailhost-corvane-bench-padding"
      for (i = 0; i < count; i++) {
        n = i % NR + 1
        name = sprintf("%d.M%06dP%d.", 1767225600 + i, i % 1000000, 10000 + i % 90000)
        tail = sprintf(",S=%d,W=%d", bytes[n], bytes[n] + lines[n])
        print path[n] "\t" name substr(host, 1, 55 - length(name) - length(tail)) tail
      }
    }' "$sources" |
    awk -F '\t' -v dir="$maildir/new" '{ print $1; print dir "/" $2 }' | tr '\n' '\0' |
    xargs -0 -n 400 -P 4 sh -c 'while [ $# -ge 2 ]; do cp "$1" "$2"; shift 2; done' sh
}

printf '%8s  %12s  %9s  %9s  %7s\n' messages "name bytes" "peak kB" "CPU s" moved
for size in $sizes; do
  rm -f "$maildir/new/"* "$maildir/cur/"* "$maildir/.Spam/new/"*
  fill_inbox "$size"
  name_bytes=$(find "$maildir/new" -type f -printf '%f\n' | awk '{ n[length($0)]++ }
    END { for (l in n) printf "%s%d", (s++ ? "," : ""), l }')
  : >"$tmp/runs"
  for round in $(seq "$reps"); do
    /usr/bin/time -f '%M %U %S' -o "$tmp/time" "$corvane" scan --quiet >/dev/null 2>"$tmp/err" ||
      { cat "$tmp/err" >&2; exit 1; }
    moved=$(find "$maildir/.Spam/new" -type f | wc -l)
    awk -v moved="$moved" '{ printf "%d %.2f %d\n", $1, $2 + $3, moved }' "$tmp/time" >>"$tmp/runs"
    find "$maildir/.Spam/new" -type f -exec mv -t "$maildir/new" {} +
  done
  sort -n "$tmp/runs" | awk -v size="$size" -v names="$name_bytes" '
    { peak[NR] = $1; line[NR] = $0 }
    END { split(line[int((NR + 1) / 2)], m, " ")
          printf "%8d  %12s  %9d  %9.2f  %7d\n", size, names, m[1], m[2], m[3] }' |
    tee -a "$tmp/table"
done
awk 'NR == 1 { first = $3; n = $1 }
     END { if (NR > 1) printf "peak at %d / peak at %d: %.2f (goal at most 1.2)\n", $1, n, $3 / first }' \
  "$tmp/table"
