/*
 * Reads and writes teams, team members and team call numbers through the Telvo service. The Init
 * functors fill a read copy; the Apply functors compare it with the edited one and send only what
 * the comparison calls for. Service calls run inside frvtools::reported with a TelvoSession that
 * is ended explicitly before success is returned. The small templates at the top take ownership of
 * the answered memory blocks, so the functors handle plain records only. TeamTlnInfoApply is the
 * one functor that keeps state between calls, in `written`.
 */
#include "frvteamdlg/bindings.h"

#include <algorithm>
#include <cstring>

#include "ferovan/search.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"

namespace frvteamdlg {

namespace com = platform::com;
using com::HRESULT;

platform::TraceChannel trace_channel() {
  // Registered on the first call; later calls return the same channel.
  static const platform::TraceChannel channel = platform::trace_register("frvteamdlg");
  return channel;
}

namespace {

// Makes a call that answers a task-memory record, copies it into `out` and frees it; true when
// a record came back.
template <class T, class Out, class F>
bool read_into(Out& out, F&& call) {
  T* block = nullptr;
  const HRESULT hr = call(&block);
  const bool got = com::SUCCEEDED(hr) && block;
  // The smaller size limits the copy, so neither block is overrun; bytes of `out` beyond a shorter
  // record keep their old content.
  if (got) std::memcpy(static_cast<void*>(&out), block, std::min(sizeof(Out), sizeof(T)));
  // Freed before check_call, so that a failed result cannot leave the block behind.
  com::CoTaskMemFree(block);
  frvtools::check_call(hr);
  return got;
}

// Makes a call whose answer is freed unread; true when a result block came back.
template <class T, class F>
bool call_unread(F&& call) {
  T* block = nullptr;
  const HRESULT hr = call(&block);
  com::CoTaskMemFree(block);
  frvtools::check_call(hr);
  return block != nullptr;
}

// TeamTlnInfoApply uses this to recognise a read copy without a member, which means that there is
// nothing to remove before placing.
template <class T>
bool all_zero(const T& r) {
  const T zero{};
  return std::memcmp(&r, &zero, sizeof(T)) == 0;
}

// Compares the whole number field and nothing else, so entries that differ in name alone count as
// the same number.
bool same_number(const vs_teamrnrinfo_t& a, const vs_teamrnrinfo_t& b) {
  return std::memcmp(&a.teamrnr, &b.teamrnr, sizeof a.teamrnr) == 0;
}

// Walks a search of `kSearchBatch` records per call, appending every record; stops after the
// first batch that holds fewer.
template <class Batch, class Elem, class Begin, class Next, class End>
void collect(std::vector<Elem>& out, Begin&& begin, Next&& next, End&& end) {
  // If kSearchBatch were 50, 120 records would arrive as 50, 50 and 20, and the 20 would end the
  // loop without a further request. Batches already appended stay in `out` when a later call
  // fails.
  Ferovan::SearchRange<Batch> search(std::forward<Begin>(begin), std::forward<Next>(next), std::forward<End>(end));
  for (auto batch : search) {
    out.insert(out.end(), batch.begin(), batch.end());
    if (batch.size() < kSearchBatch) break;
  }
  // The loop body checks no result, so an error of the search has to be picked up here, after the
  // loop.
  frvtools::check_call(search.finish());
}

}  // namespace

// A team id of zero asks for the defaults of the team type, any other id for the stored team. Both
// go through the later interface when the service offers it.
bool TeamInfoInit::operator()(const vs_teaminfoX_t& key, vs_teaminfoX_t& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(
        FrvEstimateTimeoutVal(read.teaminfo.teamtyp, TELVOOP_1, read.teaminfo.anzteamtln));
    telvo::ITelvo* t = session.telvo();
    const auto t11 = session.as<telvo::ITelvo11>();
    const uint32_t id = frvtools::id_value(key.teaminfo.teamid);
    if (t11) {
      if (id != 0)
        read_into<vs_teaminfoX_t>(read, [&](vs_teaminfoX_t** o) { return t11->teaminfo2_get(key.teaminfo.teamid, o); });
      else
        read_into<vs_teaminfoX_t>(read, [&](vs_teaminfoX_t** o) { return t11->teaminfo2_default(key.teaminfo.teamtyp, o); });
    } else {
      // The older call fills only the embedded teaminfo; clearing first keeps the remaining fields
      // from carrying over old values.
      std::memset(&read, 0, sizeof read);
      if (id != 0)
        read_into<vs_teaminfo_t>(read.teaminfo, [&](vs_teaminfo_t** o) { return t->teaminfo_get(key.teaminfo.teamid, o); });
      else
        read_into<vs_teaminfo_t>(read.teaminfo, [&](vs_teaminfo_t** o) { return t->teaminfo_default(key.teaminfo.teamtyp, o); });
    }
    session.end();
    return true;
  });
}

