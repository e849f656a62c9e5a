#!/usr/bin/env bash
# Builds every release file into dist/ (or DIR): the Linux tarball, the .deb
# and the .rpm, for x86-64 and for 64-bit ARM, the Windows zip and the MSI,
# with SHA256SUMS of them all and BUILDINFO (the source commit and the exact
# versions of the tools that made them: what a rebuild needs to give the same
# bytes).
#   scripts/release.sh [--out DIR] [--sign CERT.pem KEY.pem [TIMESTAMP_URL]]
# With --sign, the program and the PowerShell examples (where osslsigncode
# signs scripts) are signed first, the zip and the MSI are made from them,
# and the MSI is signed last (scripts/sign-windows.sh; an encrypted key's
# passphrase comes from the file ADAPTER_CHECK_SIGN_PASSFILE names). Installs the Debian packages it needs. The files are made in a
# scratch folder and moved into the output folder only once every step has
# passed: there they replace the files of the same names, SHA256SUMS and
# BUILDINFO among them, and a release that fails leaves the folder as it was.
# Keep downloaded ones elsewhere.
set -euo pipefail

usage="usage: $0 [--out DIR] [--sign CERT.pem KEY.pem [TIMESTAMP_URL]]"
out=''
sign=()
while [ $# -gt 0 ]; do
  case $1 in
    --out) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; out=$(realpath -m -- "$2"); shift 2 ;;
    --sign)
      [ $# -ge 3 ] || { echo "$usage" >&2; exit 2; }
      sign=("$(realpath -- "$2")" "$(realpath -- "$3")")
      shift 3
      if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then sign+=("$1"); shift; fi ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
. scripts/lib.sh
out=${out:-$PWD/dist}
install_packages "${release_packages[@]}" ${sign[0]:+osslsigncode}
# What osslsigncode says goes to the terminal where signing fails, and the
# release stops there.
sign_file() {  # IN OUT
  if ! bash scripts/sign-windows.sh "${sign[0]}" "${sign[1]}" "$1" "$2" ${sign[2]:+"${sign[2]}"} >"$work/sign.log" 2>&1; then
    cat "$work/sign.log" >&2
    echo "$0: signing $1 failed" >&2
    exit 1
  fi
}

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
work=$(mktemp -d)
files=()
# However it ends, nothing of this run is left but the files moved into place.
trap 'rm -rf "$work"; for file in "${files[@]}" BUILDINFO SHA256SUMS; do rm -f "$out/$file.partial"; done' EXIT
# What the tools keep in a home (rpm's database) or as temporary files stays
# in the scratch folder.
export HOME=$work/home TMPDIR=$work/tmp
mkdir "$HOME" "$TMPDIR"
version=$(project_version)
msi=adapter_check-$version-windows-x86_64.msi
files=(adapter-check_"$version"_amd64.deb adapter_check-"$version"-1.x86_64.rpm
       adapter_check-"$version"-linux-x86_64.tar.gz
       adapter-check_"$version"_arm64.deb adapter_check-"$version"-1.aarch64.rpm
       adapter_check-"$version"-linux-aarch64.tar.gz
       adapter_check-"$version"-windows-x86_64.zip "$msi")
mkdir "$work/dist"

# Linux: one static program in three packages. The tarball records its
# files' owners as the file system gives them: made by a user other than
# root, it is made as if by root, as the .deb and the .rpm are.
as_owner_root=()
[ "$(id -u)" -eq 0 ] || as_owner_root=(fakeroot)
for prefix in '' aarch64-; do
  for preset in deb rpm; do cmake --workflow --preset "$prefix$preset" >/dev/null; done
  "${as_owner_root[@]}" cmake --workflow --preset "${prefix}tgz" >/dev/null
done
cp build/release/adapter-check_"$version"_amd64.deb build/release/adapter_check-"$version"-1.x86_64.rpm \
   build/release/adapter_check-"$version"-linux-x86_64.tar.gz "$work/dist/"
# Linux on 64-bit ARM: the same, cross-built.
cp build/aarch64-release/adapter-check_"$version"_arm64.deb build/aarch64-release/adapter_check-"$version"-1.aarch64.rpm \
   build/aarch64-release/adapter_check-"$version"-linux-aarch64.tar.gz "$work/dist/"

# Windows: the stripped program, signed or not, in the zip and the MSI.
cmake --preset windows-release -DADAPTER_CHECK_WINDOWS_EXE= -DADAPTER_CHECK_WINDOWS_EXAMPLES= >/dev/null
cmake --build --preset windows-release >/dev/null
exe=build/windows-release/stripped/adapter_check.exe
if [ ${#sign[@]} -gt 0 ]; then
  sign_file "$exe" "$work/adapter_check.exe"
  # The zip's PowerShell examples are signed too, for sites that run only
  # signed scripts, where osslsigncode can sign them.
  mkdir "$work/examples"
  scripts=false
  if signs_scripts; then scripts=true
  else echo "$0: this osslsigncode cannot sign PowerShell scripts: the zip's examples stay unsigned" >&2; fi
  for example in examples/*; do
    case $example in
      *.ps1) if $scripts; then sign_file "$example" "$work/$example"; else cp "$example" "$work/$example"; fi ;;
      *) cp "$example" "$work/$example" ;;
    esac
  done
  cmake --preset windows-release -DADAPTER_CHECK_WINDOWS_EXE="$work/adapter_check.exe" \
    -DADAPTER_CHECK_WINDOWS_EXAMPLES="$work/examples" >/dev/null
fi
cmake --build --preset windows-msi >/dev/null
cpack --preset windows-zip >/dev/null
cp "build/windows-release/adapter_check-$version-windows-x86_64.zip" "$work/dist/"
if [ ${#sign[@]} -gt 0 ]; then
  sign_file "build/windows-release/$msi" "$work/dist/$msi"
  # Later unsigned builds use their own program and examples again.
  cmake --preset windows-release -DADAPTER_CHECK_WINDOWS_EXE= -DADAPTER_CHECK_WINDOWS_EXAMPLES= >/dev/null
else
  cp "build/windows-release/$msi" "$work/dist/"
fi

# What made it.
packages=(g++-12 gcc-12 cpp-12 binutils libc6-dev libstdc++-12-dev libgcc-12-dev
          g++-12-aarch64-linux-gnu gcc-12-aarch64-linux-gnu cpp-12-aarch64-linux-gnu binutils-aarch64-linux-gnu
          libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross
          g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
          cmake dpkg rpm wixl msitools faketime gzip)
[ ${#sign[@]} -eq 0 ] || packages+=(osslsigncode)
{
  echo "adapter_check $version"
  echo "source: $(git rev-parse HEAD) $(git log -1 --format=%cI)$(git diff --quiet HEAD || echo " with changes not committed")"
  echo "signed: $([ ${#sign[@]} -gt 0 ] && echo yes || echo no)"
  echo "built on: $(. /etc/os-release && echo "$PRETTY_NAME") $(dpkg --print-architecture)"
  echo "packages:"
  dpkg-query -W -f='  ${Package} ${Version}\n' "${packages[@]}"
} >"$work/dist/BUILDINFO"
(cd "$work/dist" && sha256sum -- "${files[@]}" BUILDINFO >SHA256SUMS)

# Every step has passed: into place, SHA256SUMS last.
mkdir -p "$out"
for file in "${files[@]}" BUILDINFO SHA256SUMS; do cp -- "$work/dist/$file" "$out/$file.partial"; done
for file in "${files[@]}" BUILDINFO SHA256SUMS; do mv -f -- "$out/$file.partial" "$out/$file"; done
echo "release files in $out/:"
printf '%s\n' "${files[@]}" BUILDINFO SHA256SUMS
