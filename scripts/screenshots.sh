#!/usr/bin/env bash
# Pictures of the explorer window for the README, on the demo mailbox (scripts/demo-mailbox.sh)
# with a settings database of its own: trained, before a scan and after it.
#
#   scripts/screenshots.sh [OUTDIR]
#
# Writes OUTDIR/explorer-before-scan.png and OUTDIR/explorer-after-scan.png (OUTDIR defaults to
# docs/). Uses the build in $CORVANE_BUILD_DIR (default build/) and Qt's offscreen platform, so
# it needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs}"
corvane="${CORVANE_BUILD_DIR:-build}/bin/corvane"
[ -x "$corvane" ] || { echo "$corvane is not built" >&2; exit 1; }
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
maildir="$(scripts/demo-mailbox.sh "$work/demo")"
export CORVANE_REGISTRY="$work/registry.db" MAILDIR="$maildir" HOME="$work"
export QT_QPA_PLATFORM=offscreen CORVANE_FONT_SIZE="${CORVANE_FONT_SIZE:-10}"
scripts/settings-reg.sh "$work/training.dat" >"$work/settings.reg"
"$corvane" reg import "$work/settings.reg"
"$corvane" register >/dev/null
"$corvane" --quiet train

CORVANE_EXPLORER_PICTURE="$out/explorer-before-scan.png" "$corvane" --quiet explorer
"$corvane" --quiet scan
CORVANE_EXPLORER_PICTURE="$out/explorer-after-scan.png" "$corvane" --quiet explorer
echo "wrote $out/explorer-before-scan.png and $out/explorer-after-scan.png"
