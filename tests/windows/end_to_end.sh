#!/usr/bin/env bash
# The real adapter_check.exe under Wine, against registry fixtures of present PCI
# network adapters: whole outputs (CR LF line ends) and exit statuses.
#   end_to_end.sh --list             the case names
#   end_to_end.sh WINE_RUN EXE CASE  loads the case's devices, runs it, compares
set -euo pipefail
. "$(dirname "$0")/step.sh"

cases=(no_adapters quiet_clean quiet_blacklisted realtek_after_clean intel_9462 both_entries
       near_misses other_classes_and_buses no_description units_511 units_512
       unterminated_1024 short_after_long non_ascii expand_sz multi_sz nul_inside dword binary
       empty_description no_description_data realtek_by_ids intel_by_ids_lower_case
       quiet_by_ids other_ids_pass no_hardware_ids hardware_ids_sz hardware_ids_not_pci
       hardware_ids_two_devices intel_by_ids_subsystem_after_class realtek_by_ids_subsystem_last
       hardware_ids_no_subsystem driverless_realtek driverless_9462 driverless_ax200 driverless_no_class
       driverless_others_not_examined driverless_no_description hardware_ids_long_clean hardware_ids_long_realtek)
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${cases[@]}"
  exit 0
fi
wine_run=$1 exe=$2 name=$3

net='{4d36e972-e325-11ce-bfc1-08002be10318}'
# Other devices: where Windows files a card whose driver is not installed.
unknown='{4d36e97e-e325-11ce-bfc1-08002be10318}'
display='{4d36e968-e325-11ce-bfc1-08002be10318}'
enum='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum'
listing='verbose_mode = 1\r\nBlacklists:\r\n(Intel, 9462), (Realtek, RTL8821CE), \r\n\r\n'
reg=""

# Registry data as the .reg file's hex list of the text's UTF-16LE bytes.
utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

# REG_MULTI_SZ data of the strings, separated by '|'.
multi_sz_hex() {
  local out='' id parts
  IFS='|' read -r -a parts <<<"$1"
  for id in "${parts[@]}"; do out+="$(utf16_hex "$id"),00,00,"; done
  printf '%s00,00' "$out"
}

# The hardware IDs of an Intel I219-V, as Windows lists them.
i219='PCI\VEN_8086&DEV_15BC&SUBSYS_229217AA&REV_10|PCI\VEN_8086&DEV_15BC&SUBSYS_229217AA|PCI\VEN_8086&DEV_15BC&CC_020000|PCI\VEN_8086&DEV_15BC&CC_0200'

