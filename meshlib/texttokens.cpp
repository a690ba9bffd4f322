// Tokens of the text format: names, quoted strings, numbers, <GUID>s, braces and separators;
// "//" and "#" start comments that run to the end of the line.
#include "meshlib/xfile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace {

constexpr size_t maxGuidChars = 64;

struct TextCursor {
    std::string_view text;
    size_t at = 0;
    uint32_t line;
    TokenList& out;

    bool done() const { return at >= text.size(); }
    char peek(size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    [[noreturn]] void fail(const std::string& what) const {
        throw XFileError("line " + std::to_string(line) + ": " + what);
    }
    void emit(TokenKind kind, size_t start, double number = 0) {
        out.tokens.push_back({kind, line, number, text.substr(start, at - start)});
    }
};

bool isdigit(char c) {
    return c >= '0' && c <= '9';
}
bool isnamestart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool isnamechar(char c) {
    return isnamestart(c) || isdigit(c) || c == '-' || c == '.';
}
bool startsnumber(const TextCursor& c) {
    size_t i = (c.peek() == '-' || c.peek() == '+') ? 1 : 0;
    if (c.peek(i) == '.') ++i;
    return isdigit(c.peek(i));
}

void skipline(TextCursor& c) {
    while (!c.done() && c.peek() != '\n')
        ++c.at;
}

void readname(TextCursor& c) {
    size_t start = c.at;
    while (!c.done() && isnamechar(c.peek()))
        ++c.at;
    std::string_view word = c.text.substr(start, c.at - start);
    c.emit(word == "template" ? TokenKind::Template : TokenKind::Name, start);
}

void readstring(TextCursor& c) {
    uint32_t openedOn = c.line;
    size_t start = ++c.at;
    while (!c.done() && c.peek() != '"') {
        if (c.peek() == '\n') ++c.line;
        c.at += c.peek() == '\\' ? 2 : 1;
    }
    if (c.done()) {
        c.line = openedOn;
        c.fail("string not closed");
    }
    c.out.tokens.push_back({TokenKind::String, openedOn, 0, c.text.substr(start, c.at - start)});
    ++c.at;
}

void readguid(TextCursor& c) {
    size_t start = c.at;
    while (!c.done() && c.peek() != '>' && c.at - start < maxGuidChars)
        ++c.at;
    if (c.peek() != '>') c.fail("GUID not closed by '>'");
    ++c.at;
    c.emit(TokenKind::Guid, start);
}

// The whole of [first, last) as a number. Emscripten's C++ library has no floating-point
// from_chars; strtod reads the same text there (its locale is always "C").
bool readdouble(const char* first, const char* last, double& value) {
#ifdef __EMSCRIPTEN__
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
#else
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
#endif
}

void readnumber(TextCursor& c) {
    size_t start = c.at;
    bool isFloat = false;
    if (c.peek() == '-' || c.peek() == '+') ++c.at;
    while (isdigit(c.peek()))
        ++c.at;
    if (c.peek() == '.') {
        isFloat = true;
        ++c.at;
        while (isdigit(c.peek()))
            ++c.at;
    }
    if ((c.peek() == 'e' || c.peek() == 'E') &&
        (isdigit(c.peek(1)) || ((c.peek(1) == '-' || c.peek(1) == '+') && isdigit(c.peek(2))))) {
        isFloat = true;
        c.at += 2;
        while (isdigit(c.peek()))
            ++c.at;
    }
    if (isnamestart(c.peek()) || c.peek() == '#')
        c.fail("malformed number \"" + std::string(c.text.substr(start, c.at - start + 1)) + "\"");
    // from_chars takes no leading '+'.
    size_t digits = c.text[start] == '+' ? start + 1 : start;
    double value = 0;
    if (!readdouble(c.text.data() + digits, c.text.data() + c.at, value))
        c.fail("malformed number \"" + std::string(c.text.substr(start, c.at - start)) + "\"");
    c.emit(isFloat ? TokenKind::Float : TokenKind::Integer, start, value);
}

void readpunctuation(TextCursor& c) {
    size_t start = c.at;
    char ch = c.peek();
    ++c.at;
    switch (ch) {
    case '{':
        c.emit(TokenKind::OpenBrace, start);
        return;
    case '}':
        c.emit(TokenKind::CloseBrace, start);
        return;
    case ',':
    case ';':
        c.emit(TokenKind::Separator, start);
        return;
    case '[':
    case ']':
    case '(':
    case ')':
    case '.':
        c.emit(TokenKind::Punctuation, start);
        return;
    default:
        break;
    }
    --c.at;
    unsigned code = static_cast<unsigned char>(ch);
    c.fail(code >= 32 && code < 127 ? std::string("unexpected character '") + ch + "'"
                                    : "unexpected byte " + std::to_string(code));
}

} // namespace

TokenList tokenizetext(std::string_view body, uint32_t firstLine) {
    TokenList list;
    list.positionsAreLines = true;
    TextCursor c{body, 0, firstLine, list};
    while (!c.done()) {
        char ch = c.peek();
        if (ch == '\n') {
            ++c.line;
            ++c.at;
        } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v' ||
                   ch == '\0') {
            ++c.at;
        } else if (ch == '#' || (ch == '/' && c.peek(1) == '/')) {
            skipline(c);
        } else if (ch == '"') {
            readstring(c);
        } else if (ch == '<') {
            readguid(c);
        } else if (startsnumber(c)) {
            readnumber(c);
        } else if (isnamestart(ch)) {
            readname(c);
        } else {
            readpunctuation(c);
        }
    }
    return list;
}
