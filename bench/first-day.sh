#!/usr/bin/env bash
# A new user's first day, on the corpus: a Maildir whose `.Junk` folder holds filed spam, whose
# Inbox holds read nonspam in cur/ and unread spam and nonspam in new/; nothing configured.
# Runs `corvane train` and `corvane scan` with the defaults, as the README tells a new user,
# and counts where the unread mail ended up.
#
#   CORVANE_CORPUS_DIR  message directory (default: where fetch-corpus.sh puts it)
#   CORVANE_BUILD       build directory holding bin/corvane (default build)
#   FIRST_DAY_JUNK FIRST_DAY_READ FIRST_DAY_UNREAD_SPAM FIRST_DAY_UNREAD_HAM
#                       how many messages of each kind (default 400, 1000, 50, 100)
set -euo pipefail
cd "$(dirname "$0")/.."

corpus="${CORVANE_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin/messages}"
corvane="$PWD/${CORVANE_BUILD:-build}/bin/corvane"
junk=${FIRST_DAY_JUNK:-400}
read=${FIRST_DAY_READ:-1000}
unread_spam=${FIRST_DAY_UNREAD_SPAM:-50}
unread_ham=${FIRST_DAY_UNREAD_HAM:-100}

[ -d "$corpus" ] || { echo "No corpus in $corpus: run bench/fetch-corpus.sh first." >&2; exit 1; }
[ -x "$corvane" ] || { echo "No $corvane: build first (cmake --build --preset default)." >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
maildir="$tmp/Maildir"
for folder in "" .Junk; do mkdir -p "$maildir/$folder"/{cur,new,tmp}; done

# Copies the first `count` messages of corpus group `group` into `dir`, each named by `name`.
copy() {
  local group=$1 count=$2 dir=$3 suffix=$4 i=0
  for file in $(ls "$corpus/$group" | sort | head -n "$count"); do
    cp "$corpus/$group/$file" "$dir/$((1000000 + i)).$group-$file.firstday$suffix"
    i=$((i + 1))
  done
}
copy spam-1 "$junk" "$maildir/.Junk/cur" ":2,S"
copy easy-ham-1 "$read" "$maildir/cur" ":2,S"
copy spam-2 "$unread_spam" "$maildir/new" ""
copy easy-ham-2 "$unread_ham" "$maildir/new" ""

export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_DOCUMENTS_DIR="$tmp/documents"
export CORVANE_REGISTRY="$tmp/registry.db" MAILDIR="$maildir"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"

echo "A Maildir with $junk spam in .Junk, $read read nonspam in the Inbox, and" \
     "$unread_spam unread spam and $unread_ham unread nonspam in the Inbox's new/:"
echo "\$ corvane train"
"$corvane" --quiet train || echo "(exit $?)"
echo "\$ corvane scan"
"$corvane" --quiet scan || echo "(exit $?)"

count() { find "$1" -type f -name "$2" | wc -l; }
echo "Afterwards: unread spam moved to .Junk: $(count "$maildir/.Junk/new" '*spam-2*') of" \
     "$unread_spam; unread nonspam moved: $(count "$maildir/.Junk/new" '*easy-ham*') of" \
     "$unread_ham; messages in all: $(find "$maildir" -path '*/tmp' -prune -o -type f -name '*.firstday*' -print | wc -l)" \
     "of $((junk + read + unread_spam + unread_ham))."
