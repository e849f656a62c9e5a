# Shared by the scripts, which source it from the project's top folder: root
# rights, the Debian packages a script needs, and the project's version.

# The system's folders, which a user's PATH may lack: dpkg wants ldconfig and
# start-stop-daemon on it, even to install into a scratch root.
PATH=$PATH:/usr/sbin:/sbin

# A command as root: as it is where we are root, else through sudo.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Installs those of the Debian packages named that are not installed yet, and
# asks the network nothing where all of them are.
install_packages() {
  local missing=() package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || status=''
    [[ $status =~ ^(installed)+$ ]] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building the program needs, and what making every release file needs.
build_packages=(cmake make g++ pci.ids)
release_packages=("${build_packages[@]}" git rpm g++-aarch64-linux-gnu g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
                  wixl msitools faketime fakeroot gzip)

# Whether this osslsigncode signs PowerShell scripts: Debian 12's own (2.5)
# tells no script's type; the one in bookworm-backports signs them.
signs_scripts() {
  local said
  said=$(osslsigncode verify -in examples/Detect-AdapterCheck.ps1 2>&1) || true
  ! printf '%s\n' "$said" | grep -q '^Unrecognized file type'
}

# The version that CMakeLists.txt gives the project.
project_version() { sed -n 's/^project(adapter_check VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt; }
