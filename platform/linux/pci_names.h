// A device's description from its database names, in the forms lspci shows.
#pragma once

#include <string>

#include "pci_database.h"

// "Vendor Device", "Vendor Device dddd" or "Device vvvv:dddd", as far as the
// database names them, then " (Subsystem)" where it names the subsystem.
std::u16string describe_pci_device(const PciIds& ids, const PciNames& names);
