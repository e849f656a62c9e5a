// The real adapter_check under umockdev's fake sysfs, with the system's PCI ID
// database: whole outputs, exit statuses, and nothing on standard error.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "run_command.h"

namespace {

const std::string listing =
    "verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n";

struct Case {
    const char* name;
    const char* fixture;  // a umockdev record in the fixtures folder, or none
    const char* args;
    std::string output;
    int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    {"no_devices", nullptr, "/v", listing + "Success\n1", 1},
    {"no_devices_quiet", nullptr, "", "1", 1},
    {"intel_9462", "intel_9462", "/v",
     listing + "#1: Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)\n"
               "Blacklisted device (Intel, 9462) detected.\n0", 0},
    {"intel_9462_quiet", "intel_9462", "", "0", 0},
    {"intel_9462_other_argument", "intel_9462", "/V", "0", 0},
    {"realtek_after_clean", "realtek_after_clean", "/v",
     listing + "#1: Intel Corporation Ethernet Connection (7) I219-V\n"
               "#2: Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter\n"
               "Blacklisted device (Realtek, RTL8821CE) detected.\n0", 0},
    {"usb_adapter_is_not_enumerated", "usb_wireless", "/v", listing + "Success\n1", 1},
    {"unknown_vendor", "unknown_vendor", "/v", listing + "#1: Device 7777:0001\nSuccess\n1", 1},
    {"unreadable_then_blacklisted", "unreadable_then_blacklisted", "/v",
     listing + "SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\n0", 0},
    {"unclassifiable_entry", "unclassifiable", "/v", listing + "SetupDiGetClassDevs() failed!\n0", 0},
};

class EndToEnd : public testing::TestWithParam<Case> {};

TEST_P(EndToEnd, UnderAFakeSysfs) {
    const Case& c = GetParam();
    std::string errors = testing::TempDir() + "adapter_check_stderr";
    std::string command = UMOCKDEV_RUN;
    if (c.fixture != nullptr) {
        command += std::string(" --device '") + FIXTURES "/" + c.fixture + ".umockdev'";
    }
    command += std::string(" -- '") + ADAPTER_CHECK + "' " + c.args + " 2>'" + errors + "'";

    CommandResult got = run_command(command);
    EXPECT_EQ(got.output, c.output);
    EXPECT_EQ(got.status, c.status);
    std::ifstream err(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEnd, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
