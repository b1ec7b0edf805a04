// The provider property sheet: General, Codec, Extended, Seizure and (interface 11 on) Trunk
// Type pages over one 772-byte record and the data beside it (the trunk group's software
// switches, the codec settings, the seizure codes). OK and Apply write only the parts whose page
// was changed, in a fixed order; a part's mark is cleared only after it was written, so a failed
// write keeps the sheet open with that page still modified.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "candidates.h"
#include "codec_page.h"
#include "ferovan/folder_icons.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/guards.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "sheet_pages.h"
#include "sheets.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvprovider {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

constexpr uint32_t kContextSip = 5;
constexpr uint32_t kChangeContext = 2;
constexpr int kDisplayWidthParameter = 207;
constexpr int IDS_NOT_A_NUMBER = 173, IDS_OUT_OF_RANGE = 174;

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }

// The marked parts of the sheet, in the order they are collected.
enum Part { kGeneral, kCodec, kExtended, kSeizure, kTrunkType, kParts };

// Values other than 0 and 1 become 2, the undetermined state of a three-state check box;
// 0xFFFFFFFF, for example, shows as 2.
int CheckOf(uint32_t tristate) { return tristate == 1 ? 1 : tristate == 0 ? 0 : 2; }

}  // namespace

// Interface 10 is required, and failing to get it throws. The later interfaces are optional:
// callers test t11 and t15 before using them and fall back to the older calls.
ProviderSession::ProviderSession() {
  check_call(frvtools::TelvoFor(session.telvo(), &t10));
  t11 = session.as<telvo::ITelvo11>();
  t14 = session.as<telvo::ITelvo14>();
  t15 = session.as<telvo::ITelvo15>();
}

// Works in both directions: on loading it shows the value and returns, on saving it parses the
// text back. The limits lo and hi count only when ranged is set; callers without limits pass 0, 0,
// false.
void NumberField(ui::DataExchange& dx, int id, uint32_t& value, uint32_t lo, uint32_t hi, bool ranged) {
  std::string text = std::to_string(value);
  dx.text(id, text);
  if (!dx.saving()) return;
  dx.prepare(id);
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  ui::Window& w = dx.window();
  // strtoul stops at the first character it can't use, so "12a" leaves end on the "a" and is
  // caught by *end. An empty text would parse as 0 with end on the terminator, so it needs its own
  // test.
  if (text.empty() || *end || text.size() > 10 || v > 0xFFFFFFFFul) {
    ui::message_box(w.handle(), ui::load_string(Res(), IDS_NOT_A_NUMBER), "", ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
  // Both limits are allowed values: with 0 and 30, an entry of 30 passes and 31 brings the
  // message, which names the two limits.
  if (ranged && (v < lo || v > hi)) {
    char message[300];
    Ferovan::FormatResourceString(message, sizeof message, IDS_OUT_OF_RANGE, lo, hi);
    ui::message_box(w.handle(), message, "", ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
  value = static_cast<uint32_t>(v);
}

// ---- the seizure-code dialogs

BelkzDialog::BelkzDialog(const vs_belkzinfo_t& e, uint32_t trunktype)
    : Dialog(Res(), IDD_BELKZ), entry(e), trunktype_(trunktype) {}

bool BelkzDialog::on_init_dialog() {
  code_ = FieldText(entry.belkz.tlnrnr, 4);
  // The order here fixes what the indexes of checks_ mean: 0 private, 1 internal, 2 trunk, 3 tie.
  // The exchange uses the same order for the boxes and for writing the mask back.
  const uint32_t bits[4] = {kMaskPrivate, kMaskInternal, kMaskTrunk, kMaskTie};
  for (int i = 0; i < 4; ++i) checks_[i] = (entry.wahlbewmask & bits[i]) ? 1 : 0;
  limit_text(IDC_BELKZ_CODE, 4);
  // A line type can be chosen only for trunk type 1; otherwise the list stays empty and disabled.
  if (trunktype_ != 1) {
    enable(IDC_LINE_TYPE, false);
    enable(IDC_LINE_TYPE_LABEL, false);
  } else {
    try {
      frvtools::TelvoSession session;
      vs_belegungsartlist_t* list = nullptr;
      check_call(session.telvo()->belegungsartlist_get_cand(static_cast<vs_xltgtyp_t>(14), &list));
      for (u_int i = 0; i < list->vs_belegungsartlist_t_len; ++i) {
        char text[200] = {};
        ctl(IDC_LINE_TYPE).add_string(FrvGetStringFromBelegungsart(text, sizeof text, list->vs_belegungsartlist_t_val[i]));
      }
      // The entries were turned into texts in the loop, so the service's array can be released
      // before the session ends.
      Ferovan::CCoTaskMemFreeVarArray::Destroy(list);
      session.end();
    } catch (const com::ComError& e) {
      // A failed query is reported but does not stop the dialog; the code and the check boxes can
      // still be edited, with the line types that were added so far.
      FrvReportError(0, e);
    }
    char text[200] = {};
    FrvGetStringFromBelegungsart(text, sizeof text, entry.belegungsart);
    // The stored type is selected by its text, produced by the same function as the list entries,
    // so the two match character for character.
    set_cur_sel(IDC_LINE_TYPE, ctl(IDC_LINE_TYPE).find_string_exact(text));
  }
  return Dialog::on_init_dialog();
}

void BelkzDialog::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_BELKZ_CODE, code_);
  dx.check(IDC_PRIVATE, checks_[0]);
  dx.check(IDC_INTERNAL, checks_[1]);
  dx.check(IDC_TIE, checks_[3]);
  dx.check(IDC_TRUNK, checks_[2]);
  if (!dx.saving()) return;
  // The line type travels as text: without a selection an empty string goes to the conversion
  // below.
  line_type_ = cur_sel(IDC_LINE_TYPE) >= 0 ? text(IDC_LINE_TYPE) : std::string();
  PutField(entry.belkz.tlnrnr, 4, code_);
  const uint32_t bits[4] = {kMaskPrivate, kMaskInternal, kMaskTrunk, kMaskTie};
  // Only the four bits shown in the dialog are set or cleared; other bits of the mask keep their
  // value from the entry passed in.
  for (int i = 0; i < 4; ++i) entry.wahlbewmask = checks_[i] ? (entry.wahlbewmask | bits[i]) : (entry.wahlbewmask & ~bits[i]);
  entry.belegungsart = FrvGetBelegungsartFromString(line_type_.c_str());
}

RbelkzDialog::RbelkzDialog(const vs_rbelkzinfo_t& e) : Dialog(Res(), IDD_RBELKZ), entry(e) {}

bool RbelkzDialog::on_init_dialog() {
  code_ = FieldText(entry.rbelkz.tlnrnr, 4);
  limit_text(IDC_RBELKZ_CODE, 4);
  for (int id : {IDS_CALL_INTERNAL, IDS_CALL_EXTERNAL, IDS_CALL_BOTH}) ctl(IDC_CALL_TYPE).add_string(ui::load_string(Res(), id));
  // The stored values 1, 2 and 4 become list positions 0, 1 and 2, in the order the texts were
  // added above. Another value, such as 3, gives -1 and so no selection.
  call_ = entry.vbfirma1 == 1 ? 0 : entry.vbfirma1 == 2 ? 1 : entry.vbfirma1 == 4 ? 2 : -1;
  return Dialog::on_init_dialog();
}

void RbelkzDialog::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_RBELKZ_CODE, code_);
  dx.cb_index(IDC_CALL_TYPE, call_);
  if (!dx.saving()) return;
  PutField(entry.rbelkz.tlnrnr, 4, code_);
  // The reverse of the mapping in on_init_dialog. With no selection (-1) the stored value stays,
  // so opening and confirming an entry with value 3 leaves it at 3.
  if (call_ >= 0 && call_ <= 2) entry.vbfirma1 = call_ == 0 ? 1 : call_ == 1 ? 2 : 4;
}

