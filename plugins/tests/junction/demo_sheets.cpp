/*
 * Keeps the demo's records in one process-wide store and runs the two dialogs that change them.
 * The sheet reads a record into a RecordBinding, its page edits the binding's copy, and the write
 * goes through the binding to DemoStore::write. The wizard's two pages fill one shared WizardData
 * in turn, and Finish hands its record to DemoStore::create. The pages hold references to locals
 * of the function that shows the dialog, so those locals must outlive the sheet.
 */
#include "demo_sheets.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "demo.h"
#include "ferovan/record_sheet.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "zltdemo_res.h"

namespace zltdemo {

namespace ui = platform::ui;
using platform::com::E_FAIL;
using platform::com::HRESULT;
using platform::com::S_FALSE;
using platform::com::S_OK;

// 23 of the field's 24 bytes, so that a NUL remains after the longest name.
constexpr size_t kNameChars = sizeof(DemoRecord::name) - 1;

const platform::ui::ModuleResources& module_resources() { return zltdemo_resources(); }

DemoRecord make_record(uint16_t number, const std::string& name, uint16_t parent, bool folder) {
  DemoRecord r{};
  r.number = number;
  r.parent = parent;
  r.folder = folder ? 1 : 0;
  // A longer name is cut, 30 characters to the first 23; the zeroed record supplies the padding
  // and the final NUL.
  std::memcpy(r.name, name.data(), std::min(name.size(), kNameChars));
  return r;
}

// The length is bounded by the field, so the read ends there even if all 24 bytes were filled.
std::string name_of(const DemoRecord& record) { return std::string(record.name, strnlen(record.name, sizeof record.name)); }

DemoStore& DemoStore::instance() {
  static DemoStore store = [] {
    DemoStore s;
    s.reset();
    return s;
  }();
  return store;
}

void DemoStore::reset() {
  // Delta and Epsilon name record 10 as their parent, so list(0) yields four of these records and
  // list(10) two.
  records_ = {make_record(1, "Alpha"), make_record(2, "Beta"), make_record(3, "Gamma"),
              make_record(10, "Archive", 0, true), make_record(4, "Delta", 10), make_record(5, "Epsilon", 10)};
  failures_ = writes_ = creations_ = 0;
}

std::vector<DemoRecord> DemoStore::list(uint16_t parent) const {
  std::vector<DemoRecord> out;
  for (const DemoRecord& r : records_)
    if (r.parent == parent) out.push_back(r);
  return out;
}

bool DemoStore::read(uint16_t number, DemoRecord& out) const {
  auto it = std::find_if(records_.begin(), records_.end(), [&](const DemoRecord& r) { return r.number == number; });
  if (it == records_.end()) return false;
  out = *it;
  return true;
}

// Each true answer uses up one planned failure: after fail_next(1) the first call answers true,
// the second false.
bool DemoStore::failing() {
  if (!failures_) return false;
  --failures_;
  return true;
}

bool DemoStore::write(const DemoRecord& record) {
  ++writes_;
  auto it =
      std::find_if(records_.begin(), records_.end(), [&](const DemoRecord& r) { return r.number == record.number; });
  // The lookup comes first, so a write to an unknown number fails without using up a planned
  // failure, although writes_ has already counted the attempt.
  if (it == records_.end() || failing()) return false;
  *it = record;
  return true;
}

bool DemoStore::create(const DemoRecord& record) {
  ++creations_;
  DemoRecord existing;
  // failing() stands last: a number out of range or already taken is refused without using up a
  // planned failure. creations_ counts refused attempts too.
  if (record.number < 1 || record.number > 9999 || read(record.number, existing) || failing()) return false;
  records_.push_back(record);
  return true;
}

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

void show_error(ui::Handle owner, int text) {
  // The scope must cover both load_string calls, which name no module themselves.
  ui::ModuleScope scope(module_resources());
  ui::message_box(owner, ui::load_string(text), ui::load_string(IDS_FOLDER_NAME), ui::MB_OK | ui::MB_ICONERROR);
}

// The sheet's one page: the name is edited in the binding's edited copy, the number is shown.
class GeneralPage : public ui::PropertyPage {
 public:
  explicit GeneralPage(RecordBinding& binding) : PropertyPage(own(), IDD_GENERAL), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    const bool done = PropertyPage::on_init_dialog();
    set_text(IDC_NUMBER, std::to_string(binding_.Get(true)->number));
    // Set only after the fields are filled, so that an EN_CHANGE raised by the filling does not
    // mark the page modified.
    ready_ = true;
    return done;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    DemoRecord edited = *binding_.Get(true);
    std::string name = name_of(edited);
    dx.text(IDC_NAME, name);
    dx.max_chars(IDC_NAME, name, kNameChars);
    if (!dx.saving()) return;
    // Clears the old name first: "Beta" copied over "Gamma ray" would otherwise read "Betaa ray".
    // The copy below has no bound of its own and relies on the kNameChars limit given to
    // max_chars.
    std::memset(edited.name, 0, sizeof edited.name);
    std::memcpy(edited.name, name.data(), name.size());
    binding_.Set(edited);
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_NAME && code == ui::EN_CHANGE && ready_) set_modified();
    return false;
  }

 private:
  RecordBinding& binding_;
  bool ready_ = false;
};

