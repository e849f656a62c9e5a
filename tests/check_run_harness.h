// The check run over the double of the Setup API, as its tests drive it: the
// program's main, linked in under another name, with the double's adapters.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "run_main.h"
#include "setupapi_double.h"
#include "test_pieces.h"

namespace check_run {

inline const std::string property_failed = "SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\n";
inline const std::string ids_failed = "SetupDiGetDeviceRegistryProperty(SPDRP_HARDWAREID) failed!\n";

inline Outcome run_over(std::vector<std::string> args, const FakeSetup& setup) {
    fake_setup = setup;
    return run_main(std::move(args));
}

// What every run must keep to, whatever its end: the set of every class
// opened first, then the network class's; each set that opened destroyed
// once; the members of each asked for in order, without gaps.
inline void expect_clean_use_of_the_api(const FakeSetup& setup) {
    EXPECT_TRUE(fake_setup.misuse.empty()) << fake_setup.misuse.front();
    EXPECT_EQ(fake_setup.opens, setup.all_classes_open_fails ? 1 : 2);
    EXPECT_EQ(fake_setup.opened[all_set], !setup.all_classes_open_fails);
    EXPECT_EQ(fake_setup.opened[net_set], !setup.all_classes_open_fails && !setup.open_fails);
    for (int set : {net_set, all_set}) EXPECT_EQ(fake_setup.destroyed[set], fake_setup.opened[set] ? 1 : 0) << set;
    for (const std::vector<DWORD>* asked : {&fake_setup.indices, &fake_setup.all_indices}) {
        for (std::size_t i = 0; i < asked->size(); ++i) {
            EXPECT_EQ((*asked)[i], i) << "indices are asked for in order, without gaps";
        }
    }
}

inline FakeSetup adapters(std::vector<FakeAdapter> list) {
    FakeSetup setup;
    setup.adapters = std::move(list);
    return setup;
}


// REG_MULTI_SZ data: each string with its terminator, and one more.
inline std::u16string multi_sz(std::initializer_list<std::u16string> strings) {
    std::u16string data;
    for (const std::u16string& s : strings) data += s + u'\0';
    return data + u'\0';
}

// Hardware IDs as Windows lists them for a PCI function.
inline std::u16string pci_ids(const std::u16string& ven_dev, const std::u16string& subsys) {
    return multi_sz({ven_dev + u"&SUBSYS_" + subsys + u"&REV_10", ven_dev + u"&SUBSYS_" + subsys,
                     ven_dev + u"&CC_028000", ven_dev + u"&CC_0280"});
}

inline const std::u16string ethernet_ids = pci_ids(u"PCI\\VEN_8086&DEV_15BC", u"229217AA");

inline FakeAdapter named(std::u16string description, std::u16string hardware_ids = ethernet_ids) {
    return {{description + u'\0', REG_SZ}, {hardware_ids, REG_MULTI_SZ}};
}

// A device of the set of every class: by default a card whose driver is not
// installed, which Windows files under Other devices with the bus driver's text.
inline FakeAdapter of_class(FakeClass setup_class, std::u16string hardware_ids,
                            std::u16string description = u"Network Controller") {
    FakeAdapter a = named(std::move(description), std::move(hardware_ids));
    a.setup_class = setup_class;
    return a;
}

inline FakeSetup with_others(std::vector<FakeAdapter> net, std::vector<FakeAdapter> others) {
    FakeSetup setup = adapters(std::move(net));
    setup.others = std::move(others);
    return setup;
}

inline FakeAdapter unreadable() {
    FakeAdapter a = named(u"");
    a.description.error = ERROR_INVALID_DATA;
    return a;
}

}  // namespace check_run
