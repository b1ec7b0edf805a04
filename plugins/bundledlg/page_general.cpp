/*
 * Implements what the bundle pages share, namely the header line, the ways to end the sheet on an
 * error and the reading of system parameters, and the General page itself. Opening that page runs
 * Fill for limits, lists and check boxes and then Values for texts and selections. A new access
 * type takes effect at once: it switches the visible fields and may rewrite trunk type and layer
 * in the held record, from which the digital page builds its lists. The other inputs reach the
 * record when the page is left, and only if all texts fit.
 */
#include <cstring>

#include "frvbundledlg/pages.h"
#include "frvtools/combo.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/tokens.h"
#include "pages_common.h"
#include "ui/data_exchange.h"

namespace frvbundledlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_GENERAL = 204;
constexpr int IDC_ANTYP = 215, IDC_TIMESYNC = 256, IDC_SHOW = 258, IDC_SHOWN = 216, IDC_EXTAPPS = 257,
              IDC_NUMBER_LABEL = 214, IDC_COUNTRY_LABEL = 224, IDC_AREA_LABEL = 225, IDC_ACCESS_LABEL = 226,
              IDC_COUNTRY = 207, IDC_AREA = 208, IDC_ACCESS = 210, IDC_TIELINE = 211, IDC_TIELINE_LABEL = 219,
              IDC_DDI = 252, IDC_VKR = 212, IDC_NONIP = 253, IDC_OVERFLOW = 213, IDC_RR_CF = 254, IDC_RR_HO = 255,
              IDC_BUSY = 259, IDC_LINES = 203, IDC_CODES = 204;
constexpr int IDS_ACCESS_NUMBER = 103, IDS_TIELINE_NAME = 104, IDS_NONE = 137, IDS_CONFIRM_ANTYP = 164,
              IDS_CONFIRM_ANTYP_TEXT = 165;
// The check boxes in the order the page reads them back, with their fields.
constexpr int kBoxes[] = {IDC_DDI, IDC_NONIP, IDC_RR_CF, IDC_RR_HO, IDC_BUSY, IDC_TIMESYNC, IDC_EXTAPPS};

// Maps a check box to its field in the record. IDC_BUSY has no case and yields null, so
// on_kill_active handles that box before it dereferences the result. A box added to kBoxes needs a
// case here or the same special handling.
vs_tristate_t* field_of(vs_bndlinfoX_t& r, int box) {
  vs_bndlinfo2_t& b = r.bndlinfo2;
  switch (box) {
    case IDC_DDI: return &b.durchwahl;
    case IDC_NONIP: return &b.nonip2ip;
    case IDC_RR_CF: return &b.rrrufuml;
    case IDC_RR_HO: return &b.rruebergabe;
    case IDC_TIMESYNC: return &b.reserve2;
    case IDC_EXTAPPS: return &b.reserve3;
    case IDC_SHOW: return &b.reserve4;
    default: return nullptr;
  }
}

// The third state is allowed only while the field itself holds it. A box that starts as on or off
// never gets the style, so clicking cannot bring it into the undetermined state.
void set_tristate(ui::Window& w, int id, int32_t value) {
  ui::Control& c = w.ctl(id);
  const int state = CheckOf(value);
  if (state == 2) c.style |= ui::kStyleTriState;
  w.set_check(id, state);
}

// Returns 1 for checked, 2 for undetermined and 0 for anything else; the callers cast the number
// straight to vs_tristate_t. Keeping 2 apart lets an undetermined field survive a visit to the
// page.
int read_tristate(ui::Window& w, int id) {
  w.ctl(id).style &= ~ui::kStyleTriState;
  const int state = w.check_state(id);
  return state == 1 ? 1 : state == 2 ? 2 : 0;
}

}  // namespace

// Reads one numeric system parameter. A call that succeeds without delivering a value gives 0; a
// failed one is passed to check_call. The buffer is freed before that check, so an exception
// cannot leak it.
unsigned SysParam(telvo::ITelvo* t, vs_sysparam_t p) {
  unsigned* value = nullptr;
  const com::HRESULT hr = t->sysparam_get(p, &value);
  const unsigned v = com::SUCCEEDED(hr) && value ? *value : 0;
  com::CoTaskMemFree(value);
  frvtools::check_call(hr);
  return v;
}

