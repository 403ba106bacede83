#!/usr/bin/env bash
# Can a listener tell the item names apart? A speech recogniser restricted to
# the 36 item names (A-Z, 0-9, as a JSGF grammar) listens to each item sound
# exactly as the library stores it (built by swgpack, MP3 decoded by sox) and
# must hear its own name. Prints each miss and the score; exits non-zero
# below the required score.
#
# usage: tools/check-item-names.sh [SWGPACK [ASSETS [REQUIRED]]]
#   SWGPACK   the builder (default build/tools/swgpack/swgpack)
#   ASSETS    the assets folder (default assets)
#   REQUIRED  names that must be heard right (default 33)
# Needs pocketsphinx_continuous with the en-us model, and sox with MP3 support.
set -euo pipefail

swgpack=${1:-build/tools/swgpack/swgpack}
assets=${2:-assets}
required=${3:-33}
model=${POCKETSPHINX_MODEL:-/usr/share/pocketsphinx/model/en-us}
listen_db=-32  # RMS level the recogniser hears, dB full scale

for tool in pocketsphinx_continuous sox "$swgpack"; do
    command -v "$tool" >/dev/null || { echo "check-item-names: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$swgpack" --assets "$assets" --out "$work/lib.swg" --sounds "$work/sounds" --quiet

words=(a b c d e f g h i j k l m n o p q r s t u v w x y z zero one two three four five six seven eight nine)
sounds=(A B C D E F G H I J K L M N O P Q R S T U V W X Y Z 0 1 2 3 4 5 6 7 8 9)
{
    echo '#JSGF V1.0;'
    echo 'grammar names;'
    echo "public <name> = $(printf '%s | ' "${words[@]}" | sed 's/ | $//');"
} >"$work/names.gram"

heard=0
misses=()
for i in "${!words[@]}"; do
    stored=$(ls "$work/sounds/sounds.${sounds[$i]}".* | head -n 1)
    # The recogniser wants 16 kHz mono with silence around the word, at the
    # level of speech into a microphone (its feature normalisation starts
    # from that level; louder input alone costs it names). One level for all
    # sounds: a volume setting, not a per-word correction. No dither (-D) and
    # repeatable random numbers (-R), so the same sounds get the same verdict.
    sox -R -D "$stored" -r 16000 -c 1 -b 16 "$work/level.wav"
    rms=$(sox "$work/level.wav" -n stats 2>&1 | awk '/RMS lev dB/ {print $4}')
    sox -R -D "$work/level.wav" "$work/in.wav" gain "$(awk -v r="$rms" -v t="$listen_db" 'BEGIN {print t - r}')" pad 0.3 0.3
    got=$(pocketsphinx_continuous -hmm "$model/en-us" -dict "$model/cmudict-en-us.dict" -jsgf "$work/names.gram" \
        -infile "$work/in.wav" -logfn /dev/null 2>/dev/null | tr -d '\n' | xargs)
    if [ "$got" = "${words[$i]}" ]; then
        heard=$((heard + 1))
    else
        misses+=("${sounds[$i]} heard as '${got}'")
    fi
done

for m in "${misses[@]}"; do echo "miss: $m"; done
echo "item names heard: $heard/36 (required $required)"
[ "$heard" -ge "$required" ]
