// The whole check run, from the command line to the verdict, over the test
// double of the Setup API: whole outputs and exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_run_harness.h"
#ifndef _WIN32
#include "ends_within.h"
#endif

namespace {

using namespace check_run;
using namespace std::string_literals;

// One row of the table: `args` and `setup` go into a run, and the other fields are what must come
// out of it. A row passes only when the whole output, the exit status and the number of indices
// asked for all agree, so a scan that goes on past its deciding adapter fails even with the right
// verdict.
struct Case {
    const char* name;
    std::vector<std::string> args;
    FakeSetup setup;
    // Ends in the verdict digit, with no newline after it; without "/v" that digit is the whole
    // output.
    std::string output;
    int status;
    // A scan that reaches the end asks for one index more than there are adapters, since that last
    // call is how it learns the list is over: two clean adapters give 3. A match or an unreadable
    // description ends the scan at its own index, so a match on the second adapter gives 2. A
    // failed open gives 0.
    std::size_t adapters_asked;  // how many indices were enumerated
};

FakeSetup open_fails() {
    FakeSetup setup;
    setup.open_fails = true;
    return setup;
}

// Adapters before `index` are still listed, so index 1 with one adapter shows "#1" and then fails
// where the list would otherwise have ended. The verdict must then be 0: an error taken for the
// end of the list would pass as 1.
FakeSetup enum_fails_at(DWORD index, std::vector<FakeAdapter> list) {
    FakeSetup setup = adapters(std::move(list));
    setup.enum_fails_at = index;
    setup.enum_error = 5;  // ERROR_ACCESS_DENIED
    return setup;
}

// A match by words needs the vendor and the model, both case-sensitive, anywhere and in either
// order: "xRTL8821CEv2 from Realtek" matches, "REALTEK RTL8821CE" does not. In the last row the
// blank between \xd800 and \xdc00 keeps them from forming a surrogate pair, so each becomes
// U+FFFD, the bytes ef bf bd.
const Case cases[] = {
    {"quiet_clean", {}, adapters({named(u"Realtek PCIe GbE Family Controller")}), "1", 1, 2},
    {"quiet_blacklisted", {}, adapters({named(u"Intel(R) Wireless-AC 9462")}), "0", 0, 1},
    {"quiet_no_adapters", {}, adapters({}), "1", 1, 1},
    {"verbose_no_adapters", {"/v"}, adapters({}), verbose_listing + "Success\n1", 1, 1},
    {"verbose_two_clean", {"/v"},
     adapters({named(u"Realtek PCIe GbE Family Controller"), named(u"Intel(R) Ethernet I219-V")}),
     verbose_listing + "#1: Realtek PCIe GbE Family Controller\n#2: Intel(R) Ethernet I219-V\nSuccess\n1", 1, 3},
    {"intel_9462", {"/v"}, adapters({named(u"Intel(R) Wireless-AC 9462")}),
     verbose_listing + "#1: Intel(R) Wireless-AC 9462\nBlacklisted device (Intel, 9462) detected.\n0", 0, 1},
    {"realtek_after_clean", {"/v"},
     adapters({named(u"Intel(R) Ethernet I219-V"),
               named(u"Realtek RTL8821CE 802.11ac PCIe Adapter")}),
     verbose_listing + "#1: Intel(R) Ethernet I219-V\n#2: Realtek RTL8821CE 802.11ac PCIe Adapter\n"
               "Blacklisted device (Realtek, RTL8821CE) detected.\n0", 0, 2},
    {"both_entries_reported_as_the_first", {"/v"},
     adapters({named(u"Realtek RTL8821CE and Intel 9462 combo")}),
     verbose_listing + "#1: Realtek RTL8821CE and Intel 9462 combo\n"
               "Blacklisted device (Intel, 9462) detected.\n0", 0, 1},
    {"first_matching_adapter_decides", {"/v"},
     adapters({named(u"RTL8821CE by Realtek"), named(u"Intel 9462")}),
     verbose_listing + "#1: RTL8821CE by Realtek\nBlacklisted device (Realtek, RTL8821CE) detected.\n0", 0, 1},
    {"near_misses_do_not_match", {"/v"},
     adapters({named(u"Wireless-AC 9462"), named(u"intel(R) Wireless-AC 9462"),
               named(u"REALTEK RTL8821CE"), named(u"RTL8821CE 802.11ac")}),
     verbose_listing + "#1: Wireless-AC 9462\n#2: intel(R) Wireless-AC 9462\n#3: REALTEK RTL8821CE\n"
               "#4: RTL8821CE 802.11ac\nSuccess\n1", 1, 5},
    {"model_inside_a_longer_word", {"/v"}, adapters({named(u"xRTL8821CEv2 from Realtek")}),
     verbose_listing + "#1: xRTL8821CEv2 from Realtek\nBlacklisted device (Realtek, RTL8821CE) detected.\n0",
     0, 1},
    {"open_fails", {"/v"}, open_fails(), verbose_listing + "SetupDiGetClassDevs() failed!\n0", 0, 0},
    {"open_fails_quiet", {}, open_fails(), "0", 0, 0},
    {"unreadable_description_stops_the_scan", {"/v"},
     adapters({unreadable(), named(u"Intel(R) Wireless-AC 9462")}),
     verbose_listing + property_failed + "0", 0, 1},
    {"unreadable_description_after_clean", {},
     adapters({named(u"Intel(R) Ethernet I219-V"), unreadable()}), "0", 0, 2},
    {"enumeration_fails", {"/v"}, enum_fails_at(1, {named(u"Intel(R) Ethernet I219-V")}),
     verbose_listing + "#1: Intel(R) Ethernet I219-V\nSetupDiEnumDeviceInfo() failed!\n0", 0, 2},
    {"enumeration_fails_quiet", {}, enum_fails_at(0, {}), "0", 0, 1},
    {"trace_numbers_from_one", {"/v"},
     adapters({named(u"a"), named(u"b"), named(u"c"), named(u"d"), named(u"e"), named(u"f"),
               named(u"g"), named(u"h"), named(u"i"), named(u"j")}),
     verbose_listing + "#1: a\n#2: b\n#3: c\n#4: d\n#5: e\n#6: f\n#7: g\n#8: h\n#9: i\n#10: j\nSuccess\n1",
     1, 11},
    {"description_is_not_a_format", {"/v"}, adapters({named(u"100% %s %d")}),
     verbose_listing + "#1: 100% %s %d\nSuccess\n1", 1, 2},
    {"non_ascii_as_utf8", {"/v"},
     adapters({named(u"Caf\u00e9 \u03a9 \u20ac \U0001d11e"), named(u"lone \xd800 \xdc00.")}),
     verbose_listing + "#1: Caf\xc3\xa9 \xce\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e\n"
               "#2: lone \xef\xbf\xbd \xef\xbf\xbd.\nSuccess\n1", 1, 3},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Case`; without it a failure would print the row's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckRun : public testing::TestWithParam<Case> {};

TEST_P(CheckRun, WritesTheWholeOutputAndExitStatus) {
    const Case& c = GetParam();
    Outcome run = run_over(c.args, c.setup);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.status);
    // '0' - '0' is 0 and '1' - '0' is 1. This compares the run with itself, so a row whose two
    // expected columns disagree cannot pass.
    EXPECT_EQ(run.output.back() - '0', run.status) << "the verdict is the exit status";
    // `fake_setup` is shared by the runs and holds the record of the latest one, so read it before
    // starting another.
    EXPECT_EQ(fake_setup.indices.size(), c.adapters_asked);
    expect_clean_use_of_the_api(c.setup);
}

// The row's name becomes part of the test's name, so names must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(Ends, CheckRun, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only "/v" exactly, as the first argument, turns the trace on.
TEST(CheckRunOptions, OnlyAnExactFirstSlashVIsVerbose) {
    const std::vector<std::vector<std::string>> quiet = {
        {}, {"/V"}, {"-v"}, {"/v "}, {"/vv"}, {"v"}, {""}, {"x", "/v"}, {"/verbose"}};
    // The adapter is clean and has a name to list, so a trace turned on by mistake would show up
    // as more than "1".
    for (const auto& args : quiet) {
        Outcome run = run_over(args, adapters({named(u"Intel(R) Ethernet I219-V")}));
        EXPECT_EQ(run.output, "1") << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.status, 1);
    }
    // Arguments after the first are ignored: "/V" does not turn the trace off again.
    Outcome run = run_over({"/v", "ignored", "/V"}, adapters({}));
    EXPECT_EQ(run.output, verbose_listing + "Success\n1");
}

#ifndef _WIN32
// More adapters than 16 bits can count are each examined, the last too, and
// the run ends.
TEST(CheckRunOptions, EveryOneOfSeventyThousandAdaptersIsExamined) {
    // The match sits at index 70000. A 16-bit index would wrap from 65535 to 0 and meet neither
    // the match nor the end of the list.
    std::vector<FakeAdapter> many(70000, named(u"Intel(R) Ethernet I219-V"));
    many.push_back(named(u"Intel 9462"));
    // The code runs in a forked child, whose `fake_setup` and failed expectations the parent would
    // not see. The checks are therefore made inside and reported by exit status: anything but 0
    // makes `ends_within` return false.
    EXPECT_TRUE(ends_within(std::chrono::seconds(30), [&] {
        Outcome run = run_over({}, adapters(many));
        if (run.output != "0" || fake_setup.indices.size() != many.size()) _exit(1);
    }));
}
#endif


// A description that drivers word without the model, on IDs that are a known
// variant of it: the IDs decide, and the trace shows them.
const std::u16string realtek_8821ce_ids = pci_ids(u"PCI\\VEN_10EC&DEV_C821", u"304A1A3B");
// The end of a trace in which only the IDs match. SUBSYS holds the subdevice first, 304A, then the
// subvendor, 1A3B.
const std::string by_ids_realtek = "Hardware ID: PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B\n"
                                   "Blacklisted device (Realtek, RTL8821CE) detected.\n0";

TEST(CheckRunMatch, KnownVariantsMatchWhateverTheDescriptionSays) {
    // Has "Realtek" but "8821CE" without "RTL", so the words do not match and the verdict rests on
    // the IDs.
    const std::u16string wording = u"Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC";
    const std::string shown = "#1: Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC\n";
    const std::u16string intel_9462_ids = pci_ids(u"PCI\\VEN_8086&DEV_A370", u"02A41A56");
    // `output` leaves out the opening `verbose_listing`, which the loop adds, and the expected
    // status is read from its last character. The names go only into failure messages, so they may
    // hold blanks.
    struct IdCase {
        const char* name;
        std::vector<FakeAdapter> adapters;
        std::string output;
    };
    // The Hardware ID line is expected only where the words do not already match the reported
    // entry. "Realtek RTL8821CE" on the Intel IDs matches Realtek by words and Intel by IDs; Intel
    // is earlier in the list, so it is reported, with the line.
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
        // The driver's text is for these exact IDs: its words decide with the IDs.
        {"the words, on a device listed for other modules",
         {named(u"Intel(R) Wireless-AC 9462", pci_ids(u"PCI\\VEN_8086&DEV_A370", u"00348086"))},
         "#1: Intel(R) Wireless-AC 9462\nBlacklisted device (Intel, 9462) detected.\n0"},
        {"other ids of a blacklisted device pass",
         {named(u"Intel(R) Wireless-AC 9560", pci_ids(u"PCI\\VEN_8086&DEV_A370", u"00348086")),
          named(wording, pci_ids(u"PCI\\VEN_10EC&DEV_C822", u"304A1A3B"))},
         "#1: Intel(R) Wireless-AC 9560\n#2: Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC\nSuccess\n1"},
        {"a later adapter by ids", {named(u"Intel(R) Ethernet I219-V"), named(wording, realtek_8821ce_ids)},
         "#1: Intel(R) Ethernet I219-V\n#2: Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC\n" + by_ids_realtek},
    };
    for (const IdCase& c : cases) {
        Outcome run = run_over({"/v"}, adapters(c.adapters));
        EXPECT_EQ(run.output, verbose_listing + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        // The setup passed to `run_over` was a temporary, so the check takes the state kept in
        // `fake_setup`.
        expect_clean_use_of_the_api(fake_setup);
    }
    // Without "/v" a match by IDs writes no Hardware ID line, just the verdict.
    Outcome quiet = run_over({}, adapters({named(wording, realtek_8821ce_ids)}));
    EXPECT_EQ(quiet.output, "0");
    EXPECT_EQ(quiet.status, 0);
}

}  // namespace
