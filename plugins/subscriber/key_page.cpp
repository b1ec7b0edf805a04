// The key assignment page (dialog 209): the key type and either the call-key fields or the
// function-key features of the keys being edited. The features half (tree, programmed-features
// list, details and references) is in key_features.cpp.
#include <algorithm>
#include <cstring>

#include "frvsubscriber/key_checks.h"
#include "frvsubscriber/key_page_ids.h"
#include "frvsubscriber/key_sheet.h"
#include "frvsubscriber/module.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace key_page_ids;

namespace {

constexpr int IDS_PROPERTIES = 172;
constexpr int IDS_INVALID_NUMBER = 237;

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// Enabled as a group by SwitchToCallKey and disabled by SwitchToFunctionKey. EnableCallFields then
// narrows the group to what the type uses.
constexpr int kCallControls[] = {283, 246, 224, 270, 250, 318, 275, 260, 284, 240};
constexpr int kDetailControls[] = {244, 236, 243, 234, 245, 237, 247, 238};
// SwitchToFunctionKey enables just the first seven of these itself and then calls
// UpdateFeatureDetails; SwitchToCallKey disables the whole list.
constexpr int kFunctionControls[] = {227, 271, 272, 254, 255, 280, 252, 248, 259, 249, 278,
                                     239, 274, 235, 276, 281, 277, 282, 279, 285, 257};

}  // namespace

CTaPropPage::CTaPropPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_TAPROP, text_of(IDS_PROPERTIES)) {}

// Single5 needs both version 5 and exactly one key. Two keys at version 5 therefore give Version3,
// as does a single key at version 4, and versions 1 and 2 give Old.
FeatureBranch CTaPropPage::Branch() const {
  const bool single = sheet_ && sheet_->keys.size() == 1;
  if (version_ >= 5 && single) return FeatureBranch::Single5;
  if (version_ >= 3) return FeatureBranch::Version3;
  return FeatureBranch::Old;
}

