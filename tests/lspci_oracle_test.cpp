// The shipped program's reading of the PCI ID database against the real
// lspci's, over one fake tree that both read: real lines, each damaged one way
// at a time, the format's variants, and the system's own database. Where
// lspci refuses a database, the program answers "0" with a line of that
// database; where lspci reads it, the program names every adapter with
// lspci's vendor, device and subsystem names, and its digit follows from
// them. The plain reference reading is held to lspci as well: it must read
// what lspci reads and stop where lspci stops, and it names the program's own
// refusals, the only differences allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "reference_pci_ids.h"
#include "run_command.h"
#include "test_pieces.h"

namespace {

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The first of the program's database paths that holds one.
std::string system_database() {
    std::istringstream paths(PCI_IDS_PATHS);
    for (std::string path; std::getline(paths, path, ':');) {
        std::string text = read_file(path);
        if (!text.empty()) return text;
    }
    return "";
}

// The database paths as the program has them: it reads the last, where the
// fake system puts its database.
const std::string target = [] {
    std::string paths = PCI_IDS_PATHS;
    return paths.substr(paths.rfind(':') + 1);
}();

struct Function {
    const char* address;
    std::uint16_t vendor, device;
    std::uint32_t class_code;
    std::uint16_t subvendor, subdevice;
};

// Network controllers whose IDs no known variant lists, so that the words
// decide for each, in the order of their addresses: a subsystem named by the
// device's own entry, by a generic one, and by the device's name where its
// IDs are the device's; a vendor the database does not list; and last, an
// adapter that only its generic subsystem's words make a 9462.
const Function functions[] = {
    {"0000:00:14.3", 0x8086, 0x2723, 0x028000, 0x8086, 0x0084},
    {"0000:00:1f.6", 0x8086, 0x15bc, 0x020000, 0x1028, 0x0001},
    {"0000:02:00.0", 0x10ec, 0x8168, 0x020000, 0x10ec, 0x8168},
    {"0000:03:00.0", 0x10ec, 0x8168, 0x020000, 0x1028, 0x0283},
    {"0000:04:00.0", 0x1234, 0x5678, 0x028000, 0x0000, 0x0000},
    {"0000:05:00.0", 0x8086, 0x15bc, 0x020000, 0x17aa, 0x2292},
    {"0000:06:00.0", 0x8086, 0x2723, 0x028000, 0x1028, 0x0002},
};

// The tree as sysfs holds it, with the 64 bytes of configuration space that
// lspci reads beside the attributes.
void make_tree(const fs::path& root) {
    fs::create_directories(root / "bus/pci/devices");
    for (const Function& f : functions) {
        fs::path folder = root / "devices/pci0000:00" / f.address;
        fs::create_directories(folder);
        auto hex = [](unsigned value, int digits) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%0*x\n", digits, value);
            return std::string(text);
        };
        write_file(folder / "vendor", hex(f.vendor, 4));
        write_file(folder / "device", hex(f.device, 4));
        write_file(folder / "class", hex(f.class_code, 6));
        write_file(folder / "subsystem_vendor", hex(f.subvendor, 4));
        write_file(folder / "subsystem_device", hex(f.subdevice, 4));
        std::string config(64, '\0');
        auto put16 = [&](std::size_t at, unsigned value) {
            config[at] = static_cast<char>(value & 0xff);
            config[at + 1] = static_cast<char>(value >> 8);
        };
        put16(0x00, f.vendor);
        put16(0x02, f.device);
        config[0x09] = static_cast<char>(f.class_code & 0xff);
        config[0x0a] = static_cast<char>(f.class_code >> 8 & 0xff);
        config[0x0b] = static_cast<char>(f.class_code >> 16);
        put16(0x2c, f.subvendor);
        put16(0x2e, f.subdevice);
        write_file(folder / "config", config);
        fs::create_directory_symlink(fs::path("../../../devices/pci0000:00") / f.address,
                                     root / "bus/pci/devices" / f.address);
    }
}

