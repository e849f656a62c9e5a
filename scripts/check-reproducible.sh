#!/usr/bin/env bash
# Builds the release files of the last commit twice, in two fresh clones in
# different folders, at different times, under different umasks and time zones,
# and checks that every file is byte for byte the same. Called by scripts/test.sh.
#   scripts/check-reproducible.sh [PRESET...]   (default: deb tgz)
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(deb tgz)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # FOLDER UMASK TZ
  git clone -q --no-hardlinks "$PWD" "$1"
  (
    cd "$1"
    umask "$2"
    for preset in "${presets[@]}"; do TZ=$3 cmake --workflow --preset "$preset" >/dev/null; done
  )
  # Every release file, named from the clone's top.
  (cd "$1" && find build -path 'build/*release/*' -maxdepth 2 -type f \
      \( -name adapter_check -o -name adapter_check.exe -o -name '*.deb' -o -name '*.tar.gz' \
         -o -name '*.zip' -o -name '*.msi' \) | sort | xargs sha256sum)
}

build "$work/first" 022 UTC >"$work/first.sums"
sleep 2
build "$work/second/elsewhere" 077 Pacific/Kiritimati >"$work/second.sums"
cat "$work/first.sums"
if [ ! -s "$work/first.sums" ] || ! diff "$work/first.sums" "$work/second.sums"; then
  echo "the two builds differ"
  exit 1
fi
echo "both builds give the same $(wc -l <"$work/first.sums") files"
