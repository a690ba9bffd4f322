// Tokens of the text format: names, quoted strings, numbers, <GUID>s and braces; separators are
// skipped like blanks; "//" and "#" start comments that run to the end of the line. A token's
// position is its byte offset in the text, which describeposition turns into its line only when
// a message needs it: counting lines as the text is read would cost every blank a test.
#include "meshlib/xfile.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace {

constexpr size_t maxGuidChars = 64;

struct TextCursor {
    std::string_view text;
    size_t at = 0;
    size_t tokenStart = 0; // where the token being read starts, for messages
    TokenList& out;

    bool done() const { return at >= text.size(); }
    char peek(size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    [[noreturn]] void fail(const std::string& what) const {
        throw XFileError(describeposition(out, uint32_t(tokenStart)) + ": " + what);
    }
    void emit(TokenKind kind, size_t start) {
        out.tokens.push_back(
            texttoken(kind, uint32_t(start), {uint32_t(start), uint32_t(at - start)}));
    }
};

bool isdigit(char c) {
    return c >= '0' && c <= '9';
}
// Exporters put all sorts of characters into names ("x3ds_Gound8&2"), so a name runs over every
// printable character that is no blank, no delimiter and no comment start; control bytes are
// never part of one.
bool isdelimiter(char c) {
    switch (c) {
    case '{':
    case '}':
    case '[':
    case ']':
    case '(':
    case ')':
    case '<':
    case '>':
    case ',':
    case ';':
    case '"':
        return true;
    default:
        return false;
    }
}
bool isnamechar(char c) {
    unsigned code = static_cast<unsigned char>(c);
    return code > ' ' && code != 127 && c != '#' && !isdelimiter(c);
}
bool isletter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
// '.' opens the "[...]" of open templates, so it starts no name.
bool isnamestart(char c) {
    return isnamechar(c) && c != '.';
}
bool startsnumber(const TextCursor& c) {
    size_t i = (c.peek() == '-' || c.peek() == '+') ? 1 : 0;
    if (c.peek(i) == '.') ++i;
    return isdigit(c.peek(i));
}
bool startscomment(const TextCursor& c) {
    return c.peek() == '#' || (c.peek() == '/' && c.peek(1) == '/');
}

void skipline(TextCursor& c) {
    size_t end = c.text.find('\n', c.at);
    c.at = end == std::string_view::npos ? c.text.size() : end;
}

// A name ends at a delimiter, a blank or a "//" comment.
void readname(TextCursor& c, size_t start) {
    while (!c.done() && isnamechar(c.peek()) && !(c.peek() == '/' && c.peek(1) == '/'))
        ++c.at;
    std::string_view word = c.text.substr(start, c.at - start);
    c.emit(word == "template" ? TokenKind::Template : TokenKind::Name, start);
}

void readstring(TextCursor& c) {
    uint32_t quote = uint32_t(c.at);
    size_t start = ++c.at;
    while (!c.done() && c.peek() != '"')
        c.at += c.peek() == '\\' ? 2 : 1;
    if (c.done()) c.fail("string not closed");
    c.out.tokens.push_back(
        texttoken(TokenKind::String, quote, {uint32_t(start), uint32_t(c.at - start)}));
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

// Blanks, line breaks and separators: the runs between tokens, skipped in one loop.
constexpr std::array<bool, 256> skippedbytes = [] {
    std::array<bool, 256> table{};
    for (char c : {' ', '\t', '\r', '\f', '\v', '\0', '\n', ',', ';'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Signs come at random in a mesh, so they are a factor rather than a branch.
constexpr double signfactors[2] = {1.0, -1.0};

// Exact powers of ten as doubles.
constexpr double exactpowersoften[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int maxExactDigits = 15; // any integer of 15 digits is exact in a double

// The digits of a number as read: the integer they make without the point, how many there are
// and how many follow the point.
struct Decimal {
    uint64_t digits = 0;
    size_t count = 0;
    size_t afterPoint = 0;
    bool hasExponent = false;
};

// Reads digits from c.at on into d; the loop runs for every digit of a file, so it keeps to a
// pointer.
size_t readdigits(TextCursor& c, Decimal& d) {
    const char* begin = c.text.data() + c.at;
    const char* end = c.text.data() + c.text.size();
    const char* p = begin;
    uint64_t digits = d.digits;
    while (p < end && unsigned(*p - '0') < 10) {
        digits = digits * 10 + unsigned(*p - '0');
        ++p;
    }
    d.digits = digits;
    size_t count = size_t(p - begin);
    d.count += count;
    c.at += count;
    return count;
}

// The value of text[start, c.at). Plain decimals of up to 15 digits are one exact division,
// which rounds as a full conversion does; anything else goes to a full conversion.
double decimalvalue(const TextCursor& c, size_t start, const Decimal& d) {
    if (!d.hasExponent && d.count <= maxExactDigits) {
        return double(d.digits) / exactpowersoften[d.afterPoint] *
               signfactors[c.text[start] == '-'];
    }
    // from_chars takes no leading '+'.
    size_t from = c.text[start] == '+' ? start + 1 : start;
    double value = 0;
    if (!readdouble(c.text.data() + from, c.text.data() + c.at, value))
        c.fail("malformed number \"" + std::string(c.text.substr(start, c.at - start)) + "\"");
    return value;
}

// What follows a number that is neither a blank nor a delimiter: plain digits running on into a
// name ("294_screen", "01_part") make a name; a letter right after anything else (a sign, a
// point, an exponent) makes a malformed number. Returns whether it read a name.
bool readnameafterdigits(TextCursor& c, size_t start, bool isFloat) {
    char after = c.peek();
    bool plainDigits = !isFloat && isdigit(c.text[start]);
    if (plainDigits && isnamechar(after) && after != '.' && after != '-' && after != '+' &&
        !(after == '/' && c.peek(1) == '/')) {
        readname(c, start);
        return true;
    }
    if (isletter(after) || after == '#')
        c.fail("malformed number \"" + std::string(c.text.substr(start, c.at - start + 1)) + "\"");
    return false;
}

// An exponent "e" or "E", a sign or none, then one to three digits, from p on; false (p left as
// it was) for anything else.
bool readshortexponent(const char*& p, const char* end, int& exponent) {
    const char* q = p;
    if (q == end || (*q != 'e' && *q != 'E')) return false;
    ++q;
    int sign = 1;
    if (q < end && (*q == '-' || *q == '+')) sign = *q++ == '-' ? -1 : 1;
    int value = 0, digits = 0;
    for (; q < end && unsigned(*q - '0') < 10 && digits <= 3; ++q, ++digits)
        value = value * 10 + (*q - '0');
    if (digits == 0 || digits > 3) return false;
    exponent = sign * value;
    p = q;
    return true;
}

// digits * 10^power for at most maxExactDigits digits and |power| <= 22: both factors are exact
// doubles, so the one multiplication or division rounds as a full conversion does (Clinger's fast
// path).
inline double exactdecimal(uint64_t digits, int power) {
    return power < 0 ? double(digits) / exactpowersoften[-power]
                     : double(digits) * exactpowersoften[power];
}
constexpr int maxExactPower = 22;

// The rest of a plain decimal whose digits (count of them at most maxExactDigits) run on at p:
// only a short exponent may follow, then the number's end. Off the path of the numbers without
// one, which are nearly all. Returns where the number ends, or null, having read nothing, for
// anything else.
[[gnu::noinline]] const char* readexponentdecimal(const char* p, const char* end, uint32_t position,
                                                  std::vector<Token>& tokens, uint64_t digits,
                                                  size_t afterPoint, bool negative) {
    int exponent = 0;
    if (!readshortexponent(p, end, exponent) ||
        (p < end && !skippedbytes[static_cast<unsigned char>(*p)]))
        return nullptr;
    int power = exponent - int(afterPoint);
    if (power < -maxExactPower || power > maxExactPower) return nullptr;
    tokens.push_back(numbertoken(TokenKind::Float, position,
                                 exactdecimal(digits, power) * signfactors[negative]));
    return p;
}

// The number nearly every mesh file is made of: [-]digits[.digits][e[-]ddd], 15 digits at most,
// ending at a separator, a blank or the end, from start (a digit or '-', position bytes into the
// text) on. Read in one pass with a pointer; returns where it ends, or null, having read nothing,
// for anything else, which readnumber then takes.
// Inlined in the tokenizer's loop, as it runs for nearly every token of a mesh.
[[gnu::always_inline]] inline const char* readplaindecimal(const char* start, const char* end,
                                                           uint32_t position,
                                                           std::vector<Token>& tokens) {
    bool negative = *start == '-';
    const char* p = start + negative;
    uint64_t digits = 0;
    const char* first = p;
    while (p < end && unsigned(*p - '0') < 10)
        digits = digits * 10 + unsigned(*p++ - '0');
    size_t count = size_t(p - first), afterPoint = 0;
    bool isFloat = p < end && *p == '.';
    if (isFloat) {
        const char* point = ++p;
        while (p < end && unsigned(*p - '0') < 10)
            digits = digits * 10 + unsigned(*p++ - '0');
        afterPoint = size_t(p - point);
        count += afterPoint;
    }
    if (count == 0 || count > maxExactDigits ||
        (p < end && !skippedbytes[static_cast<unsigned char>(*p)]))
        return count > 0 && count <= maxExactDigits
                   ? readexponentdecimal(p, end, position, tokens, digits, afterPoint, negative)
                   : nullptr;
    double value = double(digits) / exactpowersoften[afterPoint] * signfactors[negative];
    tokens.push_back(numbertoken(isFloat ? TokenKind::Float : TokenKind::Integer, position, value));
    return p;
}

void readnumber(TextCursor& c) {
    size_t start = c.at;
    Decimal d;
    c.at += c.text[c.at] == '-' || c.text[c.at] == '+';
    readdigits(c, d);
    bool isFloat = c.peek() == '.';
    if (isFloat) {
        ++c.at;
        d.afterPoint = readdigits(c, d);
    }
    char after = c.peek();
    if ((after == 'e' || after == 'E') &&
        (isdigit(c.peek(1)) || ((c.peek(1) == '-' || c.peek(1) == '+') && isdigit(c.peek(2))))) {
        isFloat = true;
        d.hasExponent = true;
        c.at += 2;
        while (isdigit(c.peek()))
            ++c.at;
        after = c.peek();
    }
    // Nearly every number ends at a separator or a blank.
    if (!skippedbytes[static_cast<unsigned char>(after)] && !c.done() &&
        static_cast<unsigned char>(after) > ' ' && !isdelimiter(after) &&
        readnameafterdigits(c, start, isFloat))
        return;
    c.out.tokens.push_back(numbertoken(isFloat ? TokenKind::Float : TokenKind::Integer,
                                       uint32_t(start), decimalvalue(c, start, d)));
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

void readtoken(TextCursor& c) {
    char ch = c.peek();
    if (startscomment(c)) {
        skipline(c);
    } else if (ch == '"') {
        readstring(c);
    } else if (ch == '<') {
        readguid(c);
    } else if (startsnumber(c)) {
        readnumber(c);
    } else if (isnamestart(ch)) {
        readname(c, c.at);
    } else {
        readpunctuation(c);
    }
}

// The first byte from p on that is no blank or separator (end if none).
inline const char* skipbetweentokens(const char* p, const char* end) {
    while (p < end && skippedbytes[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

bool isblank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first byte after the blanks from c.at on ('\0' at the end).
char nextafterblanks(const TextCursor& c) {
    size_t i = c.at;
    while (i < c.text.size() && isblank(c.text[i]))
        ++i;
    return i < c.text.size() ? c.text[i] : '\0';
}

// Some exporters name objects with digits only ("Frame 294 {", referred to as "{ 294 }"). Such a
// name was just read as the integer text[start, c.at); it is a name where the number stands
// between an object's type and its '{', or alone between the braces of a reference (a '{' that
// follows no name, so opens no object). The integer token is then turned into a name.
// Out of the tokenizer's loop: it runs only for the integers after a name or a '{'.
[[gnu::noinline]] void namedigits(TextCursor& c, size_t start) {
    std::vector<Token>& tokens = c.out.tokens;
    size_t count = tokens.size();
    if (count < 2 || tokens[count - 1].kind != TokenKind::Integer) return;
    TokenKind before = tokens[count - 2].kind;
    for (size_t i = start; i < c.at; ++i)
        if (!isdigit(c.text[i])) return;
    bool inReference = before == TokenKind::OpenBrace &&
                       (count < 3 || tokens[count - 3].kind != TokenKind::Name) &&
                       nextafterblanks(c) == '}';
    bool objectName = before == TokenKind::Name && nextafterblanks(c) == '{';
    if (!inReference && !objectName) return;
    tokens.back() = texttoken(TokenKind::Name, tokens.back().position,
                              {uint32_t(start), uint32_t(c.at - start)});
}

// Whether the last token is one after which digits may make a name (see namedigits): the test
// that nearly every number fails, made before the number is read.
inline bool digitsmayname(const TokenList& list) {
    if (list.tokens.empty()) return false;
    TokenKind last = list.tokens.back().kind;
    return last == TokenKind::Name || last == TokenKind::OpenBrace;
}

} // namespace

TokenList tokenizetext(std::string_view body, uint32_t firstLine) {
    TokenList list;
    list.base = body.data();
    list.positionsAreLines = true;
    list.firstLine = firstLine;
    // Real files hold about one token in every six to eight bytes.
    list.tokens.reserve(body.size() / 6 + 16);
    TextCursor c{body, 0, 0, list};
    // The position stays in a local while numbers are read; the cursor is brought up to it only
    // for the other tokens, whose readers take it.
    const char* begin = body.data();
    const char* end = begin + body.size();
    for (const char* p = skipbetweentokens(begin, end); p < end; p = skipbetweentokens(p, end)) {
        char first = *p;
        size_t start = size_t(p - begin);
        bool mayName = isdigit(first) && digitsmayname(list);
        const char* after = isdigit(first) || first == '-'
                                ? readplaindecimal(p, end, uint32_t(start), list.tokens)
                                : nullptr;
        if (after && !mayName) {
            p = after;
            continue;
        }
        c.at = after ? size_t(after - begin) : start;
        c.tokenStart = start;
        if (after) {
            namedigits(c, start);
        } else if (startsnumber(c)) {
            readnumber(c);
            if (mayName) namedigits(c, start);
        } else {
            readtoken(c);
        }
        p = begin + c.at;
    }
    return list;
}
