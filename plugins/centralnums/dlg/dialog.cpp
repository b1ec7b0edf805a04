#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "centralnumsdlg.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvcentralnumsdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using namespace telvo;

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Load(int id) { return ui::load_string(Module(), id); }

std::string With(std::string text, const std::string& insert) {
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, insert);
  return text;
}

std::string NumberOf(const vs_zrnrinfo_t& e) {
  const char* digits = reinterpret_cast<const char*>(e.rnr.tlnrnr);
  return std::string(digits, strnlen(digits, sizeof e.rnr.tlnrnr));
}

vs_zrnrinfovec_t Read(ITelvo* service, const vs_id_t& tenant, vs_zrnrtyp_t typ) {
  vs_zrnrinfovec_get_arg_t arg{};
  arg.faid = tenant;
  arg.typ = typ;
  vs_zrnrinfovec_t* answer = nullptr;
  check_call(service->zrnrinfovec_get(&arg, &answer));
  if (!answer) throw com::ComError(com::E_POINTER);
  const vs_zrnrinfovec_t out = *answer;
  com::CoTaskMemFree(answer);
  return out;
}

// One page: the eight numbers of one tenant's central internal numbers, or of the emergency
// numbers, with their names.
class CZRnrPage : public ui::PropertyPage {
 public:
  CZRnrPage(std::string caption, const vs_id_t& tenant, vs_zrnrtyp_t typ, const vs_zrnrinfovec_t& stored)
      : PropertyPage(Module(), IDD_NUMBERS, std::move(caption)), tenant_(tenant), typ_(typ) {
    Show(stored);
  }
  bool written() const { return written_; }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    for (int i = 0; i < kPlaces; ++i) {
      limit_text(IDC_NUMBER_1 + i, kNumberLength);
      limit_text(IDC_NAME_1 + i, kNameLength);
    }
    const bool done = PropertyPage::on_init_dialog();
    loading_ = false;
    return done;
  }
  bool on_command(int id, unsigned code) override {
    if (loading_ || code != ui::EN_CHANGE) return false;
    if ((id >= IDC_NUMBER_1 && id < IDC_NUMBER_1 + kPlaces) || (id >= IDC_NAME_1 && id < IDC_NAME_1 + kPlaces)) {
      set_modified();
      return true;
    }
    return false;
  }
  // Every number is digits only and given once; a name belongs to a number and fits the
  // telephone book's entry.
  void do_data_exchange(ui::DataExchange& dx) override {
    for (int i = 0; i < kPlaces; ++i) {
      dx.text(IDC_NUMBER_1 + i, numbers_[i]);
      dx.text(IDC_NAME_1 + i, names_[i]);
    }
    if (!dx.saving()) return;
    for (int i = 0; i < kPlaces; ++i) {
      std::string& number = numbers_[i];
      number.erase(0, number.find_first_not_of(' '));
      number.erase(number.find_last_not_of(' ') + 1);
      dx.prepare(IDC_NUMBER_1 + i);
      if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        Refuse(dx, With(Load(IDS_NOT_A_NUMBER), number));
      for (int j = 0; j < i && !number.empty(); ++j)
        if (numbers_[j] == number) Refuse(dx, With(Load(IDS_TWICE), number));
      dx.prepare(IDC_NAME_1 + i);
      if (number.empty() && !names_[i].empty()) Refuse(dx, With(Load(IDS_NAME_WITHOUT_NUMBER), names_[i]));
      const frvtools::RecordTextCheck check = frvtools::check_record_text(names_[i], kNameLength);
      if (check.fault != frvtools::RecordTextFault::None) Refuse(dx, frvtools::record_text_message(check));
    }
  }
  // Writes the page when it holds other numbers or names than the system; what the system keeps
  // is read back and shown. Numbers it did not take (in use elsewhere, or colliding with the
  // numbering plan) are named, and the sheet stays open.
  bool on_apply() override {
    ui::ModuleScope scope(module_resources());
    vs_zrnrinfovec_set_arg_t arg{};
    arg.faid = tenant_;
    arg.typ = typ_;
    for (int i = 0; i < kPlaces; ++i) {
      std::copy_n(numbers_[i].begin(), std::min(numbers_[i].size(), kNumberLength),
                  reinterpret_cast<char*>(arg.infovec.info[i].rnr.tlnrnr));
      frvtools::put_record_text(reinterpret_cast<char*>(arg.infovec.info[i].name), kNameLength, names_[i]);
    }
    if (Same(arg.infovec, stored_)) return true;
    std::string missing;
    try {
      frvtools::TelvoSession session(0);
      vs_bool_t* done = nullptr;
      check_call(session.telvo()->zrnrinfovec_set(&arg, &done));
      com::CoTaskMemFree(done);
      written_ = true;
      const vs_zrnrinfovec_t now = Read(session.telvo(), tenant_, typ_);
      session.end();
      for (const std::string& n : numbers_) {
        if (n.empty()) continue;
        const bool kept = std::any_of(std::begin(now.info), std::end(now.info), [&](const auto& e) { return NumberOf(e) == n; });
        if (!kept) missing += (missing.empty() ? "" : ", ") + n;
      }
      Show(now);
      if (is_created()) update_data(false);
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
    if (missing.empty()) return true;
    ui::message_box(handle(), With(Load(IDS_NOT_TAKEN), missing), sheet() ? sheet()->caption() : Load(IDS_CAPTION),
                    ui::MB_ICONWARNING | ui::MB_OK);
    return false;
  }

 private:
  // Says why `dx` fails, then fails it (dx.fail() throws).
  void Refuse(ui::DataExchange& dx, const std::string& text) {
    ui::message_box(handle(), text, sheet() ? sheet()->caption() : Load(IDS_CAPTION), ui::MB_ICONWARNING | ui::MB_OK);
    dx.fail();
  }
  void Show(const vs_zrnrinfovec_t& stored) {
    stored_ = stored;
    int at = 0;
    for (const vs_zrnrinfo_t& e : stored.info) {
      if (NumberOf(e).empty()) continue;  // an empty place is no number
      numbers_[at] = NumberOf(e);
      names_[at] = frvtools::record_text(reinterpret_cast<const char*>(e.name), sizeof e.name);
      ++at;
    }
    for (; at < kPlaces; ++at) numbers_[at].clear(), names_[at].clear();
  }
  // Whether `given` holds the numbers and names of `stored`, places aside.
  static bool Same(const vs_zrnrinfovec_t& given, const vs_zrnrinfovec_t& stored) {
    auto entries = [](const vs_zrnrinfovec_t& v) {
      std::vector<std::pair<std::string, std::string>> out;
      for (const vs_zrnrinfo_t& e : v.info)
        if (!NumberOf(e).empty())
          out.emplace_back(NumberOf(e), frvtools::record_text(reinterpret_cast<const char*>(e.name), sizeof e.name));
      std::sort(out.begin(), out.end());
      return out;
    };
    return entries(given) == entries(stored);
  }

  vs_id_t tenant_;
  vs_zrnrtyp_t typ_;
  vs_zrnrinfovec_t stored_{};
  std::array<std::string, kPlaces> numbers_, names_;
  bool loading_ = false, written_ = false;
};

