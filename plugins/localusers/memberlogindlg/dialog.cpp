// SipUserAccountDialog, the SIP user dialog of the module frvmemberlogindlg: one internal SIP
// user in a sheet of two pages (General: group, number, SIP id, registrations, calls, busy
// handling, lock and TAMI login; Credentials: login name and password). Init reads the user,
// the groups of its controlling module and the terminal's TAMI authorisation; OK and Apply
// write the record once and, from interface version 13, the TAMI entry - only when the
// terminal's list held one (a list without it stays untouched).
//
// Every COM method answers an HRESULT: a service failure is shown and answered, never thrown
// to the caller. A failed write keeps the sheet open with its pages modified; DoModal answers
// S_OK only after a successful write.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ferovan/bindings.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/record_sheet.h"
#include "ferovan/registration.h"
#include "ferovan/search.h"
#include "frvmemberlogindlg_classes.h"
#include "frvmemberlogindlg_res.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/validators.h"
#include "member_class.h"
#include "member_fields.h"
#include "member_pages.h"
#include "memberlogindlg.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvmemberlogindlg {

namespace com = platform::com;
namespace ui = platform::ui;

using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmemberlogindlg_resources(); }

uint32_t CallsFor(uint32_t registrations) { return std::min<uint32_t>(3 * registrations, 59); }

namespace {

using frvmember::Field;
using frvmember::Put;
using frvmember::SysParam;
ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }

// The user with the terminal's TAMI entry, as the sheet edits them.
struct UserRecord {
  vs_sipuserinfo_t user;
  vs_berinfo2_t tami;  // the terminal's entry of authorisation 57, when has_tami
  uint32_t has_tami;   // from interface version 13, when the terminal's list held the entry
};

// Reads the user of `id` and, from interface version 13, the TAMI entry of its terminal in one
// session; throws the service's error.
struct ReadUser {
  bool operator()(const uint32_t& id, UserRecord& read) const {
    const com::ULONG version = frvtools::telvo_version();
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    vs_id_t key{};
    std::memcpy(key.id, &id, sizeof id);
    vs_sipuserinfo_t* r = nullptr;
    frvtools::check_call(t11->sipuserinfo_get(key, &r));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
    if (r) read.user = *r;
    if (version >= 13) {
      auto t4 = session.as<telvo::ITelvo4>();
      vs_berinfo2list_t* list = nullptr;
      frvtools::check_call(t4->berinfo2list_get(read.user.egid, &list));
      if (list) {
        for (u_int i = 0; i < list->vs_berinfo2list_t_len; ++i)
          if (list->vs_berinfo2list_t_val[i].ber == kTamiLogin) {
            read.tami = list->vs_berinfo2list_t_val[i];
            read.has_tami = 1;
          }
        com::CoTaskMemFree(list->vs_berinfo2list_t_val);
        com::CoTaskMemFree(list);
      }
    }
    t11.reset();
    session.end();
    return true;
  }
};

// Writes the user and then, when the terminal held one, the TAMI entry after the system's pause;
// what the server returns for the user replaces the edited copy. Throws the service's error and
// leaves the copies as they were, so that the next write offers both again.
struct WriteUser {
  bool operator()(const UserRecord& read, UserRecord& edited) const {
    if (!Ferovan::differs(read, edited)) return true;
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    vs_sipuserinfo_t in = edited.user;
    vs_sipuserinfo_t* out = nullptr;
    frvtools::check_call(t11->sipuserinfo_set(&in, &out));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(out);
    const vs_sipuserinfo_t stored = out ? *out : edited.user;
    if (edited.has_tami) {
      ui::clock().sleep(4000);  // the system takes the record first
      auto t4 = session.as<telvo::ITelvo4>();
      vs_berinfo2list_set_arg_t arg{};
      arg.egid = edited.user.egid;
      arg.berinfo2list.vs_berinfo2list_t_len = 1;
      arg.berinfo2list.vs_berinfo2list_t_val = &edited.tami;
      vs_bool_t* done = nullptr;
      frvtools::check_call(t4->berinfo2list_set(&arg, &done));
      com::CoTaskMemFree(done);
    }
    t11.reset();
    session.end();
    edited.user = stored;
    return true;
  }
};

using UserBinding = vspi::VspiImpl<uint32_t, UserRecord, ReadUser, WriteUser, ReadUser>;

class CSheet;

class CGeneralPage final : public frvmember::SheetPage<CSheet> {
 public:
  explicit CGeneralPage(CSheet& sheet) : SheetPage(sheet, Res(), IDD_GENERAL) {}
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;

