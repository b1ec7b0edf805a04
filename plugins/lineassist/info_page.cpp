// The trunk-group properties page of the line wizard: the default records of a new trunk group,
// shown and edited, checked and handed to the wizard data when the page is left.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ferovan/guards.h"
#include "frvtools/codes.h"
#include "frvtools/combo.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/types.h"
#include "util.h"
#include "wizard.h"

namespace frvlineassist {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

std::string Code(const vs_tlnrnr_t& code) { return frvtools::record_text(code.tlnrnr); }

// A fatal fault of the page: its text is shown (none for an error already shown), then the
// wizard ends.
struct PageFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Maps a tristate to a check state: on gives 1, off gives 0, and any other value gives 2, the
// undecided state.
int CheckOf(int32_t v) { return v == VS_TRISTATE_ON ? 1 : v == VS_TRISTATE_OFF ? 0 : 2; }

bool IsS0TieType(vs_xltgtyp_t t) {
  return t == VS_XLTGTYP_S0FV || t == VS_XLTGTYP_S0FV_M || t == VS_XLTGTYP_S0FV_S;
}

// The order is shared with the option arrays in ShowValues and ReadBack, which pair box and field
// by index: entry 4, IDC_CRC4, belongs to reserve1. Change all three together.
constexpr int kOptionBoxes[] = {IDC_DDI, IDC_NONIP, IDC_RR_CF, IDC_RR_HO, IDC_CRC4};
// The dialling boxes of the digit analysis, bit i for box IDC_WAHL_FIRST + i.
constexpr int kDialBoxes = 7;
// The boxes incoming-only traffic disables with the access code.
constexpr int kIncomingOff[] = {IDC_BELKZ, IDC_WAHL_FIRST, IDC_WAHL_FIRST + 4, IDC_WAHL_FIRST + 5,
                                IDC_WAHL_FIRST + 6};

void SortCodes(std::vector<std::string>& codes) {
  std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) { return frvtools::LessHex4(a, b); });
  frvtools::UniqueCodes4(codes);
}

// Fills a code combo with "None" and the codes (`fallback` when there are none).
void FillCodes(ui::Window& page, int id, const std::vector<std::string>& codes, const std::string& fallback) {
  // "None" is always entry 0 and at least one entry follows it, even if the fallback is an empty
  // text. SelectCode and TrafficDirectionChanged rely on these positions.
  ui::Control& combo = page.ctl(id);
  combo.reset_content();
  combo.add_string(Str(IDS_NONE));
  if (codes.empty()) {
    combo.add_string(fallback);
  } else {
    for (const std::string& c : codes) combo.add_string(c.substr(0, 4));
  }
  AdjustComboDropHeight(combo, page);
}

// Selects the code in its combo: an empty code the first code after "None" when there is one.
void SelectCode(ui::Window& page, int id, const std::string& code) {
  ui::Control& combo = page.ctl(id);
  if (code.empty()) {
    page.set_cur_sel(id, combo.items.size() > 1 ? 1 : 0);
  } else {
    const int at = combo.find_string_exact(code);
    // A code that is not in the list leaves the selection alone and is only written as the combo's
    // text.
    if (at >= 0) page.set_cur_sel(id, at);
    page.set_text(id, code);
  }
}

// The text of a combo: its selected entry, else its edit text.
std::string ComboText(const ui::Window& page, int id) {
  const int at = page.cur_sel(id);
  if (at >= 0) return page.ctl(id).items[size_t(at)].text;
  return page.text(id);
}

}  // namespace

CXltgWizBndlInfoPage::CXltgWizBndlInfoPage() : PropertyPage(Module(), IDD_BNDL_INFO) {
  set_header(Str(IDS_INFO_TITLE), Str(IDS_INFO_TEXT));
}

bool CXltgWizBndlInfoPage::on_init_dialog() { return PropertyPage::on_init_dialog(); }

// Finds the one line type the new trunk group can have, either from the candidates for line_bgtyp
// or from the first chosen line. With neither source the list stays empty, and that ends in a
// PageFault just as several candidates do.
vs_xltgtyp_t CXltgWizBndlInfoPage::LineType() const {
  const auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  std::vector<vs_xltgtyp_t> types;
  if (data.line_bgtyp != 0) {
    types = XltgTypCandidates(data.line_bgtyp, data.new_antyp);
  } else if (!data.lines.empty()) {
    types.push_back(NewBundleLineType(data.lines.front().xltgtyp, data.new_antyp));
  }
  if (types.size() != 1) throw PageFault("xltgtyplist.size != 1");
  if (types.front() == VS_XLTGTYP_NONE) throw PageFault(Str(IDS_NO_LINE_TYPE));
  return types.front();
}

