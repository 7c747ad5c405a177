// The fields of a module file held in a string, read and written at their offsets: what the
// damaged copies of a module are made with. Both formats are little-endian; a field that does
// not lie within the file reads as 0 and is not written.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace rovikif_test {

inline std::uint64_t ReadFileField(const std::string& file, std::uint64_t offset, unsigned size) {
    std::uint64_t value = 0;
    if (offset + size <= file.size())
        std::memcpy(&value, file.data() + offset, size);
    return value;
}

inline void WriteFileField(std::string& file, std::uint64_t offset, unsigned size,
                           std::uint64_t value) {
    if (offset + size <= file.size())
        std::memcpy(&file[static_cast<std::size_t>(offset)], &value, size);
}

} // namespace rovikif_test
