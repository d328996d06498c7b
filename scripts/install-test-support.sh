#!/usr/bin/env bash
# Installs the npm packages the tests and benchmarks run against (s3rver) from their lock file. Safe to run again:
# nothing is fetched while the installed tree matches the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=tests/support/s3rver
stamp=$dir/node_modules/.installed-from-lock
if ! cmp -s "$dir/package-lock.json" "$stamp" 2>/dev/null; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
fi
