#include "service.h"

#include <cstring>

#include "ferovan/guards.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "macros.h"
#include "platform/trace.h"

namespace frvmacros {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

MacroRoad::MacroRoad(const frvtools::TelvoSession& session)
    : base(session.telvo()), v7(session.as<ITelvo7>()), v13(session.as<ITelvo13>()) {}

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
vs_appmakro3_t Record(const EGMakroEntry& entry, size_t limit) {
  vs_appmakro3_t r{};
  r.nr = RecordNumber(entry);
  const std::optional<std::string> text = EGMakroRecordText(entry, limit);
  if (!text || !frvtools::put_record_text(r.makro.makro, limit - 1, *text)) throw com::ComError(com::E_INVALIDARG);
  if (!frvtools::put_record_text(r.bezeichnung.bezeichnung, sizeof r.bezeichnung.bezeichnung,
                                 std::string_view(entry.szBezeichnung, strnlen(entry.szBezeichnung, kLabelLength))))
    throw com::ComError(com::E_INVALIDARG);
  return r;
}

template <class Old>
Old Narrow(const vs_appmakro3_t& r) {
  static_assert(sizeof(Old) <= sizeof r);
  Old old{};
  std::memcpy(&old, &r, sizeof old);
  old.makro[sizeof old.makro - 1] = 0;
  return old;
}

void Done(HRESULT hr, void* result) {
  com::CoTaskMemFree(result);
  check_call(hr);
}

}  // namespace

std::vector<EGMakroEntry> ReadMacros(const MacroRoad& road) {
  std::vector<EGMakroEntry> out;
  if (road.v13) {
    vs_appmakro3list_t* list = nullptr;
    check_call(road.v13->appmakro3list_get(&list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_appmakro3list_t> guard(list);
    if (!list) throw com::ComError(com::E_UNEXPECTED);
    for (u_int i = 0; i < list->vs_appmakro3list_t_len; ++i) {
      const vs_appmakro3_t& r = list->vs_appmakro3list_t_val[i];
      EGMakroEntry e = Parsed(r, r.makro.makro, sizeof r.makro.makro);
      PutField(e.szBezeichnung, frvtools::record_text(r.bezeichnung.bezeichnung, sizeof r.bezeichnung.bezeichnung)
                                    .substr(0, kLabelLength));
      out.push_back(e);
    }
  } else if (road.v7) {
    vs_appmakro2list_t* list = nullptr;
    check_call(road.v7->appmakro2list_get(&list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_appmakro2list_t> guard(list);
    if (!list) throw com::ComError(com::E_UNEXPECTED);
    for (u_int i = 0; i < list->vs_appmakro2list_t_len; ++i) {
      const vs_appmakro2_t& r = list->vs_appmakro2list_t_val[i];
      out.push_back(Parsed(r, r.makro, sizeof r.makro));
    }
  } else {
    if (!road.base) throw com::ComError(com::E_POINTER);
    vs_appmakrolist_t* list = nullptr;
    check_call(road.base->appmakrolist_get(&list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_appmakrolist_t> guard(list);
    if (!list) throw com::ComError(com::E_UNEXPECTED);
    for (u_int i = 0; i < list->vs_appmakrolist_t_len; ++i) {
      const vs_appmakro_t& r = list->vs_appmakrolist_t_val[i];
      out.push_back(Parsed(r, r.makro, sizeof r.makro));
    }
  }
  return out;
}

void WriteMacro(const MacroRoad& road, const EGMakroEntry& entry, bool create) {
  const size_t limit = road.v13 || road.v7 ? 256 : 113;
  vs_appmakro3_t r = Record(entry, limit);
  if (road.v13) {
    if (create) {
      vs_appmakro3_t* made = nullptr;
      Done(road.v13->appmakro3_create(&r, &made), made);
    } else {
      vs_bool_t* ok = nullptr;
      Done(road.v13->appmakro3_set(&r, &ok), ok);
    }
  } else if (road.v7) {
    vs_appmakro2_t r2 = Narrow<vs_appmakro2_t>(r);
    if (create) {
      vs_appmakro2_t* made = nullptr;
      Done(road.v7->appmakro2_create(&r2, &made), made);
    } else {
      vs_bool_t* ok = nullptr;
      Done(road.v7->appmakro2_set(&r2, &ok), ok);
    }
  } else {
    if (!road.base) throw com::ComError(com::E_POINTER);
    vs_appmakro_t r1 = Narrow<vs_appmakro_t>(r);
    if (create) {
      vs_appmakro_t* made = nullptr;
      Done(road.base->appmakro_create(&r1, &made), made);
    } else {
      vs_bool_t* ok = nullptr;
      Done(road.base->appmakro_set(&r1, &ok), ok);
    }
  }
}

void DeleteMacro(const MacroRoad& road, const EGMakroEntry& entry) {
  vs_bool_t* ok = nullptr;
  if (road.v13) {
    vs_appmakro3_t r{};
    r.nr = RecordNumber(entry);
    Done(road.v13->appmakro3_delete(&r, &ok), ok);
  } else if (road.v7) {
    vs_appmakro2_t r{};
    r.nr = RecordNumber(entry);
    Done(road.v7->appmakro2_delete(&r, &ok), ok);
  } else {
    if (!road.base) throw com::ComError(com::E_POINTER);
    vs_appmakro_t r{};
    r.nr = RecordNumber(entry);
    Done(road.base->appmakro_delete(&r, &ok), ok);
  }
}

uint32_t MaxMacros() {
  unsigned int value = 0;
  try {
    check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_APPMAKRO_VAL, &value));
  } catch (const com::ComError& e) {
    Report(e, 0);
    return 0;
  }
  return value;
}

com::ULONG InterfaceVersion() {
  com::ULONG version = 0;
  try {
    if (com::FAILED(FrvGetTelvoVersion(&version))) version = 0;
  } catch (const com::ComError& e) {
    platform::trace(trace_channel(), 1, "FrvGetTelvoVersion: %s", e.what());
    version = 0;
  }
  return version;
}

size_t MaxMacroLength() { return InterfaceVersion() < 7 ? 113 : 256; }

com::HRESULT Report(const com::ComError& e, platform::ui::Handle owner) {
  platform::trace(trace_channel(), 1, "%s", e.what());
  FrvReportError(owner, e);
  return e.error();
}

}  // namespace frvmacros