// Lines of the real database (pci.ids 2023.04.10) for those adapters and of
// a vendor that none has, a block of generic subsystems and one kept for
// later use.
const std::vector<std::string> excerpt = {
    "# an excerpt",
    "1028  Dell",
    "10ec  Realtek Semiconductor Co., Ltd.",
    "\t8168  RTL8111/8168/8411 PCI Express Gigabit Ethernet Controller",
    "\t\t1028 0283  Vostro 220",
    "\t\t10ec 8168  RTL8111/8168 PCI Express Gigabit Ethernet controller",
    "\tc821  RTL8821CE 802.11ac PCIe Wireless Network Adapter",
    "1af4  Red Hat, Inc.",
    "\t1000  Virtio network device",
    "\t\t01de fffb  Propolis Virtio network device",
    "\t1001  Virtio block device",
    "\t\t01de fffa  Propolis Virtio block device",
    "8086  Intel Corporation",
    "\t15bc  Ethernet Connection (7) I219-V",
    "\t\t17aa 2292  ThinkPad",
    "\t2723  Wi-Fi 6 AX200",
    "\t\t8086 0084  Wi-Fi 6 AX200NGW",
    "S 1028",
    "\t0001  Dell board",
    "\t0002  Wireless-AC 9462 kit",
    "X reserved for later use",
    "\t0001  Not a device",
    "C 02  Network controller",
    "\t00  Ethernet controller",
    "\t80  Network controller",
    "C 0c  Serial bus controller",
    "\t03  USB controller",
    "\t\t30  XHCI",
};

std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// Every database to read, each once: the excerpt, each of its lines damaged
// one way at a time, the format's variants, and the system's database.
std::vector<std::pair<std::string, std::string>> databases() {
    std::vector<std::pair<std::string, std::string>> all;
    std::set<std::string> seen;
    auto add = [&](const std::string& what, const std::string& text) {
        if (seen.insert(text).second) all.emplace_back(what, text);
    };
    add("the excerpt", joined(excerpt));
    for (std::size_t i = 1; i < excerpt.size(); ++i) {
        const std::string& line = excerpt[i];
        auto with = [&](const std::string& how, const std::string& changed) {
            std::vector<std::string> lines = excerpt;
            lines[i] = changed;
            add(how + " in line " + std::to_string(i + 1), joined(lines));
        };
        std::vector<std::string> lines = excerpt;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        add("line " + std::to_string(i + 1) + " gone", joined(lines));
        std::vector<std::string> top = lines, end = lines;
        top.insert(top.begin(), line);
        end.push_back(line);
        add("line " + std::to_string(i + 1) + " at the top", joined(top));
        add("line " + std::to_string(i + 1) + " at the end", joined(end));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), {line, line});
        add("line " + std::to_string(i + 1) + " twice", joined(lines));
        for (std::size_t length = 0; length < line.size(); ++length) with("cut at " + std::to_string(length), line.substr(0, length));
        // Each place of its first 16 bytes, and of its end.
        std::set<std::size_t> places;
        for (std::size_t at = 0; at <= std::min<std::size_t>(line.size(), 15); ++at) places.insert(at);
        places.insert(line.size() - 1);
        places.insert(line.size());
        for (std::size_t at : places) {
            std::string where = " at " + std::to_string(at);
            if (at < line.size()) {
                with("a byte dropped" + where, line.substr(0, at) + line.substr(at + 1));
                with("a byte doubled" + where, line.substr(0, at + 1) + line.substr(at));
                for (char c : {' ', '\t', '\r', '\0', 'A', 'x'}) {
                    std::string changed = line;
                    changed[at] = c;
                    with("a byte changed" + where, changed);
                }
            }
            for (char c : {' ', '\t', '\r'}) with("a byte put" + where, line.substr(0, at) + c + line.substr(at));
        }
    }
    // The format's variants.
    add("CR LF line ends", joined(excerpt, "\r\n"));
    add("a blank before every line end", joined(excerpt, " \n"));
    add("a tab and a CR before every line end", joined(excerpt, "\t\r\n"));
    add("two blanks before every line end", joined(excerpt, "  \n"));
    add("no last line feed", joined(excerpt).substr(0, joined(excerpt).size() - 1));
    add("a NUL byte as the last byte", joined(excerpt) + std::string(1, '\0'));
    add("a NUL byte in the last line", joined(excerpt) + std::string("# end\0 x", 8));
    add("a NUL byte before the last line feed", joined(excerpt) + std::string("# end\0\n", 7));
    add("a NUL byte after a CR", joined(excerpt) + std::string("# end\r\0\n", 8));
    std::string tabs, upper;
    for (const std::string& line : excerpt) {
        std::string t = line, u = line;
        std::size_t two = t.find("  ");
        if (two != std::string::npos && line[0] != '#') t.replace(two, 2, "\t");
        std::size_t sub = t.find(' ');
        if (line.compare(0, 2, "\t\t") == 0 && sub != std::string::npos && sub < 8) t[sub] = '\t';
        for (std::size_t k = 0; k < std::min<std::size_t>(u.size(), 11) && line[0] != '#'; ++k) {
            if (u[k] >= 'a' && u[k] <= 'f') u[k] = static_cast<char>(u[k] - 'a' + 'A');
        }
        tabs += t + "\n";
        upper += u + "\n";
    }
    add("tabs between the ids and the names", tabs);
    add("upper-case hex", upper);
    add("a letter and one blank after a vendor", joined(excerpt).insert(joined(excerpt).find("\t15bc"), "A \n"));
    add("a letter and two blanks after a vendor", joined(excerpt).insert(joined(excerpt).find("\t15bc"), "A  \n"));
    add("a letter, a blank and a tab after a vendor", joined(excerpt).insert(joined(excerpt).find("\t15bc"), "Q \t\n"));
    add("comments and blank lines of blanks and tabs",
        joined(excerpt).insert(joined(excerpt).find("\t15bc"), " \t\n\t\t# indented\n \t # x\n"));
    add("generic subsystems with a name", joined(excerpt).replace(joined(excerpt).find("S 1028"), 6, "S 1028  Dell"));
    add("generic subsystems before their vendor", "S 1028\n\t0002  Wireless-AC 9462 kit\n" + joined(excerpt));
    // The system's database, whole and with the damage that once read as
    // clean, and a generic subsystem that names the model.
    const std::string system = system_database();
    add("the system's database", system);
    std::string damaged = system;
    damaged.insert(damaged.find("\n8086  Intel Corporation\n") + 25, "A \n");
    add("the system's database with a letter and one blank after Intel", damaged);
    std::string crlf;
    for (char c : system) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    add("the system's database with CR LF line ends", crlf);
    std::string generic = system;
    generic.insert(generic.find("\nC 00  "), "\nS 1028\n\t0002  Wireless-AC 9462 kit");
    add("the system's database with a generic subsystem", generic);
    return all;
}

