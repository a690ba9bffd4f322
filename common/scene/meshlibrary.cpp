#include "common/scene/meshlibrary.h"

#include "meshlib/matrixlib.h"
#include "platform/win32/errors.h"
#include "platform/win32/hresults.h"
#include "platform/win32/process.h"

#ifdef __EMSCRIPTEN__
#include <cstring>
#else
#include <dlfcn.h>
#endif

namespace {

// The values Windows gives for a library or an entry point that cannot be found
// (ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND as HRESULTs).
constexpr HRESULT libraryNotFound = HRESULT_MOD_NOT_FOUND;
constexpr HRESULT exportNotFound = HRESULT_PROC_NOT_FOUND;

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
    throw RuntimeError(exportNotFound, "the mesh library " + libraryPath + " has no " + exportName);
}
#else
void* bindmeshexport(const std::string& libraryPath, const char* exportName) {
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        throw RuntimeError(libraryNotFound, "cannot load the mesh library " + libraryPath +
                                                (reason ? std::string(" (") + reason + ")" : ""));
    }
    void* entry = dlsym(library, exportName);
    if (!entry)
        throw RuntimeError(exportNotFound,
                           "the mesh library " + libraryPath + " has no " + exportName);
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
