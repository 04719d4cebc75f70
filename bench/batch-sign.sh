#!/usr/bin/env bash
# Batch signing speed and memory: `zvpdfutil sign` over a folder of one-page
# PDFs (CAdES-BES, no appearance) against a shell loop of `openssl cms -sign`
# over the same files, in the same measurement (the runs alternate).
#
#   bench/batch-sign.sh [BUILD_DIR]        default: build
#   DOCS=1000 ROUNDS=2 SMALL=100            documents, alternating rounds, small folder
#
# Prints documents per second of each run, the ratio, and the peak resident
# memory of zvpdfutil for SMALL and DOCS documents (it must not grow with the
# number of documents). The program runs as installed in the build tree:
# the host library, the real plug-in (lib/plug_ins) and the core.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
docs=${DOCS:-1000}
rounds=${ROUNDS:-2}
small=${SMALL:-100}
for p in zvpdfutil zvpdfstore; do
  [ -x "$build/bin/$p" ] || { echo "batch-sign: build $p first ($build/bin/$p)" >&2; exit 1; }
done
[ -f "$build/lib/plug_ins/ZarvenaPDF.so" ] || { echo "batch-sign: build ZarvenaPDF first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zv-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZVPDF_INSTALL_DIR=$build/lib
export ZVPDF_STORE=$work/store ZVPDF_USER_HIVE=$work/user.db ZVPDF_MACHINE_HIVE=$work/machine.db
unset ZVPDF_PLUGIN_DIR ZVPDF_PIN

# A self-signed GOST R 34.10-2012 (256) certificate and its key, in the store.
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
openssl req -x509 -newkey gost2012_256 -pkeyopt paramset:A -nodes -subj "/CN=Batch bench" -days 2 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
"$build/bin/zvpdfstore" import "$work/cert.pem" --key "$work/key.pem" >/dev/null

# One one-page PDF, copied.
content="BT /F1 24 Tf 72 720 Td (Benchmark) Tj ET"
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%%%EOF\n' \
  "${#content}" "$content" >"$work/raw.pdf"
qpdf "$work/raw.pdf" "$work/one.pdf" 2>/dev/null || [ $? -eq 3 ]
folder() {  # folder N
  rm -rf "$1"
  mkdir -p "$1"
  for i in $(seq -w 1 "$2"); do cp "$work/one.pdf" "$1/doc$i.pdf"; done
}

now() { date +%s.%N; }
rate() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.1f", n / t }'; }

# Runs zvpdfutil sign over a folder of N documents; prints "seconds peak_kib".
batch_run() {
  local n=$1
  folder "$work/in" "$n"
  rm -rf "$work/out" "$work/logs"
  local start end pid hwm=0 line
  start=$(now)
  "$build/bin/zvpdfutil" sign -i "$work/in" -o "$work/out" -r "$work/logs" -c "$work/cert.pem" >/dev/null &
  pid=$!
  # The peak resident size, read while it runs (VmHWM only grows).
  while [ -r "/proc/$pid/status" ]; do
    line=$(grep -s '^VmHWM:' "/proc/$pid/status" || true)
    [ -n "$line" ] && hwm=$(echo "$line" | awk '{print $2}')
    sleep 0.02
  done
  wait "$pid"
  end=$(now)
  local signed
  signed=$(find "$work/out" -name '*.pdf' | wc -l)
  [ "$signed" -eq "$n" ] || { echo "batch-sign: only $signed of $n signed" >&2; exit 1; }
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $hwm"
}

loop_run() {
  local n=$1
  folder "$work/in" "$n"
  rm -rf "$work/p7s"
  mkdir -p "$work/p7s"
  local start end
  start=$(now)
  (cd "$work/in" && for f in *.pdf; do
    openssl cms -sign -binary -in "$f" -signer "$work/cert.pem" -inkey "$work/key.pem" -outform DER \
      -out "$work/p7s/$f.p7s" || exit 1
  done)
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "batch-sign: $docs one-page PDFs, CAdES-BES, $rounds alternating rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
batch_total=0
loop_total=0
for r in $(seq "$rounds"); do
  loop_t=$(loop_run "$docs")
  read -r batch_t batch_kib < <(batch_run "$docs")
  printf 'round %d: openssl loop %6.2f s (%s docs/s)   zvpdfutil sign %6.2f s (%s docs/s)   peak %s KiB\n' \
    "$r" "$loop_t" "$(rate "$docs" "$loop_t")" "$batch_t" "$(rate "$docs" "$batch_t")" "$batch_kib"
  batch_total=$(awk -v a="$batch_total" -v b="$batch_t" 'BEGIN { print a + b }')
  loop_total=$(awk -v a="$loop_total" -v b="$loop_t" 'BEGIN { print a + b }')
done
ratio=$(awk -v l="$loop_total" -v b="$batch_total" 'BEGIN { printf "%.2f", l / b }')
echo "zvpdfutil / openssl loop (documents per second): $ratio"

read -r _ small_kib < <(batch_run "$small")
read -r _ large_kib < <(batch_run "$docs")
echo "peak resident memory: $small documents $small_kib KiB, $docs documents $large_kib KiB"
