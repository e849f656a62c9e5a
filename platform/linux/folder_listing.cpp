// Lists a folder's entries, and tells an entry's type where the listing gives none.
#include "folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "interrupted.h"

namespace {

// The first buffer holds a function's folder, a few KiB; each listing is given
// room for a few entries of the longest names at least.
constexpr std::size_t first_capacity = 4096;
constexpr std::size_t room_for_entries = 2048;
// The longest entry: its header, a name of 255 bytes and its NUL, in 8-byte units.
constexpr std::size_t longest_entry = (offsetof(dirent64, d_name) + 256 + 7) / 8 * 8;

}  // namespace

int list_folder(int fd, Listing& listing, ListingEnd end) {
    listing.size = 0;
    for (;;) {
        if (listing.capacity - listing.size < room_for_entries) {
            std::size_t capacity = 2 * listing.capacity + first_capacity;
            std::unique_ptr<char[]> bytes(new char[capacity]);
            std::copy_n(listing.bytes.get(), listing.size, bytes.get());
            listing.bytes = std::move(bytes);
            listing.capacity = capacity;
        }
        std::size_t room = listing.capacity - listing.size;
        ssize_t n = again_if_interrupted([&] { return ::getdents64(fd, listing.bytes.get() + listing.size, room); });
        if (n < 0) {
            int error = errno;
            listing.size = 0;
            return error;
        }
        if (n == 0) return 0;
        listing.size += static_cast<std::size_t>(n);
        if (end == ListingEnd::room_left && room - static_cast<std::size_t>(n) >= longest_entry) return 0;
    }
}

int entry_type(int fd, const char* name, unsigned char& type) {
    struct stat st;
    if (type != DT_UNKNOWN) return 0;
    if (again_if_interrupted([&] { return ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW); }) != 0) return errno;
    type = IFTODT(st.st_mode);
    return 0;
}
