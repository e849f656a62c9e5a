#!/usr/bin/env bash
# Signs a Windows executable or MSI with Authenticode (SHA-256), using
# osslsigncode (Debian package osslsigncode).
#   scripts/sign-windows.sh CERT.pem KEY.pem IN OUT [TIMESTAMP_URL]
# CERT.pem holds the signing certificate and any intermediates, KEY.pem its
# private key. An encrypted key's passphrase is read from the file that
# ADAPTER_CHECK_SIGN_PASSFILE names, never from the command line. With a
# TIMESTAMP_URL (an RFC 3161 time-stamp authority), the signature stays valid
# after the certificate expires.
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
osslsigncode "${args[@]}"
