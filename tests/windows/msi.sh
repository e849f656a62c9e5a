#!/usr/bin/env bash
# The MSI in a fresh Wine prefix: its tables say x64 and a 64-bit component; it
# installs adapter_check.exe into Program Files with an Uninstall entry; the
# installed program answers as it should; and it uninstalls without a trace.
#   msi.sh MSI
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/windows/step.sh
msi=$(realpath "$1")
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

expect() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then printf '%s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"; exit 1; fi
}

# Wine takes wrong package attributes silently: read the tables.
expect "the package's template" "x64;1033" "$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')"
expect "the component's attributes (64-bit)" "Program 256" \
  "$(msiinfo export "$msi" Component | awk -F'\t' 'NR > 3 { print $1, $4 }')"
product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }')

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINE_HOME=$work/home
. tests/windows/wine-env.sh
run_wine() { $fixed_layout "$wine64" "$@"; }
trap '"$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; rm -rf "$work"' EXIT
step run_wine "$system32\\wineboot.exe" -i
cat >"$work/wine-run" <<RUN
#!/bin/sh
export WINEPREFIX="$WINEPREFIX" WINE_HOME="$WINE_HOME"
. "$PWD/tests/windows/wine-env.sh"
exec $fixed_layout "$wine64" "\$@"
RUN
chmod +x "$work/wine-run"
installed="$WINEPREFIX/drive_c/Program Files/adapter_check/adapter_check.exe"
uninstall="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"

step run_wine "$system32\\msiexec.exe" /i "$msi" /qn
[ -f "$installed" ] || { echo "not installed: $installed"; exit 1; }
step run_wine "$system32\\reg.exe" query "$uninstall"
for case in intel_9462 realtek_after_clean quiet_clean; do
  bash tests/windows/end_to_end.sh "$work/wine-run" "$installed" "$case"
done

step run_wine "$system32\\msiexec.exe" /x "$msi" /qn
[ ! -e "$installed" ] || { echo "still installed: $installed"; exit 1; }
if run_wine "$system32\\reg.exe" query "$uninstall" </dev/null >/dev/null 2>&1; then echo "the Uninstall entry is left"; exit 1; fi
echo "the MSI installs, runs and uninstalls"
