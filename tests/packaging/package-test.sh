#!/usr/bin/env bash
# package-test.sh BUILD_DIR SCRATCH CPACK
#
# Builds the Debian package from the build tree and checks it as a user
# would meet it: its file list, lintian, the unpacked programs finding their
# libraries, the installation record written by the packaged script, a
# CAdES-T signature made and verified by the unpacked zvpdfutil against the
# local services, and every manual page rendering without warnings.
# Needs the test PKI ($ZVPDF_TESTPKI with services.env).
set -euo pipefail

build=$1
scratch=$2
cpack=$3
pki=${ZVPDF_TESTPKI:?the test PKI is needed}

fail() {
  echo "package-test: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
export ZVPDF_MACHINE_HIVE=$scratch/machine.db ZVPDF_USER_HIVE=$scratch/user.db ZVPDF_STORE=$scratch/store
unset ZVPDF_INSTALL_DIR ZVPDF_PLUGIN_DIR ZVPDF_PIN ZVPDF_TSP_USER ZVPDF_TSP_PASSWORD
mkdir -p "$HOME"

echo "== cpack"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/zarvena-pdf_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single zarvena-pdf_*.deb in $scratch/out"
deb=${debs[0]}

echo "== control"
dpkg-deb -f "$deb" Package Version Architecture Depends Section Maintainer Homepage | tee "$scratch/control"
grep -qx 'Package: zarvena-pdf' "$scratch/control" || fail "wrong package name"
grep -q '^Depends: .*libengine-gost-openssl' "$scratch/control" || fail "the GOST engine is not a dependency"
# dpkg-shlibdeps found the system libraries.
grep -q '^Depends: .*libqpdf' "$scratch/control" || fail "computed library dependencies missing"

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
lib=/usr/lib/zarvena
expected=(
  /usr/bin/zvpdfutil /usr/bin/zvpdfstore /usr/bin/zvreg /usr/bin/zvpdfhost
  /usr/bin/zvpdfbroker /usr/bin/zvpdfwizard /usr/bin/zvpdfviewer
  $lib/libzvlib.so $lib/libzvregistry.so $lib/libzvpki.so $lib/libzvpdfcore.so
  $lib/libzvpdfui.so $lib/libzvpdfhost.so $lib/plug_ins/ZarvenaPDF.so
  $lib/zvpdf-install-record
  $lib/tools/zvtestservices $lib/tools/start-test-services.sh $lib/tools/stop-test-services.sh
  $lib/tools/testpki/make-test-pki.sh
  /usr/share/zarvena/demo/logo.jpg
  /usr/share/zarvena/templates/statutory.json /usr/share/zarvena/templates/compact.json
  /usr/share/zarvena/templates/organisation.json
  /usr/share/applications/zvpdfwizard.desktop /usr/share/applications/zvpdfviewer.desktop
  /usr/share/icons/hicolor/scalable/apps/zvpdfwizard.svg /usr/share/icons/hicolor/scalable/apps/zvpdfviewer.svg
  /usr/share/doc/zarvena-pdf/copyright /usr/share/doc/zarvena-pdf/changelog.gz
  /usr/share/doc/zarvena-pdf/user-guide.md /usr/share/doc/zarvena-pdf/user-guide.ru.md
)
for page in zvpdfutil zvpdfstore zvreg zvpdfhost zvpdfbroker zvpdfwizard zvpdfviewer; do
  expected+=("/usr/share/man/man1/$page.1.gz")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$scratch/contents" || fail "the package lacks $path"
done
# Nothing of the build or the tests leaks in.
if grep -E 'test|/usr/local|/include/' "$scratch/contents" | grep -vE "^$lib/tools/|start-test-services|stop-test-services|make-test-pki|zvtestservices" ; then
  fail "unexpected files in the package (above)"
fi
dpkg-deb -I "$deb" postinst | grep -q "$lib/zvpdf-install-record" || fail "postinst does not write the record"
dpkg-deb -I "$deb" postrm | grep -q 'purge' || fail "postrm does not handle purge"

echo "== lintian"
# Errors fail the test (no tag is overridden); warnings are shown for the record.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
cat "$scratch/lintian.log"
if grep -q '^E:' "$scratch/lintian.log"; then fail "lintian reports errors"; fi
[ "$status" -eq 0 ] || fail "lintian failed (status $status)"

echo "== unpacked tree"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in "$root"/usr/bin/* "$root$lib"/*.so "$root$lib"/plug_ins/*.so "$root$lib"/tools/zvtestservices; do
  ldd "$file" >"$scratch/ldd.txt" 2>&1 || fail "ldd failed on $file"
  if grep -q 'not found' "$scratch/ldd.txt"; then
    cat "$scratch/ldd.txt" >&2
    fail "$file does not find its libraries"
  fi
  # Our own libraries come from the unpacked tree, not from the build.
  while read -r found; do
    case $(realpath "$found") in
      "$root$lib"/*) ;;
      *) cat "$scratch/ldd.txt" >&2; fail "$file takes $found from outside the package" ;;
    esac
  done < <(awk '$1 ~ /^libzv/ {print $3}' "$scratch/ldd.txt")
done
bin=$root/usr/bin

echo "== installation record"
"$root$lib/zvpdf-install-record"
record='Software\Zarvena\PDF\Installer\{FEB8699B-98F0-4520-8253-95CD621B99BC}'
[ "$("$bin/zvreg" --machine get "$record" '{CFB821F3-C090-4fb8-8296-31BD60A2306E}')" = "$root$lib/libzvpdfcore.so" ] ||
  fail "the record does not name the unpacked core"
[ "$("$bin/zvreg" --machine get "$record" Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the record's version is not the package's"

echo "== sign and verify with the unpacked zvpdfutil"
# shellcheck disable=SC1091
. "$pki/services.env"
"$bin/zvpdfstore" import "$pki/ee-2012-256.cer" --key "$pki/ee-2012-256.key.pem"
"$bin/zvpdfstore" trust "$pki/root.cer"
"$bin/zvpdfstore" import "$pki/ca.cer" --store CA
in=$scratch/in
mkdir -p "$in"
content='BT /F1 18 Tf 72 760 Td (Package test) Tj ET'
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%%%EOF\n' \
  "${#content}" "$content" >"$scratch/raw.pdf"
status=0
qpdf "$scratch/raw.pdf" "$in/document.pdf" 2>/dev/null || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "qpdf could not write the sample"

"$bin/zvpdfutil" -e sign -i "$in" -o "$scratch/signed" -r "$scratch/logs" \
  -c "$pki/ee-2012-256.cer" -C -F t -u "$ZV_TSA_URL" \
  -A law --logo "$root/usr/share/zarvena/demo/logo.jpg" --page 1 --X 330 --Y 40 --width 230 --height 110 ||
  fail "zvpdfutil sign failed"
[ -s "$scratch/signed/document.pdf" ] || fail "no signed document"
"$bin/zvpdfutil" -e verify -i "$scratch/signed" -o "$scratch/verified" -r "$scratch/logs" \
  -c "$pki/ee-2012-256.cer" -C -F t || fail "zvpdfutil verify failed"
grep -q '"verdict":"verified"' "$scratch"/logs/*.jsonl || fail "the report does not say verified"

echo "== manual pages"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/page.txt") ||
    fail "man could not render $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
  name=$(basename "$page" .1.gz)
  grep -q "^NAME" "$scratch/page.txt" && grep -q "$name" "$scratch/page.txt" || fail "$page renders empty"
done
echo "package-test: passed"
