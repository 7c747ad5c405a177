// The module's layout read field by field at the offsets of the ELF and PE formats, so that
// the helper builds on both targets without either system's headers.
#include "damaged_module.h"

#include "module_file_fields.h"
#include "test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rovikif_test {

namespace {

struct Range {
    std::uint64_t begin;
    std::uint64_t end;

    std::uint64_t Middle() const { return begin + (end - begin) / 2; }
};

// Where a damage goes in one module: the places to cut, and the fields to point past the end.
struct Layout {
    std::uint64_t header = 0;       // a cut inside the file header
    std::uint64_t segmentTable = 0; // a cut inside the segment table
    std::vector<Range> segments;    // file ranges of the loaded segments, in table order
    std::optional<Range> dynamic;
    std::uint64_t tableField = 0; // offset of the table offset field (8 or 4 bytes)
    unsigned tableFieldSize = 0;
    std::uint64_t firstSegmentField = 0; // offset of a segment's file offset field
    unsigned segmentFieldSize = 0;
};

Layout ElfLayout(const std::string& file) {
    Layout layout;
    const std::uint64_t tableOffset = ReadFileField(file, 0x20, 8);
    const std::uint64_t entrySize = ReadFileField(file, 0x36, 2);
    const std::uint64_t count = ReadFileField(file, 0x38, 2);
    layout.header = 40;
    layout.segmentTable = tableOffset + entrySize + entrySize / 2;
    layout.tableField = 0x20;
    layout.tableFieldSize = 8;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = tableOffset + i * entrySize;
        const std::uint64_t type = ReadFileField(file, entry, 4);
        const Range range{ReadFileField(file, entry + 8, 8),
                          ReadFileField(file, entry + 8, 8) + ReadFileField(file, entry + 32, 8)};
        if (type == 1 && range.end > range.begin) { // PT_LOAD
            if (layout.segments.empty())
                layout.firstSegmentField = entry + 8;
            layout.segments.push_back(range);
        } else if (type == 2) { // PT_DYNAMIC
            layout.dynamic = range;
        }
    }
    layout.segmentFieldSize = 8;
    return layout;
}

Layout PeLayout(const std::string& file) {
    Layout layout;
    const std::uint64_t pe = ReadFileField(file, 0x3c, 4);
    const std::uint64_t fileHeader = pe + 4;
    const std::uint64_t sections = ReadFileField(file, fileHeader + 2, 2);
    const std::uint64_t optionalSize = ReadFileField(file, fileHeader + 16, 2);
    const std::uint64_t table = fileHeader + 20 + optionalSize;
    layout.header = fileHeader + 10;
    layout.segmentTable = table + 40 + 20;
    layout.tableField = 0x3c;
    layout.tableFieldSize = 4;
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::uint64_t entry = table + i * 40;
        const std::uint64_t size = ReadFileField(file, entry + 16, 4);
        const std::uint64_t offset = ReadFileField(file, entry + 20, 4);
        if (size == 0)
            continue;
        layout.firstSegmentField = entry + 20; // the last section with raw data, in the end
        layout.segments.push_back(Range{offset, offset + size});
    }
    layout.segmentFieldSize = 4;
    return layout;
}

} // namespace

const char* DamageName(Damage damage) {
    switch (damage) {
    case Damage::kCutInsideTheHeader:
        return "CutInsideTheHeader";
    case Damage::kCutInsideTheSegmentTable:
        return "CutInsideTheSegmentTable";
    case Damage::kCutInsideTheFirstSegment:
        return "CutInsideTheFirstSegment";
    case Damage::kCutInsideTheLastSegment:
        return "CutInsideTheLastSegment";
    case Damage::kCutInsideTheDynamicSegment:
        return "CutInsideTheDynamicSegment";
    case Damage::kTableOffsetPastTheEnd:
        return "TableOffsetPastTheEnd";
    case Damage::kSegmentOffsetPastTheEnd:
        return "SegmentOffsetPastTheEnd";
    case Damage::kCutInTheUnmappedTail:
        return "CutInTheUnmappedTail";
    }
    return "?";
}

bool WriteDamagedModule(const std::string& source, Damage damage, const std::string& target) {
    std::string file = ReadFile(source);
    const bool elf = file.compare(0, 4,
                                  "\x7f"
                                  "ELF") == 0;
    if (!elf && file.compare(0, 2, "MZ") != 0)
        return false;
    const Layout layout = elf ? ElfLayout(file) : PeLayout(file);
    if (layout.segments.empty())
        return false;
    const std::uint64_t loadedEnd =
        std::max_element(layout.segments.begin(), layout.segments.end(),
                         [](const Range& a, const Range& b) { return a.end < b.end; })
            ->end;
    std::uint64_t length = file.size();
    switch (damage) {
    case Damage::kCutInsideTheHeader:
        length = layout.header;
        break;
    case Damage::kCutInsideTheSegmentTable:
        length = layout.segmentTable;
        break;
    case Damage::kCutInsideTheFirstSegment:
        length = layout.segments.front().Middle();
        break;
    case Damage::kCutInsideTheLastSegment:
        length = layout.segments.back().Middle();
        break;
    case Damage::kCutInsideTheDynamicSegment:
        if (!layout.dynamic)
            return false;
        length = layout.dynamic->Middle();
        break;
    case Damage::kTableOffsetPastTheEnd:
        WriteFileField(file, layout.tableField, layout.tableFieldSize, file.size() + 0x1000);
        break;
    case Damage::kSegmentOffsetPastTheEnd:
        WriteFileField(file, layout.firstSegmentField, layout.segmentFieldSize,
                       (file.size() + 0xffff) & ~std::uint64_t{0xfff});
        break;
    case Damage::kCutInTheUnmappedTail:
        if (loadedEnd >= file.size())
            return false;
        length = loadedEnd + (file.size() - loadedEnd) / 2;
        break;
    }
    file.resize(static_cast<std::size_t>(length));
    WriteFile(target, file);
    return true;
}

} // namespace rovikif_test
