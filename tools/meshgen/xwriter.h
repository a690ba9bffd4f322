// Writers of X files from parts: the binary token stream and the MSZIP-compressed form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Binary token stream builder; starts with a "xof 0303bin 0032" header, which may be replaced.
struct BinaryWriter {
    std::string bytes = "xof 0303bin 0032";
    BinaryWriter& token(uint16_t code);
    BinaryWriter& name(const std::string& text);
    BinaryWriter& string(const std::string& text);
    BinaryWriter& integers(const std::vector<uint32_t>& values);
    BinaryWriter& floats(const std::vector<float>& values);
    BinaryWriter& doubles(const std::vector<double>& values);
    BinaryWriter& open() { return token(0x0A); }
    BinaryWriter& close() { return token(0x0B); }
};

// The MSZIP form of an uncompressed binary or text X file, with the body cut into chunks of at
// most chunkSize bytes, each deflated (at zlib's level, 1 to 9) with the previous chunk as
// dictionary.
std::string mszipcompress(const std::string& file, size_t chunkSize, int level = 9);
