// The number-change wizard: the entries' present numbers, the first new number (digits only,
// at most 4), a check of the derived numbers, and on Finish the changed records written through
// their bindings.
#include <cstring>
#include <map>
#include <memory>

#include "ferovan/bindings.h"
#include "ferovan/dialog_class.h"
#include "frame.h"
#include "frvnumplandlgs/numplandlgs.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "platform/com/runtime.h"
#include "ui/host.h"

namespace frvnumplandlgs {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;

namespace {

// Runs a modal wizard that gives a set of entries consecutive new numbers. The pages share one
// ChangeSheet, which holds the ids, a binding with a read and an edited copy for each distinct id,
// and the flags all_usable and wrote. NumberPage loads the bindings and puts the derived numbers
// into the edited copies, CheckPage asks whether they can be used and sets all_usable, and Create
// lets ApplyAll write only when that flag is set. NumberPage must therefore be shown before
// CheckPage. The COM methods at the end build a sheet, run it and make their answer from wrote.
constexpr int IDS_CHA_TITLE = 140, IDS_CHA_CAPTION = 141, IDS_CHA_NUMBER = 142, IDS_CHA_CHECK = 143,
              IDS_CHA_CAN = 144, IDS_CHA_CANNOT = 145, IDS_CHA_NO_FIRST = 146, IDS_CHA_TOO_LONG = 147,
              IDS_CHA_NOT_WRITTEN = 148, IDS_CHA_NOT_CHECKED = 149;
constexpr int IDI_WATERMARK = 92, IDI_HEADER = 93;
// The bit of rnrtypmask that marks a free number; Check asks for this bit alone.
constexpr unsigned kFree = 0x80000000u;

vs_rnpdependencies_arg_t KeyOf(const vs_id_t& id) { return {id, VS_RNPIDTYP_RNR}; }

// Reads one record in a session of its own. A failed call throws before the copy is made, so the
// caller's record stays as it was, and the error is shown here.
struct RnrInit {
  bool operator()(const vs_rnpdependencies_arg_t& key, vs_rnprnr_t& read) const {
    try {
      frvtools::TelvoSession session;
      vs_rnpdependencies_arg_t arg = key;
      vs_rnprnr_t* out = nullptr;
      check_call(session.telvo()->rnprnr_get(&arg, &out));
      read = *out;
      // The record is copied by value first, because the block the service returned ends here.
      com::CoTaskMemFree(out);
      session.end();
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }
};
// Writes the edited record. A refusal by the service and a COM error both answer false and are
// both shown, the refusal with the number it concerns.
struct RnrApply {
  bool operator()(const vs_rnprnr_t& read, const vs_rnprnr_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      try {
        vs_rnprnr_t record = edited;
        const bool done = BoolCall([&](telvo::ITelvo* t, vs_bool_t** out) { return t->rnprnr_set(&record, out); });
        if (!done) FrvReportError(0, Format(IDS_CHA_NOT_WRITTEN, {NumberText(edited.rnr)}).c_str());
        return done;
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        return false;
      }
    });
  }
};
using RnrBinding = vspi::VspiImpl<vs_rnpdependencies_arg_t, vs_rnprnr_t, RnrInit, RnrApply, RnrInit>;

// Orders ids by their four raw bytes, not by numeric value. The map needs just a consistent order
// in which ids are equal when all four bytes are.
struct IdLess {
  bool operator()(const vs_id_t& a, const vs_id_t& b) const { return std::memcmp(a.id, b.id, 4) < 0; }
};

// The caller's id array is borrowed, not copied, until SetIds runs on the number page, so it must
// live as long as the wizard.
class ChangeSheet final : public WizardSheet {
 public:
  ChangeSheet(uint32_t count, const vs_id_t* ids)
      : WizardSheet(IDS_CHA_CAPTION, kChaIntroValue, IDI_WATERMARK, IDI_HEADER), count_(count), ids_(ids) {}

