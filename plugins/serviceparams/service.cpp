// The service calls of the folder and its sheets, each group in its own session of the current
// system.
#include <cstring>
#include <memory>

#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "serviceparams.h"

namespace frvserviceparams {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

namespace {

// Moves a list returned by the service into a vector: `list` is its length, `val` its task-memory
// block. The block is freed here and the pointer cleared, so the caller must not use any earlier
// copy of it.
template <class List, class Elem>
void TakeModems(List& list, Elem*& val, std::vector<vs_modemtyp_t>& out) {
  if (val) out.assign(val, val + list);
  com::CoTaskMemFree(val);
  val = nullptr;
}

}  // namespace

void Wipe(std::string& text) {
  // clear() alone would leave the characters in the buffer, and a plain memset could be dropped as
  // a dead store. The wipe has to come first, while size() still gives the length.
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

std::string FieldText(const void* field, size_t size) {
  const char* text = static_cast<const char*>(field);
  // A field filled to its last byte has no terminating zero, so the length is bounded by `size`:
  // four bytes "4321" give all four characters.
  return std::string(text, strnlen(text, size));
}

void SetField(void* field, size_t size, const std::string& text) {
  // Clearing first removes the rest of a longer old text: "12" in a 4-byte field leaves two digits
  // and two zeros. A text that fills the field gets no terminator, which FieldText allows for.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

ServiceParameters ReadServiceParameters() {
  ServiceParameters out;
  frvtools::TelvoSession session;
  // An empty pointer here selects the older call, whose smaller record is converted field by
  // field.
  if (com::ComPtr<ITelvo8> t8 = session.as<ITelvo8>()) {
    frvtools::TaskBlock<vs_serviceparameter2_t> got;
    check_call(t8->serviceparameter2_get(got.out()));
    out.record = got.get(com::E_POINTER);
    TakeModems(got->modemlist.vs_modemlist_t_len, got->modemlist.vs_modemlist_t_val, out.modems);
  } else {
    frvtools::TaskBlock<vs_serviceparameter_t> got;
    check_call(session.telvo()->serviceparameter_get(got.out()));
    const vs_serviceparameter_t& old = got.get(com::E_POINTER);
    out.record.pwneu = old.pwneu;
    out.record.betriebsarttele = old.betriebsarttele;
    out.record.srnr = old.srnr;
    out.record.activemodem = old.activemodem;
    out.record.timeout = old.timeout;
    // The old record supplies no value for these two, so they are marked undetermined rather than
    // off.
    out.record.rasallowed = VS_TRISTATE_INDETERMINATE;
    out.record.checkrnr = VS_TRISTATE_INDETERMINATE;
    vs_modemtyp_t* list = got->modemlist.vs_modemlist_t_val;
    com::CoTaskMemFree(list);  // the old list is not kept
    got->modemlist.vs_modemlist_t_val = nullptr;
  }
  // The record was copied with its list pointer, and that block has been freed by now. Clearing
  // the fields keeps a dangling pointer from leaving this function.
  out.record.modemlist = {};
  session.end();
  return out;
}

void WriteServiceParameters(const ServiceParameters& params) {
  frvtools::TelvoSession session;
  frvtools::TaskBlock<vs_bool_t> done;
  if (com::ComPtr<ITelvo8> t8 = session.as<ITelvo8>()) {
    vs_serviceparameter2_t record = params.record;
    // The call takes a pointer to a modifiable list, so it gets a local copy that lives until the
    // call has returned. An empty list goes out as length 0 with a null pointer.
    std::vector<vs_modemtyp_t> modems = params.modems;
    record.modemlist.vs_modemlist_t_len = static_cast<u_int>(modems.size());
    record.modemlist.vs_modemlist_t_val = modems.empty() ? nullptr : modems.data();
    check_call(t8->serviceparameter2_set(&record, done.out()));
  } else {
    // Zero-initialised, so the modem list goes out empty. Only the five fields the older record
    // shares are sent; `rasallowed`, `checkrnr` and `modems` are dropped.
    vs_serviceparameter_t old{};
    old.pwneu = params.record.pwneu;
    old.betriebsarttele = params.record.betriebsarttele;
    old.srnr = params.record.srnr;
    old.activemodem = params.record.activemodem;
    old.timeout = params.record.timeout;
    check_call(session.telvo()->serviceparameter_set(&old, done.out()));
  }
  session.end();
}

vs_lminfo_t ReadServiceCheck() {
  frvtools::TelvoSession session;
  vs_lm_t lm = VS_LM_SERVICEIDRNR_CHECK;
  frvtools::TaskBlock<vs_lminfo_t> got;
  check_call(session.telvo()->lminfo_get(&lm, got.out()));
  const vs_lminfo_t feature = got.get(com::E_POINTER);
  session.end();
  return feature;
}

void WriteFeature(const vs_lminfo_t& feature) {
  frvtools::TelvoSession session;
  // The call takes a non-const pointer, so it works on a copy and the caller's record stays
  // untouched.
  vs_lminfo_t copy = feature;
  frvtools::TaskBlock<vs_bool_t> done;
  check_call(session.telvo()->lminfo_set(&copy, done.out()));
  session.end();
}

unsigned ReadMaxDestinationLength() {
  frvtools::TelvoSession session;
  frvtools::TaskBlock<unsigned int> got;
  check_call(session.telvo()->sysparam_get(VS_SYSPARAM_MAX_ZIELRNR_LEN, got.out()));
  const unsigned value = got.get(com::E_POINTER);
  session.end();
  return value;
}

vs_servicernrinfovec_t ReadServiceNumbers() {
  frvtools::TelvoSession session;
  com::ComPtr<ITelvo2> t2 = frvtools::need_interface<ITelvo2>(session);
  frvtools::TaskBlock<vs_servicernrinfovec_t> got;
  check_call(t2->servicernrinfovec_get(got.out()));
  const vs_servicernrinfovec_t numbers = got.get(com::E_POINTER);
  session.end();
  return numbers;
}

void WriteServiceNumbers(const vs_servicernrinfovec_t& numbers) {
  frvtools::TelvoSession session;
  com::ComPtr<ITelvo2> t2 = frvtools::need_interface<ITelvo2>(session);
  vs_servicernrinfovec_t copy = numbers;
  frvtools::TaskBlock<vs_bool_t> done;
  check_call(t2->servicernrinfovec_set(&copy, done.out()));
  session.end();
}

void SetPassword(const std::string& password, vs_pwchoice_t which) {
  vs_pw_set_arg_t arg{};
  // A password longer than the field is cut to its size; a shorter one is padded with zeros.
  SetField(arg.pw.pwcrypted, sizeof arg.pw.pwcrypted, password);
  arg.whichpw = which;
  // Clears the argument on every way out, including an exception from the calls below. Being
  // declared before the session, it runs after the session object has been destroyed.
  struct WipeArg {
    vs_pw_set_arg_t& a;
    ~WipeArg() { explicit_bzero(&a, sizeof a); }
  } wipe{arg};
  frvtools::TelvoSession session;
  com::ComPtr<ITelvo2> t2 = frvtools::need_interface<ITelvo2>(session);
  frvtools::TaskBlock<vs_bool_t> done;
  check_call(t2->pw_set(&arg, done.out()));
  session.end();
}

vs_mdinfo_t ReadMessageDialer() {
  frvtools::TelvoSession session;
  com::ComPtr<ITelvo5> t5 = frvtools::need_interface<ITelvo5>(session);
  frvtools::TaskBlock<vs_mdinfo_t> got;
  check_call(t5->mdinfo_get(vs_id_t{}, got.out()));
  const vs_mdinfo_t record = got.get(com::E_POINTER);
  session.end();
  return record;
}

vs_mdinfo_t ReadMessageDialerDefault() {
  frvtools::TelvoSession session;
  com::ComPtr<ITelvo5> t5 = frvtools::need_interface<ITelvo5>(session);
  frvtools::TaskBlock<vs_mdinfo_t> got;
  check_call(t5->mdinfo_default(got.out()));
  const vs_mdinfo_t record = got.get(com::E_POINTER);
  session.end();
  return record;
}

void WriteMessageDialer(const vs_mdinfo_t& record, bool exists) {
  frvtools::TelvoSession session;
  com::ComPtr<ITelvo5> t5 = frvtools::need_interface<ITelvo5>(session);
  vs_mdinfo_t copy = record;
  frvtools::TaskBlock<vs_mdinfo_t> stored;
  // `exists` must tell whether the system already holds a message-dialer record: an existing one
  // is changed, otherwise one is created. Both calls hand back a record in `stored`.
  check_call(exists ? t5->mdinfo_set(&copy, stored.out()) : t5->md_create(&copy, stored.out()));
  explicit_bzero(&copy, sizeof copy);
  if (stored) explicit_bzero(stored.ptr(), sizeof *stored);
  session.end();
}

}  // namespace frvserviceparams
