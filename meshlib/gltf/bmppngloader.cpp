/*
 * Binds the BMP converter from a shared library at the first request and passes each conversion on
 * to it. The function pointer and the failure text are kept in statics, so a failed load is
 * reported again on later calls and not retried.
 */
#include "meshlib/gltf/bmppng.h"

#include <dlfcn.h>
#include <filesystem>

namespace {

// The library beside the running program, bound once; null with reason when it cannot be.
BmpToPngFunction bindconverter(std::string& reason) {
    static BmpToPngFunction bound = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::error_code error;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        std::string library = (self.parent_path() / "libbmppng.so").string();
        if (void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            bound = reinterpret_cast<BmpToPngFunction>(dlsym(handle, bmpToPngExport));
            if (!bound) failure = library + " has no " + bmpToPngExport;
        } else {
            const char* why = dlerror();
            failure = "cannot load " + library + " (" + (why ? why : "unknown reason") + ")";
        }
    }
    // After a successful bind this is empty, which clears the caller's error before the conversion
    // runs.
    reason = failure;
    return bound;
}

} // namespace

bool bmptopng(const std::string& path, std::vector<uint8_t>& png, std::string& error) {
    BmpToPngFunction convert = bindconverter(error);
    return convert && convert(path.c_str(), &png, &error);
}