// Fetches the default records for the trunk group, the access code and the backward-seizure code.
// Servers with ITelvo5 deliver the newer trunk-group record, others the older one; Widen brings
// both into the form kept in bndl_, so the rest of the page needs no distinction.
void CXltgWizBndlInfoPage::LoadDefaults(vs_xltgtyp_t type) {
  frvtools::TelvoSession session;
  telvo::ITelvo* server = session.telvo();
  if (auto t5 = session.as<telvo::ITelvo5>()) {
    vs_bndlinfo2_t* r = nullptr;
    check_call(t5->bndlinfo2_default(type, &r));
    bndl_ = frvbundledlg::Widen(frvtools::take_block(r, platform::com::E_FAIL));
  } else {
    vs_bndlinfo_t* r = nullptr;
    check_call(server->bndlinfo_default(type, &r));
    bndl_ = frvbundledlg::Widen(frvtools::take_block(r, platform::com::E_FAIL));
  }
  vs_belkzinfo_t* b = nullptr;
  check_call(server->belkzinfo_default(type, &b));
  belkz_ = frvtools::take_block(b, platform::com::E_FAIL);
  vs_rbelkzinfo_t* rb = nullptr;
  check_call(server->rbelkzinfo_default(type, &rb));
  rbelkz_ = frvtools::take_block(rb, platform::com::E_FAIL);
  session.end();
  belkz_list_ = {Code(belkz_.belkz)};
  rbelkz_list_ = {Code(rbelkz_.rbelkz)};
  // A blank default code is no entry. Its list is then empty and FillCodes shows the fallback
  // instead.
  std::erase(belkz_list_, std::string());
  std::erase(rbelkz_list_, std::string());
  SortCodes(belkz_list_);
  SortCodes(rbelkz_list_);
}

// Reads the type from bndl_, so the answer is meaningful only after LoadDefaults.
bool CXltgWizBndlInfoPage::TieLayerRow() const {
  const auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  return data.new_antyp == VS_ANTYP_FV && IsS0TieType(bndl_.bndlinfo2.xltgtyp);
}

