#!/usr/bin/env bash
# Redraws res/quorvan.ico (16, 32 and 48 pixels) with ImageMagick: a blue tile with a white ring
# and tail, and two small arrows for the change of base. The .ico is committed; run this only to
# change the picture. res/quorvan.svg draws the same tile for the web edition's manifest.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  -fill '#1f5fbf' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill none -stroke white -strokewidth 26 -draw 'circle 118,118 118,46' \
  -draw 'line 150,150 212,212' \
  -stroke '#ffd24a' -strokewidth 14 -draw 'line 40,228 92,228' -draw 'line 92,228 74,212' \
  "$tmp/tile.png"
for s in 16 32 48; do convert "$tmp/tile.png" -resize ${s}x${s} "$tmp/$s.png"; done
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" res/quorvan.ico
identify res/quorvan.ico
