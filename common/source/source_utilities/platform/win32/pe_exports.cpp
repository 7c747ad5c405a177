// The PE reader of a module file's exports: relative virtual addresses are mapped to file
// offsets through the section table, and every table and name is read within the file data
// of the section that holds it.
#include "pe_exports.h"

#include <cstdint>
#include <limits>

namespace VEKO_KALM {
namespace platform {
namespace win32 {

namespace {

// The format's numbers, as the PE layout fixes them.
constexpr std::uint16_t kDosSignature = 0x5a4d;    // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineI386 = 0x014c;
constexpr std::uint16_t kOptionalHeader64 = 0x020b; // PE32+
constexpr std::uint64_t kNewHeaderOffsetAt = 0x3c;  // e_lfanew in the DOS header
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::uint64_t kSizeOfHeadersAt = 60; // in the PE32+ optional header
constexpr std::uint64_t kDirectoryCountAt = 108;
constexpr std::uint64_t kDirectoriesAt = 112;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kExportDirectorySize = 40;
constexpr std::uint64_t kNameCountAt = 24; // NumberOfNames
constexpr std::uint64_t kNameTableAt = 32; // AddressOfNames

ExportsProblem NotAModule(const char* reason) {
    ExportsProblem problem;
    problem.reason = reason;
    problem.notAModule = true;
    return problem;
}

ExportsProblem Damaged(const char* reason) {
    ExportsProblem problem;
    problem.reason = reason;
    return problem;
}

// The loader finds a name by a binary search over the name table, which therefore must be
// in ascending byte order (strcmp's); a name that comes before its predecessor may be missed
// although the table lists it. (std::string compares its bytes as unsigned, as strcmp does.)
bool OutOfOrder(const std::string& previous, const std::string& name) {
    return name < previous;
}

template <typename T> bool Little(ModuleBytes& file, std::uint64_t offset, T& value) {
    unsigned char bytes[sizeof(T)];
    if (!file.Read(offset, bytes, sizeof bytes))
        return false;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    value = static_cast<T>(bits);
    return true;
}

struct Section {
    std::uint32_t address = 0;   // VirtualAddress
    std::uint32_t size = 0;      // what the file holds of it and the image maps
    std::uint32_t rawOffset = 0; // PointerToRawData
};

// A place in the file: where a relative virtual address lies and how many of the bytes
// from there the file holds in the same section (or the headers).
struct Place {
    std::uint64_t offset = 0;
    std::uint64_t available = 0;
};

class Image {
  public:
    explicit Image(ModuleBytes& file) : file_(file) {}

    ExportsProblem ReadHeaders() {
        std::uint16_t dosSignature = 0;
        if (!Little(file_, 0, dosSignature) || dosSignature != kDosSignature)
            return NotAModule("the file is not a loadable module");
        std::uint32_t newHeader = 0;
        std::uint32_t signature = 0;
        if (!Little(file_, kNewHeaderOffsetAt, newHeader))
            return NotAModule("the file is cut short inside its DOS header");
        if (!Little(file_, newHeader, signature) || signature != kPeSignature)
            return NotAModule("the file is not a PE image (no PE header where the DOS header "
                              "points)");
        const std::uint64_t fileHeader = std::uint64_t{newHeader} + 4;
        std::uint16_t machine = 0, sectionCount = 0, optionalSize = 0, magic = 0;
        if (!Little(file_, fileHeader, machine) || !Little(file_, fileHeader + 2, sectionCount) ||
            !Little(file_, fileHeader + 16, optionalSize))
            return NotAModule("the file is cut short inside its PE file header");
        if (machine == kMachineI386)
            return NotAModule("the file is a 32-bit module, which a 64-bit host cannot load");
        if (machine != kMachineAmd64)
            return NotAModule("the file is a module for another machine");
        const std::uint64_t optional = fileHeader + kFileHeaderSize;
        if (!Little(file_, optional, magic) || magic != kOptionalHeader64)
            return NotAModule("the file's optional header is not a 64-bit one");
        if (optionalSize < kDirectoriesAt ||
            !Little(file_, optional + kSizeOfHeadersAt, headersSize_) ||
            !Little(file_, optional + kDirectoryCountAt, directoryCount_))
            return NotAModule("the file is cut short inside its optional header");
        if (directoryCount_ > 0 && (optionalSize < kDirectoriesAt + 8 ||
                                    !Little(file_, optional + kDirectoriesAt, exportAddress_)))
            return NotAModule("the file is cut short inside its data directories");
        const std::uint64_t table = optional + optionalSize;
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const std::uint64_t at = table + i * kSectionHeaderSize;
            std::uint32_t virtualSize = 0, rawSize = 0;
            Section section;
            if (!Little(file_, at + 8, virtualSize) || !Little(file_, at + 12, section.address) ||
                !Little(file_, at + 16, rawSize) || !Little(file_, at + 20, section.rawOffset))
                return NotAModule("the file's section table lies past its end (cut short?)");
            // The loader maps the section's raw data from the file and refuses an image whose
            // raw data the file does not hold whole.
            if (rawSize != 0 && !file_.Holds(section.rawOffset, rawSize))
                return NotAModule("a section's data runs past the end of the file (cut short?)");
            // The image maps VirtualSize bytes (SizeOfRawData when it is 0); the file holds
            // SizeOfRawData of them.
            section.size = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
            sections_.push_back(section);
        }
        return ExportsProblem();
    }