# device BUS KEY CLASS DESCRIPTION [TYPE] [HARDWARE_IDS]: TYPE is sz (stored with its terminator),
# binary (REG_BINARY), unterminated (REG_SZ without its terminator), expand (REG_EXPAND_SZ), multi (REG_MULTI_SZ
# of "Network adapter" and the description), nul (REG_SZ of the same two
# strings), dword (REG_DWORD 1), empty (REG_SZ of its terminator alone), nodata (REG_SZ of no
# bytes) or none (no DeviceDesc value). HARDWARE_IDS are strings separated by '|',
# stored as REG_MULTI_SZ; "sz:" before them stores the first as REG_SZ; "none", no value.
device() {
  local bus=$1 key=$2 class=$3 desc=$4 type=${5:-sz} ids=${6:-$i219}
  reg+="[$enum\\$bus\\$key\\0]"$'\n'
  [ -n "$class" ] && reg+="\"ClassGUID\"=\"$class\""$'\n'
  case $ids in
    none) ;;
    sz:*) ids=${ids#sz:}; reg+="\"HardwareID\"=hex(1):$(utf16_hex "${ids%%|*}"),00,00"$'\n' ;;
    *) reg+="\"HardwareID\"=hex(7):$(multi_sz_hex "$ids")"$'\n' ;;
  esac
  case $type in
    sz) reg+="\"DeviceDesc\"=hex(1):$(utf16_hex "$desc"),00,00"$'\n' ;;
    binary) reg+="\"DeviceDesc\"=hex:$(utf16_hex "$desc")"$'\n' ;;
    unterminated) reg+="\"DeviceDesc\"=hex(1):$(utf16_hex "$desc")"$'\n' ;;
    expand) reg+="\"DeviceDesc\"=hex(2):$(utf16_hex "$desc"),00,00"$'\n' ;;
    multi) reg+="\"DeviceDesc\"=hex(7):$(utf16_hex 'Network adapter'),00,00,$(utf16_hex "$desc"),00,00,00,00"$'\n' ;;
    nul) reg+="\"DeviceDesc\"=hex(1):$(utf16_hex 'Network adapter'),00,00,$(utf16_hex "$desc"),00,00"$'\n' ;;
    dword) reg+="\"DeviceDesc\"=dword:00000001"$'\n' ;;
    empty) reg+="\"DeviceDesc\"=hex(1):00,00"$'\n' ;;
    nodata) reg+="\"DeviceDesc\"=hex(1):"$'\n' ;;
  esac
  reg+=$'\n'
}
pci() { device PCI "$1" "$net" "$2" "${3:-sz}" "${4:-$i219}"; }
realtek_ids='PCI\VEN_10EC&DEV_C821&SUBSYS_304A1A3B&REV_00|PCI\VEN_10EC&DEV_C821&SUBSYS_304A1A3B|PCI\VEN_10EC&DEV_C821&CC_028000|PCI\VEN_10EC&DEV_C821&CC_0280'
realtek_wording='Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC'
ids_failed='SetupDiGetDeviceRegistryProperty(SPDRP_HARDWAREID) failed!\r\n0'
desc_failed='SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\r\n0'
repeat() { printf "%$2s" '' | tr ' ' "$1"; }
intel_9462_ids='PCI\VEN_8086&DEV_A370&SUBSYS_02A48086&REV_10|PCI\VEN_8086&DEV_A370&SUBSYS_02A48086|PCI\VEN_8086&DEV_A370&CC_028000|PCI\VEN_8086&DEV_A370&CC_0280'
ax200_ids='PCI\VEN_8086&DEV_2723&SUBSYS_00848086&REV_1A|PCI\VEN_8086&DEV_2723&SUBSYS_00848086|PCI\VEN_8086&DEV_2723&CC_028000|PCI\VEN_8086&DEV_2723&CC_0280'
usb_ids='PCI\VEN_8086&DEV_A36D&SUBSYS_72708086&REV_10|PCI\VEN_8086&DEV_A36D&SUBSYS_72708086|PCI\VEN_8086&DEV_A36D&CC_0C0330|PCI\VEN_8086&DEV_A36D&CC_0C03'
i219_line='#1: Intel(R) Ethernet Connection (7) I219-V\r\n'
by_ids_realtek='Hardware ID: PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B\r\nBlacklisted device (Realtek, RTL8821CE) detected.\r\n0'

