#!/usr/bin/env bash
# Makes the release of the last commit twice, in two fresh clones in different
# folders, at different times, under different umasks and time zones: first
# with scripts/release.sh, then as the README's rebuild says, word for word,
# in a folder that holds the first release's SHA256SUMS and BUILDINFO as a
# user holds the downloaded ones. The rebuild runs on a clock three days ahead
# that runs at a fifth of its speed, and the MSI's tools start 1.5 s late
# there, so that any step that reads the clock makes the two differ. Every
# release file, the MSI and BUILDINFO included, must be byte for byte the
# same. Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git clone -q --no-hardlinks "$PWD" "$work/first"
(cd "$work/first" && umask 022 && TZ=UTC bash scripts/release.sh >/dev/null 2>&1)
(cd "$work/first/dist" && sha256sum -- *) >"$work/first.sums"
cat "$work/first.sums"
[ "$(wc -l <"$work/first.sums")" -eq 10 ] || { echo "the release has not 10 files"; exit 1; }

# The README's rebuild, with this repository for <this repository>.
block=$(sed -n '/^git clone <this repository>/,/^```/p' README.md | sed '$d')
[ "$(printf '%s\n' "$block" | wc -l)" -eq 4 ] || { echo "the README's rebuild is not the four lines it was:"; echo "$block"; exit 1; }
repo=$PWD
# The MSI's tools, found first on PATH, each starting late: a clock that runs
# under them shows it in the MSI.
mkdir "$work/late"
for tool in wixl msibuild; do
  real=$(command -v "$tool") || { echo "$tool is not installed"; exit 1; }
  printf '#!/bin/sh\nsleep 1.5\nexec %s "$@"\n' "$real" >"$work/late/$tool"
  chmod +x "$work/late/$tool"
done
downloads=$work/second/elsewhere
mkdir -p "$downloads"
cp "$work/first/dist/SHA256SUMS" "$work/first/dist/BUILDINFO" "$downloads/"
if ! (cd "$downloads" && umask 077 && export TZ=Pacific/Kiritimati PATH=$work/late:$PATH &&
      faketime -f '+3d x0.2' bash -euo pipefail -c "${block//<this repository>/$repo}") >"$work/rebuild.log" 2>&1; then
  cat "$work/rebuild.log"
  echo "the README's rebuild failed, or gave other files"
  exit 1
fi
(cd "$downloads/rebuilt" && sha256sum -- *) >"$work/second.sums"
diff "$work/first.sums" "$work/second.sums" || { echo "the two releases differ"; exit 1; }
echo "both releases give the same $(wc -l <"$work/first.sums") files"