// The id in the read copy decides: non-zero changes the existing team, zero creates one. An
// unchanged team causes no set call and still counts as success.
bool TeamInfoApply::operator()(vs_teaminfoX_t& read, vs_teaminfoX_t& edited) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(
        FrvEstimateTimeoutVal(edited.teaminfo.teamtyp, TELVOOP_2, edited.teaminfo.anzteamtln));
    telvo::ITelvo* t = session.telvo();
    const auto t11 = session.as<telvo::ITelvo11>();
    if (frvtools::id_value(read.teaminfo.teamid) != 0) {
      if (t11) {
        if (Ferovan::differs(read, edited))
          call_unread<vs_teaminfoX_t>([&](vs_teaminfoX_t** o) { return t11->teaminfo2_set(&edited, o); });
      } else if (std::memcmp(&read.teaminfo, &edited.teaminfo, sizeof read.teaminfo) != 0) {
        // Without the later interface the 88-byte record is written, so that no edit is
        // dropped as saved; the name does not exist there.
        vs_teaminfo_t record = edited.teaminfo;
        call_unread<vs_bool_t>([&](vs_bool_t** o) { return t->teaminfo_set(&record, o); });
      }
    } else if (t11) {
      vs_teaminfoX_t made{};
      // A creation counts only if a record with a non-zero id came back; otherwise E_FAIL is
      // raised and `edited` stays as it was.
      if (!read_into<vs_teaminfoX_t>(made, [&](vs_teaminfoX_t** o) { return t11->team_create2(&edited, o); }) ||
          frvtools::id_value(made.teaminfo.teamid) == 0)
        throw com::ComError(com::E_FAIL);
      // The caller's copy takes over the created record and with it the new team id.
      edited = made;
    } else {
      vs_teaminfo_t record = edited.teaminfo;
      vs_teaminfo_t made{};
      if (!read_into<vs_teaminfo_t>(made, [&](vs_teaminfo_t** o) { return t->team_create(&record, o); }) ||
          frvtools::id_value(made.teamid) == 0)
        throw com::ComError(com::E_FAIL);
      // The older record covers only teaminfo, so the other fields are zeroed rather than left
      // with values that were not stored.
      std::memset(&edited, 0, sizeof edited);
      edited.teaminfo = made;
    }
    session.end();
    return true;
  });
}

bool TeamTlnInfoInit::operator()(const vs_teamtlninfo_get_arg_t& key, vs_teamtlninfo_t& read) const {
  // `read` is left untouched and no session is opened.
  if (frvtools::id_value(key.teamid) == 0 || frvtools::id_value(key.egid) == 0) return true;  // no member yet: all zeros
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(0);
    vs_teamtlninfo_get_arg_t arg = key;
    read_into<vs_teamtlninfo_t>(read, [&](vs_teamtlninfo_t** o) { return session.telvo()->teamtlninfo_get(&arg, o); });
    session.end();
    return true;
  });
}

// Changing an existing member takes two calls. The first finds a difference and a filled read
// copy, removes the member and leaves `written` true. The second, made once both copies are equal,
// finds no difference but `written` set, and places the member. A new member, whose read copy is
// all zeros, is placed at once.
bool TeamTlnInfoApply::operator()(const vs_teamtlninfo_t& read, const vs_teamtlninfo_t& edited) {
  return frvtools::reported(trace_channel(), 0, [&] {
    const unsigned timeout = FrvEstimateTimeoutVal(edited.teamtlntyp, TELVOOP_2, edited.anz_teamrnr);
    const bool changed = Ferovan::differs(read, edited);
    // A member already removed (its read copy holds the removal) is not removed again.
    const bool removal = changed && (edited.teamtlntyp == VS_TEAMTLNTYP_NONE || !all_zero(read));
    bool result = true;
    auto place = [&] {
      frvtools::TelvoSession session(timeout);
      vs_teamtlninfo_t record = edited;
      written = call_unread<vs_bool_t>([&](vs_bool_t** o) { return session.telvo()->teamtlninfo_set(&record, o); });
      session.end();
      result = written;
    };
    if (removal) {
      frvtools::TelvoSession session(0);
      vs_teamtlninfo_arg_t arg{edited, vs_bool_true};
      written = call_unread<vs_bool_t>([&](vs_bool_t** o) { return session.telvo()->teamtlninfo_unset(&arg, o); });
      session.end();
      result = written;
      // A plain removal has no second half; with `written` still true the next call would place
      // the member again.
      if (edited.teamtlntyp == VS_TEAMTLNTYP_NONE) written = false;
    } else if (changed) {
      place();  // a new member
    } else if (written) {
      place();  // the second half of a move
    }
    return result;
  });
}

