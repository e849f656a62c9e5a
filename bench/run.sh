#!/usr/bin/env bash
# Measures adapter_check against `lspci -nn`, against a program that only reads
# the PCI ID database and finds its lines, and against a static no-op, all over
# the same fake sysfs with one Intel adapter (Intel's block stands near the end
# of the database). The rounds are interleaved so that the machine's drift
# cancels out. Then peak memory, the system calls of one run, what static
# linking saves, and the Linux layer's scaling with the number of adapters.
#   bench/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  cmake make g++ libc6-dev pci.ids pciutils hyperfine time strace libbenchmark-dev umockdev >/dev/null

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -static -o "$work/noop" bench/noop.c
tool=build/bench/adapter_check
for db in /usr/share/hwdata/pci.ids /usr/share/misc/pci.ids /usr/share/pci.ids; do
  [ -f "$db" ] && break
done

names=("adapter_check" "adapter_check /v" "dynamic /v" "lspci -nn" "read lines" "static no-op")
commands=("$tool" "$tool /v" "build/bench/bench/adapter_check_shared /v" "lspci -nn"
          "build/bench/bench/read_lines $db" "$work/noop")
lspci=3 reference=4 noop=5

# Everything runs in one namespace with the fake sysfs over /sys.
cat >"$work/measure.sh" <<MEASURE
set -u
for r in \$(seq 0 $((rounds - 1))); do
  # Each round runs every command, starting with a different one.
  set --
  for k in \$(seq 0 $((${#commands[@]} - 1))); do
    case \$(( (k + r) % ${#commands[@]} )) in
$(for ((k = 0; k < ${#commands[@]}; k++)); do printf '      %d) set -- "$@" "%s" ;;\n' "$k" "${commands[$k]}"; done)
    esac
  done
  hyperfine -N -i --style none --warmup 20 --runs 200 --export-csv "$work/round\$r.csv" "\$@" >/dev/null 2>&1
done
MEASURE
for ((k = 0; k < ${#commands[@]}; k++)); do
  echo "/usr/bin/time -f %M ${commands[$k]} 2>&1 >/dev/null | tail -n 1 >$work/peak$k" >>"$work/measure.sh"
done
echo "$tool /v >$work/trace" >>"$work/measure.sh"
echo "strace -c -e trace=openat,read,fstat $tool /v 2>$work/strace >/dev/null || true" >>"$work/measure.sh"
sh tests/in_fake_system.sh --records bench/intel_i219.umockdev -- sh "$work/measure.sh"

# The median of the rounds' medians, in milliseconds.
median_of() {
  awk -F, -v cmd="$1" 'FNR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") m = i }
                       FNR > 1 && $1 == cmd { print $m * 1000 }' "$work"/round*.csv |
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

declare -A median
for ((k = 0; k < ${#commands[@]}; k++)); do median[$k]=$(median_of "${commands[$k]}"); done
echo "$(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME"), $rounds rounds, database $db ($(stat -L -c %s "$db") bytes)"
sed 's/^/  /' "$work/trace"; echo
printf '%-18s %10s %10s %12s %10s %10s\n' command "median ms" "/ lspci" "/ read lines" "/ no-op" "peak KiB"
for ((k = 0; k < ${#commands[@]}; k++)); do
  printf '%-18s %10.3f %10s %12s %10s %10s\n' "${names[$k]}" "${median[$k]}" \
    "$(ratio "${median[$k]}" "${median[$lspci]}")" "$(ratio "${median[$k]}" "${median[$reference]}")" \
    "$(ratio "${median[$k]}" "${median[$noop]}")" "$(cat "$work/peak$k")"
done

verbose=1
echo
echo "Targets for adapter_check /v:"
awk -v a="$(ratio "${median[$verbose]}" "${median[$lspci]}")" 'BEGIN { printf "  at most 0.1 x lspci -nn: %s (%s)\n", a, a <= 0.1 ? "met" : "NOT met" }'
awk -v a="$(ratio "${median[$verbose]}" "${median[$reference]}")" 'BEGIN { printf "  at most 1.5 x read lines: %s (%s)\n", a, a <= 1.5 ? "met" : "NOT met" }'
awk -v a="$(cat "$work/peak$verbose")" -v b="$(cat "$work/peak$lspci")" 'BEGIN { printf "  peak memory below lspci: %d KiB vs %d KiB (%s)\n", a, b, a < b ? "met" : "NOT met" }'
echo "  static linking saves $(awk -v a="${median[2]}" -v b="${median[$verbose]}" 'BEGIN { printf "%.3f", a - b }') ms a run"

echo
echo "System calls of one run of adapter_check /v (the whole database is read once):"
sed 's/^/  /' "$work/strace"

echo
echo "Scaling of the Linux layer (time per adapter):"
build/bench/bench/scaling_bench --benchmark_counters_tabular=true 2>/dev/null
