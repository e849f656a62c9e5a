#!/usr/bin/env bash
# Measures adapter_check in one run pinned to one processor, every command
# timed in turn with the others (bench/interleave.c), against a static no-op,
# the floor (a program that only reads the PCI ID database in 64 KiB pieces
# and finds every line end) and `lspci -nn`:
#   - one adapter (a fake sysfs with one Intel adapter, whose vendor block
#     stands near the end of the database): medians, ratios, peak memory;
#   - system calls per adapter, from strace on trees of 1 and 1,000 adapters;
#   - 1, 100 and 10,000 adapters against lspci (trees on tmpfs).
#   bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-800}

. scripts/lib.sh
install_packages "${build_packages[@]}" gcc libc6-dev pciutils strace umockdev util-linux

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset bench >/dev/null
bin=$PWD/build/bench
tool=$bin/adapter_check timer=$bin/bench/interleave
for db in /usr/share/hwdata/pci.ids /usr/share/misc/pci.ids /usr/share/pci.ids; do
  [ -f "$db" ] && break
done
# The last processor of those this run may use (taskset, a container's cpuset).
core=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')
pin=(taskset -c "$core")
# Trees of many adapters are made on tmpfs, where sysfs also lives in memory.
shm=/dev/shm
[ "$(stat -f -c %T "$shm" 2>/dev/null)" = tmpfs ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d) trees=$(mktemp -d -p "$shm")
trap 'rm -rf "$work" "$trees"' EXIT
fake() { sh tests/in_fake_system.sh "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "$(nproc) processors, pinned to processor $core; $(. /etc/os-release && echo "$PRETTY_NAME");" \
     "database $db ($(stat -L -c %s "$db") bytes)"
echo

# One adapter.
fake --records bench/intel_i219.umockdev -- "${pin[@]}" "$timer" "$runs" 20 \
  "$bin/bench/noop" "$bin/bench/read_lines $db" "$tool /v" "$(command -v lspci) -nn" >"$work/one"
fake --records bench/intel_i219.umockdev -- "$tool" /v >"$work/trace" || true
sed 's/^/  /' "$work/trace"; echo; echo
names=("static no-op" "floor: read lines" "adapter_check /v" "lspci -nn")
mapfile -t medians < <(awk '{ print $1 }' "$work/one")
mapfile -t peaks < <(awk '{ print $3 }' "$work/one")
printf '%-20s %10s %10s %10s %10s\n' "one adapter" "median ms" "/ floor" "/ lspci" "peak KiB"
for k in 0 1 2 3; do
  printf '%-20s %10.3f %10s %10s %10s\n' "${names[$k]}" "${medians[$k]}" \
    "$(ratio "${medians[$k]}" "${medians[1]}")" "$(ratio "${medians[$k]}" "${medians[3]}")" "${peaks[$k]}"
done

# System calls per adapter: what 999 more adapters add, divided by 999.
for n in 1 1000; do
  "$bin/bench/make_tree" "$db" "$n" "$trees/$n"
  fake --tree "$trees/$n" -- sh -c "strace -f -c -o '$work/calls.tool.$n' '$tool' /v >/dev/null;
                                     strace -f -c -o '$work/calls.lspci.$n' lspci -nn >/dev/null" || true
done
calls() { awk '$NF == "total" { print $(NF - 2) ~ /^[0-9]+$/ ? $(NF - 2) : $(NF - 1) }' "$1"; }
per_adapter() { awk -v a="$(calls "$work/calls.$1.1000")" -v b="$(calls "$work/calls.$1.1")" 'BEGIN { printf "%.1f", (a - b) / 999 }'; }
tool_calls=$(per_adapter tool) lspci_calls=$(per_adapter lspci)
echo
echo "system calls per adapter (1,000 adapters): adapter_check $tool_calls, lspci -nn $lspci_calls"
rm -rf "$trees/1000"

# Many adapters.
echo
printf '%-10s %16s %16s %10s\n' adapters "adapter_check ms" "lspci -nn ms" "/ lspci"
for n in 1 100 10000; do
  [ -d "$trees/$n" ] || "$bin/bench/make_tree" "$db" "$n" "$trees/$n"
  case $n in 10000) r=15 ;; 100) r=100 ;; *) r=200 ;; esac
  fake --tree "$trees/$n" -- "${pin[@]}" "$timer" "$r" 2 "$tool /v" "$(command -v lspci) -nn" >"$work/many.$n"
  a=$(awk 'NR == 1 { print $1 }' "$work/many.$n") l=$(awk 'NR == 2 { print $1 }' "$work/many.$n")
  printf '%-10s %16.3f %16.3f %10s\n' "$n" "$a" "$l" "$(ratio "$a" "$l")"
  eval "scale_$n=$(ratio "$a" "$l")"
  rm -rf "${trees:?}/$n"
done

met() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "met" : "NOT met" }'; }
echo
echo "Targets:"
echo "  one adapter, at most 1.2 x the floor: $(ratio "${medians[2]}" "${medians[1]}") ($(met "$(ratio "${medians[2]}" "${medians[1]}")" 1.2))"
echo "  one adapter, at most 0.11 x lspci -nn: $(ratio "${medians[2]}" "${medians[3]}") ($(met "$(ratio "${medians[2]}" "${medians[3]}")" 0.11))"
echo "  10,000 adapters, at most 0.8 x lspci -nn: $scale_10000 ($(met "$scale_10000" 0.8))"
echo "  fewer system calls per adapter than lspci -nn: $tool_calls against $lspci_calls ($(awk -v a="$tool_calls" -v b="$lspci_calls" 'BEGIN { print (a < b) ? "met" : "NOT met" }'))"
