/*
 * Runs the modal editing of one parallel-ringing group and moves its data to and from the
 * telephone service. SetSasId chooses the group, with a zero id for a new one; DoModal shows the
 * sheet, and GetSasInfo then hands back the stored record. The bindings for group, members and
 * second numbers belong to the dialog object and are shared by reference with the sheet and its
 * pages, which only change the edited values. When the sheet is applied, WriteAll stores the group
 * before anything that depends on it. The policies do the service calls, each in sessions of its
 * own.
 */
#include "ringgroupdlg.h"
#include "ferovan/dialog_class.h"
#include "sheet.h"

#include <telvoidl/telvo_interfaces.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ferovan/folder_icons.h"
#include "frvringgroupdlg_res.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvringgroupdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvtools::TelvoSession;

const ui::ModuleResources& module_resources() { return frvringgroupdlg_resources(); }

namespace {

// The channel a policy's service error is traced on (shown without an owner, answering false).
platform::TraceChannel RinggroupChannel() {
  static const platform::TraceChannel channel = platform::trace_register("frvringgroupdlg");
  return channel;
}

using frvtools::take_block;

// Frees the answer before checking the result, so a failed call does not lose the block. The
// flag's value is not used.
void Done(HRESULT hr, vs_bool_t*& out) {  // `out` is read after the call that fills it
  com::CoTaskMemFree(out);
  frvtools::check_call(hr);
}

// Throws instead of returning null, so callers can use the result directly. The returned pointer
// keeps the interface alive for the length of the calling expression.
com::ComPtr<telvo::ITelvo5> Telvo5(const TelvoSession& session) {
  auto t5 = session.as<telvo::ITelvo5>();
  if (!t5) throw com::ComError(com::E_NOINTERFACE);
  return t5;
}

// Compares field by field, so padding inside the record cannot make equal members look changed.
// Numbers compare by value: "a1" equals "A1".
bool SameMember(const vs_sastlninfo_t& a, const vs_sastlninfo_t& b) {
  return std::memcmp(&a.sasid, &b.sasid, sizeof a.sasid) == 0 && a.pos == b.pos && a.oldpos == b.oldpos &&
         HexValue(a.tlnrnr) == HexValue(b.tlnrnr) && std::memcmp(a.tlnname.tlnname, b.tlnname.tlnname, 16) == 0 &&
         a.sastlntyp == b.sastlntyp && a.hs == b.hs;
}

}  // namespace

// ---- helpers

