// The SIP account dialog: one shared copy of the account record, edited by three pages, each
// checked by the service when it is left or applied, and written as a whole on OK or Apply.
#include "ferovan/dialog_class.h"
#include "frvvoiplogindlg/acc_dialog.h"
#include "frvvoiplogindlg/selection.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ferovan/guards.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo13.h"
#include "frvtools/telvo_for.h"
#include "frvvoiplogindlg_res.h"
#include "provider_records.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvvoiplogindlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvvoiplogindlg_resources(); }

namespace {

constexpr int IDS_GENERAL = 107, IDS_OUTGOING = 108, IDS_INCOMING = 109, IDS_VARIANT = 111, IDS_FOR = 114,
              IDS_ERROR = 120, IDS_PASSWORDS = 121, IDS_NAME_INVALID = 122, IDS_NAME_USED = 123,
              IDS_CODE_INVALID = 124, IDS_CODE_USED = 125, IDS_LIST_INVALID = 126, IDS_LIST_USED = 127,
              IDS_UNKNOWN = 128, IDS_INCOMING_INVALID = 129;
constexpr uint32_t kContextChange = 2;

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
std::string Str(int id) { return ui::load_string(Res(), id); }

template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
template <size_t N>
void Put(char (&f)[N], const std::string& text) {
  std::memset(f, 0, N);
  std::memcpy(f, text.data(), std::min(N, text.size()));
}

std::string Printf(const std::string& format, const char* s) {
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), s);
  return text;
}
std::string Printf(const std::string& format, int v) {
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), v);
  return text;
}

// The session of one call: ITelvo10 and, where answered, ITelvo15.
struct Session {
  frvtools::TelvoSession session;
  com::ComPtr<telvo::ITelvo10> t10;
  com::ComPtr<telvo::ITelvo15> t15;
  Session() {
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    t15 = session.as<telvo::ITelvo15>();
  }
};

}  // namespace

vs_sipproviderinfo3_t ReadProviderRecord(const vs_id_t& id) {
  Session s;
  vs_sipproviderinfo3_t provider{};
  if (s.t15) {
    vs_sipproviderinfo3_t* out = nullptr;
    provider = frvtools::take_block(s.t15->sipproviderinfo3_get(id, &out), out);
  } else if (auto t11 = s.session.as<telvo::ITelvo11>()) {
    vs_sipproviderinfo2_t* out = nullptr;
    provider = frvprovider::WidenRecord(frvtools::take_block(t11->sipproviderinfo2_get(id, &out), out));
  } else {
    vs_sipproviderinfo_t* out = nullptr;
    provider = frvprovider::WidenRecord(frvtools::take_block(s.t10->sipproviderinfo_get(id, &out), out));
  }
  s.session.end();
  return provider;
}

