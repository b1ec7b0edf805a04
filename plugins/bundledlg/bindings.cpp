/*
 * Reads a trunk group's records from the telvo service and writes them back. An Init functor opens
 * a session, picks the call the system's interface offers and leaves the answer in `read`; an
 * Apply functor returns at once when an existing record is unchanged, and otherwise sends
 * `edited`. Older systems answer smaller records, which Widen turns into the newest form on
 * reading and the Narrow functions cut down again for writing. The work runs inside
 * frvtools::reported, whose answer is the functor's own, so a thrown error stops the remaining
 * steps. A new trunk group gets its id from BndlInfoApply; the other single-record Applies write
 * nothing while their own id is zero.
 */
#include "frvbundledlg/bindings.h"

#include <algorithm>
#include <cstring>

#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"

namespace frvbundledlg {

namespace com = platform::com;
using com::HRESULT;

// The channel is registered on the first call and kept in a local static, so later callers share
// that one registration.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvbundledlg");
  return channel;
}

// BusyIndication and SetBusyIndication use the first four bytes of `reserve` as a field of the
// service's record. The build stops here if a change to the struct moves that place.
static_assert(offsetof(vs_bndlinfoX_t, reserve) == 144);

namespace {

// Makes a call that answers a task-memory record, copies it into `out` and frees it.
template <class T, class Out, class F>
void read_into(Out& out, F&& call) {
  // Starts as null so that a call which fails without setting it leaves nothing but a null to
  // free, which CoTaskMemFree accepts.
  T* block = nullptr;
  const HRESULT hr = call(&block);
  // `out` keeps its old content when the call fails or succeeds without a record. Callers use
  // this: they preset `out` and look at it afterwards.
  if (com::SUCCEEDED(hr) && block) out = *block;
  // Freed before the check, because an error thrown by the check would skip the free.
  com::CoTaskMemFree(block);
  frvtools::check_call(hr);
}

// Makes a call whose answer is freed unread.
template <class T, class F>
void call_unread(F&& call) {
  T* block = nullptr;
  const HRESULT hr = call(&block);
  // Success is judged by the HRESULT alone; the answered block matters here only as memory to give
  // back.
  com::CoTaskMemFree(block);
  frvtools::check_call(hr);
}

// A counted list's elements appended to `out`; the list and its array are freed.
template <class List, class Elem, class F>
void read_list(std::vector<Elem>& out, Elem* List::*val, unsigned List::*len, F&& call) {
  List* list = nullptr;
  const HRESULT hr = call(&list);
  if (list) {
    // Appends and does not clear, so what `out` held before stays in front. A length of zero adds
    // nothing.
    if (com::SUCCEEDED(hr)) out.insert(out.end(), list->*val, list->*val + list->*len);
    // The array goes first, since its pointer is stored in the list block freed next. Both are
    // freed after a failed call too.
    com::CoTaskMemFree(list->*val);
    com::CoTaskMemFree(list);
  }
  frvtools::check_call(hr);
}

// Compares the four raw bytes, so bytes behind the end of a shorter code count as well.
bool same_code(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return std::memcmp(a.tlnrnr, b.tlnrnr, 4) == 0; }

// The list write shared by access codes and backward-seizure codes. Each call that went through
// is carried into `read` at once, so that after a failure the next Apply repeats only what is
// left (a code already removed is not removed a second time).
template <class R, class Set, class Unset>
bool apply_codes(std::vector<R>& read, const std::vector<R>& edited, vs_tlnrnr_t R::*code, Set&& set, Unset&& unset) {
  if (!Ferovan::differs(read, edited)) return true;
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    // Looks a record up by its code alone. Two records with the same code and different other
    // fields are therefore one entry that was changed, not a removal and an addition.
    auto in = [&](const std::vector<R>& list, const R& r) {
      return std::find_if(list.begin(), list.end(), [&](const R& x) { return same_code(x.*code, r.*code); });
    };
    // First pass: entries present in both lists but with different content are set again. Entries
    // missing from `edited` are left to the second pass.
    for (R& w : read) {
      const auto e = in(edited, w);
      if (e == edited.end() || !Ferovan::differs(w, *e)) continue;
      // The call takes a non-const pointer, so it gets a copy and the list entry cannot be altered
      // through it.
      R record = *e;
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return set(t, &record, o); });
      w = *e;
    }
    // Second pass: removals, done before the additions. With codes 0 and 7 in `read` and 0 and 8
    // in `edited`, the first pass finds 0 unchanged, this one unsets 7 and the third sets 8.
    for (auto w = read.begin(); w != read.end();) {
      if (in(edited, *w) != edited.end()) {
        ++w;
        continue;
      }
      R record = *w;
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return unset(t, &record, o); });
      // Reached only when the unset went through; after a failure the entry is still in `read` and
      // is tried again. erase() answers the following entry, so the loop must not advance here.
      w = read.erase(w);
    }
    // Third pass: additions. The loop walks `edited` while `read` grows, so push_back cannot upset
    // the iteration, and a code that occurs twice in `edited` is sent once because the second one
    // is already found in `read`.
    for (const R& e : edited) {
      if (in(read, e) != read.end()) continue;
      R record = e;
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return set(t, &record, o); });
      read.push_back(e);
    }
    session.end();
    return true;
  });
}

}  // namespace

