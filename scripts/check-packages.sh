#!/usr/bin/env bash
# Builds the Debian package, the Linux tarball and the Windows zip, checks their
# contents, runs the fleet playbook against this machine (copying the program
# from the tarball first), installs the package and runs the installed
# adapter_check under a fake sysfs. Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
fake() { sh tests/in_fake_system.sh --records "tests/fixtures/$1.umockdev" -- "${@:2}"; }

cmake --workflow --preset deb
cmake --workflow --preset tgz
cmake --workflow --preset windows-zip
deb=$(ls build/release/adapter-check_*_amd64.deb)
tgz=$(ls build/release/adapter_check-*-linux-x86_64.tar.gz)
zip=$(ls build/windows-release/adapter_check-*-windows-x86_64.zip)
work=$(mktemp -d)
trap 'rm -rf "$work"; as_root dpkg -r adapter-check >/dev/null 2>&1 || true' EXIT

expect() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
    exit 1
  fi
}

echo "== $deb"
dpkg-deb -f "$deb"
dpkg-deb -c "$deb"
expect "the package's dependencies" "pci.ids" "$(dpkg-deb -f "$deb" Depends)"
lintian --fail-on error "$deb"

echo "== $tgz"
top=$(basename "$tgz" .tar.gz)
expect "the tarball's files" \
  "$top/LICENSE $top/README.md $top/bin/ $top/bin/adapter_check $top/share/ $top/share/man/ $top/share/man/man1/ $top/share/man/man1/adapter_check.1.gz " \
  "$(tar tzf "$tgz" | sort | tr '\n' ' ')"
tar xzf "$tgz" -C "$work"
binary=$work/$top/bin/adapter_check

echo "== $zip"
expect "the zip's files" "LICENSE README.md adapter_check.exe " "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"

echo "== fleet playbook against this machine"
if command -v adapter_check >/dev/null; then echo "adapter_check is installed already"; exit 1; fi
playbook() {  # FIXTURE
  ANSIBLE_NOCOLOR=1 ANSIBLE_LOCALHOST_WARNING=False ansible-playbook -i localhost, -c local \
    examples/fleet-check.yml -e "adapter_check_binary=$binary adapter_check_path=$work/bin/adapter_check" \
    -e "adapter_check_wrapper='sh $PWD/tests/in_fake_system.sh --records $PWD/tests/fixtures/$1.umockdev --'"
}
mkdir "$work/bin"
playbook realtek_after_clean >/dev/null && { echo "a blacklisted host passed"; exit 1; }
cmp "$binary" "$work/bin/adapter_check" || { echo "the playbook did not copy the program"; exit 1; }
playbook usb_wireless >/dev/null || { echo "a clean host failed"; exit 1; }

echo "== installed package"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
expect "the installed program" /usr/bin/adapter_check "$(command -v adapter_check)"
status=0
out=$(fake intel_9462 adapter_check) || status=$?
expect "installed adapter_check with a blacklisted adapter" "0 0" "$out $status"
status=0
out=$(fake usb_wireless adapter_check) || status=$?
expect "installed adapter_check on a clean machine" "1 1" "$out $status"
warnings=$(zcat /usr/share/man/man1/adapter_check.1.gz | groff -ww -z -man 2>&1)
expect "warnings of the manual page" "" "$warnings"
echo "the packages are sound"
