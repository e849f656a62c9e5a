#include "output.h"

#include <cstring>

#include "text.h"
#include "trace_text.h"

bool verbose_mode = false;

std::u16string format_line(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    std::u16string line;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u's' || format[i + 1] == u'd') &&
            next != args.end()) {
            line += *next++;
            ++i;
        } else {
            line += format[i];
        }
    }
    return line;
}

void trace(std::u16string_view text) { write_standard_output(text); }

void trace(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    write_standard_output(format_line(format, args));
}

void write_verdict(bool clean) { write_standard_output(clean ? u"1" : u"0"); }

std::u16string hardware_id_text(const PciIds& ids) {
    return u"PCI\\VEN_" + hex4(ids.vendor, true) + u"&DEV_" + hex4(ids.device, true) + u"&SUBSYS_" +
           hex4(ids.subdevice, true) + hex4(ids.subvendor, true);
}

std::u16string failure_line(std::string_view path, std::u16string_view what) {
    return format_line(trace_text::failure, {printable(path), what});
}

std::u16string failure_line(std::string_view path, int error) { return failure_line(path, error_text(error)); }

// ASCII, in the C locale that the program keeps.
std::u16string error_text(int error) {
    std::string_view text = std::strerror(error);
    return std::u16string(text.begin(), text.end());
}
