// The X file reader's stages and the records that pass between them:
// bytes -> header -> (inflate) -> tokens (text or binary) -> data objects -> one triangle list.
#pragma once

#include "meshlib/ownedbytes.h"
#include "platform/direct3d/d3dtypes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <endian.h>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A fault in the file. The message already names the place ("line 12: ...", "byte 340: ...").
class XFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class XEncoding { Text, Binary };

// The 16-byte header "xof 0303txt 0032": encoding, whether MSZIP-compressed, float width.
struct XHeader {
    XEncoding encoding = XEncoding::Text;
    bool compressed = false;
    int floatBits = 32;
};
constexpr size_t xheaderSize = 16;

enum class TokenKind : uint8_t {
    Name,
    String,
    Integer,
    Float,
    IntegerList, // binary only: text holds the 32-bit little-endian values
    FloatList,   // binary only: text holds the 32- or 64-bit little-endian floats
    Guid,
    Template,
    OpenBrace,
    CloseBrace,
    Punctuation, // '[', ']', '(', ')', '.', type keywords: only seen inside template declarations
};
// Separators (',' and ';') make no tokens: data is read as a flat list of values.

// Where a token's text lies in the decoded buffer (names, strings and the values of lists).
struct TextSpan {
    uint32_t offset, length;
};

// One token, 16 bytes (a large text file makes millions of them): position is a line number
// (text) or a byte offset (binary); an Integer or Float holds its value in number, every other
// kind its text in span.
struct Token {
    TokenKind kind;
    uint32_t position;
    union {
        double number;
        TextSpan span;
    };
};

inline bool isnumbertoken(TokenKind kind) {
    return kind == TokenKind::Integer || kind == TokenKind::Float;
}
inline Token numbertoken(TokenKind kind, uint32_t position, double number) {
    Token token{kind, position, {}};
    token.number = number;
    return token;
}
inline Token texttoken(TokenKind kind, uint32_t position, TextSpan span) {
    Token token{kind, position, {}};
    token.span = span;
    return token;
}

struct TokenList {
    std::vector<Token> tokens;
    const char* base = nullptr; // the decoded buffer that spans count from
    // Text tokens hold their byte offset in base, described as the line it lies on (counted from
    // firstLine); binary ones their byte in the file.
    bool positionsAreLines = true;
    uint32_t firstLine = 1;
    int floatBits = 32; // of FloatList values
};

// The text of a token that is no number.
inline std::string_view tokentext(const TokenList& list, const Token& token) {
    return {list.base + token.span.offset, token.span.length};
}

// "line 12" or "byte 340".
std::string describeposition(const TokenList& list, uint32_t position);

// The number of values a data token holds: a list's element count, else 1.
inline size_t valuecount(const TokenList& list, const Token& token) {
    switch (token.kind) {
    case TokenKind::IntegerList:
        return token.span.length / 4;
    case TokenKind::FloatList:
        return list.floatBits == 64 ? token.span.length / 8 : token.span.length / 4;
    default:
        return 1;
    }
}

// The little-endian Number stored at bytes (Bits: the unsigned integer of its size).
template <typename Number, typename Bits> Number littleendianat(const char* bytes) {
    static_assert(sizeof(Number) == sizeof(Bits));
    Bits bits;
    std::memcpy(&bits, bytes, sizeof bits);
    if constexpr (sizeof(Bits) == 8) {
        bits = le64toh(bits);
    } else {
        bits = le32toh(bits);
    }
    Number value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Element i of an IntegerList token.
inline uint32_t listinteger(const TokenList& list, const Token& token, size_t i) {
    return littleendianat<uint32_t, uint32_t>(list.base + token.span.offset + 4 * i);
}

// Element i of an IntegerList or FloatList token (inline: it runs once for every value).
inline double listvalue(const TokenList& list, const Token& token, size_t i) {
    const char* values = list.base + token.span.offset;
    if (token.kind == TokenKind::IntegerList)
        return littleendianat<uint32_t, uint32_t>(values + 4 * i);
    if (list.floatBits == 64) return littleendianat<double, uint64_t>(values + 8 * i);
    return littleendianat<float, uint32_t>(values + 4 * i);
}

// Tokens first..end-1 of the token list.
struct TokenRange {
    uint32_t first, end;
};

// A data object "Type name { data... children... }". data holds the runs of its numbers, lists
// and strings, in order, and valueCount how many values they hold; a reference "{ name }" is a
// child with isReference set and only name filled.
struct DataObject {
    std::string_view type;
    std::string_view name;
    uint32_t position = 0;
    bool isReference = false;
    std::vector<TokenRange> data;
    size_t valueCount = 0;
    std::vector<DataObject> children;
};

// The reader's result: a triangle list whose every index is below vertices.size().
struct MeshBlocks {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    uint32_t frames = 0; // Frames walked
    uint32_t meshes = 0; // Meshes drawn into the list
};

constexpr size_t maxMeshVertices = 65535;

// Reads the header at the start of bytes. Throws XFileError when it is not an X file header.
XHeader readxheader(ByteSpan bytes);

// Inflates the MSZIP body that follows the header of a compressed file (bytes is the whole file).
// Returns the decompressed body (without the 16-byte header). A declared size above the file cap
// (maxFileBytes) is refused before anything is inflated, and the body never outgrows the declared
// size.
OwnedBytes inflatemszip(ByteSpan bytes);

// Tokenizes a text body; firstLine is the line of its first byte.
TokenList tokenizetext(std::string_view body, uint32_t firstLine);
// Tokenizes a binary body; positions are counted from baseOffset.
TokenList tokenizebinary(ByteSpan body, int floatBits, uint32_t baseOffset);

// The top-level data objects, templates dropped.
std::vector<DataObject> parsedataobjects(const TokenList& tokens);

// Builds the one triangle list of every mesh in the file, frame transforms applied.
MeshBlocks buildmesh(const std::vector<DataObject>& objects, const TokenList& tokens);

// A frame matrix as X files store it: row-major, for row vectors.
using FrameMatrix = std::array<double, 16>;

// a then b: p * a * b.
FrameMatrix compose(const FrameMatrix& a, const FrameMatrix& b);

// A file's data objects with the tokens they point into (the inflated body, when compressed, is
// kept here; otherwise the tokens point into the caller's bytes, which must outlive this).
struct XDocument {
    XHeader header;
    OwnedBytes inflated;
    TokenList tokens;
    std::vector<DataObject> objects;
};

// The reader's stages up to the data objects. Throws XFileError on any fault.
XDocument readxdocument(ByteSpan bytes);

// The whole reader over a file's bytes. Throws XFileError on any fault.
MeshBlocks readxfile(ByteSpan bytes);
