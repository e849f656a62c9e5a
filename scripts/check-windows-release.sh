#!/usr/bin/env bash
# The Windows release files: the MSI of a release folder in a fresh Wine
# prefix; then a release signed with a throwaway certificate, in a scratch
# folder: the program inside its MSI and its zip is the signed one, its
# signatures and those of the zip's PowerShell examples (where osslsigncode
# signs scripts) verify, one changed byte fails them, SHA256SUMS covers the
# signed files, the signed program keeps its manifest and imports and passes the
# Windows end-to-end suite, and the signed MSI installs and runs. Needs the
# windows preset built (its Wine prefix). Called by scripts/test.sh.
#   scripts/check-windows-release.sh [DIST]
set -euo pipefail
cd "$(dirname "$0")/.."
dist=$(realpath "${1:-dist}")
. scripts/lib.sh
version=$(project_version)
msi=adapter_check-$version-windows-x86_64.msi
zip=adapter_check-$version-windows-x86_64.zip

bash tests/windows/msi.sh "$dist/$msi"

work=$(mktemp -d)
# The build's Wine server, which the runs below start, ends with the script, however it ends.
stop_wine() { WINEPREFIX=$PWD/build/windows/wine-prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true; }
trap 'stop_wine; rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:3072 -sha256 -nodes -days 2 -subj "/CN=adapter_check test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
# A time-stamp server that cannot be reached fails the release, says why in
# osslsigncode's words without OpenSSL's notes on the forms the key was not
# in, and leaves the release folder that was there as it was.
mkdir "$work/unstamped"
cp "$dist"/* "$work/unstamped/"
echo "kept" >"$work/unstamped/downloaded.txt"
folder() { (cd "$1" && ls -A && sha256sum -- *); }
before=$(folder "$work/unstamped")
status=0
bash scripts/release.sh --out "$work/unstamped" --sign "$work/cert.pem" "$work/key.pem" http://127.0.0.1:9 \
  >"$work/unstamped.log" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! grep -q 'signing .* failed' "$work/unstamped.log" ||
   ! grep -q '^RFC 3161 timestamping failed$' "$work/unstamped.log" || grep -q 'OSSL_DECODER' "$work/unstamped.log"; then
  cat "$work/unstamped.log"
  echo "a release whose time-stamp server cannot be reached did not fail with osslsigncode's words alone (exit status $status)"
  exit 1
fi
after=$(folder "$work/unstamped")
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after"); echo "a failed release changed its folder"; exit 1; }
bash scripts/release.sh --out "$work/signed" --sign "$work/cert.pem" "$work/key.pem" >/dev/null
signed=$work/signed
(cd "$signed" && sha256sum --quiet -c SHA256SUMS)
grep -qx 'signed: yes' "$signed/BUILDINFO" || { echo "BUILDINFO does not say signed"; exit 1; }

verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
mkdir "$work/from-msi" "$work/from-zip"
msiextract -C "$work/from-msi" "$signed/$msi" >/dev/null
unzip -q "$signed/$zip" adapter_check.exe -d "$work/from-zip"
exe=$work/from-msi/adapter_check/adapter_check.exe
cmp "$exe" "$work/from-zip/adapter_check.exe" || { echo "the MSI and the zip hold different programs"; exit 1; }
# The zip's PowerShell examples, signed by the same certificate; the unsigned
# release's as they stand in the source, and the signed one's too where
# osslsigncode cannot sign scripts.
unzip -q "$signed/$zip" 'examples/*.ps1' -d "$work/from-zip"
scripts=("$work"/from-zip/examples/*.ps1)
[ ${#scripts[@]} -eq 2 ] || { echo "the signed zip has not its two PowerShell examples"; exit 1; }
mkdir "$work/unsigned"
unzip -q "$dist/$zip" 'examples/*.ps1' -d "$work/unsigned"
as_source=(unsigned)
if ! signs_scripts; then
  echo "this osslsigncode cannot sign PowerShell scripts: the signed zip's examples are checked unsigned"
  as_source+=(from-zip)
  scripts=()
fi
for folder in "${as_source[@]}"; do
  for script in examples/*.ps1; do
    cmp "$script" "$work/$folder/$script" || { echo "$folder: $script is not the source's"; exit 1; }
  done
done
for file in "$exe" "$signed/$msi" "${scripts[@]}"; do
  verify "$file" || { cat "$work/verify.log"; echo "the signature of $file does not verify"; exit 1; }
  grep -q 'SHA256' "$work/verify.log" || { cat "$work/verify.log"; echo "$file is not signed with SHA-256"; exit 1; }
  # One changed byte in the middle of what was signed: of a script, in its
  # text, before the signature that follows it. osslsigncode tells a file's
  # kind by its name's ending.
  tampered=$work/tampered.${file##*.}
  cp "$file" "$tampered"
  at=$(($(stat -c %s "$file") / 2))
  [ "${file##*.}" != ps1 ] || at=64
  old=$(od -An -tu1 -j "$at" -N1 "$tampered" | tr -d ' ')
  printf "\\$(printf '%03o' $(((old + 1) % 256)))" | dd of="$tampered" bs=1 seek="$at" conv=notrunc 2>/dev/null
  if verify "$tampered"; then echo "a changed byte in the signed $file still verifies"; exit 1; fi
done

bash tests/windows/check_binary.sh x86_64-w64-mingw32-objdump x86_64-w64-mingw32-windres "$exe"
for case in $(bash tests/windows/end_to_end.sh --list); do
  bash tests/windows/end_to_end.sh build/windows/wine-run "$exe" "$case" || { echo "signed: $case failed"; exit 1; }
done
stop_wine
bash tests/windows/msi.sh "$signed/$msi"
echo "the Windows release files are sound, signed and unsigned"
