#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "featuredlg.h"
#include "ferovan/dialog_class.h"
#include "frvfeaturedlg_res.h"
#include "frvtools/converters.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvfeaturedlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvfeaturedlg_resources(); }

std::string NumberOf(vs_lm_t lm) {
  char text[256] = {};
  FrvGetNrStringFromLm(text, sizeof text, lm);
  return std::string(text, strnlen(text, sizeof text));
}

int PageOfNumber(const std::string& number) {
  const int group = number.empty() ? 0 : std::atoi(number.c_str());
  return group >= 1 && group <= 6 ? group - 1 : -1;
}

bool IsShown(int page, bool important_only, vs_lm_t lm, unsigned version) {
  if (important_only) return frvtools::is_important_lm(static_cast<int>(lm), version);
  if (page == 2 && static_cast<int>(lm) == 91) return version >= 3;  // VS_LM_NUTZVER_OHNE_PCMV_WEGE_ERL
  if (page == 3 && static_cast<int>(lm) == 89) return version >= 3;  // VS_LM_ANRUFVERT_JE_FIRMA
  return true;
}

namespace {

constexpr int kCaptions[] = {660, 661, 662, 664, 663, 665};

// What the pages of one sheet share: the records being edited and the important-only choice.
struct Shared {
  std::vector<vs_lminfo_t>* list = nullptr;
  bool important = false;
  bool trunk_only = false;
  unsigned version = 1;
};

class LmPage final : public ui::PropertyPage {
 public:
  LmPage(int page, Shared& shared)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_FEATURES, ui::load_string(kCaptions[page])),
        page_(page),
        shared_(shared) {}

  uint16_t position = 0;

 protected:
  bool on_init_dialog() override {
    ui::ModuleScope scope(module_resources());
    ui::ListControl& list = *ctl(IDC_FEATURE_LIST).list;
    list.style.check_boxes = true;
    list.style.full_row_select = true;
    // The number column leaves room for the check box beside the text.
    list.insert_column(0, ui::ListColumn{ui::load_string(IDS_COL_NO), ui::LVCFMT_LEFT, 70});
    list.insert_column(1, ui::ListColumn{ui::load_string(IDS_COL_NAME), ui::LVCFMT_LEFT, 490});
    if (shared_.trunk_only) {
      enable(IDC_IMPORTANT, false);
      enable(IDC_ALL, false);
    }
    return PropertyPage::on_init_dialog();
  }

  bool on_set_active() override {
    important_ = shared_.important;
    check_radio(IDC_IMPORTANT, IDC_ALL, important_ ? IDC_IMPORTANT : IDC_ALL);
    Fill();
    return true;
  }
  bool on_kill_active() override {
    ReadChecks();
    return true;
  }
  bool on_apply() override {
    ReadChecks();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED || (id != IDC_IMPORTANT && id != IDC_ALL)) return false;
    const bool important = id == IDC_IMPORTANT;
    if (important == important_) return true;
    ReadChecks();
    important_ = shared_.important = important;
    position = 0;
    Fill();
    return true;
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_FEATURE_LIST || n.code != ui::LVN_ITEMCHANGED || filling_) return 0;
    const auto& note = static_cast<const ui::NotifyListView&>(n);
    if ((note.old_state || note.new_state) && ui::state_image_of(note.old_state) != ui::state_image_of(note.new_state))
      set_modified();
    return 0;
  }

 private:
  // Rebuilds the rows: the page's features the choice shows, by number text; each record of the
  // page gets its number text in `nr`.
  void Fill() {
    ui::ModuleScope scope(module_resources());
    filling_ = true;
    ui::ListControl& list = *ctl(IDC_FEATURE_LIST).list;
    list.delete_all();
    std::vector<vs_lminfo_t> rows;
    for (vs_lminfo_t& r : *shared_.list) {
      const std::string number = NumberOf(r.lm);
      if (PageOfNumber(number) != page_) continue;
      std::memset(r.nr.nr, 0, sizeof r.nr.nr);
      std::memcpy(r.nr.nr, number.data(), std::min(number.size(), sizeof r.nr.nr));
      if (IsShown(page_, important_, r.lm, shared_.version)) rows.push_back(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const vs_lminfo_t& a, const vs_lminfo_t& b) {
      return std::memcmp(a.nr.nr, b.nr.nr, sizeof a.nr.nr) < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i) {
      char name[256] = {};
      FrvGetStringFromAnlagenLM(name, sizeof name, rows[i].lm);
      ui::ListRow row;
      row.texts = {NumberOf(rows[i].lm), name};
      const int32_t lm = static_cast<int32_t>(rows[i].lm);
      row.data.resize(sizeof lm);
      std::memcpy(row.data.data(), &lm, sizeof lm);
      const int at = list.insert_item(static_cast<int>(i), std::move(row));
      list.set_check(at, rows[i].enabled != vs_bool_false);
    }
    filling_ = false;
  }

  // The check boxes into the records of the shown rows; hidden records keep their value.
  void ReadChecks() {
    ui::ListControl& list = *ctl(IDC_FEATURE_LIST).list;
    for (int i = 0; i < list.count(); ++i) {
      int32_t lm = 0;
      std::memcpy(&lm, list.row(i).data.data(), std::min(list.row(i).data.size(), sizeof lm));
      for (vs_lminfo_t& r : *shared_.list)
        if (static_cast<int32_t>(r.lm) == lm) {
          r.enabled = list.checked(i) ? vs_bool_true : vs_bool_false;
          break;
        }
    }
  }

  int page_;
  Shared& shared_;
  bool important_ = false;
  bool filling_ = false;
};

