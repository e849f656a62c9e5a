#!/usr/bin/env bash
# The release files as users get them, from a folder that scripts/release.sh
# made: SHA256SUMS covers every file and holds; each package holds what it
# should and passes its linter; the .deb and the .rpm are installed into
# scratch roots, never into this system, and each installed program answers
# on fake trees, under qemu-user for 64-bit ARM; and the README's fleet
# command runs as written, from the
# unpacked tarball. No package of this system, and no adapter_check on PATH,
# is used or changed. Called by scripts/test.sh.
#   scripts/check-packages.sh [DIST]
set -euo pipefail
cd "$(dirname "$0")/.."
dist=$(realpath "${1:-dist}")
. scripts/lib.sh
version=$(project_version)
tgz=$dist/adapter_check-$version-linux-x86_64.tar.gz top=adapter_check-$version-linux-x86_64
zip=$dist/adapter_check-$version-windows-x86_64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# rpm, rpmlint's spelling dictionaries and Ansible keep their files in a home
# of the check's own, and lintian its temporary files in its scratch folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
repo=$PWD
fake() { sh "$repo/tests/in_fake_system.sh" --records "$repo/tests/fixtures/$1.umockdev" -- "${@:2}"; }

expect() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
    exit 1
  fi
}

# An installed program, for MACHINE, answers on a blacklisted and on a clean
# machine, a program of another processor under qemu-user; it is one static
# file; and its manual page renders.
check_installed() {  # WHAT ROOT MACHINE
  local status=0 out program=$2/usr/bin/adapter_check run=()
  [ "$3" = "$(uname -m)" ] || run=(qemu-"$3"-static)
  expect "$1: the program's machine" "$3" \
    "$(readelf -h "$program" | sed -n 's/^ *Machine: *//p' | sed 's/Advanced Micro Devices X86-64/x86_64/; s/AArch64/aarch64/')"
  if readelf -lW "$program" | grep -q INTERP; then echo "$1: the program is not static"; exit 1; fi
  out=$(fake intel_9462 "${run[@]}" "$program") || status=$?
  expect "$1 with a blacklisted adapter" "0 0" "$out $status"
  status=0
  out=$(fake usb_wireless "${run[@]}" "$program") || status=$?
  expect "$1 on a clean machine" "1 1" "$out $status"
  # The whole trace for each model, as the system's database names it.
  local listing=$'verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n'
  status=0
  out=$(fake intel_9462 "${run[@]}" "$program" /v) || status=$?
  expect "$1 /v with a 9462" "$listing#1: Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)
Blacklisted device (Intel, 9462) detected.
0 0" "$out $status"
  status=0
  out=$(fake realtek_after_clean "${run[@]}" "$program" /v) || status=$?
  expect "$1 /v with an RTL8821CE after a clean adapter" "$listing#1: Intel Corporation Ethernet Connection (7) I219-V
#2: Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter
Blacklisted device (Realtek, RTL8821CE) detected.
0 0" "$out $status"
  expect "warnings of the manual page of $1" "" "$(zcat "$2/usr/share/man/man1/adapter_check.1.gz" | groff -ww -z -man 2>&1)"
  [ -f "$2/usr/share/doc/adapter-check/examples/fleet-check.yml" ] || { echo "$1 lacks the examples"; exit 1; }
}

