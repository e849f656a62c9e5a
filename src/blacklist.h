// The built-in list of blacklisted adapter models and its match rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pci_ids.h"

struct BlacklistEntry {
    std::u16string vendor;
    std::u16string model;
};

// Insertion order is the order of matching and of the listing.
using Blacklist = std::vector<BlacklistEntry>;

// Appends the built-in entries, in order.
void build_blacklist(Blacklist& list);

// True when the description holds both the vendor and the model word, each as
// an exact, case-sensitive substring, anywhere and in either order.
bool entry_matches(const BlacklistEntry& entry, std::u16string_view description);

// True when the IDs are a known variant of the entry's model: drivers' wording
// varies, the IDs do not.
bool is_known_variant(const BlacklistEntry& entry, const PciIds& ids);

// Writes "Blacklists:", the entries on one line, and a blank line.
void print_blacklist(const Blacklist& list);