// Writes through the binding once every page has saved its data; a failed write keeps the sheet
// open with its page modified, and the next OK or Apply offers the same change again.
class RecordSheet final : public Ferovan::RecordSheet<RecordBinding> {
 public:
  using Ferovan::RecordSheet<RecordBinding>::RecordSheet;

 protected:
  void on_write_failed() override { show_error(modal_owner(), IDS_WRITE_FAILED); }
};

// The wizard keeps what its pages collected; a record made once is never made again.
struct WizardData {
  DemoRecord record{};
  bool created = false;
};

class NamePage : public ui::PropertyPage {
 public:
  explicit NamePage(WizardData& data) : PropertyPage(own(), IDD_WIZARD_NAME), data_(data) {
    ui::ModuleScope scope(module_resources());
    set_header(ui::load_string(IDS_WIZARD_NAME_TITLE), ui::load_string(IDS_WIZARD_NAME_SUBTITLE));
  }

 protected:
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    return true;
  }
  int on_wizard_next() override {
    std::string name = text(IDC_WIZARD_NAME);
    // Checked before the copy, which takes name.size() bytes into the 24-byte field; -1 keeps the
    // wizard on this page.
    if (name.empty() || name.size() > kNameChars) {
      show_error(sheet()->modal_owner(), IDS_NAME_NEEDED);
      return -1;
    }
    std::memset(data_.record.name, 0, sizeof data_.record.name);
    std::memcpy(data_.record.name, name.data(), name.size());
    return PropertyPage::on_wizard_next();
  }

 private:
  WizardData& data_;
};

class NumberPage : public ui::PropertyPage {
 public:
  explicit NumberPage(WizardData& data) : PropertyPage(own(), IDD_WIZARD_NUMBER), data_(data) {
    ui::ModuleScope scope(module_resources());
    set_header(ui::load_string(IDS_WIZARD_NUMBER_TITLE), ui::load_string(IDS_WIZARD_NUMBER_SUBTITLE));
  }

 protected:
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return true;
  }
  bool on_wizard_finish() override {
    // A Finish after a successful creation succeeds at once, without a second create that would
    // find the number taken.
    if (data_.created) return true;
    const std::string digits = text(IDC_WIZARD_NUMBER);
    unsigned long number = 0;
    // At most four digits keeps stoul within 9999 and the cast to uint16_t lossless. "12a" fails
    // here, "0042" gives 42, and "0" passes as numeric but is refused by the check for less than
    // 1.
    const bool numeric = !digits.empty() && digits.size() <= 4 &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (numeric) number = std::stoul(digits);
    if (!numeric || number < 1) {
      show_error(sheet()->modal_owner(), IDS_NUMBER_NEEDED);
      return false;
    }
    data_.record.number = static_cast<uint16_t>(number);
    // The record's parent and folder are still zero from WizardData, so it is created in the top
    // folder as a plain record.
    if (!DemoStore::instance().create(data_.record)) {
      show_error(sheet()->modal_owner(), IDS_CREATE_FAILED);
      return false;  // the wizard stays on its page; the user may change the number and finish again
    }
    data_.created = true;
    return true;
  }

 private:
  WizardData& data_;
};

}  // namespace

HRESULT show_record_sheet(ui::Handle owner, uint16_t number) {
  // Declared before the sheet, so it is destroyed after the sheet and the page that refer to it.
  RecordBinding binding;
  if (!binding.Init(number, true)) {
    show_error(owner, IDS_READ_FAILED);
    return E_FAIL;
  }
  RecordSheet sheet(name_of(*binding.Get(false)), binding);
  sheet.set_prop_title(true);
  sheet.add_page(ui::make_page_handle(std::make_unique<GeneralPage>(binding), {}));
  return sheet.Show(owner);
}

HRESULT run_new_record_wizard(ui::Handle owner, uint16_t* made) {
  WizardData data;
  std::string caption;
  {
    ui::ModuleScope scope(module_resources());
    caption = ui::load_string(IDS_WIZARD_CAPTION);
  }
  ui::PropertySheet wizard(caption, true);
  wizard.add_page(ui::make_page_handle(std::make_unique<NamePage>(data), {}));
  wizard.add_page(ui::make_page_handle(std::make_unique<NumberPage>(data), {}));
  wizard.do_modal(owner);
  // The outcome is taken from data.created, not from do_modal's result; `made` may be null and is
  // left untouched unless a record was created.
  if (!data.created) return S_FALSE;
  if (made) *made = data.record.number;
  return S_OK;
}

}  // namespace zltdemo
