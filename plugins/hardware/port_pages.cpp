/*
 * Provides the general, terminal, DECT handset and trunk-group pages of the port sheet, and a
 * separate dialog for a new handset. The terminal, handset and group pages share the working
 * records in CBgItemSheet: they load their controls from them and put changes back there, and the
 * sheet does the writing once the pages have applied. Two actions do not wait for that:
 * unsubscribing a handset writes at once, and the trunk-group dialog can write on its own. While a
 * page fills its controls, its loading_ flag makes on_command ignore the notifications this
 * causes, so that opening a page does not mark it modified.
 */
#include "port_pages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frvtools/byte_size.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/converters.h"
#include "frvtools/service_calls.h"
#include "frvtools/tokens.h"
#include "frvtools/enumtexts.h"
#include "frvtools/help.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/record_text.h"
#include "frvtools/validators.h"
#include "hardware.h"
#include "ip_terminal_page.h"
#include "records.h"
#include "ui/host.h"
#include "ui/data_exchange.h"
#include "ui/window.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;

namespace {

constexpr int IDD_PORT_GENERAL = 150;
constexpr int IDC_P_ICON = 196, IDC_P_NAME = 149, IDC_P_TYPE = 218, IDC_P_LOCKED = 144;

// Pairs of control id and help identifier, used both for F1 and for the context menu of the page.
const std::pair<uint32_t, uint32_t> kGeneralHelp[] = {
    {IDC_P_ICON, 0x80D100DC}, {IDC_P_NAME, 0x80CF00D1}, {IDC_P_TYPE, 0x80D100E4}, {IDC_P_LOCKED, 0x80CF00CF}};

// F1 on a page's control shows its topic at the control's help identifier.
bool show_page_help(ui::PropertyPage& page, int control, FrvHelpMap map, const char* topic) {
  HELPINFO info;
  info.iCtrlId = control;
  // A control the page does not have gives handle 0 instead of a null dereference.
  info.hItemHandle = page.find(control) ? page.find(control)->handle() : 0;
  return FrvOnHelpInfo(ui::ResourceRef{&module_resources()}, info, map, topic) != 0;
}

// Maps a lock state to a check box state: locked is 1, not locked is 0 and anything else, such as
// VS_BTZUS_NONE, is 2, the undetermined state. Without a lock pointer the box is clear;
// on_init_dialog also disables it then.
int check_of(const vs_btzus_t* lock) {
  if (!lock) return 0;
  if (*lock == VS_BTZUS_GESPERRT) return 1;
  if (*lock == VS_BTZUS_NICHT_GESPERRT) return 0;
  return 2;
}

}  // namespace

// The lock member of data points at a state kept elsewhere, which on_command changes directly, so
// it has to stay valid for as long as the page lives.
CBgItemPage::CBgItemPage(CBgItemSheet&, GeneralPageData data)
    : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PORT_GENERAL), data_(std::move(data)) {}

bool CBgItemPage::on_help(int control) { return show_page_help(*this, control, kGeneralHelp, "BgItemPage.txt"); }

void CBgItemPage::on_context_menu(ui::Handle window, ui::Point screen) {
  FrvDoWhatsThisMenu(ui::ResourceRef{&module_resources()}, window, screen, kGeneralHelp, "BgItemPage.txt");
}

bool CBgItemPage::on_init_dialog() {
  PropertyPage::on_init_dialog();
  loading_ = true;
  if (data_.icon) set_icon(IDC_P_ICON, ui::ResourceRef{&module_resources()}, data_.icon);
  set_text(IDC_P_NAME, data_.name);
  set_text(IDC_P_TYPE, data_.type);
  const int state = check_of(data_.lock);
  // The third state is made available only when it has to be shown; with a definite lock state the
  // box toggles between two states from the start.
  if (state == 2) ctl(IDC_P_LOCKED).style |= ui::kStyleTriState;
  set_check(IDC_P_LOCKED, state);
  if (!data_.lock) enable(IDC_P_LOCKED, false);
  loading_ = false;
  return true;
}

// Clicks count only when there is a lock state to change and the page has finished loading.
bool CBgItemPage::on_command(int id, unsigned code) {
  if (loading_ || id != IDC_P_LOCKED || code != ui::BN_CLICKED || !data_.lock) return false;
  // After the first click the third state is taken away, so the user decides between locked and
  // not locked and cannot return to undetermined. The choice goes through the lock pointer at
  // once, as the reverse of check_of.
  ctl(IDC_P_LOCKED).style &= ~ui::kStyleTriState;
  const int state = check_state(IDC_P_LOCKED);
  *data_.lock = state == 1 ? VS_BTZUS_GESPERRT : state == 0 ? VS_BTZUS_NICHT_GESPERRT : VS_BTZUS_NONE;
  set_modified(true);
  return true;
}

// ---- "Terminal"

