/*
 * Opens a file, judges its kind and size from the descriptor, then reads at most the size found at
 * that moment. readregularfile joins the two halves, openregularfile and readall, and closes the
 * descriptor between success and failure alike.
 */
#include "platform/win32/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a file of this kind is not read, or "" for a regular file.
std::string refusalfor(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file (a device, pipe or socket)";
    return "";
}

std::string sizetext(size_t bytes) {
    // Only whole multiples are shortened: 16777216 gives "16 MiB", while 1572864 leaves a
    // remainder and gives "1572864 bytes".
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

bool readopenedfile(int fd, uint8_t* into, size_t size, size_t& got, std::string& reason) {
    got = 0;
    while (got < size) {
        const ssize_t n = read(fd, into + got, size - got);
        // A signal came before any byte was read; got is unchanged, so the same read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) break; // shrunk meanwhile: what is there is the file
        got += static_cast<size_t>(n);
    }
    return true;
}

namespace {

bool readall(int fd, size_t size, std::vector<uint8_t>& bytes, std::string& reason) {
    bytes.resize(size);
    size_t got = 0;
    const bool ok = readopenedfile(fd, bytes.data(), size, got, reason);
    // Cuts off the zero-filled tail when the file ended before size bytes.
    bytes.resize(got);
    return ok;
}

} // namespace

int openregularfile(const std::string& path, size_t maxBytes, size_t& size, std::string& reason) {
    size = 0;
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat can
    // refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (reason = refusalfor(info); reason.empty() && uint64_t(info.st_size) > maxBytes)
        reason = "larger than " + sizetext(maxBytes);
    // When fstat succeeds, refusalfor overwrites reason, so text left by the caller is not taken
    // for a failure.
    if (!reason.empty()) {
        close(fd);
        return -1;
    }
    size = size_t(info.st_size);
    return fd;
}

bool readregularfile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                     std::string& reason) {
    bytes.clear();
    size_t size = 0;
    const int fd = openregularfile(path, maxBytes, size, reason);
    if (fd < 0) return false;
    const bool ok = readall(fd, size, bytes, reason);
    close(fd);
    // A read error can come after some bytes have arrived; the caller gets none of them.
    if (!ok) bytes.clear();
    return ok;
}
