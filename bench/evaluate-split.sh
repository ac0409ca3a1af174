#!/usr/bin/env bash
# What `corvane evaluate` suggests on the public corpus, and what the suggestion does on mail
# it has not seen. A Maildir is made in a temporary directory, with settings of its own:
#
#   Ham/cur   easy-ham-1 (2500), trained from     Spam/cur   spam-1 (500), trained from
#   Inbox     easy-ham-2 (1400), hard-ham-1 (250) and spam-2 (1396), unread, held out
#
# It trains, runs `corvane evaluate` (its table is printed), and scans the Inbox; then makes the
# Maildir afresh, runs `corvane evaluate --apply`, trains again and scans again, and prints what
# each scan moved of each group. Arguments go to both evaluate runs (--max-false-positives 0).
#
#   CORVANE_CORPUS_DIR  message directory (default: where fetch-corpus.sh puts it)
set -euo pipefail
cd "$(dirname "$0")/.."

corpus="${CORVANE_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin/messages}"
if [ ! -d "$corpus/spam-2" ]; then
  echo "No corpus in $corpus: run bench/fetch-corpus.sh first (or set CORVANE_CORPUS_DIR)." >&2
  exit 1
fi
cmake --preset default >/dev/null
cmake --build --preset default --target corvane >&2
corvane="$PWD/build/bin/corvane"
settings_reg="$PWD/scripts/settings-reg.sh"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data" CORVANE_REGISTRY="$tmp/registry.db" MAILDIR="$tmp/Maildir"
groups="easy-ham-2 hard-ham-1 spam-2"

# The Maildir and settings, afresh.
make_mailbox() {
  rm -rf "$MAILDIR" "$HOME" "$tmp"/registry.db* "$tmp/training.dat"
  mkdir -p "$HOME"
  for folder in "" .Ham .Spam; do mkdir -p "$MAILDIR/$folder/cur" "$MAILDIR/$folder/new" "$MAILDIR/$folder/tmp"; done
  printf 'Ham\nSpam\n' >"$MAILDIR/subscriptions"
  local n=0 group file
  # Each file keeps its group in its name, so that the scan's result can be told apart.
  put() {
    for file in $(find "$corpus/$1" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort); do
      n=$((n + 1))
      cp "$corpus/$1/$file" "$MAILDIR/$2/$((1700000000 + n)).$1-$file.bench$3"
    done
  }
  put easy-ham-1 .Ham/cur ":2,S"
  put spam-1 .Spam/cur ":2,S"
  for group in $groups; do put "$group" new ""; done
  "$settings_reg" "$tmp/training.dat" >"$tmp/settings.reg"
  "$corvane" reg import "$tmp/settings.reg" 2>/dev/null
}

moved() {
  local group total
  for group in $groups; do
    total=$(find "$corpus/$group" -maxdepth 1 -type f | wc -l)
    printf '  %-11s %5d of %4d moved\n' "$group" \
      "$(find "$MAILDIR/.Spam" -type f -name "*.$group-*" | wc -l)" "$total"
  done
}

make_mailbox
"$corvane" --quiet train >&2
"$corvane" evaluate "$@"
"$corvane" --quiet scan >&2
echo
echo "Held-out Inbox, current settings:"
moved

make_mailbox
"$corvane" --quiet train >&2
"$corvane" evaluate --apply "$@" >/dev/null
"$corvane" --quiet train >&2
"$corvane" --quiet scan >&2
echo
echo "Held-out Inbox, suggested settings:"
moved
