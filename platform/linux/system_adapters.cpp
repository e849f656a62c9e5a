// The system's set of adapters: read from /sys and the first database of the
// compiled-in paths. The tests link a set over their own trees in its place.
#include <iterator>

#include "adapter_enum_linux.h"
#include "pci_ids_paths.h"

NetworkAdapters* open_network_adapters(std::u16string& why) {
    return open_network_adapters_at("/sys", {std::begin(pci_ids_default_paths), std::end(pci_ids_default_paths)}, why);
}
