#include "guard_dialog.h"

#include <memory>
#include <string>

#include "dialog_core.h"
#include "frvactiveguarddlg_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/feature_tables.h"
#include "frvtools/telvo_for.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvactiveguarddlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvactive::Guard;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvactiveguarddlg_resources(); }

namespace {

std::string Load(int id) { return ui::load_string(id); }

// Reads the record with automatic recording through ITelvo15, else the older record with
// recording unavailable; a server with neither gives zeros.
struct SchutzInfoInit {
  bool operator()(const vs_aktlmid_t& key, vs_aktlmschutzinfoX_t& read) const {
    return Guard([&] {
      frvtools::TelvoSession session;
      com::ComPtr<ITelvo15> v15;
      com::ComPtr<ITelvo8> v8;
      if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo15>(session.telvo(), &v15))) {
        frvtools::TaskBlock<vs_aktlmschutzinfoX_t> answer;
        frvtools::check_call(v15->aktlmschutzinfoX_get(key, answer.out()));
        read = answer.get();
      } else if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo8>(session.telvo(), &v8))) {
        frvtools::TaskBlock<vs_aktlmschutzinfo_t> answer;
        frvtools::check_call(v8->aktlmschutzinfo_get(key, answer.out()));
        read = vs_aktlmschutzinfoX_t{};
        read.aktlmschutzinfo = answer.get();
        read.mitschneiden = VS_TRISTATE_INDETERMINATE;
      }
      session.end();
      return true;
    });
  }
};

// Writes a changed record through the interface it was read from.
struct SchutzInfoApply {
  bool operator()(const vs_aktlmschutzinfoX_t& read, const vs_aktlmschutzinfoX_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      return Guard([&] {
        frvtools::TelvoSession session;
        com::ComPtr<ITelvo15> v15;
        com::ComPtr<ITelvo8> v8;
        if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo15>(session.telvo(), &v15))) {
          vs_aktlmschutzinfoX_t record = edited;
          frvtools::TaskBlock<vs_bool_t> answer;
          frvtools::check_call(v15->aktlmschutzinfoX_set(&record, answer.out()));
        } else if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo8>(session.telvo(), &v8))) {
          vs_aktlmschutzinfo_t record = edited.aktlmschutzinfo;
          frvtools::TaskBlock<vs_aktlmschutzinfo_t> answer;
          frvtools::check_call(v8->aktlmschutzinfo_set(&record, answer.out()));
        }
        session.end();
        return true;
      });
    });
  }
};

using Data = frvactive::ObjectData<vs_aktlmschutzinfoX_t, SchutzInfoInit, SchutzInfoApply>;

enum Mark { kUntouched = 0, kChanged = 1, kUnavailable = 2 };

// The plain boxes: their field and the kind of object that has the feature.
enum Needs { kTerminal, kSystemPhone };
struct Plain {
  int box;
  vs_tristate_t vs_aktlmschutzinfo_t::*field;
  Needs needs;
};
constexpr Plain kPlain[] = {
    {IDC_WAITING, &vs_aktlmschutzinfo_t::anklopfschutz, kTerminal},
    {IDC_INTRUSION, &vs_aktlmschutzinfo_t::aufschaltschutz, kTerminal},
    {IDC_RESTRICTED, &vs_aktlmschutzinfo_t::wahleinschr, kTerminal},
    {IDC_INTERCOM, &vs_aktlmschutzinfo_t::gegensprechen, kTerminal},
    {IDC_ROOM, &vs_aktlmschutzinfo_t::raumueberwach, kTerminal},
    {IDC_SUBSCRIBER_PW, &vs_aktlmschutzinfo_t::tlnservicepwfrei, kSystemPhone},
    {IDC_SYSTEM_PW, &vs_aktlmschutzinfo_t::systemservicepwfrei, kSystemPhone},
};
constexpr size_t kPlainCount = std::size(kPlain);
// Slots after the plain boxes: call protection, hotline, recording.
constexpr size_t kProtection = kPlainCount, kHotline = kPlainCount + 1, kRecording = kPlainCount + 2,
                 kSlots = kPlainCount + 3;

template <class F, class V>
std::string TextOf(F f, V v) {
  char text[256] = {};
  f(text, sizeof text, v);
  return text;
}

