/*
 * Turns text into numbered lists of words, and also reads unsigned numbers and loads whole files.
 * splitlines cuts the text at newlines and gives each line to splitwords, which scans it once,
 * character by character. An unclosed quote cannot run on into the next line; it ends the whole
 * split with an error.
 */
#include "platform/readers/textlines.h"

#include "platform/win32/regularfile.h"

#include <sstream>

namespace host {

std::string lineerror(const std::string& fileName, int line, const std::string& what) {
    return fileName + ":" + std::to_string(line) + ": " + what;
}

namespace {

// Splits one line into words; returns false on an unterminated quote.
bool splitwords(const std::string& line, std::vector<std::string>& words) {
    std::string word;
    // inWord is kept apart from word being non-empty so that "" counts as an empty word.
    bool inWord = false, inQuote = false;
    for (char c : line) {
        // Inside quotes blanks and '#' are plain characters, and a closing quote does not end the
        // word: ab"c d"e is the single word abc de.
        if (inQuote) {
            if (c == '"')
                inQuote = false;
            else
                word += c;
            continue;
        }
        if (c == '#') break;
        // Taking '\r' as a blank keeps it off the last word of lines that end in CR LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"')
            inQuote = true;
        else
            word += c;
    }
    if (inWord) words.push_back(word);
    return !inQuote;
}

} // namespace

bool splitlines(const std::string& text, const std::string& fileName, std::vector<TextLine>& lines,
                std::string& error) {
    lines.clear();
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted though not stored, so numbers match the file.
    for (int number = 1; std::getline(in, line); ++number) {
        TextLine parsed{number, {}};
        if (!splitwords(line, parsed.words)) {
            error = lineerror(fileName, number, "a quoted text is not closed");
            return false;
        }
        if (!parsed.words.empty()) lines.push_back(std::move(parsed));
    }
    return true;
}

bool parseunsigned(const std::string& word, uint32_t& value) {
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::string digits = hex ? word.substr(2) : word;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return false;
    unsigned long long v = 0;
    for (char c : digits) {
        // Setting bit 0x20 turns capitals into small letters: 'F' becomes 'f', giving 5 + 10 = 15.
        int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // Testing after each digit keeps v far below the 64-bit limit, however long the word is.
        if (v > UINT32_MAX) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

bool readtextfile(const std::string& path, std::string& text, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readregularfile(path, maxTextFileBytes, bytes, reason)) {
        error = path + ": cannot be read: " + reason;
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace host
