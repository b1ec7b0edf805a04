/*
 * Reads, writes and deletes macro records through whichever of three record forms the server
 * supports. A caller builds a MacroRoad from its session, and WithFamily turns that road into a
 * Family whose member pointers name the matching calls. Reading goes from the server's list to
 * parsed entries; writing fills the widest record first and then narrows it to the family's own.
 * Failures travel as ComError, except in MaxMacros, which reports its failure and answers 0.
 */
#include "service.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "ferovan/guards.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "macros.h"
#include "platform/trace.h"

namespace frvmacros {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

// `base` is a plain pointer that holds no reference of its own, so a road is used only while its
// session lives.
MacroRoad::MacroRoad(const frvtools::TelvoSession& session)
    : base(session.telvo()), v7(session.as<ITelvo7>()), v13(session.as<ITelvo13>()) {}

// Both kinds share one number space in the records: event macro 5 becomes 1005 and so cannot hit
// terminal macro 5.
uint32_t RecordNumber(const EGMakroEntry& entry) { return entry.nr + (entry.bEvent ? kEventBase : 0); }

namespace {

template <class Record>
EGMakroEntry Parsed(const Record& r, const char* text, size_t width) {
  EGMakroEntry e;
  const std::string utf8 = frvtools::record_text(text, width);
  ParseEGMakro(e, r.nr, utf8);
  return e;
}

// The record of an entry in the 284-byte form; the older forms are its first bytes.
vs_appmakro3_t WholeRecord(const EGMakroEntry& entry, size_t limit) {
  vs_appmakro3_t r{};
  r.nr = RecordNumber(entry);
  // `limit` counts the terminator: 113 leaves 112 characters. A text that does not fit stops the
  // write here, before the server is called.
  const std::optional<std::string> text = EGMakroRecordText(entry, limit);
  if (!text || !frvtools::put_record_text(r.makro.makro, limit - 1, *text)) throw com::ComError(com::E_INVALIDARG);
  // The label is filled in for the older families too; Narrow drops it, because their records end
  // before it.
  if (!frvtools::put_record_text(r.bezeichnung.bezeichnung, sizeof r.bezeichnung.bezeichnung,
                                 std::string_view(entry.szBezeichnung, strnlen(entry.szBezeichnung, kLabelLength))))
    throw com::ComError(com::E_INVALIDARG);
  return r;
}

template <class Old>
Old Narrow(const vs_appmakro3_t& r) {
  // Narrow copies raw bytes, so an older record must be no larger than the whole one and must
  // match its beginning.
  static_assert(sizeof(Old) <= sizeof r);
  if constexpr (std::is_same_v<Old, vs_appmakro3_t>) return r;
  Old old{};
  std::memcpy(&old, &r, sizeof old);
  if constexpr (!std::is_same_v<Old, vs_appmakro3_t>) old.makro[sizeof old.makro - 1] = 0;
  return old;
}

// Frees a call's result block, then throws its failure.
void Done(HRESULT hr, void* result) {
  // The order matters: check_call leaves by exception, and a free placed after it would be skipped
  // on failure.
  com::CoTaskMemFree(result);
  check_call(hr);
}

// The field may be full and without a terminator, hence the bounded length. Records of the older
// families take the template below, whose empty label leaves the entry's label untouched.
std::string_view Label(const vs_appmakro3_t& r) {
  return {r.bezeichnung.bezeichnung, strnlen(r.bezeichnung.bezeichnung, sizeof r.bezeichnung.bezeichnung)};
}
template <class Record>
std::string_view Label(const Record&) {
  return {};
}
const char* TextOf(const vs_appmakro3_t& r) { return r.makro.makro; }
size_t TextWidth(const vs_appmakro3_t& r) { return sizeof r.makro.makro; }
template <class Record>
const char* TextOf(const Record& r) {
  return r.makro;
}
template <class Record>
size_t TextWidth(const Record& r) {
  return sizeof r.makro;
}

// One record family: its list read into entries, its set or create and its delete.
template <class I, class Record, class List>
struct Family {
  // Member pointers let one set of bodies serve three interfaces whose calls differ in name and
  // record type.
  I* server;
  HRESULT (I::*list)(List**);
  u_int List::*len;
  Record* List::*val;
  HRESULT (I::*set)(Record*, vs_bool_t**);
  HRESULT (I::*create)(Record*, Record**);
  HRESULT (I::*erase)(Record*, vs_bool_t**);

