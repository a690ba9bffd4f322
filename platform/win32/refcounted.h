// The reference count every object behind the layer's interfaces shares, and the two ways such
// objects hand out a reference: themselves seen as another interface, and an object they hold.
#pragma once

#include "platform/win32/hresults.h"
#include "platform/win32/unknown.h"

// A test's watch on releases: told of every Release made from outside another object's
// teardown (the releases a program makes itself), with the object (its most-derived address)
// and the references left. Null, as it always is in the programs, watches nothing.
using ReleaseWatch = void (*)(const void* object, ULONG left);
inline ReleaseWatch releaseWatch = nullptr;
// How many objects are being torn down on this thread: their own releases are not watched.
inline thread_local int teardownDepth = 0;

// Implements AddRef and Release for an object seen through one or more interfaces (each derived
// from IUnknown; one count serves them all). The object starts with one reference (its creator's)
// and deletes itself when the last one goes.
template <class... Interfaces> class RefCounted : public Interfaces... {
  public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (releaseWatch && teardownDepth == 0) releaseWatch(dynamic_cast<const void*>(this), left);
        if (left == 0) {
            ++teardownDepth;
            delete this;
            --teardownDepth;
        }
        return left;
    }

  protected:
    // The answer of QueryInterface once the object has looked up what iid names: found is this
    // object seen as that interface, or null when it has none. Gives found with one more
    // reference (S_OK), or null and E_NOINTERFACE; E_POINTER when out is null.
    HRESULT handout(void** out, void* found) {
        if (!out) return E_POINTER;
        *out = found;
        if (!found) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

  private:
    ULONG references_ = 1;
};

// A getter's answer for an object the caller's object holds a reference on: gives held with one
// more reference (S_OK), or null and `none` when nothing is held; DDERR_INVALIDPARAMS when out
// is null.
template <class Interface, class Held>
HRESULT handoutheld(Interface** out, Held* held, HRESULT none) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = held;
    if (!held) return none;
    held->AddRef();
    return S_OK;
}
