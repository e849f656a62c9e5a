// The texts of the trace that are made: formats, and the IDs as a hardware ID.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "messages.h"
#include "text.h"

namespace {

TEST(HardwareIdText, IsWindowsFormInUpperCase) {
    EXPECT_EQ(utf8_from_utf16(hardware_id_text({0x10ec, 0xc821, 0x1a3b, 0x304a})),
              "PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B");
    EXPECT_EQ(utf8_from_utf16(hardware_id_text({0x0000, 0xffff, 0x0000, 0xabcd})),
              "PCI\\VEN_0000&DEV_FFFF&SUBSYS_ABCD0000");
}

// Only "%s" and "%d" take arguments, in order, "%s" a text and "%d" a
// number; anything else, a specifier whose argument is of the other kind,
// and one with no argument left, stands as written.
TEST(FormatLine, ReplacesSpecifiersInOrder) {
    EXPECT_EQ(format_line(u"#%d: %s\n", {std::uint64_t{12}, u"Intel 9462"}), u"#12: Intel 9462\n");
    EXPECT_EQ(format_line(u"%d %d", {std::uint64_t{0}, std::uint64_t{18446744073709551615u}}),
              u"0 18446744073709551615");
    EXPECT_EQ(format_line(u"%d: %s", {u"one"}), u"%d: one");
    EXPECT_EQ(format_line(u"%s %d", {std::uint64_t{7}}), u"%s 7");
    EXPECT_EQ(format_line(u"(%s, %s), ", {u"a", u"%s"}), u"(a, %s), ");
    EXPECT_EQ(format_line(u"%x %% %s %s %", {u"one"}), u"%x %% one %s %");
    EXPECT_EQ(format_line(u"", {u"unused"}), u"");
    EXPECT_EQ(format_line(u"100%", {}), u"100%");
    // A format that ends in "%" within a longer text takes nothing after it.
    EXPECT_EQ(format_line(std::u16string_view(u"100%s", 4), {u"x"}), u"100%");
}

}  // namespace