// Copied by memcpy because `reserve` is plain storage, not a declared integer; a cast pointer
// would break the aliasing rules.
vs_tristate_t BusyIndication(const vs_bndlinfoX_t& r) {
  int32_t v = 0;
  std::memcpy(&v, r.reserve, 4);
  return static_cast<vs_tristate_t>(v);
}

// Changes the first four bytes and leaves the rest of `reserve` as the system sent it.
void SetBusyIndication(vs_bndlinfoX_t& r, vs_tristate_t value) {
  const int32_t v = value;
  std::memcpy(r.reserve, &v, 4);
}

// Relies on the oldest record being laid out like the start of the newest one. Whatever the old
// form lacks stays zero from the initialiser.
vs_bndlinfoX_t Widen(const vs_bndlinfo_t& r) {
  vs_bndlinfoX_t x{};
  std::memcpy(&x, &r, sizeof r);
  return x;
}

vs_bndlinfoX_t Widen(const vs_bndlinfo2_t& r) {
  vs_bndlinfoX_t x{};
  x.bndlinfo2 = r;
  return x;
}

// The reverse of the matching Widen: the leading bytes are kept and the fields the oldest
// interface does not know are dropped.
vs_bndlinfo_t Narrow1(const vs_bndlinfoX_t& r) {
  vs_bndlinfo_t n{};
  std::memcpy(&n, &r, sizeof n);
  return n;
}

vs_bndlinfo2_t Narrow2(const vs_bndlinfoX_t& r) { return r.bndlinfo2; }

namespace {
// Copies field by field, since the switch array is a different member in the old and new records.
// partial_rerouting is left at zero here; the caller fills it in where the old form has it.
template <class Old>
vs_sxxbndlinfoex3_t widen_sxx(const Old& r) {
  vs_sxxbndlinfoex3_t x{};
  x.bndlid = r.bndlid;
  x.eurornr = r.eurornr;
  x.protokoll = r.protokoll;
  x.protokollex = r.protokollex;
  x.konfig = r.konfig;
  // The size is that of the old array, so further switches in the new record stay zero.
  std::memcpy(x.swschalter2.swschalter2, r.swschalter.swschalter, sizeof r.swschalter.swschalter);
  x.tei = r.tei;
  x.betriebsart = r.betriebsart;
  x.amtsber = r.amtsber;
  x.gganr = r.gganr;
  x.fvlayer = r.fvlayer;
  x.faid_default = r.faid_default;
  return x;
}
template <class Old>
Old narrow_sxx(const vs_sxxbndlinfoex3_t& r) {
  Old n{};
  n.bndlid = r.bndlid;
  n.eurornr = r.eurornr;
  n.protokoll = r.protokoll;
  n.protokollex = r.protokollex;
  n.konfig = r.konfig;
  // Again the old array's size: switches that do not fit into the old record are not carried over.
  std::memcpy(n.swschalter.swschalter, r.swschalter2.swschalter2, sizeof n.swschalter.swschalter);
  n.tei = r.tei;
  n.betriebsart = r.betriebsart;
  n.amtsber = r.amtsber;
  n.gganr = r.gganr;
  n.fvlayer = r.fvlayer;
  n.faid_default = r.faid_default;
  return n;
}
}  // namespace

