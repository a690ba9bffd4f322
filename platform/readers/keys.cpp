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

// The main block, function keys, arrows and editing keys, keypad and modifiers.
constexpr KeyEntry keyTable[] = {
    {"ESCAPE", 0x01, 0x1B, SDL_SCANCODE_ESCAPE},
    {"1", 0x02, '1', SDL_SCANCODE_1},
    {"2", 0x03, '2', SDL_SCANCODE_2},
    {"3", 0x04, '3', SDL_SCANCODE_3},
    {"4", 0x05, '4', SDL_SCANCODE_4},
    {"5", 0x06, '5', SDL_SCANCODE_5},
    {"6", 0x07, '6', SDL_SCANCODE_6},
    {"7", 0x08, '7', SDL_SCANCODE_7},
    {"8", 0x09, '8', SDL_SCANCODE_8},
    {"9", 0x0A, '9', SDL_SCANCODE_9},
    {"0", 0x0B, '0', SDL_SCANCODE_0},
    {"MINUS", 0x0C, 0xBD, SDL_SCANCODE_MINUS},
    {"EQUALS", 0x0D, 0xBB, SDL_SCANCODE_EQUALS},
    {"BACK", 0x0E, 0x08, SDL_SCANCODE_BACKSPACE},
    {"TAB", 0x0F, 0x09, SDL_SCANCODE_TAB},
    {"Q", 0x10, 'Q', SDL_SCANCODE_Q},
    {"W", 0x11, 'W', SDL_SCANCODE_W},
    {"E", 0x12, 'E', SDL_SCANCODE_E},
    {"R", 0x13, 'R', SDL_SCANCODE_R},
    {"T", 0x14, 'T', SDL_SCANCODE_T},
    {"Y", 0x15, 'Y', SDL_SCANCODE_Y},
    {"U", 0x16, 'U', SDL_SCANCODE_U},
    {"I", 0x17, 'I', SDL_SCANCODE_I},
    {"O", 0x18, 'O', SDL_SCANCODE_O},
    {"P", 0x19, 'P', SDL_SCANCODE_P},
    {"LBRACKET", 0x1A, 0xDB, SDL_SCANCODE_LEFTBRACKET},
    {"RBRACKET", 0x1B, 0xDD, SDL_SCANCODE_RIGHTBRACKET},
    {"RETURN", 0x1C, 0x0D, SDL_SCANCODE_RETURN},
    {"LCONTROL", 0x1D, 0x11, SDL_SCANCODE_LCTRL},
    {"A", 0x1E, 'A', SDL_SCANCODE_A},
    {"S", 0x1F, 'S', SDL_SCANCODE_S},
    {"D", 0x20, 'D', SDL_SCANCODE_D},
    {"F", 0x21, 'F', SDL_SCANCODE_F},
    {"G", 0x22, 'G', SDL_SCANCODE_G},
    {"H", 0x23, 'H', SDL_SCANCODE_H},
    {"J", 0x24, 'J', SDL_SCANCODE_J},
    {"K", 0x25, 'K', SDL_SCANCODE_K},
    {"L", 0x26, 'L', SDL_SCANCODE_L},
    {"SEMICOLON", 0x27, 0xBA, SDL_SCANCODE_SEMICOLON},
    {"APOSTROPHE", 0x28, 0xDE, SDL_SCANCODE_APOSTROPHE},
    {"GRAVE", 0x29, 0xC0, SDL_SCANCODE_GRAVE},
    {"LSHIFT", 0x2A, 0x10, SDL_SCANCODE_LSHIFT},
    {"BACKSLASH", 0x2B, 0xDC, SDL_SCANCODE_BACKSLASH},
    {"Z", 0x2C, 'Z', SDL_SCANCODE_Z},
    {"X", 0x2D, 'X', SDL_SCANCODE_X},
    {"C", 0x2E, 'C', SDL_SCANCODE_C},
    {"V", 0x2F, 'V', SDL_SCANCODE_V},
    {"B", 0x30, 'B', SDL_SCANCODE_B},
    {"N", 0x31, 'N', SDL_SCANCODE_N},
    {"M", 0x32, 'M', SDL_SCANCODE_M},
    {"COMMA", 0x33, 0xBC, SDL_SCANCODE_COMMA},
    {"PERIOD", 0x34, 0xBE, SDL_SCANCODE_PERIOD},
    {"SLASH", 0x35, 0xBF, SDL_SCANCODE_SLASH},
    {"RSHIFT", 0x36, 0x10, SDL_SCANCODE_RSHIFT},
    {"MULTIPLY", 0x37, 0x6A, SDL_SCANCODE_KP_MULTIPLY},
    {"LMENU", 0x38, 0x12, SDL_SCANCODE_LALT},
    {"SPACE", 0x39, 0x20, SDL_SCANCODE_SPACE},
    {"CAPITAL", 0x3A, 0x14, SDL_SCANCODE_CAPSLOCK},
    {"F1", 0x3B, 0x70, SDL_SCANCODE_F1},
    {"F2", 0x3C, 0x71, SDL_SCANCODE_F2},
    {"F3", 0x3D, 0x72, SDL_SCANCODE_F3},
    {"F4", 0x3E, 0x73, SDL_SCANCODE_F4},
    {"F5", 0x3F, 0x74, SDL_SCANCODE_F5},
    {"F6", 0x40, 0x75, SDL_SCANCODE_F6},
    {"F7", 0x41, 0x76, SDL_SCANCODE_F7},
    {"F8", 0x42, 0x77, SDL_SCANCODE_F8},
    {"F9", 0x43, 0x78, SDL_SCANCODE_F9},
    {"F10", 0x44, 0x79, SDL_SCANCODE_F10},
    {"NUMLOCK", 0x45, 0x90, SDL_SCANCODE_NUMLOCKCLEAR},
    {"SCROLL", 0x46, 0x91, SDL_SCANCODE_SCROLLLOCK},
    {"NUMPAD7", 0x47, 0x67, SDL_SCANCODE_KP_7},
    {"NUMPAD8", 0x48, 0x68, SDL_SCANCODE_KP_8},
    {"NUMPAD9", 0x49, 0x69, SDL_SCANCODE_KP_9},
    {"SUBTRACT", 0x4A, 0x6D, SDL_SCANCODE_KP_MINUS},
    {"NUMPAD4", 0x4B, 0x64, SDL_SCANCODE_KP_4},
    {"NUMPAD5", 0x4C, 0x65, SDL_SCANCODE_KP_5},
    {"NUMPAD6", 0x4D, 0x66, SDL_SCANCODE_KP_6},
    {"ADD", 0x4E, 0x6B, SDL_SCANCODE_KP_PLUS},
    {"NUMPAD1", 0x4F, 0x61, SDL_SCANCODE_KP_1},
    {"NUMPAD2", 0x50, 0x62, SDL_SCANCODE_KP_2},
    {"NUMPAD3", 0x51, 0x63, SDL_SCANCODE_KP_3},
    {"NUMPAD0", 0x52, 0x60, SDL_SCANCODE_KP_0},
    {"DECIMAL", 0x53, 0x6E, SDL_SCANCODE_KP_PERIOD},
    {"F11", 0x57, 0x7A, SDL_SCANCODE_F11},
    {"F12", 0x58, 0x7B, SDL_SCANCODE_F12},
    {"NUMPADENTER", 0x9C, 0x0D, SDL_SCANCODE_KP_ENTER},
    {"RCONTROL", 0x9D, 0x11, SDL_SCANCODE_RCTRL},
    {"DIVIDE", 0xB5, 0x6F, SDL_SCANCODE_KP_DIVIDE},
    {"SYSRQ", 0xB7, 0x2C, SDL_SCANCODE_PRINTSCREEN},
    {"RMENU", 0xB8, 0x12, SDL_SCANCODE_RALT},
    {"PAUSE", 0xC5, 0x13, SDL_SCANCODE_PAUSE},
    {"HOME", 0xC7, 0x24, SDL_SCANCODE_HOME},
    {"UP", 0xC8, 0x26, SDL_SCANCODE_UP},
    {"PRIOR", 0xC9, 0x21, SDL_SCANCODE_PAGEUP},
    {"LEFT", 0xCB, 0x25, SDL_SCANCODE_LEFT},
    {"RIGHT", 0xCD, 0x27, SDL_SCANCODE_RIGHT},
    {"END", 0xCF, 0x23, SDL_SCANCODE_END},
    {"DOWN", 0xD0, 0x28, SDL_SCANCODE_DOWN},
    {"NEXT", 0xD1, 0x22, SDL_SCANCODE_PAGEDOWN},
    {"INSERT", 0xD2, 0x2D, SDL_SCANCODE_INSERT},
    {"DELETE", 0xD3, 0x2E, SDL_SCANCODE_DELETE},
    {"LWIN", 0xDB, 0x5B, SDL_SCANCODE_LGUI},
    {"RWIN", 0xDC, 0x5C, SDL_SCANCODE_RGUI},
    {"APPS", 0xDD, 0x5D, SDL_SCANCODE_APPLICATION},
};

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
    static const auto table = [] {
        std::array<unsigned char, SDL_NUM_SCANCODES> t{};
        for (const KeyEntry& key : keyTable)
            t[size_t(key.scancode)] = static_cast<unsigned char>(key.dik);
        return t;
    }();
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? table[size_t(scancode)] : 0;
}

} // namespace host
