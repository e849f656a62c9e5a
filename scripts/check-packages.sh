#!/usr/bin/env bash
# The release files as users get them, from a folder that scripts/release.sh
# made: SHA256SUMS covers every file and holds; each package holds what it
# should and passes its linter; the .deb and the .rpm are installed into
# scratch roots, never into this system, and each installed program answers
# on fake trees; and the README's fleet command runs as written, from the
# unpacked tarball. No package of this system, and no adapter_check on PATH,
# is used or changed. Called by scripts/test.sh.
#   scripts/check-packages.sh [DIST]
set -euo pipefail
cd "$(dirname "$0")/.."
dist=$(realpath "${1:-dist}")
version=$(sed -n 's/^project(adapter_check VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$dist/adapter-check_${version}_amd64.deb
rpm=$dist/adapter_check-$version-1.x86_64.rpm
tgz=$dist/adapter_check-$version-linux-x86_64.tar.gz
zip=$dist/adapter_check-$version-windows-x86_64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fake() { sh tests/in_fake_system.sh --records "tests/fixtures/$1.umockdev" -- "${@:2}"; }

expect() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
    exit 1
  fi
}

# An installed program answers on a blacklisted and on a clean machine, and its
# manual page renders.
check_installed() {  # WHAT ROOT
  local status=0 out
  out=$(fake intel_9462 "$2/usr/bin/adapter_check") || status=$?
  expect "$1 with a blacklisted adapter" "0 0" "$out $status"
  status=0
  out=$(fake usb_wireless "$2/usr/bin/adapter_check") || status=$?
  expect "$1 on a clean machine" "1 1" "$out $status"
  expect "warnings of the manual page of $1" "" "$(zcat "$2/usr/share/man/man1/adapter_check.1.gz" | groff -ww -z -man 2>&1)"
  [ -f "$2/usr/share/doc/adapter-check/examples/fleet-check.yml" ] || { echo "$1 lacks the examples"; exit 1; }
}

echo "== SHA256SUMS"
expect "the files that SHA256SUMS lists" "$(cd "$dist" && ls -1 | grep -vx SHA256SUMS | sort)" \
  "$(sed 's/^[0-9a-f]*  //' "$dist/SHA256SUMS" | sort)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS)
grep -q "^source: $(git rev-parse HEAD) " "$dist/BUILDINFO" || { echo "BUILDINFO names another commit"; exit 1; }

echo "== $(basename "$deb")"
dpkg-deb -f "$deb"
expect "the .deb's dependencies" "pci.ids" "$(dpkg-deb -f "$deb" Depends)"
expect "the .deb's files" \
  "./usr/bin/adapter_check ./usr/share/doc/adapter-check/changelog.gz ./usr/share/doc/adapter-check/copyright ./usr/share/doc/adapter-check/examples/Invoke-AdapterCheck.ps1 ./usr/share/doc/adapter-check/examples/fleet-check.yml ./usr/share/lintian/overrides/adapter-check ./usr/share/man/man1/adapter_check.1.gz " \
  "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')"
lintian --fail-on error,warning "$deb"
# Installed into a scratch root: dpkg refuses it without the database's
# package, then takes it when told to go on without.
root=$work/deb-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless "$@"; }
if dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1; then echo "the .deb installed without pci.ids"; exit 1; fi
grep -q 'pci.ids' "$work/dpkg.log" || { cat "$work/dpkg.log"; exit 1; }
dpkg_root --force-depends -i "$deb" >/dev/null 2>&1 || { dpkg_root --force-depends -i "$deb"; exit 1; }
expect "the .deb in its root" "ii adapter-check $version" \
  "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}${Package} ${Version}' adapter-check | tr -s ' ')"
check_installed "the installed .deb" "$root"

