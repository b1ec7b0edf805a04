// IUnknown, interface identifiers, QueryInterface tables, reference-counted objects with
// optional aggregation, and a smart pointer.
#pragma once

#include <atomic>
#include <initializer_list>
#include <utility>

#include "platform/com/types.h"

namespace platform::com {

// Every interface names its identifier as `static constexpr IID iid`.
struct IUnknown {
  static constexpr IID iid = make_guid("00000000-0000-0000-C000-000000000046");
  // Stores an added reference to the interface `riid` in *ppv, or null and E_NOINTERFACE.
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

template <class T>
constexpr const IID& uuidof() {
  return T::iid;
}

struct ISupportErrorInfo : IUnknown {
  static constexpr IID iid = make_guid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  // S_OK when failures of `riid` set error objects, else S_FALSE.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

// One row of a QueryInterface table: an interface id and the object's pointer for it.
struct QIEntry {
  const IID* iid;
  IUnknown* ptr;
};

// Answers `riid` from `table`: IUnknown with the first row, else the matching row. The found
// pointer gets a reference. Returns E_POINTER for a null ppv, E_NOINTERFACE when nothing matches.
HRESULT qi_lookup(std::initializer_list<QIEntry> table, REFIID riid, void** ppv);

template <class Interface, class Object>
QIEntry qi_entry(Object* self) {
  return QIEntry{&Interface::iid, static_cast<Interface*>(self)};
}

// Counts the live objects and server locks of one module (DllCanUnloadNow).
class ModuleCounter {
 public:
  void object_created() { objects_.fetch_add(1); }
  void object_destroyed() { objects_.fetch_sub(1); }
  void lock(bool on) { on ? locks_.fetch_add(1) : locks_.fetch_sub(1); }
  // True when no object and no lock of the module is alive.
  bool can_unload() const { return objects_.load() == 0 && locks_.load() == 0; }
  long objects() const { return objects_.load(); }
  long locks() const { return locks_.load(); }

 private:
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
};

// Base of our objects. Derived supplies `HRESULT query(REFIID, void**)` (a qi_lookup table),
// may override `final_release()`, and is created through create_instance(). References are
// counted atomically. When created with an outer object, the interfaces delegate their
// IUnknown methods to it and the creator receives the inner (non-delegating) IUnknown.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return outer_ ? outer_->QueryInterface(riid, ppv) : inner_query(riid, ppv);
  }
  ULONG AddRef() override { return outer_ ? outer_->AddRef() : inner_addref(); }
  ULONG Release() override { return outer_ ? outer_->Release() : inner_release(); }

  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // Creates a Derived with `args`, sets up aggregation with `outer` (may be null) and answers
  // `riid`. With an outer object only IUnknown may be asked for (CLASS_E_NOAGGREGATION).
  template <class... Args>
  static HRESULT create_instance(IUnknown* outer, REFIID riid, void** ppv, Args&&... args) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && !(riid == IUnknown::iid)) return CLASS_E_NOAGGREGATION;
    Derived* obj = new (std::nothrow) Derived(std::forward<Args>(args)...);
    if (!obj) return E_OUTOFMEMORY;
    obj->outer_ = outer;
    obj->inner_addref();
    HRESULT hr = outer ? (obj->inner_.AddRef(), *ppv = &obj->inner_, S_OK) : obj->inner_query(riid, ppv);
    obj->inner_release();
    return hr;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  // Runs once when the last reference goes, before the object is deleted.
  void final_release() {}
  ULONG ref_count() const { return refs_.load(); }

 private:
  struct Inner final : IUnknown {
    ComObject* owner;
    explicit Inner(ComObject* o) : owner(o) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      if (riid == IUnknown::iid) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
      }
      return owner->inner_query(riid, ppv);
    }
    ULONG AddRef() override { return owner->inner_addref(); }
    ULONG Release() override { return owner->inner_release(); }
  };

  HRESULT inner_query(REFIID riid, void** ppv) { return static_cast<Derived*>(this)->query(riid, ppv); }
  ULONG inner_addref() { return refs_.fetch_add(1) + 1; }
  ULONG inner_release() {
    ULONG n = refs_.fetch_sub(1) - 1;
    if (n == 0) {
      refs_.store(1);  // guard against re-entry while final_release runs
      static_cast<Derived*>(this)->final_release();
      delete static_cast<Derived*>(this);
    }
    return n;
  }

  std::atomic<ULONG> refs_{0};
  IUnknown* outer_ = nullptr;
  Inner inner_{this};
};

// Owning interface pointer: releases on destruction, adds a reference on copy.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over one existing reference of p.
  static ComPtr attach(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Releases the held pointer and returns the slot for an [out] parameter.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  T* detach() { return std::exchange(p_, nullptr); }

  // Asks the held object for interface U.
  template <class U>
  ComPtr<U> as() const {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(U::iid, r.put_void());
    return r;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace platform::com
