/*
 * Builds binary X files token by token and turns finished files into their compressed form. The
 * BinaryWriter methods append to bytes through appendle and return the writer, so chained calls
 * must come in the order the tokens are to appear. mszipcompress needs no writer: it takes a
 * complete file, header included.
 */
#include "tools/meshgen/xwriter.h"

#include <cstring>
#include <zlib.h>

namespace {

void appendle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

template <typename Number>
void appendlist(BinaryWriter& w, uint16_t code, const std::vector<Number>& values) {
    w.token(code);
    appendle(w.bytes, uint32_t(values.size()), 4);
    for (Number v : values) {
        // Relies on a little-endian host: memcpy then fills the low bytes of bits, which are the
        // ones appendle emits.
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        appendle(w.bytes, bits, int(sizeof v));
    }
}

} // namespace

BinaryWriter& BinaryWriter::token(uint16_t code) {
    appendle(bytes, code, 2);
    return *this;
}
BinaryWriter& BinaryWriter::name(const std::string& text) {
    token(1);
    appendle(bytes, uint32_t(text.size()), 4);
    bytes += text;
    return *this;
}
BinaryWriter& BinaryWriter::string(const std::string& text) {
    token(2);
    appendle(bytes, uint32_t(text.size()), 4);
    bytes += text;
    return token(0x14);
}
BinaryWriter& BinaryWriter::integers(const std::vector<uint32_t>& values) {
    appendlist(*this, 6, values);
    return *this;
}
BinaryWriter& BinaryWriter::floats(const std::vector<float>& values) {
    appendlist(*this, 7, values);
    return *this;
}
// Uses the same token as floats, so the header must end in 0064 for a reader to expect 8-byte
// values.
BinaryWriter& BinaryWriter::doubles(const std::vector<double>& values) {
    appendlist(*this, 7, values);
    return *this;
}

// file must hold the full 16-byte header, and chunkSize must be above zero and small enough for
// the 2-byte length fields.
std::string mszipcompress(const std::string& file, size_t chunkSize, int level) {
    std::string header = file.substr(0, 16);
    if (header.compare(8, 4, "bin ") == 0) header.replace(8, 4, "bzip");
    if (header.compare(8, 4, "txt ") == 0) header.replace(8, 4, "tzip");
    std::string out = header;
    // The stored total counts the 16 header bytes too.
    appendle(out, uint32_t(file.size()), 4);
    std::string body = file.substr(16);
    std::string previous;
    for (size_t at = 0; at < body.size(); at += chunkSize) {
        std::string chunk = body.substr(at, chunkSize);
        z_stream z{};
        // Negative window bits give raw deflate without zlib's own header; each chunk is a
        // complete stream.
        deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (!previous.empty())
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(previous.data()),
                                 uInt(previous.size()));
        std::string packed(deflateBound(&z, uLong(chunk.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = uInt(chunk.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        appendle(out, uint32_t(chunk.size()), 2);
        // The extra 2 covers the CK marker.
        appendle(out, uint32_t(packed.size() + 2), 2);
        out += "CK" + packed;
        previous = chunk;
    }
    return out;
}
