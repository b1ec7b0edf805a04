// H.323 items and their caches: the domain and subscriber items, the list of a system's domains,
// the subscribers of one domain, the domain records the subscriber rows need, and the texts of
// the records' fields.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvgatekeeper_res.h"
#include "gatekeeper.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvgatekeeper {

namespace com = platform::com;
namespace shell = platform::shell;
using com::S_OK;
using Ferovan::CPidlContainer;

const platform::ui::ModuleResources& module_resources() { return frvgatekeeper_resources(); }

// ---- items

namespace {

constexpr uint16_t kItemSize = 10;  // cb, tag, version, id
constexpr size_t kIdOffset = 6;

}  // namespace

bool IsItem(LPCITEMIDLIST pidl, const ItemTag& tag) { return Ferovan::IsTaggedItem(pidl, tag, sizeof(vs_id_t::id)); }

LPITEMIDLIST MakeItem(const ItemTag& tag, const vs_id_t& id) { return Ferovan::MakeTaggedItem(tag, id.id, sizeof id.id); }

std::optional<uint32_t> ItemKey(LPCITEMIDLIST pidl) {
  if (!pidl || shell::item_cb(pidl) != kItemSize) return std::nullopt;
  uint32_t key = 0;
  std::memcpy(&key, reinterpret_cast<const uint8_t*>(pidl) + kIdOffset, sizeof key);
  return key;
}

namespace {

template <class Filter, class Batch, class NextArg, class Begin, class Next, class End>
void search_all(Begin begin, Next next, End end, const Filter& filter_in, auto&& each) {
  Filter filter = filter_in;
  Ferovan::SearchRange<Batch> search(
      [&](vs_cookie_t** out) { return begin(&filter, out); },
      [&](vs_cookie_t* cursor, Batch** out) {
        NextArg arg{*cursor, 50};
        return next(&arg, out);
      },
      [&](vs_cookie_t* cursor) {
        vs_bool_t* done = nullptr;
        const HRESULT hr = end(*cursor, &done);
        com::CoTaskMemFree(done);
        return hr;
      });
  for (auto batch : search)
    for (const auto& record : batch) each(record);
  frvtools::check_call(search.finish());
}

}  // namespace

// ---- the domains of a system

HRESULT CH323PidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    auto t6 = session.as<telvo::ITelvo6>();
    if (t6) {
      vs_h323domsearchfilter_t filter{};
      filter.h323domsearch = VS_H323DOMSEARCH_ALL;
      telvo::ITelvo6* server = t6.get();
      search_all<vs_h323domsearchfilter_t, vs_h323domsearchinfolistinfo_t, vs_h323domsearch_next_arg_t>(
          [server](auto* f, vs_cookie_t** out) { return server->h323domsearch_begin(f, out); },
          [server](auto* arg, vs_h323domsearchinfolistinfo_t** out) { return server->h323domsearch_next(arg, out); },
          [server](vs_cookie_t c, vs_bool_t** out) { return server->h323domsearch_end(c, out); }, filter,
          [&](const vs_h323dominfo_t& d) {
            LPITEMIDLIST item = MakeItem(kDomainTag, d.h323domid);
            if (!item) throw com::ComError(com::E_OUTOFMEMORY);
            items.push_back(item);
            records_[frvtools::id_value(d.h323domid)] = d;
          });
    }
    t6.reset();
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
}

vs_h323dominfo_t CH323PidlContainer::GetDomInfo(LPCITEMIDLIST item) const {
  std::optional<uint32_t> key = ItemKey(item);
  std::lock_guard hold(lock_);
  auto it = key ? records_.find(*key) : records_.end();
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

void CH323PidlContainer::AddDomain(LPITEMIDLIST item, const vs_h323dominfo_t& record) {
  std::lock_guard hold(lock_);
  items_.push_back(item);
  records_[frvtools::id_value(record.h323domid)] = record;
}

void CH323PidlContainer::SetDomInfo(const vs_h323dominfo_t& record) {
  std::lock_guard hold(lock_);
  records_[frvtools::id_value(record.h323domid)] = record;
}

bool CH323PidlContainer::Contains(LPCITEMIDLIST item) const {
  if (!IsItem(item, kDomainTag)) return false;
  std::lock_guard hold(lock_);
  return std::any_of(items_.begin(), items_.end(),
                     [&](LPITEMIDLIST own) { return std::memcmp(own, item, kItemSize) == 0; });
}

HRESULT CH323PidlContainer::FindDomInfo(LPCITEMIDLIST item, vs_h323dominfo_t& record) {
  try {
    record = CurrentDomains().GetDomInfo(item);
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return com::E_FAIL;
  }
}

// ---- the subscribers of one domain

HRESULT CH323DomPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  records_.clear();
  try {
    frvtools::TelvoSession session;
    auto t6 = session.as<telvo::ITelvo6>();
    if (t6) {
      vs_h323tlnsearchfilter_t filter{};
      filter.h323tlnsearch = VS_H323TLNSEARCH_DOMAIN;
      std::memcpy(filter.h323domid.id, &h323domid_, sizeof h323domid_);
      telvo::ITelvo6* server = t6.get();
      search_all<vs_h323tlnsearchfilter_t, vs_h323tlnsearchinfolistinfo_t, vs_h323tlnsearch_next_arg_t>(
          [server](auto* f, vs_cookie_t** out) { return server->h323tlnsearch_begin(f, out); },
          [server](auto* arg, vs_h323tlnsearchinfolistinfo_t** out) { return server->h323tlnsearch_next(arg, out); },
          [server](vs_cookie_t c, vs_bool_t** out) { return server->h323tlnsearch_end(c, out); }, filter,
          [&](const vs_h323tlninfo_t& t) {
            LPITEMIDLIST item = MakeItem(kSubscriberTag, t.h323tlnid);
            if (!item) throw com::ComError(com::E_OUTOFMEMORY);
            items.push_back(item);
            records_[frvtools::id_value(t.h323tlnid)] = t;
          });
    }
    t6.reset();
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    records_.clear();
    FrvReportError(window, e);
    return e.error();
  }
}

