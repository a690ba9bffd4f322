#include "common/scene/meshlibrary.h"

#include "meshlib/matrixlib.h"
#include "platform/win32/errors.h"
#include "platform/win32/hresults.h"
#include "platform/win32/process.h"

#include <cstring>
#ifndef __EMSCRIPTEN__
#include <cerrno>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The value Windows gives for an entry point that cannot be found (ERROR_PROC_NOT_FOUND as an
// HRESULT).
constexpr HRESULT exportNotFound = HRESULT_PROC_NOT_FOUND;

[[noreturn]] void missingexport(const std::string& libraryPath, const char* exportName) {
    const std::string what = "the mesh library " + libraryPath + " has no " + exportName;
    throw RuntimeError(exportNotFound, what, what);
}

#ifndef __EMSCRIPTEN__
// The value Windows gives for a library that cannot be found (ERROR_MOD_NOT_FOUND).
constexpr HRESULT libraryNotFound = HRESULT_MOD_NOT_FOUND;

// The ELF machine this build runs on, 0 where not known.
#if defined(__x86_64__)
constexpr uint16_t nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t nativeMachine = EM_AARCH64;
#else
constexpr uint16_t nativeMachine = 0;
#endif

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
    else if (nativeMachine != 0 && header.e_machine != nativeMachine)
        // The loader would only say that no such file exists.
        reason = "built for another machine (ELF machine " + std::to_string(header.e_machine) + ")";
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
    const std::string what = "cannot load the mesh library " + libraryPath + " (" + reason + ")";
    throw RuntimeError(libraryNotFound, what, what);
}
#endif

} // namespace

std::string meshlibrarypath() {
    return programfile("libMatrix.so");
}

#ifdef __EMSCRIPTEN__
// The browser has no shared libraries: the reader is linked into the program, and its exports
// are found by name as the loader would find them.
void* bindmeshexport(const std::string& libraryPath, const char* exportName) {
    static const struct {
        const char* name;
        void* entry;
    } exports[] = {
        {"LoadMeshFromXFile", reinterpret_cast<void*>(&LoadMeshFromXFile)},
        {"MatrixMult", reinterpret_cast<void*>(static_cast<MatrixMultFunction>(&::MatrixMult))},
    };
    for (const auto& e : exports)
        if (std::strcmp(e.name, exportName) == 0) return e.entry;
    missingexport(libraryPath, exportName);
}
#else
void* bindmeshexport(const std::string& libraryPath, const char* exportName) {
    if (const std::string reason = unloadablereason(libraryPath); !reason.empty())
        cannotload(libraryPath, reason);
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        cannotload(libraryPath, reason ? reason : "unknown reason");
    }
    void* entry = dlsym(library, exportName);
    if (!entry) missingexport(libraryPath, exportName);
    return entry;
}
#endif

void MatrixMult(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b) {
    static MatrixMultFunction multiply = nullptr;
    if (!multiply)
        multiply =
            reinterpret_cast<MatrixMultFunction>(bindmeshexport(meshlibrarypath(), "MatrixMult"));
    multiply(&result, &a, &b);
}
