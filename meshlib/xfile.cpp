// The reader's pipeline: header, optional inflate, tokens, data objects, triangle list.
#include "meshlib/xfile.h"

#include <algorithm>
#include <cstring>

namespace {

// Compares exactly four bytes with no bounds check, so at + 4 must not exceed bytes.size();
// readxheader makes sure of that once, before its first call.
bool headerfield(ByteSpan bytes, size_t at, const char* text) {
    return std::memcmp(bytes.data() + at, text, 4) == 0;
}

} // namespace

std::string describeposition(const TokenList& list, uint32_t position) {
    if (!list.positionsAreLines) return "byte " + std::to_string(position);
    auto breaks = std::count(list.base, list.base + position, '\n');
    return "line " + std::to_string(list.firstLine + uint64_t(breaks));
}

XHeader readxheader(ByteSpan bytes) {
    // Has to come first: the fields tested below reach up to byte 15.
    if (bytes.size() < xheaderSize) throw XFileError("not an X file (shorter than its header)");
    if (!headerfield(bytes, 0, "xof ")) throw XFileError("not an X file (no \"xof \" header)");
    if (!headerfield(bytes, 4, "0302") && !headerfield(bytes, 4, "0303") &&
        !headerfield(bytes, 4, "0301"))
        throw XFileError("unsupported X file version");
    XHeader header;
    if (headerfield(bytes, 8, "txt ")) {
        header.encoding = XEncoding::Text;
    } else if (headerfield(bytes, 8, "bin ")) {
        header.encoding = XEncoding::Binary;
    } else if (headerfield(bytes, 8, "tzip")) {
        // The encoding is that of the body once inflated, so readxdocument picks the tokenizer the
        // same way for packed and plain files.
        header.encoding = XEncoding::Text;
        header.compressed = true;
    } else if (headerfield(bytes, 8, "bzip")) {
        header.encoding = XEncoding::Binary;
        header.compressed = true;
    } else {
        throw XFileError("unknown X file format (expected txt, bin, tzip or bzip)");
    }
    // Checked for text files too, although only the binary tokenizer is given the width.
    if (headerfield(bytes, 12, "0032")) {
        header.floatBits = 32;
    } else if (headerfield(bytes, 12, "0064")) {
        header.floatBits = 64;
    } else {
        throw XFileError("unknown float size in the header (expected 0032 or 0064)");
    }
    return header;
}

XDocument readxdocument(ByteSpan bytes) {
    XDocument document;
    document.header = readxheader(bytes);
    ByteSpan body = bytes.subspan(xheaderSize);
    if (document.header.compressed) {
        // Takes the whole file, header included, not body. The result is kept in document because
        // the tokens go on pointing into it after this function returns.
        document.inflated = inflatemszip(bytes);
        body = document.inflated.span();
    }
    // Tokens keep 32-bit offsets into the body.
    if (body.size() > UINT32_MAX) throw XFileError("file too large");
    // Positions in a compressed file count as if it were stored uncompressed; a text header has
    // no line break, so a text body starts on line 1.
    document.tokens =
        document.header.encoding == XEncoding::Text
            ? tokenizetext({reinterpret_cast<const char*>(body.data()), body.size()}, 1)
            : tokenizebinary(body, document.header.floatBits, xheaderSize);
    document.objects = parsedataobjects(document.tokens);
    return document;
}

MeshBlocks readxfile(ByteSpan bytes) {
    // Must stay alive until buildmesh returns, as objects refer to tokens by index; the mesh
    // returned has its own vectors.
    XDocument document = readxdocument(bytes);
    return buildmesh(document.objects, document.tokens);
}
