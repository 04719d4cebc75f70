#!/usr/bin/env bash
# start-test-services.sh OUTDIR
#
# Starts zvtestservices on a free loopback port, generates the test PKI into
# OUTDIR with that port in its OCSP and CRL URLs, waits until the services
# answer and writes OUTDIR/services.env (shell-sourceable):
#   ZV_TSA_URL ZV_TSA_AUTH_URL ZV_TSA_FAIL_URL ZV_TSA_REJECT_URL ZV_TSA_WRONG_URL
#   ZV_OCSP_URL ZV_CRL_URL ZV_SERVICES_PID ZV_SERVICES_PORT
# stop-test-services.sh OUTDIR stops it again.
#
# When OUTDIR already holds a PKI (pki.env and the CA certificates), it is
# kept and served on the port its URLs name, so that stores and signatures
# made with it earlier still match; that port being taken is an error.
# ZV_SERVICES_FRESH_PKI=1 makes a new one all the same (the test run does:
# the PKI's validity times and revocations are relative to its making).
#
# The program is $ZVTESTSERVICES, else zvtestservices beside this script (as
# installed), else build/bin/zvtestservices of this tree.
# The server binds port 0 itself and reports the port it got, so no other
# process can take the port between choosing and binding it; it reads the
# PKI files per request, so they can be generated after it listens.
# It also ends by itself when the process that ran this script ends (normally
# ctest), so an interrupted test run leaves nothing behind; set
# ZV_SERVICES_WATCH_PID to another pid to watch, or to 0 to keep it running.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

# Installed, the program lies beside this script.
prog=${ZVTESTSERVICES:-}
if [ -z "$prog" ]; then
  if [ -x "$here/zvtestservices" ]; then prog=$here/zvtestservices; else prog=$here/../build/bin/zvtestservices; fi
fi
if [ ! -x "$prog" ]; then
  echo "start-test-services: no zvtestservices at $prog (build it, or set ZVTESTSERVICES)" >&2
  exit 1
fi

# One instance per OUTDIR: a leftover from an earlier run goes first.
if [ -f "$out/services.env" ]; then
  bash "$here/stop-test-services.sh" "$out" >/dev/null 2>&1 || true
fi
rm -f "$out/services.env" "$out/services.port" "$out/services.pid"

# An existing PKI keeps its port: its URLs are inside its certificates.
reuse=
port=0
if [ "${ZV_SERVICES_FRESH_PKI:-0}" != 1 ] && [ -f "$out/pki.env" ] && [ -f "$out/root.cer" ] && [ -f "$out/ca.cer" ] && [ -f "$out/ca-chain.pem" ]; then
  old_base=$(sed -n "s/^ZV_PKI_BASE_URL='\(.*\)'$/\1/p" "$out/pki.env")
  port=${old_base##*:}
  if [[ $old_base != http://127.0.0.1:* ]] || [[ ! $port =~ ^[0-9]+$ ]]; then
    echo "start-test-services: $out/pki.env names no loopback service address (ZV_PKI_BASE_URL='$old_base');" \
      "remove the folder's PKI to make a new one" >&2
    exit 1
  fi
  reuse=1
fi

watch=${ZV_SERVICES_WATCH_PID:-$PPID}
args=(--pki "$out" --port "$port" --port-file "$out/services.port")
if [ "$watch" != 0 ]; then args+=(--watch-pid "$watch"); fi
# A small watcher records how the server ended (a crash while exiting shows
# nowhere else), for stop-test-services.sh to check. All of it is detached
# from our stdout and stderr: ctest waits for those to close.
log=$out/services.log
(
  "$prog" "${args[@]}" </dev/null >"$log" 2>&1 &
  echo $! >"$out/services.pid"
  status=0
  wait $! || status=$?  # not errexit: a failure is what must be recorded
  echo "zvtestservices: exit status $status" >>"$log"
) </dev/null >/dev/null 2>&1 &

for _ in $(seq 100); do
  [ -s "$out/services.pid" ] && break
  sleep 0.05
done
[ -s "$out/services.pid" ] || { echo "start-test-services: zvtestservices did not start" >&2; exit 1; }
pid=$(cat "$out/services.pid")

fail() {
  echo "start-test-services: $*" >&2
  kill "$pid" 2>/dev/null || true
  tail -n 20 "$log" >&2 || true
  exit 1
}

for _ in $(seq 100); do
  [ -s "$out/services.port" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    if [ -n "$reuse" ] && grep -q "bind" "$log"; then
      fail "port $port, which the PKI in $out was made for, is taken by another program;" \
        "end that program, or start on a new folder (a new PKI)"
    fi
    fail "zvtestservices exited"
  fi
  sleep 0.1
done
[ -s "$out/services.port" ] || fail "zvtestservices did not report its port"
port=$(cat "$out/services.port")
base=http://127.0.0.1:$port

if [ -z "$reuse" ]; then
  bash "$here/testpki/make-test-pki.sh" "$out" "$base" || fail "make-test-pki.sh failed"
fi

# The first answer proves both the server and the generated files.
answers() {
  local status=
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET /crl/ca.crl HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
  IFS= read -r -t 5 status <&3 || true
  exec 3<&- 3>&-
  [[ $status == "HTTP/1.1 200 "* ]]
}
ok=
for _ in $(seq 50); do
  if answers 2>/dev/null; then ok=1; break; fi
  kill -0 "$pid" 2>/dev/null || fail "zvtestservices exited"
  sleep 0.1
done
[ -n "$ok" ] || fail "zvtestservices does not answer on $base"

cat >"$out/services.env.tmp" <<EOF
# Written by start-test-services.sh; shell-sourceable.
ZV_TSA_URL='$base/tsa'
ZV_TSA_AUTH_URL='$base/tsa-auth'
ZV_TSA_FAIL_URL='$base/tsa-fail'
ZV_TSA_REJECT_URL='$base/tsa-reject'
ZV_TSA_WRONG_URL='$base/tsa-wrong'
ZV_OCSP_URL='$base/ocsp'
ZV_CRL_URL='$base/crl/ca.crl'
ZV_SERVICES_PID='$pid'
ZV_SERVICES_PORT='$port'
EOF
mv "$out/services.env.tmp" "$out/services.env"
echo "start-test-services: $base (pid $pid), ${reuse:+existing }PKI in $out"