echo "== $(basename "$rpm")"
rpm -qpi "$rpm" 2>/dev/null
expect "the .rpm's requirements" "hwdata" "$(rpm -qpR "$rpm" 2>/dev/null | grep -v '^rpmlib(' | tr '\n' ' ' | sed 's/ $//')"
expect "the .rpm's files" \
  "/usr/bin/adapter_check /usr/share/doc/adapter-check /usr/share/doc/adapter-check/LICENSE /usr/share/doc/adapter-check/examples /usr/share/doc/adapter-check/examples/Invoke-AdapterCheck.ps1 /usr/share/doc/adapter-check/examples/fleet-check.yml /usr/share/man/man1/adapter_check.1.gz " \
  "$(rpm -qpl "$rpm" 2>/dev/null | sort | tr '\n' ' ')"
rpmlint -c packaging/rpmlint.toml "$rpm"
root=$work/rpm-root
mkdir -p "$root"
rpm --root "$root" --initdb 2>/dev/null
if rpm --root "$root" -i "$rpm" >"$work/rpm.log" 2>&1; then echo "the .rpm installed without hwdata"; exit 1; fi
grep -q 'hwdata is needed' "$work/rpm.log" || { cat "$work/rpm.log"; exit 1; }
rpm --root "$root" -i --nodeps "$rpm" 2>/dev/null
expect "the .rpm in its root" "adapter_check-$version-1.x86_64" "$(rpm --root "$root" -q adapter_check 2>/dev/null)"
check_installed "the installed .rpm" "$root"

echo "== $(basename "$tgz")"
top=adapter_check-$version-linux-x86_64
expect "the tarball's files" \
  "$top/LICENSE $top/README.md $top/bin/ $top/bin/adapter_check $top/examples/ $top/examples/Invoke-AdapterCheck.ps1 $top/examples/fleet-check.yml $top/share/ $top/share/man/ $top/share/man/man1/ $top/share/man/man1/adapter_check.1.gz " \
  "$(tar tzf "$tgz" | sort | tr '\n' ' ')"

echo "== $(basename "$zip")"
expect "the zip's files" "LICENSE README.md adapter_check.exe examples/ examples/Invoke-AdapterCheck.ps1 examples/fleet-check.yml " \
  "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"

echo "== the README's fleet command, as it stands there"
# The three lines of the README, run in a folder that holds the tarball and an
# inventory of this machine: the host's program goes to a scratch place, and
# the run is under a fake sysfs.
block=$(sed -n '/^tar xzf adapter_check-/,/^```/p' README.md | sed '$d')
expect "the README's fleet command" "tar xzf $(basename "$tgz") cd $top ansible-playbook -b -i ../inventory examples/fleet-check.yml" \
  "$(printf '%s' "$block" | tr '\n' ' ')"
mkdir "$work/fleet" "$work/host"
cp "$tgz" "$work/fleet/"
# The playbook's own place on a host must stay as it was on this one.
default_place() { stat -c '%i %s %Y' /usr/local/bin/adapter_check 2>/dev/null || echo absent; }
before=$(default_place)
playbook() {  # FIXTURE
  rm -rf "$work/fleet/$top"
  cat >"$work/fleet/inventory" <<INVENTORY
localhost ansible_connection=local ansible_become_method=su ansible_python_interpreter=auto_silent adapter_check_path=$work/host/adapter_check adapter_check_wrapper="sh $PWD/tests/in_fake_system.sh --records $PWD/tests/fixtures/$1.umockdev --"
INVENTORY
  (cd "$work/fleet" && ANSIBLE_NOCOLOR=1 ANSIBLE_LOCALHOST_WARNING=False bash -euo pipefail -c "$block")
}
if playbook realtek_after_clean >"$work/ansible.log" 2>&1; then cat "$work/ansible.log"; echo "a blacklisted host passed"; exit 1; fi
grep -q 'failed=1' "$work/ansible.log" || { cat "$work/ansible.log"; exit 1; }
cmp "$work/fleet/$top/bin/adapter_check" "$work/host/adapter_check" || { echo "the playbook did not copy the program"; exit 1; }
playbook usb_wireless >"$work/ansible.log" 2>&1 || { cat "$work/ansible.log"; echo "a clean host failed"; exit 1; }
expect "/usr/local/bin/adapter_check of this machine" "$before" "$(default_place)"
echo "the packages are sound"
