// The wizard's General and occupancy-code pages.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frvtools/addresses.h"
#include "frvtools/codes.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "wizard.h"

namespace frvpeerassist {

namespace com = platform::com;
namespace ui = platform::ui;
using frvpeerdlg::QsigipEntry;
using frvtools::check_call;

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Str(int id) { return ui::load_string(Module(), id); }
int Message(ui::Handle owner, int text, int caption, unsigned mb) {
  return ui::message_box(owner, Str(text), Str(caption), mb);
}

// Record fields are fixed-width and may fill their whole width without a terminator, so the read
// stops at the first zero or after N characters, whichever comes first.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Counterpart of FieldText: the rest of the field is zeroed and longer text is cut at N bytes, so
// a full-width value has no terminator. The field is cleared before the copy, so text must not be
// a view into that same field.
template <size_t N>
void StoreText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}
std::string u(unsigned v) { return std::to_string(v); }
// Empty or non-numeric text gives 0, since strtoul reports no error here.
unsigned Number(const std::string& text) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)); }

// The ports offered when the system's candidates cannot be read.
const unsigned kFallbackPorts[] = {10000, 10005, 10010, 10015, 10020, 10025, 10030, 10035, 10040, 10045};

unsigned NameLimit() {
  unsigned n = 16;
  try {
    com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_QSIGIPNAME_LEN, &n));
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    // The failed call may have changed n, so the default is set again.
    n = 16;
  }
  return n;
}

// Wraps converters that write into a caller's buffer. The buffer starts zeroed, so a converter
// that writes nothing gives an empty string, which callers test before selecting a row.
template <class T>
std::string TextOf(char* (*to_text)(char*, size_t, T), T value) {
  char buf[200] = {};
  to_text(buf, sizeof buf, value);
  return buf;
}

void SetAddress(ui::Window& page, int id, const vs_ipaddr_t& address) {
  const uint32_t a = FrvParseIPAddress(address);
  page.set_address(id, {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)});
}

}  // namespace

// ---- General

CQsigipWizAllgPage::CQsigipWizAllgPage(QsigipEntry* entry) : PropertyPage(Module(), IDD_GENERAL, Str(IDS_CAPTION)), entry_(entry) {
  name_ = FieldText(entry_->info.name.qsigipname);
  // Kept so that the reset button can bring back the partner port the wizard started with, after
  // the record itself has been overwritten.
  ref_partner_port_ = entry_->info.partner_portnr;
}

