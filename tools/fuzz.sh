#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs them all in
# parallel for FUZZ_SECONDS each, starting from the committed corpora (and a
# dictionary where the format has keywords). New inputs go to a work folder,
# never into the source tree. Prints, per target, the executions, executions
# per second, the coverage reached from the seeds, and whether it crashed.
#
#   make fuzz FUZZ_SECONDS=60 [FUZZ_JOBS=8] [FUZZ_TARGETS="json_text xml_reader"]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-60}
BUILD=${FUZZ_BUILD:-build-fuzz}
WORK=${FUZZ_WORK:-$BUILD/fuzz-work}
JOBS=${FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGULPO_BENCH=OFF -DGULPO_FUZZ=ON \
    ${FUZZ_CMAKE_ARGS:-} >/dev/null
targets=${FUZZ_TARGETS:-$(basename -s .cpp fuzz/*.cpp | tr '\n' ' ')}
cmake --build "$BUILD" -j "$JOBS" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) >/dev/null

run_one() {
    local t=$1 work=$WORK/$1
    mkdir -p "$work/corpus" "$work/artifacts"
    local dict=()
    case $t in
        json_text) dict=(-dict=fuzz/dict/json.dict) ;;
        xml_reader | font_descriptor) dict=(-dict=fuzz/dict/xml.dict) ;;
    esac
    local seeds=() also=""
    # A target that uses what another reads starts from that one's corpus too.
    case $t in
        swg_played) also=swg_library ;;
        fvg_shown) also=fvg_reader ;;
        module_used) also=module_manifest ;;
    esac
    for s in "$t" $also; do
        [ -d "fuzz/corpus/$s" ] && seeds+=("fuzz/corpus/$s")
    done
    "$BUILD/fuzz/fuzz_$t" "$work/corpus" "${seeds[@]}" "${dict[@]}" -max_total_time="$SECONDS_EACH" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        >"$work/log.txt" 2>&1 || true
}
export -f run_one
export BUILD WORK SECONDS_EACH
echo "fuzzing ${targets} for ${SECONDS_EACH} s each"
printf '%s\n' $targets | xargs -P "$JOBS" -I{} bash -c 'run_one {}'

printf '%-18s %14s %10s %10s %10s  %s\n' target executions exec/s cov-start cov-end result
status=0
for t in $targets; do
    log=$WORK/$t/log.txt
    execs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log" || true)
    rate=$(awk '/stat::average_exec_per_sec:/ {print $2}' "$log" || true)
    start=$(grep -m1 -o 'INITED cov: [0-9]*' "$log" | awk '{print $3}' || true)
    end=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
    result=clean
    if ls "$WORK/$t/artifacts/"* >/dev/null 2>&1; then
        result="FOUND: $(ls "$WORK/$t/artifacts/" | tr '\n' ' ')"
        status=1
    fi
    printf '%-18s %14s %10s %10s %10s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${start:-?}" "${end:-?}" "$result"
done
exit $status
