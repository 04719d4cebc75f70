#!/usr/bin/env bash
# Batch signing and verification against their floor: `zvpdfutil sign` over a
# folder of one-page PDFs (CAdES-BES, no appearance) and `zvpdfutil verify`
# of what it signed, each beside bench's zv_batch_floor doing the same over
# the same files in one process (the GOST engine loaded once; read, detached
# CMS signature or its check, write), in the same measurement (the runs
# alternate).
#
#   bench/batch-sign.sh [BUILD_DIR]        default: build-rel (needs ZV_BUILD_BENCHMARKS=ON)
#   DOCS=1000 ROUNDS=3 SMALL=100           documents, alternating rounds, small folder
#   LOOP=1                                 also a shell loop of `openssl cms -sign`
#
# Prints, for each run, the wall time and the CPU time (user + system, from
# /usr/bin/time, the second process included) and their ratios to the
# floor's; zvpdfutil runs as it chooses (two processes on two CPUs) and with
# ZVPDF_BATCH_PROCESSES=1 (one process), in the same rounds; the peak
# resident memory of zvpdfutil for SMALL and DOCS documents (it must not
# grow with the number of documents). The program runs as installed in the build tree: the host
# library, the real plug-in (lib/plug_ins) and the core.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
build=$(cd "${1:-build-rel}" && pwd)
docs=${DOCS:-1000}
rounds=${ROUNDS:-3}
small=${SMALL:-100}
for p in zvpdfutil zvpdfstore zv_batch_floor; do
  [ -x "$build/bin/$p" ] || { echo "batch-sign: build $p first ($build/bin/$p)" >&2; exit 1; }
