// The text helpers: hex digits, decimal numbers, and UTF-8 both ways.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "text.h"
#ifndef _WIN32
#include "ends_within.h"
#endif

namespace {

TEST(Utf8, EncodesEveryPlaneAndReplacesUnpairedSurrogates) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u007f\u0080", "\x7f\xc2\x80"},
        {u"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
        {u"\u0800\uffff", "\xe0\xa0\x80\xef\xbf\xbf"},
        {u"\U00010000\U0010ffff", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        {std::u16string(1, u'\xd800'), "\xef\xbf\xbd"},
        {std::u16string(1, u'\xdfff'), "\xef\xbf\xbd"},
        {std::u16string{u'\xdc00', u'\xd800'}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {std::u16string{u'\xd800', u'a'}, "\xef\xbf\xbd" "a"},
        {std::u16string{u'\xd800', u'\xd800', u'\xdc00'}, "\xef\xbf\xbd\xf0\x90\x80\x80"},
    };
    for (const auto& [text, utf8] : cases) EXPECT_EQ(utf8_from_utf16(text), utf8);
    // A text that ends in a high surrogate is not paired with what follows it.
    const std::u16string pair = {u'a', u'\xd800', u'\xdc00'};
    EXPECT_EQ(utf8_from_utf16(std::u16string_view(pair).substr(0, 2)), "a\xef\xbf\xbd");
}

TEST(Utf8, DecodesEveryValidFormAndRefusesTheRest) {
    const std::pair<std::string, std::u16string> valid[] = {
        {"", u""},
        {"abc\x7f", u"abc\x7f"},
        {"\xc2\x80\xdf\xbf", u"\u0080\u07ff"},              // the two-byte range
        {"\xe0\xa0\x80\xed\x9f\xbf", u"\u0800\ud7ff"},      // three bytes, below the surrogates
        {"\xee\x80\x80\xef\xbf\xbf", u"\ue000\uffff"},      // and above them
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", u"\U00010000\U0010ffff"},
        // every lead byte of four: planes 1 to 16
        {"\xf1\x80\x80\x80\xf2\x90\x80\x81\xf3\xbf\xbf\xbf", u"\U00040000\U00090001\U000fffff"},
        {"R\xc3\xa9" "altek \xe2\x82\xac", u"R\u00e9altek \u20ac"},
    };
    for (const auto& [utf8, utf16] : valid) {
        std::u16string out;
        EXPECT_TRUE(utf16_from_utf8(utf8, out)) << utf8;
        EXPECT_EQ(out, utf16) << utf8;
    }
    for (const char* invalid : {"\x80", "a\xbf", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xe0\x9f\xbf",
                                "\xed\xa0\x80", "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80",
                                "\xf5\x80\x80\x80", "\xff", "\xc3", "\xe2\x82", "\xf0\x9d\x84",
                                "\xc3(", "\xe2\x82(", "\xf0\x9d\x84(",
                                // a lead byte where a continuation byte should be
                                "\xc3\xc3", "\xe2\xe2\x82", "\xe2\x82\xe2", "\xf0\xf0\x84\x9e", "\xf0\x9d\xf0\x9e",
                                "\xf0\x9d\x84\xf0", "\xc3\x7f"}) {
        std::u16string out;
        EXPECT_FALSE(utf16_from_utf8(invalid, out)) << invalid;
    }
}

TEST(Decimal, WritesDigitsWithoutPadding) {
    EXPECT_EQ(decimal(0), u"0");
    EXPECT_EQ(decimal(7), u"7");
    EXPECT_EQ(decimal(10), u"10");
    EXPECT_EQ(decimal(4294967295u), u"4294967295");
    EXPECT_EQ(decimal(18446744073709551615u), u"18446744073709551615");
}

// One hex reader for bytes and UTF-16 units alike, and one writer.
TEST(Hex, ReadsWholeFieldsInEitherCaseAndWritesFourDigits) {
    const std::pair<std::string, std::int64_t> cases[] = {
        {"0", 0}, {"9", 9}, {"a", 10}, {"F", 15}, {"8086", 0x8086}, {"aBcD", 0xabcd},
        {"ffffffff", 0xffffffff}, {"0123456789", -1}, {"", -1}, {"g", -1}, {"12 4", -1},
        {"0x12", -1}, {"-1", -1}, {"\xe9", -1}, {"/", -1}, {":", -1}, {"@", -1}, {"G", -1}, {"`", -1},
        {std::string("1\0", 2), -1}, {std::string(1, '\0'), -1},
    };
    for (const auto& [digits, expected] : cases) {
        std::uint32_t value = 7;
        bool read = read_hex(std::string_view(digits), value);
        EXPECT_EQ(read, expected >= 0) << digits;
        if (read) {
            EXPECT_EQ(value, static_cast<std::uint32_t>(expected)) << digits;
        }
        std::u16string units(digits.begin(), digits.end());
        std::uint32_t unit_value = 7;
        EXPECT_EQ(read_hex(std::u16string_view(units), unit_value), read) << digits;
        if (read) {
            EXPECT_EQ(unit_value, value) << digits;
        }
    }
    // Units past ASCII that end in a digit's byte are no digits.
    std::uint32_t value = 0;
    EXPECT_FALSE(read_hex(std::u16string_view(u"\u0100"), value));  // the first past the table
    EXPECT_FALSE(read_hex(std::u16string_view(u"\u0130"), value));
    EXPECT_FALSE(read_hex(std::u16string_view(u"\uff10"), value));
    EXPECT_FALSE(read_hex(std::string_view("\xb0"), value));
    EXPECT_EQ(hex4(0x0000), u"0000");
    EXPECT_EQ(hex4(0xabcd), u"abcd");
    EXPECT_EQ(hex4_upper(0xabcd), u"ABCD");
    EXPECT_EQ(hex4_upper(0x10ec), u"10EC");
    EXPECT_EQ(hex4(0xf00f), u"f00f");
}

// Bytes shown as printable ASCII, every other byte, and the backslash that
// marks them, as \xNN in lower case.
TEST(Printable, ShowsPrintableAsciiAndEscapesTheRest) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"/sys/bus/pci/devices/0000:00:14.3", u"/sys/bus/pci/devices/0000:00:14.3"},
        {" ~", u" ~"},
        {std::string("\x1b[2J\x7f\x1f\n\t\0", 9), u"\\x1b[2J\\x7f\\x1f\\x0a\\x09\\x00"},
        {"back\\slash", u"back\\x5cslash"},
        {"caf\xc3\xa9 \xff\xab", u"caf\\xc3\\xa9 \\xff\\xab"},
        {"", u""},
    };
    for (const auto& [bytes, shown] : cases) EXPECT_EQ(printable(bytes), shown) << bytes;
}

#ifndef _WIN32
// The decoder ends on every text: valid, cut in a sequence, or of stray bytes.
TEST(Utf8, DecodingEnds) {
    for (const std::string& text : {std::string(100000, 'a'), std::string(30000, '\xe2') + "\x82",
                                    std::string("\xf0\x9d\x84\x9e", 4) + std::string(50000, '\x80')}) {
        EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] {
            std::u16string out;
            utf16_from_utf8(text, out);
        })) << text.size();
    }
}
#endif

}  // namespace
