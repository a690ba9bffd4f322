#include "common/scene/meshlibrary.h"

#include "meshlib/matrixlib.h"
#include "platform/win32/errors.h"
#include "platform/win32/hresults.h"
#include "platform/win32/process.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The values Windows gives for a library or an entry point that cannot be found
// (ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND as HRESULTs).
constexpr HRESULT libraryNotFound = HRESULT_MOD_NOT_FOUND;
constexpr HRESULT exportNotFound = HRESULT_PROC_NOT_FOUND;

// What makes the file at path unfit for dlopen, or "" when it is a whole ELF file: not a regular
// file, or loadable segments reaching past its end (the loader would map them and the program
// would die of SIGBUS touching them).
std::string unloadablereason(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    std::string reason;
    Elf64_Ehdr header{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        reason = "not a regular file";
    else if (pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header) ||
             std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
             header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        reason = "not a 64-bit ELF file";
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    for (unsigned i = 0; reason.empty() && i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        const uint64_t at = header.e_phoff + uint64_t{i} * sizeof segment;
        if (at + sizeof segment > size ||
            pread(fd, &segment, sizeof segment, static_cast<off_t>(at)) != ssize_t(sizeof segment))
            reason = "truncated: its program headers lie past the end";
        else if (segment.p_type == PT_LOAD &&
                 (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            reason = "truncated: a loadable segment lies past the end of its " +
                     std::to_string(size) + " bytes";
    }
    close(fd);
    return reason;
}

[[noreturn]] void cannotload(const std::string& libraryPath, const std::string& reason) {
    throw RuntimeError(libraryNotFound,
                       "cannot load the mesh library " + libraryPath + " (" + reason + ")");
}

} // namespace

std::string meshlibrarypath() {
    return programfile("libMatrix.so");
}

void* bindmeshexport(const std::string& libraryPath, const char* exportName) {
    if (const std::string reason = unloadablereason(libraryPath); !reason.empty())
        cannotload(libraryPath, reason);
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        cannotload(libraryPath, reason ? reason : "unknown reason");
    }
    void* entry = dlsym(library, exportName);
    if (!entry)
        throw RuntimeError(exportNotFound,
                           "the mesh library " + libraryPath + " has no " + exportName);
    return entry;
}

void MatrixMult(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b) {
    static MatrixMultFunction multiply = nullptr;
    if (!multiply)
        multiply =
            reinterpret_cast<MatrixMultFunction>(bindmeshexport(meshlibrarypath(), "MatrixMult"));
    multiply(&result, &a, &b);
}
