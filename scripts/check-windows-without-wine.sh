#!/usr/bin/env bash
# The Windows build configured where Wine is not installed: it warns that its
# tests are left out, and a test run says why and fails, as no run passes
# without its tests. Wine is hidden in a private mount namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows-without-wine
rm -rf "$build"
if [ "$(id -u)" -eq 0 ]; then ns=(unshare --mount --propagation private)
else ns=(unshare --map-root-user --mount --propagation private); fi
configured=$("${ns[@]}" sh -c '
  for program in /usr/bin/wine* /usr/bin/msiexec*; do
    [ -e "$program" ] && mount --bind /dev/null "$program"
  done
  for folder in /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine; do
    [ -d "$folder" ] && mount -t tmpfs hidden "$folder"
  done
  exec cmake --preset windows -B "$1" -DADAPTER_CHECK_REQUIRE_ALL_TESTS=OFF' sh "$build" 2>&1) || {
  printf '%s\n' "$configured" >&2
  echo "$0: the Windows build does not configure without Wine" >&2
  exit 1
}
if ! grep -q 'Wine not found: the Windows tests are left out' <<<"$configured"; then
  printf '%s\n' "$configured" >&2
  echo "$0: no warning that the Windows tests are left out" >&2
  exit 1
fi
if tested=$(ctest --test-dir "$build" --output-on-failure 2>&1); then
  printf '%s\n' "$tested" >&2
  echo "$0: a test run without the Windows tests passed" >&2
  exit 1
fi
# CMake wraps the message's lines.
if ! tr -s ' \n' '  ' <<<"$tested" | grep -q 'Wine (Debian packages wine, wine64) was not found when the build was configured'; then
  printf '%s\n' "$tested" >&2
  echo "$0: the test run does not say why it has no tests" >&2
  exit 1
fi
rm -rf "$build"
echo "The Windows build configures without Wine, and its test run says why it has no tests."
