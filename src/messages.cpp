// Builds the texts of the trace that are made rather than fixed.
#include "messages.h"

#include <cstring>

#include "text.h"
#include "trace_text.h"

std::u16string format_line(std::u16string_view format, std::initializer_list<FormatArg> args) {
    std::u16string line;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && next != args.end() &&
            format[i + 1] == (next->number ? u'd' : u's')) {
            line += next++->text;
            ++i;
        } else {
            line += format[i];
        }
    }
    return line;
}

std::u16string hardware_id_text(const PciIds& ids) {
    // The subdevice goes before the subvendor: 0x02a4 and 0x8086 give SUBSYS_02A48086.
    return u"PCI\\VEN_" + hex4_upper(ids.vendor) + u"&DEV_" + hex4_upper(ids.device) + u"&SUBSYS_" +
           hex4_upper(ids.subdevice) + hex4_upper(ids.subvendor);
}

std::u16string failure_line(std::string_view path, std::u16string_view what) {
    // A temporary string from printable lives until this full expression ends, so its view stays
    // valid while format_line copies it.
    return format_line(trace_text::failure, {printable(path), what});
}

std::u16string failure_line(std::string_view path, int error) { return failure_line(path, error_text(error)); }

// ASCII, in the C locale that the program keeps.
std::u16string error_text(int error) {
    std::string_view text = std::strerror(error);
    // Copied at once, since a later strerror call may overwrite its buffer.
    return std::u16string(text.begin(), text.end());
}
