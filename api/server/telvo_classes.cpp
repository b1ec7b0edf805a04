#include "telvo_classes.h"

#include "cache_store.h"
#include "telvo_copies.h"
#include "telvo_served_levels.h"

#include <cstring>
#include <string>

namespace telvo {
namespace {

thread_local unsigned t_last_not_served = 0;


// The interface version of `riid` in the chain ITelvo (1) .. ITelvo15, or 0.
unsigned chain_version(REFIID riid) {
  const IID* const chain[] = {&ITelvo::iid,   &ITelvo2::iid,  &ITelvo3::iid,  &ITelvo4::iid,  &ITelvo5::iid,
                              &ITelvo6::iid,  &ITelvo7::iid,  &ITelvo8::iid,  &ITelvo9::iid,  &ITelvo10::iid,
                              &ITelvo11::iid, &ITelvo12::iid, &ITelvo13::iid, &ITelvo14::iid, &ITelvo15::iid};
  for (unsigned n = 1; n <= 15; ++n)
    if (*chain[n - 1] == riid) return n;
  return 0;
}

// True when a class of interface version `version` answers `riid` of the chain: up to its own
// version, and a later interface only up to the served level.
bool answers_chain(REFIID riid, unsigned version, unsigned served_level) {
  const unsigned n = chain_version(riid);
  return n != 0 && n <= version && (n <= 10 || n <= served_level);
}

// Stores a wide path as a terminated UTF-8 directory of at most size - 1 bytes.
HRESULT store_directory(const WCHAR* path, char* directory, size_t size) {
  if (!path) return E_POINTER;
  std::string narrow = utf16_to_utf8(path);
  if (narrow.size() >= size) return E_INVALIDARG;
  std::memcpy(directory, narrow.c_str(), narrow.size() + 1);
  return S_OK;
}

}  // namespace

HRESULT not_served(unsigned slot) {
  t_last_not_served = slot;
  return E_NOTIMPL;
}

namespace testing {
unsigned last_not_served() { return t_last_not_served; }
void clear_not_served() { t_last_not_served = 0; }
}  // namespace testing

// ---- CTelvoOffline --------------------------------------------------------------------------

CTelvoOffline::CTelvoOffline(unsigned version) : version_(version) {
  platform::trace(telvo_trace(), 3, "CTelvoOffline::CTelvoOffline");
  LoadHooks();
}


HRESULT CTelvoOffline::query(REFIID riid, void** ppv) {
  ITelvo15* chain = this;  // every interface of the chain and the identity answer with this one pointer
  if (riid == IUnknown::iid || answers_chain(riid, version_, kServedLevel_CTelvoOffline))
    return qi_lookup({{&riid, chain}}, riid, ppv);
  return qi_lookup({qi_entry<ITelvoInit>(this), qi_entry<ITelvoWriteGroup>(this), qi_entry<ISupportErrorInfo>(this)},
                   riid, ppv);
}

HRESULT CTelvoOffline::InterfaceSupportsErrorInfo(REFIID riid) {
  return answers_chain(riid, version_, kServedLevel_CTelvoOffline) ? S_OK : S_FALSE;
}

HRESULT CTelvoOffline::SetDatabasePath(const WCHAR* path) { return store_directory(path, directory_, sizeof directory_); }

void CTelvoOffline::NotifyHooks(TELVOEVENTTYPE type, const char* call_name) {
  telvo::NotifyHooks(type, call_name, true, this, session_count_);
}


// ---- CTelvoOnline ---------------------------------------------------------------------------

CTelvoOnline::CTelvoOnline(unsigned version) : version_(version) {
  platform::trace(telvo_trace(), 3, "CTelvoOnline::CTelvoOnline");
  LoadHooks();
}


HRESULT CTelvoOnline::query(REFIID riid, void** ppv) {
  ITelvo15* chain = this;
  if (riid == IUnknown::iid || answers_chain(riid, version_, kServedLevel_CTelvoOnline))
    return qi_lookup({{&riid, chain}}, riid, ppv);
  return qi_lookup({qi_entry<ISupportErrorInfo>(this)}, riid, ppv);
}

HRESULT CTelvoOnline::InterfaceSupportsErrorInfo(REFIID riid) {
  return answers_chain(riid, version_, kServedLevel_CTelvoOnline) ? S_OK : S_FALSE;
}

void CTelvoOnline::NotifyHooks(TELVOEVENTTYPE type, const char* call_name) {
  telvo::NotifyHooks(type, call_name, false, this, session_count_);
}


// ---- CTelvoCache, CTelvoDatabase, CTelvoRpcInfo --------------------------------------------

HRESULT CTelvoCache::query(REFIID riid, void** ppv) {
  ITelvoCache2* cache = this;
  return qi_lookup({{&ITelvoCache::iid, cache}, {&ITelvoCache2::iid, cache}}, riid, ppv);
}

// ---- CTelvoCache ----------------------------------------------------------------------------

namespace {

// The older terminal record of the newer one (the DECT part without flags, port and state).
vs_eginfo_t eginfo_from_eginfo2(const vs_eginfo2_t& n) {
  vs_eginfo_t o{};
  o.egid = n.egid;
  o.bgid = n.bgid;
  o.annr = n.annr;
  o.rnr = n.rnr;
  o.egtyp = n.egtyp;
  o.egtyphw = n.egtyphw;
  o.faid = n.faid;
  o.username = n.username;
  o.protokoll = n.protokoll;
  o.eid = n.eid;
  o.clip = n.clip;
  o.status = n.status;
  o.eginfoip = n.eginfoip;
  o.eginfodect.ppnr = n.eginfodect2.ppnr;
  o.eginfodect.ipui = n.eginfodect2.ipui;
  o.eginfodect.ac = n.eginfodect2.ac;
  o.adapter = n.adapter;
  o.rea = n.rea;
  return o;
}

// A getter: S_FALSE on a miss (nothing written), else the copy (which stores the record again)
// with S_OK, or null and E_FAIL when it cannot be allocated.
template <class T>
HRESULT hand_out(const std::optional<T>& rec, T* (*copy)(const T*), T** out) {
  if (!out) return E_POINTER;
  if (!rec) return S_FALSE;
  *out = copy(&*rec);
  return *out ? S_OK : E_FAIL;
}

// A name enumerator that keeps the caller's object alive for as long as it lives.
class HoldingEnum final : public ComObject<HoldingEnum, IEnumString> {
 public:
  HoldingEnum(IEnumString* inner, IUnknown* held) : wrapped_(inner), held_(held) {
    wrapped_->AddRef();
    held_->AddRef();
  }
  ~HoldingEnum() override {
    wrapped_->Release();
    held_->Release();
  }
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IEnumString>(this)}, riid, ppv); }
  HRESULT Next(ULONG count, WCHAR** strings, ULONG* fetched) override { return wrapped_->Next(count, strings, fetched); }
  HRESULT Skip(ULONG count) override { return wrapped_->Skip(count); }
  HRESULT Reset() override { return wrapped_->Reset(); }
  HRESULT Clone(IEnumString** out) override {
    if (!out) return E_POINTER;
    ComPtr<IEnumString> copy;
    HRESULT hr = wrapped_->Clone(copy.put());
    if (FAILED(hr)) return hr;
    return create_instance(nullptr, IEnumString::iid, reinterpret_cast<void**>(out), copy.get(), held_);
  }

 private:
  IEnumString* wrapped_;
  IUnknown* held_;
};

}  // namespace

