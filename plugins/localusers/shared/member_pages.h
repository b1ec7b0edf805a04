// What the SIP user and user-group pages of the dialogs and the wizards do alike: the service's
// checks of a record, the groups and the controlling modules they offer, and the Credentials page
// of a user on either base (a property page of the dialog, a step of the wizard). The four
// modules include it; what differs (texts, fallbacks, the base) comes in as parameters.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_class.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/record_sheet.h"
#include "ferovan/search.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/validators.h"
#include "member_fields.h"
#include "platform/com/runtime.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvmember {

// The password of a record cleared.
inline void WipePassword(vs_sipuserinfo_t& r) { std::fill(std::begin(r.password.name), std::end(r.password.name), '\0'); }

// The service's check of the user `copy` in `context` (1: a new user or the credentials, 2: the
// General page of a stored one); the flags it answers. The password sent is wiped after the call.
inline int CheckUser(unsigned context, const vs_sipuserinfo_t& copy) {
  return frvtools::with_session<telvo::ITelvo11>([&](telvo::ITelvo11* t11) {
    vs_sipuserinfo_check_arg_t arg{context, copy};
    vs_sipusercheck_t* out = nullptr;
    const platform::com::HRESULT hr = t11->sipuserinfo_check(&arg, &out);
    WipePassword(arg.sipuserinfo);
    const frvtools::TaskBlock<vs_sipusercheck_t> answer = frvtools::own_block(out);
    frvtools::check_call(hr);
    return answer ? answer->checkflags : 0;
  });
}

// The same of the user group `copy`.
inline int CheckGroup(unsigned context, const vs_sipusergroupinfo_t& copy) {
  return frvtools::with_session<telvo::ITelvo11>([&](telvo::ITelvo11* t11) {
    vs_sipusergroupinfo_check_arg_t arg{context, copy};
    vs_sipusergroupcheck_t* out = nullptr;
    const platform::com::HRESULT hr = t11->sipusergroupinfo_check(&arg, &out);
    const frvtools::TaskBlock<vs_sipusergroupcheck_t> answer = frvtools::own_block(out);
    frvtools::check_call(hr);
    return answer ? answer->checkflags : 0;
  });
}

// Every user group of the system, through the server `t11`; throws the service's error.
inline std::vector<vs_sipusergroupinfo_t> UserGroups(telvo::ITelvo11* t11) {
  std::vector<vs_sipusergroupinfo_t> groups;
  Ferovan::SearchRange<vs_sipusergroupsearchinfolistinfo_t> search(
      [&](vs_cookie_t** out) { return t11->sipusergroupsearch_begin(out); },
      [&](vs_cookie_t* c, vs_sipusergroupsearchinfolistinfo_t** out) { return t11->sipusergroupsearch_next(c, 10, out); },
      [&](vs_cookie_t* c) { return t11->sipusergroupsearch_end(c); });
  for (auto batch : search)
    for (const auto& g : batch) groups.push_back(g);
  frvtools::check_call(search.finish());
  return groups;
}

// The groups' names into the combo box `id` of `page`, the group `current` selected (the first
// group when `current` is none of them).
inline void AddGroupLines(platform::ui::Window& page, int id, const std::vector<vs_sipusergroupinfo_t>& groups,
                          const vs_id_t& current) {
  int selected = groups.empty() ? -1 : 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    page.ctl(id).add_string(Field(groups[i].name.tlnname, 16));
    if (frvtools::id_value(groups[i].id) == frvtools::id_value(current)) selected = static_cast<int>(i);
  }
  page.set_cur_sel(id, selected);
}
// The group chosen in the combo box `id` into the user `r` (its id and controlling module).
inline void PutGroup(const platform::ui::Window& page, int id, const std::vector<vs_sipusergroupinfo_t>& groups,
                     vs_sipuserinfo_t& r) {
  const int sel = page.cur_sel(id);
  if (sel < 0 || static_cast<size_t>(sel) >= groups.size()) return;
  r.usergroupid = groups[static_cast<size_t>(sel)].id;
  r.bgid = groups[static_cast<size_t>(sel)].bg.bgid;
}

// A module that can control a user group, with its VoIP address.
struct ModuleEntry {
  vs_bg_t bg;
  std::string address;
};

// The modules of the candidates of `mask` whose VoIP part is on, through `t6` and `t5`; throws
// the service's error.
inline std::vector<ModuleEntry> GroupModules(telvo::ITelvo6* t6, telvo::ITelvo5* t5, unsigned mask) {
  std::vector<ModuleEntry> modules;
  vs_bglist_t* list = nullptr;
  frvtools::check_call(t6->bglist_get_cand(vs_bgmask_cand_t{{}, mask}, &list));
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> list_guard(list);
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> values_guard(list ? list->vs_bglist_t_val : nullptr);
  for (u_int i = 0; list && i < list->vs_bglist_t_len; ++i) {
    const vs_bg_t& bg = list->vs_bglist_t_val[i];
    if (frvtools::id_value(bg.bgid) == 0) continue;
    vs_sbginfo3_t* info = nullptr;
    frvtools::check_call(t5->sbginfo3_get(bg.bgid, &info));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
    if (info && (info->sbgflags & 1))
      modules.push_back({bg, Field(info->sbgipinfo2.voipinfo.ipaddr.ipaddr, sizeof info->sbgipinfo2.voipinfo.ipaddr.ipaddr)});
  }
  return modules;
}

