// Tokens of the binary format: a stream of little-endian 16-bit token codes, some followed by
// their data. An integer or float list stays one token whose text is its values, read where they
// are used; separators make no tokens, as in the text format.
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

// The reading place in the token stream. Each read or skip follows a need or readcount check, so
// at never passes the end; remaining relies on that, as its unsigned subtraction would otherwise
// wrap round.
struct BinaryCursor {
    ByteSpan bytes;
    size_t at = 0;
    uint32_t base;
    TokenList& out;

    // base shifts only the positions kept in tokens and messages; text spans stay relative to the
    // start of bytes.
    uint32_t position(size_t offset) const { return base + uint32_t(offset); }
    [[noreturn]] void fail(size_t offset, const std::string& what) const {
        throw XFileError("byte " + std::to_string(position(offset)) + ": " + what);
    }
    size_t remaining() const { return bytes.size() - at; }
    void need(size_t count, size_t tokenStart, const char* what) const {
        if (remaining() < count) fail(tokenStart, std::string("truncated ") + what);
    }
    // Least significant byte first: the bytes 34 12 (hex) give 0x1234. There is no bounds check
    // here, so callers call need first, and width may be at most 4 to fit the result.
    uint32_t read(size_t width) {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= uint32_t(bytes[at + i]) << (8 * i);
        at += width;
        return value;
    }
    void emit(TokenKind kind, size_t tokenStart, TextSpan text = {}) {
        out.tokens.push_back(texttoken(kind, position(tokenStart), text));
    }
    void emitinteger(size_t tokenStart, uint32_t value) {
        out.tokens.push_back(numbertoken(TokenKind::Integer, position(tokenStart), value));
    }
};

// Checks a declared element count against what is left before anything is read or reserved.
size_t readcount(BinaryCursor& c, size_t tokenStart, size_t elementBytes, const char* what) {
    c.need(4, tokenStart, what);
    size_t count = c.read(4);
    // Dividing what is left avoids multiplying a count not yet checked. With 10 bytes left and
    // 4-byte elements, a count of 2 passes and 3 is refused.
    if (count > c.remaining() / elementBytes)
        c.fail(tokenStart, std::string(what) + " of " + std::to_string(count) +
                               " elements runs past the end of the data");
    return count;
}

// The next count * elementBytes bytes.
TextSpan readbytes(BinaryCursor& c, size_t count, size_t elementBytes) {
    // Records just the offset and length, copying nothing; the caller has already checked through
    // readcount that the bytes are there.
    TextSpan text{uint32_t(c.at), uint32_t(count * elementBytes)};
    c.at += text.length;
    return text;
}

TextSpan readtext(BinaryCursor& c, size_t tokenStart, const char* what) {
    return readbytes(c, readcount(c, tokenStart, 1, what), 1);
}

void readtoken(BinaryCursor& c, int floatBits) {
    size_t start = c.at;
    c.need(2, start, "token");
    uint16_t code = uint16_t(c.read(2));
    switch (code) {
    case tokenName: {
        // readtext moves the cursor before emit runs, so the position comes from start, which
        // still marks the token's code.
        c.emit(TokenKind::Name, start, readtext(c, start, "name"));
        return;
    }
    case tokenString: {
        // The string's terminating ',' or ';' follows as a token of its own.
        c.emit(TokenKind::String, start, readtext(c, start, "string"));
        return;
    }
    case tokenInteger:
        c.need(4, start, "integer");
        c.emitinteger(start, c.read(4));
        return;
    case tokenGuid:
        c.need(guidBytes, start, "GUID");
        // The GUID's value is stepped over and not kept; its token has an empty text span.
        c.at += guidBytes;
        c.emit(TokenKind::Guid, start);
        return;
    case tokenIntegerList: {
        size_t count = readcount(c, start, 4, "integer list");
        c.emit(TokenKind::IntegerList, start, readbytes(c, count, 4));
        return;
    }
    case tokenFloatList: {
        // 32 bits give 4-byte elements, 64 give 8. floatBits must be at least 8, because readcount
        // divides by this width.
        size_t width = size_t(floatBits / 8);
        size_t count = readcount(c, start, width, "float list");
        c.emit(TokenKind::FloatList, start, readbytes(c, count, width));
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
    // Both ends of the range count. The token says Punctuation whichever keyword it was, so the
    // particular type is not passed on.
    if (code >= tokenFirstKeyword && code <= tokenLastKeyword) {
        c.emit(TokenKind::Punctuation, start);
        return;
    }
    // An unknown code cannot be skipped, since nothing tells how many data bytes follow it.
    c.fail(start, "unknown binary token " + std::to_string(code));
}

} // namespace

TokenList tokenizebinary(ByteSpan body, int floatBits, uint32_t baseOffset) {
    TokenList list;
    // The list borrows the body's memory for its text spans, so those bytes must outlive the list.
    list.base = reinterpret_cast<const char*>(body.data());
    list.positionsAreLines = false;
    list.floatBits = floatBits;
    BinaryCursor c{body, 0, baseOffset, list};
    // An empty body gives an empty list; a single byte left over fails as a truncated token.
    while (c.remaining() > 0)
        readtoken(c, floatBits);
    return list;
}
