// The reference count every Direct3D object of the layer shares.
#pragma once

#include "platform/win32/unknown.h"

namespace d3d {

// Implements AddRef and Release over Interface; the object starts with one reference (the
// creator's) and deletes itself when the last one goes.
template <class Interface> class RefCounted : public Interface {
  public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    // Hands out this object as Interface when iid names it (one more reference).
    HRESULT queryas(REFIID iid, REFIID own, void** out) {
        if (!out) return E_POINTER;
        if (!(iid == own)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = static_cast<Interface*>(this);
        return S_OK;
    }

  private:
    ULONG references_ = 1;
};

} // namespace d3d