namespace {

constexpr int IDD_TERMINAL = 180;
constexpr int IDC_T_NUMBER = 215, IDC_T_EID = 205, IDC_T_TYPE = 222, IDC_T_HWTYPE = 223, IDC_T_PROTOCOL = 211,
              IDC_T_NAME = 207, IDC_T_CLIP = 199, IDC_T_NOTE = 435;

const std::pair<uint32_t, uint32_t> kTerminalHelp[] = {
    {IDC_T_NUMBER, 0x80D400E2}, {IDC_T_EID, 0x80D400DE}, {IDC_T_TYPE, 0x80D400E5}, {IDC_T_HWTYPE, 0x80D400E6},
    {IDC_T_PROTOCOL, 0x80D400E1}, {IDC_T_NAME, 0x80D400DF}, {IDC_T_CLIP, 0x80D400DD}, {219, 0x812100DB}};

// The note shown for an analogue terminal type (string id by type).
int note_of(unsigned type) {
  // A result of 0 means that the type has no note. Type 13, for example, gives string 23, while
  // type 14 falls to the default and UpdateTypeNote clears the text.
  switch (type) {
    case 13: return 23;
    case 15: return 30;
    case 18: return 28;
    case 34: return 29;
    case 35: return 31;
    case 36: return 32;
    case 37: return 33;
    case 38: return 34;
    case 40: return 24;
    case 41: return 25;
    case 46: return 26;
    case 47: return 27;
    case 48: return 37;
    default: return 0;
  }
}

template <size_t N>
std::string field_text(const char (&field)[N]) {
  // The length is bounded by the field because a completely filled field has no terminating zero.
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void store_text(char (&field)[N], const std::string& text) {
  // Clearing the field first removes the tail of a longer earlier value. Text that does not fit is
  // cut without notice: in a field of 4, "abcdef" is stored as "abcd" with no terminator, which
  // field_text reads back correctly. Callers have to check the length beforehand.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A list of the selected terminals' ids as the service takes it.
vs_egidlist_t id_list(std::vector<vs_id_t>& ids) {
  // The list only points into ids, so the vector must outlive the service call and must not be
  // resized before it.
  vs_egidlist_t list{};
  list.vs_egidlist_t_len = static_cast<u_int>(ids.size());
  list.vs_egidlist_t_val = ids.data();
  return list;
}

// Base for pages whose help comes from one topic file and one map. The topic is kept as a bare
// pointer, so it has to be a literal or something else that outlives the page.
class HelpedPage : public ui::PropertyPage {
 public:
  HelpedPage(int template_id, const char* topic, std::span<const std::pair<uint32_t, uint32_t>> map)
      : PropertyPage(ui::ResourceRef{&module_resources()}, template_id), topic_(topic), map_(map) {}

 protected:
  bool on_help(int control) override { return show_page_help(*this, control, map_, topic_); }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    FrvDoWhatsThisMenu(ui::ResourceRef{&module_resources()}, window, screen, map_, topic_);
  }

 private:
  const char* topic_;
  FrvHelpMap map_;
};

// The call number, type, protocol, user name and ID call number of the selected terminals. A
// field that differs between them starts empty (or unselected) and is written only when the
// user fills it in.
class CEgPage : public HelpedPage {
 public:
  explicit CEgPage(CBgItemSheet& sheet) : HelpedPage(IDD_TERMINAL, "EgPage.txt", kTerminalHelp), sheet_(sheet) {
    const vs_eginfo5_t& r = sheet.terminal;
    // A first character of kMixedText marks a field in which the selected terminals differ. It is
    // remembered here because the edit shows empty text, and when saving, an empty field must be
    // told apart from one that was emptied on purpose.
    name_mixed_ = r.username.tlnname[0] == kMixedText;
    clip_mixed_ = r.clip.tlnrnr[0] == kMixedText;
    number_ = field_text(r.rnr.tlnrnr);
    name_ = name_mixed_ ? std::string() : frvtools::record_text(r.username.tlnname);
    clip_ = clip_mixed_ ? std::string() : field_text(r.clip.tlnrnr);
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    vs_eginfo5_t& r = sheet_.terminal;
    // An eid of zero leaves the field blank instead of showing a 0.
    if (r.eid) set_text(IDC_T_EID, std::to_string(r.eid));
    char text[256] = {};
    if (r.egtyphw) set_text(IDC_T_HWTYPE, FrvGetStringFromEgtyphw(text, sizeof text, r.egtyphw));
    // A service failure is shown but does not keep the page from opening; the lists then stay
    // empty or incomplete. If reading the version itself fails, version_ keeps its start value 1
    // and the page follows the rules for old interfaces.
    try {
      com::ULONG version = frvtools::telvo_version();
      version_ = version;
      FillTypes();
      FillProtocols();
    } catch (const platform::com::ComError& e) {
      FrvReportError(handle(), e);
    }
    FillNames();
    number_edit_.Attach(*this, IDC_T_NUMBER);
    number_edit_.Init(VS_RNRCANDTYP_TLN_FREI, 0, number_, nullptr);
    PropertyPage::on_init_dialog();
    // Comes after FillTypes, because the note is derived from the text selected in the type list.
    UpdateTypeNote();
    loading_ = false;
    return true;
  }

  // Runs in both directions. The shared record is changed only in the saving direction, after the
  // checks, and the fields stored last are read straight from the two lists.
  void do_data_exchange(ui::DataExchange& dx) override {
    // An unchanged number is not compared with the numbers in use, where it would find itself. If
    // 201 becomes 205, interface 5 leads to the comparison, while interface 7 does so only when
    // the edit does not accept 205.
    dx.text(IDC_T_NUMBER, number_);
    // From interface 6 on the edit's completion vouches for a number it accepts; one it does not
    // is checked against the numbers in use like on older systems, instead of being dropped.
    if (dx.saving() && !number_.empty())
      FRV_DDV_tlnrnr(&dx, number_, false,
                     number_ != field_text(sheet_.terminal.rnr.tlnrnr) && (version_ < 6 || !number_edit_.IsValid()));
    dx.text(IDC_T_CLIP, clip_);
    FRV_DDV_tlnrnr(&dx, clip_, true, false);
    dx.text(IDC_T_NAME, name_);
    FRV_DDV_tlnname(&dx, name_, true);
    if (!dx.saving()) return;
    vs_eginfo5_t& r = sheet_.terminal;
    store_text(r.rnr.tlnrnr, number_);
    // A field that differed between the terminals and is still empty keeps its mark, so that
    // every terminal keeps its own value.
    if (name_mixed_ && name_.empty())
      r.username.tlnname[0] = kMixedText;
    else
      frvtools::put_record_text(r.username.tlnname, name_);  // checked whole above
    // Same rule as for the name: an empty field that started out mixed gets its mark back, while
    // one that held a common value is stored empty.
    if (clip_mixed_ && clip_.empty())
      r.clip.tlnrnr[0] = kMixedText;
    else
      store_text(r.clip.tlnrnr, clip_);
    const std::string type = text(IDC_T_TYPE), protocol = text(IDC_T_PROTOCOL);
    // The lists hold texts, so the selection is converted back from its text. Nothing selected
    // becomes VS_EGTYP_NONE or protocol 0, the same values for which FillTypes and FillProtocols
    // select nothing, so an untouched mixed field goes back as it came.
    r.egtyp = type.empty() ? VS_EGTYP_NONE : FrvGetEgtypFromString(type.c_str());
    r.protokoll = protocol.empty() ? static_cast<vs_protokoll_t>(0) : FrvGetProtokollFromString(protocol.c_str());
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    // The number edit does its completion from these notifications, so update and loss of focus
    // have to be passed on to it even though the page itself changes nothing here.
    if (id == IDC_T_NUMBER && code == ui::EN_UPDATE) {
      number_edit_.OnChange();
      return true;
    }
    if (id == IDC_T_NUMBER && code == ui::EN_KILLFOCUS) {
      number_edit_.OnKillFocus();
      return true;
    }
    // A change in the ID call number takes this branch too but only marks the page; the copying
    // goes one way, from the call number to the ID call number.
    if ((id == IDC_T_NUMBER || id == IDC_T_CLIP) && code == ui::EN_CHANGE) {
      // The ID call number follows the call number while that is a number the system offers
      // (any text before interface 6). The page stays modified either way: a number not offered
      // is checked when the page is saved, and the page's other changes are kept.
      if (id == IDC_T_NUMBER && (version_ < 6 || number_edit_.IsValid())) set_text(IDC_T_CLIP, text(IDC_T_NUMBER));
      set_modified(true);
      return true;
    }
    if (id == IDC_T_TYPE && code == ui::CBN_SELCHANGE) {
      UpdateTypeNote();
      set_modified(true);
      return true;
    }
    // The name can be picked from the list or typed, so selection and edit notifications both
    // count as a change.
    if ((id == IDC_T_PROTOCOL && code == ui::CBN_SELCHANGE) ||
        (id == IDC_T_NAME && (code == ui::CBN_SELCHANGE || code == ui::CBN_EDITCHANGE || code == ui::EN_CHANGE))) {
      set_modified(true);
      return true;
    }
    return false;
  }

  // The controls go into the working record; the sheet writes it after every page applied.
  bool on_apply() override { return !modified() || update_data(true); }

 private:
  // Offers the types the service names as valid for the ids of all selected terminals, then
  // selects the current one. An error is thrown to on_init_dialog, which shows it.
  void FillTypes() {
    frvtools::TelvoSession session;
    vs_egidlist_t ids = id_list(sheet_.terminal_ids);
    vs_egtyplist_t* list = nullptr;
    frvtools::check_call(session.telvo()->egtyplist_get_valid(&ids, &list));
    // The guard frees the service's list on every way out, also when adding a string throws. The
    // loop tests the pointer, so a null list simply offers nothing.
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_egtyplist_t> guard(list);
    char text[201] = {};
    for (u_int i = 0; list && i < list->vs_egtyplist_t_len; ++i)
      ctl(IDC_T_TYPE).add_string(FrvGetStringFromEgtyp(text, sizeof text, list->vs_egtyplist_t_val[i]));
    session.end();
    // Entries carry no number, so the current type is found by its text; this needs the same
    // conversion function that filled the list.
    if (sheet_.terminal.egtyp != VS_EGTYP_NONE)
      set_cur_sel(IDC_T_TYPE, ctl(IDC_T_TYPE).find_string_exact(FrvGetStringFromEgtyp(text, sizeof text, sheet_.terminal.egtyp)));
  }
  void FillProtocols() {
    // Works like FillTypes in a session of its own, with protocol 0 standing for no common value.
    frvtools::TelvoSession session;
    vs_egidlist_t ids = id_list(sheet_.terminal_ids);
    vs_protokolllist_t* list = nullptr;
    frvtools::check_call(session.telvo()->protokolllist_get_valid(&ids, &list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_protokolllist_t> guard(list);
    char text[201] = {};
    for (u_int i = 0; list && i < list->vs_protokolllist_t_len; ++i)
      ctl(IDC_T_PROTOCOL).add_string(FrvGetStringFromProtokoll(text, sizeof text, list->vs_protokolllist_t_val[i]));
    session.end();
    if (sheet_.terminal.protokoll != 0)
      set_cur_sel(IDC_T_PROTOCOL,
                  ctl(IDC_T_PROTOCOL).find_string_exact(FrvGetStringFromProtokoll(text, sizeof text, sheet_.terminal.protokoll)));
  }
  // The subscriber names of the service cache, offered in the name's list (nothing on failure).
  void FillNames() {
    // The names are just a convenience, since a name can also be typed. Every failure, exceptions
    // included, therefore ends the filling quietly and keeps the names added so far.
    try {
      ComPtr<com::IUnknown> unknown;
      if (com::FAILED(com::CoCreateInstance(FrvGetBestTelvoCacheCLSID(), nullptr, com::CLSCTX_ALL, com::IUnknown::iid,
                                            unknown.put_void())) ||
          !unknown)
        return;
      ComPtr<telvo::ITelvoCache> cache;
      if (com::FAILED(unknown->QueryInterface(telvo::ITelvoCache::iid, cache.put_void())) || !cache) return;
      ComPtr<com::IEnumString> names;
      if (com::FAILED(cache->GetTlnNameEnumerator(nullptr, names.put())) || !names) return;
      // Reads in batches of 20 until a call fails or brings nothing. With 45 names the calls fetch
      // 20, 20, 5 and 0; the short third batch does not end the loop, the empty fourth one does.
      for (;;) {
        com::WCHAR* batch[20] = {};
        com::ULONG fetched = 0;
        if (com::FAILED(names->Next(20, batch, &fetched)) || fetched == 0) break;
        for (com::ULONG i = 0; i < fetched; ++i) {
          ctl(IDC_T_NAME).insert_string(0, com::utf16_to_utf8(batch[i]));
          // The strings an enumerator returns belong to the caller, so each is freed once its
          // converted copy is in the list.
          com::CoTaskMemFree(batch[i]);
        }
      }
    } catch (...) {
    }
  }
  void UpdateTypeNote() {
    // Goes from the selected text back to the type and from there to the note: the text of type 40
    // leads to string 24. No selection, or a type without a note, clears the old text, so a note
    // never stays behind from the type chosen before.
    const std::string type = text(IDC_T_TYPE);
    const int note = type.empty() ? 0 : note_of(static_cast<unsigned>(FrvGetEgtypFromString(type.c_str())));
    set_text(IDC_T_NOTE, note ? ui::load_string(note) : std::string());
  }

  // A reference, not a copy: the pages see each other's changes through it, and the sheet has to
  // outlive the page.
  CBgItemSheet& sheet_;
  CACEdit number_edit_;  // completes free subscriber numbers from interface 6 on
  std::string number_, name_, clip_;
  bool name_mixed_ = false, clip_mixed_ = false;
  // Starts at the lowest value, so that until the version has been read the page does not rely on
  // the number completion of interface 6.
  unsigned version_ = 1;
  // Starts true, so notifications that arrive before on_init_dialog are ignored as well.
  bool loading_ = true;
};

// ---- "Portable part"

constexpr int IDD_PORTABLE_PART = 185;
constexpr int IDC_PP_IPEI = 312, IDC_PP_AC = 317, IDC_PP_STATE = 326, IDC_PP_WIDEBAND = 438, IDC_PP_ENCRYPT_NOTE = 437,
              IDC_PP_NO_ENCRYPT = 436, IDC_PP_UNSUBSCRIBE = 439, IDC_PP_LINE = 428, IDC_PP_DOWNLOAD = 328,
              IDC_PP_VERSION = 327, IDC_PP_DM_STATUS = 329, IDC_PP_DM_BARRED = 330, IDC_PP_DM_ERROR = 331,
              IDC_PP_REFRESH = 430;
// Everything that belongs to the download block, including controls used only in this list and
// therefore given by number, so that the block disappears as a whole.
const int kDownloadControls[] = {IDC_PP_LINE, 57366, IDC_PP_DOWNLOAD, 57365, IDC_PP_VERSION, 57367, IDC_PP_DM_STATUS,
                                 57368, IDC_PP_DM_BARRED, 429, IDC_PP_DM_ERROR, IDC_PP_REFRESH};

// The handset fields of the record that the type library names only by size (byte offsets).
constexpr size_t kDectFirst = 80, kDectEnd = 212;
// All of these lie inside the range from kDectFirst to kDectEnd. The version text takes the 64
// bytes from 124 to 187 and ends where the status word at 188 begins; the wideband word at 208
// ends at 212, which is kDectEnd. A change of the record layout has to be followed here by hand.
constexpr size_t kDlSize = 120, kDlVersion = 124, kDmStatus = 188, kDmBarred = 192, kDmError = 196, kNoEncrypt = 204,
                 kWideband = 208;

// Copying the bytes avoids reading through a cast pointer, with its alignment and aliasing
// trouble. Offset plus 4 has to stay within the record; nothing here checks it.
uint32_t word_at(const vs_eginfo5_t& r, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, 4);
  return v;
}
// Counterpart of word_at, with the same condition on the offset.
void set_word_at(vs_eginfo5_t& r, size_t offset, uint32_t v) {
  std::memcpy(reinterpret_cast<uint8_t*>(&r) + offset, &v, 4);
}

// Subscription data of DECT handsets: the IPEI ("device number"), the access code, the switches
// the system offers for some handsets, and the download and DECT-manager state.
class CPpPage : public ui::PropertyPage {
 public:
  explicit CPpPage(CBgItemSheet& sheet) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PORTABLE_PART), sheet_(sheet) {
    const vs_eginfo5_t& r = sheet.terminal;
    access_code_ = field_text(r.eginfodect2.ac.ac);
    device_ = field_text(r.eginfodect2.ipui.ipui);
    char text[201] = {};
    // A state of 0 leaves the text empty, as no state is known or common to show.
    if (r.eginfodect2.ppstate != 0) state_ = FrvGetStringFromPpstate(text, sizeof text, r.eginfodect2.ppstate);
    no_encrypt_ = word_at(r, kNoEncrypt) != 0;
    wideband_ = word_at(r, kWideband) != 0;
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    PropertyPage::on_init_dialog();
    accept_only(IDC_PP_IPEI, "0123456789*");  // as FilterIpeiText keeps
    const unsigned flags = sheet_.terminal.eginfodect2.flags;
    // The flags of the record tell which parts apply to this handset: 0x800 the encryption switch
    // with its note, 0x1000 the wideband switch. A hidden switch still takes part in the data
    // exchange and hands back the setting it was loaded with.
    if (!(flags & 0x800)) {
      show(IDC_PP_ENCRYPT_NOTE, false);
      show(IDC_PP_NO_ENCRYPT, false);
    }
    if (!(flags & 0x1000)) show(IDC_PP_WIDEBAND, false);
    // The mask 0x3E0 is 0x20, 0x40, 0x80, 0x100 and 0x200 together, the five bits
    // ShowDownloadState tests one by one. One of them is enough to keep the block; the first
    // display uses the record at hand and makes no service call.
    if (flags & 0x3E0) {
      ShowDownloadState(false);
    } else {
      for (int id : kDownloadControls) show(id, false);
    }
    // Unsubscribing writes the handset's own record: with several selected there is none.
    if (frvtools::telvo_version() < 13 || sheet_.terminals != 1) show(IDC_PP_UNSUBSCRIBE, false);
    loading_ = false;
    return true;
  }

  // The exchange fills both directions, the checks and the storing follow only when saving.
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_PP_AC, access_code_);
    dx.text(IDC_PP_STATE, state_);
    dx.check(IDC_PP_NO_ENCRYPT, no_encrypt_);
    dx.check(IDC_PP_WIDEBAND, wideband_);
    dx.text(IDC_PP_IPEI, device_);
    if (!dx.saving()) return;
    // A handset not yet subscribed may have no IPEI yet, or one padded with zeros.
    const bool unsubscribed = sheet_.terminal.eginfodect2.ppstate <= VS_PPSTATE_UNSUBSCRIBED;
    // With several handsets an empty field is one they differ in: left empty, each keeps its own
    // (the sheet writes no empty device number or access code).
    const bool several = sheet_.terminals > 1;
    // The device number goes unchecked in two cases: left empty with several handsets, or
    // zero-padded on a handset that is not subscribed. On a subscribed handset the padded form is
    // checked like any other number.
    if (!(several && device_.empty()) && !(unsubscribed && zero_padded(device_)))
      FRV_DDV_ipei(&dx, device_, unsubscribed);
    // The check below names no control. Exchanging the access code once more makes its control the
    // latest one when the check runs; otherwise that would still be the device number's.
    dx.text(IDC_PP_AC, access_code_);
    if (!(several && access_code_.empty())) FRV_DDV_ac(&dx, access_code_);
    vs_eginfo5_t& r = sheet_.terminal;
    store_text(r.eginfodect2.ipui.ipui, device_);
    store_text(r.eginfodect2.ac.ac, access_code_);
    // The words are normalised: any nonzero value read from the record goes back as 1.
    set_word_at(r, kNoEncrypt, no_encrypt_ ? 1 : 0);
    set_word_at(r, kWideband, wideband_ ? 1 : 0);
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    // The filter runs on the update notification, before the changed text is treated as a change
    // of the page.
    if ((id == IDC_PP_IPEI || id == IDC_PP_AC) && code == ui::EN_UPDATE) {
      if (id == IDC_PP_IPEI) frvtools::FilterIpeiText(*this, id);
      return true;
    }
    if (((id == IDC_PP_IPEI || id == IDC_PP_AC) && code == ui::EN_CHANGE) ||
        ((id == IDC_PP_NO_ENCRYPT || id == IDC_PP_WIDEBAND) && code == ui::BN_CLICKED)) {
      // Tells the sheet that a switch was really operated, which it could not see from the record,
      // where both words are stored at every save.
      if (id == IDC_PP_NO_ENCRYPT || id == IDC_PP_WIDEBAND) sheet_.dect_switches_edited = true;
      set_modified(true);
      return true;
    }
    if (id == IDC_PP_REFRESH && code == ui::BN_CLICKED) {
      ShowDownloadState(true);
      return true;
    }
    if (id == IDC_PP_UNSUBSCRIBE && code == ui::BN_CLICKED) {
      Unsubscribe();
      return true;
    }
    return false;
  }