vs_sxxbndlinfoex3_t Widen(const vs_sxxbndlinfoex_t& r) { return widen_sxx(r); }
// The second form differs from the first in also carrying partial_rerouting, which the shared
// template cannot name because the first form has no such field.
vs_sxxbndlinfoex3_t Widen(const vs_sxxbndlinfoex2_t& r) {
  vs_sxxbndlinfoex3_t x = widen_sxx(r);
  x.partial_rerouting = r.partial_rerouting;
  return x;
}
vs_sxxbndlinfoex_t NarrowSxx1(const vs_sxxbndlinfoex3_t& r) { return narrow_sxx<vs_sxxbndlinfoex_t>(r); }
vs_sxxbndlinfoex2_t NarrowSxx2(const vs_sxxbndlinfoex3_t& r) {
  vs_sxxbndlinfoex2_t n = narrow_sxx<vs_sxxbndlinfoex2_t>(r);
  n.partial_rerouting = r.partial_rerouting;
  return n;
}


// ---- trunk-group record

bool BndlInfoInit::operator()(const vs_id_t& key, vs_bndlinfoX_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    vs_id_t id = key;
    // The newest interface is tried first, and as() answering an empty pointer leads on to the
    // next older one. The base interface is the last resort and needs no test.
    if (auto t15 = session.as<telvo::ITelvo15>()) {
      read_into<vs_bndlinfoX_t>(read, [&](vs_bndlinfoX_t** o) {
        // A zero id stands for a trunk group not created yet, so the system's defaults for
        // kDefaultXltgtyp are read instead of a stored record.
        return frvtools::id_is_zero(id) ? t15->bndlinfo3_default(kDefaultXltgtyp, o) : t15->bndlinfo3_get(id, o);
      });
    } else if (auto t5 = session.as<telvo::ITelvo5>()) {
      vs_bndlinfo2_t r{};
      read_into<vs_bndlinfo2_t>(r, [&](vs_bndlinfo2_t** o) {
        return frvtools::id_is_zero(id) ? t5->bndlinfo2_default(kDefaultXltgtyp, o) : t5->bndlinfo2_get(id, o);
      });
      // read_into throws on failure, so `read` is replaced only by a complete answer.
      read = Widen(r);
    } else {
      telvo::ITelvo* t = session.telvo();
      vs_bndlinfo_t r{};
      read_into<vs_bndlinfo_t>(r, [&](vs_bndlinfo_t** o) {
        return frvtools::id_is_zero(id) ? t->bndlinfo_default(kDefaultXltgtyp, o) : t->bndlinfo_get(id, o);
      });
      read = Widen(r);
    }
    session.end();
    return true;
  });
}

// Both records are non-const because a create writes to them: `read` receives the new id and
// `edited` the record the system made.
bool BndlInfoApply::operator()(vs_bndlinfoX_t& read, vs_bndlinfoX_t& edited) const {
  const bool create = frvtools::id_is_zero(read.bndlinfo2.bndlid);
  if (!create && !Ferovan::differs(read, edited)) return true;
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    auto t15 = session.as<telvo::ITelvo15>();
    // Left empty when the newest interface is there, so that the branches below settle on one
    // interface for both the create and the set.
    auto t5 = t15 ? com::ComPtr<telvo::ITelvo5>() : session.as<telvo::ITelvo5>();
    telvo::ITelvo* t = session.telvo();
    if (create) {
      vs_bndlinfoX_t made{};
      if (t15) {
        vs_bndlinfoX_t in = edited;
        read_into<vs_bndlinfoX_t>(made, [&](vs_bndlinfoX_t** o) { return t15->bndl_create3(&in, o); });
      } else if (t5) {
        vs_bndlinfo2_t in = Narrow2(edited), out{};
        read_into<vs_bndlinfo2_t>(out, [&](vs_bndlinfo2_t** o) { return t5->bndl_create2(&in, o); });
        made = Widen(out);
      } else {
        vs_bndlinfo_t in = Narrow1(edited), out{};
        read_into<vs_bndlinfo_t>(out, [&](vs_bndlinfo_t** o) { return t->bndl_create(&in, o); });
        made = Widen(out);
      }
      // A call can succeed and still answer no record, which leaves `made` zeroed. Without an id
      // the new group could not be addressed, so this counts as a failure.
      if (frvtools::id_is_zero(made.bndlinfo2.bndlid)) throw com::ComError(com::E_FAIL);
      // The trunk group exists from here on: a failed set below is retried by the next Apply
      // without creating it again.
      read.bndlinfo2.bndlid = made.bndlinfo2.bndlid;
      // `read` still holds the earlier values apart from the id, so the comparison below sends a
      // set whenever the created record differs from them.
      edited = made;
    }
    if (Ferovan::differs(read, edited)) {
      if (t15) {
        vs_bndlinfoX_t in = edited;
        frvtools::check_call(t15->bndlinfo3_set(&in));
      } else if (t5) {
        vs_bndlinfo2_t in = Narrow2(edited);
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t5->bndlinfo2_set(&in, o); });
      } else {
        vs_bndlinfo_t in = Narrow1(edited);
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t->bndlinfo_set(&in, o); });
      }
    }
    session.end();
    return true;
  });
}