class CZRnrDialog final : public com::ComObject<CZRnrDialog, Ferovan::IFrvCentralNumberDialog> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvCentralNumberDialog>(this),
                           {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                          riid, ppv);
  }
  static HRESULT create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

  HRESULT SetStartPage(uint32_t index) override {
    start_ = index;
    return com::S_OK;
  }

  // Reads the tenants and their numbers; a failure is shown and its result returned, with no
  // sheet. S_OK after OK or once a page was written, else S_FALSE.
  HRESULT DoModal(Ferovan::HWND owner) override {
    ui::ModuleScope scope(module_resources());
    struct Tenant {
      vs_id_t id;
      std::string caption;
    };
    std::vector<Tenant> tenants;
    std::vector<vs_zrnrinfovec_t> internal;
    vs_zrnrinfovec_t emergency{};
    try {
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session(0);
      if (version >= 3) {
        auto t3 = session.as<ITelvo3>();
        if (!t3) throw com::ComError(com::E_NOINTERFACE);
        vs_firm_t* firm = nullptr;
        check_call(t3->firm_get(&firm));
        if (!firm) throw com::ComError(com::E_POINTER);
        const vs_firm_t f = *firm;
        com::CoTaskMemFree(firm);
        const size_t count = f.lm_firmentrennung && f.lm_anrufvertjefirma ? 4 : 1;
        for (size_t k = 0; k < count; ++k) {
          std::string name = frvtools::record_text(f.firms.firmarr[k].name);
          if (name.empty()) name = With(Load(IDS_TENANT), std::to_string(k + 1));
          tenants.push_back({f.firms.firmarr[k].firm_id, count == 1 ? Load(IDS_CAPTION) : name});
        }
      } else {
        vs_faidlist_t* list = nullptr;
        check_call(session.telvo()->faidlist_get(&list));
        if (list && list->vs_faidlist_t_val && list->vs_faidlist_t_len > 0)
          tenants.push_back({list->vs_faidlist_t_val[0], Load(IDS_CAPTION)});
        if (list) com::CoTaskMemFree(list->vs_faidlist_t_val);
        com::CoTaskMemFree(list);
      }
      for (const Tenant& t : tenants) internal.push_back(Read(session.telvo(), t.id, VS_ZRNRTYP_INTERN));
      if (!tenants.empty()) emergency = Read(session.telvo(), tenants.front().id, VS_ZRNRTYP_NOTRNR);
      session.end();
    } catch (const com::ComError& e) {
      return FrvReportError(static_cast<ui::Handle>(owner), e);
    }
    if (tenants.empty()) {
      ui::message_box(static_cast<ui::Handle>(owner), Load(IDS_NO_TENANT), Load(IDS_CAPTION), ui::MB_ICONWARNING | ui::MB_OK);
      return com::S_FALSE;
    }
    ui::PropertySheet sheet(Load(IDS_CAPTION));
    sheet.set_help_button(false);
    std::vector<std::shared_ptr<CZRnrPage>> pages;
    for (size_t k = 0; k < tenants.size(); ++k)
      pages.push_back(std::make_shared<CZRnrPage>(tenants[k].caption, tenants[k].id, VS_ZRNRTYP_INTERN, internal[k]));
    pages.push_back(std::make_shared<CZRnrPage>(Load(IDS_EMERGENCY), tenants.front().id, VS_ZRNRTYP_NOTRNR, emergency));
    for (const auto& p : pages) sheet.add_page(p);
    // The start page names a tenant; one the system does not separate opens the first.
    sheet.set_start_page(start_ < tenants.size() ? static_cast<int>(start_) : 0);
    const int code = sheet.do_modal(static_cast<ui::Handle>(owner));
    const bool written = std::any_of(pages.begin(), pages.end(), [](const auto& p) { return p->written(); });
    return Ferovan::ModalAnswer(code, written);
  }

 private:
  uint32_t start_ = 0;
};

}  // namespace

HRESULT CreateZRnrDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CZRnrDialog::create(outer, riid, ppv);
}

}  // namespace frvcentralnumsdlg
