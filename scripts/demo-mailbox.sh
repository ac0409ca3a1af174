#!/usr/bin/env bash
# Builds a demo mailbox from the public mail corpus that bench/fetch-corpus.sh fetches (it is
# fetched first when missing) and prints the Maildir's path:
#
#   <dir>/Maildir/.Ham/cur    1500 nonspam messages to train from, read
#   <dir>/Maildir/.Spam/cur   1000 spam messages to train from, read
#   <dir>/Maildir/new          200 unread messages, nonspam and spam mixed, kept out of training
#
# The Inbox messages' file names tell what they are ("inbox-0042-spam"), so that a demo can
# show how well they were sorted; the filter never sees file names.
#
#   scripts/demo-mailbox.sh [DIR]
#
# DIR defaults to $CORVANE_DEMO_DIR, else ${XDG_DATA_HOME:-~/.local/share}/corvane/demo. Running
# it again puts the demo Maildir back as it was first made; a Maildir in DIR that this script
# did not make is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

dir="${1:-${CORVANE_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/corvane/demo}}"
cache="${CORVANE_CORPUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin}"
corpus="$cache/messages"
marker="$dir/.demo-mailbox"

if [ -e "$dir/Maildir" ] && [ ! -f "$marker" ]; then
  echo "$dir/Maildir exists and was not made by $0; leaving it alone" >&2
  exit 1
fi
if [ ! -f "$corpus/.complete" ]; then
  bench/fetch-corpus.sh >&2
fi

# The files of the corpus's `group` in name order, lines `first` to `first + count - 1`.
pick() {
  local group="$1" first="$2" count="$3"
  find "$corpus/$group" -maxdepth 1 -type f -printf "$corpus/$group/%f\n" | LC_ALL=C sort |
    sed -n "${first},$((first + count - 1))p"
}

mkdir -p "$dir"
work="$(mktemp -d "$dir/Maildir.making.XXXXXX")"
trap 'rm -rf "$work"' EXIT
for folder in "" .Ham .Spam; do
  mkdir -p "$work/$folder/cur" "$work/$folder/new" "$work/$folder/tmp"
done
touch "$work/.Ham/maildirfolder" "$work/.Spam/maildirfolder"

# One line per message, "source<TAB>target": the training messages read in cur/, the Inbox's
# unread in new/ in a fixed pseudo-random order.
{
  pick easy-ham-1 1 1500 | awk -v to="$work/.Ham/cur" \
    '{ printf "%s\t%s/%d.ham-%d.demo:2,S\n", $0, to, 1600000000 + NR, NR }'
  { pick spam-1 1 500; pick spam-2 1 500; } | awk -v to="$work/.Spam/cur" \
    '{ printf "%s\t%s/%d.spam-%d.demo:2,S\n", $0, to, 1650000000 + NR, NR }'
  { pick easy-ham-2 1 120 | sed 's/$/\tham/'; pick spam-2 501 80 | sed 's/$/\tspam/'; } |
    awk -F'\t' '{ printf "%05d\t%s\t%s\n", (NR * 7919) % 65521, $1, $2 }' | LC_ALL=C sort |
    awk -F'\t' -v to="$work/new" \
      '{ printf "%s\t%s/%d.inbox-%04d-%s.demo\n", $2, to, 1700000000 + NR, NR, $3 }'
} >"$work/tmp/manifest"

# Copies in one process; the corpus files are small.
perl -e '
  while (my $line = <STDIN>) {
    chomp $line;
    my ($from, $to) = split /\t/, $line;
    open(my $in, "<:raw", $from) or die "$from: $!\n";
    my $data = do { local $/; <$in> };
    close $in;
    open(my $out, ">:raw", $to) or die "$to: $!\n";
    print $out $data or die "$to: $!\n";
    close $out or die "$to: $!\n";
  }' <"$work/tmp/manifest"
rm "$work/tmp/manifest"

# Into place: the old demo Maildir goes only once the new one is complete.
touch "$marker"
if [ -e "$dir/Maildir" ]; then
  mv "$dir/Maildir" "$work.old"
  mv "$work" "$dir/Maildir"
  rm -rf "$work.old"
else
  mv "$work" "$dir/Maildir"
fi
trap - EXIT
echo "$dir/Maildir"
