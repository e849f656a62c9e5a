// The blacklist: its entries, its match rules, its known variants and its listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blacklist.h"
#include "output.h"
#include "test_pieces.h"
#include "text.h"
#include "variants_data.h"

namespace {

TEST(Blacklist, HoldsTheTwoModelsInOrder) {
    Blacklist list;
    build_blacklist(list);
    // A wrong size ends the test here, so the indexing below cannot run past the end of the list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].vendor, u"Intel");
    EXPECT_EQ(list[0].model, u"9462");
    EXPECT_EQ(list[1].vendor, u"Realtek");
    EXPECT_EQ(list[1].model, u"RTL8821CE");
}

// One row of the match table: the two words of an entry, the text they are looked for in, and the
// expected answer.
struct MatchCase {
    std::u16string vendor, model, description;
    bool matches;
};

// The rows fix three properties of the match: the order of the words is free, case counts, and
// word boundaries do not. So "Intel94620" matches, because both words occur inside it, while
// "Intel 946 2" fails, because the model is split.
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
        // The words go into the failure message as UTF-8, since a narrow stream has no output
        // operator for a char16_t string.
        EXPECT_EQ(entry_matches({c.vendor, c.model}, c.description), c.matches)
            << utf8_from_utf16(c.vendor) << " / " << utf8_from_utf16(c.model) << " in "
            << utf8_from_utf16(c.description);
    }
}

// Turns the shared verbose_mode flag on just for the capture. It is then set to false, not to its
// earlier value, so a caller that wants verbose output afterwards must set it again.
std::string listing_of(const Blacklist& list) {
    verbose_mode = true;
    std::string listing = captured_output([&] { print_blacklist(list); });
    verbose_mode = false;
    return listing;
}

TEST(Blacklist, ListingPutsEveryEntryOnOneLine) {
    Blacklist list;
    build_blacklist(list);
    // The separator follows the last entry too, so the line ends in a comma and a space. An empty
    // list still gives the heading, the end of the empty entry line and the blank line.
    EXPECT_EQ(listing_of(list), "Blacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n");
    EXPECT_EQ(listing_of({}), "Blacklists:\n\n\n");
}