# The .deb, the .rpm and the tarball for a machine, as RPM and as Debian name it.
check_linux_packages() {  # MACHINE DEB_ARCHITECTURE
  local machine=$1 architecture=$2 root
  local deb=$dist/adapter-check_${version}_$architecture.deb rpm=$dist/adapter_check-$version-1.$machine.rpm
  local archive=$dist/adapter_check-$version-linux-$machine.tar.gz folder=adapter_check-$version-linux-$machine

  echo "== $(basename "$deb")"
  dpkg-deb -f "$deb"
  expect "the .deb's architecture" "$architecture" "$(dpkg-deb -f "$deb" Architecture)"
  expect "the .deb's dependencies" "pci.ids" "$(dpkg-deb -f "$deb" Depends)"
  expect "the .deb's files" \
    "./usr/bin/adapter_check ./usr/share/doc/adapter-check/changelog.gz ./usr/share/doc/adapter-check/copyright ./usr/share/doc/adapter-check/examples/Detect-AdapterCheck.ps1 ./usr/share/doc/adapter-check/examples/Invoke-AdapterCheck.ps1 ./usr/share/doc/adapter-check/examples/fleet-check.yml ./usr/share/lintian/overrides/adapter-check ./usr/share/man/man1/adapter_check.1.gz " \
    "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort | tr '\n' ' ')"
  lintian --fail-on error,warning "$deb"
  # Installed into a scratch root: dpkg refuses it without the database's
  # package, then takes it when told to go on without, whatever this
  # machine's architecture.
  root=$work/deb-root-$machine
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  dpkg_root() { dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless --force-architecture "$@"; }
  if dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1; then echo "the .deb installed without pci.ids"; exit 1; fi
  grep -q 'pci.ids' "$work/dpkg.log" || { cat "$work/dpkg.log"; exit 1; }
  dpkg_root --force-depends -i "$deb" >/dev/null 2>&1 || { dpkg_root --force-depends -i "$deb"; exit 1; }
  expect "the .deb in its root" "ii adapter-check $version" \
    "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}${Package} ${Version}' adapter-check | tr -s ' ')"
  check_installed "the installed $(basename "$deb")" "$root" "$machine"

  echo "== $(basename "$rpm")"
  rpm -qpi "$rpm" 2>/dev/null
  expect "the .rpm's architecture" "$machine" "$(rpm -qp --qf '%{ARCH}' "$rpm" 2>/dev/null)"
  expect "the .rpm's requirements" "hwdata" "$(rpm -qpR "$rpm" 2>/dev/null | grep -v '^rpmlib(' | tr '\n' ' ' | sed 's/ $//')"
  expect "the .rpm's files" \
    "/usr/bin/adapter_check /usr/share/doc/adapter-check /usr/share/doc/adapter-check/LICENSE /usr/share/doc/adapter-check/examples /usr/share/doc/adapter-check/examples/Detect-AdapterCheck.ps1 /usr/share/doc/adapter-check/examples/Invoke-AdapterCheck.ps1 /usr/share/doc/adapter-check/examples/fleet-check.yml /usr/share/man/man1/adapter_check.1.gz " \
    "$(rpm -qpl "$rpm" 2>/dev/null | sort | tr '\n' ' ')"
  rpmlint -c packaging/rpmlint.toml "$rpm"
  root=$work/rpm-root-$machine
  mkdir -p "$root"
  rpm --root "$root" --initdb 2>/dev/null
  if rpm --root "$root" -i --ignorearch "$rpm" >"$work/rpm.log" 2>&1; then echo "the .rpm installed without hwdata"; exit 1; fi
  grep -q 'hwdata is needed' "$work/rpm.log" || { cat "$work/rpm.log"; exit 1; }
  rpm --root "$root" -i --nodeps --ignorearch "$rpm" 2>/dev/null
  expect "the .rpm in its root" "adapter_check-$version-1.$machine" "$(rpm --root "$root" -q adapter_check 2>/dev/null)"
  check_installed "the installed $(basename "$rpm")" "$root" "$machine"

  echo "== $(basename "$archive")"
  expect "the tarball's files" \
    "$folder/LICENSE $folder/README.md $folder/bin/ $folder/bin/adapter_check $folder/examples/ $folder/examples/Detect-AdapterCheck.ps1 $folder/examples/Invoke-AdapterCheck.ps1 $folder/examples/fleet-check.yml $folder/share/ $folder/share/man/ $folder/share/man/man1/ $folder/share/man/man1/adapter_check.1.gz " \
    "$(tar tzf "$archive" | sort | tr '\n' ' ')"
  expect "the tarball's owners" "root/root" "$(tar tvzf "$archive" | awk '{ print $2 }' | sort -u | tr '\n' ' ' | sed 's/ $//')"
}

echo "== SHA256SUMS"
expect "the files that SHA256SUMS lists" "$(cd "$dist" && ls -1 | grep -vx SHA256SUMS | sort)" \
  "$(sed 's/^[0-9a-f]*  //' "$dist/SHA256SUMS" | sort)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS)
grep -q "^source: $(git rev-parse HEAD) " "$dist/BUILDINFO" || { echo "BUILDINFO names another commit"; exit 1; }

check_linux_packages x86_64 amd64
check_linux_packages aarch64 arm64

echo "== $(basename "$zip")"
expect "the zip's files" "LICENSE README.md adapter_check.exe examples/ examples/Detect-AdapterCheck.ps1 examples/Invoke-AdapterCheck.ps1 examples/fleet-check.yml " \
  "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"

