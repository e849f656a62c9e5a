// The PCI IDs of one adapter, as the platform reports them.
#pragma once

#include <cstdint>

struct PciIds {
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    bool has_subsystem = false;
    std::uint16_t subvendor = 0;
    std::uint16_t subdevice = 0;
};
