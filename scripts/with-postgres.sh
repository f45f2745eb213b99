#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL 15 cluster: initdb in a temporary
# folder (as the postgres user when run as root), a free loopback port, a
# random password. The command finds the cluster's URL in
# ZEVRA_TEST_POSTGRES_URL; the cluster is stopped and removed afterwards,
# whatever the command's outcome, and its exit status is passed on.
# Usage: scripts/with-postgres.sh COMMAND [ARGUMENTS...]
set -euo pipefail

pg_bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
if [ ! -x "$pg_bin/initdb" ]; then
  echo "with-postgres: no PostgreSQL 15 in $pg_bin (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

folder=$(mktemp -d /tmp/zevra-postgres.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$folder"
  as_owner=(runuser -u postgres --)
fi
chmod 700 "$folder"

stop_cluster() {
  "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop_cluster EXIT

password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$password" >"$folder/password"
[ ${#as_owner[@]} -eq 0 ] || chown postgres: "$folder/password"
"${as_owner[@]}" "$pg_bin/initdb" -D "$folder/data" -U zevra --pwfile="$folder/password" \
  --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; echo "with-postgres: initdb failed" >&2; exit 1; }

# Nothing here needs to survive a crash: no fsync, no full pages.
started=""
for _ in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
      -o "-h 127.0.0.1 -p $port -k $folder -c fsync=off -c synchronous_commit=off \
          -c full_page_writes=off -c max_connections=200" start >/dev/null 2>&1; then
    started=yes
    break
  fi
done
if [ -z "$started" ]; then
  cat "$folder/server.log" >&2 || true
  echo "with-postgres: the PostgreSQL cluster did not start" >&2
  exit 1
fi

export ZEVRA_TEST_POSTGRES_URL="postgresql://zevra:$password@127.0.0.1:$port/postgres"
echo "with-postgres: PostgreSQL 15 on 127.0.0.1:$port"
status=0
"$@" || status=$?
exit "$status"
