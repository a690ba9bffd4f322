#include "meshlib/filebytes.h"

#include "platform/win32/regularfile.h"

#include <unistd.h>

FileBytes::FileBytes(const char* path) {
    std::string reason;
    size_t length = 0;
    const int fd = openregularfile(path, maxFileBytes, length, reason);
    if (fd < 0) throw XFileError("cannot be read: " + reason);
    // Read, not mapped: a mapped file that another process cuts short kills the reader with
    // SIGBUS, while a read file simply ends where the cut was.
    stored = ownedbytes(length);
    size_t got = 0;
    const bool read = readopenedfile(fd, stored.data, length, got, reason);
    close(fd);
    if (!read) throw XFileError("cannot be read: " + reason);
    stored.size = got;
}