namespace {

// Declared ahead because the pages hold a reference to the sheet while the sheet's members are
// defined after their base class; Changed() gets its body once both are known.
class ProSheet;

// A page of the sheet that marks its part changed.
class SheetPage : public ui::PropertyPage {
 public:
  SheetPage(ProSheet& sheet, int template_id, Part part) : PropertyPage(Res(), template_id), owner_(sheet), part_(part) {}

 protected:
  void Changed();
  // The page's exchange on OK or Apply; the current page was exchanged when it was left.
  bool on_apply() override {
    // A page that was not opened has no controls to read and nothing to refuse, so it agrees. For
    // the others, a failed exchange returns false.
    if (!is_created() || (sheet() && sheet()->active_page() == this)) return true;
    return update_data(true);
  }
  // The page's own filling of its controls marks nothing.
  bool Filled(bool result) {
    // Set only after the page has filled its controls, because filling an edit field sends the
    // same change notification as typing does; until then Changed() ignores it.
    ready_ = true;
    return result;
  }
  ProSheet& owner_;
  Part part_;
  bool ready_ = false;
};

// The shared state of the pages. Pages take their starting values from here when they open, put
// edits back through the collectors, the page lists or the record itself, and SaveData() sends the
// marked parts to the service. Because the constructor loads the data, a service error there
// throws and no sheet comes into being.
class ProSheet final : public ui::PropertySheet {
 public:
  ProSheet(const ProviderRecord& r, Ferovan::IFrvShellChangeNotify* folder)
      : PropertySheet(ui::load_string(Res(), IDS_PROPERTIES)), record(r), folder_(folder) {
    LoadData();
  }

  ProviderRecord record;
  vs_swschalter3_t switches{};
  CodecData codecs;
  std::vector<vs_belkzinfo_t> belkz;
  std::vector<vs_rbelkzinfo_t> rbelkz;
  // Edits go into these copies, while belkz and rbelkz keep the state last known from the service.
  // Align() needs both to tell new, kept and removed codes apart.
  std::vector<vs_belkzinfo_t> page_belkz;  // the Seizure page's lists
  std::vector<vs_rbelkzinfo_t> page_rbelkz;
  // Indexed by Part. The codec page can also report a change through its own changed(), so its
  // entry alone does not decide.
  bool marked[kParts] = {};
  unsigned version = 10;
  // Set after each successful write and not reset, so it stays true when a later step fails or the
  // sheet is cancelled after an Apply.
  bool wrote = false;
  CodecRulesPage* codec_page = nullptr;
  // Plain pointers to pages owned through the shared pointers given to add_page. The Trunk Type
  // entry stays null below version 11.
  std::vector<ui::PropertyPage*> part_pages = std::vector<ui::PropertyPage*>(kParts, nullptr);

  // Fills the general, extended and trunk-type parts of the record from their pages.
  std::function<void(ProviderRecord&)> collect_general, collect_extended;

 protected:
  bool on_applied() override { return SaveData(); }

 private:
  void LoadData();
  bool SaveData();
  void Clear(Part p) {
    marked[p] = false;
    if (part_pages[p]) part_pages[p]->set_modified(false);
  }

  // Null when the sheet is opened for a record instead of a folder item; SaveData() then leaves
  // the store update to the caller and sends no change notice.
  Ferovan::IFrvShellChangeNotify* folder_;
};

// The one way in which these pages mark their part: it sets the flag SaveData() reads and the
// page's own modified state, which Clear() takes back together.
void SheetPage::Changed() {
  if (!ready_) return;
  owner_.marked[part_] = true;
  set_modified(true);
}

// ---- General

class GeneralPage final : public SheetPage {
 public:
  explicit GeneralPage(ProSheet& s) : SheetPage(s, IDD_GENERAL, kGeneral) {}

