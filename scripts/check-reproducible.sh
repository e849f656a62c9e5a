#!/usr/bin/env bash
# Makes the release of the last commit twice, with scripts/release.sh in two
# fresh clones in different folders, at different times, under different
# umasks and time zones, and checks that every release file, the MSI and
# BUILDINFO included, is byte for byte the same. Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

release() {  # FOLDER UMASK TZ
  git clone -q --no-hardlinks "$PWD" "$1"
  (cd "$1" && umask "$2" && TZ=$3 bash scripts/release.sh >/dev/null 2>&1)
  (cd "$1/dist" && sha256sum -- *)
}

release "$work/first" 022 UTC >"$work/first.sums"
sleep 2
release "$work/second/elsewhere" 077 Pacific/Kiritimati >"$work/second.sums"
cat "$work/first.sums"
if [ "$(wc -l <"$work/first.sums")" -ne 7 ] || ! diff "$work/first.sums" "$work/second.sums"; then
  echo "the two releases differ"
  exit 1
fi
echo "both releases give the same $(wc -l <"$work/first.sums") files"
