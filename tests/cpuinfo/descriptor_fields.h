// Every field of a descriptor, read where the binary interface places it, so that tests can
// compare the fields that no query reports (extra and flag) as well as the others.
#pragma once

#include "rovikif/RovikCpuInfo.h"

#include <cstring>
#include <ostream>
#include <string>

struct DescriptorFields {
    int series, model, variant, type, extra;
    bool flag;
    std::string label;

    bool operator==(const DescriptorFields& other) const {
        return series == other.series && model == other.model && variant == other.variant &&
               type == other.type && extra == other.extra && flag == other.flag &&
               label == other.label;
    }
};

inline std::ostream& operator<<(std::ostream& out, const DescriptorFields& f) {
    return out << "{series " << f.series << ", model " << f.model << ", variant " << f.variant
               << ", type " << f.type << ", extra " << f.extra << ", flag " << f.flag
               << ", label \"" << f.label << "\"}";
}

// The layout: the virtual-table pointer, the five numbers (series, model, variant, type,
// extra), the flag, and the label at the next 8-byte boundary.
inline DescriptorFields FieldsOf(const Veko::Kalm::Rovik::RovikCpuInfo& descriptor) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&descriptor);
    int numbers[5];
    std::memcpy(numbers, bytes + sizeof(void*), sizeof numbers);
    DescriptorFields fields{numbers[0], numbers[1], numbers[2],
                            numbers[3], numbers[4], bytes[sizeof(void*) + sizeof numbers] != 0,
                            {}};
    descriptor.GetLabel(fields.label);
    return fields;
}
