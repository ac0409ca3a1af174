#!/usr/bin/env bash
# Runs the spam filter: installs what is missing, builds corvane and the add-in (preset
# default), then
#   - with a Maildir ($MAILDIR, else ~/Maildir): scans its Inbox (`corvane scan`; the first run
#     makes the mail profile and registers the add-in, and the add-in makes its settings), and
#     while nothing is trained says which folder to file spam into before `corvane train`;
#   - without one: a demo on a mailbox made from a public corpus (scripts/demo-mailbox.sh),
#     with settings of its own beside it, so that yours are untouched: trains from its Ham and
#     Spam folders, scans its Inbox, and shows what moved.
# Arguments are passed to `corvane scan`, e.g. --quiet.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target corvane
corvane="$PWD/build/bin/corvane"

if [ -n "${MAILDIR:-}" ] || [ -d "$HOME/Maildir" ]; then
  status=0
  "$corvane" scan "$@" || status=$?
  # Until something is trained, a scan moves nothing: say in one line what to do next.
  stats="$("$corvane" stats 2>/dev/null || true)"
  if grep -qE 'there is no training yet|no training data file is set' <<<"$stats"; then
    spam=$(sed -nE 's/^  spam: +(.*): ([0-9]+ messages now|cannot be opened)$/\1/p' <<<"$stats")
    echo "Next: file some spam into ${spam:-the spam folder} with your mail program, then run" \
      "$corvane train" >&2
  fi
  exit "$status"
fi

demo="${CORVANE_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/corvane/demo}"
echo "No Maildir at \$MAILDIR or ~/Maildir: running a demo in $demo" >&2
maildir="$(scripts/demo-mailbox.sh "$demo")"

# The demo's own settings database, made afresh on every run.
export CORVANE_REGISTRY="$demo/registry.db"
export MAILDIR="$maildir"
rm -f "$CORVANE_REGISTRY" "$CORVANE_REGISTRY-wal" "$CORVANE_REGISTRY-shm" "$demo/training.dat"
scripts/settings-reg.sh "$demo/training.dat" >"$demo/settings.reg"
"$corvane" reg import "$demo/settings.reg"

# The messages of folder directory $1 (new/ and cur/) whose file names match $2.
count() { find "$maildir/$1/new" "$maildir/$1/cur" -type f -name "$2" | wc -l; }
inbox_before=$(count . '*inbox-*')
"$corvane" --quiet train
"$corvane" --quiet scan "$@"

echo
echo "The demo mailbox $maildir after training and a scan:"
printf '  %-12s %5d messages (trained from)\n' "Ham" "$(count .Ham '*')"
printf '  %-12s %5d messages (%d trained from, the rest moved there by the scan)\n' \
  "Spam" "$(count .Spam '*')" "$(count .Spam '*.spam-*')"
printf '  %-12s %5d of its %d unread messages left\n' "Inbox" "$(count . '*inbox-*')" \
  "$inbox_before"
moved_spam=$(count .Spam '*inbox-*-spam*')
moved_ham=$(count .Spam '*inbox-*-ham*')
left_spam=$(count . '*inbox-*-spam*')
left_ham=$(count . '*inbox-*-ham*')
echo "  Moved to Spam: $moved_spam spam, $moved_ham nonspam." \
  "Left in the Inbox: $left_ham nonspam, $left_spam spam."
echo
echo "Some of the messages the scan moved:"
find "$maildir/.Spam" -type f -name '*inbox-*' | LC_ALL=C sort | head -n 5 | while read -r file; do
  subject=$(grep -m 1 -i '^Subject:' "$file" | cut -c 10- | cut -c 1-70 || true)
  echo "  ${subject:-(no subject)}"
done