bool CheckAccount(const vs_sipaccountinfo2_t& account, uint32_t context, vs_sipaccountinfocheck_t& out) {
  out = {};
  try {
    ui::WaitCursor wait;
    Session s;
    frvtools::TaskBlock<vs_sipaccountinfocheck_t> result;
    if (s.t15) {
      vs_sipaccountinfo2_check_arg_t arg{static_cast<vs_sipaccountinfocheckcontext_t>(context), account};
      check_call(s.t15->sipaccountinfo2_check(&arg, result.out()));
    } else {
      vs_sipaccountinfo_check_arg_t arg{};
      arg.context = static_cast<vs_sipaccountinfocheckcontext_t>(context);
      frvprovider::CopyAccountRecordBack(arg.sipaccountinfo, account);
      check_call(s.t10->sipaccountinfo_check(&arg, result.out()));
    }
    out = result.get(com::E_POINTER);
    s.session.end();
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

// ---- the sheet

class AccPage;

class CSipAccSheet final : public ui::PropertySheet {
 public:
  CSipAccSheet(const vs_sipaccountinfo2_t& record, const vs_id_t& provider);

  vs_sipaccountinfo2_t account{};
  vs_sipproviderinfo3_t provider{};
  vs_id_t provider_id{};
  int mode = -1;  // 0 explicit, 1 implicit, -1 none
  std::string domain;
  bool wrote = false;

  bool Check(vs_sipaccountinfocheck_t& out) { return CheckAccount(account, kContextChange, out); }

 protected:
  // The pages have written their parts into the record: the record is stored as a whole, and
  // the stored record replaces the sheet's copy. A failed write keeps the sheet open.
  bool on_applied() override {
    try {
      ui::WaitCursor wait;
      Session s;
      if (s.t15) {
        vs_sipaccountinfo2_t* out = nullptr;
        account = frvtools::take_block(s.t15->sipaccountinfo2_set(&account, &out), out);
      } else {
        vs_sipaccountinfo_t in{};
        frvprovider::CopyAccountRecordBack(in, account);
        vs_sipaccountinfo_t* out = nullptr;
        frvprovider::CopyAccountRecord(account, frvtools::take_block(s.t10->sipaccountinfo_set(&in, &out), out));
      }
      s.session.end();
      wrote = true;
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }
};

namespace {

class AccPage : public ui::PropertyPage {
 public:
  AccPage(CSipAccSheet& sheet, int template_id, int caption)
      : PropertyPage(Res(), template_id, Str(caption)), owner_(sheet) {}

 protected:
  void Changed() {
    mark_ = true;
    set_modified(true);
  }
  // Only a page the user changed is exchanged on OK or Apply.
  bool on_apply() override {
    if (!mark_ || !is_created()) return true;
    mark_ = false;
    if (!update_data(true)) {
      mark_ = true;
      return false;
    }
    return true;
  }
  // A refused value: the message, the focus on its control, and the exchange fails.
  void Refuse(ui::DataExchange& dx, int control, const std::string& text) {
    ui::message_box(handle(), text, Str(IDS_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
    dx.prepare(control);
    dx.fail();
  }
  CSipAccSheet& owner_;
  bool mark_ = false;
  bool ready_ = false;
};

class GeneralPage final : public AccPage {
 public:
  explicit GeneralPage(CSipAccSheet& s) : AccPage(s, IDD_GENERAL, IDS_GENERAL) {}

 protected:
  bool on_init_dialog() override {
    const auto& a = owner_.account;
    name_ = Field(a.accountname.sipaccountname);
    account_id_ = Field(a.description.sipaccountname);
    user_ = Field(a.username.sipusername);
    password_ = password2_ = Field(a.password.sipaccountpassword);
    active_ = a.active ? 1 : 0;
    char state[256] = {};
    FrvGetStringFromSipAccStatus(state, sizeof state, a.status);
    state_ = state;
    domain_ = "@" + owner_.domain;
    limit_text(IDC_NAME, 32);
    limit_text(IDC_ACCOUNT_ID, 32);
    limit_text(IDC_PASSWORD, 32);
    limit_text(IDC_PASSWORD2, 32);
    AccPage::on_init_dialog();
    const bool bound = owner_.provider.trunktype == 1 && owner_.provider.dditype == 3;
    for (int id : {IDC_ACCOUNT_ID_LABEL, IDC_ACCOUNT_ID, IDC_DOMAIN}) enable(id, !bound);
    // The user name's room: system parameter 199 below version 15, 210 from it; 32 when unknown.
    size_t limit = 32;
    try {
      const com::ULONG version = frvtools::telvo_version();
      unsigned value = 0;
      if (com::SUCCEEDED(FrvGetTelvoSysParam(static_cast<vs_sysparam_t>(version < 15 ? 199 : 210), &value)) &&
          value > 0)
        limit = std::min<size_t>(value, 64);
    } catch (const com::ComError&) {
    }
    limit_text(IDC_USER, limit);
    ready_ = true;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_NAME, name_);
    dx.text(IDC_DOMAIN, domain_);
    dx.text(IDC_ACCOUNT_ID, account_id_);
    dx.text(IDC_USER, user_);
    dx.text(IDC_PASSWORD, password_);
    dx.text(IDC_PASSWORD2, password2_);
    if (dx.saving() && password_ != password2_) return Refuse(dx, IDC_PASSWORD2, Str(IDS_PASSWORDS));
    dx.check(IDC_ACTIVE, active_);
    dx.text(IDC_STATE, state_);
    if (!dx.saving()) return;
    auto& a = owner_.account;
    Put(a.accountname.sipaccountname, name_);
    Put(a.description.sipaccountname, account_id_);
    Put(a.username.sipusername, user_);
    Put(a.password.sipaccountpassword, password_);
    a.active = active_ ? vs_bool_true : vs_bool_false;
    vs_sipaccountinfocheck_t result{};
    if (!owner_.Check(result)) return dx.prepare(IDC_NAME), dx.fail();
    if (result.sipcheckerrorcode & kCheckNameInvalid) return Refuse(dx, IDC_NAME, Str(IDS_NAME_INVALID));
    if (result.sipcheckerrorcode & kCheckNameUsed) return Refuse(dx, IDC_NAME, Str(IDS_NAME_USED));
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if ((code == ui::EN_CHANGE && (id == IDC_NAME || id == IDC_ACCOUNT_ID || id == IDC_USER || id == IDC_PASSWORD ||
                                   id == IDC_PASSWORD2)) ||
        (code == ui::BN_CLICKED && id == IDC_ACTIVE)) {
      Changed();
      return true;
    }
    return false;
  }

 private:
  std::string name_, account_id_, user_, password_, password2_, state_, domain_;
  int active_ = 0;
};

class OutgoingPage final : public AccPage {
 public:
  explicit OutgoingPage(CSipAccSheet& s) : AccPage(s, IDD_OUTGOING, IDS_OUTGOING), selection_(*this, s.mode) {}

 protected:
  bool on_init_dialog() override {
    code_ = Field(owner_.account.accselnr.tlnrnr);
    limit_text(IDC_SELECTION_CODE, 4);
    limit_text(IDC_NEW_NUMBER, 8);
    limit_text(IDC_EDITED_NUMBER, 8);
    AccPage::on_init_dialog();
    selection_.Init(owner_.account);
    ready_ = true;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_SELECTION_CODE, code_);
    if (!dx.saving() || owner_.mode < 0) return;
    if (owner_.mode == 0)
      Put(owner_.account.accselnr.tlnrnr, code_);
    else
      selection_.WriteList(owner_.account);
    vs_sipaccountinfocheck_t result{};
    if (!owner_.Check(result)) return;
    int focus = 0;
    const std::string message = selection_.CheckMessage(result.sipcheckerrorcode, result.index, focus);
    if (!message.empty()) Refuse(dx, focus, message);
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (code == ui::EN_CHANGE && id == IDC_SELECTION_CODE) return Changed(), true;
    if (!selection_.OnCommand(id, code)) return false;
    Changed();
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_NUMBERS || n.code != ui::LVN_ITEMCHANGED || !ready_) return 0;
    const auto& change = static_cast<const ui::NotifyListView&>(n);
    selection_.OnItemChanged(change.new_state, change.old_state);
    return 0;
  }

 private:
  std::string code_;
  SelectionControls selection_;
};

}  // namespace

// ---- the selection controls

void SelectionControls::Init(const vs_sipaccountinfo2_t& record) {
  auto& list = *page_.ctl(IDC_NUMBERS).list;
  list.insert_column(0, ui::ListColumn{"", ui::LVCFMT_LEFT, 80});
  for (const auto& n : record.arrrnr) {
    const std::string number = Field(n.tlnrnr);
    if (number.empty()) break;
    list.insert_item(list.count(), ui::ListRow{{}, {number}});
  }
  page_.check_radio(IDC_EXPLICIT, IDC_IMPLICIT, mode_ == 1 ? IDC_IMPLICIT : IDC_EXPLICIT);
  const auto place = [&](int id, bool shown, bool enabled) {
    page_.show(id, shown);
    page_.enable(id, enabled);
  };
  const bool ex = mode_ == 0, im = mode_ == 1;
  place(IDC_EXPLICIT, ex, false);
  place(IDC_EXPLICIT_TEXT, ex, ex);
  place(IDC_SELECTION_CODE, ex, ex);
  place(IDC_IMPLICIT, im, false);
  place(IDC_IMPLICIT_TEXT, im, im);
  place(IDC_NUMBERS, im, im);
  place(IDC_NEW_NUMBER, im, im && list.count() < 10);
  place(IDC_ADD, im, im && list.count() < 10);
  for (int id : {IDC_EDITED_NUMBER, IDC_EDIT, IDC_DELETE}) place(id, im, false);
}

int SelectionControls::count() { return page_.ctl(IDC_NUMBERS).list->count(); }

void SelectionControls::WriteList(vs_sipaccountinfo2_t& record) {
  auto& list = *page_.ctl(IDC_NUMBERS).list;
  for (auto& n : record.arrrnr) std::memset(n.tlnrnr, 0, sizeof n.tlnrnr);
  for (int i = 0; i < list.count() && i < 10; ++i) {
    const std::string number = list.item_text(i);
    if (number.empty()) break;
    Put(record.arrrnr[i].tlnrnr, number);
  }
}

bool SelectionControls::OnCommand(int id, unsigned code) {
  if (code != ui::BN_CLICKED) return false;
  auto& list = *page_.ctl(IDC_NUMBERS).list;
  if (id == IDC_ADD) {
    const std::string number = page_.text(IDC_NEW_NUMBER);
    if (number.empty()) return false;
    for (int i = 0; i < list.count(); ++i)
      if (list.item_text(i) == number) return false;
    const int at = list.insert_item(list.count(), ui::ListRow{{}, {number}});
    page_.enable(IDC_NEW_NUMBER, at < 9);
    page_.enable(IDC_ADD, at < 9);
    return true;
  }
  if (id == IDC_EDIT && selected_ >= 0 && selected_ < list.count()) {
    list.set_item_text(selected_, 0, page_.text(IDC_EDITED_NUMBER));
    return true;
  }
  if (id == IDC_DELETE && selected_ >= 0 && selected_ < list.count()) {
    list.delete_item(selected_);
    page_.enable(IDC_NEW_NUMBER, true);
    page_.enable(IDC_ADD, true);
    return true;
  }
  return false;
}

void SelectionControls::OnItemChanged(unsigned new_state, unsigned old_state) {
  auto& list = *page_.ctl(IDC_NUMBERS).list;
  const bool selected = (new_state & ui::LVIS_SELECTED) && !(old_state & ui::LVIS_SELECTED);
  if (selected) {
    selected_ = list.next_selected(-1);
    const std::string number = selected_ >= 0 ? list.item_text(selected_) : std::string();
    page_.set_text(IDC_NEW_NUMBER, number);
    page_.set_text(IDC_EDITED_NUMBER, number);
  } else {
    page_.set_text(IDC_NEW_NUMBER, "");
    page_.set_text(IDC_EDITED_NUMBER, "");
  }
  for (int c : {IDC_EDITED_NUMBER, IDC_EDIT, IDC_DELETE}) page_.enable(c, selected);
}

std::string SelectionControls::CheckMessage(uint32_t bits, int index, int& focus) const {
  bits &= kCheckNumberInvalid | kCheckNumberUsed;
  if (!bits || mode_ < 0) return {};
  const bool invalid = bits & kCheckNumberInvalid;
  if (mode_ == 0) {
    focus = IDC_SELECTION_CODE;
    return Str(invalid ? IDS_CODE_INVALID : IDS_CODE_USED);
  }
  focus = IDC_NUMBERS;
  return Printf(Str(invalid ? IDS_LIST_INVALID : IDS_LIST_USED), index + 1);
}

namespace {

// Edit of entry `k` of the incoming numbers, and the call variant its label names.
int IncomingEdit(int k) { return k < 9 ? IDC_VARIANT_EDIT0 + 1 + k : IDC_VARIANT_EDIT0; }
int VariantOfEdit(int edit) { return edit - IDC_VARIANT_EDIT0; }

class IncomingPage final : public AccPage {
 public:
  explicit IncomingPage(CSipAccSheet& s) : AccPage(s, IDD_INCOMING, IDS_INCOMING) {}

 protected:
  bool on_init_dialog() override {
    for (int k = 0; k < 10; ++k) numbers_[k] = Field(owner_.account.arrdurchwahl[k].tlnrnr);
    for (int k = 0; k < 10; ++k) names_[k] = Printf(Str(IDS_VARIANT), k);
    try {
      ui::WaitCursor wait;
      Session s;
      vs_variantennamelist_t* list = nullptr;
      vs_id_t tenant = owner_.provider.faid_default;
      const HRESULT hr = s.t10->variantennamelist_get(&tenant, &list);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_variantennamelist_t> guard(list);
      check_call(hr);
      if (!list) throw com::ComError(com::E_POINTER);
      for (u_int k = 0; k < list->vs_variantennamelist_t_len && k < 10; ++k) {
        const std::string name = Field(list->vs_variantennamelist_t_val[k].variantenname);
        if (!name.empty()) names_[k] = name;
      }
      s.session.end();
      labels_ = true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    for (int k = 0; k < 10; ++k) limit_text(IncomingEdit(k), 8);
    AccPage::on_init_dialog();
    if (labels_)
      for (int k = 0; k < 10; ++k) set_text(IDC_VARIANT_LABEL0 + k, Str(IDS_FOR) + " " + names_[k]);
    ready_ = true;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    for (int k = 0; k < 10; ++k) dx.text(IncomingEdit(k), numbers_[k]);
    if (!dx.saving()) return;
    for (int k = 0; k < 10; ++k) Put(owner_.account.arrdurchwahl[k].tlnrnr, numbers_[k]);
    vs_sipaccountinfocheck_t result{};
    if (!owner_.Check(result)) return;
    if (!(result.sipcheckerrorcode & kCheckIncomingInvalid)) return;
    if (result.index < 0 || result.index > 9) return Refuse(dx, IncomingEdit(0), Str(IDS_UNKNOWN));
    const int edit = IncomingEdit(result.index);
    Refuse(dx, edit, Printf(Str(IDS_INCOMING_INVALID), names_[VariantOfEdit(edit)].c_str()));
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_ || code != ui::EN_CHANGE || id < IDC_VARIANT_EDIT0 || id > IDC_VARIANT_EDIT0 + 9) return false;
    Changed();
    return true;
  }

 private:
  std::string numbers_[10];
  std::string names_[10];
  bool labels_ = false;
};

}  // namespace

CSipAccSheet::CSipAccSheet(const vs_sipaccountinfo2_t& record, const vs_id_t& id)
    : PropertySheet(Str(IDS_SHEET_TITLE)), account(record), provider_id(id) {
  set_help_button(false);
  // The provider decides how the pages look; without it they open with zero provider data.
  try {
    provider = ReadProviderRecord(provider_id);
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    provider = vs_sipproviderinfo3_t{};
  }
  mode = static_cast<int>(provider.selection) - 1;
  if (mode > 1) mode = -1;
  domain = Field(provider.domain.domainname);
  add_page(std::make_shared<GeneralPage>(*this));
  add_page(std::make_shared<OutgoingPage>(*this));
  add_page(std::make_shared<IncomingPage>(*this));
}

// ---- the class

CSipAccDialog::CSipAccDialog() = default;
CSipAccDialog::~CSipAccDialog() = default;

HRESULT CSipAccDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvSipAccDialog2>(this), com::qi_entry<Ferovan::IFrvSipAccDialog>(this),
                         com::qi_entry<Ferovan::IFrvDialog>(this)},
                        riid, ppv);
}