 protected:
  bool on_init_dialog() override {
    const ProviderRecord& r = owner_.record;
    name_ = FieldText(r.name.sipprovidername, 32);
    domain_ = FieldText(r.domain.domainname, 32);
    proxy_ = FieldText(r.proxyserver.servername, 32);
    stun_ = FieldText(r.stunserver.servername, 32);
    proxy_port_ = r.proxyserverport;
    stun_port_ = r.stunserverport;
    timeout_ = r.timeout;
    stun_request_ = r.stunrequest ? 1 : 0;
    for (int id : {IDC_NAME, IDC_DOMAIN, IDC_PROXY, IDC_STUN}) limit_text(id, 32);
    limit_text(IDC_PROXY_PORT, 5);
    limit_text(IDC_STUN_PORT, 5);
    limit_text(IDC_TIMEOUT, 3);
    ctl(IDC_SELECTION).add_string(ui::load_string(Res(), IDS_SELECTION_EXPLICIT));
    ctl(IDC_SELECTION).add_string(ui::load_string(Res(), IDS_SELECTION_IMPLICIT));
    // Only the value 1 shows as explicit; the others show as implicit. The list is for display: it
    // is disabled, and the collector does not write selection.
    set_cur_sel(IDC_SELECTION, r.selection == 1 ? 0 : 1);
    enable(IDC_SELECTION, false);
    // For trunk type 1 the STUN and timeout controls are hidden but still take part in the
    // exchange, so their loaded values go back into the record unchanged.
    if (r.trunktype == 1)
      for (int id : {IDC_STUN_LABEL, IDC_STUN, IDC_STUN_PORT_LABEL, IDC_STUN_PORT, IDC_STUN_REQUEST, IDC_TIMEOUT_LABEL,
                     IDC_TIMEOUT, IDC_TIMEOUT_UNIT})
        show(id, false);
    return Filled(PropertyPage::on_init_dialog());
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_NAME, name_);
    dx.text(IDC_DOMAIN, domain_);
    dx.text(IDC_PROXY, proxy_);
    NumberField(dx, IDC_PROXY_PORT, proxy_port_, 0, 0, false);
    dx.text(IDC_STUN, stun_);
    NumberField(dx, IDC_STUN_PORT, stun_port_, 0, 0, false);
    dx.check(IDC_STUN_REQUEST, stun_request_);
    NumberField(dx, IDC_TIMEOUT, timeout_, 0, 0, false);
    // The exchange does not touch the record; it leaves a function that does. SaveData() calls it
    // only if the page is marked, so merely leaving the page changes nothing. The function reads
    // the members when it runs and therefore uses the values of the latest exchange.
    if (dx.saving())
      owner_.collect_general = [this](ProviderRecord& r) {
        PutField(r.name.sipprovidername, 32, name_);
        PutField(r.domain.domainname, 32, domain_);
        PutField(r.proxyserver.servername, 32, proxy_);
        PutField(r.stunserver.servername, 32, stun_);
        r.proxyserverport = proxy_port_;
        r.stunserverport = stun_port_;
        r.timeout = timeout_;
        r.stunrequest = static_cast<vs_bool_t>(stun_request_ ? 1 : 0);
      };
  }
  bool on_command(int id, unsigned code) override {
    if ((code == ui::EN_CHANGE && (id == IDC_NAME || id == IDC_DOMAIN || id == IDC_PROXY || id == IDC_STUN ||
                                   id == IDC_STUN_PORT || id == IDC_TIMEOUT || id == IDC_PROXY_PORT)) ||
        (code == ui::BN_CLICKED && id == IDC_STUN_REQUEST)) {
      Changed();
      return true;
    }
    return false;
  }

 private:
  std::string name_, domain_, proxy_, stun_;
  uint32_t proxy_port_ = 0, stun_port_ = 0, timeout_ = 0;
  int stun_request_ = 0;
};

// ---- Extended

class ExtendedPage final : public SheetPage {
 public:
  explicit ExtendedPage(ProSheet& s) : SheetPage(s, IDD_EXTENDED, kExtended) {}