class CActLmSchutzPage final : public ui::PropertyPage {
 public:
  explicit CActLmSchutzPage(Data& data) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PROTECTION), data_(data) {}
  bool wrote() const { return wrote_; }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    const vs_aktlmtyp_t type = data_.keys().front().type;
    set_text(IDC_TYPE, TextOf(FrvGetStringFromAktlmTyp, type));
    for (auto t : {VS_ANRUFSCHUTZTYP_INTERN, VS_ANRUFSCHUTZTYP_EXTERN, VS_ANRUFSCHUTZTYP_INTEXT})
      ctl(IDC_CALL_PROTECTION_TYPE).add_string(TextOf(FrvGetStringFromAnrufschutztyp, t));
    for (auto h : {VS_HOTLINE_SOFORT, VS_HOTLINE_NACH_ZEIT}) ctl(IDC_HOTLINE_MODE).add_string(TextOf(FrvGetStringFromHotline, h));

    // Merge the objects that were read.
    std::vector<std::string> numbers;
    std::string protection_text, mode_text, dest, target;
    bool modes_differ = false, dests_differ = false, targets_differ = false, first = true;
    for (const vs_aktlmschutzinfoX_t& x : data_.ReadRecords()) {
      const vs_aktlmschutzinfo_t& r = x.aktlmschutzinfo;
      numbers.push_back(frvtools::record_text(r.rnr.tlnrnr));
      vs_tristate_t values[kSlots];
      for (size_t i = 0; i < kPlainCount; ++i) values[i] = r.*kPlain[i].field;
      values[kProtection] = r.anrufschutz.state;
      values[kHotline] = r.hotline.state;
      values[kRecording] = x.mitschneiden;
      for (size_t i = 0; i < kSlots; ++i) {
        if (mark_[i] == kUnavailable) continue;
        if (values[i] == VS_TRISTATE_INDETERMINATE) {
          mark_[i] = kUnavailable;
          continue;
        }
        if (first) value_[i] = frvactive::Ticked(values[i]);
        else if (frvactive::Ticked(values[i]) != value_[i]) value_[i] = 2;
      }
      const std::string p = TextOf(FrvGetStringFromAnrufschutztyp, r.anrufschutz.typ);
      const std::string m = TextOf(FrvGetStringFromHotline, r.hotline.hotlinetyp);
      const std::string d = r.hotline.hotlinetyp == VS_HOTLINE_SOFORT ? frvtools::record_text(r.hotline.zielrnr.zielrnr) : "";
      const std::string t = frvtools::record_text(x.mitschneidenrnr.zielrnr);
      if (first) {
        protection_text = p;
        mode_text = m;
        dest = d;
        target = t;
      } else {
        if (p != protection_text) protection_text.clear();
        modes_differ = modes_differ || m != mode_text;
        if (r.hotline.hotlinetyp == VS_HOTLINE_SOFORT && d != dest) dests_differ = true;
        targets_differ = targets_differ || t != target;
      }
      first = false;
    }
    set_text(IDC_NUMBERS, frvactive::CallNumberLine(numbers));

    const bool terminal = FrvIsEndgeraet(type), key = FrvIsTaste(type), phone = FrvIsVudare(type);
    for (size_t i = 0; i < kPlainCount; ++i) {
      const bool has = kPlain[i].needs == kTerminal ? terminal : phone;
      if (mark_[i] == kUnavailable || !has) {
        mark_[i] = kUnavailable;
        enable(kPlain[i].box, false);
      } else {
        show_box(kPlain[i].box, value_[i]);
      }
    }
    // Call protection: terminals, keys and ring groups.
    if (mark_[kProtection] == kUnavailable || !(terminal || key || type == VS_AKTLMTYP_SASPARALLEL)) {
      mark_[kProtection] = kUnavailable;
      for (int id : {IDC_CALL_PROTECTION, IDC_CALL_PROTECTION_TYPE, IDC_CALL_PROTECTION_LABEL}) enable(id, false);
    } else {
      show_box(IDC_CALL_PROTECTION, value_[kProtection]);
      const std::string shown = protection_text == TextOf(FrvGetStringFromAnrufschutztyp, VS_ANRUFSCHUTZTYP_NONE)
                                    ? TextOf(FrvGetStringFromAnrufschutztyp, VS_ANRUFSCHUTZTYP_INTERN)
                                    : protection_text;
      select_text(IDC_CALL_PROTECTION_TYPE, shown);
      enable(IDC_CALL_PROTECTION_TYPE, value_[kProtection] == 1);
    }
    // Hotline: terminals only; differing modes or destinations show it indeterminate.
    if (mark_[kHotline] == kUnavailable || !terminal) {
      mark_[kHotline] = kUnavailable;
      for (int id : {IDC_HOTLINE, IDC_HOTLINE_DEST, IDC_HOTLINE_MODE_LABEL, IDC_HOTLINE_DEST_LABEL, IDC_HOTLINE_MODE})
        enable(id, false);
    } else {
      limit_text(IDC_HOTLINE_DEST, 25);
      if (!modes_differ) select_text(IDC_HOTLINE_MODE, mode_text);
      if (!dests_differ) set_text(IDC_HOTLINE_DEST, dest);
      if (value_[kHotline] == 2 || modes_differ || dests_differ) value_[kHotline] = 2;
      show_box(IDC_HOTLINE, value_[kHotline]);
      hotline_controls();
    }
    // Automatic recording: whatever the type, when the records have it.
    if (mark_[kRecording] == kUnavailable) {
      for (int id : {IDC_RECORDING, IDC_RECORDING_TARGET, IDC_RECORDING_LABEL}) enable(id, false);
    } else {
      limit_text(IDC_RECORDING_TARGET, 25);
      if (!targets_differ) set_text(IDC_RECORDING_TARGET, target);
      if (targets_differ) value_[kRecording] = 2;
      show_box(IDC_RECORDING, value_[kRecording]);
      enable(IDC_RECORDING_TARGET, value_[kRecording] == 1);
    }
    ready_ = true;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (code == ui::BN_CLICKED) {
      const int slot = SlotOf(id);
      if (slot < 0 || mark_[slot] == kUnavailable) return false;
      value_[slot] = value_[slot] == 1 ? 0 : 1;
      show_box(id, value_[slot]);
      if (slot == static_cast<int>(kProtection)) enable(IDC_CALL_PROTECTION_TYPE, value_[slot] == 1);
      if (slot == static_cast<int>(kHotline)) hotline_controls();
      if (slot == static_cast<int>(kRecording)) enable(IDC_RECORDING_TARGET, value_[slot] == 1);
      touch(static_cast<size_t>(slot));
      return true;
    }
    if (id == IDC_CALL_PROTECTION_TYPE && code == ui::CBN_SELCHANGE) return touch(kProtection), true;
    if (id == IDC_HOTLINE_MODE && code == ui::CBN_SELCHANGE) {
      if (Mode() == VS_HOTLINE_NACH_ZEIT) set_text(IDC_HOTLINE_DEST, "");
      hotline_controls();
      return touch(kHotline), true;
    }
    if (id == IDC_HOTLINE_DEST && code == ui::EN_CHANGE) return touch(kHotline), true;
    if (id == IDC_RECORDING_TARGET && code == ui::EN_CHANGE) return touch(kRecording), true;
    return false;
  }

  // Checks, merges the changed features into every object that was read and writes the records
  // that differ; the change marks stay until every write succeeded.
  bool on_apply() override {
    bool changed = false;
    for (int m : mark_) changed = changed || m == kChanged;
    if (!changed) return true;
    int failed = 0;
    if (mark_[kProtection] == kChanged && value_[kProtection] == 1 && Protection() == 0)
      failed = IDC_CALL_PROTECTION_TYPE;
    else if (mark_[kHotline] == kChanged && value_[kHotline] == 1 && Mode() == 0)
      failed = IDC_HOTLINE_MODE;
    else if (mark_[kHotline] == kChanged && value_[kHotline] == 1 && Mode() != VS_HOTLINE_NACH_ZEIT &&
             text(IDC_HOTLINE_DEST).empty())
      failed = IDC_HOTLINE_DEST;
    else if (mark_[kRecording] == kChanged && value_[kRecording] == 1 && text(IDC_RECORDING_TARGET).empty())
      failed = IDC_RECORDING_TARGET;
    if (failed) {
      ui::message_box(handle(), Load(IDS_INVALID_VALUE), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(failed);
      return false;
    }
    auto state = [&](size_t slot) { return value_[slot] != 0 ? VS_TRISTATE_ON : VS_TRISTATE_OFF; };
    const vs_anrufschutztyp_t protection = Protection();
    const vs_hotline_t mode = Mode();
    const std::string dest = text(IDC_HOTLINE_DEST), target = text(IDC_RECORDING_TARGET);
    data_.ChangeAll([&](vs_aktlmschutzinfoX_t& x) {
      vs_aktlmschutzinfo_t& r = x.aktlmschutzinfo;
      for (size_t i = 0; i < kPlainCount; ++i)
        if (mark_[i] == kChanged) r.*kPlain[i].field = state(i);
      if (mark_[kProtection] == kChanged) r.anrufschutz = {protection, state(kProtection)};
      if (mark_[kHotline] == kChanged) {
        r.hotline.state = state(kHotline);
        r.hotline.hotlinetyp = mode;
        std::memset(r.hotline.zielrnr.zielrnr, 0, sizeof r.hotline.zielrnr.zielrnr);
        std::memcpy(r.hotline.zielrnr.zielrnr, dest.data(), std::min(dest.size(), sizeof r.hotline.zielrnr.zielrnr));
      }
      if (mark_[kRecording] == kChanged) {
        x.mitschneiden = state(kRecording);
        std::memset(x.mitschneidenrnr.zielrnr, 0, sizeof x.mitschneidenrnr.zielrnr);
        std::memcpy(x.mitschneidenrnr.zielrnr, target.data(), std::min(target.size(), sizeof x.mitschneidenrnr.zielrnr));
      }
    });
    ui::WaitCursor wait;
    if (!data_.ApplyAll()) return false;
    for (int& m : mark_)
      if (m == kChanged) m = kUntouched;
    wrote_ = true;
    return true;
  }

 private:
  static int SlotOf(int box) {
    for (size_t i = 0; i < kPlainCount; ++i)
      if (kPlain[i].box == box) return static_cast<int>(i);
    if (box == IDC_CALL_PROTECTION) return static_cast<int>(kProtection);
    if (box == IDC_HOTLINE) return static_cast<int>(kHotline);
    if (box == IDC_RECORDING) return static_cast<int>(kRecording);
    return -1;
  }
  void show_box(int box, int value) {
    if (value == 2) ctl(box).style |= ui::kStyleTriState;
    else ctl(box).style &= ~ui::kStyleTriState;
    set_check(box, value);
  }
  void select_text(int list, const std::string& shown) {
    set_cur_sel(list, shown.empty() ? -1 : ctl(list).find_string_exact(shown));
  }
  std::string ListText(int list) const {
    const int sel = cur_sel(list);
    const auto& items = ctl(list).items;
    return sel < 0 || static_cast<size_t>(sel) >= items.size() ? std::string() : items[static_cast<size_t>(sel)].text;
  }
  vs_anrufschutztyp_t Protection() const { return FrvGetAnrufschutztypFromString(ListText(IDC_CALL_PROTECTION_TYPE).c_str()); }
  vs_hotline_t Mode() const { return FrvGetHotlineFromString(ListText(IDC_HOTLINE_MODE).c_str()); }
  // Mode and destination follow the box; "after a specified time" needs no destination.
  void hotline_controls() {
    const bool on = value_[kHotline] == 1;
    enable(IDC_HOTLINE_MODE, on);
    const bool dest = on && Mode() != VS_HOTLINE_NACH_ZEIT;
    enable(IDC_HOTLINE_DEST, dest);
    enable(IDC_HOTLINE_DEST_LABEL, dest);
  }
  void touch(size_t slot) {
    mark_[slot] = kChanged;
    set_modified();
  }

  Data& data_;
  int value_[kSlots] = {};
  int mark_[kSlots] = {};
  bool ready_ = false;
  bool wrote_ = false;
};

}  // namespace

