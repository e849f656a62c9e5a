// A device's description in the forms lspci shows, from its database names.
#pragma once

#include <string>

#include "pci_database.h"

// "Vendor Device (Subsystem)", "Vendor Device", "Vendor Device dddd" or
// "Device vvvv:dddd", as far as the database names it.
std::u16string describe_pci_device(const PciIds& ids, const PciNames& names);
