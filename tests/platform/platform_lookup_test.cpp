// The library's look-up of a module's exports (platform::FindEntryPoint) and rovik check's
// reader of a module file's exports (platform::ReadModuleFileExports) compared, name by name,
// with the system loader: dlsym on a dlopen of the same file, its answer kept only when it
// lies in the module's own loaded segments (an absolute symbol's raw value, or an address in
// another module, is no export of this one). The names asked: every defined dynamic symbol of
// the file (read here through its section headers, which neither reader uses), the names it
// imports, a few that the C library defines, each defined name with one character changed,
// and a few made-up ones. The modules: each form an export takes (lookup_forms.cpp in
// tests/entities), built with every compiler and linker of the machine, and the machine's C
// and C++ libraries.
#include "lookup_forms.h"
#include "platform/last_error.h"
#include "platform/module_exports.h"
#include "platform/modules.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace {

// ---- the file's dynamic symbols, through its section headers ---------------------------

template <typename T> bool ReadAt(const std::string& bytes, std::uint64_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

// The sections of the dynamic symbol table, its names and its versions.
struct DynamicSections {
    ElfW(Shdr) symbols{};
    ElfW(Shdr) strings{};
    ElfW(Shdr) versions{};
    bool hasVersions = false;
};

bool FindDynamicSections(const std::string& bytes, DynamicSections& found) {
    ElfW(Ehdr) header;
    if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_shentsize != sizeof(ElfW(Shdr)))
        return false;
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    for (ElfW(Half) i = 0; i < header.e_shnum; ++i) {
        if (!ReadAt(bytes, header.e_shoff + std::uint64_t{i} * sizeof(ElfW(Shdr)), sections[i]))
            return false;
    }
    bool hasSymbols = false;
    for (const ElfW(Shdr) & section : sections) {
        if (section.sh_type == SHT_DYNSYM && section.sh_link < sections.size()) {
            found.symbols = section;
            found.strings = sections[section.sh_link];
            hasSymbols = true;
        } else if (section.sh_type == SHT_GNU_versym) {
            found.versions = section;
            found.hasVersions = true;
        }
    }
    return hasSymbols;
}

std::size_t SymbolCount(const DynamicSections& sections) {
    return static_cast<std::size_t>(sections.symbols.sh_size / sizeof(ElfW(Sym)));
}

bool SymbolAt(const std::string& bytes, const DynamicSections& sections, std::size_t index,
              ElfW(Sym) & symbol, std::string& name) {
    if (!ReadAt(bytes, sections.symbols.sh_offset + index * sizeof(ElfW(Sym)), symbol) ||
        symbol.st_name >= sections.strings.sh_size)
        return false;
    const std::uint64_t begin = sections.strings.sh_offset + symbol.st_name;
    const std::uint64_t end = sections.strings.sh_offset + sections.strings.sh_size;
    if (end > bytes.size())
        return false;
    const char* const text = bytes.data() + begin;
    name.assign(text, strnlen(text, end - begin));
    return true;
}

// The names of the file's dynamic symbols: those it defines and those it imports.
struct DynamicNames {
    std::set<std::string> defined;
    std::set<std::string> imported;
    // Defined indirect functions and unique symbols: where the loader's answer lands depends
    // on the process (the vDSO, a copy of the object loaded before).
    std::set<std::string> resolvedAtRun;
};

bool ReadDynamicNames(const std::string& bytes, DynamicNames& names) {
    DynamicSections sections;
    if (!FindDynamicSections(bytes, sections))
        return false;
    for (std::size_t index = 1; index < SymbolCount(sections); ++index) {
        ElfW(Sym) symbol;
        std::string name;
        if (!SymbolAt(bytes, sections, index, symbol, name))
            return false;
        if (name.empty())
            continue;
        (symbol.st_shndx == SHN_UNDEF ? names.imported : names.defined).insert(name);
        if (symbol.st_shndx != SHN_UNDEF && (ELF64_ST_TYPE(symbol.st_info) == STT_GNU_IFUNC ||
                                             ELF64_ST_BIND(symbol.st_info) == STB_GNU_UNIQUE))
            names.resolvedAtRun.insert(name);
    }
    return true;
}