HRESULT CActLmSchutzDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvactiveguarddlg>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid,
                        ppv);
}

HRESULT CActLmSchutzDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return create_instance(nullptr, riid, ppv);
}

HRESULT CActLmSchutzDialog::DoModal(Ferovan::HWND) { return com::E_NOTIMPL; }

HRESULT CActLmSchutzDialog::DoModalForObjects(Ferovan::HWND owner, uint32_t count, const vs_aktlmid_t* objects,
                                              int32_t) {
  if (count == 0 || !objects) return com::E_FAIL;
  ui::ModuleScope scope(module_resources());
  for (uint32_t i = 1; i < count; ++i)
    if (objects[i].type != objects[0].type) {
      ui::message_box(0, Load(IDS_SAME_TYPE), Load(IDS_INPUT_ERROR), ui::MB_OK);
      return S_FALSE;
    }
  Data data;
  data.Initialize(count, objects);
  {
    ui::WaitCursor wait;
    if (!data.CreateBindings() || data.ReadRecords().empty()) return S_FALSE;
  }
  ui::PropertySheet sheet(Load(IDS_CAPTION));
  auto page = std::make_unique<CActLmSchutzPage>(data);
  CActLmSchutzPage* shown = page.get();
  sheet.add_page(ui::make_page_handle(std::move(page), {}));
  const int result = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(result, shown->wrote());
}

}  // namespace frvactiveguarddlg
