// The object keys and items of the active-feature folders, their caches filled from the
// service's searches, the show-all switches and the cell texts.
#include <cstdio>
#include <cstring>

#include "active.h"
#include "ferovan/pidl.h"
#include "ferovan/search.h"
#include "frvactive_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/idlist.h"
#include "ui/host.h"

namespace frvactive {

namespace com = platform::com;
namespace shell = platform::shell;
using com::S_OK;
using namespace telvo;

// The fills copy these records byte by byte, so a changed layout must stop the build here. The
// last check carries the most weight: sasanz must end exactly where the older calls record ends,
// because Widen copies the older record over the start of the newer one.
static_assert(sizeof(vs_aktlmanrufeinfo2_t) == 228, "the calls record of version 10");
static_assert(sizeof(vs_aktlmumltginfo_t) == 212, "the forwarding record");
static_assert(sizeof(vs_aktlmschutzinfo_t) == 140, "the protection record of version 8");
static_assert(offsetof(vs_aktlmanrufeinfo2_t, sasanz) + sizeof(unsigned) == sizeof(vs_aktlmanrufeinfo_t),
              "the older calls record is the first fifteen fields of the newer one");

const platform::ui::ModuleResources& module_resources() { return frvactive_resources(); }

// The copy takes as many bytes as ObjectKey holds, so vs_aktlmid_t must be at least that large.
// Two ids name the same object only when these bytes are identical.
ObjectKey KeyBytes(const vs_aktlmid_t& id) {
  ObjectKey key;
  std::memcpy(key.data(), &id, key.size());
  return key;
}

// Item body: the two tag letters with their closing zero, a byte 1, then the payload. A root item
// with a 4-byte id has a body of 8 bytes and, with the 2-byte length in front, a cb of 10. Null
// means the payload was too large or the list could not be created; otherwise the caller owns the
// list and must free it.
LPITEMIDLIST MakeItem(const char (&tag)[3], const void* payload, size_t size) {
  uint8_t bytes[4 + sizeof(vs_aktlmid_t)] = {};
  if (size > sizeof(vs_aktlmid_t)) return nullptr;
  std::memcpy(bytes, tag, 3);
  bytes[3] = 1;
  std::memcpy(bytes + 4, payload, size);
  Ferovan::CPidl list;
  if (!list.Create(bytes, static_cast<uint16_t>(4 + size))) return nullptr;
  return list.Detach();
}

// Reads back what MakeItem wrote. The length is compared first, so a shorter foreign item is
// refused before its tag bytes are read. The result points into the list, at byte 6 of the item,
// and is valid only as long as the list is.
const uint8_t* ItemPayload(LPCITEMIDLIST list, const char (&tag)[3], size_t size) {
  if (!list || shell::item_cb(list) != 2 + 4 + size) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(list) + 2;
  if (std::memcmp(bytes, tag, 3) != 0 || bytes[3] != 1) return nullptr;
  return bytes + 4;
}

// ---- cell texts


std::string TypeText(vs_aktlmtyp_t type, const vs_aktlminfostruct_t& info) {
  std::string text = FrvEnumText(FrvGetStringFromAktlmTyp, type);
  if (type == VS_AKTLMTYP_TASTE || type == VS_AKTLMTYP_TASTEINPAR) {
    text += " auf " + frvtools::record_text(info.infornr.tlnrnr);
    const std::string key = FrvEnumText(FrvGetStringFromTatyp, info.tatyp, 40);
    // Only the key letters before the first blank go into the brackets. A key text without a
    // blank, such as "virtual", leaves them empty: "()".
    const size_t blank = key.find(' ');
    text += " (" + (blank == std::string::npos ? std::string() : key.substr(0, blank)) + ")";
  }
  return text;
}

// At most three numbers are read from saslist, whatever sasanz says; a larger count only adds the
// dots. With sasanz 5 the text is "70,71,72,...", with 3 it is "70,71,72".
std::string HuntGroupText(const vs_aktlmanrufeinfo2_t& r) {
  std::string text;
  const unsigned shown = std::min(r.sasanz, 3u);
  for (unsigned i = 0; i < shown; ++i) {
    if (i) text += ",";
    text += frvtools::record_text(r.saslist[i].sasrnr.tlnrnr);
  }
  if (r.sasanz > 3) text += ",...";
  return text;
}

// The state decides, not the stored target: a forwarding that is off but still holds 2000 gives an
// empty cell, as does an indeterminate one.
std::string ForwardingText(const vs_rumltg_t& f) {
  if (f.zustand != VS_TRISTATE_ON) return {};
  return FrvEnumText(FrvGetStringFromVerbindungsart, f.verbart, 100) + " " + frvtools::record_text(f.zielrnr.zielrnr);
}

// The fields an older server does not send are set to indeterminate by hand, because the zeroes of
// the initialisation would read as "off" instead of "not available".
vs_aktlmanrufeinfo2_t Widen(const vs_aktlmanrufeinfo_t& old) {
  vs_aktlmanrufeinfo2_t r{};
  std::memcpy(static_cast<void*>(&r), &old, sizeof old);
  r.pickupdisplay = {VS_VERBINDUNGSART_NONE, VS_TRISTATE_INDETERMINATE};
  r.pickupakustik = {VS_VERBINDUNGSART_NONE, VS_TRISTATE_INDETERMINATE};
  r.ee_oad = VS_TRISTATE_INDETERMINATE;
  return r;
}

// Only the recording state needs a value here; the recording number stays zeroed and reads as an
// empty text.
vs_aktlmschutzinfoX_t Widen(const vs_aktlmschutzinfo_t& old) {
  vs_aktlmschutzinfoX_t r{};
  r.aktlmschutzinfo = old;
  r.mitschneiden = VS_TRISTATE_INDETERMINATE;
  return r;
}

// ---- show-all switches

bool ShowAll::get() {
  std::lock_guard hold(lock_);
  if (!loaded_) {
    // Set before the registry is opened, so a failed open is not tried again: value_ then stays as
    // it was until reset().
    loaded_ = true;
    FrvRegistryKey product;
    if (com::SUCCEEDED(FrvOpenRegistry(KEY_ALL_ACCESS, &product))) {
      auto& store = platform::registry::store();
      const std::string path = platform::registry::join(product.path, key_);
      store.create_key(product.hive, path);
      auto value = store.get_value(product.hive, path, "ShowAll");
      // A missing value, or one of another type, leaves value_ unchanged; any number but 0 means
      // on.
      if (value && value->type == platform::registry::ValueType::Dword) value_ = value->number != 0;
    }
  }
  return value_;
}

bool ShowAll::toggle() {
  // get() takes lock_ itself, so it must run before the lock below. It also makes sure the stored
  // value has been loaded, so that a later get() cannot replace the new state with the old one.
  const bool now = !get();
  std::lock_guard hold(lock_);
  value_ = now;
  FrvRegistryKey product;
  if (com::SUCCEEDED(FrvOpenRegistry(KEY_ALL_ACCESS, &product))) {
    auto& store = platform::registry::store();
    const std::string path = platform::registry::join(product.path, key_);
    // Storing is best effort: if the key cannot be opened or created, the new state still holds in
    // memory and is still answered.
    if (store.create_key(product.hive, path) == platform::registry::Status::Ok)
      store.set_value(product.hive, path, "ShowAll", platform::registry::Value::dword(now ? 1 : 0));
  }
  return now;
}

// The next get() reads the registry again; true is what it answers when nothing is stored.
void ShowAll::reset() {
  std::lock_guard hold(lock_);
  loaded_ = false;
  value_ = true;
}

ShowAll& CallsShowAll() {
  static ShowAll flag("AktLMAnr");
  return flag;
}
ShowAll& ProtectionShowAll() {
  static ShowAll flag("AktLMSchutz");
  return flag;
}
ShowAll& ForwardingShowAll() {
  static ShowAll flag("AktLMUmltg");
  return flag;
}

// ---- fills

namespace {

constexpr unsigned kBatch = 20;

vs_bool_t AsBool(bool on) { return on ? vs_bool_true : vs_bool_false; }

// Runs one search of `server` (begin with the show-all flag, next in batches of 20, end) and
// hands every record to `take`; throws the ComError of a failed call.
template <class Batch, class Begin, class Next, class End, class Take>
void RunSearch(Begin&& begin, Next&& next, End&& end, Take&& take) {
  Ferovan::SearchRange<Batch> search(std::forward<Begin>(begin),
                                     [&](vs_cookie_t* cursor, Batch** out) { return next(cursor, kBatch, out); },
                                     std::forward<End>(end));
  for (auto batch : search)
    for (const auto& record : batch) take(record);
  // The loop also ends when a call fails, so only finish() tells a complete search from a broken
  // one. Records handed over before the failure are already in the caller's list.
  const HRESULT hr = search.finish();
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
}

// The common body of a fill: nothing without SHCONTF_NONFOLDERS; a failure is shown over
// `window` and answered (the caller's CreateEnum then empties the list).
template <class Body>
HRESULT Fill(HWND window, com::DWORD flags, Body&& body) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  platform::ui::WaitCursor wait;
  try {
    frvtools::as_com_error(body);
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
}

// The item carries the whole id and the record is filed under the same bytes, so a record can be
// found again from its item. An id delivered twice gives two items but one record, the later one.
template <class Record, class Map>
HRESULT Add(const char (&tag)[3], const Record& r, Map& records, std::vector<LPITEMIDLIST>& items) {
  const vs_aktlmid_t id = KeyOf(r);
  LPITEMIDLIST item = MakeItem(tag, &id, sizeof id);
  if (!item) throw com::ComError(com::E_OUTOFMEMORY);
  items.push_back(item);
  records[KeyBytes(id)] = r;
  return S_OK;
}

}  // namespace

HRESULT CallsContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  return Fill(window, flags, [&] {
    frvtools::TelvoSession session(300000, ITelvo8::iid);
    auto server = session.as<ITelvo8>();
    // Null on a server below version 10, which selects the older search further down. Begin and
    // end belong to ITelvo8 in both cases; only the call for the next batch differs.
    auto v10 = session.as<ITelvo10>();
    auto begin = [&](vs_cookie_t** out) { return server->aktlmanrufesearch_begin(AsBool(CallsShowAll().get()), out); };
    auto end = [&](vs_cookie_t* cursor) { return server->aktlmanrufesearch_end(cursor); };
    auto take = [&](const auto& r) {
      // The lambda serves both record types, and the choice is made at compile time: newer records
      // are stored as they come, older ones are widened first, so records_ holds one type.
      if constexpr (std::is_same_v<std::decay_t<decltype(r)>, vs_aktlmanrufeinfo2_t>)
        Add(kCallsTag, r, records_, items);
      else
        Add(kCallsTag, Widen(r), records_, items);
    };
    if (v10) {
      RunSearch<vs_aktlmanrufeinfo2listinfo_t>(
          begin, [&](vs_cookie_t* c, unsigned n, auto** out) { return v10->aktlmanrufesearch_next2(c, n, out); }, end,
          take);
    } else {
      RunSearch<vs_aktlmanrufeinfolistinfo_t>(
          begin, [&](vs_cookie_t* c, unsigned n, auto** out) { return server->aktlmanrufesearch_next(c, n, out); },
          end, take);
    }
    session.end();
  });
}