class LmSheet final : public ui::PropertySheet {
 public:
  LmSheet(std::vector<vs_lminfo_t>& list, bool important, bool trunk_only, uint16_t position, uint16_t start_page)
      : PropertySheet(ui::load_string(IDS_CAPTION)), baseline_(list) {
    shared_.list = &list;
    shared_.important = important;
    shared_.trunk_only = trunk_only;
    const com::ULONG version = frvtools::telvo_version();
    shared_.version = static_cast<unsigned>(version);
    const int pages = trunk_only ? 2 : version > 4 ? 6 : 5;
    for (int p = 0; p < pages; ++p) {
      auto page = std::make_shared<LmPage>(p, shared_);
      if (p == start_page) page->position = position;
      add_page(page);
    }
    if (start_page < pages) set_start_page(start_page);
  }

  bool wrote = false;

 protected:
  // Writes the records that differ from the baseline in one call. The baseline moves only after
  // the service took the records, so a failed write is sent again at the next Apply. The call's
  // answer tells success; its result value is not looked at (the online service leaves it unset).
  bool on_applied() override {
    std::vector<vs_lminfo_t> changed;
    const std::vector<vs_lminfo_t>& list = *shared_.list;
    for (size_t i = 0; i < list.size(); ++i)
      if (i >= baseline_.size() || std::memcmp(&list[i], &baseline_[i], sizeof list[i]) != 0) changed.push_back(list[i]);
    if (changed.empty()) return true;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        vs_lminfolist_t arg{static_cast<u_int>(changed.size()), changed.data()};
        vs_bool_t* ok = nullptr;
        const HRESULT hr = session.telvo()->lminfolist_set(&arg, &ok);
        com::CoTaskMemFree(ok);
        check_call(hr);
        session.end();
      });
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    baseline_ = list;
    wrote = true;
    return true;
  }

 private:
  Shared shared_;
  std::vector<vs_lminfo_t> baseline_;
};

}  // namespace

HRESULT CLmDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvLmDialog>(this),
                         {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                        riid, ppv);
}

HRESULT CLmDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CLmDialog::SetLmInfoList(const vs_lminfolist_t* features, uint8_t important_only, uint8_t trunk_only,
                                 uint16_t position, uint16_t start_page) {
  list_.clear();
  if (features && features->vs_lminfolist_t_val)
    list_.assign(features->vs_lminfolist_t_val, features->vs_lminfolist_t_val + features->vs_lminfolist_t_len);
  has_list_ = features != nullptr;
  important_ = important_only != 0;
  trunk_only_ = trunk_only != 0;
  position_ = position;
  start_page_ = start_page;
  return S_OK;
}

HRESULT CLmDialog::DoModal(Ferovan::HWND owner) {
  if (!has_list_) return S_FALSE;
  ui::ModuleScope scope(module_resources());
  int code = 0;
  bool wrote = false;
  {
    LmSheet sheet(list_, important_, trunk_only_, position_, start_page_);
    sheet.set_help_button(false);
    code = sheet.do_modal(owner);
    wrote = sheet.wrote;
  }
  list_.clear();
  has_list_ = false;
  return Ferovan::ModalAnswer(code, wrote);
}

}  // namespace frvfeaturedlg