 private:
  std::string number_, sipid_, maxreg_, curreg_, calls_;
  int lock_ = 0, tami_ = 0, busy_ = 0;
  bool loading_ = false;
};

class CCredentialsPage final : public frvmember::CredentialsPage<frvmember::SheetPage<CSheet>> {
 public:
  explicit CCredentialsPage(CSheet& sheet)
      : CredentialsPage({Res(), IDS_INVALID, IDS_PASSWORDS_DIFFER, 1}, sheet, Res(), IDD_CREDENTIALS) {}
  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if ((id == 1005 || id == 1006) && code == ui::EN_CHANGE) {
      set_modified();
      return true;
    }
    return false;
  }

 protected:
  vs_sipuserinfo_t user() const override;
  void put_user(const vs_sipuserinfo_t& r) override;
};

// Init reads the user (with its TAMI entry) and the groups of the system.
class CSheet final : public frvmember::BoundSheet<UserBinding> {
 public:
  CSheet() : BoundSheet(ui::load_string(IDS_CAPTION)) {
    add_page(std::make_shared<CGeneralPage>(*this));
    add_page(std::make_shared<CCredentialsPage>(*this));
  }

  void Load(uint32_t id) {
    version_ = frvtools::telvo_version();
    binding().Init(id, true);
    groups = frvtools::with_session<telvo::ITelvo11>([](telvo::ITelvo11* t11) { return frvmember::UserGroups(t11); });
  }

  unsigned version() const { return version_; }
  // The user as edited (after a write, as the server stored it).
  const vs_sipuserinfo_t& info() const { return held().Get(true)->user; }
  const UserRecord& edited() const { return *held().Get(true); }
  void edit(const UserRecord& data) { binding().Set(data); }

  std::vector<vs_sipusergroupinfo_t> groups;

 private:
  unsigned version_ = 1;
};

vs_sipuserinfo_t CCredentialsPage::user() const { return sheet_.edited().user; }
void CCredentialsPage::put_user(const vs_sipuserinfo_t& r) {
  UserRecord data = sheet_.edited();
  data.user = r;
  sheet_.edit(data);
}

// ---- General

bool CGeneralPage::on_init_dialog() {
  loading_ = true;
  const UserRecord& data = sheet_.edited();
  const vs_sipuserinfo_t& r = data.user;
  bool shared_number = false;
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    unsigned* count = nullptr;
    frvtools::check_call(t11->rnrcount_get(r.rnr, &count));
    shared_number = count && *count > 1;
    com::CoTaskMemFree(count);
    t11.reset();
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  number_ = Field(r.rnr.tlnrnr, 4);
  sipid_ = Field(r.sipid.name, 32);
  maxreg_ = std::to_string(r.maxreg);
  curreg_ = std::to_string(r.curreg);
  calls_ = std::to_string(r.maxcalls);
  const int lock = static_cast<int>(r.lockstate);
  lock_ = lock == 0 || lock == 6 ? 1 : lock == 1 ? 0 : 2;
  const int tami = data.has_tami ? static_cast<int>(data.tami.state) : -1;
  tami_ = tami == 1 ? 1 : tami == 0 ? 0 : 2;
  busy_ = r.busymode == 1 ? 1 : 0;
  for (int id : {1006, 1010}) ctl(id).style |= ui::kStyleTriState;
  ctl(1008).add_string(ui::load_string(IDS_BUSY_ONE));
  ctl(1008).add_string(ui::load_string(IDS_BUSY_ALL));
  const bool done = PropertyPage::on_init_dialog();
  if (sheet_.version() < 13) {
    show(1010, false);
    show(1107, false);
  }
  if (shared_number) {
    show(1009, false);
    show(1008, false);
  }
  frvmember::AddGroupLines(*this, 1000, sheet_.groups, r.usergroupid);
  loading_ = false;
  return done;
}