HRESULT ProtectionContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  return Fill(window, flags, [&] {
    frvtools::TelvoSession session(300000, ITelvo8::iid);
    auto server = session.as<ITelvo8>();
    com::ComPtr<ITelvo15> v15;
    // The result is not needed: v15 stays null when the interface is not there, and the version 8
    // search is used with each record widened.
    frvtools::TelvoFor<ITelvo15>(session.telvo(), &v15);
    auto begin = [&](vs_cookie_t** out) { return server->aktlmschutzsearch_begin(AsBool(ProtectionShowAll().get()), out); };
    auto end = [&](vs_cookie_t* cursor) { return server->aktlmschutzsearch_end(cursor); };
    auto take = [&](const vs_aktlmschutzinfoX_t& r) { Add(kProtectionTag, r, records_, items); };
    if (v15) {
      RunSearch<vs_aktlmschutzinfoXlistinfo_t>(
          begin, [&](vs_cookie_t* c, unsigned n, auto** out) { return v15->aktlmschutzsearch_nextX(c, n, out); }, end,
          take);
    } else {
      RunSearch<vs_aktlmschutzinfolistinfo_t>(
          begin, [&](vs_cookie_t* c, unsigned n, auto** out) { return server->aktlmschutzsearch_next(c, n, out); },
          end, [&](const vs_aktlmschutzinfo_t& r) { take(Widen(r)); });
    }
    session.end();
  });
}