// Works in two passes: the candidates come through ITelvo6, or else ITelvo2, and ITelvo5 then
// supplies the record that decides which of them stay. Without ITelvo5 nothing is kept. False
// means either an error, already reported, or an empty result.
bool CQsigipWizAllgPage::CollectModules() {
  modules_.clear();
  try {
    frvtools::TelvoSession session;
    std::vector<vs_bg_t> all;
    // Copies the entries and frees both the array and its header. It runs before check_call at
    // both places, because check_call may throw and the list would then leak.
    auto take = [&](vs_bglist_t* list) {
      if (!list) return;
      for (u_int i = 0; i < list->vs_bglist_t_len; ++i) all.push_back(list->vs_bglist_t_val[i]);
      com::CoTaskMemFree(list->vs_bglist_t_val);
      com::CoTaskMemFree(list);
    };
    if (auto t6 = session.as<telvo::ITelvo6>()) {
      vs_bglist_t* list = nullptr;
      const com::HRESULT hr = t6->bglist_get_cand(vs_bgmask_cand_t{{}, 2}, &list);
      take(list);
      check_call(hr);
    } else if (auto t2 = session.as<telvo::ITelvo2>()) {
      vs_bglist_t* list = nullptr;
      const com::HRESULT hr = t2->bglist_get(0x202003, &list);
      take(list);
      check_call(hr);
    }
    // Only modules with VoIP: the module's own record says so.
    if (auto t5 = session.as<telvo::ITelvo5>()) {
      for (const vs_bg_t& bg : all) {
        static const vs_id_t zero{};
        if (std::memcmp(&bg.bgid, &zero, sizeof zero) == 0) continue;
        vs_sbginfo3_t* info = nullptr;
        const com::HRESULT hr = t5->sbginfo3_get(bg.bgid, &info);
        // Bit 0 of sbgflags marks a module to keep, and its address is copied out of info before
        // info is freed. The free comes before check_call for the same reason as above;
        // CoTaskMemFree accepts null.
        if (com::SUCCEEDED(hr) && info && (info->sbgflags & 1))
          modules_.push_back(VoipModule{bg, info->sbgipinfo2.voipinfo.ipaddr});
        com::CoTaskMemFree(info);
        check_call(hr);
      }
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
  return !modules_.empty();
}

// Refills a port list for one module; kontext is 2 for the own port and 4 for the partner's. The
// old text is cleared first, and nothing is selected here, so the caller has to choose a row
// afterwards.
void CQsigipWizAllgPage::FillPorts(int id, unsigned kontext, const vs_id_t& bgid) {
  ui::Control& c = ctl(id);
  set_text(id, "");
  c.reset_content();
  try {
    frvtools::TelvoSession session;
    auto t5 = session.as<telvo::ITelvo5>();
    // Thrown as a ComError so that a missing interface takes the same path as a failed call: it is
    // reported and the fallback ports are offered.
    if (!t5) throw com::ComError(com::E_NOINTERFACE);
    vs_portaddrlist_get_cand_arg_t arg{kontext, bgid};
    vs_ulist_t* list = nullptr;
    const com::HRESULT hr = t5->portaddrlist_get_cand(&arg, &list);
    std::vector<unsigned> ports;
    if (list) {
      ports.assign(list->vs_ulist_t_val, list->vs_ulist_t_val + list->vs_ulist_t_len);
      com::CoTaskMemFree(list->vs_ulist_t_val);
      com::CoTaskMemFree(list);
    }
    check_call(hr);
    session.end();
    for (unsigned p : ports) c.add_string(u(p));
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    c.reset_content();
    for (unsigned p : kFallbackPorts) c.add_string(u(p));
  }
}

// Makes the first port both the selection and the reference value. on_command compares later
// choices with ref_port_ and returns to it when the user declines. With an empty list ref_port_
// keeps its value.
void CQsigipWizAllgPage::SelectFirstPort() {
  if (ctl(IDC_PORT).items.empty()) return;
  set_cur_sel(IDC_PORT, 0);
  ref_port_ = Number(text(IDC_PORT));
}

bool CQsigipWizAllgPage::on_set_active() {
  // While loading_ is set, on_command ignores notifications, so filling the controls does not
  // count as user input. Every way out of this method has to clear it again.
  loading_ = true;
  const vs_qsigipinfo3_t& r = entry_->info;
  if (r.bg_ipaddr.ipaddr[0]) SetAddress(*this, IDC_MODULE_IP, r.bg_ipaddr);
  if (r.partner_ipaddr.ipaddr[0]) SetAddress(*this, IDC_PARTNER_IP, r.partner_ipaddr);
  if (!initialised_) {
    limit_text(IDC_NAME, NameLimit());
    if (!CollectModules()) {
      if (modules_.empty()) Message(handle(), IDS_NO_VOIP, IDS_NO_VOIP_CAPTION, ui::MB_OK);
      loading_ = false;
      sheet()->end_sheet(ui::IDCANCEL);
      return false;
    }
    ui::Control& list = ctl(IDC_MODULE);
    list.reset_content();
    // Rows are added in the order of modules_, because do_data_exchange and on_command use the
    // selected row as an index into that vector. Frame 1, slot 5 reads "(Frame:1/Slot:5)" after
    // the type text, followed by the address.
    for (const VoipModule& m : modules_) {
      char line[320];
      std::snprintf(line, sizeof line, "%s (Frame:%u/Slot:%u), %s", TextOf(FrvGetStringFromBgtyp, m.bg.typ).c_str(),
                    m.bg.r, m.bg.e, FieldText(m.ip.ipaddr).c_str());
      list.add_string(line);
    }
    // The first line is shown whatever module the record holds; the ports follow the record's.
    set_cur_sel(IDC_MODULE, 0);
    FillPorts(IDC_PORT, 2, r.bg.bgid);
  }
  SelectFirstPort();
  if (!initialised_) FillPorts(IDC_PARTNER_PORT, 4, r.bg.bgid);
  // Looked up from the record on each activation, so a partner port saved when the page was left
  // is selected again.
  set_cur_sel(IDC_PARTNER_PORT, ctl(IDC_PARTNER_PORT).find_string_exact(u(r.partner_portnr)));
  sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  initialised_ = true;
  loading_ = false;
  return true;
}

// Loading moves just the name, since on_set_active fills the other controls. Saving reads the
// controls into the shared record that the later pages use.
void CQsigipWizAllgPage::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_NAME, name_);
  if (!dx.saving()) return;
  dx.max_chars(IDC_NAME, name_, NameLimit());
  vs_qsigipinfo3_t& r = entry_->info;
  const int sel = cur_sel(IDC_MODULE);
  // Without a valid selection the record keeps its module. Module and address are replaced
  // together so that they stay a matching pair.
  if (sel >= 0 && static_cast<size_t>(sel) < modules_.size()) {
    r.bg = modules_[static_cast<size_t>(sel)].bg;
    r.bg_ipaddr = modules_[static_cast<size_t>(sel)].ip;
  }
  r.portnr = Number(text(IDC_PORT));
  r.partner_portnr = Number(text(IDC_PARTNER_PORT));
  const uint32_t a = ctl(IDC_PARTNER_IP).address();
  char ip[20];
  std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  StoreText(r.partner_ipaddr.ipaddr, ip);
  StoreText(r.name.qsigipname, name_);
}

