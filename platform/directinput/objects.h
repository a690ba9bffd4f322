// The DirectInput objects behind the interfaces: the DirectInput object and the keyboard device.
#pragma once

#include "platform/directinput/dinput.h"
#include "platform/win32/refcounted.h"

namespace dinput {

// A new keyboard device (one reference) for a keyboard the machine has.
IDirectInputDeviceA* createkeyboarddevice();

} // namespace dinput
