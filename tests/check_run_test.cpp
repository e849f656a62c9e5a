// The whole check run, from the command line to the verdict, over the test
// double of the Setup API: whole outputs and exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setupapi_double.h"
#include "trace.h"

int run_adapter_check(int argc, char** argv);  // the program's main, linked in under this name

namespace {

const std::string listing =
    "verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n";
const std::string property_failed = "SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\n";
const std::string ids_failed = "SetupDiGetDeviceRegistryProperty(SPDRP_HARDWAREID) failed!\n";

struct Outcome {
    std::string output;
    int status;
};

Outcome run_check(std::vector<std::string> args, const FakeSetup& setup) {
    fake_setup = setup;
    verbose_mode = false;
    args.insert(args.begin(), "adapter_check");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int status = run_adapter_check(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    return {testing::internal::GetCapturedStdout(), status};
}

// What every run must keep to, whatever its end.
void expect_clean_use_of_the_api(const FakeSetup& setup) {
    EXPECT_TRUE(fake_setup.misuse.empty()) << fake_setup.misuse.front();
    EXPECT_EQ(fake_setup.opens, 1);
    EXPECT_EQ(fake_setup.destroys, setup.open_fails ? 0 : 1);
    for (std::size_t i = 0; i < fake_setup.indices.size(); ++i) {
        EXPECT_EQ(fake_setup.indices[i], i) << "indices are asked for in order, without gaps";
    }
}

FakeSetup adapters(std::vector<FakeAdapter> list) {
    FakeSetup setup;
    setup.adapters = std::move(list);
    return setup;
}

using namespace std::string_literals;

// REG_MULTI_SZ data: each string with its terminator, and one more.
std::u16string multi_sz(std::initializer_list<std::u16string> strings) {
    std::u16string data;
    for (const std::u16string& s : strings) data += s + u'\0';
    return data + u'\0';
}

// Hardware IDs as Windows lists them for a PCI function.
std::u16string pci_ids(const std::u16string& ven_dev, const std::u16string& subsys) {
    return multi_sz({ven_dev + u"&SUBSYS_" + subsys + u"&REV_10", ven_dev + u"&SUBSYS_" + subsys,
                     ven_dev + u"&CC_028000", ven_dev + u"&CC_0280"});
}

const std::u16string ethernet_ids = pci_ids(u"PCI\\VEN_8086&DEV_15BC", u"229217AA");

FakeAdapter named(std::u16string description, std::u16string hardware_ids = ethernet_ids) {
    return {{description + u'\0', REG_SZ}, {hardware_ids, REG_MULTI_SZ}};
}

FakeAdapter unreadable() {
    FakeAdapter a = named(u"");
    a.description.error = ERROR_INVALID_DATA;
    return a;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    FakeSetup setup;
    std::string output;
    int status;
    std::size_t adapters_asked;  // how many indices were enumerated
};

FakeSetup open_fails() {
    FakeSetup setup;
    setup.open_fails = true;
    return setup;
}

FakeSetup enum_fails_at(DWORD index, std::vector<FakeAdapter> list) {
    FakeSetup setup = adapters(std::move(list));
    setup.enum_fails_at = index;
    setup.enum_error = 5;  // ERROR_ACCESS_DENIED
    return setup;
}

const Case cases[] = {
    {"quiet_clean", {}, adapters({named(u"Realtek PCIe GbE Family Controller")}), "1", 1, 2},
    {"quiet_blacklisted", {}, adapters({named(u"Intel(R) Wireless-AC 9462")}), "0", 0, 1},
    {"quiet_no_adapters", {}, adapters({}), "1", 1, 1},
    {"verbose_no_adapters", {"/v"}, adapters({}), listing + "Success\n1", 1, 1},
    {"verbose_two_clean", {"/v"},
     adapters({named(u"Realtek PCIe GbE Family Controller"), named(u"Intel(R) Ethernet I219-V")}),
     listing + "#1: Realtek PCIe GbE Family Controller\n#2: Intel(R) Ethernet I219-V\nSuccess\n1", 1, 3},
    {"intel_9462", {"/v"}, adapters({named(u"Intel(R) Wireless-AC 9462")}),
     listing + "#1: Intel(R) Wireless-AC 9462\nBlacklisted device (Intel, 9462) detected.\n0", 0, 1},
    {"realtek_after_clean", {"/v"},
     adapters({named(u"Intel(R) Ethernet I219-V"),
               named(u"Realtek RTL8821CE 802.11ac PCIe Adapter")}),
     listing + "#1: Intel(R) Ethernet I219-V\n#2: Realtek RTL8821CE 802.11ac PCIe Adapter\n"
               "Blacklisted device (Realtek, RTL8821CE) detected.\n0", 0, 2},
    {"both_entries_reported_as_the_first", {"/v"},
     adapters({named(u"Realtek RTL8821CE and Intel 9462 combo")}),
     listing + "#1: Realtek RTL8821CE and Intel 9462 combo\n"
               "Blacklisted device (Intel, 9462) detected.\n0", 0, 1},
    {"first_matching_adapter_decides", {"/v"},
     adapters({named(u"RTL8821CE by Realtek"), named(u"Intel 9462")}),
     listing + "#1: RTL8821CE by Realtek\nBlacklisted device (Realtek, RTL8821CE) detected.\n0", 0, 1},
    {"near_misses_do_not_match", {"/v"},
     adapters({named(u"Wireless-AC 9462"), named(u"intel(R) Wireless-AC 9462"),
               named(u"REALTEK RTL8821CE"), named(u"RTL8821CE 802.11ac")}),
     listing + "#1: Wireless-AC 9462\n#2: intel(R) Wireless-AC 9462\n#3: REALTEK RTL8821CE\n"
               "#4: RTL8821CE 802.11ac\nSuccess\n1", 1, 5},
    {"model_inside_a_longer_word", {"/v"}, adapters({named(u"xRTL8821CEv2 from Realtek")}),
     listing + "#1: xRTL8821CEv2 from Realtek\nBlacklisted device (Realtek, RTL8821CE) detected.\n0",
     0, 1},
    {"open_fails", {"/v"}, open_fails(), listing + "SetupDiGetClassDevs() failed!\n0", 0, 0},
    {"open_fails_quiet", {}, open_fails(), "0", 0, 0},
    {"unreadable_description_stops_the_scan", {"/v"},
     adapters({unreadable(), named(u"Intel(R) Wireless-AC 9462")}),
     listing + property_failed + "0", 0, 1},
    {"unreadable_description_after_clean", {},
     adapters({named(u"Intel(R) Ethernet I219-V"), unreadable()}), "0", 0, 2},
    {"enumeration_fails", {"/v"}, enum_fails_at(1, {named(u"Intel(R) Ethernet I219-V")}),
     listing + "#1: Intel(R) Ethernet I219-V\nSetupDiEnumDeviceInfo() failed!\n0", 0, 2},
    {"enumeration_fails_quiet", {}, enum_fails_at(0, {}), "0", 0, 1},
    {"trace_numbers_from_one", {"/v"},
     adapters({named(u"a"), named(u"b"), named(u"c"), named(u"d"), named(u"e"), named(u"f"),
               named(u"g"), named(u"h"), named(u"i"), named(u"j")}),
     listing + "#1: a\n#2: b\n#3: c\n#4: d\n#5: e\n#6: f\n#7: g\n#8: h\n#9: i\n#10: j\nSuccess\n1",
     1, 11},
    {"description_is_not_a_format", {"/v"}, adapters({named(u"100% %s %d")}),
     listing + "#1: 100% %s %d\nSuccess\n1", 1, 2},
    {"non_ascii_as_utf8", {"/v"},
     adapters({named(u"Caf\u00e9 \u03a9 \u20ac \U0001d11e"), named(u"lone \xd800 \xdc00.")}),
     listing + "#1: Caf\xc3\xa9 \xce\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e\n"
               "#2: lone \xef\xbf\xbd \xef\xbf\xbd.\nSuccess\n1", 1, 3},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckRun : public testing::TestWithParam<Case> {};

TEST_P(CheckRun, WritesTheWholeOutputAndExitStatus) {
    const Case& c = GetParam();
    Outcome run = run_check(c.args, c.setup);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output.back() - '0', run.status) << "the verdict is the exit status";
    EXPECT_EQ(fake_setup.indices.size(), c.adapters_asked);
    expect_clean_use_of_the_api(c.setup);
}

INSTANTIATE_TEST_SUITE_P(Ends, CheckRun, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only "/v" exactly, as the first argument, turns the trace on.
TEST(CheckRunOptions, OnlyAnExactFirstSlashVIsVerbose) {
    const std::vector<std::vector<std::string>> quiet = {
        {}, {"/V"}, {"-v"}, {"/v "}, {"/vv"}, {"v"}, {""}, {"x", "/v"}, {"/verbose"}};
    for (const auto& args : quiet) {
        Outcome run = run_check(args, adapters({named(u"Intel(R) Ethernet I219-V")}));
        EXPECT_EQ(run.output, "1") << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.status, 1);
    }
    Outcome run = run_check({"/v", "ignored", "/V"}, adapters({}));
    EXPECT_EQ(run.output, listing + "Success\n1");
}

std::u16string units(std::size_t count, char16_t fill = u'x') { return std::u16string(count, fill); }

// The 1024-byte buffer: 511 units and a terminator fit; 512 do not.
TEST(CheckRunDescriptionBuffer, HoldsFiveHundredElevenUnitsAndATerminator) {
    std::u16string fits = u"Intel 9462 " + units(500);
    Outcome run = run_check({"/v"}, adapters({named(fits)}));
    EXPECT_EQ(run.output, listing + "#1: Intel 9462 " + std::string(500, 'x') +
                              "\nBlacklisted device (Intel, 9462) detected.\n0");

    run = run_check({"/v"}, adapters({named(u"Intel 9462 " + units(501))}));
    EXPECT_EQ(run.output, listing + property_failed + "0");
    expect_clean_use_of_the_api(fake_setup);
}

// A description stored as `data`, of `type`, unterminated unless data ends in
// NUL; `bytes` of it when that is fewer.
FakeAdapter stored(std::u16string data, DWORD type = REG_SZ, std::size_t bytes = std::u16string::npos) {
    FakeAdapter a = named(u"");
    a.description = {std::move(data), type, ERROR_SUCCESS, bytes};
    return a;
}

// Stored data may lack a terminator; filling the buffer without one means it did not fit.
TEST(CheckRunDescriptionBuffer, UnterminatedFullBufferIsAFailedRead) {
    FakeAdapter full = stored(u"Realtek RTL8821CE " + units(512 - 18));
    ASSERT_EQ(full.description.data.size() * 2, 1024u);
    Outcome run = run_check({"/v"}, adapters({full, named(u"Intel 9462")}));
    EXPECT_EQ(run.output, listing + property_failed + "0");
    EXPECT_EQ(run.status, 0);
}

// Each read starts from a cleared buffer, all of it: no tail of an earlier,
// longer description.
TEST(CheckRunDescriptionBuffer, ShortUnterminatedAfterLongCarriesNoTail) {
    Outcome run = run_check({"/v"}, adapters({named(u"A much longer description"), stored(u"Short")}));
    EXPECT_EQ(run.output, listing + "#1: A much longer description\n#2: Short\nSuccess\n1");
    run = run_check({"/v"}, adapters({named(units(510, u'a')), stored(units(300, u'b'))}));
    EXPECT_EQ(run.output, listing + "#1: " + std::string(510, 'a') + "\n#2: " + std::string(300, 'b') +
                              "\nSuccess\n1");
}

// Only string data is a description, and all of it must reach the match: a NUL
// before its end would hide the words after it.
TEST(CheckRunDescriptionBuffer, OnlyWholeStringDataIsADescription) {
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
        Outcome run = run_check({"/v"}, adapters({c.adapter}));
        EXPECT_EQ(run.output, listing + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
}

// A description that drivers word without the model, on IDs that are a known
// variant of it: the IDs decide, and the trace shows them.
const std::u16string realtek_8821ce_ids = pci_ids(u"PCI\\VEN_10EC&DEV_C821", u"304A1A3B");
const std::string by_ids_realtek = "Hardware ID: PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B\n"
                                   "Blacklisted device (Realtek, RTL8821CE) detected.\n0";

TEST(CheckRunHardwareIds, KnownVariantsMatchWhateverTheDescriptionSays) {
    const std::u16string wording = u"Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC";
    const std::string shown = "#1: Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC\n";
    const std::u16string intel_9462_ids = pci_ids(u"PCI\\VEN_8086&DEV_A370", u"02A41A56");
    struct IdCase {
        const char* name;
        std::vector<FakeAdapter> adapters;
        std::string output;
    };
    const std::vector<IdCase> cases = {
        {"realtek by ids", {named(wording, realtek_8821ce_ids)}, shown + by_ids_realtek},
        {"intel by ids, any subvendor", {named(u"Intel(R) Wireless-AC 9560", intel_9462_ids)},
         "#1: Intel(R) Wireless-AC 9560\nHardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_02A41A56\n"
         "Blacklisted device (Intel, 9462) detected.\n0"},
        {"words and ids: no hardware id line", {named(u"Realtek RTL8821CE", realtek_8821ce_ids)},
         "#1: Realtek RTL8821CE\nBlacklisted device (Realtek, RTL8821CE) detected.\n0"},
        {"the first entry in list order decides, by either rule",
         {named(u"Realtek RTL8821CE", intel_9462_ids)},
         "#1: Realtek RTL8821CE\nHardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_02A41A56\n"
         "Blacklisted device (Intel, 9462) detected.\n0"},
        {"other ids of a blacklisted device pass",
         {named(u"Intel(R) Wireless-AC 9560", pci_ids(u"PCI\\VEN_8086&DEV_A370", u"00348086")),
          named(wording, pci_ids(u"PCI\\VEN_10EC&DEV_C822", u"304A1A3B"))},
         "#1: Intel(R) Wireless-AC 9560\n#2: Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC\nSuccess\n1"},
        {"a later adapter by ids", {named(u"Intel(R) Ethernet I219-V"), named(wording, realtek_8821ce_ids)},
         "#1: Intel(R) Ethernet I219-V\n#2: Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC\n" + by_ids_realtek},
    };
    for (const IdCase& c : cases) {
        Outcome run = run_check({"/v"}, adapters(c.adapters));
        EXPECT_EQ(run.output, listing + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
    Outcome quiet = run_check({}, adapters({named(wording, realtek_8821ce_ids)}));
    EXPECT_EQ(quiet.output, "0");
    EXPECT_EQ(quiet.status, 0);
}

FakeProperty stored_ids(std::u16string data, DWORD type, DWORD error = ERROR_SUCCESS,
                        std::size_t bytes = std::u16string::npos) {
    return {std::move(data), type, error, bytes};
}

// The hardware IDs are read whole or not at all: every string a PCI hardware ID
// of one device, in either case, the list ended by its two terminators.
TEST(CheckRunHardwareIds, OnlyAWholeListOfPciIdsIsRead) {
    const std::u16string id = u"PCI\\VEN_10EC&DEV_C821";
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
        {"no subsystem", stored_ids(multi_sz({id + u"&CC_0280", id}), REG_MULTI_SZ),
         shown + "Hardware ID: PCI\\VEN_10EC&DEV_C821\nBlacklisted device (Realtek, RTL8821CE) detected.\n0"},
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
        {"another separator", stored_ids(multi_sz({u"PCI\\VEN_10EC+DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"no vendor digits", stored_ids(multi_sz({u"PCI\\VEN_&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"no device digits", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEV_"}), REG_MULTI_SZ), ids_failed + "0"},
        {"no subsystem digits", stored_ids(multi_sz({id + u"&SUBSYS_"}), REG_MULTI_SZ), ids_failed + "0"},
        {"REG_SZ", stored_ids(id + u"\0"s, REG_SZ), ids_failed + "0"},
        {"REG_BINARY", stored_ids(realtek_8821ce_ids, REG_BINARY), ids_failed + "0"},
        {"one terminator", stored_ids(id + u"\0"s, REG_MULTI_SZ), ids_failed + "0"},
        {"no terminator", stored_ids(id, REG_MULTI_SZ), ids_failed + "0"},
        {"cut in the last terminator", stored_ids(realtek_8821ce_ids, REG_MULTI_SZ, ERROR_SUCCESS,
                                        realtek_8821ce_ids.size() * 2 - 2),
         ids_failed + "0"},
        {"an empty list", stored_ids(u"\0\0"s, REG_MULTI_SZ), ids_failed + "0"},
        {"no data", stored_ids(u"", REG_MULTI_SZ), ids_failed + "0"},
        {"an empty string before the end", stored_ids(id + u"\0\0"s + id + u"\0\0"s, REG_MULTI_SZ), ids_failed + "0"},
        {"not a PCI id", stored_ids(multi_sz({u"USB\\VID_0BDA&PID_C820"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a later string not a PCI id", stored_ids(multi_sz({id, u"ACPI\\PNP0C0A"}), REG_MULTI_SZ), ids_failed + "0"},
        {"bad hex digit", stored_ids(multi_sz({u"PCI\\VEN_10EG&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"three digits", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEV_C82"}), REG_MULTI_SZ), ids_failed + "0"},
        {"five digits", stored_ids(multi_sz({u"PCI\\VEN_10EC&DEV_C8210"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a short subsystem", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3"}), REG_MULTI_SZ), ids_failed + "0"},
        {"a bad subsystem digit", stored_ids(multi_sz({id + u"&SUBSYS_304A1A3G"}), REG_MULTI_SZ), ids_failed + "0"},
        {"strings of two devices", stored_ids(multi_sz({u"PCI\\VEN_8086&DEV_15BC", id}), REG_MULTI_SZ), ids_failed + "0"},
        {"strings of two vendors", stored_ids(multi_sz({id, u"PCI\\VEN_10ED&DEV_C821"}), REG_MULTI_SZ), ids_failed + "0"},
        {"strings of two device ids", stored_ids(multi_sz({id, u"PCI\\VEN_10EC&DEV_C822"}), REG_MULTI_SZ), ids_failed + "0"},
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
        {"a last string without its terminators", stored_ids(id + u"\0X"s, REG_MULTI_SZ), ids_failed + "0"},
        {"two subsystems", stored_ids(multi_sz({id + u"&SUBSYS_00000000", id + u"&SUBSYS_304A1A3B"}), REG_MULTI_SZ),
         ids_failed + "0"},
        {"longer than the buffer", stored_ids(multi_sz({id + u"&" + units(520)}), REG_MULTI_SZ), ids_failed + "0"},
    };
    for (const ListCase& c : cases) {
        FakeAdapter adapter = named(u"Network adapter");
        adapter.hardware_ids = c.ids;
        Outcome run = run_check({"/v"}, adapters({adapter, named(u"Intel(R) Wireless-AC 9462")}));
        EXPECT_EQ(run.output, listing + c.output) << c.name;
        EXPECT_EQ(run.status, 0) << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
}

}  // namespace