echo "== the README's fleet command, as it stands there, and the packages' playbook"
# The README's three lines, run in a folder that holds the tarball and an
# inventory of this machine, under a fake sysfs: the host's copy of the
# program goes to a scratch place. Each host's verdict and reason must be
# reported, and a host that is not clean fail with them as its message.
block=$(sed -n '/^tar xzf adapter_check-/,/^```/p' README.md | sed '$d')
expect "the README's fleet command" "tar xzf $(basename "$tgz") cd $top ansible-playbook -b -i ../inventory examples/fleet-check.yml" \
  "$(printf '%s' "$block" | tr '\n' ' ')"
mkdir "$work/fleet" "$work/host" "$work/ansible"
cp "$tgz" "$work/fleet/"
# Inside the fake system the checks run as root; where a user runs them, that
# root is the user's own, in a user namespace where su and sudo refuse. Either
# way becoming root is running the command as it stands.
cat >"$work/become-root" <<'BECOME'
#!/bin/sh
# Called as sudo is: its options, then the command.
while [ $# -gt 0 ]; do
  case $1 in -u) shift 2 ;; -*) shift ;; *) break ;; esac
done
exec "$@"
BECOME
chmod +x "$work/become-root"
cat >"$work/fleet/inventory" <<INVENTORY
localhost ansible_connection=local ansible_become_method=sudo ansible_become_exe=$work/become-root ansible_python_interpreter=auto_silent adapter_check_path=$work/host/adapter_check
INVENTORY
# Ansible keeps its own files in the scratch folder too.
export ANSIBLE_NOCOLOR=1 ANSIBLE_LOCALHOST_WARNING=False ANSIBLE_HOME=$work/ansible \
  ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TEMP=$work/ansible/remote
# The playbook's own place on a host must stay as it was on this one.
default_place() { stat -c '%i %s %Y' /usr/local/bin/adapter_check 2>/dev/null || echo absent; }
before=$(default_place)
fleet() {  # FIXTURE COMMAND: runs the command in the fleet folder, on a host with the fixture's devices
  rm -rf "${work:?}/fleet/$top" "$work/host/adapter_check"
  (cd "$work/fleet" && fake "$1" bash -euo pipefail -c "$2") >"$work/ansible.log" 2>&1
}
expect_host() {  # WHAT FIXTURE COMMAND VERDICT REASON
  local status=0
  fleet "$2" "$3" || status=$?
  local report="\"localhost\": {
            \"reason\": \"$5\",
            \"verdict\": \"$4\"
        }"
  grep -qF "$report" "$work/ansible.log" || { cat "$work/ansible.log"; echo "$1: no report of $4: $5"; exit 1; }
  if [ "$4" = clean ]; then
    [ "$status" -eq 0 ] || { cat "$work/ansible.log"; echo "$1: a clean host failed"; exit 1; }
  else
    [ "$status" -ne 0 ] || { cat "$work/ansible.log"; echo "$1: a host that is not clean passed"; exit 1; }
    grep -qF "\"msg\": \"$4: $5\"" "$work/ansible.log" || { cat "$work/ansible.log"; echo "$1: no failure message"; exit 1; }
  fi
}
expect_host "the README's command" realtek_after_clean "$block" blacklisted \
  "Blacklisted device (Realtek, RTL8821CE) detected."
cmp "$work/fleet/$top/bin/adapter_check" "$work/host/adapter_check" || { echo "the playbook did not copy the program"; exit 1; }
expect_host "the README's command" unreadable_then_blacklisted "$block" "scan failed" \
  "/sys/devices/pci0000:00/0000:00:03.0/vendor: No such file or directory"
expect_host "the README's command" usb_wireless "$block" clean Success
# The .deb's copy of the playbook, as installed, with the program it installed.
deb_playbook="ansible-playbook -b -i inventory $work/deb-root-x86_64/usr/share/doc/adapter-check/examples/fleet-check.yml"
expect_host "the .deb's playbook" intel_9462 "$deb_playbook" blacklisted "Blacklisted device (Intel, 9462) detected."
cmp "$work/deb-root-x86_64/usr/bin/adapter_check" "$work/host/adapter_check" || { echo "the .deb's playbook did not copy its program"; exit 1; }
expect_host "the .deb's playbook" unclassifiable "$deb_playbook" "scan failed" \
  "/sys/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits"

