// The X file reader's stages and the records that pass between them:
// bytes -> header -> (inflate) -> tokens (text or binary) -> data objects -> one triangle list.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using ByteSpan = std::span<const uint8_t>;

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
    Guid,
    Template,
    OpenBrace,
    CloseBrace,
    Separator,   // ',' or ';': data is read as a flat list, so separators carry no meaning
    Punctuation, // '[', ']', '(', ')', '.', type keywords: only seen inside template declarations
};

// One token. position is a line number (text) or a byte offset (binary); text points into the
// decoded buffer (names and strings only).
struct Token {
    TokenKind kind;
    uint32_t position;
    double number;
    std::string_view text;
};

struct TokenList {
    std::vector<Token> tokens;
    bool positionsAreLines = true;
};

// "line 12" or "byte 340".
std::string describeposition(const TokenList& list, uint32_t position);

// A data object "Type name { data... children... }". data holds only its numbers and strings, in
// order; a reference "{ name }" is a child with isReference set and only name filled.
struct DataObject {
    std::string_view type;
    std::string_view name;
    uint32_t position = 0;
    bool isReference = false;
    std::vector<Token> data;
    std::vector<DataObject> children;
};

// The reader's result: a triangle list whose every index is below vertices.size().
struct MeshBlocks {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
};

constexpr size_t maxMeshVertices = 65535;

// Reads the header at the start of bytes. Throws XFileError when it is not an X file header.
XHeader readxheader(ByteSpan bytes);

// Inflates the MSZIP body that follows the header of a compressed file (bytes is the whole file).
// Returns the decompressed body (without the 16-byte header).
std::vector<uint8_t> inflatemszip(ByteSpan bytes);

// Tokenizes a text body; firstLine is the line of its first byte.
TokenList tokenizetext(std::string_view body, uint32_t firstLine);
// Tokenizes a binary body; positions are counted from baseOffset.
TokenList tokenizebinary(ByteSpan body, int floatBits, uint32_t baseOffset);

// The top-level data objects, templates dropped.
std::vector<DataObject> parsedataobjects(const TokenList& tokens);

// Builds the one triangle list of every mesh in the file, frame transforms applied.
MeshBlocks buildmesh(const std::vector<DataObject>& objects, const TokenList& tokens);

// The whole reader over a file's bytes. Throws XFileError on any fault.
MeshBlocks readxfile(ByteSpan bytes);