// ---- digital record

bool SxxBndlInfo3Init::operator()(const vs_id_t& key, vs_sxxbndlinfoex3_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    // The form is chosen by version number here, not by probing: 1 uses the base interface, 2 uses
    // ITelvo2, and a system of version 10 takes the last branch with ITelvo3.
    const unsigned long v = frvtools::telvo_version();
    vs_id_t id = key;
    const bool def = frvtools::id_is_zero(id);
    if (v == 1) {
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      vs_sxxbndlinfoex_t r{};
      read_into<vs_sxxbndlinfoex_t>(r, [&](vs_sxxbndlinfoex_t** o) {
        return def ? t->sxxbndlinfoex_default(kDefaultXltgtyp, o) : t->sxxbndlinfoex_get(id, o);
      });
      read = Widen(r);
      session.end();
    } else if (v == 2) {
      // The session is opened for the interface needed, which is why the result of as() is used
      // without a test.
      frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
      auto t2 = session.as<telvo::ITelvo2>();
      vs_sxxbndlinfoex2_t r{};
      read_into<vs_sxxbndlinfoex2_t>(r, [&](vs_sxxbndlinfoex2_t** o) {
        return def ? t2->sxxbndlinfoex2_default(kDefaultXltgtyp, o) : t2->sxxbndlinfoex2_get(id, o);
      });
      read = Widen(r);
      session.end();
    } else {
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      auto t3 = session.as<telvo::ITelvo3>();
      read_into<vs_sxxbndlinfoex3_t>(read, [&](vs_sxxbndlinfoex3_t** o) {
        return def ? t3->sxxbndlinfoex3_default(kDefaultXltgtyp, o) : t3->sxxbndlinfoex3_get(id, o);
      });
      session.end();
    }
    return true;
  });
}

bool SxxBndlInfo3Apply::operator()(const vs_sxxbndlinfoex3_t& read, const vs_sxxbndlinfoex3_t& edited) const {
  // A zero id means `read` holds defaults and there is no stored record to write to, so this is a
  // success with nothing done.
  if (frvtools::id_is_zero(read.bndlid) || !Ferovan::differs(read, edited)) return true;
  return frvtools::reported(trace_channel(), 0, [&] {
    const unsigned long v = frvtools::telvo_version();
    if (v == 1) {
      frvtools::TelvoSession session;
      vs_sxxbndlinfoex_t in = NarrowSxx1(edited);
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return session.telvo()->sxxbndlinfoex_set(&in, o); });
      session.end();
    } else if (v == 2) {
      frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
      vs_sxxbndlinfoex2_t in = NarrowSxx2(edited);
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return session.as<telvo::ITelvo2>()->sxxbndlinfoex2_set(&in, o); });
      session.end();
    } else {
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      vs_sxxbndlinfoex3_t in = edited;
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return session.as<telvo::ITelvo3>()->sxxbndlinfoex3_set(&in, o); });
      session.end();
    }
    return true;
  });
}

// ---- software switches

bool BndlSwSchalterInit::operator()(const vs_id_t& key, BndlSwSchalter& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(0, telvo::ITelvo10::iid);
    vs_id_t id = key;
    read_into<vs_swschalter3_t>(read.swschalter,
                                [&](vs_swschalter3_t** o) { return session.as<telvo::ITelvo10>()->swschalter3_get(id, o); });
    // Set only after the read went through. The Apply below goes by this id and writes nothing
    // while it is zero.
    read.bndlid = key;
    session.end();
    return true;
  });
}