args=/v
case $name in
  no_adapters)
    expected="${listing}Success\r\n1" status=1 ;;
  quiet_clean)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    args='' expected='1' status=1 ;;
  quiet_blacklisted)
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9462'
    args='' expected='0' status=0 ;;
  realtek_after_clean)
    pci TEST_DEVICE_2 'Realtek RTL8821CE 802.11ac PCIe Adapter'
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    expected="${listing}#1: Intel(R) Ethernet Connection (7) I219-V\r\n#2: Realtek RTL8821CE 802.11ac PCIe Adapter\r\nBlacklisted device (Realtek, RTL8821CE) detected.\r\n0"
    status=0 ;;
  intel_9462)
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9462'
    expected="${listing}#1: Intel(R) Wireless-AC 9462\r\nBlacklisted device (Intel, 9462) detected.\r\n0"
    status=0 ;;
  both_entries)
    pci TEST_DEVICE_1 'Realtek RTL8821CE + Intel 9462'
    expected="${listing}#1: Realtek RTL8821CE + Intel 9462\r\nBlacklisted device (Intel, 9462) detected.\r\n0"
    status=0 ;;
  near_misses)
    pci TEST_DEVICE_1 'intel(R) Wireless-AC 9462'
    pci TEST_DEVICE_2 'REALTEK RTL8821CE'
    pci TEST_DEVICE_3 'Wireless-AC 9462'
    expected="${listing}#1: intel(R) Wireless-AC 9462\r\n#2: REALTEK RTL8821CE\r\n#3: Wireless-AC 9462\r\nSuccess\r\n1"
    status=1 ;;
  other_classes_and_buses)
    device PCI TEST_DEVICE_1 '{4d36e968-e325-11ce-bfc1-08002be10318}' 'Intel(R) Wireless-AC 9462'
    device PCI TEST_DEVICE_2 '' 'Intel(R) Wireless-AC 9462'
    device USB TEST_DEVICE_3 "$net" 'Realtek RTL8821CE USB'
    pci TEST_DEVICE_4 'Intel(R) Ethernet Connection (7) I219-V'
    expected="${listing}#1: Intel(R) Ethernet Connection (7) I219-V\r\nSuccess\r\n1"
    status=1 ;;
  no_description)
    pci TEST_DEVICE_1 '' none
    pci TEST_DEVICE_2 'Intel(R) Wireless-AC 9462'
    expected="${listing}SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\r\n0"
    status=0 ;;
  units_511)
    pci TEST_DEVICE_1 "Realtek RTL8821CE $(repeat x 493)"
    expected="${listing}#1: Realtek RTL8821CE $(repeat x 493)\r\nBlacklisted device (Realtek, RTL8821CE) detected.\r\n0"
    status=0 ;;
  units_512)
    pci TEST_DEVICE_1 "Realtek RTL8821CE $(repeat x 494)"
    expected="${listing}SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\r\n0"
    status=0 ;;
  unterminated_1024)
    pci TEST_DEVICE_1 "Realtek RTL8821CE $(repeat x 494)" unterminated
    expected="${listing}SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\r\n0"
    status=0 ;;
  short_after_long)
    pci TEST_DEVICE_1 "A much longer description"
    pci TEST_DEVICE_2 "Short" unterminated
    expected="${listing}#1: A much longer description\r\n#2: Short\r\nSuccess\r\n1"
    status=1 ;;
  non_ascii)
    pci TEST_DEVICE_1 'Caf'$'\xc3\xa9'' '$'\xce\xa9'' '$'\xe2\x82\xac'' '$'\xf0\x9d\x84\x9e'
    expected="${listing}#1: Caf\xc3\xa9 \xce\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e\r\nSuccess\r\n1"
    status=1 ;;
  expand_sz)
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9462' expand
    expected="${listing}#1: Intel(R) Wireless-AC 9462\r\nBlacklisted device (Intel, 9462) detected.\r\n0"
    status=0 ;;
  multi_sz|nul_inside|dword|binary)
    case $name in binary) type=binary ;; multi_sz) type=multi ;; nul_inside) type=nul ;; dword) type=dword ;; esac
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9462' "$type"
    expected="${listing}SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\r\n0"
    status=0 ;;
  empty_description|no_description_data)
    case $name in empty_description) type=empty ;; *) type=nodata ;; esac
    pci TEST_DEVICE_1 '' "$type"
    pci TEST_DEVICE_2 'Intel(R) Ethernet Connection (7) I219-V'
    expected="${listing}${desc_failed}" status=0 ;;
  realtek_by_ids)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    pci TEST_DEVICE_2 "$realtek_wording" sz "$realtek_ids"
    expected="${listing}#1: Intel(R) Ethernet Connection (7) I219-V\r\n#2: $realtek_wording\r\nHardware ID: PCI\\\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B\r\nBlacklisted device (Realtek, RTL8821CE) detected.\r\n0"
    status=0 ;;
  intel_by_ids_lower_case)
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9560 160MHz' sz 'pci\ven_8086&dev_a370&subsys_42a41a56&rev_10|pci\ven_8086&dev_a370&subsys_42a41a56'
    expected="${listing}#1: Intel(R) Wireless-AC 9560 160MHz\r\nHardware ID: PCI\\\\VEN_8086&DEV_A370&SUBSYS_42A41A56\r\nBlacklisted device (Intel, 9462) detected.\r\n0"
    status=0 ;;
  quiet_by_ids)
    pci TEST_DEVICE_1 "$realtek_wording" sz "$realtek_ids"
    args='' expected='0' status=0 ;;
  other_ids_pass)
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9560 160MHz' sz 'PCI\VEN_8086&DEV_A370&SUBSYS_00348086&REV_10|PCI\VEN_8086&DEV_A370&SUBSYS_00348086'
    expected="${listing}#1: Intel(R) Wireless-AC 9560 160MHz\r\nSuccess\r\n1" status=1 ;;
  intel_by_ids_subsystem_after_class)
    pci TEST_DEVICE_1 'Intel(R) Wireless-AC 9560 160MHz' sz 'PCI\VEN_8086&DEV_A370&CC_0280&SUBSYS_02A48086'
    expected="${listing}#1: Intel(R) Wireless-AC 9560 160MHz\r\nHardware ID: PCI\\\\VEN_8086&DEV_A370&SUBSYS_02A48086\r\nBlacklisted device (Intel, 9462) detected.\r\n0"
    status=0 ;;
  realtek_by_ids_subsystem_last)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    pci TEST_DEVICE_2 "$realtek_wording" sz 'PCI\VEN_10EC&DEV_C821&REV_00&CC_0280&SUBSYS_304A1A3B|PCI\VEN_10EC&DEV_C821'
    expected="${listing}#1: Intel(R) Ethernet Connection (7) I219-V\r\n#2: $realtek_wording\r\nHardware ID: PCI\\\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B\r\nBlacklisted device (Realtek, RTL8821CE) detected.\r\n0"
    status=0 ;;
  no_hardware_ids|hardware_ids_sz|hardware_ids_not_pci|hardware_ids_two_devices|hardware_ids_no_subsystem)
    case $name in
      no_hardware_ids) ids=none ;;
      hardware_ids_sz) ids="sz:$realtek_ids" ;;
      hardware_ids_not_pci) ids='USB\VID_0BDA&PID_C820&REV_0200|USB\VID_0BDA&PID_C820' ;;
      hardware_ids_two_devices) ids='PCI\VEN_8086&DEV_15BC|PCI\VEN_10EC&DEV_C821' ;;
      hardware_ids_no_subsystem) ids='PCI\VEN_8086&DEV_15BC&REV_10|PCI\VEN_8086&DEV_15BC&CC_020000|PCI\VEN_8086&DEV_15BC' ;;
    esac
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V' sz "$ids"
    pci TEST_DEVICE_2 'Intel(R) Wireless-AC 9462'
    expected="${listing}${ids_failed}" status=0 ;;
  driverless_realtek|driverless_no_class)
    class=$unknown
    [ "$name" = driverless_realtek ] || class='{00000000-0000-0000-0000-000000000000}'
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    device PCI TEST_DEVICE_2 "$class" 'Network Controller' sz "$realtek_ids"
    expected="${listing}${i219_line}#2: Network Controller\r\n${by_ids_realtek}" status=0 ;;
  driverless_9462)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    device PCI TEST_DEVICE_2 "$unknown" 'Network Controller' sz "$intel_9462_ids"
    expected="${listing}${i219_line}#2: Network Controller\r\nHardware ID: PCI\\\\VEN_8086&DEV_A370&SUBSYS_02A48086\r\nBlacklisted device (Intel, 9462) detected.\r\n0"
    status=0 ;;
  driverless_ax200)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    device PCI TEST_DEVICE_2 "$unknown" 'Network Controller' sz "$ax200_ids"
    expected="${listing}${i219_line}#2: Network Controller\r\nSuccess\r\n1" status=1 ;;
  driverless_others_not_examined)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    device PCI TEST_DEVICE_2 "$unknown" 'Intel 9462' sz "$usb_ids"
    device PCI TEST_DEVICE_3 "$display" 'Intel 9462' sz "$intel_9462_ids"
    expected="${listing}${i219_line}Success\r\n1" status=1 ;;
  driverless_no_description)
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V'
    device PCI TEST_DEVICE_2 "$unknown" '' none "$realtek_ids"
    expected="${listing}${i219_line}${desc_failed}" status=0 ;;
  hardware_ids_long_clean)
    # About 2000 units: more than a description's buffer holds.
    pci TEST_DEVICE_1 'Intel(R) Ethernet Connection (7) I219-V' sz "$i219|PCI\VEN_8086&DEV_15BC&$(repeat Y 1800)"
    expected="${listing}${i219_line}Success\r\n1" status=1 ;;
  hardware_ids_long_realtek)
    pci TEST_DEVICE_1 "$realtek_wording" sz "$realtek_ids|PCI\VEN_10EC&DEV_C821&$(repeat Y 3800)"
    expected="${listing}#1: $realtek_wording\r\n${by_ids_realtek}" status=0 ;;
  *) echo "no case $name" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'Windows Registry Editor Version 5.00\n\n'
  for bus in PCI USB; do
    for n in 1 2 3 4; do printf '[-%s\\%s\\TEST_DEVICE_%s]\n' "$enum" "$bus" "$n"; done
  done
  printf '\n%s' "$reg"
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$work/fixture.reg"
# reg.exe, unlike regedit, says by its exit status that an import failed.
step "$wine_run" 'C:\windows\system32\reg.exe' import "$work/fixture.reg"

got_status=0
"$wine_run" "$exe" $args >"$work/stdout" 2>"$work/stderr" || got_status=$?
printf "$expected" >"$work/expected"
failed=0
if ! cmp -s "$work/expected" "$work/stdout"; then
  echo "standard output differs: expected, then got:"
  od -c "$work/expected" | tail -n 6
  od -c "$work/stdout" | tail -n 6
  failed=1
fi
if [ "$got_status" != "$status" ]; then
  echo "exit status $got_status, expected $status"
  failed=1
fi
if [ -s "$work/stderr" ]; then
  echo "standard error is not empty:"
  cat "$work/stderr"
  failed=1
fi
exit $failed
