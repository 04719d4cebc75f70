#!/usr/bin/env bash
# The main job on demo data, from a fresh clone (after scripts/install-deps.sh):
#
#   1. builds the product and installs it into a local prefix, with its
#      installation record in a machine hive of the demo's own;
#   2. makes a demo PKI (GOST certificates and keys) and a certificate store,
#      and starts the local time-stamp, OCSP and CRL services;
#   3. signs a folder of sample PDFs with `zvpdfutil sign` (CAdES-T with the
#      statutory stamp and a logo), verifies them with `zvpdfutil verify`;
#   4. prints where the signed files and the logs are.
#
# Nothing outside the demo folder is touched: the hives, the store and the
# prefix all live in it. The services stop when the script ends.
#
#   bash scripts/demo.sh            (ZV_DEMO_DIR: the demo folder, default build-demo/demo)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

build=$repo/build-demo
demo=${ZV_DEMO_DIR:-$build/demo}
jobs=$(nproc 2>/dev/null || echo 2)

step() { printf '\n== %s\n' "$*"; }

step "Building (build-demo)"
cmake -S . -B "$build" -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

# A fresh demo folder: settings, store and installation of the demo only.
rm -rf "$demo"
mkdir -p "$demo"
export ZVPDF_MACHINE_HIVE=$demo/machine.db
export ZVPDF_USER_HIVE=$demo/user.db
export ZVPDF_STORE=$demo/store
unset ZVPDF_INSTALL_DIR ZVPDF_PLUGIN_DIR ZVPDF_PIN
prefix=$demo/prefix

step "Installing into $prefix"
# As root the install writes the installation record, here into the demo's
# machine hive; the tools then find the host and the plug-in through it.
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ "$(id -u)" -ne 0 ]; then
  # Without root the install leaves the record out; name the folder instead.
  export ZVPDF_INSTALL_DIR=$prefix/lib/zarvena
fi
bin=$prefix/bin

step "Demo PKI and the local time-stamp / OCSP / CRL services"
pki=$demo/pki
services_started=
stop_services() {
  if [ -n "$services_started" ]; then
    bash "$repo/tools/stop-test-services.sh" "$pki" >/dev/null 2>&1 || true
  fi
}
trap stop_services EXIT
ZVTESTSERVICES=$build/bin/zvtestservices bash tools/start-test-services.sh "$pki"
services_started=1
# shellcheck disable=SC1091
. "$pki/services.env"

step "Certificate store ($ZVPDF_STORE)"
"$bin/zvpdfstore" import "$pki/ee-2012-256.cer" --key "$pki/ee-2012-256.key.pem"
"$bin/zvpdfstore" trust "$pki/root.cer"
"$bin/zvpdfstore" import "$pki/ca.cer" --store CA

step "Sample documents"
samples=$demo/documents
mkdir -p "$samples"
# A one-page PDF with a title; qpdf writes it out with a proper
# cross-reference table (it reports rebuilding it: status 3).
make_sample() {
  local title=$1 file=$2 raw content
  raw=$(mktemp)
  content="BT /F1 22 Tf 72 760 Td ($title) Tj ET BT /F1 12 Tf 72 730 Td (Zarvena PDF batch signing demo) Tj ET"
  printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%%%EOF\n' \
    "${#content}" "$content" >"$raw"
  local status=0
  qpdf "$raw" "$file" 2>/dev/null || status=$?
  rm -f "$raw"
  [ "$status" -eq 0 ] || [ "$status" -eq 3 ]
}
make_sample "Contract 001" "$samples/contract-001.pdf"
make_sample "Invoice 002" "$samples/invoice-002.pdf"
make_sample "Acceptance act 3" "$samples/Акт приёмки №3.pdf"
ls -1 "$samples"

signed=$demo/signed
failed=$demo/failed
logs=$demo/logs
verified=$demo/verified

step "Signing: zvpdfutil sign (CAdES-T, statutory stamp with a logo)"
"$bin/zvpdfutil" -e -t sign \
  --in-dir "$samples" --out-dir "$signed" --err-dir "$failed" --report-dir "$logs" \
  --certificate "$pki/ee-2012-256.cer" \
  --cades --cades-format t --url "$ZV_TSA_URL" \
  --appearance law --logo "$repo/share/demo/logo.jpg" --page 1 --X 330 --Y 40 --width 230 --height 110 \
  --sign-reason "Согласовано" --location-info "Москва" --contact-info "signer@example.org"

step "Verifying: zvpdfutil verify (the signer and CAdES-T required)"
"$bin/zvpdfutil" -e verify \
  --in-dir "$signed" --out-dir "$verified" --report-dir "$logs" \
  --req-certificate "$pki/ee-2012-256.cer" --req-cades --cades-format t

step "Done"
echo "Signed documents:   $signed"
echo "Verified copies:    $verified"
echo "Batch logs (signing, then verification):"
while IFS= read -r log; do
  echo "  $log"
  sed 's/\r$//; s/^/    /' "$log"
done < <(ls -1tr "$logs"/*.log)
echo "Verification report (one JSON object per document):"
for report in "$logs"/*.jsonl; do
  echo "  $report"
  sed 's/^/    /' "$report"
done
