// Folders listed into one buffer, against std::filesystem's listing of the
// same, and entry types told where a listing gives none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "folder_listing.h"
#include "linux_fixture.h"
#include "test_pieces.h"

namespace {

using FolderListing = InTempFolder;

// Every entry with its type, sorted, listed to the call that leaves room for
// the longest entry, into the buffer as the listings before left it, and to
// the end that getdents64 reports, into a buffer of its own, alike.
std::vector<std::pair<std::string, unsigned char>> listed(int fd, Listing& listing) {
    std::vector<std::pair<std::string, unsigned char>> entries[2];
    Listing own;
    for (ListingEnd end : {ListingEnd::room_left, ListingEnd::reported}) {
        Listing& into = end == ListingEnd::room_left ? listing : own;
        lseek(fd, 0, SEEK_SET);
        EXPECT_EQ(list_folder(fd, into, end), 0);
        auto& these = entries[end == ListingEnd::reported];
        for_each_entry(into, [&](std::string_view name, unsigned char type) { these.emplace_back(name, type); });
        std::sort(these.begin(), these.end());
    }
    EXPECT_EQ(entries[0], entries[1]);
    return entries[1];
}

// A listing ends at the call that leaves room for the longest entry, one
// call for a folder of a function's size, else at the empty call that
// getdents64 gives at the end.
TEST_F(FolderListing, AListingEndsWhereOneCallLeavesRoom) {
    for (int n = 0; n < 40; ++n) std::ofstream(top / ("attribute_" + std::to_string(n))) << "";
    counted_in = top.string();
    Listing listing;
    const std::pair<ListingEnd, int> ends[] = {{ListingEnd::room_left, 1}, {ListingEnd::reported, 2}};
    for (const auto& [end, calls] : ends) {
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        calls_made.clear();
        counting_calls = true;
        EXPECT_EQ(list_folder(fd, listing, end), 0);
        counting_calls = false;
        EXPECT_EQ(calls_made["getdents64"], calls);
        close(fd);
    }
    counted_in.clear();
}

// Folders of one more entry at a time, of names up to the longest, listed
// into the one buffer that serves them all, as the file system lists them.
TEST_F(FolderListing, EveryEntryWithItsTypeInOneBuffer) {
    Listing listing;
    std::vector<std::pair<std::string, unsigned char>> expected;
    for (int n = 0; n < 150; ++n) {
        std::string name = std::string(200 + static_cast<std::size_t>(n * 37 % 50), 'e') + std::to_string(n);
        if (n % 3 == 0) {
            fs::create_directory(top / name);
            expected.emplace_back(name, DT_DIR);
        } else {
            std::ofstream(top / name) << "";
            expected.emplace_back(name, DT_REG);
        }
        std::sort(expected.begin(), expected.end());
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(listed(fd, listing), expected) << n + 1 << " entries";
        close(fd);
    }
    // An empty folder after a large one: nothing of the large one is left.
    fs::create_directory(top / "empty");
    int fd = open((top / "empty").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(listed(fd, listing), (std::vector<std::pair<std::string, unsigned char>>{}));
    close(fd);
}

// Entries of the longest names, 255 bytes, each 280 bytes long, with one
// shorter, after which the first buffer has 256 to 279 bytes left: too few
// for the next entry, which the listing must be given room for.
TEST_F(FolderListing, EntriesOfTheLongestNamesFitWhateverRoomIsLeft) {
    for (std::size_t shorter : {116, 124, 132}) {  // entries of 136, 144 and 152 bytes
        fs::path folder = top / std::to_string(shorter);
        fs::create_directory(folder);
        std::vector<std::pair<std::string, unsigned char>> expected = {{std::string(shorter, 's'), DT_REG}};
        for (int n = 0; n < 14; ++n) {
            char tail[12];
            std::snprintf(tail, sizeof tail, "%03d", n);
            expected.emplace_back(std::string(252, 'n') + tail, DT_REG);
        }
        for (const auto& entry : expected) std::ofstream(folder / entry.first) << "";
        std::sort(expected.begin(), expected.end());
        Listing listing;
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(listed(fd, listing), expected) << shorter;
        close(fd);
    }
}

// A buffer that grows keeps every byte listed before: the memory it is given
// is first filled with bytes that no listing holds, as a heap that was used
// before would hold them.
TEST_F(FolderListing, AGrowingBufferKeepsEveryByte) {
    std::vector<std::pair<std::string, unsigned char>> expected;
    for (int n = 0; n < 120; ++n) {
        // Names whose entries end without padding: their NUL is the last byte.
        std::string name = std::string(200 + static_cast<std::size_t>(8 * (n % 4)), 'g') + std::to_string(1000 + n);
        std::ofstream(top / name) << "";
        expected.emplace_back(name, DT_REG);
    }
    std::sort(expected.begin(), expected.end());
    for (std::size_t size : {std::size_t{12288}, std::size_t{28672}, std::size_t{61440}}) {
        char* used = static_cast<char*>(std::malloc(size));
        ASSERT_NE(used, nullptr);
        std::memset(used, 0xa5, size);
        std::free(used);
    }
    Listing listing;
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(listed(fd, listing), expected);
    close(fd);
}

// A listing of a folder that is no longer there fails with the system's error.
TEST_F(FolderListing, AFolderGoneFailsItsListing) {
    fs::create_directory(top / "gone");
    int fd = open((top / "gone").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fs::remove(top / "gone");
    Listing listing;
    EXPECT_EQ(list_folder(fd, listing, ListingEnd::reported), ENOENT);
    EXPECT_EQ(listing.size, 0u);
    close(fd);
}

// Types asked of the file system, without following links, only where the
// listing gave none.
TEST_F(FolderListing, AnEntrysTypeIsAskedOnlyWhereTheListingGivesNone) {
    std::ofstream(top / "file") << "";
    fs::create_directory(top / "folder");
    fs::create_directory_symlink("folder", top / "link");
    ASSERT_EQ(mkfifo((top / "fifo").c_str(), 0600), 0);
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::pair<const char*, unsigned char> types[] = {
        {"file", DT_REG}, {"folder", DT_DIR}, {"link", DT_LNK}, {"fifo", DT_FIFO}};
    for (const auto& [name, expected] : types) {
        unsigned char type = DT_UNKNOWN;
        EXPECT_EQ(entry_type(fd, name, type), 0) << name;
        EXPECT_EQ(type, expected) << name;
        type = DT_REG;
        EXPECT_EQ(entry_type(fd, name, type), 0) << name;
        EXPECT_EQ(type, DT_REG) << name << ": the listing's type stands";
    }
    unsigned char type = DT_UNKNOWN;
    EXPECT_EQ(entry_type(fd, "missing", type), ENOENT);
    close(fd);
}

}  // namespace
