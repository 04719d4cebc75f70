#!/usr/bin/env bash
# make-test-pki.sh OUTDIR BASEURL
#
# Generates a complete GOST test PKI into OUTDIR with the openssl command line
# and the GOST engine: a root, an intermediate "ca" and the end-entity
# certificates the tests need, their keys, the CRLs, the OCSP index and
# pki.env describing it all. OCSP (AIA) and CRL (CDP) URLs point under
# BASEURL, where zvtestservices serves /ocsp and /crl/*.crl.
#
# Certificates are DER (.cer), keys PEM PKCS#8 (.key.pem); ee-pin's key is
# PBES2-encrypted with the PIN in pin.txt. Work files (configs, requests,
# the CA databases) stay in OUTDIR/work for debugging.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 OUTDIR BASEURL" >&2
  exit 2
fi
base=${2%/}
case $base in
  http://*) ;;
  *) echo "make-test-pki: BASEURL must be an http:// URL: $base" >&2; exit 2 ;;
esac
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$out/work

# Nothing listens on port 1 of the loopback (tcpmux, privileged, long retired),
# so clients get a quick refusal there.
dead_url=http://127.0.0.1:1

pin=12345678
p12pass=zv-p12-pass
tsauser=tsauser
tsapass=zv-tsa-pass

