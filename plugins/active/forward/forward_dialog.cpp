/*
 * Shows the four forwarding kinds of one or more objects on a single property page and writes the
 * edits back. DoModalForObjects fills a Data object, whose reads go through UmltgInfoInit, and
 * hands it by reference to the page. The page merges the records into one set of controls when it
 * opens, and on_command marks the kinds the user touches. On OK, on_apply copies just those kinds
 * into the records and ApplyAll sends them through UmltgInfoApply. The page's wrote flag then
 * helps decide the dialog's answer.
 */
#include "forward_dialog.h"

#include <memory>
#include <string>

#include "dialog_core.h"
#include "frvactiveforwarddlg_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/telvo_for.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvactiveforwarddlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvactive::Guard;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvactiveforwarddlg_resources(); }

namespace {

std::string Load(int id) { return ui::load_string(id); }

// Reads the forwarding record of version 8 and later; below it nothing is read (all off).
struct UmltgInfoInit {
  bool operator()(const vs_aktlmid_t& key, vs_aktlmumltginfo_t& read) const {
    return Guard([&] {
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      com::ComPtr<ITelvo8> v8;
      // The version test comes first, so the interface is not requested below 8. If either test
      // fails, the record passed in stays as it was and the read still counts as done.
      if (version >= 8 && com::SUCCEEDED(frvtools::TelvoFor<ITelvo8>(session.telvo(), &v8))) {
        frvtools::TaskBlock<vs_aktlmumltginfo_t> answer;
        frvtools::check_call(v8->aktlmumltginfo_get(key, answer.out()));
        read = answer.get();
      }
      session.end();
      return true;
    });
  }
};

// Writes a changed record; a write the server accepts without a result block is shown as
// unconfirmed and fails, so the next OK tries again.
struct UmltgInfoApply {
  bool operator()(const vs_aktlmumltginfo_t& read, const vs_aktlmumltginfo_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      return Guard([&] {
        const com::ULONG version = frvtools::telvo_version();
        frvtools::TelvoSession session;
        com::ComPtr<ITelvo8> v8;
        // Without the version 8 interface nothing is sent, yet the result is true, so such an
        // object does not hold up the OK.
        if (version < 8 || com::FAILED(frvtools::TelvoFor<ITelvo8>(session.telvo(), &v8))) return true;
        vs_aktlmumltginfo_t record = edited;
        frvtools::TaskBlock<vs_bool_t> answer;
        frvtools::check_call(v8->aktlmumltginfo_set(&record, answer.out()));
        session.end();
        if (!answer) {
          std::string text = Load(IDS_NOT_CONFIRMED);
          const std::string number = frvtools::record_text(edited.rnr.tlnrnr);
          // Just the first "%1" is replaced; a text without it is shown unchanged.
          if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, number);
          ui::message_box(0, text, Load(IDS_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
          return false;
        }
        return true;
      });
    });
  }
};

using Data = frvactive::ObjectData<vs_aktlmumltginfo_t, UmltgInfoInit, UmltgInfoApply>;

// Returns a reference into the record, so assigning to it changes the record. The order must match
// IDC_BOX, IDC_LIST and IDC_DEST, and k must be 0 to 3 because nothing checks it.
vs_rumltg_t& Kind(vs_aktlmumltginfo_t& r, int k) {
  vs_rumltg_t* kinds[4] = {&r.umltgsofort, &r.umltgnzeit, &r.umltgbbesetzt, &r.umltgsofortfest};
  return *kinds[k];
}

// These texts are the list entries and are also turned back into a value in on_apply, so filling,
// selecting and comparing must all use this function.
std::string ConnectionText(vs_verbindungsart_t v) {
  char text[100] = {};
  FrvGetStringFromVerbindungsart(text, sizeof text, v);
  return text;
}

// State of one kind on the page. kUnavailable is set while the page opens and never left again;
// on_command skips such a kind, so it cannot become kChanged.
enum Mark { kUntouched = 0, kChanged = 1, kUnavailable = 2 };

