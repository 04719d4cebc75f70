#!/usr/bin/env bash
# Verification speed of two builds side by side: `zvpdfutil verify` over a
# folder of one-page signed PDFs, and over one signed 200 MiB PDF, each run
# alternating between the builds so both see the same machine load.
#
#   bench/verify-compare.sh BASE_BUILD NEW_BUILD
#   DOCS=1000 ROUNDS=3 LARGE_MIB=200
#
# Prints seconds per run and, for each workload, NEW / BASE (time; below 1 is
# faster). The documents are signed once, with NEW, CAdES-BES by a trusted
# self-signed GOST R 34.10-2012 (256) certificate.
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
docs=${DOCS:-1000}
rounds=${ROUNDS:-3}
large_mib=${LARGE_MIB:-200}
for b in "$base" "$new"; do
  for p in zvpdfutil zvpdfstore; do
    [ -x "$b/bin/$p" ] || { echo "verify-compare: build $p first ($b/bin/$p)" >&2; exit 1; }
  done
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zv-verify-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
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
openssl req -x509 -newkey gost2012_256 -pkeyopt paramset:A -nodes -subj "/CN=Verify bench" -days 2 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
ZVPDF_INSTALL_DIR=$new/lib "$new/bin/zvpdfstore" import "$work/cert.pem" --key "$work/key.pem" >/dev/null
ZVPDF_INSTALL_DIR=$new/lib "$new/bin/zvpdfstore" trust "$work/cert.pem" >/dev/null

content="BT /F1 24 Tf 72 720 Td (Benchmark) Tj ET"
one_page() {  # one_page FILE [EXTRA_OBJECT_BYTES]
  python3 - "$1" "${2:-0}" "$content" <<'EOF'
import sys
path, extra, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text.encode()),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
with open(path, "wb") as f:
    f.write(b"%PDF-1.4\n")
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(f.tell())
        f.write(b"%d 0 obj\n" % i + o + b"\nendobj\n")
    if extra:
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
}

sign_folder() {  # sign_folder IN OUT
  ZVPDF_INSTALL_DIR=$new/lib "$new/bin/zvpdfutil" sign -i "$1" -o "$2" -r "$work/logs" -c "$work/cert.pem" >/dev/null
}

mkdir -p "$work/raw-small" "$work/raw-large"
one_page "$work/one.pdf"
for i in $(seq -w 1 "$docs"); do cp "$work/one.pdf" "$work/raw-small/doc$i.pdf"; done
one_page "$work/raw-large/large.pdf" $((large_mib << 20))
sign_folder "$work/raw-small" "$work/small"
sign_folder "$work/raw-large" "$work/large"

now() { date +%s.%N; }
verify_run() {  # verify_run BUILD FOLDER COUNT; prints seconds
  local start end ok
  start=$(now)
  ZVPDF_INSTALL_DIR=$1/lib "$1/bin/zvpdfutil" verify -i "$2" -r "$work/logs" >/dev/null 2>&1 || true
  end=$(now)
  ok=$(grep -c '^\[+\]' "$(ls -t "$work"/logs/*.log | head -1)" || true)
  [ "$ok" -eq "$3" ] || { echo "verify-compare: $1 verified $ok of $3 in $2" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "verify-compare: $docs one-page PDFs and one ${large_mib} MiB PDF, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A total=([small_base]=0 [small_new]=0 [large_base]=0 [large_new]=0)
for r in $(seq "$rounds"); do
  for w in small large; do
    n=$docs; [ "$w" = large ] && n=1
    tb=$(verify_run "$base" "$work/$w" "$n")
    tn=$(verify_run "$new" "$work/$w" "$n")
    printf 'round %d %-5s base %7.2f s   new %7.2f s\n' "$r" "$w" "$tb" "$tn"
    total[${w}_base]=$(awk -v a="${total[${w}_base]}" -v b="$tb" 'BEGIN { print a + b }')
    total[${w}_new]=$(awk -v a="${total[${w}_new]}" -v b="$tn" 'BEGIN { print a + b }')
  done
done
for w in small large; do
  awk -v w="$w" -v b="${total[${w}_base]}" -v n="${total[${w}_new]}" \
    'BEGIN { printf "%s: new / base time %.2f\n", w, n / b }'
done