// ---- every page

BndlPage::BndlPage(int template_id, CBndlSheet* sheet) : PropertyPage(Res(), template_id), owner_(sheet) {}

bool BndlPage::on_apply() {
  Header();
  return PropertyPage::on_apply();
}

// Refreshes the line with bundle number and trunk type. It also makes sure that the bundle record
// has been initialised before it is read, which is why the pages call it before their own Get. A
// zero id raises a runtime_error that the opening code turns into Fatal.
void BndlPage::Header() {
  if (frvtools::id_is_zero(id_)) throw std::runtime_error(Str(IDS_NO_ID));
  Sheet()->Bndl().Init(id_, false);
  const vs_bndlinfo2_t& b = Sheet()->Bndl().Get(true)->bndlinfo2;
  set_text(IDC_HEADER, Format(IDS_HEADER, b.bndlnr, FrvEnumText(FrvGetStringFromXltgtyp, b.xltgtyp)));
}

// Ends the whole sheet as cancelled, not just this page. An empty text skips the message box, for
// callers that have nothing to add.
void BndlPage::Fatal(const std::string& text) {
  if (!text.empty()) Message(handle(), Format(IDS_FATAL, text), IDS_DIALOG_ERROR, ui::MB_OK | ui::MB_ICONERROR);
  Sheet()->end_sheet(ui::IDCANCEL);
}

// Counterpart of Fatal for service errors: the failure is reported with its error object, then the
// sheet is cancelled.
void BndlPage::ServiceFailure(const com::ComError& e) {
  frvtools::report_failure(trace_channel(), 0, e);
  Sheet()->end_sheet(ui::IDCANCEL);
}

// ---- General

CBndlPageAllg::CBndlPageAllg(CBndlSheet* sheet) : BndlPage(IDD_GENERAL, sheet) {}

// Fill must run before Values, which selects from the lists and reads the state of the DDI box
// that Fill has set.
bool CBndlPageAllg::on_init_dialog() {
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  loading_ = true;
  try {
    Fill();
    Values();
  } catch (const com::ComError& e) {
    loading_ = false;
    ServiceFailure(e);
    return false;
  } catch (const std::runtime_error& e) {
    loading_ = false;
    Fatal(e.what());
    return false;
  }
  loading_ = false;
  // The sheet's window takes its caption when it is made; the number is known by now.
  Sheet()->UpdateTitle();
  return true;
}

