#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs the tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
TANDRIL_BUILD_DIR=build-asan scripts/build.sh -DTANDRIL_SANITIZE=ON -DTANDRIL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ln -sf build/compile_commands.json compile_commands.json
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "${TANDRIL_JOBS:-2}" ${TANDRIL_SANITIZE_CTEST_ARGS:-}
