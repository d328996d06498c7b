#!/usr/bin/env bash
# Installs what is needed, builds, starts a local tandril-server on its embedded defaults, and starts the
# application configured for it. The server stops when the application exits.
#
# Data: the server keeps its database, certificate, secrets and mail outbox (password-reset codes) in
# ${TANDRIL_SERVER_HOME:-~/.local/share/tandril-server}. Set TANDRIL_BACKEND_HOST to use another server instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

if [ -n "${TANDRIL_BACKEND_HOST:-}" ]; then
    exec build/bin/tandril "$@"
fi

server_home=${TANDRIL_SERVER_HOME:-$HOME/.local/share/tandril-server}
listen=${TANDRIL_SERVER_LISTEN:-127.0.0.1:8443}
mkdir -p "$server_home"
log="$server_home/server.log"

# The server's own settings are TANDRIL_SERVER_*; the application's TANDRIL_* ones do not reach it.
build/bin/tandril-server --data-dir "$server_home" --listen "$listen" >"$log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
    grep -q 'listening on' "$log" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
grep -q 'listening on' "$log" || { echo "tandril-server did not start; see $log" >&2; exit 1; }
echo "$(grep -m1 'listening on' "$log") (data in $server_home)"

export TANDRIL_BACKEND_HOST="$listen"
export TANDRIL_CA_FILE="$server_home/tls/cert.pem"
# Images and files go to the server's embedded object store, with the keys it generated on its first start.
secret() { sed -n "s/^$1 = //p" "$server_home/secrets.conf"; }
export TANDRIL_S3_ENDPOINT="${TANDRIL_S3_ENDPOINT:-https://$listen}"
export TANDRIL_S3_BUCKET="${TANDRIL_S3_BUCKET:-tandril}"
export TANDRIL_S3_REGION="${TANDRIL_S3_REGION:-us-east-1}"
export TANDRIL_S3_ACCESS_KEY_ID="${TANDRIL_S3_ACCESS_KEY_ID:-$(secret s3_access_key)}"
export TANDRIL_S3_SECRET_ACCESS_KEY="${TANDRIL_S3_SECRET_ACCESS_KEY:-$(secret s3_secret_key)}"
build/bin/tandril "$@"
