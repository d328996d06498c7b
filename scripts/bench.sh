#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its ratios or figures against the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
for b in "${TANDRIL_BUILD_DIR:-build}"/bin/bench_*; do
    "$b"
done