void CBndlPageAllg::Fill() {
  Header();
  vs_bndlinfoX_t r = *Sheet()->Bndl().Get(true);
  vs_bndlinfo2_t& b = r.bndlinfo2;
  // The access number as read, kept apart from the record so that a later change can be told from
  // it.
  intrnr_ = b.intrnr;
  const unsigned long v = frvtools::as_com_error([] { return frvtools::telvo_version(); });
  frvtools::as_com_error([&] {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    limit_text(IDC_COUNTRY, SysParam(t, VS_SYSPARAM_MAX_LKZ_LEN));
    limit_text(IDC_AREA, SysParam(t, VS_SYSPARAM_MAX_ONKZ_LEN));
    limit_text(IDC_ACCESS, SysParam(t, VS_SYSPARAM_MAX_RNR_LEN));
    // The tie-line name and the shown text are both stored in gegenanlage.standort, so from
    // version 13 they share one limit. Older versions have no shown text and use the limit for the
    // location.
    if (v >= 13) {
      const unsigned n = SysParam(t, VS_SYSPARAM_MAX_BNDLSHOWTEXT_LEN);
      limit_text(IDC_SHOWN, n);
      limit_text(IDC_TIELINE, n);
    } else {
      limit_text(IDC_TIELINE, SysParam(t, VS_SYSPARAM_MAX_STANDORT_LEN));
    }
    // Access types: only the current one while an overflow group is set.
    ui::Control& antyp = ctl(IDC_ANTYP);
    antyp.reset_content();
    // The newest interface that the session offers is asked first, ITelvo6, then ITelvo5, then the
    // basic call. The two newer queries take a structure whose antypdiscr says that the trunk type
    // is the selecting member, so it has to be set along with xltgtyp.
    std::vector<vs_antyp_t> types;
    if (b.ubndlnr != 0) {
      types.push_back(b.antyp);
    } else if (auto t6 = session.as<telvo::ITelvo6>()) {
      vs_antyplist_get_cand3_arg_t arg{};
      arg.xltgtyp = b.xltgtyp;
      arg.antypdiscr = VS_ANTYPDISCR_XLTGTYP;
      types = ReadCounted(&vs_antyplist_t::vs_antyplist_t_val, &vs_antyplist_t::vs_antyplist_t_len,
                          [&](vs_antyplist_t** o) { return t6->antyplist_get_cand3(&arg, o); });
    } else if (auto t5 = session.as<telvo::ITelvo5>()) {
      vs_antyplist_get_cand2_arg_t arg{};
      arg.xltgtyp = b.xltgtyp;
      arg.antypdiscr = VS_ANTYPDISCR_XLTGTYP;
      types = ReadCounted(&vs_antyplist_t::vs_antyplist_t_val, &vs_antyplist_t::vs_antyplist_t_len,
                          [&](vs_antyplist_t** o) { return t5->antyplist_get_cand2(&arg, o); });
    } else {
      types = ReadCounted(&vs_antyplist_t::vs_antyplist_t_val, &vs_antyplist_t::vs_antyplist_t_len,
                          [&](vs_antyplist_t** o) { return t->antyplist_get_cand(b.xltgtyp, o); });
    }
    for (vs_antyp_t a : types) antyp.add_string(FrvEnumText(FrvGetStringFromAntyp, a), static_cast<uintptr_t>(a));
    AdjustComboDropHeight(antyp, *this);
    ui::Control& vkr = ctl(IDC_VKR);
    vkr.reset_content();
    for (vs_verkehrsrichtung_t d :
         ReadCounted(&vs_verkehrsrichtunglist_t::vs_verkehrsrichtunglist_t_val,
                     &vs_verkehrsrichtunglist_t::vs_verkehrsrichtunglist_t_len,
                     [&](vs_verkehrsrichtunglist_t** o) { return t->verkehrsrichtunglist_get_cand(b.xltgtyp, o); }))
      vkr.add_string(FrvEnumText(FrvGetStringFromVerkehrsrichtung, d), static_cast<uintptr_t>(d));
    AdjustComboDropHeight(vkr, *this);
    ui::Control& overflow = ctl(IDC_OVERFLOW);
    overflow.reset_content();
    vs_id_t id = b.bndlid;
    // Number 0 appears as the text for "none" but keeps 0 as its item data. on_kill_active reads
    // the data and not the text, so choosing that entry stores 0, meaning no overflow group.
    for (unsigned n : ReadCounted(&vs_ulist_t::vs_ulist_t_val, &vs_ulist_t::vs_ulist_t_len,
                                  [&](vs_ulist_t** o) { return t->ubndlnrlist_get_cand(id, o); }))
      overflow.add_string(n == 0 ? Str(IDS_NONE) : std::to_string(n), n);
    AdjustComboDropHeight(overflow, *this);
    session.end();
  });
  // Check boxes, each from its three-valued field.
  set_tristate(*this, IDC_DDI, b.durchwahl);
  // DDI can be chosen for MSN groups alone; AccessTypeChanged keeps to the same rule when the type
  // changes.
  enable(IDC_DDI, b.antyp == VS_ANTYP_S0MSN);
  set_tristate(*this, IDC_NONIP, b.nonip2ip);
  set_tristate(*this, IDC_RR_CF, b.rrrufuml);
  set_tristate(*this, IDC_RR_HO, b.rruebergabe);
  // Busy indication is read through its own function, which takes the whole record, because it has
  // no entry in field_of.
  set_tristate(*this, IDC_BUSY, BusyIndication(r));
  // The boxes a version does not show still hold their fields, so that leaving the page writes
  // back what was read.
  set_tristate(*this, IDC_TIMESYNC, b.reserve2);
  set_tristate(*this, IDC_EXTAPPS, b.reserve3);
  if (v >= 8 && b.antyp == VS_ANTYP_FV) show(IDC_RR_HO, true);
  if (v >= 15 && b.antyp == VS_ANTYP_FV) show(IDC_BUSY, true);
  if (v < 8 || b.xltgtyp == VS_XLTGTYP_ASH) show(IDC_TIMESYNC, false);
  // Once the record has this field on, the box is greyed, so it cannot be switched off from this
  // page.
  if (b.reserve2 == VS_TRISTATE_ON) enable(IDC_TIMESYNC, false);
  show(IDC_EXTAPPS, v >= 10 && b.antyp == VS_ANTYP_FV);
  if (v < 13) {
    // Hiding IDC_SHOW also tells on_kill_active to leave reserve4 alone, since it tests whether
    // the box is visible.
    show(IDC_SHOW, false);
    show(IDC_SHOWN, false);
  } else {
    set_tristate(*this, IDC_SHOW, b.reserve4);
  }
}

