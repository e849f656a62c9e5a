#include "output.h"

#include "text.h"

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
