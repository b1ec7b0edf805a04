/*
 * Reads and writes the records of the PIN-code application, choosing the interface and the record
 * form by the version the caller passes. Older forms are widened after reading and narrowed before
 * writing, so callers handle one shape only. Answers arrive in task memory, and a failed HRESULT
 * leaves as an exception through check_call. For the call number, what ReadAppNumber keeps in
 * `legacy` has to come back to WriteAppNumber.
 */
#include "service.h"

#include "frvtools/telvo_for.h"
#include "frvtools/service_calls.h"
#include "ui/host.h"

namespace frvaccesscodes {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

namespace {

// Asks the session's server for a later interface and throws when the lookup fails; callers check
// the version first.
template <class I>
com::ComPtr<I> Need(const frvtools::TelvoSession& session) {
  com::ComPtr<I> out;
  check_call(frvtools::TelvoFor<I>(session.telvo(), &out));
  return out;
}

// Frees the answer of a write and throws its failure. The answer is read after the call.
void Check(com::HRESULT hr, vs_bool_t*& answer) {
  // Freed before check_call can throw, so a failed write leaks no answer; CoTaskMemFree accepts
  // null.
  com::CoTaskMemFree(answer);
  answer = nullptr;
  check_call(hr);
}

}  // namespace

vs_apppinpar2_t ReadPinParameters(com::ULONG version) {
  platform::ui::WaitCursor wait;
  frvtools::TelvoSession session;
  if (version >= 5) {
    frvtools::TaskBlock<vs_apppinpar2_t> answer;
    check_call(Need<ITelvo5>(session)->apppinpar2_get(answer.out()));
    return answer.get();
  }
  frvtools::TaskBlock<vs_apppinpar_t> answer;
  check_call(session.telvo()->apppinpar_get(answer.out()));
  return WidenPinParameters(answer.get());
}

void WritePinParameters(com::ULONG version, const vs_apppinpar2_t& record) {
  platform::ui::WaitCursor wait;
  frvtools::TelvoSession session;
  vs_bool_t* ok = nullptr;
  if (version >= 5) {
    // The set call takes a pointer to non-const, hence a copy of the caller's record.
    vs_apppinpar2_t copy = record;
    const com::HRESULT hr = Need<ITelvo5>(session)->apppinpar2_set(&copy, &ok);
    Check(hr, ok);
  } else {
    vs_apppinpar_t narrow = NarrowPinParameters(record);
    const com::HRESULT hr = session.telvo()->apppinpar_set(&narrow, &ok);
    Check(hr, ok);
  }
}

AppNumber ReadAppNumber(com::ULONG version) {
  platform::ui::WaitCursor wait;
  frvtools::TelvoSession session;
  AppNumber out;
  vs_apppinrnr_t& r = out.record;
  if (version >= 3) {
    frvtools::TaskBlock<vs_apppinrnr_t> answer;
    check_call(Need<ITelvo3>(session)->apppinrnr_get(answer.out()));
    r = answer.get();
    // `legacy` stays zero here; WriteAppNumber does not use it from version 3 on.
    return out;
  }
  if (version == 2) {
    frvtools::TaskBlock<vs_apppinrnr2_t> answer;
    check_call(Need<ITelvo2>(session)->apppinrnr2_get(answer.out()));
    out.legacy = answer.get();
    r.mitbelegung = out.legacy.mitbelegung;
    r.belegung = out.legacy.belegung;
    r.belegungintern = out.legacy.belegungintern;
  } else {
    // The version 1 record has no occupancy fields to read, so `belegung` and its companions stay
    // zero in `out`.
    frvtools::TaskBlock<vs_apppinrnr1_t> answer;
    check_call(session.telvo()->apppinrnr1_get(answer.out()));
    out.legacy.apppinrnr1 = answer.get();
  }
  r.mitrnr = out.legacy.apppinrnr1.mitrnr;
  r.rnr = out.legacy.apppinrnr1.rnr;
  // Neither older form supplies a `faid`, so 1 is filled in; below version 3 it is not written
  // back.
  r.faid = 1;
  return out;
}

void WriteAppNumber(com::ULONG version, AppNumber& number) {
  platform::ui::WaitCursor wait;
  frvtools::TelvoSession session;
  vs_bool_t* ok = nullptr;
  const vs_apppinrnr_t& r = number.record;
  if (version >= 3) {
    vs_apppinrnr_t copy = r;
    const com::HRESULT hr = Need<ITelvo3>(session)->apppinrnr_set(&copy, &ok);
    Check(hr, ok);
    return;
  }
  // Works on the caller's own `legacy`, so `number` must come from ReadAppNumber of the same
  // version. The new values stay in it even if the call then fails.
  vs_apppinrnr2_t& legacy = number.legacy;
  legacy.apppinrnr1.applikation = 3;
  legacy.apppinrnr1.rnr = r.rnr;
  legacy.apppinrnr1.mitrnr = r.mitrnr;
  if (version == 2) {
    legacy.mitbelegung = r.mitbelegung;
    legacy.belegung = r.belegung;
    legacy.belegungintern = r.belegungintern;
    vs_apppinrnr2_t copy = legacy;
    const com::HRESULT hr = Need<ITelvo2>(session)->apppinrnr2_set(&copy, &ok);
    Check(hr, ok);
  } else {
    vs_apppinrnr1_t copy = legacy.apppinrnr1;
    const com::HRESULT hr = session.telvo()->apppinrnr1_set(&copy, &ok);
    Check(hr, ok);
  }
}

vs_geballg2_t ReadGeneralCharges(com::ULONG version) {
  platform::ui::WaitCursor wait;
  frvtools::TelvoSession session;
  return ReadGeneralCharges(session, version);
}

vs_geballg2_t ReadGeneralCharges(const frvtools::TelvoSession& session, com::ULONG version) {
  vs_geballg2_t out{};
  if (version == 1) {
    frvtools::TaskBlock<vs_geballg_t> answer;
    check_call(session.telvo()->geballg_get(answer.out()));
    // Relies on the old record having the same layout as the first bytes of the wider one. Fields
    // behind it are set by hand or stay zero from `out{}`.
    std::memcpy(&out, &answer.get(), sizeof(vs_geballg_t));
    out.egwaehrung = static_cast<vs_eg_waehrung_t>(0);
    out.genauigkeit = static_cast<vs_geb_genauigkeit_t>(1);
    return out;
  }
  frvtools::TaskBlock<vs_geballg2_t> answer;
  check_call(Need<ITelvo2>(session)->geballg2_get(answer.out()));
  return answer.get();
}

std::vector<vs_gebktodef_t> ReadStandardAccounts(bool defaults) {
  platform::ui::WaitCursor wait;
  frvtools::TelvoSession session;
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_gebktodeflist_t> list(nullptr);
  check_call(defaults ? session.telvo()->gebktostandardlist_default(&list.value)
                      : session.telvo()->gebktostandardlist_get(&list.value));
  std::vector<vs_gebktodef_t> out;
  // A null list or a null array gives an empty vector; the records are copied out before the guard
  // goes.
  if (list.value && list.value->vs_gebktodeflist_t_val)
    out.assign(list.value->vs_gebktodeflist_t_val, list.value->vs_gebktodeflist_t_val + list.value->vs_gebktodeflist_t_len);
  return out;
}

}  // namespace frvaccesscodes
