// The exports of a loaded module, read from the dynamic symbol table of its ELF file: the
// symbols it defines itself with default visibility, functions and objects.
#include "../module_exports.h"
#include "module_files.h"
#include "module_image.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace VEKO_KALM {
namespace platform {

namespace {

bool ReadWholeFile(const char* path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

template <typename T> bool At(const std::string& file, std::uint64_t offset, T& value) {
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return true;
}

bool IsExport(const Elf64_Sym& symbol) {
    const unsigned binding = ELF64_ST_BIND(symbol.st_info);
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    return symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0 &&
           (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE) &&
           (type == STT_FUNC || type == STT_OBJECT || type == STT_GNU_IFUNC) &&
           ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT;
}

} // namespace

bool ListModuleExports(ModuleHandle module, std::vector<std::string>& names) {
    names.clear();
    link_map* map = nullptr;
    void* handle = posix::DlopenHandle(module);
    if (handle == nullptr || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr || map->l_name[0] == '\0')
        return false;
    std::string file;
    if (!ReadWholeFile(map->l_name, file))
        return false;
    // The headers the module's load was checked against, checked again: the file may have
    // changed since.
    const auto* image = reinterpret_cast<const unsigned char*>(file.data());
    const std::uint64_t tableOffset = posix::ProgramHeadersOffset(image, file.size());
    const bool tableRead = tableOffset <= file.size();
    if (posix::ElfImageProblem(image, file.size(), tableRead ? image + tableOffset : nullptr,
                               tableRead ? file.size() - tableOffset : 0, file.size())
            .error != 0)
        return false;
    Elf64_Ehdr header;
    if (!At(file, 0, header) || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!At(file, header.e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr), section))
            return false;
        if (section.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        if (!At(file, header.e_shoff + std::uint64_t{section.sh_link} * sizeof(Elf64_Shdr),
                strings))
            return false;
        const std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        for (std::uint64_t s = 0; s < count; ++s) {
            Elf64_Sym symbol;
            if (!At(file, section.sh_offset + s * sizeof(Elf64_Sym), symbol))
                return false;
            if (!IsExport(symbol) || symbol.st_name >= strings.sh_size ||
                strings.sh_offset + symbol.st_name >= file.size())
                continue;
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            names.emplace_back(name,
                               ::strnlen(name, file.size() - (strings.sh_offset + symbol.st_name)));
        }
        return true;
    }
    return false;
}

} // namespace platform
} // namespace VEKO_KALM
