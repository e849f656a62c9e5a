#include <gtest/gtest.h>

#include <cstdio>

#include "blacklist.h"
#include "trace.h"

namespace {

TEST(Blacklist, HoldsTheTwoModelsInOrder) {
    Blacklist list;
    build_blacklist(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].vendor, u"Intel");
    EXPECT_EQ(list[0].model, u"9462");
    EXPECT_EQ(list[1].vendor, u"Realtek");
    EXPECT_EQ(list[1].model, u"RTL8821CE");
}

struct MatchCase {
    std::u16string vendor, model, description;
    bool matches;
};

TEST(Blacklist, MatchIsTwoExactSubstringsAnywhere) {
    const MatchCase cases[] = {
        {u"Intel", u"9462", u"Intel(R) Wireless-AC 9462", true},
        {u"Intel", u"9462", u"9462 made by Intel", true},
        {u"Intel", u"9462", u"Intel94620", true},
        {u"Intel", u"9462", u"Wireless-AC 9462", false},
        {u"Intel", u"9462", u"intel 9462", false},
        {u"Intel", u"9462", u"INTEL 9462", false},
        {u"Intel", u"9462", u"Intel 946 2", false},
        {u"Realtek", u"RTL8821CE", u"RTL8821CE Realtek", true},
        {u"Realtek", u"RTL8821CE", u"Realtek xRTL8821CEx", true},
        {u"Realtek", u"RTL8821CE", u"REALTEK RTL8821CE", false},
        {u"Realtek", u"RTL8821CE", u"RTL8821CE 802.11ac", false},
        {u"Realtek", u"RTL8821CE", u"Realtek rtl8821ce", false},
        {u"Realtek", u"RTL8821CE", u"", false},
        {u"", u"", u"", true},  // an empty word occurs everywhere
        {u"", u"9462", u"any 9462", true},
        {u"Intel", u"", u"Intel", true},
        {u"Caf\u00e9", u"\U0001d11e", u"\U0001d11e Caf\u00e9", true},
        {u"Caf\u00e9", u"x", u"Cafe\u0301 x", false},  // no normalisation
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(entry_matches({c.vendor, c.model}, c.description), c.matches)
            << utf8_from_utf16(c.vendor) << " / " << utf8_from_utf16(c.model) << " in "
            << utf8_from_utf16(c.description);
    }
}

std::string listing_of(const Blacklist& list) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    print_blacklist(list);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(Blacklist, ListingPutsEveryEntryOnOneLine) {
    Blacklist list;
    build_blacklist(list);
    EXPECT_EQ(listing_of(list), "Blacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n");
    EXPECT_EQ(listing_of({}), "Blacklists:\n\n\n");
}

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
}

TEST(Decimal, WritesDigitsWithoutPadding) {
    EXPECT_EQ(decimal(0), u"0");
    EXPECT_EQ(decimal(7), u"7");
    EXPECT_EQ(decimal(10), u"10");
    EXPECT_EQ(decimal(4294967295u), u"4294967295");
}

}  // namespace