echo "== every host of an inventory in the report, reachable or not"
# Hosts of this machine, each with its own program: a wrapper that runs the
# installed program under its own fake sysfs. One host is out of reach, one
# has a read-only folder for the program, one a folder that is not there yet,
# and one a folder on which programs cannot run; the last is made in a mount
# namespace of the playbook's own.
hosts=$work/hosts
mkdir -p "$hosts/noexec"
for fixture in usb_wireless intel_9462; do
  printf '#!/bin/sh\nexec sh %s --records %s -- %s "$@"\n' "$repo/tests/in_fake_system.sh" \
    "$repo/tests/fixtures/$fixture.umockdev" "$work/deb-root-x86_64/usr/bin/adapter_check" >"$hosts/$fixture"
done
local_host="ansible_connection=local ansible_python_interpreter=auto_silent"
cat >"$hosts/inventory" <<INVENTORY
clean $local_host adapter_check_binary=$hosts/usb_wireless adapter_check_path=$hosts/clean/adapter_check
blacklisted $local_host adapter_check_binary=$hosts/intel_9462 adapter_check_path=$hosts/new/folder/adapter_check
unreachable ansible_host=127.0.0.1 ansible_port=9 ansible_user=nobody ansible_python_interpreter=auto_silent
read_only $local_host adapter_check_binary=$hosts/usb_wireless adapter_check_path=/proc/adapter_check
noexec $local_host adapter_check_binary=$hosts/usb_wireless adapter_check_path=$hosts/noexec/adapter_check
INVENTORY
grep -E '^(unreachable|read_only) ' "$hosts/inventory" >"$hosts/failing"
if [ "$(id -u)" -eq 0 ]; then ns=(unshare --mount --propagation private)
else ns=(unshare --map-root-user --mount --propagation private); fi
# The report, and the message of each host that failed, from Ansible's output.
report() {  # INVENTORY
  "${ns[@]}" sh -c 'mount -t tmpfs -o noexec noexec "$1" && shift && exec "$@"' sh \
    "$hosts/noexec" ansible-playbook -i "$1" "$repo/examples/fleet-check.yml" >"$work/report.log" 2>&1 || true
  python3 - "$work/report.log" <<'PYTHON'
import json, re, sys
log = open(sys.argv[1]).read()
# The report is its task's one result, as JSON up to the next line that starts with "}".
task = log.split("TASK [Report every host]", 1)[1]
shown = json.loads(re.search(r"=> (\{.*?\n\})", task, re.S).group(1))["msg"]
for host, result in sorted(shown.items()):
    print("report %s: %s: %s" % (host, result["verdict"], result["reason"]))
failed = dict(re.findall(r"^fatal: \[([^]]+)\]: FAILED! => (\{.*\})$", log.split("TASK [Fail the hosts", 1)[1], re.M))
for host in sorted(shown):
    print("failed %s: %s" % (host, json.loads(failed[host])["msg"] if host in failed else "-"))
PYTHON
}
# A message of Ansible's own, at its start, where the rest names a scratch
# file; a folder that is not writable Ansible words as root and as a user
# otherwise, and both as that.
cut_at() { sed -E "s/^($1).*/\1.../; s/(copy: ).*not writable.*/\1... not writable .../"; }
expected="report blacklisted: blacklisted: Blacklisted device (Intel, 9462) detected.
report clean: clean: Success
report noexec: scan failed: run: [Errno 13] Permission denied...
report read_only: scan failed: copy: ... not writable ...
report unreachable: unreachable: Failed to connect to the host via ssh: ssh: connect to host 127.0.0.1 port 9: Connection refused
failed blacklisted: blacklisted: Blacklisted device (Intel, 9462) detected.
failed clean: -
failed noexec: scan failed: run: [Errno 13] Permission denied...
failed read_only: scan failed: copy: ... not writable ...
failed unreachable: unreachable: Failed to connect to the host via ssh: ssh: connect to host 127.0.0.1 port 9: Connection refused"
got=$(report "$hosts/inventory" | cut_at '.*Permission denied')
[ "$got" = "$expected" ] || { cat "$work/report.log"; printf 'the report of every host:\n  expected: %s\n  got:      %s\n' "$expected" "$got"; exit 1; }
[ -x "$hosts/new/folder/adapter_check" ] || { echo "the program's folder was not made"; exit 1; }
# Where every host fails, the report is given all the same.
got=$(report "$hosts/failing" | grep '^report' | cut_at '.*Permission denied')
expect "the report where every host fails" "$(printf '%s\n' "$expected" | grep -E '^report (read_only|unreachable):')" "$got"

expect "/usr/local/bin/adapter_check of this machine" "$before" "$(default_place)"
echo "the packages are sound"
