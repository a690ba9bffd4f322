/*
 * Maps a whole file in the constructor and unmaps it in the destructor, with a null data pointer
 * meaning there is no mapping to undo.
 */
#include "meshlib/filebytes.h"

#include "platform/win32/regularfile.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

FileBytes::FileBytes(const char* path) {
    std::string reason;
    size_t length = 0;
    const int fd = openregularfile(path, maxFileBytes, length, reason);
    if (fd < 0) throw XFileError("cannot be read: " + reason);
    // mmap refuses a length of zero, so an empty file keeps the null defaults.
    if (length == 0) {
        close(fd);
        return;
    }
    // Populated at once: one call maps every page instead of one fault for each.
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // Saved before close, which may change errno; the mapping outlives the descriptor.
    const int error = errno;
    close(fd);
    if (mapped == MAP_FAILED)
        throw XFileError(std::string("cannot be read: ") + std::strerror(error));
    data = static_cast<const uint8_t*>(mapped);
    size = length;
}

FileBytes::~FileBytes() {
    if (data) munmap(const_cast<uint8_t*>(data), size);
}
