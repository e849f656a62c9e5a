// The reading of the database's lines, in pieces of every size and with both
// ways of finding line feeds, against a plain split of the same text as
// lspci reads it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pci_ids_lines.h"

namespace {

int file_of(const std::string& text) {
    int fd = memfd_create("lines", MFD_CLOEXEC);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd, 0, SEEK_SET);
    return fd;
}

struct Read {
    ReadOutcome end;
    std::uint64_t line;
    std::vector<std::string> lines;
    bool operator==(const Read& o) const { return end == o.end && line == o.line && lines == o.lines; }
};

// Every line the reader gives, each of whose 16 bytes is read; it stops
// taking at line `stop_at`.
template <Instructions isa>
Read read_all(const std::string& text, std::size_t piece, std::uint64_t stop_at = 0) {
    int fd = file_of(text);
    Read got{ReadOutcome::whole, 0, {}};
    int error = 0;
    unsigned sum = 0;
    // Every line, and its 16 bytes to read, stands inside the reader's one buffer.
    const char* first = pci_ids_lines::buffer();
    const char* last = first + pci_ids_lines::reserve + pci_ids_piece + pci_ids_lines::after_piece;
    got.end = read_lines<isa>(
        fd, piece,
        [&](std::uint64_t number, const char* p, std::size_t length) {
            EXPECT_EQ(number, got.lines.size() + 1);
            EXPECT_TRUE(p >= first && p + std::max<std::size_t>(length, 16) <= last) << "line " << number;
            for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(p[i]);
            got.lines.emplace_back(p, length);
            return number != stop_at;
        },
        got.line, error);
    close(fd);
    return got;
}

// The plain split: every line, up to its first CR, before a line too long, a
// NUL byte before the first CR of a line that a line feed ends, or the line
// the taker stops at; the last one needs no line feed, and ends at its first
// CR or NUL byte.
Read split(const std::string& text, std::uint64_t stop_at = 0) {
    Read r{ReadOutcome::whole, 0, {}};
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string::npos ? text.size() : feed;
        std::string line = text.substr(start, end - start);
        std::uint64_t number = r.lines.size() + 1;
        if (line.size() > pci_ids_max_line) return {ReadOutcome::too_long, number, r.lines};
        std::size_t cr = line.find('\r'), nul = line.find('\0');
        if (nul < cr && feed != std::string::npos) return {ReadOutcome::nul_byte, number, r.lines};
        r.lines.push_back(line.substr(0, std::min(cr, nul)));
        r.line = number;
        if (number == stop_at) return {ReadOutcome::stopped, number, r.lines};
        start = end + 1;
    }
    return r;
}

TEST(PciIdsLines, EveryLineInPiecesOfEverySizeAsAPlainSplit) {
    std::string base;
    for (int n = 0; n < 300; ++n) base += std::string(static_cast<std::size_t>(n * 37 % 90), 'a' + n % 26) + "\n";
    std::vector<std::pair<std::string, std::string>> texts = {
        {"lines", base},
        {"no last line feed", base + "last"},
        {"empty", ""},
        {"empty lines", "\n\n\n"},
        {"the longest line", base + std::string(pci_ids_max_line, 'x') + "\n" + base},
        {"the longest last line", base + std::string(pci_ids_max_line, 'x')},
        {"a line too long", base + std::string(pci_ids_max_line + 1, 'x') + "\n" + base},
        {"a last line too long", base + std::string(pci_ids_max_line + 1, 'x')},
        {"a line of 64 KiB", base + std::string(65536, 'x') + "\n"},
        {"a line too long, then a NUL byte", base + std::string(pci_ids_max_line + 1, 'x') + "\nab\n" +
                                                 std::string("c\0d\n", 4)},
        {"CR LF", "ab\r\ncd\r\n\r\nlast\r"},
        {"CRs inside lines", "a\rb\r\n\r\rc\nd\re"},
        {"a line too long that a CR cuts", base + "x\r" + std::string(pci_ids_max_line, 'x') + "\n" + base},
        {"NUL bytes after a CR", base + std::string("ab\r\0\0c\n", 7) + base},
        {"a CR after a NUL byte", base + std::string("ab\0\rc\n", 6) + base},
        {"a NUL byte in the last line", base + std::string("ab\0c", 4)},
        {"a NUL byte as the last byte", base + std::string(1, '\0')},
        {"a NUL byte in a last line of the longest length", base + std::string(pci_ids_max_line - 1, 'x') + '\0'},
        {"a NUL byte in a last line too long", base + std::string(pci_ids_max_line, 'x') + '\0'},
        {"a NUL byte, then CRs, in the last line", base + std::string("ab\0\r\r", 5)},
    };
    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{63}, std::size_t{64}, base.size() - 1,
                           base.size() / 2}) {
        for (char c : {'\0', '\r'}) {
            std::string changed = base;
            changed[at] = c;
            texts.emplace_back(std::string(c == '\0' ? "a NUL byte" : "a CR") + " at " + std::to_string(at), changed);
        }
    }
    for (const auto& [what, text] : texts) {
        Read expected = split(text);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000}, pci_ids_piece}) {
            EXPECT_EQ(read_all<Instructions::vector>(text, piece), expected) << what << " in pieces of " << piece;
            EXPECT_EQ(read_all<Instructions::portable>(text, piece), expected) << what << " in pieces of " << piece;
        }
    }
    // A taker that stops, at the first line, inside, and at the last.
    for (std::uint64_t stop : {std::uint64_t{1}, std::uint64_t{150}, std::uint64_t{300}}) {
        EXPECT_EQ(read_all<Instructions::vector>(base, 100, stop), split(base, stop)) << stop;
        EXPECT_EQ(read_all<Instructions::portable>(base, 100, stop), split(base, stop)) << stop;
    }
}

// A read that fails ends the reading, with its error, for the file as a whole.
TEST(PciIdsLines, AReadThatFailsEndsTheReading) {
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::uint64_t line = 7;
    int error = 0;
    auto take = [](std::uint64_t, const char*, std::size_t) { return true; };
    EXPECT_EQ(read_lines<target_instructions>(folder, pci_ids_piece, take, line, error), ReadOutcome::read_failed);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(line, 0u);
    close(folder);
}

}  // namespace
