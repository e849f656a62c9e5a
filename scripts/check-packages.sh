#!/usr/bin/env bash
# Builds the Debian package and the Windows zip, checks them, installs the
# package and runs the installed adapter_check under a fake sysfs, then runs the
# fleet playbook against this machine. Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

cmake --workflow --preset deb
cmake --workflow --preset windows-zip
deb=$(ls build/release/adapter-check_*_amd64.deb)
zip=$(ls build/windows-release/adapter_check-*-windows-x86_64.zip)

echo "== $deb"
dpkg-deb -f "$deb"
dpkg-deb -c "$deb"
lintian --fail-on error "$deb"

echo "== $zip"
entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
if [ "$entries" != "LICENSE README.md adapter_check.exe " ]; then
  echo "unexpected zip contents: $entries"
  exit 1
fi

echo "== installed package"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
trap 'as_root dpkg -r adapter-check >/dev/null' EXIT
[ "$(command -v adapter_check)" = /usr/bin/adapter_check ]
status=0
out=$(umockdev-run --device tests/fixtures/intel_9462.umockdev -- adapter_check) || status=$?
if [ "$out" != 0 ] || [ "$status" != 0 ]; then
  echo "installed adapter_check with a blacklisted adapter: output '$out', exit status $status"
  exit 1
fi
warnings=$(zcat /usr/share/man/man1/adapter_check.1.gz | groff -ww -z -man 2>&1)
if [ -n "$warnings" ]; then
  echo "the manual page does not render cleanly: $warnings"
  exit 1
fi

echo "== fleet playbook against this machine"
playbook() {
  ANSIBLE_NOCOLOR=1 ANSIBLE_LOCALHOST_WARNING=False ansible-playbook -i localhost, -c local \
    examples/fleet-check.yml -e "adapter_check_command='umockdev-run --device $PWD/$1 -- adapter_check'"
}
playbook tests/fixtures/realtek_after_clean.umockdev >/dev/null && { echo "a blacklisted host passed"; exit 1; }
playbook tests/fixtures/usb_wireless.umockdev >/dev/null || { echo "a clean host failed"; exit 1; }
echo "the packages are sound"