# Never mix files of two generations: clear what an earlier run left.
rm -rf "$work"
rm -f "$out"/*.cer "$out"/*.key.pem "$out"/*.crl "$out"/*.p12 "$out"/ca-chain.pem \
      "$out"/index.txt "$out"/pin.txt "$out"/p12pass.txt "$out"/tsa-pass.txt \
      "$out"/dead-url.txt "$out"/openssl-gost.cnf "$out"/pki.env
mkdir -p "$work/root-db" "$work/ca-db"

# openssl, its chatter kept in work/openssl.log and shown only on failure.
ossl() {
  if ! openssl "$@" >>"$work/openssl.log" 2>&1; then
    echo "make-test-pki: failed: openssl $*" >&2
    tail -n 20 "$work/openssl.log" >&2
    exit 1
  fi
}

# The command line reaches the GOST engine only through a configuration that
# loads it; tests use the same file.
cat >"$out/openssl-gost.cnf" <<'EOF'
openssl_conf = openssl_def

[openssl_def]
engines = engine_section

[engine_section]
gost = gost_section

[gost_section]
engine_id = gost
default_algorithms = ALL
EOF
export OPENSSL_CONF=$out/openssl-gost.cnf

printf '%s' "$pin" >"$out/pin.txt"
printf '%s' "$p12pass" >"$out/p12pass.txt"
printf '%s' "$tsapass" >"$out/tsa-pass.txt"
printf '%s' "$dead_url" >"$out/dead-url.txt"

when() { date -u -d "$1" +%Y%m%d%H%M%SZ; }
past3y=$(when '-3 years')
past2y=$(when '-2 years')
yesterday=$(when '-1 day')
tomorrow=$(when '+1 day')
in2y=$(when '+2 years')
in9y=$(when '+9 years')
in10y=$(when '+10 years')

# One issuer configuration for "openssl ca"; all extension profiles live in it.
# $1 issuer name (root or ca), $2 its certificate (PEM), $3 its key.
write_ca_config() {
  local name=$1 cert=$2 key=$3 db=$work/$1-db
  : >"$db/index.txt"
  echo 01 >"$db/crlnumber"
  cat >"$work/$name.cnf" <<EOF
oid_section = zv_oids

[zv_oids]
# Not named by OpenSSL 3.0: the legal-entity INN of the qualified-certificate profile.
INNLE = 1.2.643.100.4

[ca]
default_ca = ca_default

[ca_default]
database = $db/index.txt
serial = $db/serial
crlnumber = $db/crlnumber
new_certs_dir = $db
certificate = $cert
private_key = $key
default_md = md_gost12_256
policy = policy_any
unique_subject = no
copy_extensions = none
string_mask = utf8only
utf8 = yes
crl_extensions = ext_crl

[policy_any]
commonName = optional

[req]
distinguished_name = req_dn
string_mask = utf8only
utf8 = yes

[req_dn]

[ext_crl]
authorityKeyIdentifier = keyid

[ext_root]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[ext_ca]
basicConstraints = critical,CA:true,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:$base/crl/root.crl

[ext_ee]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = emailProtection,clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$base/ocsp
crlDistributionPoints = URI:$base/crl/ca.crl

[ext_ee_aia]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = emailProtection,clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$base/ocsp

[ext_ee_cdp]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = emailProtection,clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:$base/crl/ca.crl

[ext_ee_dead]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = emailProtection,clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$dead_url/ocsp
crlDistributionPoints = URI:$dead_url/crl/ca.crl

[ext_tsa]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$base/ocsp
crlDistributionPoints = URI:$base/crl/ca.crl

[ext_ocsp]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = OCSPSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
noCheck = ignored
EOF
}

# Serials are random so certificates of two generations never share one.
serials=$(openssl rand -hex 256)
serial_index=0
next_serial() {
  # A leading 1 keeps the number positive and its length fixed.
  echo "1${serials:$((serial_index * 15)):15}" >"$work/$1-db/serial"
  serial_index=$((serial_index + 1))
}

# genkey NAME ALGORITHM: the key lands in work/ first; publish() copies it out.
genkey() {
  case $2 in
    gost2001)     ossl genpkey -algorithm gost2001 -pkeyopt paramset:A -out "$work/$1.key.pem" ;;
    gost2012_256) ossl genpkey -algorithm gost2012_256 -pkeyopt paramset:A -out "$work/$1.key.pem" ;;
    gost2012_512) ossl genpkey -algorithm gost2012_512 -pkeyopt paramset:A -out "$work/$1.key.pem" ;;
    rsa)          ossl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/$1.key.pem" ;;
    *) echo "make-test-pki: unknown algorithm $2" >&2; exit 1 ;;
  esac
}

# issue ISSUER NAME SUBJECT PROFILE NOTBEFORE NOTAFTER
issue() {
  local issuer=$1 name=$2 subject=$3 profile=$4 from=$5 to=$6
  next_serial "$issuer"
  ossl req -new -config "$work/$issuer.cnf" -utf8 -key "$work/$name.key.pem" \
    -subj "$subject" -out "$work/$name.csr"
  ossl ca -batch -notext -utf8 -preserveDN -config "$work/$issuer.cnf" \
    -in "$work/$name.csr" -out "$work/$name.pem" \
    -startdate "$from" -enddate "$to" -extensions "$profile"
  ossl x509 -in "$work/$name.pem" -outform DER -out "$out/$name.cer"
}

publish_key() { cp "$work/$1.key.pem" "$out/$1.key.pem"; }

# Subjects of the Russian qualified-certificate profile; Cyrillic texts become
# UTF8String (string_mask utf8only). The street carries a comma on purpose.
address='/C=RU/ST=77 г. Москва/L=г. Москва/street=ул. Тверская, д. 1'
# person NAME SURNAME GIVENNAME INN SNILS
person() {
  printf '%s/O=Тестовая лаборатория/title=Инженер/SN=%s/GN=%s/CN=%s %s/emailAddress=%s@example.test/INN=%s/SNILS=%s' \
    "$address" "$2" "$3" "$2" "$3" "$1" "$4" "$5"
}

# --- root and intermediate -------------------------------------------------
genkey root gost2012_256
write_ca_config root "$work/root.pem" "$work/root.key.pem"
next_serial root
ossl req -new -config "$work/root.cnf" -utf8 -key "$work/root.key.pem" \
  -subj '/C=RU/L=г. Москва/O=Тестовая лаборатория/CN=Тестовый корневой УЦ' -out "$work/root.csr"
ossl ca -batch -notext -utf8 -preserveDN -selfsign -config "$work/root.cnf" \
  -keyfile "$work/root.key.pem" -in "$work/root.csr" -out "$work/root.pem" \
  -startdate "$past3y" -enddate "$in10y" -extensions ext_root
ossl x509 -in "$work/root.pem" -outform DER -out "$out/root.cer"
publish_key root

genkey ca gost2012_256
issue root ca '/C=RU/L=г. Москва/O=Тестовая лаборатория/CN=Тестовый УЦ' ext_ca "$past3y" "$in9y"
publish_key ca
write_ca_config ca "$work/ca.pem" "$work/ca.key.pem"

# --- end entities ----------------------------------------------------------
# NAME ALGORITHM PROFILE NOTBEFORE NOTAFTER SUBJECT
while IFS='|' read -r name alg profile from to subject; do
  [ -n "$name" ] || continue
  genkey "$name" "$alg"
  issue ca "$name" "$subject" "$profile" "${!from}" "${!to}"
  [ "$name" = ee-nokey ] || publish_key "$name"
done <<EOF
ee-2001|gost2001|ext_ee|yesterday|in2y|$(person ee-2001 Петров 'Пётр Петрович' 771000000011 11223344501)
ee-2012-256|gost2012_256|ext_ee|yesterday|in2y|$(person ee-2012-256 Иванов 'Иван Иванович' 771000000022 11223344502)
ee-2012-512|gost2012_512|ext_ee|yesterday|in2y|$(person ee-2012-512 Сидоров 'Сидор Сидорович' 771000000033 11223344503)
ee-pin|gost2012_256|ext_ee|yesterday|in2y|$(person ee-pin Смирнова 'Анна Сергеевна' 771000000044 11223344504)
ee-rsa|rsa|ext_ee|yesterday|in2y|$(person ee-rsa Кузнецов 'Алексей Викторович' 771000000055 11223344505)
ee-expired|gost2012_256|ext_ee|past2y|yesterday|$(person ee-expired Попов 'Олег Игоревич' 771000000066 11223344506)
ee-future|gost2012_256|ext_ee|tomorrow|in2y|$(person ee-future Васильев 'Дмитрий Андреевич' 771000000077 11223344507)
ee-revoked|gost2012_256|ext_ee|yesterday|in2y|$(person ee-revoked Соколов 'Николай Павлович' 771000000088 11223344508)
ee-revoked-ocsp|gost2012_256|ext_ee_aia|yesterday|in2y|$(person ee-revoked-ocsp Михайлов 'Сергей Олегович' 771000000099 11223344509)
ee-revoked-crl|gost2012_256|ext_ee_cdp|yesterday|in2y|$(person ee-revoked-crl Новиков 'Артём Романович' 771000000101 11223344510)
ee-deadocsp|gost2012_256|ext_ee_dead|yesterday|in2y|$(person ee-deadocsp Фёдоров 'Илья Максимович' 771000000112 11223344511)
ee-nokey|gost2012_256|ext_ee|yesterday|in2y|$(person ee-nokey Морозов 'Егор Денисович' 771000000123 11223344512)
ee-legal|gost2012_256|ext_ee|yesterday|in2y|$address/O=ООО "Ромашка"/title=Генеральный директор/SN=Волков/GN=Андрей Николаевич/CN=ООО "Ромашка"/emailAddress=ee-legal@example.test/INNLE=7701234567/OGRN=1027700132195/INN=771000000134/SNILS=11223344513
ee-inn00|gost2012_256|ext_ee|yesterday|in2y|$address/O=ЗАО "Лютик"/title=Директор/SN=Лебедев/GN=Максим Олегович/CN=ЗАО "Лютик"/emailAddress=ee-inn00@example.test/INN=007701234567/OGRN=1037700000010/SNILS=11223344514
ee-ip|gost2012_256|ext_ee|yesterday|in2y|$address/SN=Козлов/GN=Виктор Сергеевич/CN=ИП Козлов Виктор Сергеевич/emailAddress=ee-ip@example.test/INN=771000000145/OGRNIP=304770000123456/SNILS=11223344515
tsa|gost2012_256|ext_tsa|yesterday|in2y|/C=RU/L=г. Москва/O=Тестовая лаборатория/CN=Тестовая служба штампов времени
ocsp|gost2012_256|ext_ocsp|yesterday|in2y|/C=RU/L=г. Москва/O=Тестовая лаборатория/CN=Тестовая служба OCSP
EOF

# The PIN-protected key: PBES2 (PBKDF2 + AES-256-CBC).
ossl pkcs8 -topk8 -v2 aes-256-cbc -in "$work/ee-pin.key.pem" -passout "file:$out/pin.txt" \
  -out "$out/ee-pin.key.pem"

ossl pkcs12 -export -in "$work/ee-2012-256.pem" -inkey "$work/ee-2012-256.key.pem" \
  -name 'Иванов Иван Иванович' -passout "file:$out/p12pass.txt" -out "$out/ee-2012-256.p12"

# --- revocation --------------------------------------------------------------
for name in ee-revoked ee-revoked-ocsp ee-revoked-crl; do
  ossl ca -batch -config "$work/ca.cnf" -revoke "$work/$name.pem" -crl_reason keyCompromise
done
# Revoked an hour ago, so anything a test signs now comes plainly after the
# revocation instead of within the same second.
revoked_at=$(date -u -d '-1 hour' +%y%m%d%H%M%SZ)
awk -F '\t' -v OFS='\t' -v t="$revoked_at" '$1 == "R" { sub(/^[0-9]+Z/, t, $3) } { print }' \
  "$work/ca-db/index.txt" >"$work/ca-db/index.txt.new"
mv "$work/ca-db/index.txt.new" "$work/ca-db/index.txt"
for issuer in root ca; do
  ossl ca -batch -config "$work/$issuer.cnf" -gencrl -crldays 30 -out "$work/$issuer.crl.pem"
  ossl crl -in "$work/$issuer.crl.pem" -outform DER -out "$out/$issuer.crl"
done
cp "$work/ca-db/index.txt" "$out/index.txt"
cat "$work/root.pem" "$work/ca.pem" >"$out/ca-chain.pem"

# --- pki.env -----------------------------------------------------------------
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
{
  echo "# Generated by make-test-pki.sh; shell-sourceable."
  echo "ZV_PKI_DIR=$(quote "$out")"
  echo "ZV_PKI_BASE_URL=$(quote "$base")"
  echo "ZV_PKI_OPENSSL_CONF=$(quote "$out/openssl-gost.cnf")"
  echo "ZV_PKI_CA_FILE=$(quote "$out/ca-chain.pem")"
  echo "ZV_PKI_OCSP_URL=$(quote "$base/ocsp")"
  echo "ZV_PKI_CRL_URL=$(quote "$base/crl/ca.crl")"
  echo "ZV_PKI_ROOT_CRL_URL=$(quote "$base/crl/root.crl")"
  echo "ZV_PKI_DEAD_URL=$(quote "$dead_url")"
  echo "ZV_PKI_PIN=$(quote "$pin")"
  echo "ZV_PKI_P12_PASS=$(quote "$p12pass")"
  echo "ZV_PKI_TSA_USER=$(quote "$tsauser")"
  echo "ZV_PKI_TSA_PASS=$(quote "$tsapass")"
  names=""
  for cer in "$out"/*.cer; do
    name=$(basename "$cer" .cer)
    names="$names $name"
    var=ZV_PKI_$(echo "$name" | tr 'a-z-' 'A-Z_')
    echo "${var}_CER=$(quote "$cer")"
    if [ -f "$out/$name.key.pem" ]; then echo "${var}_KEY=$(quote "$out/$name.key.pem")"; fi
    serial=$(openssl x509 -inform DER -in "$cer" -noout -serial)
    echo "${var}_SERIAL=$(quote "${serial#serial=}")"
  done
  echo "ZV_PKI_CERTS=$(quote "${names# }")"
} >"$out/pki.env.tmp"
mv "$out/pki.env.tmp" "$out/pki.env"
