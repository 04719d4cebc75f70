#!/usr/bin/env bash
# start-test-services.sh on a folder that already holds a PKI: the PKI is
# kept byte for byte and served where its URLs point; its port taken by
# another program is a clear failure; ZV_SERVICES_FRESH_PKI=1 makes a new one.
set -euo pipefail

tools=$(cd "$(dirname "$0")/../../tools" && pwd)
: "${ZVTESTSERVICES:?the zvtestservices program}"
export ZV_SERVICES_WATCH_PID=$$
dir=$(mktemp -d "${TMPDIR:-/tmp}/zv-reuse-XXXXXX")
squatter=
cleanup() {
  [ -n "$squatter" ] && kill "$squatter" 2>/dev/null
  bash "$tools/stop-test-services.sh" "$dir/pki" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
  fi
}

ca_files=(root.cer ca.cer ca-chain.pem tsa.cer ee-2012-256.cer ee-2012-256.key.pem pki.env)
fingerprint() { (cd "$dir/pki" && sha256sum "${ca_files[@]}"); }
env_value() { sed -n "s/^$1='\\(.*\\)'$/\\1/p" "$2"; }

# Every service the PKI names answers there.
serves_pki() {
  local crl tsa port
  crl=$(env_value ZV_PKI_CRL_URL "$dir/pki/pki.env")
  port=$(env_value ZV_SERVICES_PORT "$dir/pki/services.env")
  tsa=$(env_value ZV_TSA_URL "$dir/pki/services.env")
  [ "$(env_value ZV_PKI_BASE_URL "$dir/pki/pki.env")" = "http://127.0.0.1:$port" ] || return 1
  curl -sf -o "$dir/got.crl" "$crl" && cmp -s "$dir/got.crl" "$dir/pki/ca.crl" || return 1
  # Not a time-stamp request: the service's own refusal, still an answer.
  [ "$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: application/timestamp-query' \
    --data-binary x "$tsa")" = 200 ]
}

bash "$tools/start-test-services.sh" "$dir/pki" >/dev/null
fingerprint >"$dir/first"
check "first start serves its new PKI" serves_pki
bash "$tools/stop-test-services.sh" "$dir/pki" >/dev/null

out=$(bash "$tools/start-test-services.sh" "$dir/pki")
check "second start says it kept the PKI" grep -q "existing PKI" <<<"$out"
fingerprint >"$dir/second"
check "second start keeps the PKI's files" cmp -s "$dir/first" "$dir/second"
check "second start serves at the PKI's URLs" serves_pki
bash "$tools/stop-test-services.sh" "$dir/pki" >/dev/null

# Someone else on the port.
port=$(env_value ZV_PKI_BASE_URL "$dir/pki/pki.env")
port=${port##*:}
mkdir "$dir/other"
"$ZVTESTSERVICES" --pki "$dir/other" --port "$port" --watch-pid $$ >/dev/null 2>&1 &
squatter=$!
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
if bash "$tools/start-test-services.sh" "$dir/pki" >/dev/null 2>"$dir/taken.err"; then
  echo "FAILED: started although port $port is taken" >&2
  failures=$((failures + 1))
fi
check "taken port named in the message" grep -q "port $port, which the PKI in $dir/pki was made for, is taken" \
  "$dir/taken.err"
fingerprint >"$dir/third"
check "a failed start leaves the PKI alone" cmp -s "$dir/first" "$dir/third"
kill "$squatter"
wait "$squatter" 2>/dev/null || true
squatter=

ZV_SERVICES_FRESH_PKI=1 bash "$tools/start-test-services.sh" "$dir/pki" >/dev/null
fingerprint >"$dir/fresh"
check "ZV_SERVICES_FRESH_PKI makes new files" bash -c "! cmp -s '$dir/first' '$dir/fresh'"
check "the fresh PKI is served" serves_pki

if [ "$failures" -ne 0 ]; then
  cat "$dir/taken.err" >&2 || true
  exit 1
fi
echo "services reuse: all checks passed"