  bool on_apply() override { return !modified() || update_data(true); }

 private:
  // Zeros but for the last four characters, all digits but the last.
  static bool zero_padded(const std::string& t) {
    // With "00000012*" the first five characters must be zeros and all but the last must be
    // digits, so it passes; "00100012*" fails on its third character. At exactly four characters
    // no zeros are required, so "123*" passes too.
    if (t.size() < 4) return false;
    // Adding to i instead of subtracting from size keeps the unsigned arithmetic from wrapping on
    // short texts.
    for (size_t i = 0; i + 4 < t.size(); ++i)
      if (t[i] != '0') return false;
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  }

  // Shows the download and DECT-manager values, with reread after fetching them anew from the
  // service. When that fails, the error is shown and the texts on the page stay as they were.
  void ShowDownloadState(bool reread) {
    vs_eginfo5_t& r = sheet_.terminal;
    try {
      if (reread) {
        frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
        const vs_eginfo5_t answer = ReadTerminalRecord(session.telvo(), r.egid);
        // Takes over just the 132 bytes from offset 80 to 211. The rest of the shared record may
        // hold changes from the other pages, which copying the whole answer would lose.
        std::memcpy(reinterpret_cast<uint8_t*>(&r) + kDectFirst, reinterpret_cast<const uint8_t*>(&answer) + kDectFirst,
                    kDectEnd - kDectFirst);
        session.end();
      }
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return;
    }
    const unsigned flags = r.eginfodect2.flags;
    char text[201] = {};
    // Each value counts only when its flag is set; otherwise its field is blanked, which also
    // removes a text from before a refresh. A size of zero is shown as blank as well.
    set_text(IDC_PP_DOWNLOAD, (flags & 0x20) && word_at(r, kDlSize) ? FrvFormatByteSize(word_at(r, kDlSize)) : std::string());
    // The text may fill its 64 bytes without a terminator, so its length is bounded like in
    // field_text.
    set_text(IDC_PP_VERSION, (flags & 0x40) ? std::string(reinterpret_cast<const char*>(&r) + kDlVersion,
                                                          strnlen(reinterpret_cast<const char*>(&r) + kDlVersion, 64))
                                            : std::string());
    set_text(IDC_PP_DM_STATUS, (flags & 0x80) ? FrvGetStringFromDmPpStatus(text, sizeof text, static_cast<vs_dmppstatus_t>(word_at(r, kDmStatus))) : "");
    set_text(IDC_PP_DM_BARRED,
             (flags & 0x100) ? FrvGetStringFromDmPpBarredCause(text, sizeof text, static_cast<vs_dmppbarredcause_t>(word_at(r, kDmBarred))) : "");
    set_text(IDC_PP_DM_ERROR,
             (flags & 0x200) ? FrvGetStringFromDmPpErrorCause(text, sizeof text, static_cast<vs_dmpperrorcause_t>(word_at(r, kDmError))) : "");
  }

