# Starts a CUPS server with a PDF queue for the printing tests (sourced by scripts/test).
# The queue is QSN_PDF; its files land in the folder named by QSN_CUPS_PDF_DIR.

qsn_cups_started=""

qsn_cups_start() {
  if ! command -v cupsd >/dev/null 2>&1; then
    echo "CUPS is not installed; printing tests that need a queue will be skipped." >&2
    return 0
  fi
  export QSN_CUPS_PDF_DIR=${QSN_CUPS_PDF_DIR:-$HOME/PDF}
  mkdir -p "$QSN_CUPS_PDF_DIR"
  if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    (cupsd || /usr/sbin/cupsd) >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do
      lpstat -r 2>/dev/null | grep -q "is running" && break
      sleep 0.2
    done
    qsn_cups_started=1
  fi
  if ! lpstat -p QSN_PDF >/dev/null 2>&1; then
    lpadmin -p QSN_PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 || \
      echo "Could not create the PDF queue QSN_PDF." >&2
  fi
  export QSN_TEST_PRINTER=QSN_PDF
}

qsn_cups_stop() {
  if [[ -n "$qsn_cups_started" ]]; then
    if [[ -f /run/cups/cupsd.pid ]]; then kill "$(cat /run/cups/cupsd.pid)" 2>/dev/null || true; fi
    pkill -x cupsd 2>/dev/null || true
  fi
}
