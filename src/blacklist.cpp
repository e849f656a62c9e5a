// The blacklist: its built-in entries, the PCI IDs of their known variants,
// the rules by which an adapter matches, and its listing in the trace.
#include "blacklist.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "output.h"
#include "trace_text.h"

namespace {

// The devices that carry a model, and the subdevices that tell it there; no
// subdevices: every subsystem of those devices is the model.
struct KnownVariants {
    std::u16string_view model;
    std::uint16_t vendor;
    std::initializer_list<std::uint16_t> devices;
    std::initializer_list<std::uint16_t> subdevices;
};

// Intel's 9000-series and CNVi Wi-Fi carry several modules on one device ID;
// the subdevice tells them apart, for any subvendor, as the Linux driver's
// table matches them (its IWL_PCI_DEVICE macro takes any subvendor). Every
// device below carries the 9462 under the same six subdevices.
constexpr std::initializer_list<std::uint16_t> wireless_ac_9462 = {0x00a0, 0x00a4, 0x02a0, 0x02a4, 0x40a4, 0x42a4};

// clang-format off
const KnownVariants known_variants[] = {
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(device, subdevice, iwl9462_...); Intel's
    // Windows driver INF Netwtw08.INF lists PCI\VEN_8086&DEV_dddd&SUBSYS_ssss8086 for each.
    {u"9462", 0x8086,
     {0x02f0, 0x06f0, 0x2526, 0x30dc, 0x31dc, 0x34f0, 0x3df0, 0x43f0, 0x9df0, 0xa0f0, 0xa370},
     wireless_ac_9462},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x2720, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0);
    // Linux 6.6 and later no longer bind 0x2720.
    {u"9462", 0x8086, {0x2720}, wireless_ac_9462},
    // Linux 5.15 and 6.1 iwlwifi pcie/drv.c bind 0x2726 (iwl_snj_trans_cfg) and name its JF1
    // radio "Wireless-AC 9462" (iwl_cfg_snj_a0_jf_b0); Netwtw08.INF lists the six subsystems.
    {u"9462", 0x8086, {0x2726}, wireless_ac_9462},
    // Intel's Windows driver INF Netwtw08.INF lists PCI\VEN_8086&DEV_dddd&SUBSYS_ssss8086 for
    // each; public hardware probes: NUC11ATKC4 computers report 8086:4df0 8086:02a4.
    {u"9462", 0x8086, {0x4df0, 0x51f0, 0x51f1, 0x54f0, 0x7a70, 0x7af0, 0x7f70}, wireless_ac_9462},
    // Linux rtw88 rtw8821ce.c: PCI_DEVICE(REALTEK, 0xC821) and PCI_DEVICE(REALTEK, 0xB821)
    // (TP-Link T2E, subsystem 10ec:b821); pci.ids 2026.08.22 names both.
    {u"RTL8821CE", 0x10ec, {0xc821, 0xb821}, {}},
};
// clang-format on

bool holds(std::initializer_list<std::uint16_t> values, std::uint16_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The variants that list the IDs' device for the entry's model, or nullptr.
const KnownVariants* variants_of(const BlacklistEntry& entry, const PciIds& ids) {
    for (const KnownVariants& v : known_variants) {
        if (v.model == entry.model && v.vendor == ids.vendor && holds(v.devices, ids.device)) return &v;
    }
    return nullptr;
}

}  // namespace

void build_blacklist(Blacklist& list) {
    list.push_back({u"Intel", u"9462"});
    list.push_back({u"Realtek", u"RTL8821CE"});
}

bool entry_matches(const BlacklistEntry& entry, std::u16string_view description) {
    return description.find(entry.vendor) != std::u16string_view::npos &&
           description.find(entry.model) != std::u16string_view::npos;
}

bool device_ids_listed(const BlacklistEntry& entry, const PciIds& ids) { return variants_of(entry, ids) != nullptr; }

bool ids_are_known_variant(const BlacklistEntry& entry, const PciIds& ids) {
    const KnownVariants* v = variants_of(entry, ids);
    return v != nullptr && (v->subdevices.size() == 0 || holds(v->subdevices, ids.subdevice));
}

bool words_or_ids_match(const BlacklistEntry& entry, std::u16string_view description, const PciIds& ids,
                        bool ids_outrank_words) {
    if (ids_outrank_words && device_ids_listed(entry, ids)) return ids_are_known_variant(entry, ids);
    return entry_matches(entry, description) || ids_are_known_variant(entry, ids);
}

void print_blacklist(const Blacklist& list) {
    trace(trace_text::blacklists);
    for (const BlacklistEntry& entry : list) trace(trace_text::blacklist_entry, {entry.vendor, entry.model});
    trace(trace_text::blacklist_end);
}