// Loads the page from the first key in map order; the other keys contribute just their positions.
// An empty map leaves every member but sheet_ as it was. The sheet's subscriber_text and variant
// are read here, so they must be set before the call.
void CTaPropPage::SetKeyData(CTaPropSheet& sheet, const TaDataMap& keys) {
  sheet_ = &sheet;
  if (keys.empty()) return;
  const TaData& first = keys.begin()->second;
  egid_ = first.egid;
  type_text_ = first.type;
  type_ = FrvGetTatypFromString(first.type.c_str());
  label_ = first.label;
  try {
    version_ = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    // Version 1 is the fallback when the service can't be asked. It lies below every version
    // threshold on this page, so the later additions stay off.
    version_ = 1;
    FrvReportError(0, e);
  }
  // Just the half that fits the key type is loaded; the members of the other half keep their
  // values.
  if (type_ == VS_TATYP_FKT) {
    features_ = first.features;
    // The radio index runs opposite to the flag: 0 is linked, 1 is not. GetKeyData turns it back
    // with link_index_ == 0.
    link_index_ = first.link ? 0 : 1;
  } else {
    incoming_ = first.incoming;
    outgoing_ = first.outgoing;
    clip_ = first.clip;
    preference_ = first.preference;
    ringer_ = first.ringer;
    procedure_ = first.procedure;
    multiple_ = first.multiple;
    if (type_ == VS_TATYP_DS && version_ >= 15) busy_ = first.busy ? 1 : 0;
  }
  // Kept so that on_kill_active can tell whether the number was changed and which old number to
  // rename.
  loaded_incoming_ = incoming_;
  extension_ = sheet.subscriber_text;
  position_.clear();
  int n = 0;
  // Builds text such as "1.0.3, 1.0.4, 1.0.5..." for four or more keys, each as module.level.key.
  // The fourth key just adds the dots and ends the loop, so its position isn't converted.
  for (const auto& [taid, key] : keys) {
    if (n == 3) {
      position_ += "...";
      break;
    }
    // Zeroed because a failed conversion is reported and the loop goes on to print p; its fields
    // must have defined values by then.
    ZltTaPos p{};
    try {
      FrvGetZltTaPosFromVsTaPos(p, static_cast<uint16_t>(key.pos), FrvGetEgtyphwFromString(key.hardware.c_str()),
                                sheet.variant);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    if (n) position_ += ", ";
    position_ += std::to_string(p.module) + "." + std::to_string(p.level) + "." + std::to_string(p.key);
    ++n;
  }
}

// Fills the lists, runs the base class initialisation and then puts the page into call-key or
// function-key state. The feature tree and list are set up last, since they are skipped when a
// function key has no candidate types.
bool CTaPropPage::on_init_dialog() {
  incoming_edited_ = false;
  if (auto* sheet = dynamic_cast<CTaPropSheet*>(this->sheet())) sheet_ = sheet;
  if (version_ >= 2) {
    // The service writes to a local copy, which reaches max_features_ after the check has passed.
    // A failed call thus keeps the previous limit.
    unsigned value = max_features_;
    try {
      frvtools::as_com_error([&] { com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_LM_FKTTASTE, &value)); });
      max_features_ = value;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
  }
  // From version 8 on the label is hidden here, and GetKeyData accordingly leaves key.label alone.
  if (version_ >= 8) {
    show(IDC_LABEL, false);
    enable(IDC_LABEL, false);
    show(IDC_LABEL_CAPTION, false);
  }
  set_check(IDC_LINK, 1);
  set_check(IDC_EDIT_DETAILS, 0);
  FillKeyTypes();
  ui::Control& preference = ctl(IDC_PREFERENCE);
  // The enumerators start at 1 in these lists. A value of 0 stands for an attribute that isn't set
  // and gets no entry.
  for (int v = 1; v <= 4; ++v) preference.add_string(FrvEnumText(FrvGetStringFromVorzug, static_cast<vs_vorzug_t>(v)));
  ui::Control& ringer = ctl(IDC_RINGER);
  for (int v = 1; v <= 2; ++v) ringer.add_string(FrvEnumText(FrvGetStringFromRufameg, static_cast<vs_rufameg_t>(v)));
  ui::Control& procedure = ctl(IDC_PROCEDURE);
  for (int v = 1; v <= 5; ++v)
    procedure.add_string(FrvEnumText(FrvGetStringFromRufbeiproz, static_cast<vs_rufbeiproz_t>(v)));
  ui::Control& multiple = ctl(IDC_MULTIPLE);
  for (int v = 1; v <= 2; ++v) multiple.add_string(FrvEnumText(FrvGetStringFromMehrfach, static_cast<vs_mehrfach_t>(v)));
  enable(IDC_PREFERENCE, false);
  enable(IDC_RINGER, false);
  ui::Control& call_type = ctl(IDC_CALL_TYPE);
  // The blank entry lets the user clear the call type; choosing it passes an empty text to
  // WriteDetail.
  call_type.add_string("");
  for (int v = 1; v <= 3; ++v)
    call_type.add_string(FrvEnumText(FrvGetStringFromVerbindungsart, static_cast<vs_verbindungsart_t>(v)));
  incoming_edit_.Attach(*this, IDC_INCOMING);
  outgoing_edit_.Attach(*this, IDC_OUTGOING);
  PropertyPage::on_init_dialog();
  // Until this is set, on_command ignores the change and update notices of the two number fields.
  // Text put there during setup therefore doesn't count as an edit or overwrite the CLIP field.
  initialised_ = true;
  bool rest = true;
  // A function key whose candidates lack VS_TATYP_FKT is moved to the first type on offer, through
  // the same path as a user's choice, so that type's defaults are fetched too. With nothing on
  // offer, the rest of the setup is skipped.
  if (type_ == VS_TATYP_FKT) {
    if (std::find(candidate_types_.begin(), candidate_types_.end(), VS_TATYP_FKT) != candidate_types_.end()) {
      SwitchToFunctionKey();
    } else if (ctl(IDC_KEY_TYPE).items.empty()) {
      rest = false;
    } else {
      set_cur_sel(IDC_KEY_TYPE, 0);
      OnKeyTypeChanged();
    }
  } else {
    SwitchToCallKey();
    EnableCallFields(type_);
  }
  if (rest) {
    limit_text(IDC_FEATURE_LABEL, 32);
    BuildTree();
    BuildColumns();
    FillFeatureList();
    UpdateFeatureDetails();
  }
  return true;
}

