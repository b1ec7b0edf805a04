#include "service.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ferovan/guards.h"
#include "frvtools/error.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"

namespace frvdirectory {

namespace com = platform::com;
using frvtools::check_call;

namespace {

constexpr com::DWORD kSearchTimeout = 120000;
constexpr unsigned kBatch = 5;

bool LastOfSearch(const vs_tbeinfo_t& e) { return e.tbespecial == 1; }

// The continuation points a search has met, to end it at the first one met twice. A server that
// answers in order hands out points increasing by `InOrder`, which cannot repeat: they are only
// listed; the first point out of order puts them into a set, which looks up the rest.
template <class Point, class InOrder = std::less<Point>>
class PointsMet {
 public:
  // True when `p` was not met before; it is met from now on.
  bool add(const Point& p) {
    if (in_order_) {
      if (listed_.empty() || InOrder{}(listed_.back(), p)) {
        listed_.push_back(p);
        return true;
      }
      in_order_ = false;
      met_.insert(listed_.begin(), listed_.end());
      std::vector<Point>().swap(listed_);
    }
    return met_.insert(p).second;
  }

 private:
  bool in_order_ = true;
  std::vector<Point> listed_;
  std::set<Point> met_;
};

// A point of the name search: the id and the name up to its end.
using NamePoint = std::pair<uint32_t, std::array<char, sizeof vs_tbename_t{}.tbename>>;
// The order of the name key: the name's bytes, then the id.
struct NameKeyOrder {
  bool operator()(const NamePoint& a, const NamePoint& b) const {
    const int by_name = std::memcmp(a.second.data(), b.second.data(), a.second.size());
    return by_name != 0 ? by_name < 0 : a.first < b.first;
  }
};

// The answer's entries, bounded by the record's room.
template <class List>
unsigned CountOf(const List& list, unsigned count) {
  return std::min<unsigned>(count, sizeof list.tbeinfo / sizeof list.tbeinfo[0]);
}

}  // namespace

void ReadBook(const std::function<void(const vs_tbeinfo_t&)>& each) {
  ReadBookBatches([&](std::span<const vs_tbeinfo_t> entries) {
    for (const vs_tbeinfo_t& e : entries) each(e);
  });
}

void ReadBookBatches(const std::function<void(std::span<const vs_tbeinfo_t>)>& take) {
  // Both searches in one session: a session's set-up costs as much as hundreds of calls.
  frvtools::TelvoSession session(kSearchTimeout);
  ReadBookBatches(session.telvo(), take);
  session.end();
}

void ReadBookBatches(telvo::ITelvo* telvo, const std::function<void(std::span<const vs_tbeinfo_t>)>& take) {
  {
    vs_tbesearchbyname_arg_t arg{};
    arg.tberetmask = 0x16FF;
    arg.tbecount = kBatch;
    arg.tbedir = VS_DIR_FORWARD;
    arg.tbemask = 0x004F;
    arg.tbetype = VS_TBETYPE_ALL;
    arg.tbekwgrp = static_cast<vs_kwgrp_t>(255);
    // A server that answers the same entries again would keep the search going for ever: a
    // continuation point met twice ends it.
    PointsMet<NamePoint, NameKeyOrder> seen;
    for (;;) {
      frvtools::TaskBlock<vs_tbenamelist_t> list;
      check_call(telvo->tbesearchbyname(&arg, list.out()));
      const unsigned n = list ? CountOf(*list, list->tbenamelistcount) : 0;
      if (n == 0) break;
      take(std::span<const vs_tbeinfo_t>(list->tbeinfo, n));
      const vs_tbeinfo_t& last = list->tbeinfo[n - 1];
      if (LastOfSearch(last)) break;
      arg.tbeid = last.tbeid;
      arg.tbename = last.tbename;
      // The point as the server compares it: the id and the name up to its end.
      NamePoint point{};
      std::memcpy(&point.first, &last.tbeid, sizeof point.first);
      std::memcpy(point.second.data(), last.tbename.tbename, strnlen(last.tbename.tbename, point.second.size()));
      if (!seen.add(point)) break;
    }
  }
  vs_tbesearchbykw_arg_t arg{};
  arg.tbecount = kBatch;
  PointsMet<std::string> seen;
  for (;;) {
    frvtools::TaskBlock<vs_tbeinfolist_t> list;
    check_call(telvo->tbesearchbykw(&arg, list.out()));
    const unsigned n = list ? CountOf(*list, list->tbeinfolistcount) : 0;
    if (n == 0) break;
    take(std::span<const vs_tbeinfo_t>(list->tbeinfo, n));
    const vs_tbeinfo_t& last = list->tbeinfo[n - 1];
    if (LastOfSearch(last)) break;
    arg.tbemask = 0x0020;
    arg.tbekw = last.tbekw;
    if (!seen.add(std::string(last.tbekw.kw, strnlen(last.tbekw.kw, 7)))) break;
  }
}

vs_tbeinfo_t DeleteKeyOf(const vs_tbeinfo_t& e) {
  vs_tbeinfo_t key{};
  key.tbetype = e.tbetype;
  if (e.tbetype == VS_TBETYPE_INTERN || e.tbetype == VS_TBETYPE_TEXT) {
    key.tbemask = 0x000A;
    key.tbedialnr = e.tbedialnr;
  } else if ((e.tbemask & 0x0020) && e.tbekw.kw[0]) {
    key.tbemask = 0x0022;
    key.tbekw = e.tbekw;
  } else {
    key.tbemask = 0x008A;
    key.tbedialnr = e.tbedialnr;
    key.tbebelkz = e.tbebelkz;
  }
  return key;
}

namespace {

template <class Call>
void Write(Call call) {
  frvtools::TelvoSession session;
  vs_bool_t* done = nullptr;
  check_call(call(session.telvo(), &done));
  com::CoTaskMemFree(done);
  session.end();
}

}  // namespace

void AddEntry(const vs_tbeinfo_t& entry) {
  vs_tbeinfo_t copy = entry;
  Write([&](telvo::ITelvo* t, vs_bool_t** done) { return t->tbeinfo_add(&copy, done); });
}

void SetEntry(const vs_tbeinfo_t& entry) {
  vs_tbeinfo_t copy = entry;
  Write([&](telvo::ITelvo* t, vs_bool_t** done) { return t->tbeinfo_set(&copy, done); });
}

void ClearEntry(const vs_tbeinfo_t& entry) {
  vs_tbeinfo_t key = DeleteKeyOf(entry);
  Write([&](telvo::ITelvo* t, vs_bool_t** done) { return t->tbeinfo_clear(&key, done); });
}

AccessCodes ReadAccessCodes() {
  AccessCodes out;
  frvtools::TelvoSession session;
  vs_bndlidlist_t* ids = nullptr;
  check_call(session.telvo()->bndlidlist_get(VS_XLTGTYP_NONE, &ids));
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> ids_guard(ids);
  for (u_int i = 0; ids && i < ids->vs_bndlidlist_t_len; ++i) {
    const vs_id_t id = ids->vs_bndlidlist_t_val[i];
    vs_bndlinfo_t* group = nullptr;
    check_call(session.telvo()->bndlinfo_get(id, &group));
    com::CoTaskMemFree(group);
    vs_belkzinfolist_t* codes = nullptr;
    check_call(session.telvo()->belkzinfolist_get(id, &codes));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_belkzinfolist_t> codes_guard(codes);
    for (u_int k = 0; codes && k < codes->vs_belkzinfolist_t_len; ++k) {
      const vs_belkzinfo_t& c = codes->vs_belkzinfolist_t_val[k];
      if (std::memcmp(&c.bndlid, &id, sizeof id) != 0 || !(c.wahlbewmask & 1)) continue;
      out.codes.emplace_back(c.belkz.tlnrnr, strnlen(c.belkz.tlnrnr, sizeof c.belkz.tlnrnr));
    }
  }
  frvtools::TaskBlock<vs_bndlinfo_t> defaults;
  check_call(session.telvo()->bndlinfo_default(VS_XLTGTYP_S2MAS, defaults.out()));
  if (defaults && defaults->anzbelkz)
    out.default_code.assign(defaults->arrbelkz[0].tlnrnr, strnlen(defaults->arrbelkz[0].tlnrnr, 4));
  session.end();
  return out;
}

}  // namespace frvdirectory
