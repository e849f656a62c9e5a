#!/usr/bin/env bash
# Installs what testing needs on Debian 12 and runs every test: the Linux build,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a bounded time, the Windows cross build with its tests under Wine,
# the release files (made into dist/, installed only into scratch roots), a
# signed release, and two releases from clean clones compared byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  cmake make g++ libgtest-dev googletest pci.ids umockdev strace valgrind \
  clang-14 libclang-rt-14-dev clang-format-14 lintian dpkg-dev groff-base unzip ansible-core \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 tmux wixl msitools faketime osslsigncode openssl \
  rpm rpmlint util-linux binutils git >/dev/null

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
rm -rf build/ci build/sanitize build/fuzz build/windows
cmake --workflow --preset ci
cmake --workflow --preset sanitize
cmake --workflow --preset fuzz
cmake --workflow --preset bench
cmake --workflow --preset windows
bash scripts/release.sh
bash scripts/check-packages.sh dist
bash scripts/check-windows-release.sh dist
bash scripts/check-reproducible.sh
