# Starts a private CUPS scheduler with a PDF queue for the printing tests (sourced by scripts/test).
# It listens on 127.0.0.1 only, keeps its configuration and spool in a temporary folder, and is stopped by the
# process id started here: the machine's own printing system, if one runs, is never touched.
# The queue is QSN_PDF; its files land in the folder named by QSN_CUPS_PDF_DIR. CUPS_SERVER points the tests'
# CUPS clients (Qt's print support, lp, lpstat) at the private scheduler.

qsn_cups_pid=""
qsn_cups_dir=""

qsn_cups_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

qsn_cups_start() {
  local cupsd
  cupsd=$(command -v cupsd || true)
  [[ -z "$cupsd" && -x /usr/sbin/cupsd ]] && cupsd=/usr/sbin/cupsd
  if [[ -z "$cupsd" ]]; then
    echo "CUPS is not installed; printing tests that need a queue will be skipped." >&2
    return 0
  fi
  export QSN_CUPS_PDF_DIR=${QSN_CUPS_PDF_DIR:-$HOME/PDF}
  mkdir -p "$QSN_CUPS_PDF_DIR"

  qsn_cups_dir=$(mktemp -d -t qsn-cups.XXXXXX)
  local port
  port=$(qsn_cups_free_port)
  mkdir -p "$qsn_cups_dir"/{spool,cache,state,log,ppd,ssl}
  chmod 0755 "$qsn_cups_dir" "$qsn_cups_dir"/*
  local serverbin=/usr/lib/cups
  [[ -d "$serverbin/backend" ]] || serverbin=/usr/libexec/cups
  cat >"$qsn_cups_dir/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
Browsing No
LogLevel warn
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$qsn_cups_dir/cups-files.conf" <<EOF
ServerRoot $qsn_cups_dir
RequestRoot $qsn_cups_dir/spool
CacheDir $qsn_cups_dir/cache
StateDir $qsn_cups_dir/state
TempDir $qsn_cups_dir/spool
ServerBin $serverbin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $qsn_cups_dir/log/access_log
ErrorLog $qsn_cups_dir/log/error_log
PageLog $qsn_cups_dir/log/page_log
ServerKeychain $qsn_cups_dir/ssl
FileDevice No
Sandboxing Relaxed
EOF
  # A fresh scheduler would number its jobs from 1 again, and the PDF queue names its files after the job: start
  # further on, so that no file of an earlier run has the name of this run's job.
  printf 'NextJobId %s\n' "$(( $(date +%s) % 100000000 ))" >"$qsn_cups_dir/cache/job.cache"
  "$cupsd" -f -c "$qsn_cups_dir/cupsd.conf" -s "$qsn_cups_dir/cups-files.conf" >"$qsn_cups_dir/log/stdout" 2>&1 &
  qsn_cups_pid=$!
  export CUPS_SERVER=127.0.0.1:$port
  local up=""
  for _ in $(seq 1 100); do
    if lpstat -r 2>/dev/null | grep -q "is running"; then up=1; break; fi
    kill -0 "$qsn_cups_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z "$up" ]]; then
    echo "The private CUPS scheduler did not start; printing tests that need a queue will be skipped." >&2
    cat "$qsn_cups_dir/log/error_log" "$qsn_cups_dir/log/stdout" 2>/dev/null | tail -5 >&2
    qsn_cups_stop
    unset CUPS_SERVER
    return 0
  fi
  if ! lpadmin -p QSN_PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1; then
    echo "Could not create the PDF queue QSN_PDF." >&2
    return 0
  fi
  export QSN_TEST_PRINTER=QSN_PDF
}

qsn_cups_stop() {
  if [[ -n "$qsn_cups_pid" ]]; then
    kill "$qsn_cups_pid" 2>/dev/null || true
    wait "$qsn_cups_pid" 2>/dev/null || true
    qsn_cups_pid=""
  fi
  if [[ -n "$qsn_cups_dir" ]]; then
    rm -rf "$qsn_cups_dir"
    qsn_cups_dir=""
  fi
}