CTelvoCache::CTelvoCache() { cache_store().ObjectCreated(); }

void CTelvoCache::final_release() { cache_store().ObjectReleased(); }

HRESULT CTelvoCache::eginfo_get(vs_id_t egid, vs_eginfo_t** ppRet) {
  if (!ppRet) return E_POINTER;
  std::optional<vs_eginfo2_t> rec = cache_store().EgInfo2(egid);
  if (!rec) return S_FALSE;
  cache_store().StoreEgInfo2(*rec);  // stored again unchanged; the conversion never alters it
  vs_eginfo_t old = eginfo_from_eginfo2(*rec);
  *ppRet = copy_vs_eginfo_t(&old);
  return *ppRet ? S_OK : E_FAIL;
}

HRESULT CTelvoCache::fpinfo_get(vs_id_t fpid, vs_fpinfo_t** ppRet) {
  return hand_out(cache_store().FpInfo(fpid), copy_vs_fpinfo_t, ppRet);
}

HRESULT CTelvoCache::xltginfo_get(vs_id_t id, vs_xltginfo_t** ppRet) {
  return hand_out(cache_store().XltgInfo(id), copy_vs_xltginfo_t, ppRet);
}

HRESULT CTelvoCache::eginfo2_get(vs_id_t egid, vs_eginfo2_t** ppRet) {
  return hand_out(cache_store().EgInfo2(egid), copy_vs_eginfo2_t, ppRet);
}

HRESULT CTelvoCache::rpportinfo_get(vs_id_t rpportid, vs_rpportinfo_t** ppRet) {
  return hand_out(cache_store().RpPortInfo(rpportid), copy_vs_rpportinfo_t, ppRet);
}

HRESULT CTelvoCache::GetTlnNameEnumerator(IUnknown* punk, IEnumString** ppEnumString) {
  if (!ppEnumString) return E_POINTER;
  std::vector<std::u16string> names;
  for (const std::string& n : cache_store().TlnNames()) names.push_back(utf8_to_utf16(cp1252_to_utf8(n)).substr(0, 16));
  ComPtr<IEnumString> en;
  HRESULT hr = CreateEnumString(std::move(names), en.put());
  if (FAILED(hr)) return hr;
  if (!punk) {
    *ppEnumString = en.detach();
    return S_OK;
  }
  return HoldingEnum::create_instance(nullptr, IEnumString::iid, reinterpret_cast<void**>(ppEnumString), en.get(),
                                      punk);
}

HRESULT CTelvoDatabase::query(REFIID riid, void** ppv) {
  return qi_lookup({qi_entry<ITelvoDatabase>(this), qi_entry<ITelvoInit>(this), qi_entry<ISupportErrorInfo>(this)},
                   riid, ppv);
}

HRESULT CTelvoDatabase::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == ITelvoDatabase::iid ? S_OK : S_FALSE;
}

HRESULT CTelvoDatabase::SetDatabasePath(const WCHAR* path) {
  return store_directory(path, directory_, sizeof directory_);
}


HRESULT CTelvoRpcInfo::query(REFIID riid, void** ppv) {
  return qi_lookup({qi_entry<ITelvoRpcInfo>(this), qi_entry<ISupportErrorInfo>(this)}, riid, ppv);
}

HRESULT CTelvoRpcInfo::InterfaceSupportsErrorInfo(REFIID riid) { return riid == ITelvoRpcInfo::iid ? S_OK : S_FALSE; }


}  // namespace telvo
