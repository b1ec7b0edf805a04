/*
 * Shows and edits the call features of one or more active-feature objects in a modal property
 * sheet. DoModalForObjects checks the selection, reads a record for the objects through Data and,
 * for a single key or MSN, its hunt groups through SasBinding; these two bindings hold the state
 * that the pages work on. The first page folds the records into one set of boxes and on apply
 * merges only the touched fields back into each record. The second page edits the group list in
 * its binding. The Init and Apply functors do the server calls and pick the interface that the
 * server's version offers.
 */
#include "calls_dialog.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialog_core.h"
#include "frvactivecallsdlg_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/feature_tables.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/telvo_for.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvactivecallsdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvactivecallsdlg_resources(); }

// The function-local static registers the channel on the first call and gives the same one
// afterwards, so it also works when called from another file's static initialiser, whatever order
// those run in.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvactivecallsdlg");
  return channel;
}

namespace {

template <class... A>
void Trace(const char* format, A... args) {
  // Without arguments the text goes out through "%s", so a percent sign in it is printed as it
  // stands. With arguments the text is a printf-style format, so strings must be passed as
  // c_str().
  if constexpr (sizeof...(A) == 0)
    platform::trace(trace_channel(), 1, "%s", format);
  else
    platform::trace(trace_channel(), 1, format, args...);
}

std::string Load(int id) { return ui::load_string(id); }

template <class F, class V>
std::string TextOf(F f, V v) {
  // The buffer starts zeroed, so the result is an empty string if f writes nothing. The text must
  // fit 256 bytes including its terminator.
  char text[256] = {};
  f(text, sizeof text, v);
  return text;
}

// Reads the record of version 10; an older server's record has the pick-up and CLIP features
// unavailable.
struct AnrufeInfoInit {
  bool operator()(const vs_aktlmid_t& key, vs_aktlmanrufeinfo2_t& read) const {
    return frvtools::reported(trace_channel(), 0, [&] {
      frvtools::TelvoSession session(0, ITelvo8::iid);
      com::ComPtr<ITelvo10> v10;
      if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo10>(session.telvo(), &v10))) {
        frvtools::TaskBlock<vs_aktlmanrufeinfo2_t> answer;
        frvtools::check_call(v10->aktlmanrufeinfo2_get(key, answer.out()));
        // The record is copied out because the answer block lives only to the end of this branch.
        read = answer.get();
      } else {
        auto v8 = session.as<ITelvo8>();
        frvtools::TaskBlock<vs_aktlmanrufeinfo_t> answer;
        frvtools::check_call(v8->aktlmanrufeinfo_get(key, answer.out()));
        // The version 8 record is copied over the start of the version 10 record, which relies on
        // both having the same leading layout. The fields that the old record lacks are set
        // afterwards; left at zero they would not count as indeterminate, and the page would not
        // see them as unavailable.
        read = vs_aktlmanrufeinfo2_t{};
        std::memcpy(static_cast<void*>(&read), &answer.get(), sizeof answer.get());
        read.pickupdisplay = {VS_VERBINDUNGSART_NONE, VS_TRISTATE_INDETERMINATE};
        read.pickupakustik = {VS_VERBINDUNGSART_NONE, VS_TRISTATE_INDETERMINATE};
        read.ee_oad = VS_TRISTATE_INDETERMINATE;
      }
      session.end();
      return true;
    });
  }
};

