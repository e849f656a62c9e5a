#!/bin/sh
# Sets the mode of every member of a .deb (an ar archive) to 100644: cpack
# writes them with the modes that the umask of the build gave its files.
#   normalize_deb.sh PACKAGE.deb
set -eu
f=$1
[ "$(head -c 8 "$f")" = '!<arch>' ] || { echo "normalize_deb.sh: $f is no ar archive" >&2; exit 1; }
total=$(stat -c %s "$f")
off=8
while [ "$off" -lt "$total" ]; do
  size=$(dd if="$f" bs=1 skip=$((off + 48)) count=10 2>/dev/null | tr -d ' ')
  printf '%-8s' 100644 | dd of="$f" bs=1 seek=$((off + 40)) count=8 conv=notrunc 2>/dev/null
  off=$((off + 60 + size + size % 2))
done
