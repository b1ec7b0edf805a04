// The row table of the procedure-code folder and its fill from three service lists: the
// procedures that may have codes (with their groups), their default codes, and the codes the
// numbering plan holds.
#include <cstring>

#include "ferovan/pidl.h"
#include "ferovan/search.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "procedures.h"
#include "ui/host.h"

namespace frvprocedures {

namespace com = platform::com;
namespace shell = platform::shell;
using frvtools::check_call;
using namespace telvo;

std::optional<size_t> GroupIndex(uint32_t group) {
  switch (group) {
    case 1: case 2: case 3: case 4: return group - 1;
    case 5: return 6;  // procedures (post-dialling)
    case 6: return 4;  // CO
    case 7: return 5;  // tie line
    default: return std::nullopt;
  }
}

std::string CodeOf(const char (&field)[4]) { return std::string(field, strnlen(field, 4)); }

std::string ShownCode(const char (&field)[4]) {
  std::string s = CodeOf(field);
  for (char& c : s) {
    if (c == 'a' || c == 'A') c = '*';
    if (c == 'b' || c == 'B') c = '#';
  }
  return s;
}

bool AnyGroup(const Groups& g) {
  for (bool b : g)
    if (b) return true;
  return false;
}

Groups GroupsOf(const vs_prozinfo_t& q) {
  return {q.int1 > 0, q.int2 > 0, q.int3 > 0, q.int4 > 0, q.amt > 0, q.fv > 0, q.nachwahl > 0};
}

vs_proz_t RecordOf(const ProzEntry& e, bool with_ids) {
  vs_proz_t p{};
  std::memcpy(p.rnr.tlnrnr, e.rnr, 4);
  p.typ = e.typ;
  bool_t* groups[] = {&p.int1, &p.int2, &p.int3, &p.int4, &p.amt, &p.fv, &p.nachwahl};
  vs_id_t* ids[] = {&p.id_int1, &p.id_int2, &p.id_int3, &p.id_int4, &p.id_amt, &p.id_fv, &p.id_nachwahl};
  for (size_t g = 0; g < kGroups; ++g) {
    *groups[g] = e.valid[g] ? 1 : 0;
    if (with_ids) *ids[g] = e.id[g];
  }
  return p;
}

void TakeAnswer(ProzEntry& e, const vs_proz_t& p) {
  const bool_t groups[] = {p.int1, p.int2, p.int3, p.int4, p.amt, p.fv, p.nachwahl};
  const vs_id_t ids[] = {p.id_int1, p.id_int2, p.id_int3, p.id_int4, p.id_amt, p.id_fv, p.id_nachwahl};
  for (size_t g = 0; g < kGroups; ++g) {
    e.valid[g] = groups[g] > 0;
    e.id[g] = ids[g];
  }
}

LPITEMIDLIST MakeProzItem(uint32_t key) {
  uint8_t payload[6];
  std::memcpy(payload, kTag, 3);
  payload[3] = 1;
  const uint16_t low = static_cast<uint16_t>(key);
  std::memcpy(payload + 4, &low, 2);
  Ferovan::CPidl p;
  if (!p.Create(payload, sizeof payload)) return nullptr;
  return p.Detach();
}

std::optional<uint32_t> ProzKey(LPCITEMIDLIST item) {
  if (!item || shell::item_cb(item) != 8) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(item);
  if (std::memcmp(bytes + 2, kTag, 3) != 0 || bytes[5] != 1) return std::nullopt;
  uint16_t key;
  std::memcpy(&key, bytes + 6, 2);
  return key;
}

// ---- the table

void ProzContainer::AddInto(std::vector<LPITEMIDLIST>& items, ProzEntry& entry) {
  entry.key = next_++;
  LPITEMIDLIST item = MakeProzItem(entry.key);
  if (!item) throw com::ComError(com::E_OUTOFMEMORY);
  items.push_back(item);
  rows_[entry.key] = entry;
}

uint32_t ProzContainer::Add(ProzEntry& entry) {
  std::lock_guard hold(lock_);
  AddInto(filling_ ? *filling_ : items_, entry);
  return entry.key;
}

bool ProzContainer::Update(const ProzEntry& entry) {
  std::lock_guard hold(lock_);
  auto it = rows_.find(entry.key);
  if (it == rows_.end()) return false;
  it->second = entry;
  return true;
}

ProzEntry ProzContainer::Get(uint32_t key) const {
  std::lock_guard hold(lock_);
  auto it = rows_.find(key);
  if (it == rows_.end()) {
    platform::trace(trace_channel(), 1, "GetProzFromPidl: unknown pidl");
    throw NotHeld();
  }
  return it->second;
}

void ProzContainer::Remove(uint32_t key) {
  std::lock_guard hold(lock_);
  auto it = rows_.find(key);
  if (it == rows_.end()) {
    platform::trace(trace_channel(), 1, "RemoveProzPidl: unknown pidl");
    throw NotHeld();
  }
  rows_.erase(it);
  if (LPITEMIDLIST item = MakeProzItem(key)) {
    CPidlContainer::Remove(item);
    shell::free_list(item);
  }
}

std::optional<ProzEntry> ProzContainer::Find(const std::string& code, vs_rnpproz_t typ) const {
  std::lock_guard hold(lock_);
  const std::string probe = code.substr(0, std::min<size_t>(code.size(), 4));
  const ProzEntry* last = nullptr;
  for (const auto& [key, row] : rows_) {
    if (row.typ != typ) continue;
    const std::string text = row.rnr[0] ? CodeOf(row.rnr) : CodeOf(row.def_rnr);
    if (text == probe) return row;
    last = &row;
  }
  if (!last) return std::nullopt;
  return *last;
}

uint32_t ProzContainer::Bump(vs_rnpproz_t typ, int by) {
  std::lock_guard hold(lock_);
  std::optional<uint32_t> n;
  for (auto& [key, row] : rows_) {
    if (row.typ != typ) continue;
    if (!n) n = by > 0 ? row.count + 1 : row.count ? row.count - 1 : 0;
    row.count = *n;
  }
  return n.value_or(0);
}

uint32_t ProzContainer::IncCount(vs_rnpproz_t typ) { return Bump(typ, 1); }
uint32_t ProzContainer::DecCount(vs_rnpproz_t typ) { return Bump(typ, -1); }

void ProzContainer::Forget() {
  std::lock_guard hold(lock_);
  rows_.clear();
  Clear();
}

ProzContainer& CurrentProzContainer() { return Ferovan::GetCurrentSystemContainer<ProzContainer>(); }

// ---- the fill

namespace {

template <class List>
void FreeList(List* list) {
  if (!list) return;
  auto& [len, val] = *list;
  (void)len;
  com::CoTaskMemFree(val);
  com::CoTaskMemFree(list);
}

}  // namespace

HRESULT ProzContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CProzPidlContainer::GetPidls()");
  std::lock_guard hold(lock_);
  next_ = 0;
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return com::S_OK;
  platform::ui::WaitCursor wait;
  struct Filling {
    std::vector<LPITEMIDLIST>*& at;
    ~Filling() { at = nullptr; }
  } filling{filling_};
  filling_ = &items;
  try {
    frvtools::as_com_error([&] {
      {
        frvtools::TelvoSession session(0, ITelvo2::iid);
        auto t2 = session.as<ITelvo2>();
        vs_prozinfolist_t* cand = nullptr;
        check_call(t2->prozlist_cand(&cand));
        std::vector<vs_prozinfo_t> candidates;
        if (cand) candidates.assign(cand->vs_prozinfolist_t_val, cand->vs_prozinfolist_t_val + cand->vs_prozinfolist_t_len);
        FreeList(cand);
        for (const vs_prozinfo_t& q : candidates) {
          ProzEntry e;
          e.typ = q.typ;
          e.cand = GroupsOf(q);
          Add(e);
        }
        vs_prozinfo_t none{};
        vs_prozinfolist_t* defaults = nullptr;
        check_call(t2->prozlist_default(&none, &defaults));
        std::vector<vs_prozinfo_t> given;
        if (defaults) given.assign(defaults->vs_prozinfolist_t_val, defaults->vs_prozinfolist_t_val + defaults->vs_prozinfolist_t_len);
        FreeList(defaults);
        for (const vs_prozinfo_t& q : given) {
          char code[4];
          std::memcpy(code, q.rnr.tlnrnr, 4);
          const std::string text(code, strnlen(code, 4));
          std::optional<ProzEntry> row = Find(text, q.typ);
          if (!row) continue;
          if (row->rnr[0] && CodeOf(row->rnr) != text) Add(*row);
          std::memcpy(row->def_rnr, code, 4);
          row->def_valid = GroupsOf(q);
          Update(*row);
        }
        session.end();
      }
      frvtools::TelvoSession session(300000);
      ITelvo* t = session.telvo();
      unsigned filter = 0x1000;
      Ferovan::SearchRange<vs_rnpsearchinfolistinfo_t> search(
          [&](vs_cookie_t** out) { return t->rnpsearch_begin(&filter, out); },
          [&](vs_cookie_t* cursor, vs_rnpsearchinfolistinfo_t** out) {
            vs_rnpsearch_next_arg_t arg{*cursor, 20};
            return t->rnpsearch_next(&arg, out);
          },
          [&](vs_cookie_t* cursor) {
            vs_bool_t* done = nullptr;
            const HRESULT hr = t->rnpsearch_end(cursor, &done);
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search)
        for (const vs_rnpinfo_t& e : batch) {
          com::CoTaskMemFree(e.zweitrnrlist.vs_tlnrnrlist_t_val);
          if (e.type != VS_RNPPROZEDUR) continue;
          char code[4];
          std::memcpy(code, e.rnr.kw, 4);
          const std::string text(code, strnlen(code, 4));
          const vs_rnpproz_t typ = e.infostruct.proz;
          std::optional<ProzEntry> row = Find(text, typ);
          if (!row) {
            ProzEntry fresh;
            fresh.typ = typ;
            std::memcpy(fresh.rnr, code, 4);
            Add(fresh);
            IncCount(typ);
            IncCount(typ);
            row = Get(fresh.key);
          }
          if (row->rnr[0] && CodeOf(row->rnr) != text) {
            IncCount(typ);
            ProzEntry copy = Get(row->key);
            copy.valid = {};
            copy.id = {};
            Add(copy);
            row = Get(copy.key);
          }
          std::memcpy(row->rnr, code, 4);
          if (!AnyGroup(row->valid)) {
            IncCount(typ);
            row->count = Get(row->key).count;
          }
          if (const auto g = GroupIndex(static_cast<uint32_t>(e.ziffbewertgrp))) {
            row->valid[*g] = true;
            row->id[*g] = e.rnrid;
          }
          Update(*row);
        }
      check_call(search.finish());
      session.end();
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  return com::S_OK;
}

}  // namespace frvprocedures