  void Read(std::vector<EGMakroEntry>& out) const {
    List* answer = nullptr;
    check_call((server->*list)(&answer));
    Ferovan::CAutoCoTaskMemFreeVarArray<List> guard(answer);
    // A call that succeeds without a list counts as a failure, so an empty result means that the
    // system holds no macros.
    if (!answer) throw com::ComError(com::E_UNEXPECTED);
    for (u_int i = 0; i < answer->*len; ++i) {
      const Record& r = (answer->*val)[i];
      EGMakroEntry e = Parsed(r, TextOf(r), TextWidth(r));
      const std::string_view label = Label(r);
      if (!label.empty()) PutField(e.szBezeichnung, frvtools::record_text(label.data(), label.size()));
      out.push_back(e);
    }
  }
  void Write(const vs_appmakro3_t& whole, bool make) const {
    Record r = Narrow<Record>(whole);
    if (make) {
      Record* made = nullptr;
      const HRESULT hr = (server->*create)(&r, &made);
      Done(hr, made);
    } else {
      vs_bool_t* ok = nullptr;
      const HRESULT hr = (server->*set)(&r, &ok);
      Done(hr, ok);
    }
  }
  void Delete(uint32_t nr) const {
    Record r{};
    // The number alone names the record to delete; the other fields stay zero.
    r.nr = nr;
    vs_bool_t* ok = nullptr;
    const HRESULT hr = (server->*erase)(&r, &ok);
    Done(hr, ok);
  }
};

// Runs `body` with the newest family the road offers.
template <class Body>
void WithFamily(const MacroRoad& road, Body&& body) {
  if (road.v13) {
    body(Family<ITelvo13, vs_appmakro3_t, vs_appmakro3list_t>{
        road.v13.get(), &ITelvo13::appmakro3list_get, &vs_appmakro3list_t::vs_appmakro3list_t_len,
        &vs_appmakro3list_t::vs_appmakro3list_t_val, &ITelvo13::appmakro3_set, &ITelvo13::appmakro3_create,
        &ITelvo13::appmakro3_delete});
  } else if (road.v7) {
    body(Family<ITelvo7, vs_appmakro2_t, vs_appmakro2list_t>{
        road.v7.get(), &ITelvo7::appmakro2list_get, &vs_appmakro2list_t::vs_appmakro2list_t_len,
        &vs_appmakro2list_t::vs_appmakro2list_t_val, &ITelvo7::appmakro2_set, &ITelvo7::appmakro2_create,
        &ITelvo7::appmakro2_delete});
  } else {
    if (!road.base) throw com::ComError(com::E_POINTER);
    body(Family<ITelvo, vs_appmakro_t, vs_appmakrolist_t>{
        road.base, &ITelvo::appmakrolist_get, &vs_appmakrolist_t::vs_appmakrolist_t_len,
        &vs_appmakrolist_t::vs_appmakrolist_t_val, &ITelvo::appmakro_set, &ITelvo::appmakro_create,
        &ITelvo::appmakro_delete});
  }
}

}  // namespace

std::vector<EGMakroEntry> ReadMacros(const MacroRoad& road) {
  std::vector<EGMakroEntry> out;
  WithFamily(road, [&](const auto& family) { family.Read(out); });
  return out;
}

void WriteMacro(const MacroRoad& road, const EGMakroEntry& entry, bool create) {
  // The limit must follow the same choice as WithFamily: a text of 200 characters fits families 13
  // and 7 but is refused for the base one.
  const vs_appmakro3_t whole = WholeRecord(entry, road.v13 || road.v7 ? 256 : 113);
  WithFamily(road, [&](const auto& family) { family.Write(whole, create); });
}

void DeleteMacro(const MacroRoad& road, const EGMakroEntry& entry) {
  WithFamily(road, [&](const auto& family) { family.Delete(RecordNumber(entry)); });
}

uint32_t MaxMacros() {
  unsigned int value = 0;
  try {
    check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_APPMAKRO_VAL, &value));
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return 0;
  }
  return value;
}

size_t MaxMacroLength() { return frvtools::telvo_version_or(0) < 7 ? 113 : 256; }

}  // namespace frvmacros