void CGeneralPage::do_data_exchange(ui::DataExchange& dx) {
  unsigned min_sipid = 1, max_reg = 25, max_calls = 59;
  try {
    min_sipid = SysParam(VS_SYSPARAM_MIN_SIPID_LEN, 1);
    max_reg = SysParam(VS_SYSPARAM_MAX_SIPREGISTRATIONS_VAL, 25);
    max_calls = SysParam(VS_SYSPARAM_MAX_SIPCALLS_VAL, 59);
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    dx.fail();
  }
  dx.text(1001, number_);
  dx.max_chars(1001, number_, 4);
  dx.text(1002, sipid_);
  dx.max_chars(1002, sipid_, 32);
  FRV_DDV_MinChars(&dx, sipid_, static_cast<int>(min_sipid));
  dx.text(1003, maxreg_);
  dx.text(1005, curreg_);
  dx.text(1004, calls_);
  dx.check(1006, lock_);
  if (sheet_.version() >= 13) dx.check(1010, tami_);
  dx.cb_index(1008, busy_);
  if (!dx.saving()) return;
  const auto in_range = [&](int id, const std::string& text, unsigned high) {
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (text.empty() || v < 1 || v > high) {
      frvmember::WarnField(*this, Res(), IDS_INVALID, 100 + id, "1–" + std::to_string(high));
      dx.prepare(id);
      dx.fail();
    }
  };
  in_range(1003, maxreg_, max_reg);
  in_range(1004, calls_, max_calls);
  vs_sipuserinfo_t copy = sheet_.edited().user;
  Put(copy.rnr.tlnrnr, number_);
  Put(copy.sipid.name, sipid_);
  copy.maxreg = static_cast<unsigned>(std::strtoul(maxreg_.c_str(), nullptr, 10));
  copy.maxcalls = static_cast<unsigned>(std::strtoul(calls_.c_str(), nullptr, 10));
  int flags = 0;
  try {
    flags = frvmember::CheckUser(2, copy);
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
    dx.fail();
  }
  int focus = 0, message = 0;
  if (flags & 0x01) focus = 1003, message = IDS_INVALID;
  if (flags & 0x10) focus = 1002, message = IDS_SIPID_EXISTS;
  if (flags & 0x08) focus = 1002, message = IDS_INVALID;
  if (focus) {
    frvmember::WarnField(*this, Res(), message, 100 + focus);
    dx.prepare(focus);
    dx.fail();
  }
}

bool CGeneralPage::on_kill_active() {
  const bool ok = PropertyPage::on_kill_active();
  UserRecord data = sheet_.edited();
  vs_sipuserinfo_t& r = data.user;
  frvmember::PutGroup(*this, 1000, sheet_.groups, r);
  Put(r.rnr.tlnrnr, text(1001));
  Put(r.sipid.name, text(1002));
  r.maxreg = static_cast<unsigned>(std::strtoul(text(1003).c_str(), nullptr, 10));
  r.maxcalls = static_cast<unsigned>(std::strtoul(text(1004).c_str(), nullptr, 10));
  const int lock = check_state(1006);
  r.lockstate = static_cast<vs_btzus_t>(lock == 1 ? 0 : lock == 2 ? -1 : 1);
  if (data.has_tami) {
    const int t = check_state(1010);
    data.tami.state = static_cast<vs_berstate_t>(t == 1 ? 1 : (t == 2 ? -1 : 0));
  }
  r.busymode = cur_sel(1008) > 0 ? 1 : 0;
  sheet_.edit(data);
  return ok;
}

bool CGeneralPage::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == 1003 && code == ui::EN_CHANGE) {
    const unsigned long regs = std::strtoul(text(1003).c_str(), nullptr, 10);
    set_text(1004, std::to_string(CallsFor(static_cast<uint32_t>(std::min<unsigned long>(regs, 1000)))));
    set_modified();
    return true;
  }
  if ((id == 1006 || id == 1010) && code == ui::BN_CLICKED) {
    ctl(id).style &= ~ui::kStyleTriState;
    set_modified();
    return true;
  }
  if (((id == 1000 || id == 1008) && code == ui::CBN_SELCHANGE) ||
      ((id == 1001 || id == 1002 || id == 1004) && code == ui::EN_CHANGE)) {
    set_modified();
    return true;
  }
  return false;
}

// ---- the class

class CSipUserAccountDialog final
    : public frvmember::MemberClass<CSipUserAccountDialog, Ferovan::IFrvSipUserAccountDialog, CSheet, vs_sipuserinfo_t,
                                    &module_resources, Ferovan::IFrvDialog> {
 public:
  HRESULT DoModal(Ferovan::HWND) override { return RunSheet({.other = com::E_UNEXPECTED}); }
  HRESULT Init(uint32_t id) override { return LoadSheet(id, {.shown = true, .owner = 0, .other = com::E_UNEXPECTED}); }
};

}  // namespace

HRESULT CreateSipUserAccountDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return frvmember::CreateMemberClass<CSipUserAccountDialog>(outer, riid, ppv);
}

}  // namespace frvmemberlogindlg