    bool HasExports() const { return directoryCount_ > 0 && exportAddress_ != 0; }
    std::uint32_t ExportAddress() const { return exportAddress_; }

    // Where the relative virtual address lies in the file; false when neither the headers
    // nor a section's file data hold it.
    bool Locate(std::uint32_t address, Place& place) const {
        if (address < headersSize_ && file_.Holds(address, 0)) {
            place.offset = address;
            place.available =
                std::min<std::uint64_t>(headersSize_ - address, file_.Size() - address);
            return true;
        }
        for (const Section& section : sections_) {
            if (address < section.address || address - section.address >= section.size)
                continue;
            const std::uint64_t into = address - section.address;
            place.offset = section.rawOffset + into;
            if (!file_.Holds(place.offset, 0))
                continue;
            place.available =
                std::min<std::uint64_t>(section.size - into, file_.Size() - place.offset);
            return true;
        }
        return false;
    }

    template <typename T> bool Entry(const Place& place, std::uint64_t at, T& value) const {
        return at <= place.available && sizeof(T) <= place.available - at &&
               Little(file_, place.offset + at, value);
    }

  private:
    ModuleBytes& file_;
    std::uint32_t headersSize_ = 0;
    std::uint32_t directoryCount_ = 0;
    std::uint32_t exportAddress_ = 0;
    std::vector<Section> sections_;
};

} // namespace

ExportsProblem ReadPeExports(ModuleBytes& file, std::vector<std::string>& names) {
    Image image(file);
    if (const ExportsProblem problem = image.ReadHeaders(); problem.reason != nullptr)
        return problem;
    if (!image.HasExports())
        return ExportsProblem(); // a module without exports
    Place directory;
    std::uint32_t nameCount = 0, nameTable = 0;
    if (!image.Locate(image.ExportAddress(), directory) ||
        directory.available < kExportDirectorySize ||
        !image.Entry(directory, kNameCountAt, nameCount) ||
        !image.Entry(directory, kNameTableAt, nameTable))
        return Damaged("the export directory lies outside the file's section data");
    if (nameCount == 0)
        return ExportsProblem();
    Place table;
    if (!image.Locate(nameTable, table))
        return Damaged("the export directory's name table lies outside the file's section "
                       "data");
    if (nameCount > kMaxExportEntries || std::uint64_t{nameCount} * 4 > table.available)
        return Damaged("the export directory counts more names than its name table holds");

    const std::size_t first = names.size();
    std::uint64_t nameBytes = 0;
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint32_t address = 0;
        Place place;
        if (!image.Entry(table, std::uint64_t{i} * 4, address))
            return Damaged("the export directory's name table cannot be read");
        if (!image.Locate(address, place))
            return Damaged("an export's name lies outside the file's section data");
        if (const ExportsProblem problem = KeepExportName(
                file, place.offset, place.available,
                "an export's name runs past the end of its section", nameBytes, names);
            problem.reason != nullptr)
            return problem;
        if (names.size() - first > 1 && OutOfOrder(names[names.size() - 2], names.back()))
            return Damaged("the export directory's names are not in the order the loader's "
                           "search needs");
    }
    return ExportsProblem();
}

} // namespace win32
} // namespace platform
} // namespace VEKO_KALM
