#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster on 127.0.0.1 for the server's tests.
#   pg_cluster.sh start STATE_DIR   -> STATE_DIR/conninfo holds the connection string
#   pg_cluster.sh stop STATE_DIR
# PostgreSQL refuses to run as root, so as root the cluster runs as the unprivileged user "nobody".
set -euo pipefail
action=$1
state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL server binaries not found (install the postgresql package)" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$action" in
start)
    rm -rf "$state"
    mkdir -p "$state"
    [ "$(id -u)" = 0 ] && chown nobody "$state"
    as_owner "$bin/initdb" -D "$state/data" -U postgres -A trust --no-sync >"$state/initdb.log" 2>&1
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        port=$(( 20000 + RANDOM % 30000 ))
        if as_owner "$bin/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 30 \
            -o "-h 127.0.0.1 -p $port -k $state -c fsync=off -c max_connections=200" start >/dev/null; then
            echo "host=127.0.0.1 port=$port user=postgres dbname=postgres" >"$state/conninfo"
            exit 0
        fi
    done
    echo "could not start PostgreSQL; see $state/server.log" >&2
    exit 1
    ;;
stop)
    [ -f "$state/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$state/data" -m fast -w stop >/dev/null
    rm -rf "$state"
    ;;
esac
