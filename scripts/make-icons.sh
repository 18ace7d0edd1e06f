#!/usr/bin/env bash
# Renders the program's icon from src/resources/icon.svg: PNGs of every size the desktop asks for
# (src/resources/icons/<n>x<n>.png), icon.png (256 px) and the multi-size icon.ico beside it.
# The outputs are committed; run this again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
res=src/resources
sizes=(16 32 48 64 128 256)
mkdir -p "$res/icons"
pngs=()
for n in "${sizes[@]}"; do
    rsvg-convert --width "$n" --height "$n" --format png "$res/icon.svg" -o "$res/icons/${n}x${n}.png"
    pngs+=("$res/icons/${n}x${n}.png")
done
cp "$res/icons/256x256.png" "$res/icon.png"
# One image per size; -strip keeps the files the same from run to run (no time stamps).
convert "${pngs[@]}" -strip "$res/icon.ico"
identify "$res/icon.ico"