// Gives the defined symbol of the name the version index in the file's version table.
bool SetVersionIndex(std::string& bytes, const std::string& wanted, ElfW(Half) version) {
    DynamicSections sections;
    if (!FindDynamicSections(bytes, sections) || !sections.hasVersions)
        return false;
    for (std::size_t index = 1; index < SymbolCount(sections); ++index) {
        ElfW(Sym) symbol;
        std::string name;
        if (!SymbolAt(bytes, sections, index, symbol, name))
            return false;
        const std::uint64_t at = sections.versions.sh_offset + index * sizeof(ElfW(Half));
        if (name != wanted || symbol.st_shndx == SHN_UNDEF || at + sizeof version > bytes.size())
            continue;
        std::memcpy(&bytes[at], &version, sizeof version);
        return true;
    }
    return false;
}

// ---- the names asked -------------------------------------------------------------------

std::string WithOneChanged(std::string name, std::size_t at) {
    name[at] = name[at] == '~' ? '!' : static_cast<char>(name[at] + 1);
    return name;
}

// Every name the file names, a few of the C library's, each defined name with its middle
// and its last character changed (the last changes the GNU hash by one: the chains compare
// hashes without their lowest bit), the empty name, and names made up from a fixed seed.
std::vector<std::string> NamesToAsk(const DynamicNames& names) {
    std::set<std::string> asked(names.defined);
    asked.insert(names.imported.begin(), names.imported.end());
    for (const char* name : {"printf", "puts", "malloc", "free", "memcpy", "strlen", "dlsym", ""})
        asked.insert(name);
    for (const std::string& name : names.defined) {
        asked.insert(WithOneChanged(name, name.size() / 2));
        asked.insert(WithOneChanged(name, name.size() - 1));
    }
    static const char kCharacters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::mt19937 random(20240611u);
    for (int i = 0; i < 8; ++i) {
        std::string name(1 + random() % 24, ' ');
        for (char& c : name)
            c = kCharacters[random() % (sizeof kCharacters - 1)];
        asked.insert(name);
    }
    return {asked.begin(), asked.end()};
}

// ---- the loader's answer ---------------------------------------------------------------

// The loaded segments of one loaded object.
struct LoadedImage {
    std::uintptr_t bias = 0; // l_addr: run-time address less linked address
    std::string file;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> segments; // begin, size

    bool Holds(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        for (const auto& segment : segments) {
            if (at - segment.first < segment.second)
                return true;
        }
        return false;
    }
};

int CollectSegments(dl_phdr_info* info, std::size_t, void* data) {
    auto* image = static_cast<LoadedImage*>(data);
    if (info->dlpi_addr != image->bias || image->file != info->dlpi_name)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD)
            image->segments.emplace_back(info->dlpi_addr + header.p_vaddr, header.p_memsz);
    }
    return 1;
}

LoadedImage ImageOf(void* handle) {
    LoadedImage image;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return image;
    image.bias = map->l_addr;
    image.file = map->l_name;
    ::dl_iterate_phdr(&CollectSegments, &image);
    return image;
}

// An answer in words: the address as an offset from the load bias inside the module, the
// raw address outside it.
std::string Describe(const LoadedImage& image, const void* address) {
    char text[64];
    if (address == nullptr)
        return "missing";
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (image.Holds(address))
        std::snprintf(text, sizeof text, "bias+0x%llx",
                      static_cast<unsigned long long>(at - image.bias));
    else
        std::snprintf(text, sizeof text, "0x%llx (outside the module)",
                      static_cast<unsigned long long>(at));
    return text;
}

// ---- the comparison ----------------------------------------------------------------------

// The names on which the readers disagree with the loader, in one module file each.
struct Disagreements {
    std::vector<std::string> lookUp;
    std::vector<std::string> reader;
};

