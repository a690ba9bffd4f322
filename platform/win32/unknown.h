// The reference-counted interface base and the small owning handle the programs keep them in.
#pragma once

#include "platform/win32/types.h"

#include <cstddef>
#include <utility>

using ULONG = uint32_t;

class IUnknown {
  public:
    // Hands out another interface of the same object (one more reference) or E_NOINTERFACE.
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    // Drops one reference; the object goes when the last one does. Returns the count left.
    virtual ULONG Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

// Owns one reference. Emptying the variable (reset, assigning nullptr, destruction) releases it;
// emptying an empty variable does nothing.
template <class T> class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adopts a reference the caller already holds.
    explicit ComPtr(T* p) : p_(p) {}
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~ComPtr() { reset(); }
    // Copy and swap: safe when o is *this. NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    ComPtr& operator=(const ComPtr& o) {
        ComPtr(o).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Empties the variable and gives its address to a call that creates an object into it.
    T** put() {
        reset();
        return &p_;
    }
    void** putvoid() { return reinterpret_cast<void**>(put()); }
    void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  private:
    T* p_ = nullptr;
};
