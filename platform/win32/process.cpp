#include "platform/win32/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef __EMSCRIPTEN__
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

[[noreturn]] void refuse(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    std::exit(1);
}

// The running executable: its path and the file it was started from.
struct Executable {
    std::string path, folder;
    dev_t device = 0;
    ino_t inode = 0;
};

// Whether the file at the executable's path is still the one running. Once the program's file
// is deleted (or replaced), its folder may be made again by anyone, with files of their own.
bool stillthere(const Executable& exe) {
    struct stat now {};
    return stat(exe.path.c_str(), &now) == 0 && now.st_dev == exe.device && now.st_ino == exe.inode;
}

void checkstillthere(const Executable& exe) {
    if (!stillthere(exe))
        refuse("the program's own file " + exe.path +
               " is deleted or replaced: its folder is not trusted for its files");
}

// A program whose folder cannot be told stops here, since reading its files (and the mesh
// library) from anywhere else would run what lies there.
Executable findexecutable() {
    std::string reason;
    Executable exe;
    exe.path = executablepath(reason);
    const size_t slash = exe.path.rfind('/');
    if (exe.path.empty() || slash == std::string::npos)
        refuse("cannot find the program's own folder (/proc/self/exe: " +
               (exe.path.empty() ? reason : std::string("no folder")) + ")");
    // The file the process runs, deleted or not; its path must still lead to it. Opened rather
    // than given to stat: a tool that runs the program (valgrind) answers the open with the
    // program's file, where stat would see the tool's own.
    struct stat running {};
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const bool known = file >= 0 && fstat(file, &running) == 0;
    const int error = errno;
    if (file >= 0) close(file);
    if (!known)
        refuse("cannot find the program's own folder (/proc/self/exe: " +
               std::string(std::strerror(error)) + ")");
    exe.device = running.st_dev;
    exe.inode = running.st_ino;
    // The system names a deleted file "PATH (deleted)"; the path is what counts.
    const std::string deleted = " (deleted)";
    if (running.st_nlink == 0 && exe.path.ends_with(deleted))
        exe.path.resize(exe.path.size() - deleted.size());
    exe.folder = slash == 0 ? "/" : exe.path.substr(0, slash);
    checkstillthere(exe);
    return exe;
}

} // namespace
#endif

std::string programfolder() {
#ifdef __EMSCRIPTEN__
    return "/"; // the page packs the program's files into the root of its in-memory file system
#else
    static const Executable exe = findexecutable();
    checkstillthere(exe); // before every use: the file may go while the program runs
    return exe.folder;
#endif
}

std::string programfile(const std::string& name) {
    return programfolder() + "/" + name;
}
