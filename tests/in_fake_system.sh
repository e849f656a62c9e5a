#!/bin/sh
# Runs a command as if on a machine with other PCI devices and another PCI ID
# database: in a private mount namespace, a fake sysfs is bound over /sys and
# the database paths are hidden or replaced, so that the program reads them at
# its compiled-in paths. Nothing outside the namespace changes.
#
#   in_fake_system.sh [options] -- COMMAND [ARG...]
#     --records FILE    the devices, as umockdev records (default: none)
#     --tree DIR        a sysfs tree made elsewhere, bound over /sys as it is
#     --database FILE   the database the program finds ("none": no database;
#                       default: the system's own)
#     --paths LIST      the program's database paths, separated by ':'
#     --first-database FILE
#                       a second database at the first of the paths (the
#                       other stands at the last); "loop": a symlink loop
#                       there; "notdir": a file in place of its folder
#     --tweak SCRIPT    shell code run on the fake trees first, with $SYS the
#                       fake sysfs, $DB the database file and $FIRST the first
#     --background FILE a shell script run in the background, in the
#                       namespace, while COMMAND runs, and stopped after it;
#                       /sys is the fake sysfs there, and $SYS its folder,
#                       $WORK a scratch folder on the same file system
#     --chroot          run COMMAND (a static program) in an empty root that
#                       holds only it, the fake sysfs and the database
#     --emulator FILE   with --chroot: the program runs under FILE (a static
#                       emulator, as qemu-user is), copied into the root too
set -eu
# chroot stands in the system's folders, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin

records='' tree='' database='' first='' paths='' tweak='' background='' chroot=0 emulator=
while [ $# -gt 0 ]; do
  case $1 in
    --records) records=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --database) database=$2; shift 2 ;;
    --paths) paths=$2; shift 2 ;;
    --first-database) first=$2; shift 2 ;;
    --tweak) tweak=$2; shift 2 ;;
    --background) background=$2; shift 2 ;;
    --chroot) chroot=1; shift ;;
    --emulator) emulator=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "in_fake_system.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "in_fake_system.sh: no command" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# umockdev builds the tree from the records exactly as it fakes one.
if [ -n "$tree" ]; then
  :
elif [ -n "$records" ]; then
  umockdev-run --device "$records" -- sh -c 'cp -a "$UMOCKDEV_DIR/sys" "$1"' sh "$work/sys"
else
  umockdev-run -- sh -c 'cp -a "$UMOCKDEV_DIR/sys" "$1"' sh "$work/sys"
fi
SYS=$work/sys
[ -z "$tree" ] || SYS=$tree
DB=$work/pci.ids
FIRST=$work/first.ids
case $database in
  ''|none) ;;
  *) cp "$database" "$DB" ;;
esac
case $first in
  ''|loop|notdir) ;;
  *) cp "$first" "$FIRST" ;;
esac
[ -z "$tweak" ] || (SYS=$SYS DB=$DB FIRST=$FIRST; eval "$tweak")

# Root, or root of a user namespace of our own.
if [ "$(id -u)" -eq 0 ]; then ns='unshare --mount --propagation private'
else ns='unshare --map-root-user --mount --propagation private'; fi

# Inside: hide every database directory under an empty tmpfs (a file cannot be
# made absent), then put the fixture at the last path whose directory is now
# one of those, so that every path before it is absent.
WORK=$work/scratch
mkdir "$WORK"
export SYS DB FIRST WORK paths database first chroot emulator work background
status=0
$ns sh -eu -c '
  mount --bind "$SYS" /sys
  if [ -n "$database" ]; then
    [ -n "$paths" ] || { echo "in_fake_system.sh: --database needs --paths" >&2; exit 2; }
    IFS=: target=
    for path in $paths; do
      dir=$(dirname "$path")
      [ ! -d "$dir" ] || mount -t tmpfs -o size=1m,mode=0755 fake "$dir"
    done
    if [ "$database" != none ]; then
      for path in $paths; do [ ! -d "$(dirname "$path")" ] || target=$path; done
      [ -n "$target" ] || { echo "in_fake_system.sh: no place for the database" >&2; exit 2; }
      if [ -d "$DB" ]; then mkdir "$target"; else : >"$target"; fi
      mount --bind "$DB" "$target"
    fi
    if [ -n "$first" ]; then
      path=${paths%%:*}
      [ "$path" != "$target" ] || { echo "in_fake_system.sh: one path, no place for a first database" >&2; exit 2; }
      case $first in
        notdir) : >"$(dirname "$path")" ;;
        loop) mkdir -p "$(dirname "$path")"; ln -s "$path" "$path" ;;
        *) mkdir -p "$(dirname "$path")"; : >"$path"; mount --bind "$FIRST" "$path" ;;
      esac
    fi
    unset IFS
  fi
  if [ "$chroot" = 1 ]; then
    root=$work/root
    mkdir -p "$root/sys"
    mount --bind /sys "$root/sys"
    if [ -n "$paths" ]; then
      first_path=${paths%%:*}
      mkdir -p "$root$(dirname "$first_path")"
      if [ -e "$DB" ]; then cp "$DB" "$root$first_path"; fi
    fi
    cp "$1" "$root/program"
    shift
    if [ -n "$emulator" ]; then
      cp "$emulator" "$root/emulator"
      exec chroot "$root" /emulator /program "$@"
    fi
    exec chroot "$root" /program "$@"
  fi
  [ -n "$background" ] || exec "$@"
  sh "$background" &
  changer=$!
  status=0
  "$@" || status=$?
  kill "$changer" 2>/dev/null || true
  wait "$changer" 2>/dev/null || true
  exit $status
' sh "$@" || status=$?
exit $status