void CTaPropPage::FillKeyTypes() {
  candidate_types_.clear();
  if (!sheet_ || sheet_->keys.empty()) return;
  if (type_ == VS_TATYP_I) {
    candidate_types_.push_back(VS_TATYP_I);
  } else {
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        bool first = true;
        for (const auto& [taid, key] : sheet_->keys) {
          vs_tatyplist_get_cand_arg_t arg{key.egid, key.pos};
          vs_tatyplist_t* out = nullptr;
          frvtools::check_call(session.telvo()->tatyplist_get_cand(&arg, &out));
          std::vector<vs_tatyp_t> mine;
          if (out) mine.assign(out->vs_tatyplist_t_val, out->vs_tatyplist_t_val + out->vs_tatyplist_t_len);
          // The reply consists of two blocks, and the array goes first because its pointer is
          // stored in the structure freed next.
          if (out) com::CoTaskMemFree(out->vs_tatyplist_t_val);
          com::CoTaskMemFree(out);
          // set_intersection needs both inputs sorted. The first list is kept as the running
          // result, so it must be sorted as well.
          std::sort(mine.begin(), mine.end());
          if (first) {
            candidate_types_ = mine;
            first = false;
          } else {
            std::vector<vs_tatyp_t> both;
            std::set_intersection(candidate_types_.begin(), candidate_types_.end(), mine.begin(), mine.end(),
                                  std::back_inserter(both));
            candidate_types_ = both;
          }
        }
      });
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    // With a single key no intersection takes place, so repeated types in its answer are dropped
    // here. The list is sorted, which puts equal types side by side as std::unique requires.
    candidate_types_.erase(std::unique(candidate_types_.begin(), candidate_types_.end()), candidate_types_.end());
    // Several keys edited together are limited to four types: candidates I, MI and FKT shrink to
    // MI and FKT.
    if (sheet_->keys.size() > 1)
      candidate_types_.erase(std::remove_if(candidate_types_.begin(), candidate_types_.end(),
                                            [](vs_tatyp_t t) {
                                              return t != VS_TATYP_MI && t != VS_TATYP_ME && t != VS_TATYP_DT &&
                                                     t != VS_TATYP_FKT;
                                            }),
                             candidate_types_.end());
  }
  ui::Control& box = ctl(IDC_KEY_TYPE);
  box.reset_content();
  // Handlers read the entry's text and convert it back with FrvGetTatypFromString, so each text
  // must map back to its own type.
  for (vs_tatyp_t t : candidate_types_) box.add_string(FrvEnumText(FrvGetStringFromTatyp, t), static_cast<uintptr_t>(t));
}

// Moves values both ways between controls and members; the number checks run just when saving.
// Each check looks at a member, so it has to follow the transfer that fills it.
void CTaPropPage::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_LABEL, label_);
  dx.max_chars(IDC_LABEL, label_, 32);
  dx.cb_string(IDC_KEY_TYPE, type_text_);
  dx.cb_string(IDC_PREFERENCE, preference_);
  dx.cb_string(IDC_PROCEDURE, procedure_);
  dx.cb_string(IDC_RINGER, ringer_);
  dx.text(IDC_OUTGOING, outgoing_);
  // A disabled field isn't checked, so a number the current type doesn't use can't keep the page
  // from saving.
  if (dx.saving() && is_enabled(IDC_OUTGOING) && !CheckAccessCodeNumber(handle(), type_text_, outgoing_)) {
    dx.prepare(IDC_OUTGOING);
    dx.fail();
  }
  dx.check(IDC_BUSY, busy_);
  dx.text(IDC_INCOMING, incoming_);
  dx.max_chars(IDC_INCOMING, incoming_, 4);
  if (dx.saving() && is_enabled(IDC_INCOMING)) {
    // A loaded number the user hasn't touched skips this check. The test for an empty number below
    // applies even without an edit.
    if (incoming_edited_ && !CheckKeyNumber(handle(), type_text_, incoming_)) {
      dx.prepare(IDC_INCOMING);
      dx.fail();
    }
    const vs_tatyp_t t = FrvGetTatypFromString(type_text_.c_str());
    // IX and EX keys can't be stored without an incoming number.
    if ((t == VS_TATYP_IX || t == VS_TATYP_EX) && incoming_.empty()) {
      std::string text = text_of(IDS_INVALID_NUMBER);
      // The message has a place for the offending number; as that number is empty here, the
      // placeholder is simply removed.
      if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, "");
      ui::message_box(handle(), text, text_of(IDS_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
      dx.prepare(IDC_INCOMING);
      dx.fail();
    }
  }
  dx.text(IDC_EXTENSION, extension_);
  dx.text(IDC_CLIP, clip_);
  dx.max_chars(IDC_CLIP, clip_, 4);
  dx.radio(IDC_LINK, link_index_);
  dx.text(IDC_POSITION, position_);
  dx.cb_string(IDC_MULTIPLE, multiple_);
}