  // Keeps the caller's order, which decides who gets which number; the map below is ordered by id
  // bytes and holds each id once.
  std::vector<vs_id_t> ids;
  std::map<vs_id_t, std::unique_ptr<RnrBinding>, IdLess> bindings;
  bool all_usable = false;
  // Stays set once a changed record has been written, even if a later one is refused.
  bool wrote = false;

  // The entries from the caller's array, each with a binding read once.
  void SetIds() {
    // A null array gives an empty list, whatever the count says.
    ids.assign(ids_, ids_ + (ids_ ? count_ : 0));
    for (const vs_id_t& id : ids) {
      auto& b = bindings[id];
      // Coming back to the page finds the bindings already there and keeps their edited numbers; a
      // repeated id shares one binding.
      if (b) continue;
      b = std::make_unique<RnrBinding>();
      b->Init(KeyOf(id), true);
    }
  }
  // The entries' numbers, present (read copies) or new (edited copies), in the entries' order.
  std::vector<std::string> CollectNumbers(bool edited) const {
    std::vector<std::string> out;
    // at() throws for an id without a binding, so SetIds has to run first.
    for (const vs_id_t& id : ids) out.push_back(NumberText(bindings.at(id)->Get(edited)->rnr));
    return out;
  }
  // Puts the new numbers into the edited records.
  void SetNumbers(const std::vector<std::string>& numbers) {
    for (size_t i = 0; i < ids.size() && i < numbers.size(); ++i) {
      RnrBinding& b = *bindings.at(ids[i]);
      // Starts from the whole edited record, so the fields other than the number keep their
      // values.
      vs_rnprnr_t r = *b.Get(true);
      PutNumber(r.rnr, numbers[i]);
      b.Set(r);
    }
  }
  // Writes every changed record; false at the first refused one (those before it stay written).
  bool ApplyAll() {
    for (auto& [id, b] : bindings) {
      // Must be taken before Apply, since the two copies may agree after the write.
      const bool changed = Ferovan::differs(*b->Get(false), *b->Get(true));
      if (!b->Apply()) return false;
      wrote |= changed;
    }
    return true;
  }

 protected:
  // Finish, once every new number can be used: a refused write keeps the wizard open.
  bool Create() override {
    if (!all_usable) return false;
    // Runs before the writes, so a refused record does not skip it.
    RememberIntro();
    return ApplyAll();
  }

 private:
  uint32_t count_;
  const vs_id_t* ids_;
};

class NumberPage final : public WizardPage {
 public:
  explicit NumberPage(ChangeSheet& s) : WizardPage(s, IDD_CHA_NUMBER, IDS_CHA_NUMBER), sheet_(s) {}

 protected:
  bool on_init_dialog() override {
    WizardPage::on_init_dialog();
    // The same limit of four digits that DeriveNumbers keeps.
    limit_text(IDC_CHA_FIRST, 4);
    return true;
  }
  bool on_set_active() override {
    sheet_.SetIds();
    std::string joined;
    for (const std::string& n : sheet_.CollectNumbers(false)) joined += (joined.empty() ? "" : ", ") + n;
    set_text(IDC_CHA_EXISTING, joined);
    Buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id != IDC_CHA_FIRST || code != ui::EN_UPDATE) return false;
    const std::string text = this->text(IDC_CHA_FIRST);
    std::string digits;
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    // Text with other signs is cut down to its digits, "1a2" to "12", and the handler ends there;
    // the preview below is built from text that is already clean digits.
    if (digits != text) {
      set_text(IDC_CHA_FIRST, digits);
      set_focus(IDC_CHA_FIRST);
      return true;
    }
    std::string joined;
    // A start that cannot be continued gives an empty list, so the preview goes blank.
    for (const std::string& n : DeriveNumbers(digits, sheet_.ids.size())) joined += (joined.empty() ? "" : ", ") + n;
    set_text(IDC_CHA_NEW, joined);
    return true;
  }
  int on_wizard_next() override {
    const std::string first = text(IDC_CHA_FIRST);
    const std::vector<std::string> numbers = DeriveNumbers(first, sheet_.ids.size());
    // The sizes differ when the run does not fit, as with 9999 for two entries. -1 then keeps the
    // wizard on this page.
    if (first.empty() || numbers.size() != sheet_.ids.size()) {
      ui::message_box(handle(), Str(first.empty() ? IDS_CHA_NO_FIRST : IDS_CHA_TOO_LONG), Str(IDS_CHA_TITLE),
                      ui::MB_OK | ui::MB_ICONWARNING);
      set_focus(IDC_CHA_FIRST);
      return -1;
    }
    // Changes the edited copies alone; the service gets nothing before Finish.
    sheet_.SetNumbers(numbers);
    return WizardPage::on_wizard_next();
  }

