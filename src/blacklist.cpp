#include "blacklist.h"

#include <cstdint>

#include "trace.h"

namespace {

constexpr std::int32_t any = -1;

// The PCI IDs that drivers bind to each model, whatever the description says.
// A row belongs to the entry whose model it names.
struct KnownVariant {
    std::u16string_view model;
    std::uint16_t vendor, device;
    std::int32_t subvendor, subdevice;  // or any
};

// Intel's 9000-series rows match by subdevice alone, for any subvendor, as the
// Linux driver's table does (its IWL_PCI_DEVICE macro takes any subvendor).
constexpr KnownVariant known_variants[] = {
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x02F0, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0)
    {u"9462", 0x8086, 0x02f0, any, 0x00a0}, {u"9462", 0x8086, 0x02f0, any, 0x00a4},
    {u"9462", 0x8086, 0x02f0, any, 0x02a0}, {u"9462", 0x8086, 0x02f0, any, 0x02a4},
    {u"9462", 0x8086, 0x02f0, any, 0x40a4}, {u"9462", 0x8086, 0x02f0, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x06F0, subdevice,
    // iwl9462_2ac_cfg_quz_a0_jf_b0_soc)
    {u"9462", 0x8086, 0x06f0, any, 0x00a0}, {u"9462", 0x8086, 0x06f0, any, 0x00a4},
    {u"9462", 0x8086, 0x06f0, any, 0x02a0}, {u"9462", 0x8086, 0x06f0, any, 0x02a4},
    {u"9462", 0x8086, 0x06f0, any, 0x40a4}, {u"9462", 0x8086, 0x06f0, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x2526, subdevice, iwl9462_2ac_cfg_soc)
    {u"9462", 0x8086, 0x2526, any, 0x00a0}, {u"9462", 0x8086, 0x2526, any, 0x00a4},
    {u"9462", 0x8086, 0x2526, any, 0x02a0}, {u"9462", 0x8086, 0x2526, any, 0x02a4},
    {u"9462", 0x8086, 0x2526, any, 0x40a4}, {u"9462", 0x8086, 0x2526, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x271B with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x271b, any, 0x00a0}, {u"9462", 0x8086, 0x271b, any, 0x00a4},
    {u"9462", 0x8086, 0x271b, any, 0x02a0}, {u"9462", 0x8086, 0x271b, any, 0x02a4},
    {u"9462", 0x8086, 0x271b, any, 0x40a4}, {u"9462", 0x8086, 0x271b, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x271C with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x271c, any, 0x00a0}, {u"9462", 0x8086, 0x271c, any, 0x00a4},
    {u"9462", 0x8086, 0x271c, any, 0x02a0}, {u"9462", 0x8086, 0x271c, any, 0x02a4},
    {u"9462", 0x8086, 0x271c, any, 0x40a4}, {u"9462", 0x8086, 0x271c, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x2720, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0)
    {u"9462", 0x8086, 0x2720, any, 0x00a0}, {u"9462", 0x8086, 0x2720, any, 0x00a4},
    {u"9462", 0x8086, 0x2720, any, 0x02a0}, {u"9462", 0x8086, 0x2720, any, 0x02a4},
    {u"9462", 0x8086, 0x2720, any, 0x40a4}, {u"9462", 0x8086, 0x2720, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x30DC, subdevice, iwl9462_2ac_cfg_soc)
    {u"9462", 0x8086, 0x30dc, any, 0x00a0}, {u"9462", 0x8086, 0x30dc, any, 0x00a4},
    {u"9462", 0x8086, 0x30dc, any, 0x02a0}, {u"9462", 0x8086, 0x30dc, any, 0x02a4},
    {u"9462", 0x8086, 0x30dc, any, 0x40a4}, {u"9462", 0x8086, 0x30dc, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x31DC, subdevice, iwl9462_2ac_cfg_shared_clk)
    {u"9462", 0x8086, 0x31dc, any, 0x00a0}, {u"9462", 0x8086, 0x31dc, any, 0x00a4},
    {u"9462", 0x8086, 0x31dc, any, 0x02a0}, {u"9462", 0x8086, 0x31dc, any, 0x02a4},
    {u"9462", 0x8086, 0x31dc, any, 0x40a4}, {u"9462", 0x8086, 0x31dc, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x34F0, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0)
    {u"9462", 0x8086, 0x34f0, any, 0x00a0}, {u"9462", 0x8086, 0x34f0, any, 0x00a4},
    {u"9462", 0x8086, 0x34f0, any, 0x02a0}, {u"9462", 0x8086, 0x34f0, any, 0x02a4},
    {u"9462", 0x8086, 0x34f0, any, 0x40a4}, {u"9462", 0x8086, 0x34f0, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x3DF0, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0)
    {u"9462", 0x8086, 0x3df0, any, 0x00a0}, {u"9462", 0x8086, 0x3df0, any, 0x00a4},
    {u"9462", 0x8086, 0x3df0, any, 0x02a0}, {u"9462", 0x8086, 0x3df0, any, 0x02a4},
    {u"9462", 0x8086, 0x3df0, any, 0x40a4}, {u"9462", 0x8086, 0x3df0, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x43F0, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0)
    {u"9462", 0x8086, 0x43f0, any, 0x00a0}, {u"9462", 0x8086, 0x43f0, any, 0x00a4},
    {u"9462", 0x8086, 0x43f0, any, 0x02a0}, {u"9462", 0x8086, 0x43f0, any, 0x02a4},
    {u"9462", 0x8086, 0x43f0, any, 0x40a4}, {u"9462", 0x8086, 0x43f0, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x4DF0 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x4DF0 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table; public hardware probes: NUC11ATKC4 computers report 8086:4df0 8086:02a4
    {u"9462", 0x8086, 0x4df0, any, 0x00a0}, {u"9462", 0x8086, 0x4df0, any, 0x00a4},
    {u"9462", 0x8086, 0x4df0, any, 0x02a0}, {u"9462", 0x8086, 0x4df0, any, 0x02a4},
    {u"9462", 0x8086, 0x4df0, any, 0x40a4}, {u"9462", 0x8086, 0x4df0, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x51F0 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    // pci.ids 2026.08.22 lists subsystems 02a4 and 42a4 under 8086:51f0 as a Wireless-AC 9462
    {u"9462", 0x8086, 0x51f0, any, 0x00a0}, {u"9462", 0x8086, 0x51f0, any, 0x00a4},
    {u"9462", 0x8086, 0x51f0, any, 0x02a0}, {u"9462", 0x8086, 0x51f0, any, 0x02a4},
    {u"9462", 0x8086, 0x51f0, any, 0x40a4}, {u"9462", 0x8086, 0x51f0, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x51F1 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x51f1, any, 0x00a0}, {u"9462", 0x8086, 0x51f1, any, 0x00a4},
    {u"9462", 0x8086, 0x51f1, any, 0x02a0}, {u"9462", 0x8086, 0x51f1, any, 0x02a4},
    {u"9462", 0x8086, 0x51f1, any, 0x40a4}, {u"9462", 0x8086, 0x51f1, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x54F0 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x54f0, any, 0x00a0}, {u"9462", 0x8086, 0x54f0, any, 0x00a4},
    {u"9462", 0x8086, 0x54f0, any, 0x02a0}, {u"9462", 0x8086, 0x54f0, any, 0x02a4},
    {u"9462", 0x8086, 0x54f0, any, 0x40a4}, {u"9462", 0x8086, 0x54f0, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x7A70 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x7a70, any, 0x00a0}, {u"9462", 0x8086, 0x7a70, any, 0x00a4},
    {u"9462", 0x8086, 0x7a70, any, 0x02a0}, {u"9462", 0x8086, 0x7a70, any, 0x02a4},
    {u"9462", 0x8086, 0x7a70, any, 0x40a4}, {u"9462", 0x8086, 0x7a70, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x7AF0 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x7af0, any, 0x00a0}, {u"9462", 0x8086, 0x7af0, any, 0x00a4},
    {u"9462", 0x8086, 0x7af0, any, 0x02a0}, {u"9462", 0x8086, 0x7af0, any, 0x02a4},
    {u"9462", 0x8086, 0x7af0, any, 0x40a4}, {u"9462", 0x8086, 0x7af0, any, 0x42a4},
    // Pattern: the newest iwlwifi pcie/drv.c binds 0x7F70 with any subsystem and names a JF1-DIV
    // radio "Wireless-AC 9462"; its subsystems are the 9462 codes on every device of the Linux 5.4
    // table
    {u"9462", 0x8086, 0x7f70, any, 0x00a0}, {u"9462", 0x8086, 0x7f70, any, 0x00a4},
    {u"9462", 0x8086, 0x7f70, any, 0x02a0}, {u"9462", 0x8086, 0x7f70, any, 0x02a4},
    {u"9462", 0x8086, 0x7f70, any, 0x40a4}, {u"9462", 0x8086, 0x7f70, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0x9DF0, subdevice, iwl9462_2ac_cfg_soc)
    {u"9462", 0x8086, 0x9df0, any, 0x00a0}, {u"9462", 0x8086, 0x9df0, any, 0x00a4},
    {u"9462", 0x8086, 0x9df0, any, 0x02a0}, {u"9462", 0x8086, 0x9df0, any, 0x02a4},
    {u"9462", 0x8086, 0x9df0, any, 0x40a4}, {u"9462", 0x8086, 0x9df0, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0xA0F0, subdevice, iwl9462_2ac_cfg_qu_b0_jf_b0)
    {u"9462", 0x8086, 0xa0f0, any, 0x00a0}, {u"9462", 0x8086, 0xa0f0, any, 0x00a4},
    {u"9462", 0x8086, 0xa0f0, any, 0x02a0}, {u"9462", 0x8086, 0xa0f0, any, 0x02a4},
    {u"9462", 0x8086, 0xa0f0, any, 0x40a4}, {u"9462", 0x8086, 0xa0f0, any, 0x42a4},
    // Linux 5.4 iwlwifi pcie/drv.c: IWL_PCI_DEVICE(0xA370, subdevice, iwl9462_2ac_cfg_soc)
    {u"9462", 0x8086, 0xa370, any, 0x00a0}, {u"9462", 0x8086, 0xa370, any, 0x00a4},
    {u"9462", 0x8086, 0xa370, any, 0x02a0}, {u"9462", 0x8086, 0xa370, any, 0x02a4},
    {u"9462", 0x8086, 0xa370, any, 0x40a4}, {u"9462", 0x8086, 0xa370, any, 0x42a4},
    // Linux rtw88 rtw8821ce.c: PCI_DEVICE(REALTEK, 0xC821); pci.ids 2023.04 names it
    {u"RTL8821CE", 0x10ec, 0xc821, any, any},
    // Linux rtw88 rtw8821ce.c: PCI_DEVICE(REALTEK, 0xB821) (TP-Link T2E, subsystem 10ec:b821);
    // pci.ids 2026.08.22 names it; pci.ids 2023.04 does not list it
    {u"RTL8821CE", 0x10ec, 0xb821, any, any},
};

bool matches(std::int32_t row, std::uint16_t value) { return row == any || row == value; }

}  // namespace

void build_blacklist(Blacklist& list) {
    list.push_back({u"Intel", u"9462"});
    list.push_back({u"Realtek", u"RTL8821CE"});
}

bool entry_matches(const BlacklistEntry& entry, std::u16string_view description) {
    return description.find(entry.vendor) != std::u16string_view::npos &&
           description.find(entry.model) != std::u16string_view::npos;
}

bool is_known_variant(const BlacklistEntry& entry, const PciIds& ids) {
    for (const KnownVariant& v : known_variants) {
        if (v.vendor != ids.vendor || v.device != ids.device || v.model != entry.model) continue;
        bool any_subsystem = v.subvendor == any && v.subdevice == any;
        if (any_subsystem || (ids.has_subsystem && matches(v.subvendor, ids.subvendor) &&
                              matches(v.subdevice, ids.subdevice))) {
            return true;
        }
    }
    return false;
}

void print_blacklist(const Blacklist& list) {
    trace(u"Blacklists:\n");
    for (const BlacklistEntry& entry : list) {
        trace(u"(%s, %s), ", {entry.vendor, entry.model});
    }
    trace(u"\n\n");
}