  // Clears the handset's IPEI at once (interface version 13 on) and shows the service's answer.
  void Unsubscribe() {
    vs_eginfo5_t& r = sheet_.terminal;
    try {
      // Opened before anything is changed: if the session cannot be had, the device number is
      // still on the page and in the record.
      frvtools::TelvoSession session(0, telvo::ITelvo13::iid);
      device_.clear();
      std::memset(r.eginfodect2.ipui.ipui, 0, sizeof r.eginfodect2.ipui.ipui);
      // Sends the whole working record, so changes that other pages have already stored in it are
      // written along with the cleared IPEI. The answer then replaces the record.
      r = WriteTerminalRecord(session.telvo(), r);
      // Cleared again in case the answer still carries a device number, which a later apply would
      // otherwise send back.
      std::memset(r.eginfodect2.ipui.ipui, 0, sizeof r.eginfodect2.ipui.ipui);
      // The access code on the page is replaced only when the answer brings one.
      if (r.eginfodect2.ac.ac[0]) access_code_ = field_text(r.eginfodect2.ac.ac);
      char text[201] = {};
      if (r.eginfodect2.ppstate != 0) state_ = FrvGetStringFromPpstate(text, sizeof text, r.eginfodect2.ppstate);
      no_encrypt_ = word_at(r, kNoEncrypt) != 0;
      wideband_ = word_at(r, kWideband) != 0;
      // Filling the controls raises the same change notifications as typing. Without the flag they
      // would mark the page modified right after its data was written.
      loading_ = true;
      update_data(false);
      loading_ = false;
      set_modified(false);
      // Called after the record has taken the answer, so the items are refreshed from the new
      // state.
      sheet_.RefreshItems();
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
  }

  CBgItemSheet& sheet_;
  std::string access_code_, device_, state_;
  int no_encrypt_ = 0, wideband_ = 0;
  bool loading_ = true;
};

}  // namespace

