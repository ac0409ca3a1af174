#!/usr/bin/env bash
# Draws every window of the add-in into PNG files in DIR, on Qt's offscreen platform (no
# display needed), over a copy of the demo mailbox (scripts/demo-mailbox.sh) with settings of
# its own: the options sheet on each of its tabs with fresh and with stored settings, each
# single-page sheet, a refused value's warning, the folder browser three levels deep and its
# create-folder question, the nonspam-folder message box and the training progress part-way.
# Each picture is drawn at the desktop's default font and at a large one, 14 points (file names
# ending in -large). Then the explorer window (`corvane explorer`) on the demo mailbox, trained,
# before and after a scan (explorer-before-scan.png and explorer-after-scan.png, the README's
# pictures in docs/), sorted by date with the newest message open (explorer-message.png) and
# that message as stored (explorer-raw.png), each at both fonts too; and the dialog that asks
# for an IMAP account's password (explorer-password.png), alone.
#
#   scripts/screenshots.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
mkdir -p "$1"
out="$(cd "$1" && pwd)"

scripts/install-deps.sh >/dev/null
cmake --preset default >/dev/null
cmake --build --preset default --target corvane corvane-screenshots platform_toolkit_qt >&2
bin="$PWD/build/bin"
lib="$PWD/build/lib"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
maildir="$(scripts/demo-mailbox.sh "$work/demo")"
# A deeper folder for the browser to open.
for folder in .Archive .Archive.2025; do
  mkdir -p "$maildir/$folder/cur" "$maildir/$folder/new" "$maildir/$folder/tmp"
  touch "$maildir/$folder/maildirfolder"
done

# Everything the programs keep goes into the work directory, and windows go offscreen.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local"
export XDG_DOCUMENTS_DIR="$work/home/Documents" CORVANE_REGISTRY="$work/registry.db"
export QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME/Documents"

draw() {  # SUFFIX [FONT-POINTS]
  rm -f "$CORVANE_REGISTRY" "$CORVANE_REGISTRY-wal" "$CORVANE_REGISTRY-shm"
  "$bin/corvane" profile add Demo "$maildir" >/dev/null 2>&1
  "$bin/corvane" profile add Work "$work/work-mail" >/dev/null 2>&1
  "$bin/corvane" profile add Laptop "$work/laptop-mail" >/dev/null 2>&1
  env ${2:+CORVANE_FONT_SIZE="$2"} "$bin/corvane-screenshots" "$out" Demo "$1" \
    2> >(grep -v -e 'does not support' -e XDG_RUNTIME_DIR >&2)
}
draw ""
draw -large 14

# The explorer window: the demo mailbox with its settings, trained, before and after a scan.
rm -f "$CORVANE_REGISTRY" "$CORVANE_REGISTRY-wal" "$CORVANE_REGISTRY-shm"
"$bin/corvane" profile add Demo "$maildir" >/dev/null 2>&1
"$bin/corvane" profile default Demo >/dev/null 2>&1
scripts/settings-reg.sh "$work/training.dat" >"$work/settings.reg"
"$bin/corvane" reg import "$work/settings.reg" >/dev/null
"$bin/corvane" register >/dev/null
"$bin/corvane" --quiet train >/dev/null 2>&1
explorer() {  # NAME [SHOWS]: NAME.png at 10 points, NAME-large.png at 14
  local points suffix
  for points in 10 14; do
    suffix=""; [ "$points" = 14 ] && suffix=-large
    CORVANE_FONT_SIZE=$points CORVANE_EXPLORER_PICTURE="$out/$1$suffix.png" \
      CORVANE_EXPLORER_PICTURE_SHOWS="${2:-}" "$bin/corvane" --quiet explorer \
      2> >(grep -v -e 'does not support' -e XDG_RUNTIME_DIR >&2)
  done
}
explorer explorer-before-scan
"$bin/corvane" --quiet scan >/dev/null 2>&1
explorer explorer-after-scan
explorer explorer-message date,message
explorer explorer-raw date,raw,message
explorer explorer-password password
ls "$out"/*.png
