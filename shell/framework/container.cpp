/*
 * Caches a folder's item ID lists and hands them out through COM enumerators. CreateEnum refills
 * the cache through GetPidls when it is not filled or was filled with other flags, then gives the
 * enumerator its own copies, so a later Clear or Remove leaves that enumerator untouched. Next
 * copies once more, and the caller owns what it receives. One recursive mutex guards the
 * container's state; the enumerators take no lock of their own.
 */
#include "ferovan/container.h"

#include <algorithm>
#include <new>

#include "events.h"

namespace Ferovan {

namespace {
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::E_UNEXPECTED;
using platform::com::S_FALSE;
using platform::com::S_OK;
}  // namespace

// ---- Copy policy ---------------------------------------------------------------------------

HRESULT CCopyLPITEMIDLIST::copy(LPITEMIDLIST* destination, const LPITEMIDLIST* source) {
  if (!source || !*source) return E_UNEXPECTED;
  return CPidl(*source).CopyTo(destination);
}

void CCopyLPITEMIDLIST::destroy(LPITEMIDLIST* p) {
  if (*p) ShellFree(*p);
  *p = nullptr;
}

// ---- Enumerator ----------------------------------------------------------------------------

CPidlEnum::~CPidlEnum() {
  // The owner is released last because a borrowed array may live inside it.
  FreeOwnedArray();
  if (owner_) owner_->Release();
}

// Deletes elements and array only when the kEnumTakeOwnership bit is set; a borrowed array is
// merely forgotten.
void CPidlEnum::FreeOwnedArray() {
  if ((flags_ & kEnumTakeOwnership) && begin_) {
    for (auto* p = begin_; p != end_; ++p) CCopyLPITEMIDLIST::destroy(p);
    delete[] begin_;
  }
  begin_ = end_ = current_ = nullptr;
  flags_ = 0;
}

// Drops the previous array first, so after a failed copy the pointers are null and Next answers
// E_FAIL until a later Init succeeds.
HRESULT CPidlEnum::Init(LPITEMIDLIST* begin, LPITEMIDLIST* end, platform::com::IUnknown* owner, DWORD flags) {
  FreeOwnedArray();
  if (flags == kEnumCopy) {
    size_t count = static_cast<size_t>(end - begin);
    // At least one slot is allocated, so for an empty range begin_ equals end_ but is not null,
    // and Next answers S_FALSE rather than E_FAIL.
    auto* array = new (std::nothrow) LPITEMIDLIST[count == 0 ? 1 : count]();
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < count; ++i) {
      HRESULT hr = CCopyLPITEMIDLIST::copy(&array[i], &begin[i]);
      if (FAILED(hr)) {
        for (size_t j = 0; j < i; ++j) CCopyLPITEMIDLIST::destroy(&array[j]);
        delete[] array;
        return hr;
      }
    }
    begin_ = array;
    end_ = array + count;
  } else {
    begin_ = begin;
    end_ = end;
  }
  // AddRef comes before Release, so passing the present owner again cannot destroy it in between.
  if (owner) owner->AddRef();
  if (owner_) owner_->Release();
  owner_ = owner;
  current_ = begin_;
  flags_ = flags;
  return S_OK;
}

// Hands out up to `count` copies. With 5 items and the position at 3, a request for 4 yields 2,
// sets `fetched` to 2 and returns S_FALSE. `fetched` may be null only when one item is asked for.
HRESULT CPidlEnum::Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) {
  if (fetched) *fetched = 0;
  if (count == 0) return E_INVALIDARG;
  if (!items || (count != 1 && !fetched)) return E_POINTER;
  if (!begin_ || !end_ || !current_) return E_FAIL;
  ULONG remaining = static_cast<ULONG>(end_ - current_);
  ULONG n = std::min(count, remaining);
  for (ULONG i = 0; i < n; ++i) {
    HRESULT hr = CCopyLPITEMIDLIST::copy(&items[i], &current_[i]);
    if (FAILED(hr)) {
      // The copies of this call go back; the position stays where the call found it, so no
      // item is skipped for the caller.
      for (ULONG j = 0; j < i; ++j) CCopyLPITEMIDLIST::destroy(&items[j]);
      return hr;
    }
  }
  current_ += n;
  if (fetched) *fetched = n;
  return n < count ? S_FALSE : S_OK;
}

HRESULT CPidlEnum::Skip(ULONG count) {
  if (count == 0) return E_INVALIDARG;
  ULONG remaining = static_cast<ULONG>(end_ - current_);
  ULONG n = std::min(count, remaining);
  current_ += n;
  return n < count ? S_FALSE : S_OK;
}

HRESULT CPidlEnum::Reset() {
  current_ = begin_;
  return S_OK;
}