// The page has two sets of fields in turn: country, area and access number for exchange lines and
// MSN groups, or a single name for tie lines. The heading label changes with them.
void CBndlPageAllg::ShowNumberFields(bool number) {
  set_text(IDC_NUMBER_LABEL, Str(number ? IDS_ACCESS_NUMBER : IDS_TIELINE_NAME));
  for (int id : {IDC_TIELINE, IDC_TIELINE_LABEL}) show(id, !number);
  for (int id : {IDC_COUNTRY, IDC_AREA, IDC_ACCESS, IDC_COUNTRY_LABEL, IDC_AREA_LABEL, IDC_ACCESS_LABEL}) show(id, number);
}

void CBndlPageAllg::Values() {
  const vs_bndlinfo2_t& b = Sheet()->Bndl().Get(true)->bndlinfo2;
  const bool number = b.antyp == VS_ANTYP_AS || b.antyp == VS_ANTYP_S0MSN;
  ShowNumberFields(number);
  // gegenanlage.standort is shown in one of two boxes: as the shown text beside an access number,
  // or as the tie-line name. on_kill_active picks the box by the same test.
  if (number) {
    set_text(IDC_COUNTRY, frvtools::record_text(b.intrnr.lkz.lkz));
    set_text(IDC_AREA, frvtools::record_text(b.intrnr.natrnr.onkz.onkz));
    set_text(IDC_ACCESS, frvtools::record_text(b.intrnr.natrnr.rnr.rnr));
    set_text(IDC_SHOWN, frvtools::record_text(b.gegenanlage.standort));
  } else {
    set_text(IDC_TIELINE, frvtools::record_text(b.gegenanlage.standort));
    show(IDC_SHOWN, false);
  }
  // An MSN group without DDI has no access number of its own.
  if (b.antyp == VS_ANTYP_S0MSN && check_state(IDC_DDI) != 1) {
    enable(IDC_ACCESS, false);
    set_text(IDC_ACCESS, "");
  }
  auto select_prefix = [&](int id, const std::string& text) {
    if (ctl(id).items.empty() || text.empty()) return;
    set_cur_sel(id, ctl(id).find_string(text));
  };
  select_prefix(IDC_ANTYP, FrvEnumText(FrvGetStringFromAntyp, b.antyp));
  select_prefix(IDC_VKR, FrvEnumText(FrvGetStringFromVerkehrsrichtung, b.vkr));
  select_prefix(IDC_OVERFLOW, std::to_string(b.ubndlnr));
  // Remembered so that AccessTypeChanged can put the old entry back when the user declines the
  // change.
  shown_antyp_ = b.antyp;
  set_text(IDC_LINES, std::to_string(b.anzxltg));
  // Zero-filled, so the field shows an empty text if the formatting writes nothing.
  char codes[64] = {};
  FrvMakeStringFromTlnrnrArray(b.arrbelkz, 3, b.anzbelkz, codes);
  set_text(IDC_CODES, codes);
}

// The first click ends the undetermined state for good by taking the style away. Without DDI the
// access number is greyed and emptied, and on_kill_active then stores the empty text.
void CBndlPageAllg::DdiChanged() {
  ctl(IDC_DDI).style &= ~ui::kStyleTriState;
  const bool on = check_state(IDC_DDI) == 1;
  enable(IDC_ACCESS, on);
  if (!on) set_text(IDC_ACCESS, "");
}

