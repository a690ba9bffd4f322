// Texts handed to enumeration callbacks, whose parameters are mutable strings.
#pragma once

#include <string>
#include <vector>

// A copy of text as the zero-terminated, mutable bytes a callback receives.
inline std::vector<char> mutabletext(const std::string& text) {
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}