struct AnrufeInfoApply {
  bool operator()(const vs_aktlmanrufeinfo2_t& read, const vs_aktlmanrufeinfo2_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      return frvtools::reported(trace_channel(), 0, [&] {
        frvtools::TelvoSession session(0, ITelvo8::iid);
        com::ComPtr<ITelvo10> v10;
        frvtools::TaskBlock<vs_bool_t> answer;
        if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo10>(session.telvo(), &v10))) {
          // The set call takes a pointer to a record it may write to, while edited is const, hence
          // the local copy.
          vs_aktlmanrufeinfo2_t record = edited;
          frvtools::check_call(v10->aktlmanrufeinfo2_set(&record, answer.out()));
        } else {
          vs_aktlmanrufeinfo_t record;
          // The reverse of the copy in AnrufeInfoInit: only the leading part that the version 8
          // record knows is sent, and the pick-up and CLIP fields are dropped.
          std::memcpy(&record, &edited, sizeof record);
          frvtools::check_call(session.as<ITelvo8>()->aktlmanrufeinfo_set(&record, answer.out()));
        }
        session.end();
        return true;
      });
    });
  }
};

using Sas = std::vector<vs_aktlmsasinfo_t>;

// The hunt-group memberships of a key or MSN (version 8 and later).
struct SasInit {
  bool operator()(const vs_aktlmid_t& key, Sas& read) const {
    return frvtools::reported(trace_channel(), 0, [&] {
      com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      com::ComPtr<ITelvo8> v8;
      // On a server below version 8, or one without the interface, read stays as it came and the
      // function still reports success. An empty list is thus a normal result, and
      // DoModalForObjects then adds no group page.
      if (version >= 8 && com::SUCCEEDED(frvtools::TelvoFor<ITelvo8>(session.telvo(), &v8))) {
        frvtools::TaskBlock<vs_aktlmsaslist_t> answer;
        const HRESULT hr = v8->aktlmsaslist_get(key, answer.out());
        if (answer) {
          for (u_int i = 0; i < answer->vs_aktlmsaslist_t_len; ++i) read.push_back(answer->vs_aktlmsaslist_t_val[i]);
          // The array is a block of its own beside the list header and has to be freed here. This
          // happens before hr is checked, so a failed call that still delivered a list does not
          // leave the array behind.
          com::CoTaskMemFree(answer->vs_aktlmsaslist_t_val);
        }
        frvtools::check_call(hr);
      }
      session.end();
      return true;
    });
  }
};

// Switches the key in or out of each hunt group whose state changed (matched by id).
struct SasApply {
  bool operator()(const Sas& read, const Sas& edited, const vs_aktlmid_t* key) const {
    if (!key || edited.empty()) return true;
    return frvtools::reported(trace_channel(), 0, [&] {
      frvtools::TelvoSession session;
      com::ComPtr<ITelvo8> v8;
      if (com::FAILED(frvtools::TelvoFor<ITelvo8>(session.telvo(), &v8))) return true;
      for (const vs_aktlmsasinfo_t& m : edited) {
        // Matching by id rather than by position is needed because the group page sorts the edited
        // list, so the same group can stand at different places in read and edited.
        auto was = std::find_if(read.begin(), read.end(),
                                [&](const vs_aktlmsasinfo_t& r) { return std::memcmp(&r.sasid, &m.sasid, sizeof m.sasid) == 0; });
        // A group that was not in the list when it was read is skipped, as is one whose state is
        // the same. With three groups of which one went from off to on, a single call is made.
        if (was == read.end() || was->hs_zust == m.hs_zust) continue;
        vs_aktlmanrufesasinfo_t change{key->react, key->rnr, m};
        frvtools::TaskBlock<vs_bool_t> answer;
        frvtools::check_call(v8->aktlmanrufesas_set(&change, answer.out()));
      }
      session.end();
      return true;
    });
  }
};

using Data = frvactive::ObjectData<vs_aktlmanrufeinfo2_t, AnrufeInfoInit, AnrufeInfoApply>;
using SasBinding = vsiseq::VsiseqImpl<Sas, vs_aktlmid_t, SasInit, SasApply, SasInit>;