 protected:
  bool on_init_dialog() override {
    const ProviderRecord& r = owner_.record;
    com::ULONG v = frvtools::telvo_version();
    version_ = v;
    // Two different switch texts: this one belongs to the trunk group, has 64 characters and is
    // written by a call of its own; the next one is part of the provider record and has 128.
    trunk_switches_ = FieldText(owner_.switches.swschalter, 64);
    switches_ = FieldText(r.swschalter.swschalter, 128);
    keepalive_ = r.keepalive;
    own_port_ = r.ownport;
    clip_value_ = FieldText(r.clipnoscrvalue.value, 128);
    display_text_ = FieldText(r.bndlinfo.gegenanlage.standort, 24);
    // The two check boxes are kept in reserve fields of the trunk group data: reserve4 for the
    // display box, reserve3 for the busy box.
    display_ = CheckOf(r.bndlinfo.reserve4);
    busy_ = CheckOf(r.bndlinfo.reserve3);
    limit_text(IDC_TRUNK_SWITCHES, 64);
    limit_text(IDC_SWITCHES, 128);
    limit_text(IDC_CLIP_VALUE, 128);
    if (version_ >= 13) {
      unsigned width = 16;
      try {
        FrvGetTelvoSysParamEx(static_cast<vs_sysparam_t>(kDisplayWidthParameter), &width, nullptr);
      } catch (const com::ComError& e) {
        FrvReportError(handle(), e);
        // Set again because the failed call was handed the variable's address; the limit falls
        // back to 16 characters and the page still opens.
        width = 16;
      }
      limit_text(IDC_DISPLAY_TEXT, width);
    }
    FillClirModeCombo(*this, IDC_CLIR, r.clirmode);
    FillClipHeaderUsedCombo(*this, IDC_CLIP_HEADER, r.clipheaderused);
    FillClipNoScrModeCombo(*this, IDC_CLIP_MODE, r.clipnoscrmode);
    FillBoardCombo(*this, IDC_BOARD, r.bg.bgid);
    enable(IDC_BOARD, false);
    FillTenantCombo(*this, IDC_TENANT, r.faid_default);
    enable(IDC_BUSY, false);
    PropertyPage::on_init_dialog();
    // Runs after the lists are filled, since which fields are enabled depends on the selected CLIP
    // mode.
    UpdateControls();
    return Filled(true);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    const bool tie = owner_.record.trunktype == 1;
    dx.text(IDC_SWITCHES, switches_);
    dx.text(IDC_TRUNK_SWITCHES, trunk_switches_);
    dx.text(IDC_DISPLAY_TEXT, display_text_);
    dx.check(IDC_DISPLAY, display_);
    dx.check(IDC_BUSY, busy_);
    // The limit of 30 applies only where the field can be edited, for trunk type 1 from version 15
    // on. Elsewhere a stored value such as 60 must not keep the user, who can't change it, from
    // leaving the page.
    NumberField(dx, IDC_KEEPALIVE, keepalive_, 0, 30, tie && version_ >= 15);
    NumberField(dx, IDC_OWN_PORT, own_port_, 0, 65535, version_ >= 15);
    dx.text(IDC_CLIP_VALUE, clip_value_);
    if (!dx.saving()) return;
    // The edit fields come from the members, but the list selections are read from the controls
    // when the function runs, so the page's window must still exist at that point. It also fills
    // the sheet's trunk switches, which are not part of the record.
    owner_.collect_extended = [this](ProviderRecord& r) {
      PutField(r.swschalter.swschalter, 128, switches_);
      PutField(r.bndlinfo.gegenanlage.standort, 24, display_text_);
      r.bndlinfo.reserve4 = static_cast<vs_tristate_t>(display_);
      r.bndlinfo.reserve3 = static_cast<vs_tristate_t>(busy_);
      PutField(owner_.switches.swschalter, 64, trunk_switches_);
      // No tenant chosen: the record keeps its tenant.
      if (cur_sel(IDC_TENANT) >= 0)
        r.faid_default = FindTenantByNumber(static_cast<uint32_t>(std::atoi(text(IDC_TENANT).c_str()))).faid;
      r.keepalive = keepalive_;
      r.ownport = own_port_;
      r.clirmode = cur_sel(IDC_CLIR) >= 0 ? static_cast<uint32_t>(FrvGetFromString_vs_clir_mode_t(text(IDC_CLIR).c_str())) : 0;
      r.clipheaderused = cur_sel(IDC_CLIP_HEADER) >= 0
                             ? static_cast<uint32_t>(FrvGetFromString_vs_clip_header_used_t(text(IDC_CLIP_HEADER).c_str()))
                             : 0;
      // Unlike the two lists above, no selection is stored here as 0xFFFFFFFF and not as 0,
      // because 0 is a mode of its own: UpdateControls() tells it apart from -1.
      r.clipnoscrmode = cur_sel(IDC_CLIP_MODE) >= 0
                            ? static_cast<uint32_t>(FrvGetFromString_vs_clip_no_scr_mode_t(text(IDC_CLIP_MODE).c_str()))
                            : 0xFFFFFFFFu;
      PutField(r.clipnoscrvalue.value, 128, clip_value_);
    };
  }
  bool on_command(int id, unsigned code) override {
    const bool edit = code == ui::EN_CHANGE && (id == IDC_TRUNK_SWITCHES || id == IDC_SWITCHES || id == IDC_DISPLAY_TEXT ||
                                               id == IDC_KEEPALIVE || id == IDC_OWN_PORT || id == IDC_CLIP_VALUE);
    const bool list = code == ui::CBN_SELCHANGE && (id == IDC_TENANT || id == IDC_CLIR || id == IDC_CLIP_HEADER || id == IDC_CLIP_MODE);
    const bool click = code == ui::BN_CLICKED && id == IDC_DISPLAY;
    if (!edit && !list && !click) return false;
    // A new CLIP mode can enable or disable the value field, so the controls are brought up to
    // date with every accepted change.
    UpdateControls();
    Changed();
    return true;
  }

 private:
  void UpdateControls() {
    // The version decides in steps: at 12 the display controls and the later group are hidden, at
    // 13 or 14 only the later group, and from 15 on nothing is hidden and the trunk type decides
    // what is enabled.
    if (version_ < 13) {
      show(IDC_DISPLAY, false);
      show(IDC_DISPLAY_TEXT, false);
      show(1301, false);
    }
    if (version_ < 15) {
      for (int id : {IDC_BUSY, 278, IDC_KEEPALIVE, 279, 280, IDC_OWN_PORT, 281, IDC_CLIR, 276, IDC_CLIP_HEADER, 282,
                     IDC_CLIP_MODE, 283, IDC_CLIP_VALUE})
        show(id, false);
      return;
    }
    const bool tie = owner_.record.trunktype == 1;
    for (int id : {278, IDC_KEEPALIVE, 279}) enable(id, tie);
    for (int id : {282, IDC_CLIP_MODE}) enable(id, !tie);
    // Without a selection the mode is -1, so the value field is disabled just as it is for mode 0.
    // A mode of 1 or more enables it, provided the trunk type is not 1.
    const int mode = cur_sel(IDC_CLIP_MODE) >= 0 ? FrvGetFromString_vs_clip_no_scr_mode_t(text(IDC_CLIP_MODE).c_str()) : -1;
    for (int id : {283, IDC_CLIP_VALUE}) enable(id, !tie && mode > 0);
  }

  unsigned version_ = 10;
  std::string trunk_switches_, switches_, clip_value_, display_text_;
  uint32_t keepalive_ = 0, own_port_ = 0;
  int display_ = 0, busy_ = 0;
};

// ---- Seizure

class SeizurePage final : public SheetPage {
 public:
  explicit SeizurePage(ProSheet& s) : SheetPage(s, IDD_SEIZURE, kSeizure) {}

