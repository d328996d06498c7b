#!/usr/bin/env bash
# Load on tandril-server over HTTPS on loopback, beside nginx serving a static file of the same size with the same
# certificate, in the same run: requests per second and latency percentiles at 64 connections, and the ratios.
#   bench/server_load.sh [SECONDS] [ROUNDS]   (default 10 s per target, 3 rounds; needs wrk and nginx-light)
# The targets take turns round after round, and each figure is the round with the median rate: a machine's speed
# drifts from one ten-second stretch to the next, and a ratio of two single runs carries that drift.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
rounds=${2:-3}
connections=64
threads=2
build_dir=${TANDRIL_BUILD_DIR:-build}
server_bin="$build_dir/bin/tandril-server"
[ -x "$server_bin" ] || scripts/build.sh
command -v wrk >/dev/null && [ -x /usr/sbin/nginx ] || scripts/install-deps.sh

work=$(mktemp -d /tmp/tandril-bench-XXXXXX)
chmod 755 "$work"
server_pid=""
nginx_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
    done
}

# --- tandril-server, embedded default, limits on sign-in off so the refresh pool can be seeded quickly
"$server_bin" --data-dir "$work/data" --listen 127.0.0.1:0 --password-hash-cost minimum \
    --login-limit-per-account 0 --login-limit-per-address 0 >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done
base=$(sed -n 's/^tandril-server listening on //p' "$work/server.out")
[ -n "$base" ] || { cat "$work/server.log"; exit 1; }

api() { curl -sk -X "$1" "$base$2" -H 'Content-Type: application/json' ${3:+-H "Authorization: Bearer $3"} ${4:+-d "$4"}; }
json_member() { sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"; }

access=$(api POST /api/v1/auth/register "" '{"email":"bench@example.com","password":"bench-password"}' |
    json_member access_token)
for name in Design Engineering Support; do
    api POST /api/v1/teams "$access" "{\"name\":\"$name\",\"description\":\"The $name team\"}" >/dev/null
done
api GET /api/v1/teams "$access" >"$work/teams.json"
# Refresh tokens rotate, so every round needs fresh ones. Twice the connections: wrk may ask for a connection's next
# request before the previous answer reached Lua.
seed_refresh_tokens() {
    for _ in $(seq $((connections * 2))); do
        # The answer has no final newline, which sed keeps: add one so each token has a line of its own.
        { api POST /api/v1/auth/login "" '{"email":"bench@example.com","password":"bench-password"}'; echo; } |
            json_member refresh_token
    done >"$work/refresh_tokens"
}

# --- nginx: the same bytes as the teams answer, as a static file, over TLS with the same certificate
mkdir -p "$work/www" "$work/nginx"
cp "$work/teams.json" "$work/www/teams.json"
chmod -R a+rX "$work/www"
nginx_port=$(free_port)
nginx_user=""
[ "$(id -u)" = 0 ] && nginx_user="user nobody nogroup;"
cat >"$work/nginx/nginx.conf" <<CONF
$nginx_user
worker_processes $threads;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    keepalive_requests 1000000;
    server {
        listen 127.0.0.1:$nginx_port ssl;
        ssl_certificate $work/data/tls/cert.pem;
        ssl_certificate_key $work/data/tls/key.pem;
        location / { root $work/www; default_type application/json; }
    }
}
CONF
/usr/sbin/nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 50); do curl -sk "https://127.0.0.1:$nginx_port/teams.json" >/dev/null && break; sleep 0.1; done

# --- measure
run() { # name, round, then wrk arguments
    local name=$1 round=$2
    shift 2
    wrk -t$threads -c$connections -d"${seconds}s" --latency "$@" >"$work/$name.$round.wrk"
}
for round in $(seq "$rounds"); do
    run nginx "$round" "https://127.0.0.1:$nginx_port/teams.json"
    run teams "$round" -H "Authorization: Bearer $access" "$base/api/v1/teams"
    seed_refresh_tokens
    run refresh "$round" -s bench/refresh.lua "$base/api/v1/auth/refresh" -- "$work/refresh_tokens" \
        $((connections * 2 / threads))
done

rps() { awk '/^Requests\/sec/ {print $2}' "$1"; }
pct() { awk -v p="$2" '$1 == p {print $2}' "$1"; }
errors() { awk '/Non-2xx/ {print $5}' "$1"; }
# The file of the round with the median rate of a target.
median_run() {
    for file in "$work/$1".*.wrk; do echo "$(rps "$file") $file"; done | sort -g |
        awk '{ line[NR] = $2 } END { print line[int((NR + 1) / 2)] }'
}
rates() { for round in $(seq "$rounds"); do rps "$work/$1.$round.wrk"; done | paste -sd' '; }

echo "Load at $connections connections, $threads wrk threads, ${seconds}s each, $rounds rounds, HTTPS keep-alive on" \
    "loopback ($(nproc) cores); each line is the round with the median rate"
printf '%-34s %10s %9s %9s %9s %9s   %s\n' target "req/s" p50 p90 p99 non-2xx "req/s of every round"
for name in nginx teams refresh; do
    label=$name
    [ $name = nginx ] && label="nginx static file ($(wc -c <"$work/teams.json") bytes)"
    [ $name = teams ] && label="GET /api/v1/teams (authenticated)"
    [ $name = refresh ] && label="POST /api/v1/auth/refresh"
    file=$(median_run $name)
    printf '%-34s %10s %9s %9s %9s %9s   %s\n' "$label" "$(rps "$file")" "$(pct "$file" 50%)" "$(pct "$file" 90%)" \
        "$(pct "$file" 99%)" "$(errors "$file")" "$(rates $name)"
done
awk -v t="$(rps "$(median_run teams)")" -v r="$(rps "$(median_run refresh)")" -v n="$(rps "$(median_run nginx)")" \
    'BEGIN { printf "ratio teams/nginx   %.2f (target >= 0.5)\nratio refresh/nginx %.2f\n", t / n, r / n }'