// Words or IDs; where the IDs outrank the words (a database's names), a device
// that the known variants list for the model is decided by its IDs alone.
TEST(Blacklist, AdapterMatchesByWordsOrIdsAndIdsAloneWhereTheyOutrankWords) {
    const BlacklistEntry intel{u"Intel", u"9462"}, realtek{u"Realtek", u"RTL8821CE"};
    // The two cnvi sets share vendor, device and subvendor and differ only in the subdevice,
    // 0x02a4 against 0x0034. The unlisted set carries 0x02a4 on another device, which shows that a
    // subdevice means nothing without its device.
    const PciIds cnvi_9462{0x8086, 0x02f0, 0x8086, 0x02a4}, cnvi_9560{0x8086, 0x02f0, 0x8086, 0x0034},
        unlisted{0x8086, 0x271b, 0x8086, 0x02a4}, ethernet{0x8086, 0x15bc, 0x17aa, 0x2292},
        rtl8821ce{0x10ec, 0xc821, 0x1a3b, 0x304a};
    struct Case {
        const char* what;
        // Refers to the two entries above, which must outlive the table.
        const BlacklistEntry& entry;
        std::u16string description;
        PciIds ids;
        // Expected answers with the last argument of words_or_ids_match false and true. They
        // differ in one row: the description holds both words, but subdevice 0x0034 is no 9462
        // variant of a listed device, so true turns into false.
        bool by_words_or_ids, by_ids_where_listed;
    };
    const Case cases[] = {
        {"words and ids agree", intel, u"Intel Corporation Wireless-AC 9462", cnvi_9462, true, true},
        {"ids alone", intel, u"Intel Corporation Comet Lake PCH CNVi WiFi", cnvi_9462, true, true},
        {"a device named after another module", intel, u"Intel Corporation Wireless-AC 9462", cnvi_9560, true,
         false},
        {"neither", intel, u"Intel Corporation Wireless-AC 9560", cnvi_9560, false, false},
        {"a device the variants do not list: words", intel, u"Intel Corporation Wireless-AC 9462", unlisted,
         true, true},
        {"a device the variants do not list: no words", intel, u"Intel Corporation Wireless 9260", unlisted,
         false, false},
        {"another vendor's device: words", intel, u"Intel 9462 on a card", ethernet, true, true},
        {"a device listed for another model", realtek, u"Realtek RTL8821CE", cnvi_9462, true, true},
        {"any subsystem of a Realtek device", realtek, u"Realtek 8821CE Wireless LAN", rtl8821ce, true, true},
        {"a Realtek device named otherwise", realtek, u"Realtek RTL8821CE", {0x10ec, 0xb821, 0, 0}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(words_or_ids_match(c.entry, c.description, c.ids, false), c.by_words_or_ids) << c.what;
        EXPECT_EQ(words_or_ids_match(c.entry, c.description, c.ids, true), c.by_ids_where_listed) << c.what;
    }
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
    // Several rows can share a vendor and device, for different models or subsystems, hence a
    // vector for each key.
    std::map<std::pair<int, int>, std::vector<Row>> rows;  // by vendor and device
    for (const VariantRow& r : read_variant_rows(DATA "/blacklisted-model-pci-ids.tsv")) {
        rows[{r.vendor, r.device}].push_back({r.model, r.subvendor, r.subdevice});
    }
    // Counts distinct vendor and device pairs, not rows of the file.
    ASSERT_EQ(rows.size(), 22u) << "20 Intel devices and 2 Realtek ones";

    Blacklist list;
    build_blacklist(list);
    // Works out the answer from the file's rows alone, as an independent check on the compiled-in
    // variants. A row with subvendor -1 and subdevice 0x02a4, say, would accept 0x8086:0x02a4 and
    // 0x1a56:0x02a4, but not 0x8086:0x0034.
    auto expected = [&](const std::string& model, const PciIds& ids) {
        auto it = rows.find({ids.vendor, ids.device});
        if (it == rows.end()) return false;
        for (const Row& r : it->second) {
            bool any = r.subvendor < 0 && r.subdevice < 0;
            if (r.model == model &&
                (any || ((r.subvendor < 0 || r.subvendor == ids.subvendor) &&
                         (r.subdevice < 0 || r.subdevice == ids.subdevice)))) {
                return true;
            }
        }
        return false;
    };
    std::size_t matched = 0;
    const std::string models[] = {utf8_from_utf16(list.at(0).model), utf8_from_utf16(list.at(1).model)};
    // Compares both entries with the rows for one set of IDs. An ASSERT in here leaves only this
    // lambda, so the loops below carry on after a failure.
    auto check = [&](const PciIds& ids) {
        for (std::size_t e = 0; e < 2; ++e) {
            const BlacklistEntry& entry = list[e];
            bool want = expected(models[e], ids);
            matched += want;
            ASSERT_EQ(ids_are_known_variant(entry, ids), want)
                << std::hex << ids.vendor << ":" << ids.device << " " << ids.subvendor << ":" << ids.subdevice
                << " for " << utf8_from_utf16(entry.model);
            auto it = rows.find({ids.vendor, ids.device});
            // Listing looks at device and model and ignores the subsystem, so a device can be
            // listed while its full IDs are no known variant.
            bool listed = it != rows.end() && std::any_of(it->second.begin(), it->second.end(),
                                                          [&](const Row& r) { return r.model == models[e]; });
            ASSERT_EQ(device_ids_listed(entry, ids), listed)
                << std::hex << ids.vendor << ":" << ids.device << " listed for " << utf8_from_utf16(entry.model);
        }
    };
    // Every device of the two vendors, then every row's device with each listed
    // subdevice and each of them one bit off, under several subvendors.
    for (std::uint16_t vendor : {0x8086, 0x10ec}) {
        // The counter is wider than an ID: a 16-bit one would wrap from 0xffff to 0 and the loop
        // would never end.
        for (std::uint32_t device = 0; device <= 0xffff; ++device) {
            check({vendor, static_cast<std::uint16_t>(device), vendor, 0x02a4});
            check({vendor, static_cast<std::uint16_t>(device), 0x17aa, 0x0034});
        }
    }
    std::set<std::uint16_t> subdevices = {0x0000, 0xffff};
    for (const auto& [ids, list_of_rows] : rows) {
        for (const Row& r : list_of_rows) {
            // A cast would turn the -1 of an open subdevice into 0xffff, as if the row had named
            // it.
            if (r.subdevice < 0) continue;
            subdevices.insert(static_cast<std::uint16_t>(r.subdevice));
            // The shift binds tighter than the exclusive or, so each pass flips one bit: 0x02a4
            // gives 0x02a5 for bit 0 and 0x82a4 for bit 15.
            for (int bit = 0; bit < 16; ++bit) subdevices.insert(static_cast<std::uint16_t>(r.subdevice ^ 1 << bit));
        }
    }
    for (const auto& [ids, _] : rows) {
        for (std::uint16_t subvendor : {0x0000, 0x8086, 0x1a56, 0x10ec, 0xffff}) {
            // Each device is tried with the subdevices of all rows, so a pair that belongs to one
            // device is also tested on the others.
            for (std::uint16_t subdevice : subdevices) {
                check({static_cast<std::uint16_t>(ids.first), static_cast<std::uint16_t>(ids.second), subvendor,
                       subdevice});
            }
        }
    }
    // The comparisons would also pass if both sides said false throughout. Requiring more than 610
    // expected matches rules that out.
    EXPECT_GT(matched, 122u * 5) << "every row was seen";
    // Shares the vendor with a real entry and differs in the model, so a lookup that ignored the
    // model would fail here.
    BlacklistEntry other{u"Intel", u"9560"};
    EXPECT_FALSE(ids_are_known_variant(other, {0x8086, 0xa370, 0x8086, 0x02a4})) << "rows belong to their model";
    EXPECT_FALSE(device_ids_listed(other, {0x8086, 0xa370, 0x8086, 0x02a4})) << "rows belong to their model";
}
#endif

}  // namespace