class CActLmUmltgPage final : public ui::PropertyPage {
 public:
  explicit CActLmUmltgPage(Data& data) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_FORWARDING), data_(data) {}

  bool wrote() const { return wrote_; }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    const vs_aktlmtyp_t type = data_.CommonType();
    char text[256] = {};
    set_text(IDC_TYPE, type ? FrvGetStringFromAktlmTyp(text, sizeof text, type) : Load(IDS_DIFFERENT_TYPES).c_str());
    bool msn = false;
    // One MSN key among the objects is enough to cut all four lists down to the single INTEXT
    // entry.
    for (const vs_aktlmid_t& k : data_.keys()) msn = msn || k.type == VS_AKTLMTYP_MSN;
    for (int k = 0; k < 4; ++k) {
      if (msn) {
        ctl(IDC_LIST[k]).add_string(ConnectionText(VS_VERBINDUNGSART_INTEXT));
      } else {
        for (auto v : {VS_VERBINDUNGSART_INTERN, VS_VERBINDUNGSART_EXTERN, VS_VERBINDUNGSART_INTEXT})
          ctl(IDC_LIST[k]).add_string(ConnectionText(v));
      }
    }
    // The objects that were read, merged: a kind any of them lacks is unavailable, a value that
    // differs shows indeterminate or empty.
    std::vector<std::string> numbers;
    int value[4] = {};
    std::string dest[4], connection[4];
    bool first = true;
    for (vs_aktlmumltginfo_t r : data_.ReadRecords()) {
      numbers.push_back(frvtools::record_text(r.rnr.tlnrnr));
      for (int k = 0; k < 4; ++k) {
        // Once one record lacks the kind, later records cannot bring it back. This also keeps them
        // from being compared with a first value that was never stored.
        if (mark_[k] == kUnavailable) continue;
        const vs_rumltg_t& f = Kind(r, k);
        if (f.zustand == VS_TRISTATE_INDETERMINATE) {
          mark_[k] = kUnavailable;
          continue;
        }
        const std::string d = frvtools::record_text(f.zielrnr.zielrnr), c = ConnectionText(f.verbart);
        if (first) {
          value[k] = frvactive::Ticked(f.zustand);
          dest[k] = d;
          connection[k] = c;
        } else {
          // With ticks of 1, 0 and 1, the value goes 1, then 2, and stays 2 because the last 1
          // differs from 2. Texts that differ are emptied and stay empty in the same way.
          if (frvactive::Ticked(f.zustand) != value[k]) value[k] = 2;
          if (d != dest[k]) dest[k].clear();
          if (c != connection[k]) connection[k].clear();
        }
      }
      first = false;
    }
    set_text(IDC_NUMBERS, frvactive::CallNumberLine(numbers));
    for (int k = 0; k < 4; ++k) {
      value_[k] = value[k];
      if (mark_[k] == kUnavailable) {
        for (int id : {IDC_BOX[k], IDC_LIST[k], IDC_DEST[k]}) enable(id, false);
        continue;
      }
      if (value[k] == 2) ctl(IDC_BOX[k]).style |= ui::kStyleTriState;
      set_check(IDC_BOX[k], value[k]);
      limit_text(IDC_DEST[k], 25);
      set_text(IDC_DEST[k], dest[k]);
      // A connection type of none preselects "Internal".
      const std::string shown = connection[k] == ConnectionText(VS_VERBINDUNGSART_NONE)
                                    ? ConnectionText(msn ? VS_VERBINDUNGSART_INTEXT : VS_VERBINDUNGSART_INTERN)
                                    : connection[k];
      // An empty text means the objects differ, so nothing is selected. A preselected entry does
      // not mark the kind as changed and is written only if the user touches that kind.
      set_cur_sel(IDC_LIST[k], shown.empty() ? -1 : ctl(IDC_LIST[k]).find_string_exact(shown));
      enable(IDC_LIST[k], value[k] == 1);
      enable(IDC_DEST[k], value[k] == 1);
    }
    // Set last, because on_command ignores everything before it; filling the controls therefore
    // cannot mark a kind as changed.
    ready_ = true;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    for (int k = 0; k < 4; ++k) {
      if (mark_[k] == kUnavailable) continue;
      if (id == IDC_BOX[k] && code == ui::BN_CLICKED) {
        // A mixed box (2) becomes 1 on the first click, then alternates between 0 and 1. Dropping
        // the three-state style below means the user cannot get back to mixed.
        value_[k] = value_[k] == 1 ? 0 : 1;
        ctl(IDC_BOX[k]).style &= ~ui::kStyleTriState;
        set_check(IDC_BOX[k], value_[k]);
        enable(IDC_LIST[k], value_[k] == 1);
        enable(IDC_DEST[k], value_[k] == 1);
        touch(k);
        return true;
      }
      if ((id == IDC_DEST[k] && code == ui::EN_CHANGE) || (id == IDC_LIST[k] && code == ui::CBN_SELCHANGE)) {
        touch(k);
        return true;
      }
    }
    return false;
  }

  // Checks the changed kinds, merges them into every object that was read and writes the
  // records that differ. The change marks are cleared only when every write succeeded, so an
  // OK after a failed write merges and writes again.
  bool on_apply() override {
    bool changed = false;
    for (int m : mark_) changed = changed || m == kChanged;
    if (!changed) return true;
    for (int k = 0; k < 4; ++k) {
      // Only ticked kinds need a connection type and a destination. For example, ticking a mixed
      // box whose destinations differed leaves the field empty, and OK then stops here. All checks
      // run before ChangeAll, so a rejected input leaves the records unmodified.
      if (mark_[k] != kChanged || value_[k] != 1) continue;
      int failed = 0;
      if (FrvGetVerbindungsartFromString(ListText(k).c_str()) == 0) failed = IDC_LIST[k];
      else if (text(IDC_DEST[k]).empty()) failed = IDC_DEST[k];
      if (failed) {
        ui::message_box(handle(), Load(IDS_INVALID_VALUE), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
        set_focus(failed);
        return false;
      }
    }
    vs_rumltg_t change[4] = {};
    for (int k = 0; k < 4; ++k) {
      if (mark_[k] != kChanged) {
        // Here this value means "leave this kind alone" for the merge below, so each object keeps
        // its own settings for it.
        change[k].zustand = VS_TRISTATE_INDETERMINATE;
        continue;
      }
      change[k].zustand = value_[k] != 0 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
      change[k].verbart = FrvGetVerbindungsartFromString(ListText(k).c_str());
      const std::string d = text(IDC_DEST[k]);
      // The array starts zeroed, so a shorter number is padded with zeros; a longer one is cut to
      // the field size.
      std::memcpy(change[k].zielrnr.zielrnr, d.data(), std::min(d.size(), sizeof change[k].zielrnr.zielrnr));
    }
    data_.ChangeAll([&](vs_aktlmumltginfo_t& r) {
      for (int k = 0; k < 4; ++k)
        if (change[k].zustand != VS_TRISTATE_INDETERMINATE) Kind(r, k) = change[k];
    });
    ui::WaitCursor wait;
    if (!data_.ApplyAll()) return false;
    for (int& m : mark_)
      if (m == kChanged) m = kUntouched;
    wrote_ = true;
    return true;
  }

 private:
  // Gives an empty string when nothing is selected, which the check in on_apply reports as a
  // missing connection type.
  std::string ListText(int k) const {
    const int sel = cur_sel(IDC_LIST[k]);
    const auto& items = ctl(IDC_LIST[k]).items;
    return sel < 0 || static_cast<size_t>(sel) >= items.size() ? std::string() : items[static_cast<size_t>(sel)].text;
  }
  void touch(int k) {
    mark_[k] = kChanged;
    set_modified();
  }

  // Held by reference, so the Data object must outlive the page.
  Data& data_;
  int value_[4] = {};
  int mark_[4] = {};
  bool ready_ = false;
  // Never reset, so a later cancel still reports the earlier write.
  bool wrote_ = false;
};

}  // namespace

