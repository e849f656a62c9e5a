#!/usr/bin/env bash
# Installs what building needs on Debian 12, builds a Release binary and runs
# the check with its trace.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib.sh
install_packages "${build_packages[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset release
status=0
./build/release/adapter_check /v || status=$?
echo
case $status in
  1) echo "exit status: 1, clean: every PCI network adapter was examined and none is blacklisted" ;;
  0) echo "exit status: 0, not clean: a blacklisted adapter is present, or the scan did not complete (the trace tells which)" ;;
  *) echo "exit status: $status"; exit "$status" ;;
esac
echo "the program: build/release/adapter_check"
