#include "blacklist.h"

#include "trace.h"

void build_blacklist(Blacklist& list) {
    list.push_back({u"Intel", u"9462"});
    list.push_back({u"Realtek", u"RTL8821CE"});
}

bool entry_matches(const BlacklistEntry& entry, std::u16string_view description) {
    return description.find(entry.vendor) != std::u16string_view::npos &&
           description.find(entry.model) != std::u16string_view::npos;
}

void print_blacklist(const Blacklist& list) {
    trace(u"Blacklists:\n");
    for (const BlacklistEntry& entry : list) {
        trace(u"(%s, %s), ", {entry.vendor, entry.model});
    }
    trace(u"\n\n");
}
