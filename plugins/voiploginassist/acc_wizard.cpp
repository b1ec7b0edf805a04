// The SIP account wizard: the service's defaults for the provider, edited by two pages that
// the service checks as they are left, and created on Finish. A creation that fails keeps the
// wizard on its last page, so nothing but a created account is reported.
#include "frvvoiploginassist/acc_wizard.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "ferovan/wizard.h"
#include "frvtools/error.h"
#include "provider_records.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo13.h"
#include "frvtools/telvo_for.h"
#include "frvvoiploginassist_res.h"
#include "frvvoiplogindlg/acc_dialog.h"
#include "frvvoiplogindlg/selection.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvvoiploginassist {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using namespace frvvoiplogindlg;

const ui::ModuleResources& module_resources() { return frvvoiploginassist_resources(); }

namespace {

constexpr int IDS_TITLE = 240, IDS_HEADER = 120, IDS_SUBTITLE = 121, IDS_EMPTY_LIST = 130, IDS_ERROR = 131,
              IDS_PASSWORDS = 132, IDS_NAME_INVALID = 133, IDS_NAME_USED = 134, IDS_NUMBER_INVALID = 135,
              IDS_UNKNOWN = 136;
constexpr int IDI_WATERMARK = 235, IDI_HEADER = 236;
constexpr uint32_t kContextNew = 1;

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
std::string Str(int id) { return ui::load_string(Res(), id); }

// A service field may be full without a terminator, so the search for the end stops at N.
template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
// Clears the field first so that a shorter text leaves nothing of the former one. A longer text is
// cut to N characters, and one that fills the field has no terminator, which Field allows for.
template <size_t N>
void Put(char (&f)[N], const std::string& text) {
  std::memset(f, 0, N);
  std::memcpy(f, text.data(), std::min(N, text.size()));
}

// Holds the one account that the pages build up together, and the provider data that decide what
// they offer. The constructor loads the defaults, each page writes its fields into account when
// its data are saved, and Create sends the result to the service.
class WizSheet final : public Ferovan::WizardSheet {
 public:
  explicit WizSheet(const vs_id_t& provider);

  vs_sipaccountinfo2_t account{};
  vs_sipproviderinfo3_t provider{};
  vs_id_t provider_id{};
  // Decides what SelectionPage saves: 0 writes the access code, other values write the number
  // list, and 1 also requires that the list has an entry.
  int mode = -1;
  std::string domain;

 protected:
  // Creates the account; the server's record replaces the entered one. A refusal is shown.
  bool Create() override {
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo10> t10;
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    // A service without ITelvo15 knows only the older record, so there the account is converted
    // for the call and the answer converted back. Both branches leave the server's version in
    // account.
    if (auto t15 = session.as<telvo::ITelvo15>()) {
      vs_sipaccountinfo2_t* out = nullptr;
      account = frvtools::take_block(t15->sipaccount2_create(&account, &out), out);
    } else {
      vs_sipaccountinfo_t in{};
      frvprovider::CopyAccountRecordBack(in, account);
      vs_sipaccountinfo_t* out = nullptr;
      frvprovider::CopyAccountRecord(account, frvtools::take_block(t10->sipaccount_create(&in, &out), out));
    }
    session.end();
    return true;
  }
};

class WizPage : public ui::PropertyPage {
 public:
  // With header the page shows the title and subtitle band; the first and last pages pass false
  // and hide it.
  WizPage(WizSheet& sheet, int template_id, bool header) : PropertyPage(Res(), template_id, Str(IDS_TITLE)), owner_(sheet) {
    if (header)
      set_header(Str(IDS_HEADER), Str(IDS_SUBTITLE));
    else
      set_hide_header(true);
  }