HRESULT CSipAccDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CSipAccDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  CSipAccSheet sheet(record_, provider_);
  const int code = sheet.do_modal(owner);
  if (sheet.wrote) record_ = sheet.account;
  return Ferovan::ModalAnswer(code, sheet.wrote);
}

HRESULT CSipAccDialog::SetAccountInfo(const vs_sipaccountinfo_t* record, const vs_id_t* provider) {
  if (!record || !provider) return com::E_POINTER;
  frvprovider::CopyAccountRecord(record_, *record);
  provider_ = *provider;
  return com::S_OK;
}

HRESULT CSipAccDialog::SetAccountInfo2(const vs_sipaccountinfo2_t* record, const vs_id_t* provider) {
  if (!record || !provider) return com::E_POINTER;
  record_ = *record;
  provider_ = *provider;
  return com::S_OK;
}

// The stored record (the one handed in when nothing was written) into the caller's buffer.
HRESULT CSipAccDialog::GetAccountInfo(vs_sipaccountinfo_t** buffer) {
  if (!buffer || !*buffer) return com::E_POINTER;
  frvprovider::CopyAccountRecordBack(**buffer, record_);
  return com::S_OK;
}

HRESULT CSipAccDialog::GetAccountInfo2(vs_sipaccountinfo2_t** buffer) {
  if (!buffer || !*buffer) return com::E_POINTER;
  **buffer = record_;
  return com::S_OK;
}

}  // namespace frvvoiplogindlg
