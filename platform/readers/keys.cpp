/*
 * Answers key lookups from one table, built by expanding keytable.def into an array of entries.
 * The name and DIK lookups scan it in order, so the first match wins; the scancode lookup indexes
 * a second array filled from the same entries.
 */
#include "platform/readers/keys.h"

#include <SDL_scancode.h>

#include <array>
#include <cctype>

namespace host {
namespace {

struct KeyEntry {
    const char* name; // DIK name without the prefix
    int dik;
    int vk;       // Windows virtual-key code, 0 if none
    int scancode; // SDL scancode
};

constexpr KeyEntry keyTable[] = {
#define DEMO3D_KEY(name, dik, vk, scancode, code) {#name, dik, vk, SDL_SCANCODE_##scancode},
#include "platform/readers/keytable.def"
#undef DEMO3D_KEY
};

// Only b is upper-cased, so a must already be upper case. Both must end together: "UP" does not
// match "UPX".
bool samename(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (a[i] != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return a[i] == 0 && i == b.size();
}

} // namespace

int dikcode(const std::string& keyName) {
    for (const KeyEntry& key : keyTable)
        if (samename(key.name, keyName)) return key.dik;
    return -1;
}

int virtualkey(int dik) {
    for (const KeyEntry& key : keyTable)
        if (key.dik == dik) return key.vk;
    return 0;
}

int dikfromscancode(int scancode) {
    // Filled on the first call; scancodes that no entry names stay 0.
    static const auto table = [] {
        std::array<unsigned char, SDL_NUM_SCANCODES> t{};
        for (const KeyEntry& key : keyTable)
            t[size_t(key.scancode)] = static_cast<unsigned char>(key.dik);
        return t;
    }();
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? table[size_t(scancode)] : 0;
}

} // namespace host
