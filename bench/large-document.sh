#!/usr/bin/env bash
# Signing and verifying one large PDF with zvpdfutil against hashing it once.
#
#   bench/large-document.sh [BUILD_DIR]      default: build
#   SIZE_MIB=1024 ROUNDS=3                   the document's size, alternating rounds
#
# Makes a one-page PDF with a big unused stream and a self-signed GOST R
# 34.10-2012 (256) certificate in a store, then per round: `openssl dgst
# -md_gost12_256` over the document once (the floor), `zvpdfutil sign` of a
# folder holding it into an output folder, and `zvpdfutil verify` of the
# signed copy. Prints wall times, the ratios to the floor and the peak
# resident memory (VmHWM) of each zvpdfutil run. The page cache is warm for
# every run (the document was just written or read).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
for p in zvpdfutil zvpdfstore; do
  [ -x "$build/bin/$p" ] || { echo "large-document: build $p first ($build/bin/$p)" >&2; exit 1; }
done
[ -f "$build/lib/plug_ins/ZarvenaPDF.so" ] || { echo "large-document: build ZarvenaPDF first" >&2; exit 1; }

tmp=${TMPDIR:-/tmp}
need_kib=$((size_mib * 1024 * 3 + 65536))
free_kib=$(df -Pk "$tmp" | awk 'NR == 2 { print $4 }')
[ "$free_kib" -gt "$need_kib" ] || { echo "large-document: $tmp needs $need_kib KiB free, has $free_kib" >&2; exit 1; }

work=$(mktemp -d "$tmp/zv-large-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZVPDF_INSTALL_DIR=$build/lib
export ZVPDF_STORE=$work/store ZVPDF_USER_HIVE=$work/user.db ZVPDF_MACHINE_HIVE=$work/machine.db
export XDG_STATE_HOME=$work/state
unset ZVPDF_PLUGIN_DIR ZVPDF_PIN

cat >"$work/openssl.cnf" <<'EOF'
openssl_conf = openssl_def
[openssl_def]
engines = engine_section
[engine_section]
gost = gost_section
[gost_section]
engine_id = gost
default_algorithms = ALL
EOF
export OPENSSL_CONF=$work/openssl.cnf
openssl req -x509 -newkey gost2012_256 -pkeyopt paramset:A -nodes -subj "/CN=Large bench" -days 2 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
"$build/bin/zvpdfstore" import "$work/cert.pem" --key "$work/key.pem" >/dev/null
"$build/bin/zvpdfstore" trust "$work/cert.pem" >/dev/null

# One page and an unused stream of SIZE_MIB.
mkdir -p "$work/in"
python3 - "$work/in/large.pdf" $((size_mib << 20)) <<'EOF'
import sys
path, extra = sys.argv[1], int(sys.argv[2])
text = b"BT /F1 24 Tf 72 720 Td (Benchmark) Tj ET"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
with open(path, "wb") as f:
    f.write(b"%PDF-1.4\n")
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(f.tell())
        f.write(b"%d 0 obj\n" % i + o + b"\nendobj\n")
    offsets.append(f.tell())
    f.write(b"6 0 obj\n<< /Length %d >>\nstream\n" % extra)
    block = bytes(range(256)) * 4096
    left = extra
    while left:
        n = min(left, len(block)); f.write(block[:n]); left -= n
    f.write(b"\nendstream\nendobj\n")
    xref = f.tell()
    f.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1))
    for o in offsets: f.write(b"%010d 00000 n \n" % o)
    f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(offsets) + 1, xref))
EOF

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

floor_run() {
  local start
  start=$(now)
  openssl dgst -md_gost12_256 "$work/in/large.pdf" >/dev/null
  seconds "$start" "$(now)"
}

# Runs zvpdfutil with its arguments; prints "seconds peak_kib".
util_run() {
  local start pid hwm=0 line
  start=$(now)
  "$build/bin/zvpdfutil" "$@" >/dev/null &
  pid=$!
  while [ -r "/proc/$pid/status" ]; do
    line=$(grep -s '^VmHWM:' "/proc/$pid/status" || true)
    [ -n "$line" ] && hwm=$(echo "$line" | awk '{print $2}')
    sleep 0.05
  done
  wait "$pid" || { echo "large-document: zvpdfutil $1 failed" >&2; exit 1; }
  echo "$(seconds "$start" "$(now)") $hwm"
}

sign_run() {
  rm -rf "$work/out" "$work/logs"
  util_run sign -i "$work/in" -o "$work/out" -r "$work/logs" -c "$work/cert.pem"
  [ -f "$work/out/large.pdf" ] || { echo "large-document: nothing signed" >&2; exit 1; }
}

verify_run() {
  rm -rf "$work/vlogs"
  util_run verify -i "$work/out" -r "$work/vlogs"
  grep -q '^\[+\]' "$work"/vlogs/*.log || { echo "large-document: the signed copy did not verify" >&2; exit 1; }
}

echo "large-document: one ${size_mib} MiB PDF, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
sum() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
floor_total=0 sign_total=0 verify_total=0 sign_peak=0 verify_peak=0
for r in $(seq "$rounds"); do
  floor_t=$(floor_run)
  read -r sign_t sign_kib < <(sign_run)
  read -r verify_t verify_kib < <(verify_run)
  printf 'round %d: openssl dgst %6.2f s   sign %6.2f s (%s KiB)   verify %6.2f s (%s KiB)\n' \
    "$r" "$floor_t" "$sign_t" "$sign_kib" "$verify_t" "$verify_kib"
  floor_total=$(sum "$floor_total" "$floor_t")
  sign_total=$(sum "$sign_total" "$sign_t")
  verify_total=$(sum "$verify_total" "$verify_t")
  [ "$sign_kib" -gt "$sign_peak" ] && sign_peak=$sign_kib
  [ "$verify_kib" -gt "$verify_peak" ] && verify_peak=$verify_kib
done
awk -v f="$floor_total" -v s="$sign_total" -v v="$verify_total" -v n="$rounds" 'BEGIN {
  printf "mean: openssl dgst %.2f s   sign %.2f s (%.2f x)   verify %.2f s (%.2f x)\n", f / n, s / n, s / f, v / n, v / f }'
echo "peak resident memory: sign $sign_peak KiB, verify $verify_peak KiB"