HRESULT ForwardingContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  return Fill(window, flags, [&] {
    frvtools::TelvoSession session(300000, ITelvo8::iid);
    auto server = session.as<ITelvo8>();
    // Forwarding has one record type for all versions handled here, so there is no choice of
    // interface and nothing to widen.
    RunSearch<vs_aktlmumltginfolistinfo_t>(
        [&](vs_cookie_t** out) { return server->aktlmumltgsearch_begin(AsBool(ForwardingShowAll().get()), out); },
        [&](vs_cookie_t* c, unsigned n, auto** out) { return server->aktlmumltgsearch_next(c, n, out); },
        [&](vs_cookie_t* cursor) { return server->aktlmumltgsearch_end(cursor); },
        [&](const vs_aktlmumltginfo_t& r) { Add(kForwardingTag, r, records_, items); });
    session.end();
  });
}

CallsContainer& CurrentCallsContainer() { return Ferovan::GetCurrentSystemContainer<CallsContainer>(); }
ProtectionContainer& CurrentProtectionContainer() { return Ferovan::GetCurrentSystemContainer<ProtectionContainer>(); }
ForwardingContainer& CurrentForwardingContainer() { return Ferovan::GetCurrentSystemContainer<ForwardingContainer>(); }

}  // namespace frvactive