// Appends the matches to `read` without clearing it first. The filter is copied because the call
// takes a non-const pointer to it.
bool EgInfoSeqInit::operator()(const vs_egsearchfilter_t& filter, std::vector<vs_eginfo_t>& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(0);
    telvo::ITelvo* t = session.telvo();
    vs_egsearchfilter_t f = filter;
    collect<vs_egsearchinfolistinfo_t>(
        read, [&](vs_cookie_t** out) { return t->egsearch_begin(&f, out); },
        [&](vs_cookie_t* c, vs_egsearchinfolistinfo_t** out) {
          vs_egsearch_next_arg_t arg{*c, kSearchBatch};
          return t->egsearch_next(&arg, out);
        },
        [&](vs_cookie_t* c) {
          // The answer of the end call is freed unread; only its result code is passed on to the
          // search.
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->egsearch_end(c, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    session.end();
    return true;
  });
}

bool TeamRNRInfoSeqInit::operator()(const vs_teamrnrsearchfilter_t& filter, std::vector<vs_teamrnrinfo_t>& read) const {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::TelvoSession session(0);
    telvo::ITelvo* t = session.telvo();
    vs_teamrnrsearchfilter_t f = filter;
    collect<vs_teamrnrsearchinfolistinfo_t>(
        read, [&](vs_cookie_t** out) { return t->teamrnrsearch_begin(&f, out); },
        [&](vs_cookie_t* c, vs_teamrnrsearchinfolistinfo_t** out) {
          vs_teamrnrsearch_next_arg_t arg{*c, kSearchBatch};
          return t->teamrnrsearch_next(&arg, out);
        },
        [&](vs_cookie_t* c) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->teamrnrsearch_end(c, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    session.end();
    return true;
  });
}

// Brings the stored list in line with `edited`: removals and renames first, additions afterwards.
// `read` follows each successful write, so a repeated call sends only what failed. From {10 A, 11
// B} to {10 C, 12 D}, it renames 10, removes 11 and adds 12.
bool TeamRNRInfoSeqApply::operator()(std::vector<vs_teamrnrinfo_t>& read, std::vector<vs_teamrnrinfo_t>& edited,
                                     const vs_teamrnrsearchfilter_t*) const {
  bool all = true;
  auto in = [](std::vector<vs_teamrnrinfo_t>& list, const vs_teamrnrinfo_t& r) {
    return std::find_if(list.begin(), list.end(), [&](const vs_teamrnrinfo_t& x) { return same_number(x, r); });
  };
  auto write = [&](unsigned timeout, auto&& call) {
    // Each write has its own session and error report, so one failure does not stop the following
    // ones; `all` remembers it for the return value.
    const bool ok = frvtools::reported(trace_channel(), 0, [&] {
      frvtools::TelvoSession session(timeout);
      call_unread<vs_bool_t>([&](vs_bool_t** o) { return call(session.telvo(), o); });
      session.end();
      return true;
    });
    all = all && ok;
    return ok;
  };
  for (auto r = read.begin(); r != read.end();) {
    const auto e = in(edited, *r);
    if (e == edited.end()) {
      vs_teamrnrinfo_arg_t arg{*r, vs_bool_true};
      if (write(0, [&](telvo::ITelvo* t, vs_bool_t** o) { return t->teamrnrinfo_unset(&arg, o); })) {
        // erase already returns the next element, so the increment at the end of the loop must be
        // skipped.
        r = read.erase(r);
        continue;
      }
    } else if (std::memcmp(&r->teamrnrname, &e->teamrnrname, sizeof r->teamrnrname) != 0) {
      vs_teamrnrinfo_t record = *e;
      if (write(kRenameTimeoutMs, [&](telvo::ITelvo* t, vs_bool_t** o) { return t->teamrnrinfo_set(&record, o); }))
        *r = *e;
    }
    ++r;
  }
  for (const vs_teamrnrinfo_t& e : edited) {
    // Added numbers go into `read` at once, so a number that occurs twice in `edited` is written
    // only once.
    if (in(read, e) != read.end()) continue;
    vs_teamrnrinfo_t record = e;
    if (write(0, [&](telvo::ITelvo* t, vs_bool_t** o) { return t->teamrnrinfo_set(&record, o); })) read.push_back(e);
  }
  return all;
}

}  // namespace frvteamdlg
