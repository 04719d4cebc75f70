#!/usr/bin/env bash
# make-test-token.sh TOKENDIR PKIDIR
#
# Puts keys and certificates of a test PKI (make-test-pki.sh) onto test token
# folders for the zvtesttoken module (TokenFolder.h): two tokens, each a
# folder with token.conf, <id>.cer, <id>.key.pem and <id>.label.
#
#   token-a  label "ZV Test Token",  serial ZVT0001, PIN 87654321, 3 tries:
#            01 ee-2001, 02 ee-2012-256, 03 ee-2012-512, 04 ee-nokey (no key)
#   token-b  label "ZV Spare Token", serial ZVT0002, PIN 24682468, 5 tries:
#            0a ee-legal
#
# An existing TOKENDIR is emptied first (counters and faults included).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TOKENDIR PKIDIR" >&2
  exit 2
fi
tokens=$1
pki=$2
for f in ee-2001 ee-2012-256 ee-2012-512 ee-nokey ee-legal; do
  if [ ! -f "$pki/$f.cer" ]; then
    echo "make-test-token: $pki holds no $f.cer: not a test PKI" >&2
    exit 1
  fi
done

rm -rf "$tokens"
mkdir -p "$tokens"

# token FOLDER LABEL SERIAL PIN TRIES
token() {
  mkdir -p "$tokens/$1"
  printf 'label=%s\nserial=%s\npin=%s\nretries=%s\n' "$2" "$3" "$4" "$5" >"$tokens/$1/token.conf"
}

# object FOLDER ID NAME: the certificate, its key when the PKI has one, a label.
object() {
  cp "$pki/$3.cer" "$tokens/$1/$2.cer"
  if [ -f "$pki/$3.key.pem" ]; then
    cp "$pki/$3.key.pem" "$tokens/$1/$2.key.pem"
    chmod 600 "$tokens/$1/$2.key.pem"
  fi
  printf '%s' "$3" >"$tokens/$1/$2.label"
}

token token-a "ZV Test Token" ZVT0001 87654321 3
object token-a 01 ee-2001
object token-a 02 ee-2012-256
object token-a 03 ee-2012-512
object token-a 04 ee-nokey

token token-b "ZV Spare Token" ZVT0002 24682468 5
object token-b 0a ee-legal