 protected:
  bool on_init_dialog() override {
    // The page lists are empty until this point. That does no harm to the stored codes, because
    // the Seizure part can be marked only after this page has been filled. From here on row n of a
    // list control and element n of its vector belong together.
    owner_.page_belkz = owner_.belkz;
    owner_.page_rbelkz = owner_.rbelkz;
    auto& codes = *ctl(IDC_BELKZ_LIST).list;
    auto& back = *ctl(IDC_RBELKZ_LIST).list;
    const int width = codes.string_width("xxx  3232"), wide = codes.string_width("xxx  Intern/Extern");
    // The column order must match the order in which BelkzRow() adds its texts: code, internal,
    // trunk, tie line, private.
    for (int id : {IDS_COL_SEIZURE, IDS_COL_INTERNAL, IDS_COL_TRUNK, IDS_COL_TIE_LINE, IDS_COL_PRIVATE})
      codes.insert_column(codes.column_count(), ui::ListColumn{ui::load_string(Res(), id), ui::LVCFMT_LEFT, width});
    back.insert_column(0, ui::ListColumn{ui::load_string(Res(), IDS_COL_BACKWARD), ui::LVCFMT_LEFT, width});
    back.insert_column(1, ui::ListColumn{ui::load_string(Res(), IDS_COL_TENANT1), ui::LVCFMT_LEFT, wide});
    for (const auto& e : owner_.page_belkz) codes.insert_item(codes.count(), BelkzRow(e));
    for (const auto& e : owner_.page_rbelkz) back.insert_item(back.count(), RbelkzRow(e));
    UpdateButtons();
    return Filled(PropertyPage::on_init_dialog());
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if ((id == IDC_BELKZ_LIST || id == IDC_RBELKZ_LIST) && n.code == ui::LVN_ITEMCHANGED) UpdateButtons();
    return 0;
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    auto& codes = *ctl(IDC_BELKZ_LIST).list;
    auto& back = *ctl(IDC_RBELKZ_LIST).list;
    switch (id) {
      case IDC_BELKZ_ADD: {
        vs_belkzinfo_t e{};
        // A new entry has to name its trunk group, since the service gets the entry alone when it
        // is set or removed.
        e.bndlid = owner_.record.bndlinfo.bndlid;
        BelkzDialog d(e, owner_.record.trunktype);
        if (d.do_modal(handle()) != ui::IDOK) return true;
        // Vector and list control both grow at the end, which keeps row and index equal.
        owner_.page_belkz.push_back(d.entry);
        codes.insert_item(codes.count(), BelkzRow(d.entry));
        Changed();
        return true;
      }
      case IDC_BELKZ_EDIT: {
        const int row = codes.next_selected(-1);
        if (row < 0) return true;
        BelkzDialog d(owner_.page_belkz[static_cast<size_t>(row)], owner_.record.trunktype);
        if (d.do_modal(handle()) != ui::IDOK) return true;
        owner_.page_belkz[static_cast<size_t>(row)] = d.entry;
        const ui::ListRow r = BelkzRow(d.entry);
        // The cells are overwritten in place instead of deleting and inserting the row, so the row
        // keeps its position and still matches its vector element.
        for (size_t c = 0; c < r.texts.size(); ++c) codes.set_item_text(row, static_cast<int>(c), r.texts[c]);
        Changed();
        return true;
      }
      case IDC_BELKZ_DELETE:
        // The search starts again from -1 after each deletion because the rows behind it move up.
        // With rows 1 and 3 selected, row 1 goes first, the old row 3 is then found as row 2, and
        // the vector is erased at the same index.
        for (int row; (row = codes.next_selected(-1)) >= 0;) {
          codes.delete_item(row);
          owner_.page_belkz.erase(owner_.page_belkz.begin() + row);
          Changed();
        }
        UpdateButtons();
        return true;
      case IDC_RBELKZ_ADD: {
        vs_rbelkzinfo_t e{};
        e.bndlid = owner_.record.bndlinfo.bndlid;
        RbelkzDialog d(e);
        if (d.do_modal(handle()) != ui::IDOK) return true;
        owner_.page_rbelkz.push_back(d.entry);
        back.insert_item(back.count(), RbelkzRow(d.entry));
        Changed();
        return true;
      }
      case IDC_RBELKZ_EDIT: {
        const int row = back.next_selected(-1);
        if (row < 0) return true;
        RbelkzDialog d(owner_.page_rbelkz[static_cast<size_t>(row)]);
        if (d.do_modal(handle()) != ui::IDOK) return true;
        owner_.page_rbelkz[static_cast<size_t>(row)] = d.entry;
        const ui::ListRow r = RbelkzRow(d.entry);
        for (size_t c = 0; c < r.texts.size(); ++c) back.set_item_text(row, static_cast<int>(c), r.texts[c]);
        Changed();
        return true;
      }
      case IDC_RBELKZ_DELETE:
        // The same restart as for the seizure codes: control and vector lose the same index in one
        // step.
        for (int row; (row = back.next_selected(-1)) >= 0;) {
          back.delete_item(row);
          owner_.page_rbelkz.erase(owner_.page_rbelkz.begin() + row);
          Changed();
        }
        UpdateButtons();
        return true;
      default:
        return false;
    }
  }

 private:
  static ui::ListRow BelkzRow(const vs_belkzinfo_t& e) {
    ui::ListRow row;
    row.texts.push_back(FieldText(e.belkz.tlnrnr, 4));
    for (uint32_t bit : {kMaskInternal, kMaskTrunk, kMaskTie, kMaskPrivate}) row.texts.push_back((e.wahlbewmask & bit) ? "x" : "");
    return row;
  }
  static ui::ListRow RbelkzRow(const vs_rbelkzinfo_t& e) {
    ui::ListRow row;
    row.texts.push_back(FieldText(e.rbelkz.tlnrnr, 4));
    // Text id 0 stands for a value with no name here; the cell then stays empty.
    const int text = e.vbfirma1 == 1 ? IDS_CALL_INTERNAL : e.vbfirma1 == 2 ? IDS_CALL_EXTERNAL : e.vbfirma1 == 4 ? IDS_CALL_BOTH : 0;
    row.texts.push_back(text ? ui::load_string(Res(), text) : std::string());
    return row;
  }
  void UpdateButtons() {
    for (auto [list, edit, del] : {std::tuple{IDC_BELKZ_LIST, IDC_BELKZ_EDIT, IDC_BELKZ_DELETE},
                                   std::tuple{IDC_RBELKZ_LIST, IDC_RBELKZ_EDIT, IDC_RBELKZ_DELETE}}) {
      const auto& rows = *ctl(list).list;
      size_t n = 0;
      for (int i = rows.next_selected(-1); i >= 0; i = rows.next_selected(i)) ++n;
      // Editing works on a single entry, so it needs exactly one selected row; deleting takes one
      // or more.
      enable(edit, n == 1);
      enable(del, n >= 1);
    }
  }
};

// ---- Trunk Type