HRESULT CPidlEnum::Clone(IEnumIDList** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IEnumIDList* clone = nullptr;
  HRESULT hr = create_instance(nullptr, IEnumIDList::iid, reinterpret_cast<void**>(&clone));
  if (FAILED(hr)) return hr;
  auto* e = static_cast<CPidlEnum*>(clone);
  // The clone refers to this array; whoever keeps the array alive keeps the clone valid.
  platform::com::IUnknown* keeper = (flags_ & kEnumTakeOwnership) ? static_cast<IEnumIDList*>(this) : owner_;
  hr = e->Init(begin_, end_, keeper, kEnumNoCopy);
  if (SUCCEEDED(hr)) {
    // Init has put the clone at the start, so the position is carried over afterwards.
    e->current_ = current_;
    hr = clone->QueryInterface(IEnumIDList::iid, reinterpret_cast<void**>(out));
  }
  // Gives back the creation reference; if QueryInterface did not add one for the caller, the clone
  // ends here.
  clone->Release();
  return hr;
}

// ---- Container -----------------------------------------------------------------------------

CPidlContainer::~CPidlContainer() {
  // Locking can throw, and an exception leaving a destructor would end the process.
  try {
    Clear();
  } catch (...) {
  }
}

void CPidlContainer::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto& p : items_) CCopyLPITEMIDLIST::destroy(&p);
  items_.clear();
  filled_ = false;
}

// Fills the gap with the last item, so order is not kept: removing B from A, B, C, D leaves A, D,
// C. The cache still counts as filled and is not fetched again.
bool CPidlContainer::Remove(LPCITEMIDLIST pidl) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  CPidl wanted(pidl);
  auto it = std::find_if(items_.begin(), items_.end(), [&](LPITEMIDLIST p) { return wanted.IsEqual(p); });
  if (it == items_.end()) return false;
  CCopyLPITEMIDLIST::destroy(&*it);
  *it = items_.back();
  items_.pop_back();
  return true;
}

HRESULT CPidlContainer::CreateEnum(platform::com::IUnknown* owner, HWND window, DWORD flags, IEnumIDList** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IEnumIDList* created = nullptr;
  HRESULT hr = CPidlEnum::create_instance(nullptr, IEnumIDList::iid, reinterpret_cast<void**>(&created));
  if (FAILED(hr)) {
    detail::ReportFunctionFailed("CComObject<CPidlEnum>::CreateInstance");
    return hr;
  }
  platform::com::ComPtr<IEnumIDList> enumerator = platform::com::ComPtr<IEnumIDList>::attach(created);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The flags must match exactly, because a cache filled with more flags would enumerate items
    // this caller did not ask for.
    if (!filled_ || flags != content_flags_) {
      Clear();
      hr = GetPidls(window, flags, items_);
      if (FAILED(hr)) {
        Clear();
        return hr;
      }
      filled_ = true;
      content_flags_ = flags;
    }
    // Copies are made under the lock, so they match one state of the cache.
    hr = static_cast<CPidlEnum*>(created)->Init(items_.data(), items_.data() + items_.size(), owner, kEnumCopy);
  }
  if (FAILED(hr)) {
    detail::ReportFunctionFailed("CPidlEnum::Init");
    return hr;
  }
  hr = enumerator->QueryInterface(IEnumIDList::iid, reinterpret_cast<void**>(out));
  if (FAILED(hr)) {
    detail::ReportFunctionFailed("CPidlEnum::QueryInterface");
    return hr;
  }
  return S_OK;
}

// Runs a whole enumeration through the folder and throws the items away; the cache gains from it
// only where EnumObjects ends in this container's CreateEnum. The lock is not held during that
// call. A cache filled with flags 3 already serves a request for 1, but not one for 4.
HRESULT CPidlContainer::EnsureItemsLoaded(platform::shell::IShellFolder* folder, HWND window, DWORD flags) {
  if (!folder) return E_POINTER;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (filled_ && (content_flags_ & flags) == flags) return S_OK;
  }
  IEnumIDList* raw = nullptr;
  HRESULT hr = folder->EnumObjects(window, flags, &raw);
  if (FAILED(hr)) return hr;
  platform::com::ComPtr<IEnumIDList> items = platform::com::ComPtr<IEnumIDList>::attach(raw);
  LPITEMIDLIST batch[30];
  ULONG fetched = 0;
  // A short last batch returns S_FALSE, which still counts as success, so the loop ends on a fetch
  // of zero items.
  while (items && SUCCEEDED(items->Next(30, batch, &fetched)) && fetched > 0) {
    for (ULONG i = 0; i < fetched; ++i) CCopyLPITEMIDLIST::destroy(&batch[i]);
    fetched = 0;
  }
  return S_OK;
}

bool CPidlContainer::filled() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return filled_;
}

DWORD CPidlContainer::content_flags() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return content_flags_;
}

size_t CPidlContainer::size() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return items_.size();
}

}  // namespace Ferovan