 private:
  ChangeSheet& sheet_;
};

class CheckPage final : public WizardPage {
 public:
  explicit CheckPage(ChangeSheet& s) : WizardPage(s, IDD_CHA_CHECK, IDS_CHA_CHECK), sheet_(s) {}

 protected:
  bool on_set_active() override {
    const std::vector<std::string> numbers = sheet_.CollectNumbers(true);
    const std::vector<std::string> present = sheet_.CollectNumbers(false);
    std::vector<vs_rnprnrsetcheckinfo_t> list(numbers.size());
    for (size_t i = 0; i < list.size(); ++i) {
      PutNumber(list[i].newrnr, numbers[i]);
      list[i].newzbg = VS_RNR_ZIFF_BEW_GRP_INTERN1;
      // Starts as not usable, so a number the service's answer leaves out cannot pass.
      list[i].usable = vs_bool_false;
    }
    const bool checked = Check(list, present);
    std::string taken;
    // An empty list counts as usable if the check itself worked.
    bool all = checked;
    for (const auto& r : list)
      if (r.usable == vs_bool_false) {
        all = false;
        // After a failed check the false marks mean "not known", so no number is listed as taken.
        if (checked) taken += NumberText(r.newrnr) + "\n";
      }
    set_text(IDC_CHA_TAKEN, taken);
    sheet_.all_usable = all;
    set_text(IDC_CHA_STATUS, Str(!checked ? IDS_CHA_NOT_CHECKED : all ? IDS_CHA_CAN : IDS_CHA_CANNOT));
    Buttons(all ? ui::PSWIZB_BACK | ui::PSWIZB_FINISH : ui::PSWIZB_BACK | ui::PSWIZB_DISABLEDFINISH);
    return true;
  }
  bool on_wizard_finish() override { return sheet_.FinishOnce(); }

