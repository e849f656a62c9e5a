#!/usr/bin/env bash
# The Windows executable imports only system DLLs and carries exactly one
# resource: its manifest, asking for the invoker's rights and no UI access.
#   check_binary.sh OBJDUMP WINDRES EXE
set -euo pipefail
objdump=$1 windres=$2 exe=$3
failed=0

imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
if [ "$imports" != "KERNEL32.dll SETUPAPI.dll msvcrt.dll " ]; then
  echo "imports: $imports"
  failed=1
fi

resources=$("$windres" -i "$exe" -O rc)
types=$(printf '%s\n' "$resources" | sed -n 's|^/\* Type: \(.*\)$|\1|p' | tr '\n' ' ')
names=$(printf '%s\n' "$resources" | sed -n 's|^[[:space:]]*Name: \(.*\)\.[[:space:]]*\*/$|\1|p' | tr '\n' ' ')
if [ "$types" != "24 " ] || [ "$names" != "1 " ]; then
  echo "resources: types '$types', names '$names'"
  failed=1
fi
levels=$(printf '%s\n' "$resources" | sed 's/""/"/g' | grep -o '<requestedExecutionLevel [^>]*>' || true)
if [ "$levels" != '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' ]; then
  echo "execution levels: $levels"
  failed=1
fi
exit $failed
