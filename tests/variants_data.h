// The rows of tests/data/blacklisted-model-pci-ids.tsv, the public facts that
// the known variants are made from.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Reads a tab-separated table into rows of a model name and four hex IDs, skipping blank lines, #
// comments and the column header.
struct VariantRow {
    std::string model;
    int vendor, device, subvendor, subdevice;  // -1: any
};

inline std::vector<VariantRow> read_variant_rows(const std::string& path) {
    std::vector<VariantRow> rows;
    // A file that fails to open yields no rows, not an error.
    std::ifstream in(path);
    bool header = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        // "10ec" gives 4332; a field with no leading hex digits makes stoul throw.
        auto hex = [](const std::string& x) { return x == "any" ? -1 : static_cast<int>(std::stoul(x, nullptr, 16)); };
        // at() throws on fewer than five fields; extra ones are ignored.
        rows.push_back({f.at(0), hex(f.at(1)), hex(f.at(2)), hex(f.at(3)), hex(f.at(4))});
    }
    return rows;
}
