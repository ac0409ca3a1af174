#!/usr/bin/env bash
# Measures `corvane scan` on an Inbox that holds one very large message: peak resident memory
# (from /usr/bin/time -v) and wall time, for messages of several sizes and shapes. The store
# reads a message only up to the profile's size limit (16 MiB by default), so a 500 MiB
# message should cost about what a 16 MiB one does, and well under 64 MiB of memory.
#
#   bench/big-message.sh
#
#   CORVANE_BUILD_DIR    the build to measure (default: build, made with the default preset)
#   CORVANE_BIG_SIZES    message sizes in MiB (default "16 500")
#   CORVANE_BIG_SHAPES   any of: plain html attachment (default all three)
#
# plain: a text/plain body of spam words; html: a text/html body of the same words in markup;
# attachment: a short text/plain part followed by a base64 attachment filling the rest.
# Each message is scored and moved to the spam folder; the table shows what it cost.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${CORVANE_BUILD_DIR:-build}"
sizes="${CORVANE_BIG_SIZES:-16 500}"
shapes="${CORVANE_BIG_SHAPES:-plain html attachment}"

if [ "$build" = build ]; then cmake --preset default >/dev/null; fi
cmake --build "$build" --target corvane pindrel storewick >/dev/null
corvane="$PWD/$build/bin/corvane"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
maildir="$tmp/Maildir"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
export XDG_CACHE_HOME="$tmp/cache" XDG_DOCUMENTS_DIR="$tmp/documents"
export CORVANE_REGISTRY="$tmp/registry.db" MAILDIR="$maildir"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
for folder in "" .Ham .Spam; do mkdir -p "$maildir/$folder/cur" "$maildir/$folder/new" "$maildir/$folder/tmp"; done

spam_words="viagra casino lottery winner jackpot pharmacy bitcoin prize unclaimed inheritance"
ham_words="meeting agenda project report lunch schedule review minutes quarterly colleague"
for i in $(seq 1 30); do
  printf 'From: someone@example.com\nSubject: Minutes %d\n\n%s\n' "$i" "$ham_words" \
    >"$maildir/.Ham/cur/10$i.ham$i.bench:2,S"
  printf 'From: someone@example.com\nSubject: WIN %d\n\n%s\n' "$i" "$spam_words" \
    >"$maildir/.Spam/cur/20$i.spam$i.bench:2,S"
done
scripts/settings-reg.sh "$tmp/training.dat" >"$tmp/settings.reg"
"$corvane" profile add Bench "$maildir" >/dev/null 2>&1
"$corvane" reg import "$tmp/settings.reg" >/dev/null 2>&1
"$corvane" register >/dev/null 2>&1
"$corvane" train >/dev/null 2>&1

# Writes a message of `shape` and `mib` MiB to standard output (`yes` ends on a broken pipe).
message() (
  set +o pipefail
  shape="$1" bytes=$(($2 * 1024 * 1024))
  case "$shape" in
    plain)
      printf 'From: someone@example.com\nSubject: Claim\n\n'
      yes "$spam_words" | head -c "$bytes" ;;
    html)
      printf 'From: someone@example.com\nSubject: Claim\nContent-Type: text/html\n\n<html><body>\n'
      yes "<p>viagra <b>casino</b> lottery <i>winner</i> jackpot</p>" | head -c "$bytes" ;;
    attachment)
      printf 'From: someone@example.com\nSubject: Claim\nContent-Type: multipart/mixed; boundary=B\n\n'
      printf -- '--B\nContent-Type: text/plain\n\n%s\n--B\n' "$spam_words"
      printf 'Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n'
      head -c $((bytes * 3 / 4)) /dev/zero | base64 -w 76
      printf -- '--B--\n' ;;
  esac
)

printf '%-11s %8s %10s %9s %s\n' shape MiB "peak kB" seconds moved
for shape in $shapes; do
  for mib in $sizes; do
    message "$shape" "$mib" >"$maildir/tmp/big"
    mv "$maildir/tmp/big" "$maildir/new/1.big-$shape-$mib.bench"
    cat "$maildir/new/1.big-$shape-$mib.bench" >/dev/null  # into the page cache
    /usr/bin/time -v "$corvane" scan >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tmp/err")
    wall=$(awk '/Elapsed \(wall clock\)/ { print $NF }' "$tmp/err")
    seconds=$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    moved=$(ls "$maildir/.Spam/new" | wc -l)
    printf '%-11s %8s %10s %9s %s\n' "$shape" "$mib" "$peak" "$seconds" "$moved"
    rm -f "$maildir/new/"* "$maildir/.Spam/new/"*
  done
done