done
[ -f "$build/lib/plug_ins/ZarvenaPDF.so" ] || { echo "batch-sign: build ZarvenaPDF first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zv-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZVPDF_INSTALL_DIR=$build/lib
export ZVPDF_STORE=$work/store ZVPDF_USER_HIVE=$work/user.db ZVPDF_MACHINE_HIVE=$work/machine.db
unset ZVPDF_PLUGIN_DIR ZVPDF_PIN ZVPDF_BATCH_PROCESSES

# A self-signed GOST R 34.10-2012 (256) certificate and its key, in the store,
# the certificate trusted as a root as well so that the signatures verify.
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
"$build/bin/zvpdfstore" import "$work/cert.pem" --key "$work/key.pem" >/dev/null 2>&1
"$build/bin/zvpdfstore" import "$work/cert.pem" --store Root >/dev/null 2>&1

# One one-page PDF, copied.
content="BT /F1 24 Tf 72 720 Td (Benchmark) Tj ET"
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%%%EOF\n' \
  "${#content}" "$content" >"$work/raw.pdf"
qpdf "$work/raw.pdf" "$work/one.pdf" 2>/dev/null || [ $? -eq 3 ]
# Settings and stores as a user has them, not written a moment ago: what was
# written within the last two seconds is read anew each time.
"$build/bin/zvpdfutil" sign -i "$work" -o "$work/warm" -r "$work/warm-logs" -c "$work/cert.pem" >/dev/null 2>&1 || true
sleep 3
folder() {  # folder N
  rm -rf "$1"
  mkdir -p "$1"
  for i in $(seq -w 1 "$2"); do cp "$work/one.pdf" "$1/doc$i.pdf"; done
}

# Runs a command under /usr/bin/time; prints "wall cpu peak_kib".
timed() {
  local t
  t=$(mktemp "$work/time-XXXXXX")
  /usr/bin/time -o "$t" -f '%e %U %S %M' "$@" >/dev/null || { echo "batch-sign: $* failed" >&2; exit 1; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$t"
  rm -f "$t"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

# zvpdfutil sign over $work/in into $work/out; prints "wall cpu peak_kib".
batch_sign() {
  rm -rf "$work/out" "$work/logs"
  timed "$build/bin/zvpdfutil" sign -i "$work/in" -o "$work/out" -r "$work/logs" -c "$work/cert.pem"
  local signed
  signed=$(find "$work/out" -name '*.pdf' | wc -l)
  [ "$signed" -eq "$(ls "$work/in" | wc -l)" ] || { echo "batch-sign: only $signed signed" >&2; exit 1; }
}

# zvpdfutil verify of $work/out; prints "wall cpu peak_kib".
batch_verify() {
  rm -rf "$work/vlogs"
  timed "$build/bin/zvpdfutil" verify -i "$work/out" -r "$work/vlogs"
}

floor_sign() {
  rm -rf "$work/p7s"
  timed "$build/bin/zv_batch_floor" sign "$work/in" "$work/p7s" "$work/cert.pem" "$work/key.pem"
}

floor_verify() { timed "$build/bin/zv_batch_floor" verify "$work/in" "$work/p7s" "$work/cert.pem"; }

loop_sign() {
  rm -rf "$work/loop"
  mkdir -p "$work/loop"
  timed bash -c 'cd "$1" && for f in *.pdf; do
    openssl cms -sign -binary -in "$f" -signer "$2/cert.pem" -inkey "$2/key.pem" -outform DER -out "$2/loop/$f.p7s" || exit 1
  done' _ "$work/in" "$work"
}

line() {  # what, "wall cpu kib" of it, "wall cpu kib" of its floor
  local w c fw fc
  read -r w c _ <<<"$2"
  read -r fw fc _ <<<"$3"
  printf '  %-18s wall %6.2f s  cpu %6.2f s   floor: wall %5.2f s  cpu %5.2f s   ratio: wall %5.2f  cpu %5.2f\n' \
    "$1" "$w" "$c" "$fw" "$fc" "$(ratio "$w" "$fw")" "$(ratio "$c" "$fc")"
}

echo "batch-sign: $docs one-page PDFs, CAdES-BES, $rounds alternating rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
folder "$work/in" "$docs"
declare -A total=()
add() { total[$1]=$(sum "${total[$1]:-0}" "$2"); }
for r in $(seq "$rounds"); do
  fs=$(floor_sign)
  bs=$(batch_sign)
  b1=$(ZVPDF_BATCH_PROCESSES=1 batch_sign)
  fv=$(floor_verify)
  bv=$(batch_verify)
  v1=$(ZVPDF_BATCH_PROCESSES=1 batch_verify)
  echo "round $r:"
  line "zvpdfutil sign" "$bs" "$fs"
  line "  one process" "$b1" "$fs"
  line "zvpdfutil verify" "$bv" "$fv"
  line "  one process" "$v1" "$fv"
  for k in bs b1 fs bv v1 fv; do
    read -r w c _ <<<"${!k}"
    add "${k}_wall" "$w"
    add "${k}_cpu" "$c"
  done
  if [ "${LOOP:-0}" = 1 ]; then
    read -r lw lc _ <<<"$(loop_sign)"
    printf '  %-18s wall %6.2f s  cpu %6.2f s\n' "openssl cms loop" "$lw" "$lc"
  fi
done
echo "all rounds, zvpdfutil / floor:"
printf '  sign    wall %s  cpu %s\n' "$(ratio "${total[bs_wall]}" "${total[fs_wall]}")" "$(ratio "${total[bs_cpu]}" "${total[fs_cpu]}")"
printf '  sign, one process    wall %s  cpu %s\n' "$(ratio "${total[b1_wall]}" "${total[fs_wall]}")" "$(ratio "${total[b1_cpu]}" "${total[fs_cpu]}")"
printf '  verify  wall %s  cpu %s\n' "$(ratio "${total[bv_wall]}" "${total[fv_wall]}")" "$(ratio "${total[bv_cpu]}" "${total[fv_cpu]}")"
printf '  verify, one process  wall %s  cpu %s\n' "$(ratio "${total[v1_wall]}" "${total[fv_wall]}")" "$(ratio "${total[v1_cpu]}" "${total[fv_cpu]}")"

folder "$work/in" "$small"
read -r _ _ small_kib <<<"$(batch_sign)"
folder "$work/in" "$docs"
read -r _ _ large_kib <<<"$(batch_sign)"
echo "peak resident memory of zvpdfutil sign: $small documents $small_kib KiB, $docs documents $large_kib KiB"