void ReportFirst(const std::string& module, const std::vector<std::string>& lines,
                 const char* what) {
    if (lines.empty())
        return;
    constexpr std::size_t kShown = 20;
    std::ostringstream text;
    text << module << ": " << lines.size() << " names on which " << what
         << " disagrees with the loader";
    for (std::size_t i = 0; i < std::min(lines.size(), kShown); ++i)
        text << "\n  " << lines[i];
    if (lines.size() > kShown)
        text << "\n  ...";
    ADD_FAILURE() << text.str();
}

struct LookupForm {
    const char* name;
    // A module built as "<module>_<toolchain>.so", or the soname of a library of the machine.
    const char* module;
    bool ofTheMachine;
    // Copies of the file loaded at once, each under a name of its own.
    int loads;
    // A defined symbol that a copy of the file gives version index 0 (VER_NDX_LOCAL), or null.
    const char* versionIndexZero;
    // Loaded where its load bias (run-time address less linked address) wraps around, which
    // valgrind 3.19 does not take: it stops on an assertion as it reads the module's symbols.
    bool biasWraps;
};

std::ostream& operator<<(std::ostream& out, const LookupForm& form) {
    return out << form.name;
}

// Each form's module. Everything stays loaded to the end of the case, so that the second copy
// of a file is loaded beside the first.
class LookupAgainstTheLoader : public testing::TestWithParam<LookupForm> {
  protected:
    ~LookupAgainstTheLoader() override {
        for (auto loaded = loaded_.rbegin(); loaded != loaded_.rend(); ++loaded) {
            ::dlclose(loaded->second);
            platform::UnloadModule(loaded->first);
        }
    }

    // The files of the form: one per toolchain, or the machine's library.
    std::vector<std::string> Files() {
        const LookupForm& form = GetParam();
        std::vector<std::string> files;
        if (form.ofTheMachine) {
            // The file this process loaded for the name.
            void* const handle = ::dlopen(form.module, RTLD_NOW | RTLD_NOLOAD);
            link_map* map = nullptr;
            if (handle != nullptr && ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0)
                files.emplace_back(map->l_name);
            if (handle != nullptr)
                ::dlclose(handle);
            EXPECT_EQ(files.size(), 1u) << form.module << " is not loaded";
            return files;
        }
        static const char* const kToolchains[] = {ROVIKIF_LOOKUP_TOOLCHAINS nullptr};
        for (const char* const* toolchain = kToolchains; *toolchain != nullptr; ++toolchain) {
            const std::string built = std::string(ROVIKIF_LOOKUP_FORMS_DIR) + "/" + form.module +
                                      "_" + *toolchain + ".so";
            if (form.loads == 1 && form.versionIndexZero == nullptr) {
                files.push_back(built);
                continue;
            }
            std::string bytes = rovikif_test::ReadFile(built);
            EXPECT_FALSE(bytes.empty()) << built;
            if (form.versionIndexZero != nullptr) {
                EXPECT_TRUE(SetVersionIndex(bytes, form.versionIndexZero, VER_NDX_LOCAL))
                    << built << " has no version of " << form.versionIndexZero;
            }
            for (int load = 1; load <= form.loads; ++load) {
                files.push_back(directory_.Join(std::string(form.module) + "_" + *toolchain + "_" +
                                                std::to_string(load) + ".so"));
                rovikif_test::WriteFile(files.back(), bytes);
            }
        }
        return files;
    }

    // Loads the file both ways and compares every name's answers.
    void Compare(const std::string& file) {
        DynamicNames names;
        ASSERT_TRUE(ReadDynamicNames(rovikif_test::ReadFile(file), names)) << file;
        ASSERT_FALSE(names.defined.empty()) << file;

        const platform::ModuleHandle module = platform::LoadModule(file.c_str());
        ASSERT_NE(module, nullptr) << file << ": error " << platform::LastErrorCode();
        void* const handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            platform::UnloadModule(module);
            FAIL() << file << ": " << ::dlerror();
        }
        loaded_.emplace_back(module, handle);
        const LoadedImage image = ImageOf(handle);
        ASSERT_FALSE(image.segments.empty()) << file;