unsigned HexValue(const vs_tlnrnr_t& number) {
  // Reads hex digits up to the first other character or the end of the field: "2A" gives 2 * 16 +
  // 10 = 42, an empty number 0. Used for ordering and comparing, where it puts "9" (9) before "10"
  // (16), which a text comparison would not.
  unsigned value = 0;
  for (size_t i = 0; i < sizeof number.tlnrnr; ++i) {
    const char c = number.tlnrnr[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

vs_sastlntyp_t MemberTypeOf(vs_egtyp_t type, vs_egtyphw_t hardware) {
  // A known hardware code decides alone; the general device type counts only when the hardware
  // code is 0.
  if (hardware != 0) {
    switch (hardware) {
      case VS_EGTYPHW_YR13: return VS_SASTLNTYP_YR13;
      case VS_EGTYPHW_YR15: return VS_SASTLNTYP_YR15;
      case VS_EGTYPHW_YW16: return VS_SASTLNTYP_YW16;
      case VS_EGTYPHW_YR52: return VS_SASTLNTYP_YR52;
      case VS_EGTYPHW_YW54: return VS_SASTLNTYP_YW54;
      case VS_EGTYPHW_YW56: return VS_SASTLNTYP_YW56;
      case VS_EGTYPHW_YW56_IP: return VS_SASTLNTYP_YW56_IP;
      case VS_EGTYPHW_YW54_IP: return VS_SASTLNTYP_YW54_IP;
      case VS_EGTYPHW_PP: return VS_SASTLNTYP_PP;
      case VS_EGTYPHW_PP_GAP: return VS_SASTLNTYP_PP_GAP;
      case VS_EGTYPHW_QZ42: return VS_SASTLNTYP_PP_QZ42;
      case VS_EGTYPHW_QZ44: return VS_SASTLNTYP_PP_QZ44;
      case VS_EGTYPHW_QZ_IPC: return VS_SASTLNTYP_QZ_IPC;
      case VS_EGTYPHW_QZ56_IPC: return VS_SASTLNTYP_QZ56_IPC;
      case VS_EGTYPHW_QZ_CIP_DEV: return VS_SASTLNTYP_QZ_CIP_DEV;
      case VS_EGTYPHW_QZ32: return VS_SASTLNTYP_QZ32;
      case VS_EGTYPHW_QZ34: return VS_SASTLNTYP_QZ34;
      case VS_EGTYPHW_QZ36: return VS_SASTLNTYP_QZ36;
      case VS_EGTYPHW_QZ34_IP: return VS_SASTLNTYP_QZ34_IP;
      case VS_EGTYPHW_QZ36_IP: return VS_SASTLNTYP_QZ36_IP;
      // An unlisted hardware code ends here as NONE and does not fall back to the device type.
      default: return VS_SASTLNTYP_NONE;
    }
  }
  switch (type) {
    case VS_EGTYP_KEYTEL:
    case VS_EGTYP_KEYTEL_IP: return VS_SASTLNTYP_KEYTEL;
    case VS_EGTYP_PP_STIMULUS: return VS_SASTLNTYP_PP;
    case VS_EGTYP_PP_GAP: return VS_SASTLNTYP_PP_GAP;
    case VS_EGTYP_PP_CAP: return VS_SASTLNTYP_PP_CAP;
    case VS_EGTYP_PP_CAP_PLUS: return VS_SASTLNTYP_PP_CAP_PLUS;
    // The three analogue types become one member type, the one Add counts against its analogue
    // limit.
    case VS_EGTYP_ANALOG:
    case VS_EGTYP_ANALOG_B:
    case VS_EGTYP_ANALOG_C: return VS_SASTLNTYP_AB;
    case VS_EGTYP_PARALLEL_SW: return VS_SASTLNTYP_PAR;
    case VS_EGTYP_PP_QZ42: return VS_SASTLNTYP_PP_QZ42;
    case VS_EGTYP_PP_QZ44: return VS_SASTLNTYP_PP_QZ44;
    default: return VS_SASTLNTYP_NONE;
  }
}

void InsertAtPosition(MemberList& members, vs_sastlninfo_t member) {
  // The index below is taken from the position, so the list must be in position order first,
  // whatever column it was sorted by.
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
  // Position 0 is taken as the front. Anything past the end is appended and numbered size + 1.
  const size_t pos = member.pos == 0 ? 1 : member.pos;
  if (pos > members.size()) {
    member.pos = static_cast<u_int>(members.size() + 1);
    members.push_back(member);
    return;
  }
  member.pos = static_cast<u_int>(pos);
  auto at = members.insert(members.begin() + static_cast<std::ptrdiff_t>(pos - 1), member);
  // Starts after the new member and moves the rest up by one: inserting at 2 into 1, 2, 3 turns
  // the old 2 and 3 into 3 and 4.
  for (++at; at != members.end(); ++at) at->pos += 1;
}

// ---- policies

bool SasInfo2Init::operator()(const vs_id_t& id, vs_sasinfo2_t& read) const {
  return frvtools::reported(RinggroupChannel(), 0, [&] {
    TelvoSession session;
    auto t5 = Telvo5(session);
    vs_sasinfo2_t* out = nullptr;
    const vs_id_t zero{};
    // A zero id stands for a group not yet stored, so the service is asked for a default record of
    // the "next free" type instead.
    if (std::memcmp(&id, &zero, sizeof id) != 0)
      read = take_block(t5->sasinfo2_get(id, &out), out);
    else
      read = take_block(t5->sasinfo2_default(VS_SASTYP_MFREI, &out), out);
    session.end();
    return true;
  });
}

bool SasInfo2Apply::operator()(vs_sasinfo2_t& read, vs_sasinfo2_t& edited) const {
  return frvtools::reported(RinggroupChannel(), 0, [&] {
    // The create step returns the record as the service made it, including its new id, which
    // WriteAll later copies into the members. The service calls take a non-const pointer, so both
    // steps pass a copy.
    return Ferovan::create_then_set(
        read, edited, &vs_sasinfo2_t::sasid,
        [](const vs_sasinfo2_t& record) -> std::optional<vs_sasinfo2_t> {
          TelvoSession session;
          vs_sasinfo2_t asked = record, *out = nullptr;
          const vs_sasinfo2_t made = take_block(Telvo5(session)->sas2_create(&asked, &out), out);
          session.end();
          return made;
        },
        [](const vs_sasinfo2_t& record) {
          TelvoSession session;
          vs_sasinfo2_t asked = record;
          vs_bool_t* out = nullptr;
          Done(Telvo5(session)->sasinfo2_set(&asked, &out), out);
          session.end();
          return true;
        });
  });
}

bool SasTlnInfoVectorInit::operator()(const vs_id_t& id, MemberList& read) const {
  return frvtools::reported(RinggroupChannel(), 0, [&] {
    TelvoSession session;
    vs_sastlninfolist_t* out = nullptr;
    const HRESULT hr = session.telvo()->sastlninfolist_get(id, &out);
    // There are two blocks to free: this owner releases the list header, and the member array
    // inside it is freed by hand once copied. Both happen before the result is checked.
    auto owned = frvtools::own_block(out);
    if (out) {
      read.assign(out->vs_sastlninfolist_t_val, out->vs_sastlninfolist_t_val + out->vs_sastlninfolist_t_len);
      com::CoTaskMemFree(out->vs_sastlninfolist_t_val);
    }
    frvtools::check_call(hr);
    // A success without a list counts as an error here, so a missing answer is not mistaken for a
    // group without members.
    if (!out) throw com::ComError(com::E_POINTER);
    session.end();
    return true;
  });
}

bool SasTlnInfoVectorApply::operator()(const MemberList& read, const MemberList& edited, const vs_id_t*) const {
  // Equal lists in the same order need no session and no writes.
  if (read.size() == edited.size() && std::equal(read.begin(), read.end(), edited.begin(), SameMember)) return true;
  return frvtools::reported(RinggroupChannel(), 0, [&] {
    TelvoSession session;
    // A changed list is replaced as a whole: the members read before are erased from last to
    // first, then the edited ones are stored.
    for (auto it = read.rbegin(); it != read.rend(); ++it) {
      vs_sastlninfo_t member = *it;
      vs_bool_t* out = nullptr;
      Done(session.telvo()->sastlninfo_erase(&member, &out), out);
    }
    u_int n = 0;
    for (vs_sastlninfo_t member : edited) {
      // The place in the edited list decides the stored position, not the pos a member carries:
      // entries with 3, 1, 2 are stored as 1, 2, 3.
      member.pos = ++n;
      member.oldpos = 0;
      vs_sastlninfo_t* out = nullptr;
      take_block(session.telvo()->sastlninfo_set(&member, &out), out);
    }
    session.end();
    return true;
  });
}

// ---- the sheet

CSasParallelSheet::CSasParallelSheet(vs_id_t key, GroupBinding& group, MemberBinding& members, SecondBinding& seconds)
    : PropertySheet(Text(IDS_TITLE) + frvtools::record_text(group.Get(true)->sasrnr.tlnrnr)), key(key), group(group), members(members), seconds(seconds) {
  set_help_button(false);
  // Both pages keep a reference to this sheet and reach the bindings through it.
  add_page(MakeGeneralPage(*this));
  add_page(MakeFeaturePage(*this));
}

bool CSasParallelSheet::new_group() const {
  // WriteAll does not change key, so a group opened as new still counts as new when it is applied
  // a second time.
  const vs_id_t zero{};
  return std::memcmp(&key, &zero, sizeof key) == 0;
}

void CSasParallelSheet::SetTitle() { set_title(Text(IDS_TITLE) + frvtools::record_text(group.Get(true)->sasrnr.tlnrnr)); }

bool CSasParallelSheet::WriteAll() {
  if (!group.Apply()) return false;  // members of a group that was not stored have no id to go to
  // Set as soon as the group is stored, even if a later part fails, so DoModal can report the
  // change after a Cancel.
  wrote = true;
  // The result is kept for the end, so refused second numbers do not stop the members from being
  // written.
  const bool seconds_ok = seconds.Apply();
  if (new_group()) {
    MemberList list = *members.Get(true);
    // Members added to a new group were made before it had an id; they get the one the create step
    // returned.
    for (auto& m : list) m.sasid = group.Get(true)->sasid;
    members.Set(list);
  }
  // members.Apply() has to stand first: the other way round, a failure of the second numbers would
  // skip it.
  return members.Apply() && seconds_ok;
}

bool CSasParallelSheet::on_applied() {
  const bool ok = WriteAll();
  // Refreshed whatever the outcome, since the group's number may have changed.
  SetTitle();
  return ok;
}

// ---- the COM object

CSasParallelDialog::CSasParallelDialog()
    : group_(std::make_unique<GroupBinding>()),
      members_(std::make_unique<MemberBinding>()),
      seconds_(std::make_unique<SecondBinding>()) {}
// Deleting through unique_ptr needs the complete binding types, which are known at this point.
CSasParallelDialog::~CSasParallelDialog() = default;

HRESULT CSasParallelDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvSasParallelDialog>(this),
                         {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                        riid, ppv);
}

HRESULT CSasParallelDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CSasParallelDialog::SetSasId(vs_id_t id) {
  // Only remembered; the group is read in DoModal, so this has to be called before it.
  id_ = id;
  return S_OK;
}

HRESULT CSasParallelDialog::GetSasInfo(vs_sasinfo2_t** record) {
  // The caller owns the returned block and frees it with CoTaskMemFree. When memory runs out,
  // *record is left null.
  if (!record) return com::E_POINTER;
  *record = static_cast<vs_sasinfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_sasinfo2_t)));
  if (!*record) return com::E_OUTOFMEMORY;
  // What the system holds, not what was typed: after a failed write and Cancel the folder that
  // takes this record back shows the stored group (a write that went through is in it).
  **record = *group_->Get(false);
  return S_OK;
}

HRESULT CSasParallelDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  // The title names the group's number: the group is read before the sheet is made.
  const vs_id_t zero{};
  // The answer is not looked at here: the general page calls Init for the same id and closes the
  // sheet if that fails.
  if (std::memcmp(&id_, &zero, sizeof id_) != 0) group_->Init(id_, false);
  // The sheet lives only for this call, while the bindings stay with the object, so GetSasInfo can
  // still read the group afterwards.
  CSasParallelSheet sheet(id_, *group_, *members_, *seconds_);
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, sheet.wrote);
}

}  // namespace frvringgroupdlg
