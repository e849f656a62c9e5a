#!/usr/bin/env bash
# The Windows release files: builds the MSI and checks it in a fresh Wine
# prefix; signs the executable and the MSI with a throwaway certificate,
# verifies both, checks that one changed byte fails the verification and that
# the signed executable keeps its manifest and imports, and runs the Windows
# end-to-end suite on the signed executable. Needs the windows preset built
# (its Wine prefix). Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset windows-msi
exe=build/windows-release/adapter_check.exe
msi=$(ls build/windows-release/adapter_check-*-windows-x86_64.msi)
bash tests/windows/msi.sh "$msi"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:3072 -sha256 -nodes -days 2 -subj "/CN=adapter_check test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }

for file in "$exe" "$msi"; do
  signed=$work/signed-$(basename "$file")
  bash scripts/sign-windows.sh "$work/cert.pem" "$work/key.pem" "$file" "$signed" >/dev/null
  verify "$signed" || { cat "$work/verify.log"; echo "the signature of $file does not verify"; exit 1; }
  grep -q 'SHA256' "$work/verify.log" || { cat "$work/verify.log"; echo "$file is not signed with SHA-256"; exit 1; }
  # One changed byte in the middle of what was signed.
  cp "$signed" "$work/tampered"
  at=$(($(stat -c %s "$file") / 2))
  old=$(od -An -tu1 -j "$at" -N1 "$work/tampered" | tr -d ' ')
  printf "\\$(printf '%03o' $(((old + 1) % 256)))" | dd of="$work/tampered" bs=1 seek="$at" conv=notrunc 2>/dev/null
  if verify "$work/tampered"; then echo "a changed byte in the signed $file still verifies"; exit 1; fi
done

signed_exe=$work/signed-adapter_check.exe
bash tests/windows/check_binary.sh x86_64-w64-mingw32-objdump x86_64-w64-mingw32-windres "$signed_exe"
for case in $(bash tests/windows/end_to_end.sh --list); do
  bash tests/windows/end_to_end.sh build/windows/wine-run "$signed_exe" "$case" || { echo "signed: $case failed"; exit 1; }
done
WINEPREFIX=$PWD/build/windows/wine-prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
echo "the Windows release files are sound, signed and unsigned"