class TrunkTypePage final : public SheetPage {
 public:
  explicit TrunkTypePage(ProSheet& s) : SheetPage(s, IDD_TRUNK_TYPE, kTrunkType) {}

 protected:
  bool on_init_dialog() override {
    const ProviderRecord& r = owner_.record;
    authentication_ = r.authentication ? 1 : 0;
    registration_ = r.registration ? 1 : 0;
    max_registrations_ = r.maxregistrations;
    prefix_length_ = r.prefixbaselength;
    ddi_value_ = FieldText(r.ddiheadervalue.servername, 32);
    limit_text(IDC_DDI_VALUE, 32);
    FillTrunkTypeCombo(*this, IDC_TRUNK_TYPE, r.trunktype);
    enable(IDC_TRUNK_TYPE, false);
    FillUaModeCombo(*this, IDC_UA_MODE, r.trunktype, r.uamode);
    FillDdiTypeCombo(*this, IDC_DDI_TYPE, r.trunktype, r.dditype);
    FillDdiHeaderUsedCombo(*this, IDC_DDI_HEADER, r.ddiheaderused);
    // These controls stay hidden, but the exchange still carries registration and the maximum
    // count, so both keep their loaded values.
    for (int id : {IDC_REGISTRATION, IDC_MAX_REG_LABEL, IDC_MAX_REG}) show(id, false);
    PropertyPage::on_init_dialog();
    UpdateControls();
    return Filled(true);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(IDC_AUTHENTICATION, authentication_);
    dx.check(IDC_REGISTRATION, registration_);
    NumberField(dx, IDC_MAX_REG, max_registrations_, 0, 0, false);
    // The prefix length is limited to 0 to 32 under the same condition under which Apply() takes
    // it over: version 15 or later, trunk type 0 and DDI type 1. In other cases the entry is not
    // used and its range does not matter.
    const bool prefix_checked = v15() && trunk_type() == 0 && ddi_type() == 1;
    NumberField(dx, IDC_PREFIX_LENGTH, prefix_length_, 0, 32, prefix_checked);
    dx.text(IDC_DDI_VALUE, ddi_value_);
    if (!dx.saving()) return;
    // The service judges a changed copy. The sheet's record stays as it was until on_kill_active()
    // has seen the exchange succeed.
    ProviderRecord r = Apply(owner_.record);
    try {
      ProviderSession s;
      frvtools::TaskBlock<vs_sipproviderinfocheck_t> result;
      if (s.t15) {
        vs_sipproviderinfo3_check_arg_t arg{static_cast<vs_sipproviderinfocheckcontext_t>(kChangeContext), r};
        check_call(s.t15->sipproviderinfo3_check(&arg, result.out()));
      } else {
        // The older check needs interface 11. If the session did not supply it, it is requested
        // here, where a failure is reported like a failed check instead of leading to a call
        // through a null pointer.
        if (!s.t11) check_call(frvtools::TelvoFor(s.session.telvo(), &s.t11));
        vs_sipproviderinfo2_check_arg_t arg{static_cast<vs_sipproviderinfocheckcontext_t>(kChangeContext), NarrowRecord2(r)};
        check_call(s.t11->sipproviderinfo2_check(&arg, result.out()));
      }
      s.session.end();
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      dx.fail();
    }
  }
  bool on_kill_active() override {
    if (!update_data(true)) return false;
    // This page has no collector: its values enter the shared record when the page is left, so
    // SaveData() finds them there already. The exchange before it includes the service's check, so
    // a rejected combination does not get this far.
    owner_.record = Apply(owner_.record);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    const bool change = (code == ui::BN_CLICKED && (id == IDC_AUTHENTICATION || id == IDC_REGISTRATION)) ||
                        (code == ui::EN_CHANGE && (id == IDC_MAX_REG || id == IDC_PREFIX_LENGTH || id == IDC_DDI_VALUE)) ||
                        (code == ui::CBN_SELCHANGE && (id == IDC_UA_MODE || id == IDC_DDI_TYPE || id == IDC_DDI_HEADER));
    if (!change) return false;
    UpdateControls();
    Changed();
    return true;
  }

 private:
  bool v15() const { return owner_.version >= 15; }
  uint32_t trunk_type() const {
    // The record's value is the starting point, so it remains in force if the list sets nothing.
    uint32_t t = owner_.record.trunktype;
    GetComboTrunkType(*this, IDC_TRUNK_TYPE, t);
    return t;
  }
  uint32_t ddi_type() const {
    uint32_t t = owner_.record.dditype;
    GetComboDdiType(*this, IDC_DDI_TYPE, t);
    return t;
  }
  // Works on its own copy and returns it, so the same code serves for the trial check and for the
  // final takeover.
  ProviderRecord Apply(ProviderRecord r) const {
    r.trunktype = trunk_type();
    GetComboUaMode(*this, IDC_UA_MODE, r.uamode);
    r.dditype = ddi_type();
    r.authentication = authentication_ ? 1 : 0;
    r.registration = registration_ ? 1 : 0;
    r.maxregistrations = max_registrations_;
    if (v15()) {
      // For other combinations the prefix length in the record is left alone, even if the disabled
      // field shows something else.
      if (r.trunktype == 0 && r.dditype == 1) r.prefixbaselength = prefix_length_;
      GetComboDdiHeaderUsed(*this, IDC_DDI_HEADER, r.ddiheaderused);
      PutField(r.ddiheadervalue.servername, 32, ddi_value_);
    }
    return r;
  }
  void UpdateControls() {
    // Trunk type 1 enables authentication and the UA mode; the DDI header fields and the prefix
    // length need a type other than 1, so the two groups exclude each other.
    const bool tie = trunk_type() == 1;
    enable(IDC_AUTHENTICATION, tie);
    enable(IDC_UA_MODE, tie);
    enable(IDC_UA_MODE_LABEL, tie);
    if (!v15()) {
      for (int id : {IDC_PREFIX_LENGTH_LABEL, IDC_PREFIX_LENGTH, IDC_DDI_HEADER_LABEL, IDC_DDI_HEADER, IDC_DDI_VALUE_LABEL,
                     IDC_DDI_VALUE})
        show(id, false);
      return;
    }
    const bool prefix = !tie && ddi_type() == 1;
    enable(IDC_PREFIX_LENGTH, prefix);
    enable(IDC_PREFIX_LENGTH_LABEL, prefix);
    enable(IDC_DDI_HEADER, !tie);
    enable(IDC_DDI_HEADER_LABEL, !tie);
    uint32_t header = 0;
    GetComboDdiHeaderUsed(*this, IDC_DDI_HEADER, header);
    // The header value can be entered only for header choice 4: with trunk type 0, choice 4
    // enables the field and choice 3 disables it. If the list sets nothing, header stays 0 and the
    // field is disabled.
    enable(IDC_DDI_VALUE, !tie && header == 4);
    enable(IDC_DDI_VALUE_LABEL, !tie && header == 4);
  }

