#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its ratio against a baseline measured in the same run and exits
# non-zero when the ratio is over its target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DTANDRIL_BUILD_BENCH=ON
status=0
for b in "${TANDRIL_BUILD_DIR:-build}"/bin/bench_*; do
    echo "-- $(basename "$b")"
    "$b" || status=1
done
exit $status
