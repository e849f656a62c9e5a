#!/usr/bin/env bash
# Measures adapter_check against `lspci -nn` and a static no-op, interleaved in
# rounds so that the machine's drift cancels out; then peak memory, the system
# calls of one run, and the Linux layer's scaling with the number of adapters.
#   bench/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  cmake make g++ libc6-dev pci.ids pciutils hyperfine time strace libbenchmark-dev >/dev/null

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -static -o "$work/noop" bench/noop.c
tool=build/bench/adapter_check

names=("adapter_check" "adapter_check /v" "lspci -nn" "static no-op")
commands=("$tool" "$tool /v" "lspci -nn" "$work/noop")

echo "$(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME"), $rounds rounds"
# Each round runs every command, starting with a different one.
for ((r = 0; r < rounds; r++)); do
  args=()
  for ((k = 0; k < ${#commands[@]}; k++)); do
    args+=("${commands[$(((k + r) % ${#commands[@]}))]}")
  done
  hyperfine -N -i --style none --warmup 20 --runs 200 --export-csv "$work/round$r.csv" "${args[@]}" >/dev/null 2>&1
done

# The median of the rounds' medians, in milliseconds.
median_of() {
  awk -F, -v cmd="$1" 'FNR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") m = i }
                       FNR > 1 && $1 == cmd { print $m * 1000 }' "$work"/round*.csv |
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

declare -A median
for ((k = 0; k < ${#commands[@]}; k++)); do median[$k]=$(median_of "${commands[$k]}"); done
printf '\n%-18s %10s %10s %10s %12s\n' command "median ms" "/ lspci" "/ no-op" "peak KiB"
for ((k = 0; k < ${#commands[@]}; k++)); do
  read -r -a argv <<<"${commands[$k]}"
  printf '%-18s %10.3f %10.3f %10.2f %12s\n' "${names[$k]}" "${median[$k]}" \
    "$(awk -v a="${median[$k]}" -v b="${median[2]}" 'BEGIN { print a / b }')" \
    "$(awk -v a="${median[$k]}" -v b="${median[3]}" 'BEGIN { print a / b }')" \
    "$(peak_kib "${argv[@]}")"
done

echo
echo "System calls of one run of adapter_check /v (the database is opened and read once):"
strace -c -e trace=openat,read "$tool" /v 2>&1 >/dev/null | sed 's/^/  /' || true
strace -e trace=openat "$tool" /v 2>&1 >/dev/null | grep pci.ids | sed 's/^/  /' || true
echo "  database size: $(stat -L -c %s /usr/share/misc/pci.ids 2>/dev/null || echo ?) bytes, read in 64 KiB pieces up to the end of the last vendor block needed"

echo
echo "Scaling of the Linux layer (time per adapter):"
build/bench/bench/scaling_bench --benchmark_counters_tabular=true 2>/dev/null