bool CQsigipWizAllgPage::on_command(int id, unsigned code) {
  // Changes made by the page itself while it fills its controls stop here.
  if (loading_) return false;
  switch (id) {
    case IDC_PARTNER_IP:
    case IDC_MODULE_IP:
      set_modified(true);
      return true;
    case IDC_PARTNER_PORT:
      if (code != ui::CBN_SELCHANGE) return false;
      set_modified(true);
      return true;
    case IDC_PORT: {
      if (code != ui::CBN_SELCHANGE) return false;
      // The reference port needs no question, and after one Yes port_confirmed_ stays set, so the
      // question does not come again on this page object.
      if (port_confirmed_ || Number(text(IDC_PORT)) == ref_port_) return true;
      if (Message(handle(), IDS_PORT_CONFIRM, IDS_PORT_CAPTION, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        port_confirmed_ = true;
        set_modified(true);
      } else {
        // Declining restores the reference: with 5010 as the first candidate, choosing another
        // port and answering No selects 5010 again.
        set_cur_sel(IDC_PORT, ctl(IDC_PORT).find_string_exact(u(ref_port_)));
      }
      return true;
    }
    case IDC_MODULE: {
      if (code != ui::CBN_SELCHANGE) return false;
      const int sel = cur_sel(IDC_MODULE);
      // With a single module a new selection cannot change anything, so its ports are not read
      // again.
      if (sel < 0 || modules_.size() < 2) return true;
      const VoipModule& m = modules_[static_cast<size_t>(sel)];
      if (frvtools::telvo_version() >= 6 && m.bg.typ == VS_BGTYP_WCX_IPONLY) Message(handle(), IDS_IPONLY, IDS_IPONLY_CAPTION, ui::MB_OK);
      // Refilling changes the port list, which must not come back as an IDC_PORT command and raise
      // the port question. SelectFirstPort also moves ref_port_ to the new module's first port, so
      // later choices are compared with that.
      loading_ = true;
      FillPorts(IDC_PORT, 2, m.bg.bgid);
      SelectFirstPort();
      loading_ = false;
      set_modified(true);
      return true;
    }
    case IDC_INIT:
      if (code != ui::BN_CLICKED) return false;
      if (Message(handle(), IDS_INIT_CONFIRM, IDS_INIT_CAPTION, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        loading_ = true;
        set_cur_sel(IDC_PORT, ctl(IDC_PORT).find_string_exact(u(ref_port_)));
        set_cur_sel(IDC_PARTNER_PORT, ctl(IDC_PARTNER_PORT).find_string_exact(u(ref_partner_port_)));
        // Writes name_ back into the edit field, dropping what was typed since the last exchange.
        // The module and the addresses are left as they are.
        update_data(false);
        loading_ = false;
      }
      return true;
    default:
      return false;
  }
}

// ---- occupancy codes

CQsigipWizBelkzPage::CQsigipWizBelkzPage(QsigipEntry* entry) : PropertyPage(Module(), IDD_BELKZ, Str(IDS_CAPTION)), entry_(entry) {
  const unsigned mask = entry_->info.belkzinfo_default.wahlbewmask;
  // Bit i of the mask belongs to box i: a mask of 18 (2 + 16) checks boxes 1 and 4.
  for (int i = 0; i < 7; ++i) boxes_[i] = (mask >> i) & 1 ? 1 : 0;
}

// Must run once per page, guarded by filled_, because the code, type and kind lists are appended
// to without being cleared first. Codes and seizure kinds are read in separate sessions with their
// own fallbacks, so a failure in one does not stop the other.
void CQsigipWizBelkzPage::Fill() {
  const vs_qsigipinfo3_t& r = entry_->info;
  // Access codes: the record's own, the service's candidates for the connection's module.
  candidates_.assign(1, FieldText(r.belkzinfo_default.belkz.tlnrnr).substr(0, 4));
  try {
    frvtools::TelvoSession session;
    if (auto t5 = session.as<telvo::ITelvo5>()) {
      vs_belkzlist_get_cand_arg_t arg{VS_XLTGTYP_QSIGIP, r.bg.bgid};
      vs_tlnrnrlist_t* list = nullptr;
      const com::HRESULT hr = t5->belkzlist_get_cand(&arg, &list);
      if (list) {
        for (u_int i = 0; i < list->vs_tlnrnrlist_t_len; ++i)
          candidates_.push_back(FieldText(list->vs_tlnrnrlist_t_val[i].tlnrnr));
        com::CoTaskMemFree(list->vs_tlnrnrlist_t_val);
        com::CoTaskMemFree(list);
      }
      check_call(hr);
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    for (const char* c : {"4", "6", "5", "1", "3"}) candidates_.push_back(c);
  }
  // Codes compare as hexadecimal numbers, not as text: 85, 9, A1, 81 become 9, 81, 85, A1.
  std::stable_sort(candidates_.begin(), candidates_.end(),
                   [](const std::string& a, const std::string& b) { return frvtools::LessHex4(a, b); });
  ui::Control& codes = ctl(IDC_CODE);
  for (const std::string& c : candidates_) codes.add_string(c);
  set_text(IDC_CODE, FieldText(r.belkzinfo_default.belkz.tlnrnr).substr(0, 4));
  const std::string rcode = FieldText(r.rbelkzinfo_default.rbelkz.tlnrnr).substr(0, 4);
  if (!rcode.empty()) ctl(IDC_RCODE).add_string(rcode);
  set_text(IDC_RCODE, rcode);
  ui::Control& types = ctl(IDC_FIRM1);
  for (unsigned t = 1; t <= 3; ++t)
    types.add_string(TextOf(FrvGetStringFromVerbindungsart, static_cast<vs_verbindungsart_t>(t)), t);
  // The record stores the type in another form than the list shows, so it is converted before its
  // text is looked up. do_data_exchange converts it back with FrvGetVerbart.
  const std::string type = TextOf(FrvGetStringFromVerbindungsart, FrvGetVerbindungsart(r.rbelkzinfo_default.vbfirma1));
  if (!type.empty() && !types.items.empty()) set_cur_sel(IDC_FIRM1, types.find_string(type));
  // Seizure kinds of a Q.SIG-over-IP connection.
  ui::Control& kinds = ctl(IDC_KIND);
  try {
    frvtools::TelvoSession session;
    vs_belegungsartlist_t* list = nullptr;
    const com::HRESULT hr = session.telvo()->belegungsartlist_get_cand(VS_XLTGTYP_QSIGIP, &list);
    std::vector<vs_belegungsart_t> values;
    if (list) {
      values.assign(list->vs_belegungsartlist_t_val, list->vs_belegungsartlist_t_val + list->vs_belegungsartlist_t_len);
      com::CoTaskMemFree(list->vs_belegungsartlist_t_val);
      com::CoTaskMemFree(list);
    }
    check_call(hr);
    session.end();
    for (vs_belegungsart_t k : values) kinds.add_string(TextOf(FrvGetStringFromBelegungsart, k));
    ctl(kMaskBoxes[0]).text = Str(IDS_INTERNAL);
    // Hidden boxes still take part in the exchange through boxes_, so their bits survive: a mask
    // of 18 with box 1 hidden is saved as 18.
    for (int i = 1; i <= 3; ++i) show(kMaskBoxes[i], false);
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    kinds.reset_content();
    for (int k : {2, 4, 6}) kinds.add_string(TextOf(FrvGetStringFromBelegungsart, static_cast<vs_belegungsart_t>(k)));
  }
}

bool CQsigipWizBelkzPage::on_set_active() {
  if (!filled_) Fill();
  // The kind is stored as an enum but listed as text, so the selection goes through the same
  // conversion that filled the list. It is repeated on each activation to follow the record.
  const std::string kind = TextOf(FrvGetStringFromBelegungsart, entry_->info.belkzinfo_default.belegungsart);
  if (!kind.empty() && !ctl(IDC_KIND).items.empty()) set_cur_sel(IDC_KIND, ctl(IDC_KIND).find_string_exact(kind));
  update_data(false);
  sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  filled_ = true;
  return true;
}

bool CQsigipWizBelkzPage::on_kill_active() {
  set_modified(false);
  return PropertyPage::on_kill_active();
}

// Accepts a code already among the candidates without asking the service; this includes the
// record's own code, which Fill puts there. Other codes are put to the service. The caller passes
// at most four characters, matching the cut made on the candidates.
bool CQsigipWizBelkzPage::ValidCode(const std::string& code) {
  for (const std::string& c : candidates_)
    if (c.substr(0, 4) == code) return true;
  vs_rnrtyp_get2_arg_t arg{};
  // The argument is zero-initialised, so a shorter code is padded with zeros, and the copy is
  // bounded by the field.
  std::memcpy(arg.tlnrnr.tlnrnr, code.data(), std::min(code.size(), sizeof arg.tlnrnr.tlnrnr));
  arg.rnrtypmask = 0x80004000;
  // A failed query has been shown and rejects the code (it must not pass as the mask asked).
  bool failed = false;
  const unsigned type = frvtools::rnrtyp_get(arg, &failed, nullptr).rnrtypmask;
  // Both bits asked for must come back and 0x40000000 must be clear: 0x80004000 is accepted,
  // 0x80000000 alone is refused.
  return !failed && (type & 0x80000000u) && (type & 0x4000u) && !(type & 0x40000000u);
}

// The boxes are exchanged in both directions, the rest just on saving. The code is checked last,
// after the record has been written, and a refusal keeps the wizard on this page.
void CQsigipWizBelkzPage::do_data_exchange(ui::DataExchange& dx) {
  for (int i = 0; i < 7; ++i) dx.check(kMaskBoxes[i], boxes_[i]);
  if (!dx.saving()) return;
  vs_qsigipinfo3_t& r = entry_->info;
  const std::string typed = text(IDC_CODE);
  const std::string code = typed.substr(0, 4);
  StoreText(r.belkzinfo_default.belkz.tlnrnr, code);
  StoreText(r.rbelkzinfo_default.rbelkz.tlnrnr, text(IDC_RCODE).substr(0, 4));
  r.belkzinfo_default.belegungsart = FrvGetBelegungsartFromString(text(IDC_KIND).c_str());
  r.rbelkzinfo_default.vbfirma1 = FrvGetVerbart(FrvGetVerbindungsartFromString(text(IDC_FIRM1).c_str()));
  unsigned mask = 0;
  for (int i = 0; i < 7; ++i)
    if (boxes_[i] == 1) mask |= 1u << i;
  r.belkzinfo_default.wahlbewmask = mask;
  if (!ValidCode(code)) {
    std::string message = Str(IDS_BAD_CODE);
    // The message shows the entry as typed, not the four characters that were checked.
    if (auto at = message.find("%1"); at != std::string::npos) message.replace(at, 2, typed);
    ui::message_box(handle(), message, Str(IDS_INPUT_ERROR), ui::MB_OK);
    dx.prepare(IDC_CODE);
    dx.fail();
  }
}

// Marks the page as changed without reading a value; the controls are read in do_data_exchange.
bool CQsigipWizBelkzPage::on_command(int id, unsigned code) {
  const bool combo = id == IDC_CODE || id == IDC_RCODE || id == IDC_KIND || id == IDC_FIRM1 || id == IDC_FIRM2 ||
                     id == IDC_FIRM3 || id == IDC_FIRM4;
  if ((combo && code == ui::CBN_SELCHANGE) ||
      (std::find(std::begin(kMaskBoxes), std::end(kMaskBoxes), id) != std::end(kMaskBoxes) && code == ui::BN_CLICKED)) {
    set_modified(true);
    return true;
  }
  return false;
}

}  // namespace frvpeerassist
