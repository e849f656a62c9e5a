// The real adapter_check, as shipped, under a fake sysfs with the system's PCI
// ID database: whole outputs, exit statuses, and nothing on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "reference_pci_ids.h"
#include "run_command.h"
#include "test_pieces.h"
#include "variants_data.h"

namespace {

std::string shell_word(const std::string& s) { return "'" + s + "'"; }

// Runs the program under the fake system; its standard error must stay empty.
// In an empty root, the fake system puts the program there, and its emulator.
CommandResult run_program(const std::string& options, const std::string& args, bool in_empty_root = false) {
    std::string errors = scratch("stderr");
    std::string command = program_command(ADAPTER_CHECK);
    std::string where = options;
    if (in_empty_root) {
        command = shell_word(ADAPTER_CHECK);
        where += " --chroot";
#ifdef EMULATOR
        where += " --emulator " + shell_word(EMULATOR);
#endif
    }
    CommandResult got = run_command(in_fake_system(where, command + " " + args) + " 2>" + shell_word(errors));
    EXPECT_EQ(read_file(errors), "");
    return got;
}

struct Case {
    const char* name;
    const char* fixture;  // a umockdev record in the fixtures folder, or none
    const char* args;
    std::string output;
    int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    {"no_devices", nullptr, "/v", verbose_listing + "Success\n1", 1},
    {"no_devices_quiet", nullptr, "", "1", 1},
    {"intel_9462", "intel_9462", "/v",
     verbose_listing + "#1: Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)\n"
               "Blacklisted device (Intel, 9462) detected.\n0", 0},
    {"intel_9462_quiet", "intel_9462", "", "0", 0},
    {"intel_9462_other_argument", "intel_9462", "/V", "0", 0},
    {"realtek_after_clean", "realtek_after_clean", "/v",
     verbose_listing + "#1: Intel Corporation Ethernet Connection (7) I219-V\n"
               "#2: Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter\n"
               "Blacklisted device (Realtek, RTL8821CE) detected.\n0", 0},
    {"usb_adapter_is_not_enumerated", "usb_wireless", "/v", verbose_listing + "Success\n1", 1},
    {"unknown_vendor", "unknown_vendor", "/v", verbose_listing + "#1: Device 7777:0001\nSuccess\n1", 1},
    {"unreadable_then_blacklisted", "unreadable_then_blacklisted", "/v",
     verbose_listing + "/sys/devices/pci0000:00/0000:00:03.0/vendor: No such file or directory\n0", 0},
    {"unclassifiable_entry", "unclassifiable", "/v",
     verbose_listing + "/sys/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits\n0", 0},
};

class EndToEnd : public testing::TestWithParam<Case> {};

// The fake system's options for a case's fixture.
std::string fixture_options(const Case& c) {
    return c.fixture == nullptr ? "" : "--records " + shell_word(std::string(FIXTURES "/") + c.fixture + ".umockdev");
}

TEST_P(EndToEnd, UnderAFakeSysfs) {
    const Case& c = GetParam();
    CommandResult got = run_program(fixture_options(c), c.args);
    EXPECT_EQ(got.output, c.output);
    EXPECT_EQ(got.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEnd, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit status of `command` run by the shell with `out` as its standard
// output, and with the two signals of a failed write as a new process has
// them; or 128 and the signal that ended it.
int status_writing_to(int out, const std::string& command) {
    pid_t child = fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        dup2(out, 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// A write that fails, to a reader that has left or past a file size limit,
// takes nothing from the verdict: the exit status still carries it.
TEST(FailedOutput, LeavesTheExitStatus) {
    const std::string file = scratch("limited_output");
    for (const Case& c : {cases[0], cases[2]}) {
        std::string options = fixture_options(c);
        std::string program = program_command(ADAPTER_CHECK) + " /v";

        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        EXPECT_EQ(status_writing_to(ends[1], in_fake_system(options, program) + " 2>/dev/null"), c.status)
            << c.name << ", no reader";
        close(ends[1]);

        int limited = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(limited, 0);
        std::string under_limit = "sh -c " + shell_word("ulimit -f 0; exec \"$@\"") + " sh " + program;
        EXPECT_EQ(status_writing_to(limited, in_fake_system(options, under_limit) + " 2>/dev/null"), c.status)
            << c.name << ", no room";
        close(limited);
        EXPECT_EQ(read_file(file), "") << c.name;
    }
    std::remove(file.c_str());
}

// Every known PCI ID pair of the blacklisted models, one adapter at a time,
// with the system's database. The expected description comes from a plain
// reading of that database; where it lacks the model's words, the IDs decide.
struct Variant {
    std::string model;
    std::uint16_t vendor, device, subvendor, subdevice;
};

std::vector<Variant> known_variants() {
    std::vector<Variant> out;
    for (const VariantRow& r : read_variant_rows(DATA "/blacklisted-model-pci-ids.tsv")) {
        auto id = [](int x) { return static_cast<std::uint16_t>(x); };
        Variant v{r.model, id(r.vendor), id(r.device), 0, 0};
        // An "any" is tried as the device's own vendor and as another one.
        for (std::uint16_t sv : {v.vendor, std::uint16_t{0x1b9a}}) {
            v.subvendor = r.subvendor < 0 ? sv : id(r.subvendor);
            v.subdevice = r.subdevice < 0 ? (sv == v.vendor ? v.device : 0x7a01) : id(r.subdevice);
            out.push_back(v);
        }
    }
    return out;
}

std::string system_database() {
    std::string paths = PCI_IDS_PATHS;
    for (std::size_t start = 0; start <= paths.size();) {
        std::size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        std::string text = read_file(paths.substr(start, end - start));
        if (!text.empty()) return text;
        start = end + 1;
    }
    return "";
}

TEST(ShippedKnownVariants, EveryOneIsSeenWithTheSystemDatabase) {
    std::vector<Variant> variants = known_variants();
    ASSERT_EQ(variants.size(), 244u) << "122 rows, each under two subsystems";
    std::vector<reference::Query> queries;
    for (const Variant& v : variants) queries.push_back({v.vendor, v.device, v.subvendor, v.subdevice});
    auto names = reference::lookup(queries, system_database());
    ASSERT_TRUE(names.has_value()) << "the system's database is whole";

    std::string records = scratch("variant.umockdev");
    std::size_t by_ids = 0;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const Variant& v = variants[i];
        const reference::Entry& e = (*names)[i];
        char ids[160], hardware_id[64], device_id[8];
        std::snprintf(ids, sizeof ids, "A: vendor=0x%04x\\n\nA: device=0x%04x\\n\n"
                      "A: subsystem_vendor=0x%04x\\n\nA: subsystem_device=0x%04x\\n\n",
                      v.vendor, v.device, v.subvendor, v.subdevice);
        std::snprintf(hardware_id, sizeof hardware_id, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X", v.vendor,
                      v.device, v.subdevice, v.subvendor);
        std::snprintf(device_id, sizeof device_id, "%04x", v.device);
        std::ofstream(records, std::ios::binary)
            << "P: /devices/pci0000:00/0000:00:14.3\nE: SUBSYSTEM=pci\nA: class=0x028000\\n\n" << ids;

        ASSERT_TRUE(e.has_vendor);
        std::string description = e.vendor + " " + (e.has_device ? e.device : std::string("Device ") + device_id);
        if (e.has_subsystem) description += " (" + e.subsystem + ")";
        const bool intel = v.model == "9462";
        const std::string vendor_word = intel ? "Intel" : "Realtek";
        bool words = description.find(vendor_word) != std::string::npos &&
                     description.find(v.model) != std::string::npos;
        by_ids += !words;
        std::string expected = verbose_listing + "#1: " + description + "\n" +
                               (words ? "" : "Hardware ID: " + std::string(hardware_id) + "\n") +
                               "Blacklisted device (" + vendor_word + ", " + v.model + ") detected.\n0";
        CommandResult got = run_program("--records " + shell_word(records), "/v");
        EXPECT_EQ(got.output, expected) << hardware_id;
        EXPECT_EQ(got.status, 0);
    }
    EXPECT_GT(by_ids, 0u) << "the database lacks some: the IDs must decide there";
}

// Databases of 2019 to 2021 named the CNVi device IDs 8086:02f0 and 06f0, or
// an AX201's subsystem under 02f0, after the 9462, though the subdevice tells
// which module sits there. The IDs alone decide for a device that the known
// variants list: every other module on those devices is clean, a 9462 is not,
// and the trace shows the IDs where they overrule the words.
TEST(ShippedKnownVariants, TheIdsOutrankADatabaseThatNamesTheDeviceAfterOneModel) {
    const std::string classes = "C 02  Network controller\n\t80  Network controller\n";
    struct Version {
        const char* name;
        std::string intel_block;  // the lines under "8086  Intel Corporation"
    };
    const Version versions[] = {
        {"2019.12.01 to 2020.08.19", "\t02f0  Wireless-AC 9462\n"},
        {"2020.08.19", "\t02f0  Wireless-AC 9462\n\t06f0  Wireless-AC 9462/9560\n"},
        {"2021.04.26 to 2021.07.02", "\t02f0  Comet Lake PCH-LP CNVi WiFi\n\t\t8086 4070  Wireless-AC 9462 80MHz\n"
                                     "\t06f0  Comet Lake PCH CNVi WiFi\n"},
    };
    struct Module {
        const char* name;
        std::uint16_t subdevice;
    };
    const Module modules[] = {{"9560", 0x0034}, {"9461", 0x0060}, {"AX201", 0x4070}, {"9462", 0x02a4}};
    const std::string database = scratch("older.ids"), records = scratch("older.umockdev");
    for (const Version& version : versions) {
        const std::string text = "8086  Intel Corporation\n" + version.intel_block + classes;
        std::ofstream(database, std::ios::binary) << text;
        auto names = [&](std::uint16_t device, std::uint16_t subdevice) {
            auto got = reference::lookup({{0x8086, device, 0x8086, subdevice}}, text);
            EXPECT_TRUE(got.has_value());
            const reference::Entry& e = got->at(0);
            char id[8];
            std::snprintf(id, sizeof id, "%04x", device);
            return e.vendor + " " + (e.has_device ? e.device : "Device " + std::string(id)) +
                   (e.has_subsystem ? " (" + e.subsystem + ")" : "");
        };
        for (std::uint16_t device : {0x02f0, 0x06f0}) {
            for (const Module& module : modules) {
                if (module.subdevice == 0x02a4 && device == 0x06f0) continue;
                char ids[160], hardware_id[64];
                std::snprintf(ids, sizeof ids,
                              "A: vendor=0x8086\\n\nA: device=0x%04x\\n\nA: subsystem_vendor=0x8086\\n\n"
                              "A: subsystem_device=0x%04x\\n\n",
                              device, module.subdevice);
                std::snprintf(hardware_id, sizeof hardware_id, "PCI\\VEN_8086&DEV_%04X&SUBSYS_%04X8086", device,
                              module.subdevice);
                std::ofstream(records, std::ios::binary)
                    << "P: /devices/pci0000:00/0000:00:14.3\nE: SUBSYSTEM=pci\nA: class=0x028000\\n\n" << ids;
                const std::string description = names(device, module.subdevice);
                const bool words = description.find("Intel") != std::string::npos &&
                                   description.find("9462") != std::string::npos;
                const bool blacklisted = module.subdevice == 0x02a4;
                const std::string shown = words != blacklisted ? "Hardware ID: " + std::string(hardware_id) + "\n" : "";
                const std::string expected = verbose_listing + "#1: " + description + "\n" + shown +
                                             (blacklisted ? "Blacklisted device (Intel, 9462) detected.\n0" : "Success\n1");
                CommandResult got = run_program("--records " + shell_word(records) + " --database " + shell_word(database),
                                                "/v");
                EXPECT_EQ(got.output, expected) << version.name << ", " << module.name << " on " << std::hex << device;
                EXPECT_EQ(got.status, blacklisted ? 0 : 1) << version.name << ", " << module.name;
            }
        }
    }
}

#ifdef STATIC_PROGRAM
// The shipped program needs nothing of the system: in an empty root that holds
// only it, a fake sysfs and a database, it answers as it does outside.
TEST(StaticProgram, RunsInAnEmptyRoot) {
    std::string database = scratch("chroot.ids");
    std::ofstream(database, std::ios::binary) << system_database();
    const std::string options = "--records " + shell_word(FIXTURES "/realtek_after_clean.umockdev") +
                                " --database " + shell_word(database);
    CommandResult outside = run_program(options, "/v");
    CommandResult inside = run_program(options, "/v", true);
    EXPECT_EQ(inside.output, outside.output);
    EXPECT_EQ(inside.status, outside.status);
    EXPECT_EQ(outside.output, cases[5].output);
}
#endif

}  // namespace
