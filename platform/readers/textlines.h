// The line format shared by profile and script files: one record a line, words separated by
// blanks, "quoted text" kept as part of one word, '#' outside quotes starting a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct TextLine {
    int number = 0;                 // 1-based line number in the file
    std::vector<std::string> words; // never empty; quotes removed
};

// Splits text into its non-blank lines. On an unterminated quote returns false with
// error = "FILE:LINE: ...".
bool splitlines(const std::string& text, const std::string& fileName, std::vector<TextLine>& lines,
                std::string& error);

// "FILE:LINE: what" for messages about one line.
std::string lineerror(const std::string& fileName, int line, const std::string& what);

// Reads a whole unsigned number, decimal or 0x-prefixed hexadecimal, that fits in 32 bits.
bool parseunsigned(const std::string& word, uint32_t& value);

// The largest profile or script file read.
constexpr size_t maxTextFileBytes = size_t{16} << 20;

// Reads a whole file into text; on failure (no such file, a folder, more than maxTextFileBytes,
// a read error) returns false with error = "FILE: reason".
bool readtextfile(const std::string& path, std::string& text, std::string& error);

} // namespace host
