// Reads the PCI ID database in pieces and finds its lines as lspci reads
// them: every line feed, 64 bytes at a time with SSE2 or with the C library's
// memchr; a line ends at its first CR, and a NUL byte is allowed only where
// lspci reads one, after a CR or in the last line, which it also ends. A line
// that is too long, a NUL byte elsewhere, too much text or a read that fails
// ends the reading where it stands.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "instructions.h"
#include "interrupted.h"

// The longest line, line feed not counted, and the most text, that a database
// may have; it is read in pieces of pci_ids_piece bytes. lspci reads a line
// into 1024 bytes with its line feed and a NUL.
constexpr std::size_t pci_ids_max_line = 1022;
constexpr std::uint64_t pci_ids_max_bytes = std::uint64_t{64} << 20;
constexpr std::size_t pci_ids_piece = 32768;

// What ended the reading: the last line, the taker of the lines, or a fault.
enum class ReadOutcome { whole, stopped, read_failed, too_large, too_long, nul_byte };

namespace pci_ids_lines {

// Calls `take` with every line feed from `from` to `stop`, in order, until it
// returns false; `stop` has 64 readable bytes after it.
template <Instructions isa, typename Take>
inline bool for_each_line_feed(const char* from, const char* stop, Take take) {
#ifdef __SSE2__
    if constexpr (isa == Instructions::vector) {
        const __m128i line_feed = _mm_set1_epi8('\n');
        for (const char* at = from; at < stop; at += 64) {
            auto mask = [&](int k) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
                return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, line_feed)))};
            };
            std::uint64_t feeds = mask(0) | mask(16) << 16 | mask(32) << 32 | mask(48) << 48;
            if (stop - at < 64) feeds &= (std::uint64_t{1} << (stop - at)) - 1;
            for (; feeds != 0; feeds &= feeds - 1) {
                if (!take(at + __builtin_ctzll(feeds))) return false;
            }
        }
        return true;
    }
#endif
    // The C library's memchr is vectorised on every target.
    for (const char* q = from; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(stop - q))));
         ++q) {
        if (!take(q)) return false;
    }
    return true;
}

// Room for a partial line, then a piece, read at a 64-byte boundary (the
// kernel copies fastest so), then room for the 64 bytes after the piece's
// end. It is the program's one large buffer, and static: the heap would grow
// for it and shrink again after it, two system calls more a run.
constexpr std::size_t reserve = (pci_ids_max_line + 63) / 64 * 64;
constexpr std::size_t after_piece = 64;
inline char* buffer() {
    alignas(4096) static char bytes[reserve + pci_ids_piece + after_piece];
    // Its pages are mapped in one call, since each first touch would be a
    // fault of its own, under a hypervisor the dearest part of a read; a
    // kernel that cannot leaves them to be faulted in.
    ::madvise(bytes, sizeof bytes, MADV_POPULATE_WRITE);
    return bytes;
}

// The first CR or NUL byte at or after `p`; the piece ends in a NUL.
inline const char* next_cr_or_nul(const char* p) { return ::strchrnul(p, '\r'); }

}  // namespace pci_ids_lines

// Calls `take(number, p, length)` with every line of the file at `fd`, in
// order, from line 1, without its line feed and from its first CR on, `p`
// with 16 bytes to read whatever the length, until `take` returns false. The
// file is read in pieces of `piece` bytes at most; its lines may have
// pci_ids_max_line bytes, it pci_ids_max_bytes. A NUL byte before the first
// CR of a line that a line feed ends is a fault; the last line ends at its
// first CR or NUL byte. Where the reading ends otherwise than whole, `line` is
// the number of the line where it did, 0 for the file as a whole, and `error`
// a failed read's errno.
template <Instructions isa, typename Take>
ReadOutcome read_lines(int fd, std::size_t piece, Take take, std::uint64_t& line, int& error) {
    char* b = pci_ids_lines::buffer() + pci_ids_lines::reserve;
    piece = std::min(piece, pci_ids_piece);
    std::size_t held = 0;  // the bytes of a partial line, just before b
    std::uint64_t total = 0;
    std::uint64_t taken = 0;  // lines
    constexpr std::size_t none = ~std::size_t{0};
    std::size_t cut = none;  // where the line's first CR or NUL byte stands, from its start
    bool cut_at_nul = false;
    auto end_at = [&](std::uint64_t number, ReadOutcome why) {
        line = number;
        return why;
    };
    for (;;) {
        ssize_t n = again_if_interrupted([&] { return ::read(fd, b, piece); });
        if (n < 0) {
            error = errno;
            return end_at(0, ReadOutcome::read_failed);
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > pci_ids_max_bytes) return end_at(0, ReadOutcome::too_large);
        const char* start = b - held;
        char* end = b + n;
        // Bytes after the piece: its last 64 bytes hold no line feed after it,
        // the last line has 16 bytes to read, and the search for a CR or NUL
        // byte ends at the first.
        std::memset(end, ' ', pci_ids_lines::after_piece);
        *end = '\0';
        ReadOutcome fault = ReadOutcome::whole;
        // A line that its line feed at `line_end` ends, `length` bytes of it taken.
        auto one = [&](const char* line_end, std::size_t length) __attribute__((always_inline)) {
            if (static_cast<std::size_t>(line_end - start) > pci_ids_max_line) {
                fault = ReadOutcome::too_long;
                return false;
            }
            if (!take(++taken, start, length)) {
                fault = ReadOutcome::stopped;
                return false;
            }
            start = line_end + 1;
            return true;
        };
        auto plain = [&](const char* line_end) __attribute__((always_inline)) {
            return one(line_end, static_cast<std::size_t>(line_end - start));
        };
        // One that holds a CR or NUL byte at `cut`.
        auto with_cut = [&](const char* line_end) {
            if (cut_at_nul && static_cast<std::size_t>(line_end - start) <= pci_ids_max_line) {
                fault = ReadOutcome::nul_byte;
                return false;
            }
            std::size_t length = cut;
            cut = none;
            return one(line_end, length);
        };
        // The lines between the CR and NUL bytes are taken as they are; the
        // line that holds one is cut there, and ends at the next line feed.
        const char* from = b;
        bool whole = true;
        while (whole) {
            if (cut != none) {
                const auto* line_end =
                    static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
                if (line_end == nullptr) break;
                whole = with_cut(line_end);
                from = line_end + 1;
                continue;
            }
            const char* special = pci_ids_lines::next_cr_or_nul(from);
            whole = pci_ids_lines::for_each_line_feed<isa>(from, special, plain);
            if (!whole || special == end) break;
            cut = static_cast<std::size_t>(special - start);
            cut_at_nul = *special == '\0';
            from = special + 1;
        }
        if (!whole) return end_at(taken + (fault != ReadOutcome::stopped), fault);
        held = static_cast<std::size_t>(end - start);
        if (held > pci_ids_max_line) return end_at(taken + 1, ReadOutcome::too_long);
        std::memmove(b - held, start, held);
    }
    if (held == 0) return end_at(taken, ReadOutcome::whole);
    std::size_t length = cut != none ? cut : held;
    return end_at(taken + 1, take(taken + 1, b - held, length) ? ReadOutcome::whole : ReadOutcome::stopped);
}
