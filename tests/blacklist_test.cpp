#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blacklist.h"
#include "trace.h"
#include "variants_data.h"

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

#ifdef DATA
// The known variants against the table of PCI IDs that they are made from:
// every ID pair that a row names matches its entry and no other, and no other
// pair of the same vendors matches at all.
TEST(KnownVariants, AreExactlyTheRowsOfTheDataFile) {
    struct Row {
        std::string model;
        int subvendor, subdevice;  // -1: any
    };
    std::map<std::pair<int, int>, std::vector<Row>> rows;  // by vendor and device
    for (const VariantRow& r : read_variant_rows(DATA "/blacklisted-model-pci-ids.tsv")) {
        rows[{r.vendor, r.device}].push_back({r.model, r.subvendor, r.subdevice});
    }
    ASSERT_EQ(rows.size(), 23u) << "21 Intel devices and 2 Realtek ones";

    Blacklist list;
    build_blacklist(list);
    auto expected = [&](const std::string& model, const PciIds& ids) {
        auto it = rows.find({ids.vendor, ids.device});
        if (it == rows.end()) return false;
        for (const Row& r : it->second) {
            bool any = r.subvendor < 0 && r.subdevice < 0;
            if (r.model == model &&
                (any || (ids.has_subsystem && (r.subvendor < 0 || r.subvendor == ids.subvendor) &&
                         (r.subdevice < 0 || r.subdevice == ids.subdevice)))) {
                return true;
            }
        }
        return false;
    };
    std::size_t matched = 0;
    const std::string models[] = {utf8_from_utf16(list.at(0).model), utf8_from_utf16(list.at(1).model)};
    auto check = [&](const PciIds& ids) {
        for (std::size_t e = 0; e < 2; ++e) {
            const BlacklistEntry& entry = list[e];
            bool want = expected(models[e], ids);
            matched += want;
            ASSERT_EQ(is_known_variant(entry, ids), want)
                << std::hex << ids.vendor << ":" << ids.device << " " << ids.subvendor << ":" << ids.subdevice
                << (ids.has_subsystem ? "" : " (no subsystem)") << " for " << utf8_from_utf16(entry.model);
        }
    };
    // Every device of the two vendors, then every row's device with each listed
    // subdevice and each of them one bit off, under several subvendors.
    for (std::uint16_t vendor : {0x8086, 0x10ec}) {
        for (std::uint32_t device = 0; device <= 0xffff; ++device) {
            check({vendor, static_cast<std::uint16_t>(device), true, vendor, 0x02a4});
            check({vendor, static_cast<std::uint16_t>(device), false, 0, 0});
        }
    }
    std::set<std::uint16_t> subdevices = {0x0000, 0xffff};
    for (const auto& [ids, list_of_rows] : rows) {
        for (const Row& r : list_of_rows) {
            if (r.subdevice < 0) continue;
            subdevices.insert(static_cast<std::uint16_t>(r.subdevice));
            for (int bit = 0; bit < 16; ++bit) subdevices.insert(static_cast<std::uint16_t>(r.subdevice ^ 1 << bit));
        }
    }
    for (const auto& [ids, _] : rows) {
        for (std::uint16_t subvendor : {0x0000, 0x8086, 0x1a56, 0x10ec, 0xffff}) {
            for (std::uint16_t subdevice : subdevices) {
                check({static_cast<std::uint16_t>(ids.first), static_cast<std::uint16_t>(ids.second), true,
                       subvendor, subdevice});
            }
        }
        check({static_cast<std::uint16_t>(ids.first), static_cast<std::uint16_t>(ids.second), false, 0, 0});
    }
    EXPECT_GT(matched, 126u * 5) << "every row was seen";
    BlacklistEntry other{u"Intel", u"9560"};
    EXPECT_FALSE(is_known_variant(other, {0x8086, 0xa370, true, 0x8086, 0x02a4})) << "rows belong to their model";
}
#endif

TEST(HardwareIdText, IsWindowsFormInUpperCase) {
    EXPECT_EQ(utf8_from_utf16(hardware_id_text({0x10ec, 0xc821, true, 0x1a3b, 0x304a})),
              "PCI\\VEN_10EC&DEV_C821&SUBSYS_304A1A3B");
    EXPECT_EQ(utf8_from_utf16(hardware_id_text({0x8086, 0x02f0, false, 0, 0})), "PCI\\VEN_8086&DEV_02F0");
    EXPECT_EQ(utf8_from_utf16(hardware_id_text({0x0000, 0xffff, true, 0x0000, 0xabcd})),
              "PCI\\VEN_0000&DEV_FFFF&SUBSYS_ABCD0000");
}

TEST(Decimal, WritesDigitsWithoutPadding) {
    EXPECT_EQ(decimal(0), u"0");
    EXPECT_EQ(decimal(7), u"7");
    EXPECT_EQ(decimal(10), u"10");
    EXPECT_EQ(decimal(4294967295u), u"4294967295");
}

}  // namespace