  int authentication_ = 0, registration_ = 0;
  uint32_t max_registrations_ = 0, prefix_length_ = 0;
  std::string ddi_value_;
};

// ---- load and save

void ProSheet::LoadData() {
  com::ULONG v = frvtools::telvo_version();
  version = v;
  ProviderSession s;
  const vs_id_t bndl = record.bndlinfo.bndlid;
  vs_swschalter3_t* sw = nullptr;
  check_call(s.t10->swschalter3_get(bndl, &sw));
  switches = frvtools::take_block(sw);
  // Just one half of codecs is loaded, the table with interface 11 and the older info without it.
  // SaveData() makes the same distinction when it writes.
  if (s.t11) {
    vs_codecinfo_arg_t arg{record.id, static_cast<vs_codeccontext_t>(kContextSip)};
    vs_codectable_t* table = nullptr;
    check_call(s.t11->codectable_get(&arg, &table));
    codecs.table = frvtools::take_block(table);
  } else {
    vs_codecinfo_arg_t arg{record.id, static_cast<vs_codeccontext_t>(kContextSip)};
    vs_codecinfo_t* info = nullptr;
    check_call(s.t10->codecinfo_get(&arg, &info));
    codecs.info = frvtools::take_block(info);
  }
  // The codecs, boards and tenants to choose from are loaded in this session, ahead of the pages.
  LoadCodecCandidates(s.t10.get());
  LoadSipBoards(s.t10.get());
  LoadTenants(s.t10.get());
  vs_belkzinfolist_t* codes = nullptr;
  check_call(s.t10->belkzinfolist_get(bndl, &codes));
  // The entries are copied into the vector before the service's array is released; the same holds
  // for the backward codes below.
  belkz.assign(codes->vs_belkzinfolist_t_val, codes->vs_belkzinfolist_t_val + codes->vs_belkzinfolist_t_len);
  Ferovan::CCoTaskMemFreeVarArray::Destroy(codes);
  vs_rbelkzinfolist_t* back = nullptr;
  check_call(s.t10->rbelkzinfolist_get(bndl, &back));
  rbelkz.assign(back->vs_rbelkzinfolist_t_val, back->vs_rbelkzinfolist_t_val + back->vs_rbelkzinfolist_t_len);
  Ferovan::CCoTaskMemFreeVarArray::Destroy(back);
  s.session.end();

  auto general = std::make_shared<GeneralPage>(*this);
  auto codec = std::make_shared<CodecRulesPage>(Res(), codecs, false);
  auto extended = std::make_shared<ExtendedPage>(*this);
  auto seizure = std::make_shared<SeizurePage>(*this);
  // The raw pointers are taken while the local shared pointers are at hand; add_page then receives
  // the pages themselves.
  codec_page = codec.get();
  part_pages[kGeneral] = general.get();
  part_pages[kCodec] = codec.get();
  part_pages[kExtended] = extended.get();
  part_pages[kSeizure] = seizure.get();
  add_page(general);
  add_page(codec);
  add_page(extended);
  add_page(seizure);
  // Without this page its part can't be marked, and Clear() passes over the null pointer.
  if (version >= 11) {
    auto trunk = std::make_shared<TrunkTypePage>(*this);
    part_pages[kTrunkType] = trunk.get();
    add_page(trunk);
  }
}

template <class Entry, class Code>
bool SameCode(const Entry& a, const Entry& b, Code code) {
  // All four bytes are compared, including those after the text. A code "12" therefore matches
  // only if the rest is zero on both sides, which is how PutField() fills the field.
  return std::memcmp((a.*code).tlnrnr, (b.*code).tlnrnr, 4) == 0;
}

// Brings the service's codes in line with the edited list: new codes first, then the stored
// list in its order (removed codes unset, kept codes set).
template <class Entry, class Code, class Set, class Unset>
void Align(std::vector<Entry>& stored, const std::vector<Entry>& edited, Code code, Set set, Unset unset) {
  const auto find = [&](const std::vector<Entry>& list, const Entry& e) {
    return std::find_if(list.begin(), list.end(), [&](const Entry& x) { return SameCode(x, e, code); });
  };
  // With stored codes 1, 2 and edited codes 2, 3 the calls are: set 3, unset 1, set 2.
  for (const Entry& e : edited)
    if (find(stored, e) == stored.end()) set(e);
  for (const Entry& old : stored) {
    // Codes are matched by their digits alone, so a kept code may have new flags or a new line
    // type. That is why it is set again, with the edited entry and not the stored one.
    auto it = find(edited, old);
    if (it == edited.end())
      unset(old);
    else
      set(*it);
  }
  // Reached only when no call threw. After a failure the stored list keeps its old content, and
  // the next attempt goes through the whole comparison again.
  stored = edited;
}

