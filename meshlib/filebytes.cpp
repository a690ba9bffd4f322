#include "meshlib/filebytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failwitherrno(const char* what, int error) {
    throw XFileError(std::string(what) + ": " + std::strerror(error));
}

} // namespace

FileBytes::FileBytes(const char* path) {
    // Non-blocking, so that a named pipe is refused rather than waited on.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) failwitherrno("cannot open", errno);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        throw XFileError("cannot read (not a regular file)");
    }
    size_t length = size_t(status.st_size);
    if (length > maxFileBytes) {
        close(fd);
        throw XFileError("file too large (" + std::to_string(length) + " bytes)");
    }
    if (length == 0) {
        close(fd);
        return;
    }
    // Populated at once: one call maps every page instead of one fault for each.
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    int error = errno;
    close(fd);
    if (mapped == MAP_FAILED) failwitherrno("cannot read", error);
    data = static_cast<const uint8_t*>(mapped);
    size = length;
}

FileBytes::~FileBytes() {
    if (data) munmap(const_cast<uint8_t*>(data), size);
}