        const platform::ModuleFileExports exports = platform::ReadModuleFileExports(file.c_str());
        EXPECT_EQ(exports.error, 0u) << file;
        EXPECT_EQ(exports.problem, nullptr)
            << file << ": " << (exports.problem != nullptr ? exports.problem : "");
        const std::set<std::string> listed(exports.names.begin(), exports.names.end());

        Disagreements found;
        for (const std::string& name : NamesToAsk(names)) {
            void* const answer = ::dlsym(handle, name.c_str());
            void* const loader = image.Holds(answer) ? answer : nullptr;
            const std::string loaderWords =
                loader == answer ? Describe(image, loader)
                                 : "missing (dlsym answered " + Describe(image, answer) + ")";
            void* const lookUp = platform::FindEntryPoint(module, name.c_str());
            if (lookUp != loader)
                found.lookUp.push_back("'" + name + "': the look-up answered " +
                                       Describe(image, lookUp) + ", the loader " + loaderWords);
            // The file alone cannot tell where the loader resolves an indirect function or a
            // unique symbol in this process: the reader lists such a name when the loader
            // resolves it at all.
            const bool runTime = names.resolvedAtRun.count(name) != 0 && answer != nullptr;
            const bool isListed = listed.count(name) != 0;
            if (isListed != (loader != nullptr || runTime))
                found.reader.push_back("'" + name + "': rovik check " +
                                       (isListed ? "lists it" : "does not list it") +
                                       ", the loader answered " + loaderWords);
        }
        const std::string shown = file.substr(file.find_last_of('/') + 1);
        ReportFirst(shown, found.lookUp, "FindEntryPoint");
        ReportFirst(shown, found.reader, "ReadModuleFileExports");
    }

  private:
    rovikif_test::TempDirectory directory_;
    std::vector<std::pair<platform::ModuleHandle, void*>> loaded_;
};

TEST_P(LookupAgainstTheLoader, AgreesOnEveryName) {
    if (GetParam().biasWraps && rovikif_test::UnderValgrind())
        GTEST_SKIP() << "valgrind 3.19 stops on a module whose load bias wraps around";
    const std::vector<std::string> files = Files();
    if (files.empty())
        GTEST_SKIP() << "no compiler built the look-up form modules";
    for (const std::string& file : files)
        Compare(file);
}

const LookupForm kForms[] = {
    {"HashGnu", "hash_gnu", false, 1, nullptr, false},
    {"HashSysv", "hash_sysv", false, 1, nullptr, false},
    {"HashBoth", "hash_both", false, 1, nullptr, false},
    // A default version and a hidden one of one name, a name in a hidden version alone.
    {"Versions", "versions", false, 1, nullptr, false},
    {"ProtectedSymbol", "protected", false, 1, nullptr, false},
    {"ProtectedVisibility", "protected_all", false, 1, nullptr, false},
    {"Weak", "weak", false, 1, nullptr, false},
    {"IndirectFunction", "ifunc", false, 1, nullptr, false},
    // dlsym answers the calling thread's copy, which lies outside the module's segments.
    {"ThreadLocal", "thread_local", false, 1, nullptr, false},
    // At 0 and at lookup_function_0's offset: dlsym answers the raw value.
    {"Absolute", "absolute", false, 1, nullptr, false},
    {"GnuUnique", "unique", false, 1, nullptr, false},
    // The loader binds the second load's unique objects to the first load's.
    {"GnuUniqueLoadedTwice", "unique", false, 2, nullptr, false},
    // The first load is placed at its linked base, the second elsewhere, mostly below it.
    {"HighBaseLoadedTwice", "high_base", false, 2, nullptr, true},
    // Placed below its linked base on every load.
    {"BaseAboveTheProcess", "base_above_the_process", false, 1, nullptr, true},
    // The loader takes a defined symbol of version index 0 as one without a version.
    {"VersionIndexZero", "hash_gnu", false, 1, "lookup_function_1", false},
    {"MachineC", "libc.so.6", true, 1, nullptr, false},
    {"MachineCxx", "libstdc++.so.6", true, 1, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Forms, LookupAgainstTheLoader, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<LookupForm>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