bool CTaPropPage::on_set_active() {
  // Tells the sheet which type is current when the page comes up; OnKeyTypeChanged does the same
  // for a new choice.
  if (sheet_) sheet_->current_type = FrvGetTatypFromString(type_text_.c_str());
  return PropertyPage::on_set_active();
}

// Saves the controls, copies them to the sheet's keys and then passes on a changed incoming
// number. If saving fails, nothing reaches the sheet.
bool CTaPropPage::on_kill_active() {
  if (!update_data(true)) return false;
  if (!sheet_) return true;
  GetKeyData(sheet_->keys);
  if (incoming_ != loaded_incoming_) {
    sheet_->RenameNumber(loaded_incoming_, incoming_);
    // Moves the reference point along. After 4711 became 4712, leaving the page again finds no
    // difference and doesn't rename twice; a later change to 4713 renames from 4712.
    loaded_incoming_ = incoming_;
  }
  return true;
}

// Writes the same values to every key in the map, while position, hardware and terminal stay each
// key's own. Attributes of the half that doesn't fit the type are left as they were in the key.
void CTaPropPage::GetKeyData(TaDataMap& keys) {
  const vs_tatyp_t t = FrvGetTatypFromString(type_text_.c_str());
  std::vector<vs_talminfo2_t> features;
  // Collected once before the loop, since all keys receive the same list.
  if (t == VS_TATYP_FKT) features = StoreFeatureList();
  for (auto& [taid, key] : keys) {
    if (version_ < 8) key.label = label_;
    if (t == VS_TATYP_FKT) {
      key.type = FrvEnumText(FrvGetStringFromTatyp, VS_TATYP_FKT);
      key.link = link_index_ == 0;
      key.features = features;
    } else {
      key.type = type_text_;
      key.incoming = incoming_;
      key.outgoing = outgoing_;
      if (t == VS_TATYP_DS && version_ >= 15) key.busy = busy_ != 0;
      key.clip = clip_;
      key.preference = preference_;
      key.ringer = ringer_;
      key.procedure = procedure_;
      key.multiple = multiple_;
    }
  }
}

// Switches the page to the chosen type. For call keys the service's defaults are fetched first,
// and on failure the method returns before it changes the fields or type_text_.
void CTaPropPage::OnKeyTypeChanged() {
  const int sel = cur_sel(IDC_KEY_TYPE);
  if (sel < 0) return;
  const std::string text = ctl(IDC_KEY_TYPE).items[static_cast<size_t>(sel)].text;
  const vs_tatyp_t t = FrvGetTatypFromString(text.c_str());
  if (t != VS_TATYP_FKT) {
    try {
      vs_tainfo_t record{};
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        vs_tatyp_t type = t;
        vs_tainfo_t* out = nullptr;
        frvtools::check_call(session.telvo()->tainfo_default(&type, &out));
        if (out) {
          record = *out;
          // The copied record still holds the pointer to this freed list, so nothing but gtaattr
          // may be read from it afterwards. If no reply came, the record stays zeroed and its
          // attributes count as not set.
          com::CoTaskMemFree(out->ftaattr.infolist.vs_talminfolist_t_val);
        }
        com::CoTaskMemFree(out);
      });
      const auto select = [&](int id, const std::string& value) {
        const int at = ctl(id).find_string_exact(value);
        set_cur_sel(id, at);
      };
      const vs_gesprtaattr_t& g = record.gtaattr;
      // These selections must come before SwitchToCallKey, because ApplyDetails reads the ringer
      // choice to decide on the procedure fields.
      select(IDC_RINGER, g.rufameg ? FrvEnumText(FrvGetStringFromRufameg, g.rufameg) : std::string());
      select(IDC_PREFERENCE, g.vorzug ? FrvEnumText(FrvGetStringFromVorzug, g.vorzug) : std::string());
      select(IDC_PROCEDURE, g.rufbeiproz ? FrvEnumText(FrvGetStringFromRufbeiproz, g.rufbeiproz) : std::string());
      select(IDC_MULTIPLE, g.mehrfach ? FrvEnumText(FrvGetStringFromMehrfach, g.mehrfach) : std::string());
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return;
    }
    SwitchToCallKey();
    EnableCallFields(t);
  } else {
    SwitchToFunctionKey();
  }
  type_text_ = text;
  if (sheet_) sheet_->current_type = t;
}