HRESULT CActLmUmltgDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvactiveforwarddlg>(this), com::qi_entry<Ferovan::IFrvDialog>(this)},
                        riid, ppv);
}

HRESULT CActLmUmltgDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared before the aggregation test, so the caller gets a null pointer on that failure too.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return create_instance(nullptr, riid, ppv);
}

HRESULT CActLmUmltgDialog::DoModal(Ferovan::HWND) { return com::E_NOTIMPL; }

HRESULT CActLmUmltgDialog::DoModalForObjects(Ferovan::HWND owner, uint32_t count, const vs_aktlmid_t* objects, int32_t) {
  if (count == 0 || !objects) return com::E_FAIL;
  ui::ModuleScope scope(module_resources());
  Data data;
  data.Initialize(count, objects);
  {
    // The inner block ends the wait cursor before the sheet opens.
    ui::WaitCursor wait;
    if (!data.CreateBindings() || data.ReadRecords().empty()) return S_FALSE;
  }
  ui::PropertySheet sheet(Load(IDS_CAPTION));
  auto page = std::make_unique<CActLmUmltgPage>(data);
  // Ownership moves into the sheet's page handle, so this plain pointer is kept to ask for wrote()
  // after do_modal; the page must still exist then.
  CActLmUmltgPage* shown = page.get();
  sheet.add_page(ui::make_page_handle(std::move(page), {}));
  const int result = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(result, shown->wrote());
}

}  // namespace frvactiveforwarddlg