// What lspci shows of each adapter: its names, where it has them.
struct Shown {
    std::string vendor, device, subsystem;
    bool has_vendor = false, has_device = false, has_subsystem = false;
};

// lspci -vmm -nn: "Vendor:\tname [vvvv]", and "Vendor [vvvv]" or "Device [dddd]" for none.
std::vector<Shown> shown_by_lspci(const std::string& output) {
    std::vector<Shown> all;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 5, "Slot:") == 0) all.emplace_back();
        std::size_t tab = line.find('\t'), bracket = line.rfind(" [");
        if (all.empty() || tab == std::string::npos || bracket == std::string::npos) continue;
        std::string key = line.substr(0, tab), name = line.substr(tab + 1, bracket - tab - 1);
        Shown& s = all.back();
        if (key == "Vendor:" && name != "Vendor") s.vendor = name, s.has_vendor = true;
        if (key == "Device:" && name != "Device") s.device = name, s.has_device = true;
        if (key == "SDevice:" && name != "Device") s.subsystem = name, s.has_subsystem = true;
    }
    return all;
}

// The description that the program makes from the names.
std::string description(const Function& f, const Shown& s) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x", f.vendor, f.device);
    std::string text = !s.has_vendor   ? "Device " + std::string(ids)
                       : !s.has_device ? s.vendor + " Device " + std::string(ids + 5)
                                       : s.vendor + " " + s.device;
    return s.has_subsystem ? text + " (" + s.subsystem + ")" : text;
}

bool blacklisted(const std::string& text) {
    auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
    return (has("Intel") && has("9462")) || (has("Realtek") && has("RTL8821CE"));
}

// The whole answer that lspci's names give, with /v.
std::string expected_answer(const std::vector<Shown>& shown) {
    std::string out = verbose_listing;
    for (std::size_t i = 0; i < std::size(functions); ++i) {
        std::string text = description(functions[i], shown[i]);
        out += "#" + std::to_string(i + 1) + ": " + text + "\n";
        if (blacklisted(text)) {
            return out + (text.find("Intel") != std::string::npos && text.find("9462") != std::string::npos
                              ? "Blacklisted device (Intel, 9462) detected.\n0"
                              : "Blacklisted device (Realtek, RTL8821CE) detected.\n0");
        }
    }
    return out + "Success\n1";
}

// The program's failure line for the database's line `line`, 0 for the file as a whole.
bool refused_at(const std::string& answer, std::size_t line) {
    std::string place = line == 0 ? target + ": " : target + ":" + std::to_string(line) + ": ";
    std::size_t at = answer.rfind('\n', answer.size() - 3);
    return answer.compare(0, verbose_listing.size(), verbose_listing) == 0 && at != std::string::npos &&
           answer.compare(at + 1, place.size(), place) == 0 && answer.compare(answer.size() - 2, 2, "\n0") == 0 &&
           answer.find('#') == std::string::npos;
}

// lspci's words for a database it does not read, and the line.
std::size_t lspci_stops_at(const std::string& errors) {
    std::size_t at = errors.rfind(", line ");
    return at == std::string::npos ? 0 : std::stoul(errors.substr(at + 7));
}