 protected:
  // Shows the message first, then names the control before failing the exchange, so that the user
  // is brought back to the field in question.
  void Refuse(ui::DataExchange& dx, int control, const std::string& text) {
    ui::message_box(handle(), text, Str(IDS_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
    dx.prepare(control);
    dx.fail();
  }
  void Buttons(unsigned mask) {
    if (sheet()) sheet()->set_wizard_buttons(mask);
  }
  WizSheet& owner_;
};

class WelcomePage final : public WizPage {
 public:
  explicit WelcomePage(WizSheet& s) : WizPage(s, IDD_WELCOME, false) {}
  bool on_set_active() override {
    // The buttons belong to the sheet and keep what the previous page set, so each page sets its
    // own whenever it becomes active. Nothing comes before this one, hence no Back.
    Buttons(ui::PSWIZB_NEXT);
    return true;
  }
  bool on_init_dialog() override {
    WizPage::on_init_dialog();
    set_font(238, ui::FontHint::Title);
    return true;
  }
};

// Takes the names and the password. They are checked by the service when the page is saved, so a
// bad or used name is found here and not at the creation.
class GeneralPage final : public WizPage {
 public:
  explicit GeneralPage(WizSheet& s) : WizPage(s, IDD_GENERAL, true) {}

 protected:
  bool on_set_active() override {
    Buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  bool on_init_dialog() override {
    const auto& a = owner_.account;
    name_ = Field(a.accountname.sipaccountname);
    account_id_ = Field(a.description.sipaccountname);
    user_ = Field(a.username.sipusername);
    // The domain is for display: do_data_exchange never writes it, or the "@" put before it, into
    // the account.
    domain_ = "@" + owner_.domain;
    limit_text(IDC_NAME, 32);
    limit_text(IDC_ACCOUNT_ID, 32);
    limit_text(IDC_PASSWORD, 32);
    limit_text(IDC_PASSWORD2, 32);
    WizPage::on_init_dialog();
    const auto& p = owner_.provider;
    // These provider settings make fields pointless for the account, which are disabled but not
    // cleared: they still take part in do_data_exchange, and the defaults in them are kept.
    if (p.trunktype == 1 && p.dditype == 3)
      for (int id : {IDC_ID_LABEL, IDC_ACCOUNT_ID, IDC_DOMAIN}) enable(id, false);
    if (p.trunktype == 1 && p.authentication == 0)
      for (int id : {IDC_USER_LABEL, IDC_USER, IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_PASSWORD2_LABEL, IDC_PASSWORD2})
        enable(id, false);
    // Stays 32 unless the service names a limit above 0, which is capped at 64: an answer of 20
    // gives 20, 100 gives 64, and 0 or a failed call leaves 32. The parameter to ask for depends
    // on the service's version.
    size_t limit = 32;
    const com::ULONG version = frvtools::telvo_version();
    unsigned value = 0;
    if (com::SUCCEEDED(FrvGetTelvoSysParam(static_cast<vs_sysparam_t>(version < 15 ? 199 : 210), &value)) && value > 0)
      limit = std::min<size_t>(value, 64);
    limit_text(IDC_USER, limit);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_NAME, name_);
    dx.text(IDC_DOMAIN, domain_);
    dx.text(IDC_ACCOUNT_ID, account_id_);
    dx.text(IDC_USER, user_);
    dx.text(IDC_PASSWORD, password_);
    dx.text(IDC_PASSWORD2, password2_);
    if (!dx.saving()) return;
    // Compared before the account is touched, so a mistyped repetition leaves the shared record as
    // it was.
    if (password_ != password2_) return Refuse(dx, IDC_PASSWORD2, Str(IDS_PASSWORDS));
    auto& a = owner_.account;
    // CheckAccount looks at the record, so the texts go in first. A refused value stays there
    // until the next save overwrites it.
    Put(a.accountname.sipaccountname, name_);
    Put(a.description.sipaccountname, account_id_);
    Put(a.username.sipusername, user_);
    Put(a.password.sipaccountpassword, password_);
    vs_sipaccountinfocheck_t result{};
    if (!CheckAccount(a, kContextNew, result)) return dx.prepare(IDC_NAME), dx.fail();
    // The code is a set of bits. If both are set, the invalid name is reported and the used one
    // waits for the next attempt.
    if (result.sipcheckerrorcode & kCheckNameInvalid) return Refuse(dx, IDC_NAME, Str(IDS_NAME_INVALID));
    if (result.sipcheckerrorcode & kCheckNameUsed) return Refuse(dx, IDC_NAME, Str(IDS_NAME_USED));
  }

 private:
  std::string name_, account_id_, user_, password_, password2_, domain_;
};

// Takes the access code or the list of numbers, and the direct dialling number. The mode is read
// from the sheet at construction, so it has to be settled before this page is made.
class SelectionPage final : public WizPage {
 public:
  explicit SelectionPage(WizSheet& s) : WizPage(s, IDD_SELECTION, true), selection_(*this, s.mode) {}

 protected:
  bool on_set_active() override {
    Buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  bool on_init_dialog() override {
    code_ = Field(owner_.account.accselnr.tlnrnr);
    // Only the first entry is shown; saving writes the same number into all of them.
    direct_ = Field(owner_.account.arrdurchwahl[0].tlnrnr);
    limit_text(IDC_SELECTION_CODE, 4);
    limit_text(IDC_NEW_NUMBER, 8);
    limit_text(IDC_EDITED_NUMBER, 8);
    limit_text(IDC_DIRECT_DIAL, 8);
    WizPage::on_init_dialog();
    selection_.Init(owner_.account);
    // Set last, so that commands and notifications raised while the controls are being filled do
    // not reach selection_.
    ready_ = true;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_SELECTION_CODE, code_);
    dx.text(IDC_DIRECT_DIAL, direct_);
    if (!dx.saving()) return;
    auto& a = owner_.account;
    if (owner_.mode == 0) {
      Put(a.accselnr.tlnrnr, code_);
    } else {
      // Mode 1 needs at least one number; with mode -1 an empty list is passed on to the service's
      // check.
      if (owner_.mode == 1 && selection_.count() == 0) return Refuse(dx, IDC_NEW_NUMBER, Str(IDS_EMPTY_LIST));
      selection_.WriteList(a);
    }
    for (auto& n : a.arrdurchwahl) Put(n.tlnrnr, direct_);
    vs_sipaccountinfocheck_t result{};
    if (!CheckAccount(a, kContextNew, result)) return dx.prepare(IDC_DIRECT_DIAL), dx.fail();
    // No error bit means that the page may be left.
    if (!result.sipcheckerrorcode) return;
    int focus = 0;
    // The controls are asked first, as they are given the index of the faulty entry and can choose
    // the field to focus. The direct dialling number comes next, and the general text last, so
    // that an error code nobody explains still keeps the page open with a message.
    std::string message = selection_.CheckMessage(result.sipcheckerrorcode, result.index, focus);
    if (message.empty() && (result.sipcheckerrorcode & kCheckIncomingInvalid)) {
      message = Str(IDS_NUMBER_INVALID);
      focus = IDC_DIRECT_DIAL;
    }
    if (message.empty()) {
      message = Str(IDS_UNKNOWN);
      focus = IDC_DIRECT_DIAL;
    }
    Refuse(dx, focus, message);
  }
  bool on_command(int id, unsigned code) override { return ready_ && selection_.OnCommand(id, code); }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    // Other controls, other notifications and changes made before the page is ready are left
    // alone.
    if (id != IDC_NUMBERS || n.code != ui::LVN_ITEMCHANGED || !ready_) return 0;
    const auto& change = static_cast<const ui::NotifyListView&>(n);
    selection_.OnItemChanged(change.new_state, change.old_state);
    return 0;
  }

 private:
  std::string code_, direct_;
  SelectionControls selection_;
  bool ready_ = false;
};

// The last page, where Finish starts the creation through the sheet; Back stays available for
// corrections after a refusal.
class DonePage final : public WizPage {
 public:
  explicit DonePage(WizSheet& s) : WizPage(s, IDD_DONE, false) {}
  bool on_set_active() override {
    Buttons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return true;
  }
  bool on_init_dialog() override {
    WizPage::on_init_dialog();
    set_font(238, ui::FontHint::Title);
    return true;
  }
  // Only a created account ends the wizard; a refused creation stays here to be tried again.
  bool on_wizard_finish() override { return owner_.CreateOnce(); }
};

// Loads the provider and the default account, then builds the pages, which read both. A failed
// load is reported and the wizard still opens, with an empty account.
WizSheet::WizSheet(const vs_id_t& id) : WizardSheet(Str(IDS_TITLE)), provider_id(id) {
  set_help_button(false);
  set_wizard_pictures(Res(), IDI_WATERMARK, IDI_HEADER);
  try {
    provider = ReadProviderRecord(provider_id);
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo10> t10;
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    if (auto t15 = session.as<telvo::ITelvo15>()) {
      vs_sipaccountinfo2_t* out = nullptr;
      check_call(t15->sipaccountinfo2_default(provider_id, &out));
      // The block came from the service and belongs to the caller, so it is copied and then freed.
      account = *out;
      com::CoTaskMemFree(out);
    } else {
      vs_sipaccountinfo_t* out = nullptr;
      check_call(t10->sipaccountinfo_default(provider_id, &out));
      frvprovider::CopyAccountRecord(account, *out);
      com::CoTaskMemFree(out);
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    // Drops whatever was loaded before the failure, so that the pages do not start from partial
    // defaults.
    account = vs_sipaccountinfo2_t{};
  }
  // Defaults that name no provider, as after a failed load, get the id with which the wizard was
  // opened.
  if (std::all_of(std::begin(account.providerid.id), std::end(account.providerid.id), [](char c) { return c == 0; }))
    account.providerid = provider_id;
  // Selection 1 becomes mode 0 and 2 becomes mode 1; 0 gives -1 directly, and 3 gives 2, which the
  // next line turns into -1.
  mode = static_cast<int>(provider.selection) - 1;
  if (mode > 1) mode = -1;
  domain = Field(provider.domain.domainname);
  // The order of adding is the order in which Next walks through the pages.
  add_page(std::make_shared<WelcomePage>(*this));
  add_page(std::make_shared<GeneralPage>(*this));
  add_page(std::make_shared<SelectionPage>(*this));
  add_page(std::make_shared<DonePage>(*this));
  set_start_page(0);
}

}  // namespace

HRESULT CSipAccWizard::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvSipAccWizard2>(this), com::qi_entry<Ferovan::IFrvSipAccWizard>(this)},
                        riid, ppv);
}

HRESULT CSipAccWizard::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

// Runs the wizard and keeps the account for the two getters. record_ changes only on S_OK, so a
// cancelled run leaves the former record in place.
HRESULT CSipAccWizard::DoModal(Ferovan::HWND owner, const vs_id_t* provider) {
  if (!provider) return com::E_POINTER;
  return Ferovan::RunDialog(module_resources(), [&] {
    WizSheet sheet(*provider);
    const HRESULT hr = sheet.Run(owner);
    if (hr == com::S_OK) record_ = sheet.account;
    return hr;
  });
}

// The caller provides the record: *buffer must already point to one, which is filled in place in
// the older form, and nothing is allocated here.
HRESULT CSipAccWizard::GetAccountInfo(vs_sipaccountinfo_t** buffer) {
  if (!buffer || !*buffer) return com::E_POINTER;
  frvprovider::CopyAccountRecordBack(**buffer, record_);
  return com::S_OK;
}

// Like GetAccountInfo, but copies the record as it is, without conversion.
HRESULT CSipAccWizard::GetAccountInfo2(vs_sipaccountinfo2_t** buffer) {
  if (!buffer || !*buffer) return com::E_POINTER;
  **buffer = record_;
  return com::S_OK;
}

}  // namespace frvvoiploginassist
