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

FakeAdapter named(std::u16string description) { return {std::move(description)}; }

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
     adapters({{u"", true, 13}, named(u"Intel(R) Wireless-AC 9462")}),
     listing + property_failed + "0", 0, 1},
    {"unreadable_description_after_clean", {},
     adapters({named(u"Intel(R) Ethernet I219-V"), {u"", true, 13}}), "0", 0, 2},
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

// Stored data may lack a terminator; filling the buffer without one means it did not fit.
TEST(CheckRunDescriptionBuffer, UnterminatedFullBufferIsAFailedRead) {
    FakeAdapter full{u"Realtek RTL8821CE " + units(512 - 18), false};
    ASSERT_EQ(full.description.size() * 2, 1024u);
    Outcome run = run_check({"/v"}, adapters({full, named(u"Intel 9462")}));
    EXPECT_EQ(run.output, listing + property_failed + "0");
    EXPECT_EQ(run.status, 0);
}

// Each read starts from a cleared buffer: no tail of an earlier, longer description.
TEST(CheckRunDescriptionBuffer, ShortUnterminatedAfterLongCarriesNoTail) {
    FakeAdapter short_unterminated{u"Short", false};
    Outcome run = run_check({"/v"}, adapters({named(u"A much longer description"), short_unterminated}));
    EXPECT_EQ(run.output, listing + "#1: A much longer description\n#2: Short\nSuccess\n1");
}

// Only string data is a description, and all of it must reach the match: a NUL
// before its end would hide the words after it.
TEST(CheckRunDescriptionBuffer, OnlyWholeStringDataIsADescription) {
    using namespace std::string_literals;
    const std::u16string multi = u"Network adapter\0Intel(R) Wireless-AC 9462\0"s;
    auto stored = [](std::u16string text, DWORD type, bool terminated = true) {
        FakeAdapter a{std::move(text), terminated};
        a.type = type;
        return a;
    };
    struct TypeCase {
        const char* name;
        FakeAdapter adapter;
        std::string output;
    };
    const std::vector<TypeCase> cases = {
        {"REG_SZ", stored(u"Clean", REG_SZ), "#1: Clean\nSuccess\n1"},
        {"REG_EXPAND_SZ", stored(u"Clean", REG_EXPAND_SZ), "#1: Clean\nSuccess\n1"},
        {"unterminated REG_SZ", stored(u"Clean", REG_SZ, false), "#1: Clean\nSuccess\n1"},
        {"REG_MULTI_SZ", stored(multi, REG_MULTI_SZ), property_failed + "0"},
        {"REG_SZ with a NUL inside", stored(multi, REG_SZ), property_failed + "0"},
        {"REG_SZ with two terminators", stored(u"Clean\0"s, REG_SZ), property_failed + "0"},
        {"REG_DWORD", stored(u"\x0001\x0000"s, REG_DWORD, false), property_failed + "0"},
        {"REG_BINARY", stored(u"Clean", REG_BINARY), property_failed + "0"},
    };
    for (const TypeCase& c : cases) {
        Outcome run = run_check({"/v"}, adapters({c.adapter}));
        EXPECT_EQ(run.output, listing + c.output) << c.name;
        EXPECT_EQ(run.status, c.output.back() - '0') << c.name;
        expect_clean_use_of_the_api(fake_setup);
    }
}

}  // namespace
