// The Windows enumeration over the double of the Setup API, through the check
// run: what it makes of each stored description and hardware ID list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check_run_harness.h"
#ifndef _WIN32
#include "ends_within.h"
#endif

namespace {

using namespace check_run;
using namespace std::string_literals;

// The default fill adds length without adding a word of its own to match.
std::u16string units(std::size_t count, char16_t fill = u'x') { return std::u16string(count, fill); }

// The 1024-byte buffer: 511 units and a terminator fit; 512 do not.
TEST(WindowsDescription, HoldsFiveHundredElevenUnitsAndATerminator) {
    std::u16string fits = u"Intel 9462 " + units(500);
    Outcome run = run_over({"/v"}, adapters({named(fits)}));
    EXPECT_EQ(run.output, verbose_listing + "#1: Intel 9462 " + std::string(500, 'x') +
                              "\nBlacklisted device (Intel, 9462) detected.\n0");

    run = run_over({"/v"}, adapters({named(u"Intel 9462 " + units(501))}));
    EXPECT_EQ(run.output, verbose_listing + property_failed + "0");
    expect_clean_use_of_the_api(fake_setup);
}

// A description stored as `data`, of `type`, unterminated unless data ends in
// NUL; `bytes` of it when that is fewer.
FakeAdapter stored(std::u16string data, DWORD type = REG_SZ, std::size_t bytes = std::u16string::npos) {
    // named supplies the rest of the adapter; its description is then replaced whole, with
    // ERROR_SUCCESS, so that what a test sees comes from the data, the type and the size and not
    // from a failing call.
    FakeAdapter a = named(u"");
    a.description = {std::move(data), type, ERROR_SUCCESS, bytes};
    return a;
}

// All 1024 bytes stored: a terminator as the last unit fits; a NUL one unit
// before it hides the unit after it, and the read fails.
TEST(WindowsDescription, AFullBufferEndsInItsTerminatorAlone) {
    std::u16string words = u"Intel 9462 ";
    FakeAdapter last = stored(words + units(511 - words.size()) + u'\0');
    ASSERT_EQ(last.description.data.size(), 512u);
    Outcome run = run_over({"/v"}, adapters({last}));
    EXPECT_EQ(run.output, verbose_listing + "#1: Intel 9462 " + std::string(500, 'x') + "\nBlacklisted device (Intel, 9462) detected.\n0");
    for (std::size_t at : {std::size_t{510}, std::size_t{509}, std::size_t{11}}) {
        std::u16string data = words + units(512 - words.size());
        data[at] = u'\0';
        run = run_over({"/v"}, adapters({stored(data)}));
        EXPECT_EQ(run.output, verbose_listing + property_failed + "0") << "a NUL at unit " << at;
    }
}

// Stored data may lack a terminator; filling the buffer without one means it did not fit.
TEST(WindowsDescription, UnterminatedFullBufferIsAFailedRead) {
    FakeAdapter full = stored(u"Realtek RTL8821CE " + units(512 - 18));
    ASSERT_EQ(full.description.data.size() * 2, 1024u);
    Outcome run = run_over({"/v"}, adapters({full, named(u"Intel 9462")}));
    EXPECT_EQ(run.output, verbose_listing + property_failed + "0");
    EXPECT_EQ(run.status, 0);
}

// Each read starts from a cleared buffer, all of it: no tail of an earlier,
// longer description.
TEST(WindowsDescription, ShortUnterminatedAfterLongCarriesNoTail) {
    Outcome run = run_over({"/v"}, adapters({named(u"A much longer description"), stored(u"Short")}));
    EXPECT_EQ(run.output, verbose_listing + "#1: A much longer description\n#2: Short\nSuccess\n1");
    run = run_over({"/v"}, adapters({named(units(510, u'a')), stored(units(300, u'b'))}));
    EXPECT_EQ(run.output, verbose_listing + "#1: " + std::string(510, 'a') + "\n#2: " + std::string(300, 'b') +
                              "\nSuccess\n1");
}

// Only string data is a description, and all of it must reach the match: a NUL
// before its end would hide the words after it.
TEST(WindowsDescription, OnlyWholeStringDataIsADescription) {
    const std::u16string multi = u"Network adapter\0Intel(R) Wireless-AC 9462\0"s;
    struct TypeCase {
        const char* name;
        FakeAdapter adapter;
        std::string output;
    };
    const std::vector<TypeCase> cases = {
        {"REG_SZ", stored(u"Clean\0"s), "#1: Clean\nSuccess\n1"},
        {"REG_EXPAND_SZ", stored(u"Clean\0"s, REG_EXPAND_SZ), "#1: Clean\nSuccess\n1"},
        {"unterminated REG_SZ", stored(u"Clean"), "#1: Clean\nSuccess\n1"},
        {"REG_MULTI_SZ", stored(multi + u'\0', REG_MULTI_SZ), property_failed + "0"},
        {"REG_SZ with a NUL inside", stored(multi), property_failed + "0"},
        {"REG_SZ with two terminators", stored(u"Clean\0\0"s), property_failed + "0"},
        {"REG_DWORD", stored(u"\x0001\x0000"s, REG_DWORD), property_failed + "0"},
        {"REG_BINARY", stored(u"Clean\0"s, REG_BINARY), property_failed + "0"},
        {"an odd size: the last half unit", stored(u"Clean"s, REG_SZ, 9), "#1: Clean\nSuccess\n1"},
        {"an odd size: the terminator's half", stored(u"Clean\0"s, REG_SZ, 11), "#1: Clean\nSuccess\n1"},
        {"an odd size: a NUL before the last half unit", stored(u"Clean\0x"s, REG_SZ, 13), property_failed + "0"},
        {"an empty string", stored(u"\0"s), property_failed + "0"},
        {"no data", stored(u""), property_failed + "0"},
    };
    for (const TypeCase& c : cases) {
        Outcome run = run_over({"/v"}, adapters({c.adapter}));
        EXPECT_EQ(run.output, verbose_listing + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
}

// A description that drivers word without the model, on IDs that are a known
// variant of it: the IDs decide, and the trace shows them.
const std::u16string realtek_8821ce_ids = pci_ids(u"PCI\\VEN_10EC&DEV_C821", u"304A1A3B");
// Ends in the verdict digit, so it can only close an expected output: the run stops at the
// detection and later adapters leave no line. The IDs are printed in upper case whatever the case
// of the stored strings.
const std::string by_ids_realtek = "Hardware ID: PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B\n"
                                   "Blacklisted device (Realtek, RTL8821CE) detected.\n0";


// Makes a property by itself, to be put in an adapter's hardware_ids. The type has no default,
// because the type is often the very thing under test.
FakeProperty stored_ids(std::u16string data, DWORD type, DWORD error = ERROR_SUCCESS,
                        std::size_t bytes = std::u16string::npos) {
    return {std::move(data), type, error, bytes};
}

// A description is read before the hardware IDs: where both fail, the line
// names the description's property.
TEST(WindowsHardwareIds, WhereBothPropertiesFailTheDescriptionIsNamed) {
    FakeAdapter both = unreadable();
    both.hardware_ids.error = ERROR_INVALID_DATA;
    Outcome run = run_over({"/v"}, adapters({both}));
    EXPECT_EQ(run.output, verbose_listing + property_failed + "0");
    FakeAdapter ids_only = named(u"Network adapter");
    ids_only.hardware_ids.error = ERROR_INVALID_DATA;
    run = run_over({"/v"}, adapters({ids_only}));
    EXPECT_EQ(run.output, verbose_listing + ids_failed + "0");
}

// The hardware IDs are read whole or not at all: every string a PCI hardware ID
// of one device, in either case, the list ended by its two terminators.
TEST(WindowsHardwareIds, OnlyAWholeListOfPciIdsIsRead) {
    const std::u16string id = u"PCI\\VEN_10EC&DEV_C821";
    const std::u16string whole = id + u"&SUBSYS_304A1A3B";  // where another fault is the one tested
    struct ListCase {
        const char* name;
        FakeProperty ids;
        std::string output;  // after the adapter's line, or the whole trace after the listing
    };
    const std::string shown = "#1: Network adapter\n";
    const std::vector<ListCase> cases = {
        {"as Windows lists them", stored_ids(realtek_8821ce_ids, REG_MULTI_SZ), shown + by_ids_realtek},
        {"lower case", stored_ids(multi_sz({u"pci\\ven_10ec&dev_c821&subsys_304a1a3b"}), REG_MULTI_SZ),
         shown + by_ids_realtek},
        // Windows lists a subsystem for every PCI function: a list without one is damaged.
        {"no subsystem", stored_ids(multi_sz({id + u"&CC_0280", id}), REG_MULTI_SZ), ids_failed + "0"},
        {"the subsystem after another field",
         stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_A370&CC_0280&SUBSYS_02A48086"}), REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_02A48086\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"the subsystem last of several fields",
         stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_A370&REV_10&CC_0280&subsys_42a48086", u"PCI\\VEN_8086&DEV_A370"}),
                    REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_42A48086\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"two subsystems in one string",
         stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B&REV_00&SUBSYS_00348086"}), REG_MULTI_SZ), ids_failed + "0"},
        {"the same subsystem twice in one string",
         stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B&SUBSYS_304A1A3B"}), REG_MULTI_SZ), shown + by_ids_realtek},
        {"a subsystem with more digits", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B0"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"a subsystem's field further on, with more digits",
         stored_ids(multi_sz({id + u"&REV_00&SUBSYS_304A1A3BX"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a field that only begins like a subsystem's", stored_ids(multi_sz({id + u"&SUBSYSTEM_1&SUBSYS_304A1A3B"}),
                                                                    REG_MULTI_SZ), shown + by_ids_realtek},
        {"the subsystem of a later string",
         stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_A370&CC_0280", u"PCI\\VEN_8086&DEV_A370&SUBSYS_42A48086"}), REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_42A48086\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"odd size, the last half unit cleared", stored_ids(realtek_8821ce_ids, REG_MULTI_SZ, ERROR_SUCCESS,
                                                   realtek_8821ce_ids.size() * 2 - 1),
         shown + by_ids_realtek},
        {"every hex digit, upper case",
         stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_A0F0&SUBSYS_02A4FFFF", u"PCI\\VEN_8086&DEV_A0F0"}), REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_8086&DEV_A0F0&SUBSYS_02A4FFFF\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"every hex digit, lower case",
         stored_ids(multi_sz({u"pci\\ven_8086&dev_a0f0&subsys_02a4abcd", u"pci\\ven_8086&dev_a0f0&cc_0280"}), REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_8086&DEV_A0F0&SUBSYS_02A4ABCD\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"the call fails", stored_ids(realtek_8821ce_ids, REG_MULTI_SZ, ERROR_INVALID_DATA), ids_failed + "0"},
        {"another first letter", stored_ids(multi_sz({u"XCI\\VEN_10EC&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"another letter in the bus", stored_ids(multi_sz({u"PCX\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"a slash for the backslash", stored_ids(multi_sz({u"PCI/VEN_10EC&DEV_C821&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"another letter in VEN_", stored_ids(multi_sz({u"PCI\\XEN_10EC&DEV_C821&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"no underscore after VEN", stored_ids(multi_sz({u"PCI\\VEN10EC&DEV_C821&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"the bus alone", stored_ids(multi_sz({u"PCI"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a letter short of PCI\\VEN_", stored_ids(multi_sz({u"PCI\\VEN"}), REG_MULTI_SZ), ids_failed + "0"},
        {"another letter in DEV_", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEX_C821&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"another letter in SUBSYS_", stored_ids(multi_sz({id + u"&SUBSYX_304A1A3B"}), REG_MULTI_SZ), ids_failed + "0"},
        {"another separator", stored_ids(multi_sz({u"PCI\\VEN_10EC+DEV_C821", whole}), REG_MULTI_SZ), ids_failed + "0"},
        {"no vendor digits", stored_ids(multi_sz({u"PCI\\VEN_&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"no device digits", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEV_"}), REG_MULTI_SZ), ids_failed + "0"},
        {"no subsystem digits", stored_ids(multi_sz({id + u"&SUBSYS_"}), REG_MULTI_SZ), ids_failed + "0"},
        {"REG_SZ", stored_ids(id + u"\0"s, REG_SZ), ids_failed + "0"},
        {"REG_BINARY", stored_ids(realtek_8821ce_ids, REG_BINARY), ids_failed + "0"},
        {"one terminator", stored_ids(whole + u"\0"s, REG_MULTI_SZ), ids_failed + "0"},
        {"no terminator", stored_ids(whole, REG_MULTI_SZ), ids_failed + "0"},
        {"cut in the last terminator", stored_ids(realtek_8821ce_ids, REG_MULTI_SZ, ERROR_SUCCESS,
                                        realtek_8821ce_ids.size() * 2 - 2),
         ids_failed + "0"},
        {"an empty list", stored_ids(u"\0\0"s, REG_MULTI_SZ), ids_failed + "0"},
        {"no data", stored_ids(u"", REG_MULTI_SZ), ids_failed + "0"},
        {"an empty string before the end", stored_ids(whole + u"\0\0"s + whole + u"\0\0"s, REG_MULTI_SZ), ids_failed + "0"},
        {"not a PCI id", stored_ids(multi_sz({u"USB\\VID_0BDA&PID_C820"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a later string not a PCI id", stored_ids(multi_sz({whole, u"ACPI\\PNP0C0A"}), REG_MULTI_SZ), ids_failed + "0"},
        {"bad hex digit", stored_ids(multi_sz({u"PCI\\VEN_10EG&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"three digits", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEV_C82", whole}), REG_MULTI_SZ), ids_failed + "0"},
        {"five digits", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEV_C8210", whole}), REG_MULTI_SZ), ids_failed + "0"},
        {"a short subsystem", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a short subsystem beside a whole one",
         stored_ids(multi_sz({id + u"&SUBSYS_304A1A3", id + u"&SUBSYS_304A1A3B"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a bad subsystem digit beside a whole one",
         stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B", id + u"&SUBSYS_304A1A3G"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a bad subsystem digit", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3G"}), REG_MULTI_SZ), ids_failed + "0"},
        {"strings of two devices", stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_15BC&SUBSYS_304A1A3B", whole}), REG_MULTI_SZ), ids_failed + "0"},
        {"strings of two vendors", stored_ids(multi_sz({whole, u"PCI\\VEN_10ED&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"strings of two device ids", stored_ids(multi_sz({whole, u"PCI\\VEN_10EC&DEV_C822"}), REG_MULTI_SZ), ids_failed + "0"},
        {"the subsystem of the third string",
         stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_A370&CC_0280", u"PCI\\VEN_8086&DEV_A370",
                              u"PCI\\VEN_8086&DEV_A370&SUBSYS_42A48086"}), REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_42A48086\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"two subsystems apart", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B", id, id + u"&SUBSYS_304A1A3C"}),
                                              REG_MULTI_SZ), ids_failed + "0"},
        {"two subvendors", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B", id + u"&SUBSYS_304A1A3C"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"two subdevices", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3B", id + u"&SUBSYS_304B1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"a last string without its terminators", stored_ids(whole + u"\0X"s, REG_MULTI_SZ), ids_failed + "0"},
        {"two subsystems", stored_ids(multi_sz({id + u"&SUBSYS_00000000", id + u"&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"longer than a description, without a subsystem", stored_ids(multi_sz({id + u"&" + units(520)}), REG_MULTI_SZ),
         ids_failed + "0"},
    };
    for (const ListCase& c : cases) {
        FakeAdapter adapter = named(u"Network adapter");
        adapter.hardware_ids = c.ids;
        Outcome run = run_over({"/v"}, adapters({adapter, named(u"Intel(R) Wireless-AC 9462")}));
        EXPECT_EQ(run.output, verbose_listing + c.output) << c.name;
        EXPECT_EQ(run.status, 0) << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
}

// A list of hardware IDs is read at the size the platform reports, whatever
// the description's buffer holds, up to 64 KiB.
TEST(WindowsHardwareIds, ALongListIsReadAtItsOwnSize) {
    // The usual four strings, then one of the same device with a long field, to `units` in all.
    auto long_list = [](const std::u16string& ven_dev, const std::u16string& subsys, std::size_t units) {
        std::u16string list = pci_ids(ven_dev, subsys);
        list.pop_back();
        std::size_t field = units - list.size() - ven_dev.size() - 3;  // '&', and two terminators
        return list + ven_dev + u"&" + std::u16string(field, u'Y') + u'\0' + u'\0';
    };
    const std::u16string i219 = u"PCI\\VEN_8086&DEV_15BC", realtek = u"PCI\\VEN_10EC&DEV_C821";
    struct SizeCase {
        const char* name;
        std::u16string ids;
        std::string output;  // after the listing and the adapter's line
    };
    const std::vector<SizeCase> cases = {
        {"about 2000 units, clean", long_list(i219, u"229217AA", 2000), "Success\n1"},
        {"about 4000 units, an RTL8821CE", long_list(realtek, u"304A1A3B", 4000), by_ids_realtek},
        {"exactly 64 KiB", long_list(realtek, u"304A1A3B", 32768), by_ids_realtek},
    };
    ASSERT_EQ(cases[2].ids.size(), 32768u);
    for (const SizeCase& c : cases) {
        ASSERT_GT(c.ids.size(), 512u) << c.name;
        Outcome run = run_over({"/v"}, adapters({named(u"Network adapter", c.ids)}));
        EXPECT_EQ(run.output, verbose_listing + "#1: Network adapter\n" + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
    // An odd size is read at its own size too, its last half unit cleared, as a short list is.
    FakeAdapter odd_long = named(u"Network adapter", long_list(realtek, u"304A1A3B", 2000));
    odd_long.hardware_ids.bytes = 2000 * 2 - 1;
    Outcome odd_run = run_over({"/v"}, adapters({odd_long}));
    EXPECT_EQ(odd_run.output, verbose_listing + "#1: Network adapter\n" + by_ids_realtek);
    expect_clean_use_of_the_api(fake_setup);
    // One unit more than the bound, or one byte: fails closed, however clean it would read.
    std::u16string past = long_list(i219, u"229217AA", 32769);
    ASSERT_EQ(past.size(), 32769u);
    FakeAdapter odd = named(u"Network adapter", past);
    odd.hardware_ids.bytes = 65537;
    FakeAdapter changing = named(u"Network adapter", long_list(i219, u"229217AA", 2000));
    changing.hardware_ids.later = long_list(i219, u"229217AA", 2500);
    const std::pair<const char*, FakeAdapter> refused[] = {
        {"a unit past the bound", named(u"Network adapter", past)},
        {"a byte past the bound", odd},
        {"a list that grows between its reads", changing},
    };
    for (const auto& [what, adapter] : refused) {
        Outcome run = run_over({"/v"}, adapters({adapter, named(u"Intel(R) Wireless-AC 9462")}));
        EXPECT_EQ(run.output, verbose_listing + ids_failed + "0") << what;
        expect_clean_use_of_the_api(fake_setup);
    }
}

// Cards without a driver: Windows files them under Other devices, or under no
// class. After the network class's adapters, every such device whose hardware
// IDs give PCI base class 02 is examined as an adapter is, numbered on.
TEST(WindowsWithoutDriver, NetworkControllersWithoutADriverAreExamined) {
    const FakeAdapter i219 = named(u"Intel(R) Ethernet Connection (7) I219-V");
    const std::u16string rtl8821ce = pci_ids(u"PCI\\VEN_10EC&DEV_C821", u"304A1A3B");
    const std::u16string wifi_9462 = pci_ids(u"PCI\\VEN_8086&DEV_A370", u"02A48086");
    const std::u16string ax200 = pci_ids(u"PCI\\VEN_8086&DEV_2723", u"00848086");
    const std::u16string usb = multi_sz({u"PCI\\VEN_8086&DEV_A36D&SUBSYS_72708086&REV_10", u"PCI\\VEN_8086&DEV_A36D&SUBSYS_72708086",
                                         u"PCI\\VEN_8086&DEV_A36D&CC_0C0330", u"PCI\\VEN_8086&DEV_A36D&CC_0C03"});
    const std::string first = "#1: Intel(R) Ethernet Connection (7) I219-V\n";
    const std::string realtek_by_ids = "#2: Network Controller\n" + by_ids_realtek;
    const std::string intel_by_ids = "#2: Network Controller\nHardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_02A48086\n"
                                     "Blacklisted device (Intel, 9462) detected.\n0";
    struct Case {
        const char* name;
        FakeSetup setup;
        std::string output;  // after the listing
    };
    FakeSetup enum_fails = with_others({i219}, {of_class(FakeClass::unknown, ax200)});
    enum_fails.others_enum_fails_at = 1;
    enum_fails.enum_error = 5;  // ERROR_ACCESS_DENIED
    FakeSetup all_open_fails = with_others({i219}, {of_class(FakeClass::unknown, rtl8821ce)});
    all_open_fails.all_classes_open_fails = true;
    FakeSetup net_open_fails = with_others({i219}, {of_class(FakeClass::unknown, rtl8821ce)});
    net_open_fails.open_fails = true;
    FakeAdapter no_description = of_class(FakeClass::unknown, rtl8821ce);
    no_description.description.error = ERROR_INVALID_DATA;
    FakeAdapter no_ids = of_class(FakeClass::unknown, rtl8821ce);
    no_ids.hardware_ids.error = ERROR_INVALID_DATA;
    const std::vector<Case> cases = {
        {"an RTL8821CE of Other devices", with_others({i219}, {of_class(FakeClass::unknown, rtl8821ce)}),
         first + realtek_by_ids},
        {"a 9462 of Other devices", with_others({i219}, {of_class(FakeClass::unknown, wifi_9462)}), first + intel_by_ids},
        {"an RTL8821CE of no class", with_others({i219}, {of_class(FakeClass::none, rtl8821ce)}), first + realtek_by_ids},
        {"an AX200 of Other devices", with_others({i219}, {of_class(FakeClass::unknown, ax200)}),
         first + "#2: Network Controller\nSuccess\n1"},
        {"alone, with no network class adapter", with_others({}, {of_class(FakeClass::unknown, rtl8821ce)}),
         "#1: Network Controller\n" + by_ids_realtek},
        {"by its words", with_others({i219}, {of_class(FakeClass::unknown, ax200, u"Realtek RTL8821CE")}),
         first + "#2: Realtek RTL8821CE\nBlacklisted device (Realtek, RTL8821CE) detected.\n0"},
        {"a USB controller of Other devices, whatever its words",
         with_others({i219}, {of_class(FakeClass::unknown, usb, u"Intel 9462")}), first + "Success\n1"},
        {"a device of base class 00, from before classes, whatever its words",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_A370&SUBSYS_02A48086&CC_000100"}),
                                       u"Intel 9462")}),
         first + "Success\n1"},
        {"a display device with a 9462's IDs and words",
         with_others({i219}, {of_class(FakeClass::display, wifi_9462, u"Intel 9462")}), first + "Success\n1"},
        {"a system device with an RTL8821CE's IDs",
         with_others({i219}, {of_class(FakeClass::system, rtl8821ce, u"Realtek RTL8821CE")}), first + "Success\n1"},
        {"a network class card in the set of every class is left to its own set",
         with_others({i219}, {of_class(FakeClass::net, rtl8821ce, u"Realtek RTL8821CE")}), first + "Success\n1"},
        {"numbered on after the network class's adapters, past devices that are none",
         with_others({i219, named(u"Realtek PCIe GbE Family Controller")},
                     {of_class(FakeClass::unknown, usb), of_class(FakeClass::display, wifi_9462),
                      of_class(FakeClass::unknown, ax200), of_class(FakeClass::none, usb),
                      of_class(FakeClass::unknown, rtl8821ce)}),
         first + "#2: Realtek PCIe GbE Family Controller\n#3: Network Controller\n#4: Network Controller\n" +
             by_ids_realtek},
        {"a clean card without a driver hides no other",
         with_others({}, {of_class(FakeClass::unknown, ax200), of_class(FakeClass::unknown, wifi_9462)}),
         "#1: Network Controller\n" + intel_by_ids},
        {"its description cannot be read", with_others({i219}, {no_description}), first + property_failed + "0"},
        {"its hardware IDs cannot be read", with_others({i219}, {no_ids}), first + ids_failed + "0"},
        {"its hardware IDs give no class",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B"}))}),
         first + ids_failed + "0"},
        {"its class fields disagree",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_2723&SUBSYS_00848086&CC_0C03",
                                                                     u"PCI\\VEN_8086&DEV_2723&CC_028000"}))}),
         first + ids_failed + "0"},
        {"a class field with five digits",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_2723&SUBSYS_00848086&CC_02800"}))}),
         first + ids_failed + "0"},
        {"a class field with no digits",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_2723&SUBSYS_00848086&CC_",
                                                                     u"PCI\\VEN_8086&DEV_2723&CC_0280"}))}),
         first + ids_failed + "0"},
        {"a class field's digits damaged past its base class",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_2723&SUBSYS_00848086&CC_02G0"}))}),
         first + ids_failed + "0"},
        {"a string without a class field after one with it",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_2723&SUBSYS_00848086&CC_0280",
                                                                     u"PCI\\VEN_8086&DEV_2723&SUBSYS_00848086"}))}),
         first + "#2: Network Controller\nSuccess\n1"},
        {"a string without a class field before one with it",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B",
                                                                     u"PCI\\VEN_10EC&DEV_C821&CC_0280"}))}),
         first + realtek_by_ids},
        {"a class whose GUID is Other devices' but its last byte",
         with_others({i219}, {of_class(FakeClass::unknown_but_last, wifi_9462, u"Intel 9462")}), first + "Success\n1"},
        {"a class whose GUID shares only its first byte with Other devices'",
         with_others({i219}, {of_class(FakeClass::unknown_first_only, wifi_9462, u"Intel 9462")}), first + "Success\n1"},
        {"a class field in lower case, two digits",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"pci\\ven_8086&dev_2723&subsys_00848086&cc_02"}))}),
         first + "#2: Network Controller\nSuccess\n1"},
        {"a device of another class whose list is damaged",
         with_others({i219}, {of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_A36D&CC_0C0330"}))}),
         first + ids_failed + "0"},
        {"the set of every class cannot list a member", enum_fails,
         first + "#2: Network Controller\nSetupDiEnumDeviceInfo() failed!\n0"},
        {"the set of every class cannot be opened", all_open_fails, "SetupDiGetClassDevs() failed!\n0"},
        {"the network class's set cannot be opened", net_open_fails, "SetupDiGetClassDevs() failed!\n0"},
    };
    for (const Case& c : cases) {
        Outcome run = run_over({"/v"}, c.setup);
        EXPECT_EQ(run.output, verbose_listing + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        expect_clean_use_of_the_api(c.setup);
        // The network class's set is asked for its members once each, and once for its end.
        if (!c.setup.open_fails && !c.setup.all_classes_open_fails) {
            EXPECT_EQ(fake_setup.indices.size(), c.setup.adapters.size() + 1) << c.name;
        }
        // Only a network controller without a driver is read in the set of
        // every class, and its IDs before its description.
        std::vector<const FakeAdapter*> all = all_classes(c.setup);
        for (const std::string& read : fake_setup.reads) {
            if (read.compare(0, 4, "all ") != 0) continue;
            std::size_t member = std::stoul(read.substr(4));
            ASSERT_LT(member, all.size()) << c.name;
            FakeClass setup_class = all[member]->setup_class;
            EXPECT_TRUE(setup_class == FakeClass::unknown || setup_class == FakeClass::none) << c.name << ": " << read;
            if (read.find("SPDRP_DEVICEDESC") != std::string::npos) {
                EXPECT_NE(std::find(fake_setup.reads.begin(), fake_setup.reads.end(),
                                    "all " + std::to_string(member) + " SPDRP_HARDWAREID"),
                          fake_setup.reads.end())
                    << c.name << ": " << read;
                EXPECT_NE(all[member]->hardware_ids.data, usb) << c.name << ": " << read;
            }
        }
    }
    Outcome quiet = run_over({}, with_others({i219}, {of_class(FakeClass::unknown, rtl8821ce)}));
    EXPECT_EQ(quiet.output, "0");
    EXPECT_EQ(quiet.status, 0);
}

// Damage beside a whole hardware ID refuses the list: a subsystem's field
// without its digits, a string without PCI\\VEN_, and a whole ID cut at each
// length, where a subsystem's field cut short is damage and any other cut
// leaves an ID and fields.
TEST(WindowsHardwareIds, DamageBesideAWholeIdRefusesTheList) {
    const std::u16string id = u"PCI\\VEN_10EC&DEV_C821", whole = id + u"&SUBSYS_304A1A3B";
    const std::string shown = "#1: Network adapter\n";
    struct Case {
        std::string name;
        std::vector<std::u16string> strings;
        bool read;
    };
    std::vector<Case> cases = {
        {"an empty subsystem field before a whole one", {id + u"&SUBSYS_", whole}, false},
        {"an empty subsystem field after a whole one", {whole, id + u"&SUBSYS_&REV_00"}, false},
        {"no PCI\\ before VEN_", {whole, u"VEN_10EC&DEV_C821&SUBSYS_304A1A3B"}, false},
        {"no bus before the backslash", {whole, u"\\VEN_10EC&DEV_C821"}, false},
        {"DEV_ without VEN_", {whole, u"PCI\\DEV_C821&SUBSYS_304A1A3B"}, false},
        {"a fifth digit of the device", {whole, id + u"0"}, false},
        // A refused string gives no IDs, not those of vendor 0000.
        {"no PCI\\ beside IDs of vendor 0000", {u"PCI\\VEN_0000&DEV_0000&SUBSYS_00000000", u"VEN_0000"}, false},
        {"a letter after the device, then a subsystem", {id + u"X&SUBSYS_304A1A3B", whole}, false},
        {"a whole ID first", {whole, id}, true},
    };
    const std::u16string full = whole + u"&REV_00";
    for (std::size_t length = 0; length <= full.size(); ++length) {
        std::u16string cut = full.substr(0, length);
        // An ID needs its vendor and device; a subsystem's field, eight digits.
        bool read = length >= id.size() && !(length >= id.size() + 8 && length < whole.size());
        cases.push_back({"cut at " + std::to_string(length) + ", then a whole one", {cut, whole}, read});
        cases.push_back({"a whole one, then cut at " + std::to_string(length), {whole, cut}, read});
    }
    for (const Case& c : cases) {
        std::u16string list;
        for (const std::u16string& string : c.strings) list += string + u'\0';
        FakeAdapter adapter = named(u"Network adapter", list + u'\0');
        Outcome run = run_over({"/v"}, adapters({adapter, named(u"Intel(R) Wireless-AC 9462")}));
        EXPECT_EQ(run.output, verbose_listing + (c.read ? shown + by_ids_realtek : ids_failed + "0")) << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
}

// An ID without one of its leading fields, whole, is refused, alone and with
// everything else in place: a clean card's, so that a reading that passed
// over the field would answer "1".
TEST(WindowsHardwareIds, AnIdWithoutOneOfItsLeadingFieldsIsRefused) {
    const std::pair<const char*, std::u16string> cases[] = {
        {"no PCI\\VEN_", u"8086&DEV_15BC&SUBSYS_229217AA"},
        {"no vendor digits", u"PCI\\VEN_&DEV_15BC&SUBSYS_229217AA"},
        {"no &DEV_", u"PCI\\VEN_808615BC&SUBSYS_229217AA"},
        {"no device digits", u"PCI\\VEN_8086&DEV_&SUBSYS_229217AA"},
    };
    for (const auto& [what, id] : cases) {
        Outcome run = run_over({"/v"}, adapters({named(u"Intel(R) Ethernet Connection (7) I219-V", multi_sz({id}))}));
        EXPECT_EQ(run.output, verbose_listing + ids_failed + "0") << what;
        EXPECT_EQ(run.status, 0) << what;
        expect_clean_use_of_the_api(fake_setup);
    }
    Outcome whole = run_over(
        {"/v"}, adapters({named(u"Intel(R) Ethernet Connection (7) I219-V", multi_sz({u"PCI\\VEN_8086&DEV_15BC&SUBSYS_229217AA"}))}));
    EXPECT_EQ(whole.output, verbose_listing + "#1: Intel(R) Ethernet Connection (7) I219-V\nSuccess\n1");
}

#ifndef _WIN32
// A list of hardware IDs is read to its end, whole or damaged.
TEST(WindowsHardwareIds, ReadingAListEnds) {
    for (const std::u16string& list :
         {realtek_8821ce_ids, multi_sz({u"PCI\\VEN_10EC&DEV_C821&&&&", u"PCI\\VEN_10EC"}), std::u16string(u"\0\0\0", 3),
          multi_sz({u"PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B", u"PCI\\VEN_10EC&DEV_C8", u"PCI\\VEN_10EC&DEV_C821"})}) {
        EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] { run_over({"/v"}, adapters({named(u"Adapter", list)})); }));
    }
}

// The set of every class is read to its end past the devices it does not examine.
TEST(WindowsWithoutDriver, ReadingTheSetOfEveryClassEnds) {
    FakeAdapter display = of_class(FakeClass::display, pci_ids(u"PCI\\VEN_8086&DEV_A370", u"02A48086"));
    FakeAdapter usb = of_class(FakeClass::unknown, multi_sz({u"PCI\\VEN_8086&DEV_A36D&SUBSYS_72708086&CC_0C0330"}));
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] { run_over({"/v"}, with_others({}, {display, usb, display})); }));
}
#endif

}  // namespace
