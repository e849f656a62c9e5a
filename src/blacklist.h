// The built-in list of blacklisted adapter models, the PCI IDs known to be
// theirs, and the rules by which an adapter matches an entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adapter_enum.h"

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

// True when the known variants list the IDs' vendor and device for the
// entry's model, whatever their subsystem.
bool device_ids_listed(const BlacklistEntry& entry, const PciIds& ids);

// True when the IDs are a known variant of the entry's model: drivers' wording
// varies, the IDs do not.
bool ids_are_known_variant(const BlacklistEntry& entry, const PciIds& ids);

// Whether the adapter is of the entry's model: by its words or by its IDs; or,
// where `ids_outrank_words` and the device is a listed one, by its IDs alone.
bool words_or_ids_match(const BlacklistEntry& entry, std::u16string_view description, const PciIds& ids,
                        bool ids_outrank_words);

// Writes "Blacklists:", the entries on one line, and a blank line.
void print_blacklist(const Blacklist& list);