 private:
  // Fills the records' `usable` fields. The service's check first; where it has none (an
  // offline system answers E_NOTIMPL) each number is asked for its types: a free number, or an
  // entry's own present number, can be used. False (shown) when no answer could be had.
  static bool Check(std::vector<vs_rnprnrsetcheckinfo_t>& list, const std::vector<std::string>& present) {
    try {
      frvtools::TelvoSession session;
      // Points into the list's own storage, so the list must not change its size during the call.
      vs_rnprnrsetcheckinfolist_t in{static_cast<u_int>(list.size()), list.data()};
      vs_rnprnrsetcheckinfolist_t* out = nullptr;
      const HRESULT hr = session.telvo()->rnprnrsetcheck_get(&in, &out);
      // This one code leads on to the single queries below; any other failure throws and ends the
      // check with false.
      if (hr != com::E_NOTIMPL) {
        check_call(hr);
        // The system tells whether a number is free; an entry's own present number is its own.
        for (size_t i = 0; out && i < list.size() && i < out->vs_rnprnrsetcheckinfolist_t_len; ++i)
          list[i].usable = NumberText(list[i].newrnr) == present[i] ? vs_bool_true
                                                                    : out->vs_rnprnrsetcheckinfolist_t_val[i].usable;
        // The inner array goes first, because its pointer lives in the block freed next.
        if (out) com::CoTaskMemFree(out->vs_rnprnrsetcheckinfolist_t_val);
        com::CoTaskMemFree(out);
        session.end();
        return true;
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string number = NumberText(list[i].newrnr);
      // Compares with the number at the same position. When 20 and 21 move up to 21 and 22, 21 is
      // not the first entry's own number and is asked for like any other.
      if (number == present[i]) {
        list[i].usable = vs_bool_true;
        continue;
      }
      // A failed query (shown) answers the mask asked; it must not count as free.
      vs_rnrtyp_get2_arg_t arg{list[i].newrnr, kFree, 0, 0, 0};
      bool failed = false;
      const vs_rnrtypmask_t types = frvtools::rnrtyp_get(arg, &failed, nullptr);
      list[i].usable = !failed && (types.rnrtypmask & kFree) ? vs_bool_true : vs_bool_false;
    }
    return true;
  }
  ChangeSheet& sheet_;
};

// The pages keep references to the sheet, so it must outlive them; the callers hold it on their
// stack and read wrote after this returns.
int RunChange(ChangeSheet& sheet, Ferovan::HWND owner) {
  sheet.add_page(std::make_shared<IntroPage>(sheet, IDD_CHA_INTRO, IDS_CHA_CAPTION, true));
  sheet.add_page(std::make_shared<NumberPage>(sheet));
  sheet.add_page(std::make_shared<CheckPage>(sheet));
  sheet.Start();
  return sheet.do_modal(owner);
}

}  // namespace

// Counts up from the first number and keeps its width: "0098" for three gives 0098, 0099, 0100. It
// is all or nothing: "9998" for three reaches 10000 and gives an empty list. A count of 0 gives an
// empty list too, so callers compare the size with the count.
std::vector<std::string> DeriveNumbers(const std::string& first, size_t count) {
  if (first.empty() || first.size() > 4 || first.find_first_not_of("0123456789") != std::string::npos) return {};
  // Cannot throw, as the text is known to be one to four digits.
  const unsigned start = static_cast<unsigned>(std::stoul(first));
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    std::string n = std::to_string(start + i);
    if (n.size() < first.size()) n.insert(0, first.size() - n.size(), '0');
    if (n.size() > 4) return {};
    out.push_back(std::move(n));
  }
  return out;
}

HRESULT CRnpChangeDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvRnpChangeDialog>(this)}, riid, ppv);
}

// The permission comes first, so without it no object is made.
HRESULT CRnpChangeDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (HRESULT hr = CheckPermission(); com::FAILED(hr)) return hr;
  return create_instance(outer, riid, ppv);
}

HRESULT CRnpChangeDialog::DoModal(Ferovan::HWND owner) {
  // SetReady with a value other than 0 has to come before this call.
  if (!ready_) return com::E_INVALIDARG;
  ui::ModuleScope scope(module_resources());
  // Without ids there are no bindings, so Finish has nothing to write.
  ChangeSheet sheet(0, nullptr);
  const int code = RunChange(sheet, owner);
  return Ferovan::WizardAnswer(code, sheet.wrote);
}

HRESULT CRnpChangeDialog::ChangeNumbers(Ferovan::HWND owner, uint32_t count, const vs_id_t* ids) {
  if (count && !ids) return com::E_POINTER;
  // Must stay alive until the wizard has closed, since pages and texts are loaded while it runs.
  ui::ModuleScope scope(module_resources());
  ChangeSheet sheet(count, ids);
  RunChange(sheet, owner);
  // S_OK as soon as one changed record was written, even if a later one was refused. S_FALSE is a
  // success code too, so a caller must compare the value to tell them apart.
  return sheet.wrote ? com::S_OK : com::S_FALSE;
}

HRESULT CRnpChangeDialog::SetReady(uint32_t ready) {
  ready_ = ready;
  return com::S_OK;
}

HRESULT CRnpChangeDialog::AllocInfo(void** block) { return AllocInfoBlock(block); }

}  // namespace frvnumplandlgs
