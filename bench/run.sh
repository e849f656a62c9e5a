#!/usr/bin/env bash
# Measures adapter_check in one run pinned to one processor, every command
# timed in turn with the others (bench/interleave.c), against a static no-op,
# the floor (a program that only reads the PCI ID database in 64 KiB pieces
# and finds every line end), the reference for the work that both tools must
# do (the lines, and the least walk of sysfs: the bus list, each function's
# class, each network function's four IDs) and `lspci -nn`:
#   - one adapter (a fake sysfs with one Intel adapter, whose vendor block
#     stands near the end of the database): medians, ratios, peak memory;
#   - system calls per adapter, from strace on trees of 1 and 1,000 adapters;
#   - 1, 100 and 10,000 adapters against lspci (trees on tmpfs);
#   - the database scan's portable way of finding lines against SSE2.
# With --against, another build of adapter_check is timed beside this one.
#   bench/run.sh [--against PROGRAM] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
against=''
if [ "${1:-}" = --against ]; then against=$(realpath "$2"); shift 2; fi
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
met() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "met" : "NOT met" }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? "met" : "NOT met" }'; }

echo "$(nproc) processors, pinned to processor $core; $(. /etc/os-release && echo "$PRETTY_NAME");" \
     "database $db ($(stat -L -c %s "$db") bytes)"
echo

# One adapter.
commands=("$bin/bench/noop" "$bin/bench/read_lines $db" "$bin/bench/read_lines_and_walk $db" "$tool /v"
          "$(command -v lspci) -nn")
names=("static no-op" "floor: read lines" "lines and walk" "adapter_check /v" "lspci -nn")
if [ -n "$against" ]; then commands+=("$against /v"); names+=("the other build /v"); fi
fake --records bench/intel_i219.umockdev -- "${pin[@]}" "$timer" "$runs" 20 "${commands[@]}" >"$work/one"
fake --records bench/intel_i219.umockdev -- "$tool" /v >"$work/trace" || true
sed 's/^/  /' "$work/trace"; echo; echo
mapfile -t medians < <(awk '{ print $1 }' "$work/one")
mapfile -t peaks < <(awk '{ print $3 }' "$work/one")
printf '%-20s %10s %10s %12s %10s %10s\n' "one adapter" "median ms" "/ floor" "/ lines+walk" "/ lspci" "peak KiB"
for k in "${!names[@]}"; do
  printf '%-20s %10.3f %10s %12s %10s %10s\n' "${names[$k]}" "${medians[$k]}" "$(ratio "${medians[$k]}" "${medians[1]}")" \
    "$(ratio "${medians[$k]}" "${medians[2]}")" "$(ratio "${medians[$k]}" "${medians[4]}")" "${peaks[$k]}"
done

# System calls per adapter: what 999 more adapters add, divided by 999. The
# descriptors that this script's callers left open are closed first: one held
# among the tool's own would break its runs, each then closed apart.
for n in 1 1000; do
  "$bin/bench/make_tree" "$db" "$n" "$trees/$n"
  fake --tree "$trees/$n" -- bash -c 'for fd in $(ls /proc/$$/fd); do [ "$fd" -le 2 ] || eval "exec $fd>&-"; done
    strace -f -c -o "$1" "$3" /v >/dev/null; strace -f -c -o "$2" lspci -nn >/dev/null' bash \
    "$work/calls.tool.$n" "$work/calls.lspci.$n" "$tool" || true
done
# The calls column of strace's total row, found by its header ("% time" is
# two words there, one number below); the errors column may be left out.
calls() {
  awk '$1 == "%" && $2 == "time" { for (i = 3; i <= NF; i++) if ($i == "calls") column = i - 1 }
       $NF == "total" { print $column }' "$1"
}
per_adapter() { awk -v a="$(calls "$work/calls.$1.1000")" -v b="$(calls "$work/calls.$1.1")" 'BEGIN { printf "%.1f", (a - b) / 999 }'; }
tool_calls=$(per_adapter tool) lspci_calls=$(per_adapter lspci)
echo
echo "system calls per adapter (1,000 adapters): adapter_check $tool_calls, lspci -nn $lspci_calls"
rm -rf "$trees/1000"

# Many adapters.
echo
many=("$tool /v" "$(command -v lspci) -nn")
[ -z "$against" ] || many+=("$against /v")
printf '%-10s %16s %16s %10s%s\n' adapters "adapter_check ms" "lspci -nn ms" "/ lspci" "${against:+   other build ms}"
for n in 1 100 10000; do
  [ -d "$trees/$n" ] || "$bin/bench/make_tree" "$db" "$n" "$trees/$n"
  case $n in 10000) r=15 ;; 100) r=100 ;; *) r=200 ;; esac
  fake --tree "$trees/$n" -- "${pin[@]}" "$timer" "$r" 2 "${many[@]}" >"$work/many.$n"
  a=$(awk 'NR == 1 { print $1 }' "$work/many.$n") l=$(awk 'NR == 2 { print $1 }' "$work/many.$n")
  o=$(awk 'NR == 3 { printf "   %14.3f", $1 }' "$work/many.$n")
  printf '%-10s %16.3f %16.3f %10s%s\n' "$n" "$a" "$l" "$(ratio "$a" "$l")" "$o"
  eval "scale_$n=$(ratio "$a" "$l")"
  rm -rf "${trees:?}/$n"
done

# The database scan's two ways of finding lines, in one process, warm.
read -r sse2 portable portable_ratio < <("${pin[@]}" "$bin/bench/line_ends" "$db" 300)
echo
echo "database scan in memory: SSE2 $sse2 ms, portable $portable ms"

echo
echo "Targets:"
echo "  one adapter, at most 1.0 x lines and walk: $(ratio "${medians[3]}" "${medians[2]}") ($(met "$(ratio "${medians[3]}" "${medians[2]}")" 1.0))"
echo "  10,000 adapters, at most 0.6 x lspci -nn: $scale_10000 ($(met "$scale_10000" 0.6))"
echo "  system calls per adapter, at most 17: $tool_calls, lspci -nn $lspci_calls ($(met "$tool_calls" 17))"
echo "  peak memory below lspci -nn's: ${peaks[3]} KiB against ${peaks[4]} KiB ($(below "${peaks[3]}" "${peaks[4]}"))"
echo "  the portable scan at most 1.5 x SSE2: $portable_ratio ($(met "$portable_ratio" 1.5))"
echo "Figures:"
echo "  one adapter: $(ratio "${medians[3]}" "${medians[1]}") x the floor, $(ratio "${medians[3]}" "${medians[4]}") x lspci -nn"
[ -z "$against" ] || echo "  one adapter: $(ratio "${medians[3]}" "${medians[5]}") x the other build"
