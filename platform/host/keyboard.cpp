// The keyboard as the program reads it: the real keys, the script's, and the keys tapped between
// two reads.
#include "platform/host/display.h"
#include "platform/host/hoststate.h"

#include <cstring>

namespace host {

void heldkeys(uint8_t keys[256]) {
    State& s = state();
    std::memset(keys, 0, 256);
    if (s.display) {
        pumpevents();
        display::addkeys(keys);
    }
    for (int i = 0; i < 256; ++i)
        keys[i] |= s.player.keys[i];
    if (s.registry.closeRequested) keys[dikEscape] |= 0x80;
}

void keyboardstate(uint8_t keys[256]) {
    Registry& r = state().registry;
    heldkeys(keys);
    for (int i = 0; i < 256; ++i)
        keys[i] |= r.tappedKeys[i];
    std::memset(r.tappedKeys, 0, sizeof r.tappedKeys);
}

} // namespace host