// The state of a box. kChanged marks a field to be written on apply; kUnavailable is final for the
// life of the page, because on_command refuses such a box and on_apply resets only kChanged.
enum Mark { kUntouched = 0, kChanged = 1, kUnavailable = 2 };
// The order matters: the slots up to kSecretaryOff belong to keys and the later ones to terminals,
// which on_init_dialog tests with a single comparison. kBox must list its control ids in the same
// order.
enum Slot { kTeam, kSecretary, kSecretaryOff, kNoRinger, kPickup, kSignal, kClip, kSlots };
constexpr int kBox[kSlots] = {IDC_TEAM, IDC_SECRETARY, IDC_SECRETARY_OFF, IDC_NO_RINGER, IDC_PICKUP, IDC_PICKUP_SIGNAL, IDC_CLIP};

vs_tristate_t Field(const vs_aktlmanrufeinfo2_t& r, int slot) {
  switch (slot) {
    case kTeam: return r.rufzusch;
    case kSecretary: return r.vertretung;
    case kSecretaryOff: return r.vertretungsperren;
    case kNoRinger: return r.messageohneton;
    case kPickup: return r.pickupdisplay.state;
    case kSignal: return r.pickupakustik.state;
    default: return r.ee_oad;
  }
}

// The feature page. It keeps one value and one mark for each slot instead of a copy of the
// records: on_init_dialog fills them from the records, on_command changes them and on_apply turns
// them into a change that is merged into the records.
class CActLmAnrufePage final : public ui::PropertyPage {
 public:
  explicit CActLmAnrufePage(Data& data)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_CALLS, Load(IDS_CALLS)), data_(data) {}
  bool wrote() const { return wrote_; }

 protected:
  bool on_init_dialog() override {
    Trace("ATLM_CActLmAnrufePage::OnInitDialog");
    PropertyPage::on_init_dialog();
    // The first key stands for the whole selection. This needs at least one key and equal types,
    // both of which DoModalForObjects has checked before the page is made.
    const vs_aktlmtyp_t type = data_.keys().front().type;
    set_text(IDC_TYPE, TextOf(FrvGetStringFromAktlmTyp, type));
    Trace("ATLM_m_strObjTyp: %s\n", TextOf(FrvGetStringFromAktlmTyp, type).c_str());
    std::vector<std::string> numbers;
    bool first = true;
    // Folds the records into one display state. The first record sets the values and a later one
    // that differs turns the box to 2, mixed. For ticked, unticked, ticked a box goes 1, 2 and
    // stays 2, since no later value equals 2 again. One indeterminate record is enough to make the
    // box unavailable for the whole selection.
    for (const vs_aktlmanrufeinfo2_t& r : data_.ReadRecords()) {
      numbers.push_back(frvtools::record_text(r.rnr.tlnrnr));
      for (int s = 0; s < kSlots; ++s) {
        const vs_tristate_t v = Field(r, s);
        if (v == VS_TRISTATE_INDETERMINATE) mark_[s] = kUnavailable;
        else if (first) value_[s] = frvactive::Ticked(v);
        else if (frvactive::Ticked(v) != value_[s]) value_[s] = 2;
      }
      const std::string number = frvtools::record_text(r.vertretungrnr.tlnrnr);
      // Differing secretary numbers leave the field empty, so that no object's number is shown as
      // if it applied to them all.
      if (r.vertretung != VS_TRISTATE_INDETERMINATE) {
        if (first) number_ = number;
        else if (number != number_) number_.clear();
      }
      if (r.pickupdisplay.state != VS_TRISTATE_INDETERMINATE) {
        if (first) display_type_ = r.pickupdisplay.typ;
        else if (r.pickupdisplay.typ != display_type_) display_type_ = VS_VERBINDUNGSART_NONE;
      }
      if (r.pickupakustik.state != VS_TRISTATE_INDETERMINATE) {
        if (first) signal_type_ = r.pickupakustik.typ;
        else if (r.pickupakustik.typ != signal_type_) signal_type_ = VS_VERBINDUNGSART_NONE;
      }
      first = false;
    }
    set_text(IDC_NUMBERS, frvactive::CallNumberLine(numbers));
    limit_text(IDC_SECRETARY_NUMBER, 4);
    set_text(IDC_SECRETARY_NUMBER, number_);
    for (int list : {IDC_PICKUP_TYPE, IDC_PICKUP_SIGNAL_TYPE})
      for (auto v : {VS_VERBINDUNGSART_INTERN, VS_VERBINDUNGSART_EXTERN, VS_VERBINDUNGSART_INTEXT})
        ctl(list).add_string(TextOf(FrvGetStringFromVerbindungsart, v));
    // The list rows stand for the types 1 to 3, so row = type - 1. A missing or mixed display type
    // falls back to the first row, while a signal type outside the range gets -1, no selection.
    // The fallback is written only if the pick-up box or its list is changed.
    if (display_type_ < 1 || display_type_ > 3) display_type_ = VS_VERBINDUNGSART_INTERN;
    set_cur_sel(IDC_PICKUP_TYPE, static_cast<int>(display_type_) - 1);
    set_cur_sel(IDC_PICKUP_SIGNAL_TYPE, signal_type_ >= 1 && signal_type_ <= 3 ? static_cast<int>(signal_type_) - 1 : -1);

    const bool key = FrvIsTaste(type), terminal = FrvIsEndgeraet(type);
    for (int s = 0; s < kSlots; ++s) {
      // The type of object decides along with the records: a slot that does not suit the type is
      // switched off even if the server reported a value for it.
      const bool has = s <= kSecretaryOff ? key : terminal;
      if (!has) mark_[s] = kUnavailable;
      if (mark_[s] == kUnavailable) enable(kBox[s], false);
      else show_box(s);
    }
    if (mark_[kSecretary] == kUnavailable) {
      enable(IDC_SECRETARY_NUMBER, false);
      enable(IDC_SECRETARY_LABEL, false);
    } else if (value_[kSecretary] != 1) {
      enable(IDC_SECRETARY_NUMBER, false);
    }
    if (mark_[kPickup] == kUnavailable) {
      enable(IDC_PICKUP_TYPE, false);
    } else if (value_[kPickup] == 0) {
      enable(IDC_PICKUP_TYPE, false);
      enable(IDC_PICKUP_SIGNAL, false);
      set_check(IDC_PICKUP_SIGNAL, 0);
    }
    enable(IDC_PICKUP_SIGNAL_TYPE, false);  // shown, not chosen: it follows the display's type
    // Set last, because filling the controls above can itself raise change notifications. Until
    // then on_command ignores them, so opening the page does not count as an edit.
    ready_ = true;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (code == ui::BN_CLICKED) {
      const int s = static_cast<int>(std::find(kBox, kBox + kSlots, id) - kBox);
      if (s >= kSlots || mark_[s] == kUnavailable) return false;
      // A mixed box becomes ticked on the first click and then alternates, so the values run 2, 1,
      // 0, 1. The mixed state cannot be reached again by clicking.
      value_[s] = value_[s] == 1 ? 0 : 1;
      show_box(s);
      mark_[s] = kChanged;
      set_modified();
      if (s == kSecretary) {
        // The number can be edited only while the secretary box is ticked, and on_apply then
        // insists that it is not empty.
        enable(IDC_SECRETARY_NUMBER, value_[s] == 1);
        if (value_[s] == 1 && mark_[kSecretaryOff] != kUnavailable) {
          value_[kSecretaryOff] = 0;
          show_box(kSecretaryOff);
        }
      } else if (s == kSecretaryOff && value_[s] == 1 && mark_[kSecretary] != kUnavailable) {
        value_[kSecretary] = 0;
        show_box(kSecretary);
      } else if (s == kPickup) {
        enable(IDC_PICKUP_TYPE, value_[s] == 1);
        // The signal depends on the pick-up display, so it can be chosen only while that is ticked
        // and only if the signal itself is available.
        enable(IDC_PICKUP_SIGNAL, value_[s] == 1 && mark_[kSignal] != kUnavailable);
        if (value_[s] != 1) set_check(IDC_PICKUP_SIGNAL, 0);
      }
      return true;
    }
    if (id == IDC_SECRETARY_NUMBER && code == ui::EN_CHANGE) {
      number_edited_ = true;
      set_modified();
      return true;
    }
    if (id == IDC_PICKUP_TYPE && code == ui::CBN_SELCHANGE) {
      display_list_ = true;
      // The inverse of the mapping in on_init_dialog: row 1 gives type 2. The signal's type takes
      // the same value, as its own list is never enabled.
      display_type_ = static_cast<vs_verbindungsart_t>(cur_sel(IDC_PICKUP_TYPE) + 1);
      signal_type_ = display_type_;
      set_cur_sel(IDC_PICKUP_SIGNAL_TYPE, cur_sel(IDC_PICKUP_TYPE));
      set_modified();
      return true;
    }
    return false;
  }

  bool holds_change() const {
    return number_edited_ || display_list_ || std::find(mark_, mark_ + kSlots, kChanged) != mark_ + kSlots;
  }

  // Checks, builds the change, merges it into every object that was read and writes what
  // differs; the marks stay until every write succeeded.
  bool on_apply() override {
    if (!holds_change()) return true;
    // A secretary without a number is refused before any record is touched. The focus moves to the
    // field and the marks stay, so the user can complete the entry and apply again.
    if (value_[kSecretary] == 1 && is_enabled(IDC_SECRETARY) && text(IDC_SECRETARY_NUMBER).empty()) {
      ui::message_box(handle(), Load(IDS_INVALID_VALUE), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(IDC_SECRETARY_NUMBER);
      return false;
    }
    // The change record. An indeterminate state in it means "leave this field as it is in each
    // object". A mixed box that nobody clicked is therefore not levelled: its mark is not
    // kChanged, pick gives indeterminate and the objects keep their different values.
    vs_aktlmanrufeinfo2_t c{};
    auto pick = [&](int s) { return mark_[s] == kChanged ? (value_[s] != 0 ? VS_TRISTATE_ON : VS_TRISTATE_OFF)
                                                          : VS_TRISTATE_INDETERMINATE; };
    c.rufzusch = pick(kTeam);
    c.vertretungsperren = pick(kSecretaryOff);
    c.messageohneton = pick(kNoRinger);
    c.ee_oad = pick(kClip);
    c.vertretung = VS_TRISTATE_INDETERMINATE;
    // An edited number alone also sets the state, because the merge below takes over the number
    // only together with a state that is not indeterminate.
    if (mark_[kSecretary] == kChanged || number_edited_) {
      c.vertretung = value_[kSecretary] != 0 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
      const std::string n = text(IDC_SECRETARY_NUMBER);
      // The record was zeroed, so a shorter number is padded with zero bytes. The length is capped
      // at the field's size, and a number that fills it has no terminator.
      std::memcpy(c.vertretungrnr.tlnrnr, n.data(), std::min(n.size(), sizeof c.vertretungrnr.tlnrnr));
    }
    // Local copies, so that switching the signal off below affects only this change and not the
    // page's own marks and values.
    int signal_mark = mark_[kSignal], signal_value = value_[kSignal];
    c.pickupdisplay.state = VS_TRISTATE_INDETERMINATE;
    if (mark_[kPickup] == kChanged || display_list_) {
      c.pickupdisplay.typ = c.pickupakustik.typ = display_type_;
      // A choice in the type list alone is enough to get here. If the pick-up box is still mixed,
      // its value 2 counts as on, and the chosen type is switched on for all objects that have the
      // feature.
      c.pickupdisplay.state = value_[kPickup] == 0 ? VS_TRISTATE_OFF : VS_TRISTATE_ON;
      if (value_[kPickup] == 0) signal_mark = kChanged, signal_value = 0;  // no signal without pick-up
    }
    c.pickupakustik.state = signal_mark == kChanged ? (signal_value != 0 ? VS_TRISTATE_ON : VS_TRISTATE_OFF)
                                                    : VS_TRISTATE_INDETERMINATE;
    data_.ChangeAll([&](vs_aktlmanrufeinfo2_t& r) {
      if (c.rufzusch != VS_TRISTATE_INDETERMINATE) r.rufzusch = c.rufzusch;
      if (c.vertretung != VS_TRISTATE_INDETERMINATE) {
        r.vertretung = c.vertretung;
        r.vertretungrnr = c.vertretungrnr;
      }
      if (c.vertretungsperren != VS_TRISTATE_INDETERMINATE) r.vertretungsperren = c.vertretungsperren;
      if (c.messageohneton != VS_TRISTATE_INDETERMINATE) r.messageohneton = c.messageohneton;
      // Both sides are tested: the change must hold something and the object must have the
      // feature. An object whose own state is indeterminate, as from an older server, keeps it.
      if (c.pickupdisplay.state != VS_TRISTATE_INDETERMINATE && r.pickupdisplay.state != VS_TRISTATE_INDETERMINATE) {
        r.pickupdisplay = c.pickupdisplay;
        r.pickupakustik.typ = c.pickupdisplay.typ;
      }
      if (c.pickupakustik.state != VS_TRISTATE_INDETERMINATE && r.pickupakustik.state != VS_TRISTATE_INDETERMINATE) {
        r.pickupakustik.state = c.pickupakustik.state;
        // The type comes from the object's display field, which the block above may just have
        // updated, so the display has to be merged first. If only the signal box was clicked, the
        // object keeps its own type, even when the selection has mixed types.
        r.pickupakustik.typ = r.pickupdisplay.typ;
      }
      if (c.ee_oad != VS_TRISTATE_INDETERMINATE) r.ee_oad = c.ee_oad;
    });
    ui::WaitCursor wait;
    if (!data_.ApplyAll()) return false;
    for (int& m : mark_)
      if (m == kChanged) m = kUntouched;
    number_edited_ = display_list_ = false;
    // Stays set for the life of the page, so DoModalForObjects can report a write even if the
    // sheet is cancelled after a successful apply.
    wrote_ = true;
    return true;
  }

 private:
  void show_box(int s) {
    // The third state is allowed only while the value is mixed, and the style is adjusted before
    // the check is set, so that a 2 has a state to be shown in.
    if (value_[s] == 2) ctl(kBox[s]).style |= ui::kStyleTriState;
    else ctl(kBox[s]).style &= ~ui::kStyleTriState;
    set_check(kBox[s], value_[s]);
  }

  // Owned by DoModalForObjects, where it is declared before the sheet and so outlives the pages.
  Data& data_;
  // By slot: 0 unticked, 1 ticked, 2 mixed across the selected objects.
  int value_[kSlots] = {};
  int mark_[kSlots] = {};
  std::string number_;
  vs_verbindungsart_t display_type_ = VS_VERBINDUNGSART_NONE, signal_type_ = VS_VERBINDUNGSART_NONE;
  bool number_edited_ = false, display_list_ = false, ready_ = false, wrote_ = false;
};

