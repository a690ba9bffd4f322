// Tokens of the binary format: a stream of little-endian 16-bit token codes, some followed by
// their data. Integer and float lists are spread into one token per value, so the parser sees the
// same flat list of numbers as in the text format.
#include "meshlib/xfile.h"

#include <cstring>

namespace {

enum BinaryToken : uint16_t {
    tokenName = 1,
    tokenString = 2,
    tokenInteger = 3,
    tokenGuid = 5,
    tokenIntegerList = 6,
    tokenFloatList = 7,
    tokenOpenBrace = 0x0A,
    tokenCloseBrace = 0x0B,
    tokenOpenParen = 0x0C,
    tokenCloseParen = 0x0D,
    tokenOpenBracket = 0x0E,
    tokenCloseBracket = 0x0F,
    tokenOpenAngle = 0x10,
    tokenCloseAngle = 0x11,
    tokenDot = 0x12,
    tokenComma = 0x13,
    tokenSemicolon = 0x14,
    tokenTemplate = 0x1F,
    tokenFirstKeyword = 0x28, // WORD, DWORD, FLOAT, ... ARRAY: types in template declarations
    tokenLastKeyword = 0x34,
};

constexpr size_t guidBytes = 16;

struct BinaryCursor {
    ByteSpan bytes;
    size_t at = 0;
    uint32_t base;
    TokenList& out;

    uint32_t position(size_t offset) const { return base + uint32_t(offset); }
    [[noreturn]] void fail(size_t offset, const std::string& what) const {
        throw XFileError("byte " + std::to_string(position(offset)) + ": " + what);
    }
    size_t remaining() const { return bytes.size() - at; }
    void need(size_t count, size_t tokenStart, const char* what) const {
        if (remaining() < count) fail(tokenStart, std::string("truncated ") + what);
    }
    uint32_t read(size_t width) {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= uint32_t(bytes[at + i]) << (8 * i);
        at += width;
        return value;
    }
    double readfloat(int floatBits) {
        if (floatBits == 64) {
            uint64_t bits = read(4);
            bits |= uint64_t(read(4)) << 32;
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        uint32_t bits = read(4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void emit(TokenKind kind, size_t tokenStart, double number = 0, std::string_view text = {}) {
        out.tokens.push_back({kind, position(tokenStart), number, text});
    }
};

// Checks a declared element count against what is left before anything is read or reserved.
size_t readcount(BinaryCursor& c, size_t tokenStart, size_t elementBytes, const char* what) {
    c.need(4, tokenStart, what);
    size_t count = c.read(4);
    if (count > c.remaining() / elementBytes)
        c.fail(tokenStart, std::string(what) + " of " + std::to_string(count) +
                               " elements runs past the end of the data");
    return count;
}

std::string_view readtext(BinaryCursor& c, size_t tokenStart, const char* what) {
    size_t length = readcount(c, tokenStart, 1, what);
    std::string_view text(reinterpret_cast<const char*>(c.bytes.data() + c.at), length);
    c.at += length;
    return text;
}

void readtoken(BinaryCursor& c, int floatBits) {
    size_t start = c.at;
    c.need(2, start, "token");
    uint16_t code = uint16_t(c.read(2));
    switch (code) {
    case tokenName: {
        std::string_view name = readtext(c, start, "name");
        c.emit(TokenKind::Name, start, 0, name);
        return;
    }
    case tokenString: {
        // The string's terminating ',' or ';' follows as a token of its own.
        std::string_view text = readtext(c, start, "string");
        c.emit(TokenKind::String, start, 0, text);
        return;
    }
    case tokenInteger:
        c.need(4, start, "integer");
        c.emit(TokenKind::Integer, start, c.read(4));
        return;
    case tokenGuid:
        c.need(guidBytes, start, "GUID");
        c.at += guidBytes;
        c.emit(TokenKind::Guid, start);
        return;
    case tokenIntegerList: {
        size_t count = readcount(c, start, 4, "integer list");
        for (size_t i = 0; i < count; ++i)
            c.emit(TokenKind::Integer, start, c.read(4));
        return;
    }
    case tokenFloatList: {
        size_t count = readcount(c, start, size_t(floatBits / 8), "float list");
        for (size_t i = 0; i < count; ++i)
            c.emit(TokenKind::Float, start, c.readfloat(floatBits));
        return;
    }
    case tokenOpenBrace:
        c.emit(TokenKind::OpenBrace, start);
        return;
    case tokenCloseBrace:
        c.emit(TokenKind::CloseBrace, start);
        return;
    case tokenComma:
    case tokenSemicolon:
        c.emit(TokenKind::Separator, start);
        return;
    case tokenTemplate:
        c.emit(TokenKind::Template, start);
        return;
    case tokenOpenParen:
    case tokenCloseParen:
    case tokenOpenBracket:
    case tokenCloseBracket:
    case tokenOpenAngle:
    case tokenCloseAngle:
    case tokenDot:
        c.emit(TokenKind::Punctuation, start);
        return;
    default:
        break;
    }
    if (code >= tokenFirstKeyword && code <= tokenLastKeyword) {
        c.emit(TokenKind::Punctuation, start);
        return;
    }
    c.fail(start, "unknown binary token " + std::to_string(code));
}

} // namespace

TokenList tokenizebinary(ByteSpan body, int floatBits, uint32_t baseOffset) {
    TokenList list;
    list.positionsAreLines = false;
    BinaryCursor c{body, 0, baseOffset, list};
    while (c.remaining() > 0)
        readtoken(c, floatBits);
    return list;
}
