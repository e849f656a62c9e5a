#!/usr/bin/env bash
# Signs a Windows executable or MSI with Authenticode (SHA-256), using
# osslsigncode (Debian package osslsigncode).
#   scripts/sign-windows.sh CERT.pem KEY.pem IN OUT [TIMESTAMP_URL]
# CERT.pem holds the signing certificate and any intermediates, KEY.pem its
# private key. An encrypted key's passphrase is read from the file that
# ADAPTER_CHECK_SIGN_PASSFILE names, never from the command line. With a
# TIMESTAMP_URL (an RFC 3161 time-stamp authority), the signature stays valid
# after the certificate expires. Where signing fails, osslsigncode's own words
# come first, then OpenSSL's errors.
set -euo pipefail
if [ $# -lt 4 ] || [ $# -gt 5 ]; then
  echo "usage: $0 CERT.pem KEY.pem IN OUT [TIMESTAMP_URL]" >&2
  exit 2
fi
cert=$1 key=$2 in=$3 out=$4 timestamp=${5:-}
args=(sign -certs "$cert" -key "$key" -h sha256 -n adapter_check -in "$in" -out "$out")
[ -z "${ADAPTER_CHECK_SIGN_PASSFILE:-}" ] || args+=(-readpass "$ADAPTER_CHECK_SIGN_PASSFILE")
[ -z "$timestamp" ] || args+=(-ts "$timestamp")
rm -f "$out"
status=0
# No terminal to ask for a passphrase: only the file gives it.
log=$(osslsigncode "${args[@]}" </dev/null 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
  printf '%s\n' "$log"
  exit 0
fi
# OpenSSL keeps the error of every form that osslsigncode tried the key in
# before the one that read it. Where the key was read, those are no reason.
openssl_error='^[0-9A-F]+:error:'
printf '%s\n' "$log" | grep -Ev "$openssl_error" | grep -v '^$' >&2 || true
if printf '%s\n' "$log" | grep -Ev "$openssl_error" | grep -qi 'key'; then
  printf '%s\n' "$log" | grep -E "$openssl_error" >&2 || true
else
  printf '%s\n' "$log" | grep -E "$openssl_error" |
    grep -Ev 'OSSL_DECODER_from_bio|asn1 encoding routines' >&2 || true
fi
exit "$status"
