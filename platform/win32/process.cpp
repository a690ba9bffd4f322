#include "platform/win32/process.h"

#include <climits>
#include <unistd.h>

std::string programfolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return exe.substr(0, slash);
}

std::string programfile(const std::string& name) {
    return programfolder() + "/" + name;
}