vs_h323tlninfo_t CH323DomPidlContainer::GetTlnInfo(LPCITEMIDLIST item) const {
  std::optional<uint32_t> key = ItemKey(item);
  std::lock_guard hold(lock_);
  auto it = key ? records_.find(*key) : records_.end();
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

LPCITEMIDLIST CH323DomPidlContainer::AddTln(const vs_h323tlninfo_t& record) {
  LPITEMIDLIST item = MakeItem(kSubscriberTag, record.h323tlnid);
  if (!item) return nullptr;
  std::lock_guard hold(lock_);
  items_.push_back(item);
  records_[frvtools::id_value(record.h323tlnid)] = record;
  return item;
}

bool CH323DomPidlContainer::SetTlnInfo(const vs_h323tlninfo_t& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(frvtools::id_value(record.h323tlnid));
  if (it == records_.end()) return false;
  it->second = record;
  return true;
}

HRESULT CH323DomPidlContainer::FindTlnInfo(vs_h323tlninfo_t& record, LPCITEMIDLIST item, uint32_t h323domid) {
  std::lock_guard hold(DomainFolderLock());
  try {
    record = CurrentDomainCache().GetDomainContainer(h323domid).GetTlnInfo(item);
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return com::E_FAIL;
  }
}

HRESULT CH323DomPidlContainer::RemoveTln(uint32_t h323domid, LPCITEMIDLIST item) {
  std::lock_guard hold(DomainFolderLock());
  CH323DomPidlContainer& container = CurrentDomainCache().GetDomainContainer(h323domid);
  if (container.size() == 0) return S_OK;
  return container.Remove(item) ? S_OK : com::E_FAIL;
}

HRESULT CH323DomPidlContainer::UpdateTln(uint32_t h323domid, const vs_h323tlninfo_t& record) {
  std::lock_guard hold(DomainFolderLock());
  return CurrentDomainCache().GetDomainContainer(h323domid).SetTlnInfo(record) ? S_OK : com::E_FAIL;
}

// ---- per-system data of the domain folders

CH323DomPidlContainer& CH323DomSystemCache::GetDomainContainer(uint32_t h323domid) {
  auto& slot = containers_[h323domid];
  if (!slot) slot = std::make_unique<CH323DomPidlContainer>(h323domid);
  return *slot;
}

std::optional<vs_h323dominfo_t> CH323DomSystemCache::GetDomInfo(uint32_t h323domid) {
  if (!stale_) {
    if (auto it = records_.find(h323domid); it != records_.end()) return it->second;
  }
  try {
    frvtools::TelvoSession session;
    auto t6 = session.as<telvo::ITelvo6>();
    std::optional<vs_h323dominfo_t> found;
    if (t6) {
      vs_id_t id{};
      std::memcpy(id.id, &h323domid, sizeof h323domid);
      vs_h323dominfo_t* record = nullptr;
      const HRESULT hr = t6->h323dominfo_get(id, &record);
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(record);
      frvtools::check_call(hr);
      if (record) found = *record;
    }
    t6.reset();
    session.end();
    if (found) {
      records_[h323domid] = *found;
      stale_ = false;
    }
    return found;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return std::nullopt;
  }
}

std::recursive_mutex& DomainFolderLock() {
  static std::recursive_mutex lock;
  return lock;
}

CH323PidlContainer& CurrentDomains() { return Ferovan::GetCurrentSystemContainer<CH323PidlContainer>(); }
CH323DomSystemCache& CurrentDomainCache() { return Ferovan::GetCurrentSystemContainer<CH323DomSystemCache>(); }

// ---- texts

std::string FieldText(const char* field, size_t width) { return frvtools::record_text(field, width); }

std::string DomainName(const vs_h323dominfo_t& d) { return FieldText(d.name.h323domname, sizeof d.name.h323domname); }

std::string DomainPrefix(const vs_h323dominfo_t& d) {
  const vs_tlnrnr_t& p = d.h323domprefixinfo.prefix;
  return FieldText(p.tlnrnr, sizeof p.tlnrnr);
}

std::string DomainModule(const vs_h323dominfo_t& d) {
  char type[200] = {};
  FrvGetStringFromBgtyp(type, sizeof type, d.bg.typ);
  char text[257] = {};
  Ferovan::FormatResourceString(text, sizeof text, IDS_MODULE_AT, type, d.bg.r, d.bg.e);
  return text;
}

std::string DomainState(const vs_h323dominfo_t& d) {
  if (d.h323domsperrart == VS_H323DOMSPERRART_EXTERN) return platform::ui::load_string(IDS_INTERNAL_ONLY);
  char text[200] = {};
  FrvGetStringFromBtzus(text, sizeof text, d.status.btzus);
  return text;
}

std::string SubscriberNumber(const vs_h323tlninfo_t& t) {
  return DomainPrefix(t.h323dominfo) + "-" + FieldText(t.tlnrnr.tlnrnr, sizeof t.tlnrnr.tlnrnr);
}

}  // namespace frvgatekeeper