// Sets the text limits and the choices of the combos. It needs the records from LoadDefaults and
// must run before ShowValues, which selects entries by their text.
void CXltgWizBndlInfoPage::FillControls() {
  const auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  const vs_xltgtyp_t type = bndl_.bndlinfo2.xltgtyp;
  // The directions are copied out here because the server's list is released at the end of the
  // block below, while the combo is filled after it.
  std::vector<vs_verkehrsrichtung_t> directions;
  {
    frvtools::TelvoSession session;
    telvo::ITelvo* server = session.telvo();
    auto limit = [&](int id, vs_sysparam_t p) {
      unsigned* n = nullptr;
      check_call(server->sysparam_get(p, &n));
      limit_text(id, frvtools::take_block(n, platform::com::E_FAIL));
    };
    limit(IDC_LKZ, VS_SYSPARAM_MAX_LKZ_LEN);
    limit(IDC_ONKZ, VS_SYSPARAM_MAX_ONKZ_LEN);
    limit(IDC_RNR, VS_SYSPARAM_MAX_RNR_LEN);
    com::ULONG version = frvtools::telvo_version();
    // Later interfaces name the longer tie-line limit by number only.
    limit(IDC_TIE_NAME, version < 13 ? VS_SYSPARAM_MAX_STANDORT_LEN : static_cast<vs_sysparam_t>(207));
    vs_verkehrsrichtunglist_t* list = nullptr;
    check_call(server->verkehrsrichtunglist_get_cand(type, &list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_verkehrsrichtunglist_t> guard(list);
    for (u_int i = 0; list && i < list->vs_verkehrsrichtunglist_t_len; ++i)
      directions.push_back(list->vs_verkehrsrichtunglist_t_val[i]);
    session.end();
    // The CRC4 box appears only from interface version 6 on, and only for these two line types.
    show(IDC_CRC4, version >= 6 && (type == VS_XLTGTYP_S2MAS || type == VS_XLTGTYP_S2MFV));
  }
  FillCodes(*this, IDC_BELKZ, belkz_list_, Code(belkz_.belkz));
  if (TieLayerRow()) {
    ui::Control& layer = ctl(IDC_LAYER);
    layer.reset_content();
    // The order matters: ShowValues and ReadBack treat entry 0 as master and entry 1 as slave.
    layer.add_string(TextOf(FrvGetStringFromXltgtyp, VS_XLTGTYP_S0FV_M));
    layer.add_string(TextOf(FrvGetStringFromXltgtyp, VS_XLTGTYP_S0FV_S));
    AdjustComboDropHeight(layer, *this);
  }
  FillCodes(*this, IDC_RBELKZ, rbelkz_list_, Code(rbelkz_.rbelkz));
  ui::Control& firm = ctl(IDC_FIRM1);
  firm.reset_content();
  firm.add_string(Str(IDS_NONE));
  for (vs_verbindungsart_t v : {VS_VERBINDUNGSART_INTERN, VS_VERBINDUNGSART_EXTERN, VS_VERBINDUNGSART_INTEXT})
    firm.add_string(TextOf(FrvGetStringFromVerbindungsart, v));
  AdjustComboDropHeight(firm, *this);
  ui::Control& vkr = ctl(IDC_VKR);
  vkr.reset_content();
  for (vs_verkehrsrichtung_t d : directions) vkr.add_string(TextOf(FrvGetStringFromVerkehrsrichtung, d));
  AdjustComboDropHeight(vkr, *this);
  const bool msn = data.new_antyp == VS_ANTYP_S0MSN;
  enable(IDC_DDI, msn);
}

void CXltgWizBndlInfoPage::ShowValues() {
  const auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  const vs_bndlinfo2_t& b = bndl_.bndlinfo2;
  // While this is set, on_command ignores notifications. Without it, filling the controls could
  // run the click and selection handlers as if the user had acted.
  filling_ = true;
  set_text(IDC_INFO_ANTYP, TextOf(FrvGetStringFromAntyp, data.new_antyp));
  set_text(IDC_INFO_NUMBER, std::to_string(b.bndlnr));
  const bool layer_row = TieLayerRow();
  show(IDC_LAYER_LABEL, layer_row);
  show(IDC_LAYER, layer_row);
  if (layer_row) {
    // The first letter after VS_FVLAYER_ decides: MSM selects entry 0, and values outside these
    // four select entry 1.
    const bool master = b.fvlayer == VS_FVLAYER_MMM || b.fvlayer == VS_FVLAYER_MMS || b.fvlayer == VS_FVLAYER_MSM ||
                        b.fvlayer == VS_FVLAYER_MSS;
    set_cur_sel(IDC_LAYER, master ? 0 : 1);
  }
  const bool number = data.new_antyp == VS_ANTYP_AS || data.new_antyp == VS_ANTYP_S0MSN;
  set_text(IDC_INFO_LABEL, Str(number ? IDS_ACCESS_CALL_NO : IDS_TIE_LINE_NAME));
  for (int id : {IDC_TIE_NAME, IDC_TIE_LABEL}) show(id, !number);
  for (int id : {IDC_LKZ, IDC_ONKZ, IDC_RNR, IDC_LKZ_LABEL, IDC_ONKZ_LABEL, IDC_RNR_LABEL}) show(id, number);
  if (number) {
    set_text(IDC_LKZ, frvtools::record_text(b.intrnr.lkz.lkz));
    set_text(IDC_ONKZ, frvtools::record_text(b.intrnr.natrnr.onkz.onkz));
    set_text(IDC_RNR, frvtools::record_text(b.intrnr.natrnr.rnr.rnr));
  } else {
    set_text(IDC_TIE_NAME, frvtools::record_text(b.gegenanlage.standort));
  }
  const std::string direction = TextOf(FrvGetStringFromVerkehrsrichtung, b.vkr);
  // A direction without text, or an empty combo, leaves the selection as it is. ReadBack then
  // keeps the stored direction if nothing is selected.
  if (!direction.empty() && !ctl(IDC_VKR).items.empty()) set_cur_sel(IDC_VKR, ctl(IDC_VKR).find_string_exact(direction));
  SelectCode(*this, IDC_BELKZ, Code(belkz_.belkz));
  // Bit i of the mask belongs to box i: a mask of 5, binary 101, checks boxes 0 and 2.
  for (int i = 0; i < kDialBoxes; ++i) set_check(IDC_WAHL_FIRST + i, (belkz_.wahlbewmask >> i) & 1u ? 1 : 0);
  SelectCode(*this, IDC_RBELKZ, Code(rbelkz_.rbelkz));
  const std::string firm = TextOf(FrvGetStringFromVerbindungsart, FrvGetVerbindungsart(rbelkz_.vbfirma1));
  if (!firm.empty()) set_cur_sel(IDC_FIRM1, ctl(IDC_FIRM1).find_string_exact(firm));
  // The option boxes start from the defaults; an undecided default shows as a third state.
  const int32_t options[] = {b.durchwahl, b.nonip2ip, b.rrrufuml, b.rruebergabe, b.reserve1};
  for (size_t i = 0; i < std::size(kOptionBoxes); ++i) {
    ui::Control& box = ctl(kOptionBoxes[i]);
    const int state = CheckOf(options[i]);
    // Only a box whose default is undecided gets the third state; the others stay plain on/off
    // boxes.
    if (state == 2) box.style |= ui::kStyleTriState;
    set_check(kOptionBoxes[i], state);
  }
  // For an S0MSN access the number can be entered only with direct dialling in on. An undecided
  // box counts as not on here, so the number is locked and cleared as well.
  if (data.new_antyp == VS_ANTYP_S0MSN && check_state(IDC_DDI) != 1) {
    enable(IDC_RNR, false);
    set_text(IDC_RNR, "");
  } else {
    enable(IDC_RNR, true);
  }
  // The page may be filled again after TrafficDirectionChanged has disabled these controls for
  // another trunk group, so they are enabled afresh.
  for (int id : kIncomingOff) enable(id, true);
  // Only the first firm's rows are offered; its dialling box stands for internal traffic.
  set_text(IDC_WAHL_FIRST, Str(IDS_INTERNAL));
  for (int id : {221, 222, 223, 234, 235, 236, 238, 240, 241}) show(id, false);
  filling_ = false;
}

// Loads, fills and shows, in that order, when the page is entered for a new combination of line
// type and access type. Any PageFault or ComError on the way ends the wizard and refuses the
// activation.
bool CXltgWizBndlInfoPage::on_set_active() {
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  try {
    const vs_xltgtyp_t type = LineType();
    // What the user edited stays while the trunk group asked for is the same.
    if (type != loaded_type_ || data.new_antyp != loaded_antyp_) {
      LoadDefaults(type);
      FillControls();
      ShowValues();
      // Remembered only after all three steps succeeded, so a failed load is never taken for a
      // finished one.
      loaded_type_ = type;
      loaded_antyp_ = data.new_antyp;
    }
  } catch (const PageFault& fault) {
    std::string text = Str(IDS_FATAL);
    if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, fault.what());
    ui::message_box(handle(), text, Str(IDS_WIZARD_ERROR), ui::MB_OK);
    sheet()->end_sheet(ui::IDCANCEL);
    return false;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    sheet()->end_sheet(ui::IDCANCEL);
    return false;
  }
  sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return true;
}

void CXltgWizBndlInfoPage::do_data_exchange(ui::DataExchange& dx) {
  dx.check(IDC_DDI, ddi_);
  dx.check(IDC_NONIP, nonip_);
  dx.check(IDC_RR_CF, rr_cf_);
  dx.check(IDC_RR_HO, rr_ho_);
  dx.check(IDC_CRC4, crc4_);
  dx.text(IDC_BELKZ, belkz_text_);
  dx.text(IDC_VKR, vkr_text_);
  // The checks below belong to saving only. They use the texts that the lines above have just read
  // from the controls.
  if (!dx.saving()) return;
  dx.prepare(IDC_BELKZ);
  if (!CheckSeizureCode(vkr_text_, belkz_text_)) dx.fail();
  if (!CheckAccessCodes()) dx.fail();
}

// Asks the user to confirm an access code without any digit. No question is asked when the
// direction is none or incoming only. One digit anywhere is enough: "A1" passes, while "None" or
// an empty code brings up the question, and answering No makes the check fail.
bool CXltgWizBndlInfoPage::CheckSeizureCode(const std::string& direction, const std::string& code) {
  const vs_verkehrsrichtung_t vkr = FrvGetVerkehrsrichtungFromString(direction.c_str());
  if (vkr == VS_VERK_NONE || vkr == VS_VERK_KOM) return true;
  if (code.find_first_of("0123456789") != std::string::npos) return true;
  char text[1024] = {};
  std::snprintf(text, sizeof text, Str(IDS_SEIZURE_INVALID).c_str(), code.c_str());
  return ui::message_box(handle(), text, Str(IDS_SEIZURE_CAPTION), ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

bool CXltgWizBndlInfoPage::CheckAccessCodes() {
  bool ok = true;
  const std::string code = text(IDC_BELKZ);
  // Only an empty code or one whose first character sorts no higher than '9' is looked up. A text
  // that starts with a letter, such as "None", skips the test.
  if (code.empty() || code[0] <= '9') {
    vs_rnrtyp_get_arg_t arg{frvtools::Code4(code), 0x80004000u};
    // The code is accepted only if the answer has the bit 0x80000000 set; otherwise it is reported
    // as in use.
    if (!(FrvRnrTypGet(arg) & 0x80000000u)) {
      ui::message_box(handle(), Str(IDS_CODE_IN_USE), Str(IDS_INPUT_ERROR), ui::MB_OK);
      ok = false;
    }
  }
  set_focus(IDC_RBELKZ);
  const std::string backward = text(IDC_RBELKZ);
  // "None" asks for no backward-seizure code, so there is nothing to look up.
  if (backward != code && backward != Str(IDS_NONE)) {
    vs_rnrtyp_get_arg_t arg{frvtools::Code4(backward), 0x4000u};
    if (!(FrvRnrTypGet(arg) & 0x4000u)) {
      ui::message_box(handle(), Str(IDS_RBELKZ_INVALID), Str(IDS_INPUT_ERROR), ui::MB_OK);
      ok = false;
    }
  }
  // A backward-seizure code given must be the new access code or one of the group's; it is not
  // dropped silently.
  const std::string chosen = ComboText(*this, IDC_RBELKZ).substr(0, 4);
  // This test runs only if the earlier ones passed, so the user does not get a further message on
  // top of theirs.
  if (ok && !chosen.empty() && chosen != Str(IDS_NONE) && chosen != code.substr(0, 4) &&
      std::find(belkz_list_.begin(), belkz_list_.end(), chosen) == belkz_list_.end()) {
    ui::message_box(handle(), Str(IDS_RBELKZ_UNKNOWN), Str(IDS_INPUT_ERROR), ui::MB_OK);
    ok = false;
  }
  return ok;
}

bool CXltgWizBndlInfoPage::on_kill_active() {
  const bool result = PropertyPage::on_kill_active();
  // ReadBack runs whatever the base class returned, so the wizard data takes the current input
  // even when leaving the page is refused.
  ReadBack();
  return result;
}

// The reverse of ShowValues: it moves the controls into the three records and then hands these to
// the wizard data together. Fields without a control on the page keep their defaults, unless
// "None" resets their record.
void CXltgWizBndlInfoPage::ReadBack() {
  auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  vs_bndlinfo2_t& b = bndl_.bndlinfo2;
  if (data.new_antyp == VS_ANTYP_AS || data.new_antyp == VS_ANTYP_S0MSN) {
    StoreText(b.intrnr.lkz.lkz, text(IDC_LKZ));
    StoreText(b.intrnr.natrnr.onkz.onkz, text(IDC_ONKZ));
    StoreText(b.intrnr.natrnr.rnr.rnr, text(IDC_RNR));
  } else {
    StoreText(b.gegenanlage.standort, text(IDC_TIE_NAME));
  }
  // Without a selection the stored direction stays; an unselected combo must not overwrite it with
  // the result of an empty text.
  if (cur_sel(IDC_VKR) >= 0) b.vkr = FrvGetVerkehrsrichtungFromString(ComboText(*this, IDC_VKR).c_str());
  // The two entries know only MMM and SSS, so one of these two is stored whatever the default
  // layer was.
  if (TieLayerRow()) b.fvlayer = cur_sel(IDC_LAYER) == 0 ? VS_FVLAYER_MMM : VS_FVLAYER_SSS;
  vs_tristate_t* options[] = {&b.durchwahl, &b.nonip2ip, &b.rrrufuml, &b.rruebergabe, &b.reserve1};
  for (size_t i = 0; i < std::size(kOptionBoxes); ++i) {
    ctl(kOptionBoxes[i]).style &= ~ui::kStyleTriState;
    const int state = check_state(kOptionBoxes[i]);
    *options[i] = state == 1 ? VS_TRISTATE_ON : state == 2 ? VS_TRISTATE_INDETERMINATE : VS_TRISTATE_OFF;
  }
  const std::string none = Str(IDS_NONE);
  const std::string code = ComboText(*this, IDC_BELKZ);
  if (code == none) {
    // "None" resets the whole record, not just the code. The dialling mask and vbfirma1 are
    // therefore written further down; set before this point, they would be lost.
    belkz_ = vs_belkzinfo_t{};
  } else {
    belkz_.belkz = frvtools::Code4(code);
  }
  const std::string backward = ComboText(*this, IDC_RBELKZ);
  if (backward == none) {
    rbelkz_ = vs_rbelkzinfo_t{};
  } else {
    rbelkz_.rbelkz = frvtools::Code4(backward);
  }
  // The mask is rebuilt from zero so that cleared boxes drop their bits. Boxes 0 and 2 checked
  // give 1 + 4 = 5.
  belkz_.wahlbewmask = 0;
  for (int i = 0; i < kDialBoxes; ++i)
    if (check_state(IDC_WAHL_FIRST + i) == 1) belkz_.wahlbewmask |= 1u << i;
  if (cur_sel(IDC_FIRM1) >= 0)
    rbelkz_.vbfirma1 = FrvGetVerbart(FrvGetVerbindungsartFromString(ComboText(*this, IDC_FIRM1).c_str()));
  data.bndl = bndl_;
  data.belkz = belkz_;
  data.rbelkz = rbelkz_;
}

// Goes back to the page this one was reached from: the MSN table for an S0MSN access, otherwise
// the trunk-group selection.
int CXltgWizBndlInfoPage::on_wizard_back() {
  const auto& data = static_cast<CXltgWizSheet&>(*sheet()).Data();
  return PageIndex(*sheet(), data.new_antyp == VS_ANTYP_S0MSN ? IDD_MSN_TABLE : IDD_BNDL_SELECT);
}

int CXltgWizBndlInfoPage::on_wizard_next() {
  return PageIndex(*sheet(), IDD_COMPLETION);
}

bool CXltgWizBndlInfoPage::on_command(int id, unsigned code) {
  if (filling_) return false;
  if (id == IDC_DDI && code == ui::BN_CLICKED) {
    DdiClicked();
    return true;
  }
  if (id == IDC_VKR && code == ui::CBN_SELCHANGE) {
    TrafficDirectionChanged();
    return true;
  }
  return false;
}

void CXltgWizBndlInfoPage::DdiClicked() {
  // The first click settles an undecided default: without the third state, the box can only switch
  // between on and off from then on.
  ctl(IDC_DDI).style &= ~ui::kStyleTriState;
  const bool on = check_state(IDC_DDI) == 1;
  enable(IDC_RNR, on);
  // Switching direct dialling in off discards the number typed so far; switching it on again
  // starts with an empty field.
  if (!on) set_text(IDC_RNR, "");
}

// Keeps the access code and the list of backward codes in step with the direction. Incoming-only
// traffic sets the access code to "None" and withdraws it as a backward code; any other direction
// restores both.
void CXltgWizBndlInfoPage::TrafficDirectionChanged() {
  // Taken from the record and not from the combo, since the combo shows "None" while incoming only
  // is chosen and could not give the code back.
  const std::string code = Code(belkz_.belkz);
  const bool incoming = text(IDC_VKR) == TextOf(FrvGetStringFromVerkehrsrichtung, VS_VERK_KOM);
  if (incoming) {
    if (!ctl(IDC_BELKZ).items.empty()) set_cur_sel(IDC_BELKZ, 0);
    const auto at = std::find(rbelkz_list_.begin(), rbelkz_list_.end(), code);
    if (at != rbelkz_list_.end()) rbelkz_list_.erase(at);
  } else {
    SelectCode(*this, IDC_BELKZ, code);
    // The code is added only if it is absent, so repeated changes of direction create no
    // duplicates and removing one entry is enough.
    if (!code.empty() && std::find(rbelkz_list_.begin(), rbelkz_list_.end(), code) == rbelkz_list_.end())
      rbelkz_list_.push_back(code);
  }
  for (int id : kIncomingOff) enable(id, !incoming);
  FillCodes(*this, IDC_RBELKZ, rbelkz_list_, Code(rbelkz_.rbelkz));
  // Refilling drops the old selection, so the last entry is chosen anew. A code just restored was
  // appended last: with the list 18, 17 the combo holds "None", 18, 17, and index 2 selects 17.
  set_cur_sel(IDC_RBELKZ, static_cast<int>(ctl(IDC_RBELKZ).items.size()) - 1);
}

}  // namespace frvlineassist
