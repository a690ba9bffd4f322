#include "platform/win32/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The executable's path from /proc/self/exe, or "" with reason when it cannot be told (no
// /proc, or a path longer than the system will give).
std::string executablepath(std::string& reason) {
    for (size_t size = 4096; size <= (size_t{1} << 20); size *= 2) {
        std::vector<char> path(size);
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            reason = std::strerror(errno);
            return "";
        }
        if (static_cast<size_t>(n) < path.size()) return std::string(path.data(), size_t(n));
    }
    reason = "the path is too long";
    return "";
}

// The folder part of the executable's path; a program whose folder cannot be told stops here,
// since reading its files (and the mesh library) from anywhere else would run what lies there.
std::string findprogramfolder() {
#ifdef __EMSCRIPTEN__
    return "/"; // the page packs the program's files into the root of its in-memory file system
#endif
    std::string reason;
    const std::string exe = executablepath(reason);
    const size_t slash = exe.rfind('/');
    if (exe.empty() || slash == std::string::npos) {
        std::fprintf(stderr, "%s: cannot find the program's own folder (/proc/self/exe: %s)\n",
                     program_invocation_short_name, exe.empty() ? reason.c_str() : "no folder");
        std::exit(1);
    }
    return slash == 0 ? "/" : exe.substr(0, slash);
}

} // namespace

std::string programfolder() {
    static const std::string folder = findprogramfolder();
    return folder;
}

std::string programfile(const std::string& name) {
    return programfolder() + "/" + name;
}
