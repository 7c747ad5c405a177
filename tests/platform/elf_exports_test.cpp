// rovik check's ELF reader over real modules of the test tree: the exports that the module's
// own relocations bind by name, and copies whose relocation tables are damaged, read from
// memory. A damaged relocation table is named, and the export names read before it stay.
#include "module_file_fields.h"
#include "platform/module_bytes.h"
#include "platform/posix/elf_exports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform = VEKO_KALM::platform;
using rovikif_test::ReadFileField;
using rovikif_test::WriteFileField;

namespace {

struct Read {
    const char* problem = nullptr;
    std::vector<std::string> names;
    std::vector<std::string> boundFromOutside;
};

Read ReadImage(const std::string& image) {
    platform::MemoryBytes bytes(image.data(), image.size());
    Read read;
    read.problem = platform::posix::ReadElfExports(bytes, read.names, read.boundFromOutside).reason;
    return read;
}

std::string ModuleFile(const char* variant) {
    const std::string path = rovikif_test::EntityPath(variant);
    const std::string file = rovikif_test::ReadFile(path.substr(0, path.size() - 4) + ".so");
    if (file.size() < sizeof(ElfW(Ehdr)))
        throw std::runtime_error(std::string("cannot read the module ") + variant);
    return file;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the names bound from outside ---------------------------------------------------------

struct BindingCase {
    const char* name;
    const char* variant;
    std::vector<std::string> bound; // sorted
};

std::ostream& operator<<(std::ostream& out, const BindingCase& c) {
    return out << c.name;
}

const BindingCase kBindingCases[] = {
    {"CallsOwnEntryPoints", "entity_calls_own", {"GetCurrentState", "ReleaseSystem"}},
    {"WithoutReleaseSystem", "entity_no_release_calls_own", {"GetCurrentState"}},
    {"LinkedWithBsymbolic", "entity_calls_own_symbolic", {}},
    {"CallsNoOwnEntryPoint", "entity_full", {}},
};

class BoundFromOutside : public testing::TestWithParam<BindingCase> {};

TEST_P(BoundFromOutside, AreTheExportsItsOwnRelocationsBindByName) {
    const Read read = ReadImage(ModuleFile(GetParam().variant));
    ASSERT_EQ(read.problem, nullptr) << read.problem;
    EXPECT_EQ(Sorted(read.boundFromOutside), GetParam().bound);
    for (const std::string& name : read.boundFromOutside)
        EXPECT_NE(std::find(read.names.begin(), read.names.end(), name), read.names.end()) << name;
}

INSTANTIATE_TEST_SUITE_P(Modules, BoundFromOutside, testing::ValuesIn(kBindingCases),
                         [](const testing::TestParamInfo<BindingCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- damaged relocation tables ------------------------------------------------------------

// The file offset of the dynamic entry with the tag, or 0 when the dynamic segment has none.
std::uint64_t DynamicEntryOffset(const std::string& file, std::int64_t tag) {
    const std::uint64_t headers = ReadFileField(file, offsetof(ElfW(Ehdr), e_phoff), 8);
    const std::uint64_t count = ReadFileField(file, offsetof(ElfW(Ehdr), e_phnum), 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t header = headers + i * sizeof(ElfW(Phdr));
        if (ReadFileField(file, header + offsetof(ElfW(Phdr), p_type), 4) != PT_DYNAMIC)
            continue;
        const std::uint64_t start = ReadFileField(file, header + offsetof(ElfW(Phdr), p_offset), 8);
        const std::uint64_t size = ReadFileField(file, header + offsetof(ElfW(Phdr), p_filesz), 8);
        for (std::uint64_t at = start; at + sizeof(ElfW(Dyn)) <= start + size;
             at += sizeof(ElfW(Dyn))) {
            const auto entryTag = static_cast<std::int64_t>(ReadFileField(file, at, 8));
            if (entryTag == tag)
                return at;
            if (entryTag == DT_NULL)
                return 0;
        }
    }
    return 0;
}

// The file offset of the image's address, through its loadable segments; 0 when none holds it.
std::uint64_t FileOffsetOf(const std::string& file, std::uint64_t address) {
    const std::uint64_t headers = ReadFileField(file, offsetof(ElfW(Ehdr), e_phoff), 8);
    const std::uint64_t count = ReadFileField(file, offsetof(ElfW(Ehdr), e_phnum), 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t header = headers + i * sizeof(ElfW(Phdr));
        if (ReadFileField(file, header + offsetof(ElfW(Phdr), p_type), 4) != PT_LOAD)
            continue;
        const std::uint64_t start = ReadFileField(file, header + offsetof(ElfW(Phdr), p_vaddr), 8);
        const std::uint64_t size = ReadFileField(file, header + offsetof(ElfW(Phdr), p_filesz), 8);
        if (address >= start && address - start < size)
            return ReadFileField(file, header + offsetof(ElfW(Phdr), p_offset), 8) + address -
                   start;
    }
    return 0;
}

// Sets the value of the dynamic entry with the tag; false when the module has none.
bool SetDynamicValue(std::string& file, std::int64_t tag, std::uint64_t value) {
    const std::uint64_t at = DynamicEntryOffset(file, tag);
    if (at == 0)
        return false;
    WriteFileField(file, at + offsetof(ElfW(Dyn), d_un), 8, value);
    return true;
}

// Points the first PLT relocation at a symbol index past every symbol table a module has.
bool PointFirstPltRelocationPastTheSymbols(std::string& file) {
    const std::uint64_t at = DynamicEntryOffset(file, DT_JMPREL);
    if (at == 0)
        return false;
    const std::uint64_t table =
        FileOffsetOf(file, ReadFileField(file, at + offsetof(ElfW(Dyn), d_un), 8));
    if (table == 0)
        return false;
    const std::uint64_t info = ReadFileField(file, table + offsetof(ElfW(Rela), r_info), 8);
    WriteFileField(file, table + offsetof(ElfW(Rela), r_info), 8,
                   ELF64_R_INFO(0xffffffu, ELF64_R_TYPE(info)));
    return true;
}

struct DamageCase {
    const char* name;
    bool (*damage)(std::string& file);
    const char* problem;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
    return out << c.name;
}

const DamageCase kDamageCases[] = {
    {"RelocationsPastTheirSegment",
     [](std::string& file) { return SetDynamicValue(file, DT_RELASZ, std::uint64_t{1} << 40); },
     "a relocation table runs past its segment"},
    {"PltRelocationsPastTheirSegment",
     [](std::string& file) { return SetDynamicValue(file, DT_PLTRELSZ, std::uint64_t{1} << 40); },
     "a relocation table runs past its segment"},
    {"PltRelocationsOutsideTheSegments",
     [](std::string& file) { return SetDynamicValue(file, DT_JMPREL, std::uint64_t{0x7ff} << 44); },
     "a relocation table lies outside the file's loadable segments"},
    {"RelocationSizeOfAnotherForm",
     [](std::string& file) { return SetDynamicValue(file, DT_RELAENT, sizeof(ElfW(Rel))); },
     "the relocations have a size the loader does not read"},
    {"SymbolPastTheSymbolTable", &PointFirstPltRelocationPastTheSymbols,
     "a relocation names a symbol past the dynamic symbol table"},
};

class DamagedRelocations : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRelocations, AreNamedAndTheExportNamesStay) {
    const std::string whole = ModuleFile("entity_calls_own");
    const Read undamaged = ReadImage(whole);
    ASSERT_EQ(undamaged.problem, nullptr);
    std::string damaged = whole;
    ASSERT_TRUE(GetParam().damage(damaged)) << "the module's layout does not take the damage";
    const Read read = ReadImage(damaged);
    ASSERT_NE(read.problem, nullptr);
    EXPECT_STREQ(read.problem, GetParam().problem);
    EXPECT_EQ(read.names, undamaged.names);
    EXPECT_TRUE(read.boundFromOutside.empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, DamagedRelocations, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
