#!/usr/bin/env bash
# adapter_check.exe on a console: Wine gives a program on a terminal a console,
# so the trace of a localized description must show as written, on the screen
# of a terminal (tmux), while redirected output stays the UTF-8 bytes.
#   console.sh WINE_RUN EXE
set -euo pipefail
. "$(dirname "$0")/step.sh"
wine_run=$1 exe=$2
desc='Contrôleur Realtek PCIe GbE — 日本語'
enum='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum'

work=$(mktemp -d)
socket="adapter_check_console_$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }
hex=$(utf16_hex "$desc")
ids=$(utf16_hex 'PCI\VEN_10EC&DEV_8168&SUBSYS_84321043')
{
  printf 'Windows Registry Editor Version 5.00\n\n'
  for n in 1 2 3 4; do printf '[-%s\\PCI\\TEST_DEVICE_%s]\n[-%s\\USB\\TEST_DEVICE_%s]\n' "$enum" "$n" "$enum" "$n"; done
  printf '\n[%s\\PCI\\TEST_DEVICE_1\\0]\n"ClassGUID"="{4d36e972-e325-11ce-bfc1-08002be10318}"\n' "$enum"
  printf '"DeviceDesc"=hex(1):%s,00,00\n' "$hex"
  printf '"HardwareID"=hex(7):%s,00,00,00,00\n' "$ids"
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$work/fixture.reg"
# reg.exe, unlike regedit, says by its exit status that an import failed.
step "$wine_run" 'C:\windows\system32\reg.exe' import "$work/fixture.reg"

failed=0
# Redirected: the bytes, CR LF line ends.
"$wine_run" "$exe" /v >"$work/redirected" || true
printf 'verbose_mode = 1\r\nBlacklists:\r\n(Intel, 9462), (Realtek, RTL8821CE), \r\n\r\n#1: %s\r\nSuccess\r\n1' "$desc" >"$work/bytes"
if ! cmp -s "$work/bytes" "$work/redirected"; then
  echo "redirected output differs:"; od -c "$work/redirected" | tail -n 8; failed=1
fi

# On a terminal: what the screen shows, line by line.
export LANG=C.UTF-8
tmux -L "$socket" -f /dev/null new-session -d -x 160 -y 24 \
  "'$wine_run' '$exe' /v; echo \" [exit status \$?]\"; touch '$work/done'; sleep 60"
for _ in $(seq 1 300); do [ -e "$work/done" ] && break; sleep 0.1; done
tmux -L "$socket" capture-pane -p | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/screen"
printf 'verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE),\n\n#1: %s\nSuccess\n1 [exit status 1]\n' "$desc" >"$work/expected"
if ! cmp -s "$work/expected" "$work/screen"; then
  echo "the console shows, expected then got:"; cat "$work/expected"; cat "$work/screen"; failed=1
fi
exit $failed