class LspciOracle : public testing::TestWithParam<int> {};

// The databases in shards, each run as a test of its own.
constexpr int shards = 8;

TEST_P(LspciOracle, TheProgramReadsTheDatabaseAsLspciDoes) {
    const fs::path work = scratch("oracle_" + std::to_string(GetParam()));
    fs::remove_all(work);
    fs::create_directories(work / "db");
    make_tree(work / "tree");
    std::vector<std::pair<std::string, std::string>> all = databases();
    std::vector<std::size_t> mine;
    for (std::size_t i = GetParam(); i < all.size(); i += shards) {
        mine.push_back(i);
        write_file(work / "db" / (std::to_string(i) + ".ids"), all[i].second);
    }
    ASSERT_GT(all.size(), 2000u);
    const std::string lspci = std::string("'") + LSPCI + "' -A linux-sysfs -O sysfs.path='" + (work / "tree").string() +
                              "/bus/pci' -O hwdb.disable=1 -nn -vmm -i";
    CommandResult by_lspci = run_command("cd '" + (work / "db").string() + "' && for f in *.ids; do " + lspci +
                                         " \"$f\" >\"$f.lspci\" 2>\"$f.lspci-errors\"; done; echo done");
    ASSERT_EQ(by_lspci.output, "done\n");
    // The program, in one fake system, over each database in turn at its own path.
    CommandResult by_program = run_command(in_fake_system(
        "--tree '" + (work / "tree").string() + "' --database '" + (work / "db" / (std::to_string(mine[0]) + ".ids")).string() + "'",
        "sh -c 't=$1; shift; for f in \"$0\"/*.ids; do cat \"$f\" >\"$t\"; \"$@\" /v >\"$f.program\" 2>&1; "
        "echo \" $?\" >>\"$f.program\"; done; echo done' '" + (work / "db").string() + "' '" + target + "' " + program_command(ADAPTER_CHECK)));
    ASSERT_EQ(by_program.output, "done\n");

    std::size_t read = 0, refused = 0, own = 0;
    for (std::size_t i : mine) {
        const auto& [what, text] = all[i];
        const fs::path base = work / "db" / (std::to_string(i) + ".ids");
        // The answer, then " status" and a line feed.
        std::string answer = read_file(base.string() + ".program");
        ASSERT_GE(answer.size(), 4u) << what;
        char status = answer[answer.size() - 2];
        answer.resize(answer.size() - 3);
        ASSERT_EQ(status, answer.back()) << what << ": the exit status is the digit";
        std::string errors = read_file(base.string() + ".lspci-errors");
        bool lspci_reads = errors.empty();
        reference::Reading reading = reference::read(text);

        if (reading.own == reference::OwnRule::long_line_cut_by_cr) {
            // lspci reads on after the CR, the rest of the line as a line of its own; the program refuses.
            EXPECT_TRUE(refused_at(answer, reading.line)) << what << ":\n" << answer;
            ++own;
            continue;
        }
        // The plain reading reads what lspci reads, and stops where lspci stops.
        ASSERT_EQ(reading.lspci_reads, lspci_reads) << what << ": " << errors;
        if (!lspci_reads) {
            EXPECT_EQ(reading.lspci_line, lspci_stops_at(errors)) << what << ": " << errors;
            EXPECT_TRUE(refused_at(answer, reading.line)) << what << " (" << errors << "):\n" << answer;
            ++refused;
            continue;
        }
        std::vector<Shown> shown = shown_by_lspci(read_file(base.string() + ".lspci"));
        ASSERT_EQ(shown.size(), std::size(functions)) << what;
        if (reading.own != reference::OwnRule::none) {
            // The program's own rules, each with its line.
            EXPECT_TRUE(refused_at(answer, reading.line)) << what << ":\n" << answer;
            ++own;
            continue;
        }
        bool text_names = std::all_of(shown.begin(), shown.end(), [](const Shown& s) {
            return reference::is_utf8(s.vendor) && reference::is_utf8(s.device) && reference::is_utf8(s.subsystem);
        });
        if (!text_names) {
            EXPECT_TRUE(answer.size() > 21 && answer.compare(answer.size() - 21, 21, ": name is not UTF-8\n0") == 0)
                << what << ":\n" << answer;
            ++own;
            continue;
        }
        EXPECT_EQ(answer, expected_answer(shown)) << what;
        ++read;
    }
    // Each shard meets databases that both read, that lspci refuses, and that only the program refuses.
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
    EXPECT_GT(own, 0u);
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Shards, LspciOracle, testing::Range(0, shards));

}  // namespace
