// Key codes: DirectInput (DIK) codes by name, and their Windows virtual-key codes, all from the
// key table (keytable.def).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The DIK code of each key of the table by its DIK name: DIK_ESCAPE, DIK_LSHIFT, DIK_F12, ...
enum DikCode : uint8_t {
#define DEMO3D_KEY(name, dik, vk, scancode, code) DIK_##name = (dik),
#include "platform/readers/keytable.def"
#undef DEMO3D_KEY
};

// The DIK code of a key name without the DIK_ prefix ("ESCAPE" -> 1, "UP" -> 200, "A" -> 30,
// "0" -> 11); case does not matter. -1 for an unknown name.
int dikcode(const std::string& keyName);

// The Windows virtual-key code of a DIK code (DIK_ESCAPE -> 27, DIK_A -> 'A'), 0 if it has none.
int virtualkey(int dik);

// The DIK code of an SDL scancode, 0 for keys without one. Used by the windowed host only.
int dikfromscancode(int scancode);

} // namespace host