CNewPortablePartDialog::CNewPortablePartDialog() : Dialog(ui::ResourceRef{&module_resources()}, 255) {}

bool CNewPortablePartDialog::on_init_dialog() {
  Dialog::on_init_dialog();
  // Control 427 is the name; the limit acts while typing, and the record check in do_data_exchange
  // comes on top of it.
  ctl(427).limit = 16;
  accept_only(312, "0123456789*");  // as FilterIpeiText keeps
  return true;
}

// Each text is checked directly after its own exchange. The device number may stay empty unless
// the caller has set ipei_needed, and the name is measured against the size of its field in the
// record.
void CNewPortablePartDialog::do_data_exchange(ui::DataExchange& dx) {
  dx.text(312, ipei);
  FRV_DDV_ipei(&dx, ipei, !ipei_needed);
  dx.text(317, access_code);
  FRV_DDV_ac(&dx, access_code);
  dx.text(427, name);
  FRV_DDV_RecordText(&dx, name, sizeof(vs_tlnname_t::tlnname));
}

// Only the filtering of the device number is done here; every other command is left to the base
// dialog.
bool CNewPortablePartDialog::on_command(int id, unsigned code) {
  if (id == 312 && code == ui::EN_UPDATE) {
    frvtools::FilterIpeiText(*this, id);
    return true;
  }
  return Dialog::on_command(id, code);
}

