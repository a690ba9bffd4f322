// Data objects from tokens: "Type [name] { [<guid>] data... children... }" with references
// "{ name }" among the children; template declarations are skipped whole.
#include "meshlib/xfile.h"

namespace {

// Nesting deeper than this is taken as a broken file rather than risking the stack.
constexpr int maxNesting = 128;

// A cursor over the token list, passed by reference through the functions below; at only moves
// forward. The type and name views of the resulting objects point into the buffer behind
// list.base, so that buffer must outlive them.
struct Parser {
    const TokenList& list;
    size_t at = 0;

    bool done() const { return at >= list.tokens.size(); }
    // Null past the end. Callers that dereference the result directly have already checked done()
    // or peekis.
    const Token* peek(size_t ahead = 0) const {
        return at + ahead < list.tokens.size() ? &list.tokens[at + ahead] : nullptr;
    }
    // False past the end, so lookahead needs no bounds check of its own.
    bool peekis(size_t ahead, TokenKind kind) const {
        const Token* t = peek(ahead);
        return t && t->kind == kind;
    }
    [[noreturn]] void fail(uint32_t position, const std::string& what) const {
        throw XFileError(describeposition(list, position) + ": " + what);
    }
};

// Wording for error messages. Binary lists share the words of their single values.
const char* tokenname(TokenKind kind) {
    switch (kind) {
    case TokenKind::Name:
        return "name";
    case TokenKind::String:
        return "string";
    case TokenKind::Integer:
        return "integer";
    case TokenKind::Float:
        return "number";
    case TokenKind::Guid:
        return "GUID";
    case TokenKind::Template:
        return "'template'";
    case TokenKind::OpenBrace:
        return "'{'";
    case TokenKind::CloseBrace:
        return "'}'";
    case TokenKind::IntegerList:
        return "integer";
    case TokenKind::FloatList:
        return "number";
    case TokenKind::Punctuation:
        return "punctuation";
    }
    return "token";
}

// Skips from an opening brace to its matching closing brace, inclusive.
void skipbraces(Parser& p, uint32_t openedAt, const char* what) {
    // Starts with p.at on the opening brace, which raises depth to 1. For "{ a { b } }" depth runs
    // 1, 2, 1, 0 and the function returns just past the last brace.
    int depth = 0;
    while (!p.done()) {
        TokenKind kind = p.peek()->kind;
        ++p.at;
        if (kind == TokenKind::OpenBrace) ++depth;
        if (kind == TokenKind::CloseBrace && --depth == 0) return;
    }
    // Reports where the declaration began, as the end of the file would not help to find it.
    p.fail(openedAt, std::string(what) + " not closed by '}'");
}

void skiptemplate(Parser& p) {
    uint32_t position = p.peek()->position;
    ++p.at;
    if (!p.peekis(0, TokenKind::Name) || !p.peekis(1, TokenKind::OpenBrace))
        p.fail(position, "malformed template declaration");
    // Steps over the name only: skipbraces must see the opening brace to count it.
    ++p.at;
    skipbraces(p, position, "template declaration");
}

// Looks up to three tokens ahead without consuming any: "Mesh {" or "Mesh cube {". parseobject
// relies on this check having passed.
bool startsobject(const Parser& p) {
    return p.peekis(0, TokenKind::Name) &&
           (p.peekis(1, TokenKind::OpenBrace) ||
            (p.peekis(1, TokenKind::Name) && p.peekis(2, TokenKind::OpenBrace)));
}

// Called with p.at on the opening brace. Name and GUID are each optional, and the GUID is dropped.
DataObject parsereference(Parser& p) {
    DataObject reference;
    reference.isReference = true;
    reference.position = p.peek()->position;
    ++p.at;
    if (p.peekis(0, TokenKind::Name)) reference.name = tokentext(p.list, *p.peek()), ++p.at;
    if (p.peekis(0, TokenKind::Guid)) ++p.at;
    if (!p.peekis(0, TokenKind::CloseBrace)) p.fail(reference.position, "malformed reference");
    ++p.at;
    return reference;
}

// Declared ahead because parsebody and parseobject call each other.
DataObject parseobject(Parser& p, int depth);

// Data tokens from p.at on: a list alone, or a whole run of single numbers and strings (text
// files are nearly all such runs). They join the object's last run when they follow it directly.
bool isscalar(TokenKind kind) {
    return kind == TokenKind::Integer || kind == TokenKind::Float || kind == TokenKind::String;
}

void adddata(Parser& p, DataObject& object) {
    uint32_t first = uint32_t(p.at);
    if (isscalar(p.peek()->kind)) {
        while (p.at < p.list.tokens.size() && isscalar(p.list.tokens[p.at].kind))
            ++p.at;
        object.valueCount += p.at - first;
    } else {
        // A list is one token but many values: an IntegerList of 12 bytes adds 3.
        object.valueCount += valuecount(p.list, *p.peek());
        ++p.at;
    }
    uint32_t end = uint32_t(p.at);
    // A list at token 5 gives [5, 6); integers at 6 and 7 then extend it to [5, 8). A child or
    // GUID in between leaves a gap in the token numbers, so a new run starts.
    if (!object.data.empty() && object.data.back().end == first) {
        object.data.back().end = end;
    } else {
        object.data.push_back({first, end});
    }
}

// Entered just past the opening brace; consumes the matching closing one.
void parsebody(Parser& p, DataObject& object, int depth) {
    while (!p.done()) {
        const Token& t = *p.peek();
        switch (t.kind) {
        case TokenKind::CloseBrace:
            ++p.at;
            return;
        case TokenKind::OpenBrace:
            object.children.push_back(parsereference(p));
            break;
        case TokenKind::Integer:
        case TokenKind::Float:
        case TokenKind::String:
        case TokenKind::IntegerList:
        case TokenKind::FloatList:
            adddata(p, object);
            break;
        // GUIDs are passed over and not stored in the object.
        case TokenKind::Guid:
            ++p.at;
            break;
        case TokenKind::Name:
            // Bare names are not data, so a name here must open a child object.
            if (!startsobject(p))
                p.fail(t.position, "unexpected name \"" + std::string(tokentext(p.list, t)) +
                                       "\" in " + std::string(object.type));
            object.children.push_back(parseobject(p, depth + 1));
            break;
        default:
            p.fail(t.position, std::string("unexpected ") + tokenname(t.kind) + " in " +
                                   std::string(object.type));
        }
    }
    // Reached only when the tokens run out before the closing brace.
    p.fail(object.position, std::string(object.type) + " not closed by '}'");
}

DataObject parseobject(Parser& p, int depth) {
    DataObject object;
    object.position = p.peek()->position;
    // Checked before parsebody can recurse further. Top-level objects have depth 0, so depth 128
    // is still accepted and 129 is refused.
    if (depth > maxNesting) p.fail(object.position, "data objects nested too deeply");
    object.type = tokentext(p.list, *p.peek());
    ++p.at;
    if (p.peekis(0, TokenKind::Name)) object.name = tokentext(p.list, *p.peek()), ++p.at;
    ++p.at; // the opening brace, checked by startsobject
    parsebody(p, object, depth);
    return object;
}

} // namespace

std::vector<DataObject> parsedataobjects(const TokenList& tokens) {
    Parser p{tokens};
    std::vector<DataObject> objects;
    while (!p.done()) {
        const Token& t = *p.peek();
        if (t.kind == TokenKind::Template) {
            skiptemplate(p);
        } else if (startsobject(p)) {
            objects.push_back(parseobject(p, 0));
        } else if (t.kind == TokenKind::CloseBrace && !objects.empty()) {
            // Some exporters write a '}' too many after an object (after the frame hierarchy,
            // or at the end of the file); it closes nothing, so nothing can be misread.
            ++p.at;
        } else {
            p.fail(t.position,
                   std::string("unexpected ") + tokenname(t.kind) +
                       (t.kind == TokenKind::Name ? " \"" + std::string(tokentext(tokens, t)) + "\""
                                                  : "") +
                       " at the top level");
        }
    }
    return objects;
}
