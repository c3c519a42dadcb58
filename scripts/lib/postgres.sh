# Starts a throwaway PostgreSQL 15 server for the tests that need a shared database (sourced by scripts/test).
# Its cluster lives in a temporary folder, it listens on 127.0.0.1 on a free port (and a socket in that folder),
# trusts local connections, and is stopped by the process id started here: a server the machine runs itself is never
# touched. The server refuses to run as root, so as root it runs as the postgres user the Debian package makes.
# QSN_TEST_PG_HOST, QSN_TEST_PG_PORT and QSN_TEST_PG_USER tell the tests where it is; without them the tests that
# need it are skipped.

qsn_pg_pid=""
qsn_pg_dir=""

qsn_pg_start() {
  local bin=/usr/lib/postgresql/15/bin
  if [[ ! -x $bin/postgres ]]; then
    echo "PostgreSQL 15 is not installed; the tests against a shared database will be skipped." >&2
    return 0
  fi
  qsn_pg_dir=$(mktemp -d -t qsn-pg.XXXXXX)
  local as=()
  local user
  user=$(id -un)
  if [[ $(id -u) -eq 0 ]]; then
    chown postgres: "$qsn_pg_dir"
    as=(runuser -u postgres --)
    user=postgres
  fi
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  if ! "${as[@]}" "$bin/initdb" -D "$qsn_pg_dir/data" -A trust -U "$user" -E UTF8 --locale=C.UTF-8 --no-sync \
        >"$qsn_pg_dir/initdb.log" 2>&1; then
    cat "$qsn_pg_dir/initdb.log" >&2
    return 1
  fi
  # Every connection is trusted, except the role the tests check passwords with.
  local hba=$qsn_pg_dir/data/pg_hba.conf
  { echo "host all qsn_password_check 127.0.0.1/32 scram-sha-256"; cat "$hba"; } >"$hba.new" && mv "$hba.new" "$hba"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$hba"
  # fsync off and no synchronous commit: the cluster is thrown away after the tests.
  "${as[@]}" "$bin/postgres" -D "$qsn_pg_dir/data" -p "$port" -k "$qsn_pg_dir" -h 127.0.0.1 \
    -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60 \
    >"$qsn_pg_dir/server.log" 2>&1 &
  local started=$!
  local i
  for i in $(seq 100); do
    "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" && break
    if ! kill -0 "$started" 2>/dev/null; then
      cat "$qsn_pg_dir/server.log" >&2
      return 1
    fi
    sleep 0.1
  done
  # The server's own process id (runuser stays in between as its parent), from the file the server writes.
  qsn_pg_pid=$(head -n 1 "$qsn_pg_dir/data/postmaster.pid")
  export QSN_TEST_PG_HOST=127.0.0.1 QSN_TEST_PG_PORT=$port QSN_TEST_PG_USER=$user
}

qsn_pg_stop() {
  if [[ -n "$qsn_pg_pid" ]]; then
    # SIGINT is PostgreSQL's fast shutdown: sessions are ended, the server exits.
    kill -INT "$qsn_pg_pid" 2>/dev/null || true
    local i
    for i in $(seq 100); do
      kill -0 "$qsn_pg_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$qsn_pg_pid" 2>/dev/null || true
    qsn_pg_pid=""
  fi
  [[ -n "$qsn_pg_dir" ]] && rm -rf "$qsn_pg_dir"
  qsn_pg_dir=""
}