// The handset and IP pages appear only when they fit every selected terminal: with three terminals
// of which two are handsets, the counts differ and there is no handset page. Zero terminals would
// make all counts equal, so call this for a sheet that has at least one.
void AddTerminalPages(CBgItemSheet& sheet) {
  sheet.add_page(ui::make_page_handle(std::make_unique<CEgPage>(sheet), {}));
  if (sheet.portable_parts == sheet.terminals)
    sheet.add_page(ui::make_page_handle(std::make_unique<CPpPage>(sheet), {}));
  if (sheet.ip_terminals == sheet.terminals) AddIpTerminalPage(sheet);
}

// ---- "Group"

namespace {

constexpr int IDD_GROUP = 177;
constexpr int IDC_G_LIST = 229, IDC_G_PROPERTIES = 233, IDC_G_LINES = 243, IDC_G_SEIZURE = 235, IDC_G_NAME_LABEL = 248,
              IDC_G_NAME = 237, IDC_G_DIRECTION = 241, IDC_G_LAYER = 246;
constexpr int IDS_N_LINES_IN_GROUP = 330, IDS_ONE_LINE_IN_GROUP = 331, IDS_CALL_NUMBER_LABEL = 285, IDS_TIE_LINE_NAME_LABEL = 288;

const std::pair<uint32_t, uint32_t> kGroupHelp[] = {{IDC_G_LIST, 0x80D300E9},      {IDC_G_SEIZURE, 0x80D300EB},
                                                    {IDC_G_NAME, 0x80D300EC},      {IDC_G_DIRECTION, 0x80D300ED},
                                                    {IDC_G_LAYER, 0x80D300EF},     {IDC_G_PROPERTIES, 0x80D300EA},
                                                    {IDC_G_LINES, 0x80D300EE}};

// These two line types get a different name label, show gegenanlage.standort as the name and are
// the ones for which the layer is filled in.
bool tie_line(vs_xltgtyp_t t) { return t == VS_XLTGTYP_S0FV || t == VS_XLTGTYP_S2MFV; }

// Whether the trunk-group dialog class can be made (asked without an event).
bool trunk_group_dialog_available() {
  // Creates the object and drops it again just to learn whether the button can work. Failure is
  // silent here; EditGroup reports it when the user actually asks for the dialog.
  ComPtr<com::IUnknown> unknown;
  if (com::FAILED(com::CoCreateInstance(Ferovan::CLSID_FrvBndlDialog, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid,
                                        unknown.put_void())) ||
      !unknown)
    return false;
  ComPtr<Ferovan::IFrvBndlDialog> dialog;
  return com::SUCCEEDED(unknown->QueryInterface(Ferovan::IFrvBndlDialog::iid, dialog.put_void())) && dialog;
}

// The trunk group of the selected external lines: its data read-only, another valid group to
// move the lines into, and the trunk-group dialog for the group shown.
class CBuendelPage : public HelpedPage {
 public:
  explicit CBuendelPage(CBgItemSheet& sheet) : HelpedPage(IDD_GROUP, "BuendelPage.txt", kGroupHelp), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    PropertyPage::on_init_dialog();
    set_text(IDC_G_NAME_LABEL, ui::load_string(tie_line(sheet_.line.xltgtyp) ? IDS_TIE_LINE_NAME_LABEL : IDS_CALL_NUMBER_LABEL));
    // Must come before the selection below, because an index in candidates_ is used as the index
    // in the list.
    FillGroups();
    // A bndlnr of 0 means there is no one group to show, so nothing is selected and the fields
    // stay empty.
    if (sheet_.group.bndlnr != 0) {
      for (size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i].bndlnr == sheet_.group.bndlnr) {
          set_cur_sel(IDC_G_LIST, static_cast<int>(i));
          break;
        }
      // The group is shown even when it is not among the candidates; the list then has no
      // selection. It is no change by the user, hence false.
      ShowBndl(sheet_.group, false);
    }
    enable(IDC_G_PROPERTIES, !candidates_.empty() && trunk_group_dialog_available());
    loading_ = false;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == IDC_G_LIST && code == ui::CBN_SELCHANGE) {
      const int at = cur_sel(IDC_G_LIST);
      // An index outside the candidates, such as the one for no selection, is ignored.
      if (at >= 0 && static_cast<size_t>(at) < candidates_.size()) ShowBndl(candidates_[static_cast<size_t>(at)], true);
      return true;
    }
    if (id == IDC_G_PROPERTIES && code == ui::BN_CLICKED) {
      EditGroup();
      return true;
    }
    return false;
  }

  // Nothing is left to do here: ShowBndl has already put the chosen group into the sheet's
  // records.
  bool on_apply() override { return true; }

 private:
  // Asks the service which groups are valid for all selected lines together and reads the record
  // of each. Sorting and filling follow the catch, so after a failure the groups read until then
  // are still offered.
  void FillGroups() {
    candidates_.clear();
    try {
      frvtools::TelvoSession session;
      vs_xltgidlist_t ids{};
      ids.vs_xltgidlist_t_len = static_cast<u_int>(sheet_.line_ids.size());
      ids.vs_xltgidlist_t_val = sheet_.line_ids.data();
      vs_bndlidlist_t* list = nullptr;
      frvtools::check_call(session.telvo()->bndlidlist_get_valid(&ids, &list));
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> guard(list);
      for (u_int i = 0; list && i < list->vs_bndlidlist_t_len; ++i) {
        vs_bndlinfo_t group{};
        // The first record that cannot be read ends the loop; the ones before it are kept.
        if (com::FAILED(GetTrunkGroupRecord(handle(), list->vs_bndlidlist_t_val[i], group, session.telvo()))) break;
        candidates_.push_back(group);
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
    }
    // Sorted by number and not by text, so group 2 comes before group 10. The list is filled in
    // the same order, which keeps its positions equal to those in candidates_.
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const vs_bndlinfo_t& a, const vs_bndlinfo_t& b) { return a.bndlnr < b.bndlnr; });
    for (const vs_bndlinfo_t& g : candidates_) ctl(IDC_G_LIST).add_string(std::to_string(g.bndlnr));
  }

  // Makes the group the current one for the whole sheet, by record and by the line's bndlid, and
  // then fills the read-only fields. When the page opens, group is sheet_.group itself and the
  // first assignment copies it onto itself.
  void ShowBndl(const vs_bndlinfo_t& group, bool modified) {
    sheet_.group = group;
    sheet_.line.bndlid = group.bndlid;
    char text[256] = {};
    // Which field holds the name depends on the line type: the internal number for these two, the
    // standort for tie lines. For other types the name field is left alone.
    if (sheet_.line.xltgtyp == VS_XLTGTYP_S0AS || sheet_.line.xltgtyp == VS_XLTGTYP_S2MAS)
      set_text(IDC_G_NAME, FrvGetStringFromIntrnr(text, sizeof text, group.intrnr));
    else if (tie_line(sheet_.line.xltgtyp))
      set_text(IDC_G_NAME, field_text(group.gegenanlage.standort));
    char lines[128] = {};
    // One line takes string 331, any other count string 330, so zero lines are worded like
    // several.
    Ferovan::FormatResourceString(lines, sizeof lines, group.anzxltg == 1 ? IDS_ONE_LINE_IN_GROUP : IDS_N_LINES_IN_GROUP,
                                  group.anzxltg);
    set_text(IDC_G_LINES, lines);
    char seizure[64] = {};
    FrvMakeStringFromTlnrnrArray(group.arrbelkz, 3, group.anzbelkz, seizure);
    set_text(IDC_G_SEIZURE, seizure);
    set_text(IDC_G_DIRECTION, FrvGetStringFromVerkehrsrichtung(text, sizeof text, group.vkr));
    if (tie_line(sheet_.line.xltgtyp)) set_text(IDC_G_LAYER, FrvGetStringFromFvlayer(text, sizeof text, group.fvlayer));
    if (modified) set_modified(true);
  }

  // A new dialog object for every click; its record is shown whatever the dialog ended with,
  // as its own Apply may have written before a Cancel.
  void EditGroup() {
    ComPtr<com::IUnknown> unknown;
    HRESULT hr = com::CoCreateInstance(Ferovan::CLSID_FrvBndlDialog, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid,
                                       unknown.put_void());
    ComPtr<Ferovan::IFrvBndlDialog> dialog;
    if (com::SUCCEEDED(hr)) hr = unknown->QueryInterface(Ferovan::IFrvBndlDialog::iid, dialog.put_void());
    // Success without an interface counts as a failure too and is reported as E_NOINTERFACE, since
    // hr alone would claim that all went well.
    if (com::FAILED(hr) || !dialog) {
      FrvReportCIErrorEvent(Ferovan::CLSID_FrvBndlDialog, Ferovan::IFrvBndlDialog::iid, com::FAILED(hr) ? hr : com::E_NOINTERFACE);
      return;
    }
    // The dialog has to know its group before it runs.
    dialog->SetBndlId(sheet_.group.bndlid);
    dialog->DoModal(handle());
    vs_bndlinfo_t* record = nullptr;
    // The dialog hands the record over in task memory. ShowBndl copies it into the sheet, so it
    // can be freed straight afterwards.
    if (com::FAILED(dialog->GetBndlInfo(&record)) || !record) return;
    ShowBndl(*record, true);
    com::CoTaskMemFree(record);
  }

  CBgItemSheet& sheet_;
  // Runs parallel to the entries of the list; whoever reorders one has to reorder the other.
  std::vector<vs_bndlinfo_t> candidates_;
  bool loading_ = true;
};

}  // namespace

// The page reads the sheet's line, line_ids and group when it opens, so these have to be filled by
// then.
void AddGroupPage(CBgItemSheet& sheet) {
  sheet.add_page(ui::make_page_handle(std::make_unique<CBuendelPage>(sheet), {}));
}

}  // namespace frvhardware
