// How the Linux layer scales with the number of network adapters: generated
// sysfs trees with N adapters (real ids from the database, over many vendors)
// and as many devices of other classes; open plus every description read. The
// floor reads the same attribute files in a plain loop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "adapter_enum_linux.h"

namespace fs = std::filesystem;

namespace {

// Takes the first path that exists, in this order, and ends the process when none does, so callers
// never handle a missing database.
const char* database() {
    for (const char* path : {"/usr/share/hwdata/pci.ids", "/usr/share/misc/pci.ids", "/usr/share/pci.ids"}) {
        if (fs::exists(path)) return path;
    }
    std::fprintf(stderr, "no PCI ID database\n");
    std::exit(2);
}

// Vendor and device ids, spread over the whole database.
std::vector<std::pair<std::string, std::string>> real_ids(std::size_t count) {
    std::vector<std::pair<std::string, std::string>> all;
    std::ifstream in(database());
    std::string vendor;
    for (std::string line; std::getline(in, line);) {
        // The device classes that follow the vendors have lines of the same shape, so reading past
        // this point would take class codes for IDs.
        if (line.rfind("C ", 0) == 0) break;
        if (line.size() > 6 && line[0] != '\t' && line[0] != '#') vendor = line.substr(0, 4);
        // One tab marks a device, which belongs to the last vendor line seen; two tabs mark a
        // subsystem, which is skipped.
        if (line.size() > 6 && line[0] == '\t' && line[1] != '\t') all.emplace_back(vendor, line.substr(1, 4));
    }
    std::vector<std::pair<std::string, std::string>> picked;
    // Even steps through the list: of 1000 pairs, a count of 16 picks 0, 62, 125 and so on. A
    // count of 0 never reaches the division.
    for (std::size_t i = 0; i < count; ++i) picked.push_back(all[i * all.size() / count]);
    return picked;
}

struct Tree {
    fs::path root;
    std::vector<std::string> files;  // every attribute the layer reads
};

Tree make_tree(std::size_t adapters) {
    Tree tree;
    tree.root = fs::temp_directory_path() / ("adapter_check_bench_" + std::to_string(adapters));
    // The folder's name depends on the count alone, so both benchmarks use the same one for equal
    // counts, and leftovers of a broken run must go first.
    fs::remove_all(tree.root);
    fs::path bus = tree.root / "bus" / "pci" / "devices";
    fs::create_directories(bus);
    auto add = [&](std::size_t n, const std::string& cls, const std::string& vendor,
                   const std::string& device) {
        char name[32];
        // Eight functions to a device and 32 devices to a bus keep every address distinct: n = 300
        // gives 0000:01:05.4.
        std::snprintf(name, sizeof name, "0000:%02zx:%02zx.%zx", n / 256, n / 8 % 32, n % 8);
        fs::path dir = tree.root / "devices" / "pci0000:00" / name;
        fs::create_directories(dir);
        const std::pair<const char*, std::string> attributes[] = {
            {"class", cls}, {"vendor", "0x" + vendor}, {"device", "0x" + device},
            {"subsystem_vendor", "0x" + vendor}, {"subsystem_device", "0x0000"}};
        for (const auto& [attribute, value] : attributes) {
            std::ofstream(dir / attribute) << value << "\n";
        }
        // The target is relative to the link's own folder, three levels below the root, so the
        // tree holds together wherever the temporary folder lies.
        fs::create_directory_symlink(fs::path("../../../devices/pci0000:00") / name, bus / name);
        // Listed through the bus link, so that the floor pays for following it too. Every device
        // adds its class, a network one its four IDs as well: 16 adapters make 96 files.
        tree.files.push_back((bus / name / "class").string());
        if (cls.rfind("0x02", 0) == 0) {
            for (const char* a : {"vendor", "device", "subsystem_vendor", "subsystem_device"}) {
                tree.files.push_back((bus / name / a).string());
            }
        }
    };
    std::vector<std::pair<std::string, std::string>> ids = real_ids(adapters);
    for (std::size_t i = 0; i < adapters; ++i) {
        // Network devices take the even addresses and the others the odd ones, so the two kinds
        // alternate along the bus.
        add(2 * i, "0x020000", ids[i].first, ids[i].second);
        add(2 * i + 1, "0x010802", ids[i].first, ids[i].second);
    }
    return tree;
}

void OpenAndDescribeAll(benchmark::State& state) {
    auto adapters = static_cast<std::size_t>(state.range(0));
    // Built before the timed loop and removed after it, so neither is measured.
    Tree tree = make_tree(adapters);
    for (auto _ : state) {
        NetworkAdapters set;
        std::u16string why;
        if (!read_network_adapters(tree.root.string(), {database()}, set.adapters, why)) {
            state.SkipWithError("the open failed");
        }
        DescriptionBuffer description;
        PciIds ids;
        std::size_t described = 0;
        // Indexes run from 0 until a read gives anything but a description; an early failure
        // therefore shows as a count that differs from the adapters made.
        while (read_adapter_description(set, static_cast<std::uint32_t>(described), description, ids, why) ==
               AdapterRead::described) {
            ++described;
        }
        if (described != adapters) state.SkipWithError("not every adapter was described");
    }
    // The inverted rate is time per adapter: 320 microseconds an iteration over 16 adapters gives
    // 20 each. With no adapters the divisor is 1, and the figure is the cost of a whole iteration.
    state.counters["per_adapter"] = benchmark::Counter(
        static_cast<double>(adapters ? adapters : 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fs::remove_all(tree.root);
}

void ReadAttributesFloor(benchmark::State& state) {
    auto adapters = static_cast<std::size_t>(state.range(0));
    Tree tree = make_tree(adapters);
    char buffer[64];
    for (auto _ : state) {
        for (const std::string& file : tree.files) {
            int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            // One read is enough, as the longest value is nine bytes with its line feed.
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            ::close(fd);
        }
    }
    state.counters["per_adapter"] = benchmark::Counter(
        static_cast<double>(adapters ? adapters : 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fs::remove_all(tree.root);
}

// The run with 0 adapters shows the fixed cost that the larger counts share out.
BENCHMARK(OpenAndDescribeAll)->Arg(0)->Arg(1)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadAttributesFloor)->Arg(0)->Arg(1)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
