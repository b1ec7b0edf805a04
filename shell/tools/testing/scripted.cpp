/*
 * Connects the fakes to what COM callers see of them: the thread's error object, the registered
 * classes and the interfaces a fake server answers. A registration claims one of a fixed set of
 * slots, keeps a counted instance there and registers a class whose create function is bound to
 * that slot, so creating the class ends in QueryInterface on that instance. The slots are shared
 * by the whole process, and their mutex guards the choice of slot and the instance pointer.
 */
#include "frvtools/testing/scripted.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "frvtools/testing/fake_telvo.h"

namespace frvtools::testing {

using namespace platform::com;

void set_thread_error(const char16_t* description, const char16_t* source) {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.put()))) return;
  create->SetDescription(description);
  create->SetSource(source);
  SetErrorInfo(0, create.as<IErrorInfo>().get());
}

namespace {

constexpr int kSlots = 8;

struct Slot {
  ClassInfo info{};
  IUnknown* instance = nullptr;
};
Slot g_slots[kSlots];
std::mutex g_slots_mutex;

// One instantiation exists per slot: a plain function pointer carries no state, so N is how a call
// finds its instance.
template <int N>
HRESULT create_from_slot(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* instance;
  {
    std::lock_guard g(g_slots_mutex);
    instance = g_slots[N].instance;
  }
  if (!instance) return CLASS_E_CLASSNOTAVAILABLE;
  return instance->QueryInterface(riid, ppv);
}

template <int... N>
constexpr auto creators(std::integer_sequence<int, N...>) {
  return std::array<HRESULT (*)(IUnknown*, REFIID, void**), sizeof...(N)>{&create_from_slot<N>...};
}

}  // namespace

FakeClassRegistration::FakeClassRegistration(const CLSID& clsid, IUnknown* instance) : slot_(-1) {
  static const auto table = creators(std::make_integer_sequence<int, kSlots>{});
  {
    std::lock_guard g(g_slots_mutex);
    for (int i = 0; i < kSlots; ++i) {
      if (!g_slots[i].instance) {
        slot_ = i;
        break;
      }
    }
    // Thrown before AddRef, so a ninth registration leaves neither a reference nor a claimed slot
    // behind.
    if (slot_ < 0) throw std::runtime_error("too many fake class registrations");
    instance->AddRef();
    g_slots[slot_].instance = instance;
    g_slots[slot_].info = ClassInfo{clsid, "Test.Fake.1", "Test.Fake", "Fake Class", "Both", table[slot_], nullptr};
  }
  register_class_override(g_slots[slot_].info);
}

FakeClassRegistration::~FakeClassRegistration() {
  // The class is unregistered before its slot is emptied, because an empty slot may be claimed by
  // the next registration at once.
  unregister_class_override(g_slots[slot_].info);
  IUnknown* instance;
  {
    std::lock_guard g(g_slots_mutex);
    instance = g_slots[slot_].instance;
    g_slots[slot_].instance = nullptr;
  }
  // Released outside the lock, since this may be the last reference and destroy the instance.
  instance->Release();
}

// ---- FakeTelvo ------------------------------------------------------------------------------

HRESULT FakeTelvo::query(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  static const IID* const chain[] = {&ITelvo::iid,  &ITelvo2::iid, &ITelvo3::iid, &ITelvo4::iid, &ITelvo5::iid,
                                     &ITelvo6::iid, &ITelvo7::iid, &ITelvo8::iid, &ITelvo9::iid, &ITelvo10::iid};
  bool found = riid == IUnknown::iid;
  // A chain of 5 answers ITelvo to ITelvo5.
  for (int i = 0; i < answers_.chain && i < 10 && !found; ++i) found = riid == *chain[i];
  // A server of a later version answers every interface of the chain up to its own.
  const int later = answers_.later ? answers_.later : answers_.telvo15 ? 15 : answers_.telvo13 ? 13 : 10;
  static const IID* const later_iids[] = {&ITelvo11::iid, &ITelvo12::iid, &ITelvo13::iid, &ITelvo14::iid,
                                          &ITelvo15::iid};
  // With 13 as the last version this tries indexes 0 to 2; with 10 it tries none.
  for (int n = 11; n <= later && !found; ++n) found = riid == *later_iids[n - 11];
  if (found) {
    *ppv = static_cast<ITelvo15*>(this);
  } else if (answers_.init && riid == ITelvoInit::iid) {
    *ppv = static_cast<ITelvoInit*>(this);
  } else if (riid == ISupportErrorInfo::iid) {
    *ppv = static_cast<ISupportErrorInfo*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

}  // namespace frvtools::testing
