#!/usr/bin/env bash
# Renders the picture of the Windows installer's welcome and finish pages (and the uninstaller's
# finish page) from the program's icon, src/resources/icon.svg: the padlock tile on a panel in the
# tile's own teal, 164 x 314 pixels (the size Modern UI lays out), as a 24-bit BMP without alpha,
# which every Windows version loads. cmake/windows_package.cmake runs it for each installer build:
#
#   scripts/make-installer-bitmap.sh OUT.bmp
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: make-installer-bitmap.sh OUT.bmp" >&2
    exit 2
fi
out=$1
icon="$(dirname "$0")/../src/resources/icon.svg"
for tool in rsvg-convert convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-installer-bitmap: $tool not found (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kiv-wizard.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
rsvg-convert --width 112 --height 112 --format png "$icon" -o "$tmp/icon.png"
convert -size 164x314 'gradient:#0f7c91-#14505f' "$tmp/icon.png" -gravity north \
    -geometry +0+72 -composite -alpha off -type TrueColor "BMP3:$tmp/wizard.bmp"
mv "$tmp/wizard.bmp" "$out"
