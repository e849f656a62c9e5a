// Lists a folder's entries with getdents64, into one buffer that grows as
// needed, and tells an entry's type where the listing gives none.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <memory>
#include <string_view>

// A folder's entries, as getdents64 writes them. One buffer serves every
// folder, since each one's entries are taken before the next is listed: it
// keeps its size, and is never cleared, so that only the pages it fills are
// touched.
struct Listing {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0, size = 0;
};

// Where a listing ends: where getdents64 reports the end, by giving nothing
// more; or where one call leaves room in the buffer for the longest entry,
// since Linux's getdents64 stops short of the end only at an entry that does
// not fit, or at a signal for the process, which stops or ends it. A folder
// of the device tree is listed so: one that a stop cut short cannot hide a
// function, which the bus list, read to its reported end, names too, and an
// attribute missing from it reads as gone, which has the tree read again.
enum class ListingEnd { reported, room_left };

// The entries of the folder open at `fd`; 0 or an errno.
int list_folder(int fd, Listing& listing, ListingEnd end);

// Calls `visit` with each entry's name and the type that the listing gives,
// DT_UNKNOWN on file systems that give none, but for "." and "..".
template <typename Visit>
void for_each_entry(const Listing& listing, Visit visit) {
    for (std::size_t at = 0; at < listing.size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing.bytes.get() + at);
        at += entry->d_reclen;
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        visit(name, entry->d_type);
    }
}

// The type of the entry `name` of the folder open at `fd`, asked of the file
// system, without following a link, where its listing gave none; 0 or an errno.
int entry_type(int fd, const char* name, unsigned char& type);
