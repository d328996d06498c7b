#!/usr/bin/env bash
# Builds and runs every benchmark. The bench_* programs print their ratio against a baseline measured in the same
# run and exit non-zero when it is over its target; bench/server_load.sh SECONDS loads the server beside nginx.
#   scripts/bench.sh [SERVER_SECONDS]      (default 10 s per server target)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DTANDRIL_BUILD_BENCH=ON
status=0
for b in "${TANDRIL_BUILD_DIR:-build}"/bin/bench_*; do
    echo "-- $(basename "$b")"
    "$b" || status=1
done
if [ -x bench/server_load.sh ]; then
    echo "-- server_load"
    bench/server_load.sh "${1:-10}" || status=1
fi
exit $status
