// Arbitrary registry data, of any type, as what a successful property read
// leaves in the 1024-byte buffer: through the type and terminator checks, the
// match rule and the UTF-8 encoding of the trace. A description that is read
// is the whole of the data, so nothing of it is hidden from the match.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "adapter_enum.h"
#include "blacklist.h"
#include "pci_ids.h"
#include "trace.h"

namespace {
DWORD input_type;
const std::uint8_t* input;
std::size_t input_size;
DWORD last_error;
int set_token;
}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

HDEVINFO SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD) { return &set_token; }

BOOL SetupDiEnumDeviceInfo(HDEVINFO, DWORD index, PSP_DEVINFO_DATA) {
    if (index == 0) return TRUE;
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

// Like the platform: the stored bytes, unterminated or not, when they fit.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD type, PBYTE buffer,
                                       DWORD size, PDWORD required) {
    *type = input_type;
    *required = static_cast<DWORD>(input_size);
    if (input_size > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, input, input_size);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO) { return TRUE; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is the type: REG_NONE to REG_MULTI_SZ.
    if (size < 1) return 0;
    input_type = data[0] % 8;
    input = data + 1;
    input_size = size - 1;
    static Blacklist blacklist;
    if (blacklist.empty()) build_blacklist(blacklist);

    NetworkAdapters adapters;
    if (!open_network_adapters(adapters)) std::abort();
    DescriptionBuffer description;
    AdapterRead read = read_adapter_description(adapters, 0, description);
    close_network_adapters(adapters);
    if (read != AdapterRead::described) return 0;

    std::u16string_view text(description);
    if (text.size() >= description_units) std::abort();
    if (input_type != REG_SZ && input_type != REG_EXPAND_SZ) std::abort();
    // An odd last byte is half a unit, its other half from the cleared buffer.
    std::u16string stored((input_size + 1) / 2, u'\0');
    std::memcpy(stored.data(), input, input_size);
    if (!stored.empty() && stored.back() == u'\0') stored.pop_back();
    if (text != stored) std::abort();
    bool matched[2];
    for (std::size_t i = 0; i < 2; ++i) matched[i] = entry_matches(blacklist[i], text);
    bool intel = text.find(u"Intel") != text.npos && text.find(u"9462") != text.npos;
    if (matched[0] != intel) std::abort();

    // The trace is valid UTF-8 that decodes to the text, unpaired surrogates replaced.
    std::u16string back = utf16_from_utf8(utf8_from_utf16(text));
    if (back.size() != text.size()) std::abort();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (back[i] != text[i] && back[i] != u'\xfffd') std::abort();
    }
    return 0;
}
