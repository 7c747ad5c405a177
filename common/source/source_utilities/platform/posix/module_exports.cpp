// A module file's exports read from the file before anything loads it, where the loader
// would find the file, and the file a loaded module came from.
#include "../module_exports.h"

#include "../last_error.h"
#include "../module_search_mode.h"
#include "elf_exports.h"
#include "module_files.h"
#include "module_image.h"

#include <dlfcn.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <gnu/lib-names.h>
#endif
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace VEKO_KALM {
namespace platform {

namespace {

class DescriptorBytes final : public WindowedBytes {
  public:
    DescriptorBytes(int descriptor, std::uint64_t size)
        : WindowedBytes(size), descriptor_(descriptor) {}

  protected:
    bool ReadFile(std::uint64_t offset, void* buffer, std::size_t size) override {
        auto* bytes = static_cast<unsigned char*>(buffer);
        std::size_t count = 0;
        while (count < size) {
            const ssize_t read = ::pread(descriptor_, bytes + count, size - count,
                                         static_cast<off_t>(offset + count));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                return false;
            count += static_cast<std::size_t>(read);
        }
        return true;
    }

  private:
    int descriptor_;
};

// The file's bytes while it is open; an open that failed leaves descriptor negative.
struct OpenFile {
    explicit OpenFile(const char* path)
        : descriptor(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor;
};

// The loader's cache (ldconfig's /etc/ld.so.cache) in its current format, alone or after
// the old one: entries of a flags word, a library name and its path (offsets of texts from
// the start of that format's header), and the hardware capabilities an entry needs.
constexpr char kCacheFile[] = "/etc/ld.so.cache";
constexpr char kOldCacheMagic[] = "ld.so-1.7.0";
constexpr char kCacheMagic[] = "glibc-ld.so.cache1.1";
constexpr std::uint64_t kOldCacheHeader = 16;
constexpr std::uint64_t kOldCacheEntry = 12;
constexpr std::uint64_t kCacheHeader = 48;
constexpr std::uint64_t kCacheEntry = 24;
constexpr std::uint64_t kLargestCache = std::uint64_t{64} << 20;
#if defined(__x86_64__)
constexpr std::int32_t kCacheFlags = 0x0303; // an ELF library of libc6, x86-64
#elif defined(__aarch64__)
constexpr std::int32_t kCacheFlags = 0x0a03; // an ELF library of libc6, AArch64
#else
constexpr std::int32_t kCacheFlags = -1; // not read: no entry matches
#endif

// The path the loader's cache holds for the library name, for this machine and without
// hardware capabilities needed; false when it holds none or cannot be read.
bool FindInLoaderCache(const std::string& file, std::string& path) {
    OpenFile cache(kCacheFile);
    struct stat status;
    if (cache.descriptor < 0 || ::fstat(cache.descriptor, &status) != 0 ||
        !S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > kLargestCache)
        return false;
    DescriptorBytes bytes(cache.descriptor, static_cast<std::uint64_t>(status.st_size));
    char magic[sizeof kCacheMagic - 1];
    std::uint64_t start = 0;
    if (bytes.Read(0, magic, sizeof kOldCacheMagic - 1) &&
        std::memcmp(magic, kOldCacheMagic, sizeof kOldCacheMagic - 1) == 0) {
        std::uint32_t oldCount = 0;
        if (!bytes.ReadValue(12, oldCount))
            return false;
        start =
            (kOldCacheHeader + std::uint64_t{oldCount} * kOldCacheEntry + 7) & ~std::uint64_t{7};
    }
    std::uint32_t count = 0;
    if (!bytes.Read(start, magic, sizeof magic) ||
        std::memcmp(magic, kCacheMagic, sizeof magic) != 0 || !bytes.ReadValue(start + 20, count))
        return false;
    std::string name;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = start + kCacheHeader + i * kCacheEntry;
        std::int32_t flags = 0;
        std::uint32_t key = 0, value = 0;
        std::uint64_t capabilities = 0;
        if (!bytes.ReadValue(entry, flags) || !bytes.ReadValue(entry + 4, key) ||
            !bytes.ReadValue(entry + 8, value) || !bytes.ReadValue(entry + 16, capabilities))
            return false;
        if (flags != kCacheFlags || capabilities != 0 ||
            ReadText(bytes, start + key, bytes.Size(), name) != TextRead::kRead || name != file)
            continue;
        return ReadText(bytes, start + value, bytes.Size(), path) == TextRead::kRead;
    }
    return false;
}

// The object whose search list the library's loads of a bare name get: one without run paths
// of its own, as RovikIF is. The loader searches for a dlopen the run path of the module that
// calls it; the program's own list (dlopen(nullptr)) would add the program's DT_RUNPATH, which
// the library's loads never search (rovik's, as CMake's build tree writes it, ends in an empty
// entry: the working directory). The C library has none; the program stands in where the C
// library is not known by name.
void* LibrarySearchListOwner() {
#ifdef LIBC_SO
    if (void* library = ::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD))
        return library;
#endif
    return ::dlopen(nullptr, RTLD_LAZY);
}

// Where the loader's own search finds the library for the library's dlopen, answered without
// loading anything: an object of the name loaded already, the loader's search directories for
// a library without run paths (the program's DT_RPATH when it has no DT_RUNPATH,
// LD_LIBRARY_PATH, the system directories), then its cache.
bool FindThroughLoader(const std::string& file, std::string& path) {
    if (void* loaded = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        link_map* map = nullptr;
        const bool named = ::dlinfo(loaded, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
                           map->l_name != nullptr && map->l_name[0] != '\0';
        if (named)
            path = map->l_name;
        ::dlclose(loaded);
        if (named)
            return true;
    }
    ::dlerror();
    if (void* owner = LibrarySearchListOwner()) {
        Dl_serinfo size;
        std::vector<unsigned char> buffer;
        if (::dlinfo(owner, RTLD_DI_SERINFOSIZE, &size) == 0 &&
            size.dls_size >= sizeof(Dl_serinfo)) {
            buffer.resize(size.dls_size);
            auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
            info->dls_size = size.dls_size;
            info->dls_cnt = size.dls_cnt;
            if (::dlinfo(owner, RTLD_DI_SERINFO, info) == 0) {
                for (unsigned i = 0; i < info->dls_cnt; ++i) {
                    std::string directory = info->dls_serpath[i].dls_name;
                    if (!directory.empty() && directory.back() == '/')
                        directory.pop_back();
                    if (!directory.empty() && posix::IsFile(directory + "/" + file)) {
                        path = directory + "/" + file;
                        ::dlclose(owner);
                        return true;
                    }
                }
            }
        }
        ::dlclose(owner);
    }
    ::dlerror();
    return FindInLoaderCache(file, path) && posix::IsFile(path);
}

bool FindInDirectory(const std::string& directory, const std::string& file, std::string& path) {
    if (directory.empty() || !posix::IsFile(directory + "/" + file))
        return false;
    path = directory + "/" + file;
    return true;
}

} // namespace

namespace {

// Whether the place holds the file, as the library's search of it finds it.
bool FindIn(SearchPlace place, const std::string& fileName, std::string& file) {
    switch (place) {
    case SearchPlace::kProgramDirectory:
        return FindInDirectory(posix::ExecutableDirectory(), fileName, file);
    case SearchPlace::kLoaderDefault:
        return FindThroughLoader(fileName, file);
    case SearchPlace::kWorkingDirectory:
        return FindInDirectory(posix::WorkingDirectory(), fileName, file);
    case SearchPlace::kPathDirectories:
        for (const std::string& directory : PathDirectories()) {
            if (FindInDirectory(directory, fileName, file))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

bool FindModuleFile(const char* name, std::string& file) {
    const std::string fileName = posix::ModuleFileName(name);
    file = fileName;
    if (fileName.find('/') != std::string::npos) {
        struct stat status;
        return ::stat(fileName.c_str(), &status) == 0;
    }
    for (std::size_t i = 0; i < SearchedPlaces(); ++i) {
        if (FindIn(kSearchPlaces[i], fileName, file))
            return true;
    }
    file = fileName;
    return false;
}

bool FindModuleFileOutsideTheSearch(const char* name, std::string& file, SearchPlace& place) {
    const std::string fileName = posix::ModuleFileName(name);
    if (!SafeModuleSearch() || fileName.find('/') != std::string::npos)
        return false;
    for (std::size_t i = SearchedPlaces(); i < std::size(kSearchPlaces); ++i) {
        if (FindIn(kSearchPlaces[i], fileName, file)) {
            place = kSearchPlaces[i];
            return true;
        }
    }
    return false;
}

ModuleHandle LoadModuleAsTheLibraryDoes(const char* name, const std::string& file) {
    if (posix::ModuleFileName(name).find('/') != std::string::npos ||
        file.find('/') == std::string::npos)
        return LoadModule(name);
    // The file by its path, in the loader's notation: a last component without a dot is
    // given a trailing dot, which means "no extension".
    std::string path = file;
    if (path.find('.', path.rfind('/') + 1) == std::string::npos)
        path += '.';
    return LoadModule(path.c_str());
}

ModuleFileExports ReadModuleFileExports(const char* path) {
    ModuleFileExports result;
    // What the loader's check refuses is refused here in the same words.
    const posix::ModuleFileProblem refused = posix::CheckModuleFile(path);
    if (refused.error != 0) {
        result.error = refused.error;
        result.problem = refused.reason;
        return result;
    }
    OpenFile file(path);
    struct stat status;
    if (file.descriptor < 0) {
        result.error =
            errno == ENOENT || errno == ENOTDIR ? kErrorModuleNotFound : kErrorAccessDenied;
        result.problem = result.error == kErrorModuleNotFound ? "the file is missing"
                                                              : "the file cannot be opened";
        return result;
    }
    if (::fstat(file.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        result.error = kErrorBadModuleFormat;
        result.problem = "the path names no regular file";
        return result;
    }
    DescriptorBytes bytes(file.descriptor, static_cast<std::uint64_t>(status.st_size));
    const ExportsProblem problem =
        posix::ReadElfExports(bytes, result.names, result.boundFromOutside);
    result.problem = problem.reason;
    return result;
}

} // namespace platform
} // namespace VEKO_KALM
