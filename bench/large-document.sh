#!/usr/bin/env bash
# Signing and verifying one large PDF with zvpdfutil against hashing it once.
#
#   bench/large-document.sh [BUILD_DIR]      default: build
#   SIZE_MIB=1024 ROUNDS=3                   the document's size, alternating rounds
#   TOKEN=1                                  also sign with the same key on a token
#
# Makes a one-page PDF with a big unused stream and a self-signed GOST R
# 34.10-2012 (256) certificate in a store, then per round: `openssl dgst
# -md_gost12_256` over the document once (the floor), `zvpdfutil sign` of a
# folder holding it into an output folder, and `zvpdfutil verify` of the
# signed copy. Prints wall and CPU times, their ratios to the floor and the peak
# resident memory (VmHWM) of each zvpdfutil run. The page cache is warm for
# every run (the document was just written or read).
#
# With TOKEN=1 the same key also sits on a token of the test PKCS #11 module
# (tools/testtoken, built as zvtesttoken), its certificate linked in a store
# of its own by `zvpdfstore import --token`; each round then also signs with
# it, and the token's times are compared with the file key's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
for p in zvpdfutil zvpdfstore; do
  [ -x "$build/bin/$p" ] || { echo "large-document: build $p first ($build/bin/$p)" >&2; exit 1; }
done
[ -f "$build/lib/plug_ins/ZarvenaPDF.so" ] || { echo "large-document: build ZarvenaPDF first" >&2; exit 1; }
token=${TOKEN:-0}
module=$build/lib/zvtesttoken.so
[ "$token" = 0 ] || [ -f "$module" ] || { echo "large-document: build zvtesttoken first ($module)" >&2; exit 1; }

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
if [ "$token" != 0 ]; then
  # The same key on the test token; its store trusts the same certificate.
  mkdir -p "$work/token/bench"
  printf 'label=Bench Token\nserial=ZVB0001\npin=11223344\nretries=3\n' >"$work/token/bench/token.conf"
  openssl x509 -in "$work/cert.pem" -outform DER -out "$work/token/bench/01.cer"
  cp "$work/key.pem" "$work/token/bench/01.key.pem"
  export ZV_TEST_TOKEN_DIR=$work/token
  ZVPDF_STORE=$work/token-store ZVPDF_PKCS11_MODULE=$module \
    "$build/bin/zvpdfstore" import --token ZVB0001 --id 01 >/dev/null
  ZVPDF_STORE=$work/token-store "$build/bin/zvpdfstore" trust "$work/cert.pem" >/dev/null
fi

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

# Runs a command under GNU time; prints "wall_s cpu_s peak_kib" (CPU: user
# and system of all its threads; peak: the largest resident set, VmHWM).
measured() {
  /usr/bin/time -o "$work/time.txt" -f "%e %U %S %M" "$@" >/dev/null \
    || { echo "large-document: $* failed" >&2; exit 1; }
  awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

floor_run() { measured openssl dgst -md_gost12_256 "$work/in/large.pdf"; }

sign_run() {
  rm -rf "$work/out" "$work/logs"
  measured "$build/bin/zvpdfutil" sign -i "$work/in" -o "$work/out" -r "$work/logs" -c "$work/cert.pem"
  [ -f "$work/out/large.pdf" ] || { echo "large-document: nothing signed" >&2; exit 1; }
}

token_sign_run() {
  rm -rf "$work/out-token" "$work/logs-token"
  ZVPDF_STORE=$work/token-store ZVPDF_PIN=11223344 measured "$build/bin/zvpdfutil" sign -i "$work/in" \
    -o "$work/out-token" -r "$work/logs-token" -c "$work/cert.pem"
  [ -f "$work/out-token/large.pdf" ] || { echo "large-document: nothing signed with the token" >&2; exit 1; }
}

verify_run() {
  rm -rf "$work/vlogs"
  measured "$build/bin/zvpdfutil" verify -i "$work/out" -r "$work/vlogs"
  grep -q '^\[+\]' "$work"/vlogs/*.log || { echo "large-document: the signed copy did not verify" >&2; exit 1; }
}

echo "large-document: one ${size_mib} MiB PDF, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/runs.txt"
for r in $(seq "$rounds"); do
  read -r fw fc _ < <(floor_run)
  read -r sw sc sk < <(sign_run)
  read -r vw vc vk < <(verify_run)
  tw=0 tc=0 tk=0
  [ "$token" = 0 ] || read -r tw tc tk < <(token_sign_run)
  printf 'round %d: openssl dgst %6.2f s (CPU %5.2f s)   sign %6.2f s (CPU %5.2f s, %s KiB)   verify %6.2f s (CPU %5.2f s, %s KiB)\n' \
    "$r" "$fw" "$fc" "$sw" "$sc" "$sk" "$vw" "$vc" "$vk"
  [ "$token" = 0 ] || printf 'round %d: sign with the key on the token %6.2f s (CPU %5.2f s, %s KiB)\n' "$r" "$tw" "$tc" "$tk"
  echo "$fw $fc $sw $sc $sk $vw $vc $vk $tw $tc" >>"$work/runs.txt"
done
awk -v token="$token" '{ fw += $1; fc += $2; sw += $3; sc += $4; vw += $6; vc += $7; tw += $9; tc += $10
       if ($5 > sk) sk = $5; if ($8 > vk) vk = $8 }
  END { printf "sign / hash: wall %.2f, CPU %.2f   verify / hash: wall %.2f, CPU %.2f\n", sw / fw, sc / fc, vw / fw, vc / fc
        printf "peak resident memory: sign %d KiB, verify %d KiB\n", sk, vk
        if (token != 0) printf "token key / file key (sign): wall %.3f, CPU %.3f\n", tw / sw, tc / sc }' "$work/runs.txt"