// The hunt groups of one key or MSN: a ticked row switches it out of that group.
class CActLmAnrufeSASPage final : public ui::PropertyPage {
 public:
  CActLmAnrufeSASPage(SasBinding& binding, const vs_aktlmid_t& key, std::string number)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_GROUPS, Load(IDS_EXTENSION_GROUP)),
        binding_(binding),
        key_(key),
        number_(std::move(number)) {}
  bool wrote() const { return wrote_; }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_text(IDC_TYPE, TextOf(FrvGetStringFromAktlmTyp, key_.type));
    set_text(IDC_NUMBERS, number_);
    // Row i of the list shows element i of the binding's list. on_notify relies on this, so
    // whatever reorders the elements must store them with Set and then call fill.
    ui::ListControl& list = *ctl(IDC_GROUPS).list;
    list.style.check_boxes = true;
    list.style.full_row_select = true;
    list.insert_column(0, ui::ListColumn{Load(IDS_COL_GROUP_NUMBER), ui::LVCFMT_LEFT, 150});
    list.insert_column(1, ui::ListColumn{Load(IDS_COL_NAME), ui::LVCFMT_LEFT, 180});
    fill();
    return true;
  }
  bool on_set_active() override {
    fill();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED || (id != IDC_INCLUDE_ALL && id != IDC_EXCLUDE_ALL)) return false;
    Sas members = *binding_.Get(true);
    for (auto& m : members)
      if (m.hs == vs_bool_true) m.hs_zust = id == IDC_EXCLUDE_ALL ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
    binding_.Set(members);
    fill();
    changed_ = true;
    set_modified();
    return true;
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_GROUPS || filling_) return 0;
    ui::ListControl& list = *ctl(IDC_GROUPS).list;
    if (n.code == ui::LVN_ITEMCHANGED) {
      const auto& change = static_cast<const ui::NotifyListView&>(n);
      Sas members = *binding_.Get(true);
      // A row index that does not fit the current list is ignored rather than used to index it.
      if (change.item < 0 || static_cast<size_t>(change.item) >= members.size()) return 0;
      auto& m = members[static_cast<size_t>(change.item)];
      const bool checked = list.checked(change.item);
      // The list also reports changes of selection and focus here. If the tick still agrees with
      // the stored state there is nothing to do, and the page is not marked as changed.
      if (checked == (m.hs_zust == VS_TRISTATE_ON)) return 0;
      if (m.hs != vs_bool_true) {
        // No authorisation: the row keeps its state.
        filling_ = true;
        list.set_check(change.item, m.hs_zust == VS_TRISTATE_ON);
        filling_ = false;
        return 0;
      }
      m.hs_zust = checked ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
      binding_.Set(members);
      changed_ = true;
      set_modified();
    } else if (n.code == ui::LVN_COLUMNCLICK) {
      const int column = static_cast<const ui::NotifyListView&>(n).subitem == 1 ? 1 : 0;
      // A click on the current column reverses the order, while a click on the other column starts
      // ascending. Sorting does not set changed_, since it alters no group's state.
      descending_ = column == sort_column_ ? !descending_ : false;
      sort_column_ = column;
      Sas members = *binding_.Get(true);
      std::sort(members.begin(), members.end(), [&](const vs_aktlmsasinfo_t& a, const vs_aktlmsasinfo_t& b) {
        // Numbers are compared by value, so 12 comes before 101, where a comparison of text would
        // put 101 first. Names are compared byte by byte.
        const int order = column == 0 ? Sign(static_cast<long>(Number(a)) - static_cast<long>(Number(b)))
                                      : Sign(std::memcmp(a.sasname.sasname, b.sasname.sasname, sizeof a.sasname.sasname));
        return descending_ ? order > 0 : order < 0;
      });
      binding_.Set(members);
      fill();
    }
    return 0;
  }

  bool on_apply() override {
    if (!changed_) return true;
    ui::WaitCursor wait;
    if (!binding_.ApplyToKey()) return false;
    changed_ = false;
    wrote_ = true;
    return true;
  }

 private:
  static int Sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
  // The group's call number as a number: its leading digits, 0 without.
  static unsigned Number(const vs_aktlmsasinfo_t& m) {
    unsigned n = 0;
    // For "401" n runs 4, 40, 401. The loop ends at the first character that is not a digit, which
    // includes a zero terminator, or at the end of the field if it is full.
    for (char c : m.sasrnr.tlnrnr) {
      if (c < '0' || c > '9') break;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
  }
  void fill() {
    // Inserting rows and setting ticks raises item notifications. Without the flag on_notify would
    // take them for clicks by the user while the list is only half built.
    filling_ = true;
    ui::ListControl& list = *ctl(IDC_GROUPS).list;
    list.delete_all();
    int i = 0;
    for (const vs_aktlmsasinfo_t& m : *binding_.Get(true)) {
      ui::ListRow row;
      row.texts = {frvtools::record_text(m.sasrnr.tlnrnr), frvtools::record_text(m.sasname.sasname)};
      list.insert_item(i, std::move(row));
      // The highlight marks rows that the user may not switch; on_notify undoes a tick there.
      if (m.hs != vs_bool_true) list.set_item_state(i, ui::LVIS_DROPHILITED, ui::LVIS_DROPHILITED);
      list.set_check(i, m.hs_zust == VS_TRISTATE_ON);
      ++i;
    }
    filling_ = false;
  }

  SasBinding& binding_;
  vs_aktlmid_t key_;
  std::string number_;
  bool filling_ = false, changed_ = false, descending_ = false, wrote_ = false;
  int sort_column_ = 0;
};

}  // namespace

