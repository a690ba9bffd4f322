// Reading a data file, script or profile whole. Only regular files are read: a FIFO, a device
// or a socket could block the program forever or never end, and a folder has no content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the regular file at path into bytes, opening it without blocking. On failure returns
// false with reason (no path in it): the system's error text, "it is a folder, not a file",
// "it is not a regular file (a device, pipe or socket)" or "larger than 16 MiB" (maxBytes).
bool readregularfile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                     std::string& reason);

// Opens the regular file at path for reading, without blocking, and gives its size. On failure
// returns -1 with reason as readregularfile gives it; the caller closes the descriptor.
int openregularfile(const std::string& path, size_t maxBytes, size_t& size, std::string& reason);

// Reads up to size bytes of the open file fd into into, stopping early where the file ends (it
// may have been cut short since it was opened); got receives the count read. On a read error
// returns false with the system's error text in reason.
bool readopenedfile(int fd, uint8_t* into, size_t size, size_t& got, std::string& reason);
