#!/usr/bin/env bash
# Builds the libFuzzer targets (and nothing else) with clang into build-fuzz/ and runs each for the given number of seconds in all.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh
TANDRIL_BUILD_DIR=build-fuzz scripts/build.sh -DTANDRIL_FUZZ=ON -DTANDRIL_BUILD_APP=OFF -DTANDRIL_BUILD_SERVER=OFF \
    -DTANDRIL_BUILD_BENCH=OFF -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug
ln -sf build/compile_commands.json compile_commands.json
targets=(build-fuzz/bin/fuzz_*)
per_target=$(( seconds / ${#targets[@]} ))
for t in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$(basename "$t")"
    mkdir -p "$corpus"
    echo "-- $(basename "$t") for ${per_target}s"
    "$t" -max_total_time="$per_target" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
done