// The modules' lines ("<type> (Frame r/Slot e), address" by the text `line`) into the combo box
// `id`; the module `current` is selected, its first line when `first` (else its last), none
// when it is not among them.
inline void AddModuleLines(platform::ui::Window& page, int id, int line, const std::vector<ModuleEntry>& modules,
                           const vs_id_t& current, bool first) {
  int selected = -1;
  for (size_t i = 0; i < modules.size(); ++i) {
    const ModuleEntry& m = modules[i];
    char type[200] = {};
    FrvGetStringFromBgtyp(type, sizeof type, m.bg.typ);
    char text[400] = {};
    Ferovan::FormatResourceString(text, sizeof text, line, m.bg.r, m.bg.e, m.address);
    page.ctl(id).add_string(std::string(type) + text);
    if ((!first || selected < 0) && frvtools::id_value(m.bg.bgid) == frvtools::id_value(current))
      selected = static_cast<int>(i);
  }
  page.set_cur_sel(id, selected);
}

// A warning box over `owner` with the text `text` of `res`.
inline void Warn(platform::ui::Handle owner, platform::ui::ResourceRef res, int text) {
  platform::ui::message_box(owner, platform::ui::load_string(res, text), "", platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
}

// A field's name as its label `label` (a static of `page`) shows it, without its access letter
// and colon; empty when the page has no such label.
inline std::string FieldName(const platform::ui::Window& page, int label) {
  std::string name = page.find(label) ? page.text(label) : std::string();
  name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

// A warning box over `page` that names the field labelled `label` before the text `text` of
// `res`, and after it what the field takes (`takes`, when not empty).
inline void WarnField(const platform::ui::Window& page, platform::ui::ResourceRef res, int text, int label,
                      const std::string& takes = {}) {
  std::string words = platform::ui::load_string(res, text);
  if (const std::string name = FieldName(page, label); !name.empty()) words = name + ": " + words;
  if (!takes.empty()) words += " " + takes;
  platform::ui::message_box(page.handle(), words, "", platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
}

// The name (161), domain (160) and registration times (162, 163) of a user group's General
// page (each labelled by the static 1000 + its id, its unit by 1100 + its id)
// page, exchanged and, on saving, held to the system's bounds; a bound that cannot be read
// fails the exchange after its box. A time out of its bounds is said by the text `invalid` of
// `res` after the field's name and before its bounds and unit, the field prepared for the person.
struct GroupFields {
  std::string name, domain, minreg, maxreg;
};
inline void ExchangeGroupFields(platform::ui::DataExchange& dx, GroupFields& f, platform::ui::ResourceRef res,
                                int invalid) {
  unsigned min_name = 1, min_domain = 1, min_time = 0, max_time = 0;
  try {
    frvtools::TelvoSession session;
    min_name = SysParam(session.telvo(), VS_SYSPARAM_MIN_SIPUSERGROUPNAME_LEN);
    min_domain = SysParam(session.telvo(), VS_SYSPARAM_MIN_SIPDOMAIN_LEN);
    min_time = SysParam(session.telvo(), VS_SYSPARAM_MIN_SIPREGTIME_VAL);
    max_time = SysParam(session.telvo(), VS_SYSPARAM_MAX_SIPREGTIME_VAL);
    session.end();
  } catch (const platform::com::ComError& e) {
    FrvReportError(0, e);
    dx.fail();
  }
  dx.text(161, f.name);
  dx.max_chars(161, f.name, 16);
  FRV_DDV_MinChars(&dx, f.name, static_cast<int>(min_name));
  dx.text(160, f.domain);
  dx.max_chars(160, f.domain, 32);
  FRV_DDV_MinChars(&dx, f.domain, static_cast<int>(min_domain));
  const auto time = [&](int id, std::string& v) {
    dx.text(id, v);
    if (!dx.saving()) return;
    const long t = v.empty() ? -1 : std::strtol(v.c_str(), nullptr, 10);
    if (t < static_cast<long>(min_time) || t > static_cast<long>(max_time)) {
      const std::string unit = dx.window().find(1100 + id) ? dx.window().text(1100 + id) : std::string();
      WarnField(dx.window(), res, invalid, 1000 + id, std::to_string(min_time) + "–" + std::to_string(max_time) + " " + unit);
      dx.prepare(id);
      dx.fail();
    }
  };
  time(162, f.minreg);
  time(163, f.maxreg);
}

// The binding a sheet edits, a base made before the sheet that holds on to it.
template <class Binding>
struct HeldBinding {
  Binding held_;
};

// A sheet over the one record binding it owns (ferovan/record_sheet.h): OK and Apply write
// through the binding once a page was changed, only what differs from the record as read; a
// service failure is shown over the sheet and keeps it open with its pages modified.
template <class Binding>
class BoundSheet : private HeldBinding<Binding>, public Ferovan::RecordSheet<Binding> {
 public:
  explicit BoundSheet(std::string caption) : Ferovan::RecordSheet<Binding>(std::move(caption), this->held_) {}
  const Binding& held() const { return this->held_; }

 protected:
  // Whether a page was changed: one of them is marked modified.
  virtual bool changed() const {
    for (int i = 0; i < this->page_count(); ++i)
      if (this->page(i).modified()) return true;
    return false;
  }
  bool on_applied() override {
    if (!changed()) return true;
    try {
      return Ferovan::RecordSheet<Binding>::on_applied();
    } catch (const platform::com::ComError& e) {
      FrvReportError(this->handle(), e);
      return false;
    }
  }
};

// A page of `Sheet` on the resources `res`, whose Apply is its leaving: it puts its fields into
// the sheet's record then.
template <class Sheet>
class SheetPage : public platform::ui::PropertyPage {
 public:
  SheetPage(Sheet& sheet, platform::ui::ResourceRef res, int template_id)
      : PropertyPage(res, template_id), sheet_(sheet) {}
  bool on_apply() override { return on_kill_active(); }

 protected:
  Sheet& sheet_;
};

// The Credentials page of a SIP user: login name (1005), password (1006) and its retype (1007),
// held to the system's lengths (`fallback` where the system gives none) and checked by the
// service in context 1; the passwords typed are wiped with the page and every copy sent. `Base`
// is the page's kind (a property page, a wizard step), made from `base...`; the page reads the
// user from user() on init and puts login name and password back through put_user() on leaving.
// What a typed text does (on_command) is the subclass's, while `loading_` is false.
struct CredentialsTexts {
  platform::ui::ResourceRef res;
  int invalid = 0, passwords_differ = 0;
  unsigned fallback = 0;  // the least length of name and password when the system gives none
};

template <class Base>
class CredentialsPage : public Base {
 public:
  template <class... Args>
  explicit CredentialsPage(CredentialsTexts texts, Args&&... base) : Base(std::forward<Args>(base)...), texts_(texts) {}
  ~CredentialsPage() override {
    std::fill(password_.begin(), password_.end(), '\0');
    std::fill(retype_.begin(), retype_.end(), '\0');
  }

 protected:
  virtual vs_sipuserinfo_t user() const = 0;
  virtual void put_user(const vs_sipuserinfo_t& r) = 0;

  bool on_init_dialog() override {
    loading_ = true;
    const vs_sipuserinfo_t r = user();
    user_ = Field(r.username.name, 32);
    password_ = retype_ = Field(r.password.name, 32);
    const bool done = Base::on_init_dialog();
    loading_ = false;
    return done;
  }

  void do_data_exchange(platform::ui::DataExchange& dx) override {
    unsigned min_user = 1, min_password = 1;
    try {
      min_user = SysParam(VS_SYSPARAM_MIN_SIPUSERNAME_LEN, texts_.fallback);
      min_password = SysParam(VS_SYSPARAM_MIN_SIPPASSWORD_LEN, texts_.fallback);
    } catch (const platform::com::ComError& e) {
      FrvReportError(0, e);
      dx.fail();
    }
    dx.text(1005, user_);
    dx.max_chars(1005, user_, 32);
    FRV_DDV_MinChars(&dx, user_, static_cast<int>(min_user));
    dx.text(1006, password_);
    dx.max_chars(1006, password_, 32);
    FRV_DDV_MinChars(&dx, password_, static_cast<int>(min_password));
    dx.text(1007, retype_);
    dx.max_chars(1007, retype_, 32);
    if (!dx.saving()) return;
    if (password_ != retype_) {
      Warn(this->handle(), texts_.res, texts_.passwords_differ);
      dx.prepare(1007);
      dx.fail();
    }
    vs_sipuserinfo_t copy = user();
    Put(copy.username.name, user_);
    Put(copy.password.name, password_);
    int flags = 0;
    try {
      flags = CheckUser(1, copy);
    } catch (const platform::com::ComError& e) {
      WipePassword(copy);
      FrvReportError(this->handle(), e);
      dx.fail();
    }
    WipePassword(copy);
    const int focus = flags & 0x02 ? 1005 : flags & 0x04 ? 1006
                                                         : 0;
    if (focus) {
      Warn(this->handle(), texts_.res, texts_.invalid);
      dx.prepare(focus);
      dx.fail();
    }
  }

  // The record takes the page's login name and password whatever the exchange found.
  bool on_kill_active() override {
    const bool ok = Base::on_kill_active();
    vs_sipuserinfo_t r = user();
    Put(r.username.name, this->text(1005));
    Put(r.password.name, this->text(1006));
    put_user(r);
    WipePassword(r);
    return ok;
  }

  bool loading_ = false;

 private:
  CredentialsTexts texts_;
  std::string user_, password_, retype_;
};

}  // namespace frvmember
