#!/usr/bin/env bash
# Configures and builds into build/ (or $TANDRIL_BUILD_DIR) with Ninja. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TANDRIL_BUILD_DIR:-build}
# Let ccache reuse objects across checkouts in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
# Two jobs: a translation unit of the server takes over a gigabyte to compile.
cmake --build "$build_dir" -j "${TANDRIL_JOBS:-2}"
ln -sf "$build_dir/compile_commands.json" compile_commands.json
