#!/usr/bin/env bash
# The web app's icons, drawn from the built asset library: the shark's
# head, open-mouthed, on the sea's colour. Usage: make-icons.sh SWGINFO LIBRARY OUTDIR
set -euo pipefail
swginfo=$1 library=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$swginfo" "$library" --extract "$work" >/dev/null
# The texture's place on the double-density page.
read -r w h x y < <("$swginfo" "$library" |
    sed -n 's/.*shark\.head_open  *\([0-9]*\)x\([0-9]*\) pixels at (\([0-9]*\), \([0-9]*\)).*/\1 \2 \3 \4/p' | head -1)
convert "$work/shark@2.png" -crop "$((w * 2))x$((h * 2))+$((x * 2))+$((y * 2))" +repage "$work/head.png"
mkdir -p "$out"
for size in 192 512; do
    inner=$((size * 3 / 4))
    convert -size "${size}x${size}" xc:'#1d6fa3' \
        \( "$work/head.png" -resize "${inner}x${inner}" \) -gravity center -composite "$out/icon-$size.png"
done