HRESULT CActLmAnrufeDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvactivecallsdlg>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid,
                        ppv);
}

HRESULT CActLmAnrufeDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // The result is cleared first, so the caller finds a null pointer when aggregation is refused.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return create_instance(nullptr, riid, ppv);
}

HRESULT CActLmAnrufeDialog::DoModal(Ferovan::HWND) { return com::E_NOTIMPL; }

HRESULT CActLmAnrufeDialog::DoModalForObjects(Ferovan::HWND owner, uint32_t count, const vs_aktlmid_t* objects,
                                              int32_t) {
  if (count == 0 || !objects) return com::E_FAIL;
  // Has to come before the first Load, as the message below already needs this module's strings.
  ui::ModuleScope scope(module_resources());
  // The feature page decides by the first object's type which boxes apply, so a mixed selection is
  // turned away here. A single object passes without a comparison.
  for (uint32_t i = 1; i < count; ++i)
    if (objects[i].type != objects[0].type) {
      ui::message_box(0, Load(IDS_SAME_TYPE), Load(IDS_INPUT_ERROR), ui::MB_OK);
      return S_FALSE;
    }
  Trace("ATLM_CActLmAnrufeSheet::Initialize");
  Data data;
  data.Initialize(count, objects);
  Trace("ATLM_CActAnrufeDlgData::Initialize");
  Trace("ATLM_m_listObjId.size: %u\n", count);
  Trace("ATLM_m_listObj.size: %u\n", count);
  Trace("ATLM_Type: %u\n", static_cast<unsigned>(objects[0].type));
  SasBinding groups;
  {
    ui::WaitCursor wait;
    if (!data.CreateBindings(trace_channel()) || data.ReadRecords().empty()) return S_FALSE;
    // Memberships are read only for a single key or MSN, since the group page shows and writes the
    // list of exactly one object.
    if (count == 1 && (FrvIsTaste(objects[0].type) || FrvIsMSN(objects[0].type))) groups.Init(objects[0], false);
  }
  ui::PropertySheet sheet(Load(IDS_CAPTION));
  auto calls = std::make_unique<CActLmAnrufePage>(data);
  // Ownership of the page passes to the sheet on the next line. The plain pointer is kept to ask
  // for wrote() after the dialog, so the sheet must still exist at that point.
  CActLmAnrufePage* calls_page = calls.get();
  sheet.add_page(ui::make_page_handle(std::move(calls), {}));
  CActLmAnrufeSASPage* groups_page = nullptr;
  if (!groups.Get(true)->empty()) {
    auto page = std::make_unique<CActLmAnrufeSASPage>(groups, objects[0], frvtools::record_text(data.ReadRecords().front().rnr.tlnrnr));
    groups_page = page.get();
    sheet.add_page(ui::make_page_handle(std::move(page), {}));
  }
  const int result = sheet.do_modal(owner);
  // Either page may have written on its own, and the second exists only if there are groups, hence
  // the null test.
  const bool wrote = calls_page->wrote() || (groups_page && groups_page->wrote());
  return Ferovan::ModalAnswer(result, wrote);
}

}  // namespace frvactivecallsdlg
