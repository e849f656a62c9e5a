#!/usr/bin/env bash
# Installs what testing needs on Debian 12 and runs every test: the Linux build,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a bounded time, the Windows cross build with its tests under Wine
# and configured without Wine, the 64-bit ARM cross build with its tests
# under qemu-user, the release files (made into dist/, installed only into
# scratch roots), a signed release, and two releases from clean clones
# compared byte for byte.
# Every file it makes stays in the build tree and dist/: its temporary files
# (build/tmp), Wine's prefixes, homes and caches; the machine keeps only the
# packages installed.
set -euo pipefail
cd "$(dirname "$0")/.."

# The program is tested under fake trees in private mount namespaces: where
# the system refuses them, it says so before it installs anything.
if [ "$(id -u)" -eq 0 ]; then ns=(unshare --mount --propagation private)
else ns=(unshare --map-root-user --mount --propagation private); fi
if ! error=$("${ns[@]}" mount -t tmpfs probe /mnt 2>&1); then
  cat >&2 <<MESSAGE
$0: the tests need private mount namespaces, which this system refuses:
  ${ns[*]} mount -t tmpfs probe /mnt: ${error:-failed}
Root on a normal machine has them. In a container, run it with --privileged
(or give it CAP_SYS_ADMIN); in a chroot, bind its root onto itself before
entering it (mount --bind DIR DIR).
MESSAGE
  exit 1
fi

. scripts/lib.sh
install_packages "${release_packages[@]}" libgtest-dev googletest umockdev strace valgrind \
  clang-14 libclang-rt-14-dev clang-format-14 lintian dpkg-dev groff-base unzip ansible-core \
  wine wine64 tmux osslsigncode openssl rpmlint util-linux binutils pciutils qemu-user-static openssh-client

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
rm -rf build/ci build/sanitize build/fuzz build/windows build/aarch64 build/tmp
mkdir -p build/tmp/home
# What the tools keep in a home (rpm's database, spelling dictionaries, Wine's
# menus and caches) and in /tmp goes there too.
export TMPDIR=$PWD/build/tmp TMUX_TMPDIR=$PWD/build/tmp HOME=$PWD/build/tmp/home
cmake --workflow --preset ci
cmake --workflow --preset sanitize
cmake --workflow --preset fuzz
cmake --workflow --preset bench
cmake --workflow --preset windows
bash scripts/check-windows-without-wine.sh
cmake --workflow --preset aarch64
bash scripts/release.sh
bash scripts/check-packages.sh dist
bash scripts/check-windows-release.sh dist
bash scripts/check-reproducible.sh
rm -rf build/tmp
