#!/usr/bin/env bash
# stop-test-services.sh OUTDIR
#
# Stops the zvtestservices that start-test-services.sh started for OUTDIR and
# fails unless it ended cleanly (exit status 0, no sanitizer report), so a
# fault in the services does not pass unnoticed behind the tests using them.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$(cd "$1" 2>/dev/null && pwd) || { echo "stop-test-services: no $1, nothing to stop"; exit 0; }
if [ ! -f "$out/services.env" ]; then
  echo "stop-test-services: no services.env in $out, nothing to stop"
  exit 0
fi
pid=$(sed -n "s/^ZV_SERVICES_PID='\([0-9]*\)'$/\1/p" "$out/services.env")
rm -f "$out/services.env" "$out/services.port" "$out/services.pid"
log=$out/services.log

# Only our own server: the pid may have been reused since.
ours() {
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] &&
    tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF -- "$out"
}
if ours; then
  kill -TERM "$pid" 2>/dev/null || true
  # A sanitizer build writes its leak report on the way out: give it time.
  for _ in $(seq 200); do
    [ -d "/proc/$pid" ] || break
    sleep 0.05
  done
  if [ -d "/proc/$pid" ]; then
    kill -KILL "$pid" 2>/dev/null || true
    echo "stop-test-services: zvtestservices (pid $pid) ignored SIGTERM" >&2
    exit 1
  fi
fi

# The watcher in start-test-services.sh appends the exit status.
for _ in $(seq 40); do
  grep -q '^zvtestservices: exit status ' "$log" 2>/dev/null && break
  sleep 0.05
done
if grep -qE 'ERROR: (Address|Leak|Thread)Sanitizer|runtime error:' "$log" 2>/dev/null ||
   ! grep -q '^zvtestservices: exit status 0$' "$log" 2>/dev/null; then
  echo "stop-test-services: zvtestservices did not end cleanly; its log:" >&2
  cat "$log" >&2 || true
  exit 1
fi
echo "stop-test-services: stopped"