// Collects the marked parts into the shared state first, then writes record, codecs, trunk
// switches and seizure codes in that order. Returns true also when nothing was due, and false
// after a reported error.
bool ProSheet::SaveData() {
  try {
    bool record_due = false, switches_due = false, codec_due = false;
    if (marked[kGeneral] && collect_general) {
      collect_general(record);
      record_due = true;
    }
    // The codec page keeps its own change mark (the page is shared with other sheets).
    if (marked[kCodec] || (codec_page && codec_page->changed())) {
      // A page that could not be filled completely has nothing of its own to write.
      if (codec_page && codec_page->loaded()) {
        codecs.info = codec_page->ReadCodecInfo();
        codecs.table = codec_page->ReadCodecTable();
        codec_due = true;
      } else {
        // The mark is removed without a write, so that a page that was not fully loaded neither
        // overwrites the stored codecs nor stays modified.
        Clear(kCodec);
      }
    }
    if (marked[kExtended] && collect_extended) {
      collect_extended(record);
      // The Extended page edits both the record and the trunk group's switches, so its mark makes
      // two writes due.
      record_due = switches_due = true;
    }
    if (marked[kTrunkType]) record_due = true;
    // With nothing to write, no session is opened and the folder gets no notice.
    if (!record_due && !codec_due && !switches_due && !marked[kSeizure]) return true;
    ProviderSession s;
    if (record_due) {
      // The newest interface on offer decides the layout. The older two get a narrowed record, and
      // their answer is widened again.
      if (s.t15) {
        vs_sipproviderinfo3_t* out = nullptr;
        check_call(s.t15->sipproviderinfo3_set(&record, &out));
        // The service's answer replaces the sheet's record, so whatever it filled in or adjusted
        // is used by the steps below and by the next Apply.
        record = frvtools::take_block(out);
      } else if (s.t11) {
        vs_sipproviderinfo2_t in = NarrowRecord2(record), *out = nullptr;
        check_call(s.t11->sipproviderinfo2_set(&in, &out));
        // After the way through layout 2 the fields from keepalive to ddiheadervalue are zero,
        // since that layout can't carry them.
        record = WidenRecord(frvtools::take_block(out));
      } else {
        vs_sipproviderinfo_t in = NarrowRecord1(record), *out = nullptr;
        check_call(s.t10->sipproviderinfo_set(&in, &out));
        record = WidenRecord(frvtools::take_block(out));
      }
      wrote = true;
    }
    if (codec_due) {
      if (s.t11) {
        vs_codectable_t* out = nullptr;
        check_call(s.t11->codectable_set(&codecs.table, &out));
        codecs.table = frvtools::take_block(out);
      } else {
        vs_codecinfo_t* out = nullptr;
        check_call(s.t10->codecinfo_set(&codecs.info, &out));
        codecs.info = frvtools::take_block(out);
      }
      wrote = true;
      // Both marks have to go: the page's own flag is tested besides marked[kCodec], and one left
      // standing would write the codecs again on the next Apply.
      codec_page->clear_changed();
      Clear(kCodec);
    }
    if (switches_due) {
      vs_swschalter3_t* out = nullptr;
      // The trunk group id comes from the record as the service returned it, which is why this
      // write follows the record's.
      check_call(s.t10->swschalter3_set(record.bndlinfo.bndlid, &switches, &out));
      switches = frvtools::take_block(out);
      wrote = true;
    }
    // Cleared only after the switches as well, because the Extended part covers both writes. If
    // the switches fail, the record is sent again on the next attempt.
    if (record_due) {
      Clear(kGeneral);
      Clear(kExtended);
      Clear(kTrunkType);
    }
    if (marked[kSeizure]) {
      const auto done = [](HRESULT hr, vs_bool_t* out) {
        // The result block is released before the check, because check_call can throw and the
        // block would then be lost.
        com::CoTaskMemFree(out);
        check_call(hr);
      };
      // The two functions take the entry by value, since the service calls want a pointer to an
      // entry they may change and the lists are passed as const. wrote is set after each call, so
      // a failure halfway still counts what was stored before it.
      Align(belkz, page_belkz, &vs_belkzinfo_t::belkz,
            [&](vs_belkzinfo_t e) {
              vs_bool_t* out = nullptr;
              const HRESULT hr = s.t10->belkzinfo_set(&e, &out);
              done(hr, out);
              wrote = true;
            },
            [&](vs_belkzinfo_t e) {
              vs_bool_t* out = nullptr;
              const HRESULT hr = s.t10->belkzinfo_unset(&e, &out);
              done(hr, out);
              wrote = true;
            });
      Align(rbelkz, page_rbelkz, &vs_rbelkzinfo_t::rbelkz,
            [&](vs_rbelkzinfo_t e) {
              vs_bool_t* out = nullptr;
              const HRESULT hr = s.t10->rbelkzinfo_set(&e, &out);
              done(hr, out);
              wrote = true;
            },
            [&](vs_rbelkzinfo_t e) {
              vs_bool_t* out = nullptr;
              const HRESULT hr = s.t10->rbelkzinfo_unset(&e, &out);
              done(hr, out);
              wrote = true;
            });
      Clear(kSeizure);
    }
    s.session.end();
    if (folder_) {
      // The stored provider is updated before the folder hears of the change, so a view that reads
      // it on the notice finds the new values.
      SipUpdateProvider(record);
      // If no item can be built, the notice is left out; the data has been saved by then and the
      // result is still true.
      if (LPITEMIDLIST item = CSIPPidl::Create(record.id)) {
        folder_->OnChange(static_cast<int32_t>(platform::shell::SHCNE_UPDATEITEM), item, nullptr);
        Ferovan::ShellFree(item);
      }
    }
    return true;
  } catch (const com::ComError& e) {
    // Parts already written have lost their marks, so another OK or Apply continues with those
    // still marked.
    FrvReportError(handle(), e);
    return false;
  }
}

}  // namespace

void ShowProviderSheet(ui::Handle owner, Ferovan::IFrvShellChangeNotify* folder, LPCITEMIDLIST item) {
  ProviderRecord record{};
  // An item that yields no provider ends here with an exception, before a sheet is built.
  if (com::FAILED(SipGetProvider(item, &record))) throw com::ComError(com::E_UNEXPECTED);
  ProSheet sheet(record, folder);
  sheet.do_modal(owner);
}

bool ShowProviderSheet(ui::Handle owner, ProviderRecord& record) {
  ProSheet sheet(record, nullptr);
  sheet.do_modal(owner);
  // The caller's record is replaced only if something reached the service. The test is on wrote
  // and not on the button, because the sheet can be closed with Cancel after an Apply.
  if (sheet.wrote) record = sheet.record;
  return sheet.wrote;
}

}  // namespace frvprovider