bool BndlSwSchalterApply::operator()(BndlSwSchalter& read, BndlSwSchalter& edited) const {
  if (frvtools::id_is_zero(read.bndlid) || !Ferovan::differs(read, edited)) return true;
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(0, telvo::ITelvo10::iid);
    // `out` starts as the edited value, so a successful call without an answer leaves the edit as
    // it is.
    vs_swschalter3_t in = edited.swschalter, out = edited.swschalter;
    read_into<vs_swschalter3_t>(
        out, [&](vs_swschalter3_t** o) { return session.as<telvo::ITelvo10>()->swschalter3_set(read.bndlid, &in, o); });
    // The system's answer replaces what was typed, so `edited` shows the switches as the system
    // reported them. A failed set throws before this line and keeps the edit.
    edited.swschalter = out;
    session.end();
    return true;
  });
}

// ---- analogue record

bool HkzBndlInfoInit::operator()(const vs_id_t& key, vs_hkzbndlinfoex_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    vs_id_t id = key;
    read_into<vs_hkzbndlinfoex_t>(read, [&](vs_hkzbndlinfoex_t** o) {
      // Unlike the digital default, this one takes no trunk-group type.
      return frvtools::id_is_zero(id) ? t->hkzbndlinfoex_default(o) : t->hkzbndlinfoex_get(id, o);
    });
    session.end();
    return true;
  });
}

bool HkzBndlInfoApply::operator()(const vs_hkzbndlinfoex_t& read, const vs_hkzbndlinfoex_t& edited) const {
  if (frvtools::id_is_zero(read.bndlid) || !Ferovan::differs(read, edited)) return true;
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    vs_hkzbndlinfoex_t in = edited;
    call_unread<vs_bool_t>([&](vs_bool_t** o) { return session.telvo()->hkzbndlinfoex_set(&in, o); });
    session.end();
    return true;
  });
}

// ---- code lists

bool BelKzInfoVectorInit::operator()(const vs_id_t& key, std::vector<vs_belkzinfo_t>& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    vs_id_t id = key;
    read_list(read, &vs_belkzinfolist_t::vs_belkzinfolist_t_val, &vs_belkzinfolist_t::vs_belkzinfolist_t_len,
              [&](vs_belkzinfolist_t** o) { return session.telvo()->belkzinfolist_get(id, o); });
    session.end();
    return true;
  });
}

bool BelKzInfoVectorApply::operator()(std::vector<vs_belkzinfo_t>& read, std::vector<vs_belkzinfo_t>& edited,
                                      const vs_id_t*) const {
  // The access code is the key, and the same set call serves both new and changed entries. Editing
  // the code itself therefore becomes an unset of the old code and a set of the new one.
  return apply_codes(
      read, edited, &vs_belkzinfo_t::belkz,
      [](telvo::ITelvo* t, vs_belkzinfo_t* r, vs_bool_t** o) { return t->belkzinfo_set(r, o); },
      [](telvo::ITelvo* t, vs_belkzinfo_t* r, vs_bool_t** o) { return t->belkzinfo_unset(r, o); });
}

bool RbelKzInfoVectorInit::operator()(const vs_id_t& key, std::vector<vs_rbelkzinfo_t>& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session;
    vs_id_t id = key;
    read_list(read, &vs_rbelkzinfolist_t::vs_rbelkzinfolist_t_val, &vs_rbelkzinfolist_t::vs_rbelkzinfolist_t_len,
              [&](vs_rbelkzinfolist_t** o) { return session.telvo()->rbelkzinfolist_get(id, o); });
    session.end();
    return true;
  });
}

bool RbelKzInfoVectorApply::operator()(std::vector<vs_rbelkzinfo_t>& read, std::vector<vs_rbelkzinfo_t>& edited,
                                       const vs_id_t*) const {
  // Same procedure with the backward-seizure code as the key.
  return apply_codes(
      read, edited, &vs_rbelkzinfo_t::rbelkz,
      [](telvo::ITelvo* t, vs_rbelkzinfo_t* r, vs_bool_t** o) { return t->rbelkzinfo_set(r, o); },
      [](telvo::ITelvo* t, vs_rbelkzinfo_t* r, vs_bool_t** o) { return t->rbelkzinfo_unset(r, o); });
}

}  // namespace frvbundledlg