// Adapts the page and the trunk type to the access type just chosen. The trunk type is written at
// once because the digital page derives its lists from it; the access type itself is stored on
// leaving the page.
void CBndlPageAllg::AccessTypeChanged() {
  const int sel = cur_sel(IDC_ANTYP);
  if (sel < 0) return;
  const vs_antyp_t antyp = FrvGetAntypFromString(text(IDC_ANTYP).c_str());
  vs_bndlinfoX_t r = *Sheet()->Bndl().Get(true);
  vs_bndlinfo2_t& b = r.bndlinfo2;
  const unsigned long v = frvtools::as_com_error([] { return frvtools::telvo_version(); });
  if (antyp == VS_ANTYP_AS) {
    // Turning an MSN trunk into an exchange line needs consent. Anything but Yes selects the
    // previous entry again and returns before the record or the fields are touched.
    if (b.xltgtyp == VS_XLTGTYP_S0MSN &&
        Message(handle(), Str(IDS_CONFIRM_ANTYP_TEXT), IDS_CONFIRM_ANTYP, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) {
      set_cur_sel(IDC_ANTYP, ctl(IDC_ANTYP).find_string(FrvEnumText(FrvGetStringFromAntyp, shown_antyp_)));
      return;
    }
    ShowNumberFields(true);
    show(IDC_RR_HO, false);
    show(IDC_BUSY, false);
    if (b.xltgtyp == VS_XLTGTYP_S0FV || b.xltgtyp == VS_XLTGTYP_S0MSN || b.xltgtyp == VS_XLTGTYP_S2MFV) {
      // S2MFV becomes S2MAS; S0FV and S0MSN become S0AS. The access keeps its kind, S2M or S0, and
      // just its use changes.
      b.xltgtyp = b.xltgtyp == VS_XLTGTYP_S2MFV ? VS_XLTGTYP_S2MAS : VS_XLTGTYP_S0AS;
      // The old layer belongs to the old trunk type. It is reset here in the bundle record, from
      // which FillLayers takes it over into the digital record.
      b.fvlayer = VS_FVLAYER_NONE;
      Sheet()->Bndl().Set(r);
    }
    enable(IDC_DDI, false);
    enable(IDC_ACCESS, true);
  } else if (antyp == VS_ANTYP_FV) {
    ShowNumberFields(false);
    show(IDC_RR_HO, true);
    if (v >= 15) show(IDC_BUSY, true);
    if (b.xltgtyp == VS_XLTGTYP_S0AS || b.xltgtyp == VS_XLTGTYP_S2MAS) {
      // The reverse of the exchange case: S2MAS becomes S2MFV and S0AS becomes S0FV.
      b.xltgtyp = b.xltgtyp == VS_XLTGTYP_S2MAS ? VS_XLTGTYP_S2MFV : VS_XLTGTYP_S0FV;
      // Layer 0 is a member of the low set in FillLayers, so an S0FV trunk finds a list that
      // contains its new layer.
      b.fvlayer = static_cast<vs_fvlayer_t>(0);
      Sheet()->Bndl().Set(r);
    }
    enable(IDC_DDI, false);
    enable(IDC_ACCESS, true);
  } else if (antyp == VS_ANTYP_S0MSN) {
    ShowNumberFields(true);
    if (b.xltgtyp == VS_XLTGTYP_S0AS || b.xltgtyp == VS_XLTGTYP_S2MAS) {
      b.xltgtyp = VS_XLTGTYP_S0MSN;
      b.fvlayer = VS_FVLAYER_NONE;
      Sheet()->Bndl().Set(r);
    }
    if (v >= 2 && Sheet()->Sxx() && Sheet()->Sxx()->Init(id_, false)) {
      vs_sxxbndlinfoex3_t d = *Sheet()->Sxx()->Get(true);
      // The digital page does not offer partial rerouting for MSN groups, so the flag is cleared
      // as soon as the type is chosen. Version 1 is left out, in line with the tests on that page.
      d.partial_rerouting = vs_bool_false;
      Sheet()->Sxx()->Set(d);
    }
    enable(IDC_DDI, true);
    // Runs the DDI logic without a click, so that the access number is enabled or emptied to match
    // the current state of the box.
    DdiChanged();
  }
  shown_antyp_ = antyp;
  set_modified(true);
}

// A service error while the access type changes is reported, but the sheet stays open, unlike an
// error while the page is being opened.
bool CBndlPageAllg::on_command(int id, unsigned code) {
  if (loading_) return false;
  try {
    if (id == IDC_ANTYP && code == ui::CBN_SELCHANGE) {
      AccessTypeChanged();
      return true;
    }
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return true;
  }
  if (id == IDC_DDI && code == ui::BN_CLICKED) {
    DdiChanged();
    set_modified(true);
    return true;
  }
  if (code == ui::BN_CLICKED && (id == IDC_TIMESYNC || id == IDC_EXTAPPS || id == IDC_SHOW)) {
    // A click decides the value, so the third state is withdrawn and further clicks switch between
    // on and off.
    ctl(id).style &= ~ui::kStyleTriState;
    set_modified(true);
    return true;
  }
  if ((code == ui::BN_CLICKED && (id == IDC_NONIP || id == IDC_RR_HO || id == IDC_BUSY)) ||
      (code == ui::CBN_SELCHANGE && (id == IDC_VKR || id == IDC_OVERFLOW)) ||
      (code == ui::EN_CHANGE && (id == IDC_COUNTRY || id == IDC_AREA || id == IDC_ACCESS || id == IDC_TIELINE ||
                                 id == IDC_SHOWN))) {
    set_modified(true);
    return true;
  }
  return false;
}

// Gathers the page into a copy of the record. Any refusal returns false before Set, so the held
// record never receives half of the changes made here.
bool CBndlPageAllg::on_kill_active() {
  if (!PropertyPage::on_kill_active()) return false;
  vs_bndlinfoX_t r = *Sheet()->Bndl().Get(true);
  vs_bndlinfo2_t& b = r.bndlinfo2;
  // The access type comes first, because it decides which text fields are stored below.
  if (cur_sel(IDC_ANTYP) >= 0) b.antyp = FrvGetAntypFromString(text(IDC_ANTYP).c_str());
  const bool number = b.antyp == VS_ANTYP_AS || b.antyp == VS_ANTYP_S0MSN;
  // A text that the record cannot hold whole is refused with the field's message.
  auto store = [&](auto& field, int id) {
    const std::string value = text(id);
    // The field is passed by reference to the array, so sizeof gives the capacity of the record
    // field; through a pointer it would give the size of the pointer.
    const auto check = frvtools::check_record_text(value, sizeof field);
    if (check.fault != frvtools::RecordTextFault::None) {
      Message(handle(), frvtools::record_text_message(check), IDS_DIALOG_ERROR, ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(id);
      return false;
    }
    frvtools::put_record_text(field, value);
    return true;
  };
  // Only the texts of the chosen kind are stored. The fields of the other kind keep what the
  // record held.
  if (number) {
    if (!store(b.intrnr.lkz.lkz, IDC_COUNTRY) || !store(b.intrnr.natrnr.onkz.onkz, IDC_AREA) ||
        !store(b.intrnr.natrnr.rnr.rnr, IDC_ACCESS))
      return false;
  } else if (!store(b.gegenanlage.standort, IDC_TIELINE)) {
    return false;
  }
  if (cur_sel(IDC_VKR) >= 0) b.vkr = FrvGetVerkehrsrichtungFromString(text(IDC_VKR).c_str());
  if (const int sel = cur_sel(IDC_OVERFLOW); sel >= 0) b.ubndlnr = static_cast<unsigned>(ctl(IDC_OVERFLOW).items[sel].data);
  // Hidden boxes are read as well, which works because Fill has set them from the record. IDC_BUSY
  // must be handled first, as field_of returns null for it.
  for (int box : kBoxes) {
    const int state = read_tristate(*this, box);
    if (box == IDC_BUSY)
      SetBusyIndication(r, static_cast<vs_tristate_t>(state));
    else
      *field_of(r, box) = static_cast<vs_tristate_t>(state);
  }
  // The box is visible from version 13 on. For exchange lines and MSN groups this is where the
  // shown text is stored, since the branch above saves their number fields alone.
  if (ctl(IDC_SHOW).visible) {
    b.reserve4 = static_cast<vs_tristate_t>(read_tristate(*this, IDC_SHOW));
    if (!store(b.gegenanlage.standort, number ? IDC_SHOWN : IDC_TIELINE)) return false;
  }
  Sheet()->Bndl().Set(r);
  return true;
}

}  // namespace frvbundledlg