// Enables the whole call group, so EnableCallFields has to run after it; the other way round,
// fields the type doesn't use, such as 246 or 270, would be enabled again.
void CTaPropPage::SwitchToCallKey() {
  for (int id : kFunctionControls) enable(id, false);
  for (int id : kCallControls) enable(id, true);
  ApplyDetails();
}

void CTaPropPage::SwitchToFunctionKey() {
  for (int id : kCallControls) enable(id, false);
  for (int id : kDetailControls) enable(id, false);
  for (int id : {227, 271, 272, 254, 255, 280, 252}) enable(id, true);
  UpdateFeatureDetails();
}

// Sets the detail fields from the check box, the key type and the ringer. With the box ticked, an
// MI key whose ringer isn't the procedure setting gets 244, 236, 243, 234, 247 and 238, but not
// 245 and 237.
void CTaPropPage::ApplyDetails() {
  const bool on = check_state(IDC_EDIT_DETAILS) != 0;
  const int sel = cur_sel(IDC_KEY_TYPE);
  // Read from the list rather than type_text_, which OnKeyTypeChanged updates after this has run.
  // type_ serves when nothing is selected.
  const vs_tatyp_t t =
      sel >= 0 ? FrvGetTatypFromString(ctl(IDC_KEY_TYPE).items[static_cast<size_t>(sel)].text.c_str()) : type_;
  const int ringer = cur_sel(IDC_RINGER);
  const bool procedure =
      ringer >= 0 && FrvGetRufamegFromString(ctl(IDC_RINGER).items[static_cast<size_t>(ringer)].text.c_str()) ==
                         VS_RUFAMEG_PROZEDUR;
  for (int id : {244, 236, 243, 234}) enable(id, on);
  for (int id : {247, 238}) enable(id, on && (t == VS_TATYP_MI || t == VS_TATYP_ME));
  for (int id : {245, 237}) enable(id, on && procedure);
}

// Looks up one row per type: which fields are open, their caption strings and the kind of number
// each edit works with. An EX key opens both fields with captions 202 and 204; a DS key opens
// outgoing but not incoming. Types without a row get closed fields and empty captions.
void CTaPropPage::EnableCallFields(vs_tatyp_t type) {
  struct Row {
    bool in, out, id;
    int in_caption, out_caption;
    vs_rnrcandtyp_t in_kind, out_kind;
  };
  constexpr auto none = VS_RNRCANDTYP_NONE;
  Row r{false, false, false, 0, 0, none, none};
  switch (type) {
    case VS_TATYP_I: r = {false, false, false, 201, 209, none, none}; break;
    case VS_TATYP_IX: r = {true, false, true, 202, 209, VS_RNRCANDTYP_ITASTE_FREI, none}; break;
    case VS_TATYP_MI: r = {true, false, true, 203, 209, VS_RNRCANDTYP_ITASTE_BELEGT, none}; break;
    case VS_TATYP_EX: r = {true, true, true, 202, 204, VS_RNRCANDTYP_ETASTE_FREI, VS_RNRCANDTYP_BELKZ_BELEGT}; break;
    case VS_TATYP_ME: r = {true, false, true, 203, 205, VS_RNRCANDTYP_ETASTE_BELEGT, none}; break;
    case VS_TATYP_DS: r = {false, true, true, 0, 206, none, none}; break;
    case VS_TATYP_DT: r = {false, true, true, 208, 208, none, none}; break;
    case VS_TATYP_DP: r = {false, false, false, 207, 207, none, none}; break;
    default: break;
  }
  enable(246, r.in);
  enable(IDC_INCOMING, r.in);
  enable(270, r.out);
  enable(IDC_OUTGOING, r.out);
  enable(275, r.id);
  enable(IDC_CLIP, r.id);
  set_text(246, r.in_caption ? text_of(r.in_caption) : std::string());
  set_text(270, r.out_caption ? text_of(r.out_caption) : std::string());
  incoming_edit_.Init(r.in_kind, r.in_kind != none ? 7 : 0, "", &egid_);
  outgoing_edit_.Init(r.out_kind, r.out_kind != none ? 7 : 0, "", &egid_);
  // A DS key takes up to 25 characters here, other types four.
  limit_text(IDC_OUTGOING, type == VS_TATYP_DS ? 25 : 4);
  enable(IDC_BUSY, type == VS_TATYP_DS && version_ >= 15);
}

