#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Tandril. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qcoro-qt6-dev libgl1-mesa-dev
    libsqlite3-dev libssl-dev libsodium-dev libpq-dev libboost-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth xclip xdotool trayer
    postgresql nodejs npm curl openssl libcurl4-openssl-dev
    wrk nginx-light
    fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    # A Node.js build from outside Debian brings its own npm and conflicts with Debian's package of it.
    [ "$p" = npm ] && command -v npm >/dev/null && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# npm packages for tests and benchmarks.
"$(dirname "$0")/install-test-support.sh"
