// The DirectInput objects behind the interfaces: the DirectInput object and the keyboard device.
#pragma once

#include "platform/directinput/dinput.h"

namespace dinput {

// Implements AddRef and Release over Interface; the object starts with one reference (its
// creator's) and deletes itself when the last one goes.
template <class Interface> class RefCounted : public Interface {
  public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

  private:
    ULONG references_ = 1;
};

// A new keyboard device (one reference) for a keyboard the machine has.
IDirectInputDeviceA* createkeyboarddevice();

} // namespace dinput