// Returns true for every control listed, even if the notice is one it ignores; other ids give
// false.
bool CTaPropPage::on_command(int id, unsigned code) {
  switch (id) {
    case IDC_KEY_TYPE:
      if (code == ui::CBN_SELCHANGE) OnKeyTypeChanged();
      return true;
    case IDC_EDIT_DETAILS:
      if (code == ui::BN_CLICKED) ApplyDetails();
      return true;
    case IDC_RINGER:
      if (code == ui::CBN_SELCHANGE) ApplyDetails();
      return true;
    case IDC_INCOMING:
      if (code == ui::EN_CHANGE && initialised_) {
        // The CLIP field follows each edit of the incoming number, which replaces whatever was
        // typed there before. The flag makes do_data_exchange check the number on saving.
        set_text(IDC_CLIP, text(IDC_INCOMING));
        incoming_edited_ = true;
      }
      if (code == ui::EN_UPDATE && initialised_) incoming_edit_.OnChange();
      return true;
    case IDC_OUTGOING:
      if (code == ui::EN_UPDATE && initialised_) outgoing_edit_.OnChange();
      return true;
    case IDC_ADD:
      if (code == ui::BN_CLICKED) AddFeature();
      return true;
    case IDC_UP:
      if (code == ui::BN_CLICKED) MoveFeature(-1);
      return true;
    case IDC_DOWN:
      if (code == ui::BN_CLICKED) MoveFeature(1);
      return true;
    case IDC_DELETE_FEATURE:
      if (code == ui::BN_CLICKED) DeleteFeatures();
      return true;
    case IDC_FEATURE_LABEL:
      // While populating_ is set, changes to the detail controls aren't written back to the list.
      // The first argument of WriteDetail names the detail: 1 label, 2 destination, 3 call type, 4
      // transfer, 5 reference.
      if (code == ui::EN_CHANGE && !populating_) WriteDetail(1, text(IDC_FEATURE_LABEL));
      return true;
    case IDC_DESTINATION:
      if (code == ui::EN_CHANGE && !populating_) {
        WriteDetail(2, text(IDC_DESTINATION));
        // The references on offer are refilled after a new destination, for the feature named in
        // column 0 of the selected row.
        const int row = SelectedRow();
        if (row >= 0)
          FillReferenceList(FrvGetTalmFromString(ctl(IDC_FEATURES).list->item_text(row, 0).c_str()));
      }
      return true;
    case IDC_CALL_TYPE:
    case IDC_TRANSFER:
      if (code == ui::CBN_SELCHANGE && !populating_) {
        const int sel = cur_sel(id);
        WriteDetail(id == IDC_CALL_TYPE ? 3 : 4, sel >= 0 ? ctl(id).items[static_cast<size_t>(sel)].text : "");
      }
      return true;
    case IDC_REFERENCE:
      if (populating_) return true;
      // Picking an entry stores its text and also the id behind it; typed text goes through
      // WriteDetail alone, as no list item belongs to it.
      if (code == ui::CBN_SELCHANGE) {
        const int sel = cur_sel(id);
        if (sel >= 0) {
          const ui::ComboItem& item = ctl(id).items[static_cast<size_t>(sel)];
          WriteDetail(5, item.text);
          const int row = SelectedRow();
          if (row >= 0) {
            // The row's data bytes begin with the key of its entry in feature_table_, so the id
            // lands in the right record whatever the row's place in the list.
            const uintptr_t key = *reinterpret_cast<const uintptr_t*>(ctl(IDC_FEATURES).list->row(row).data.data());
            feature_table_[key].reftaid = frvtools::id_of(static_cast<uint32_t>(item.data));
          }
        }
      } else if (code == ui::CBN_EDITCHANGE) {
        WriteDetail(5, text(id));
      }
      return true;
    default: return false;
  }
}

}  // namespace frvsubscriber
