// The SIP telephone wizard: welcome, the type (or the template) of the new telephone with its key
// module, the general settings, the SIP users of the lines, and completion. The type or template
// page's Next fetches a fresh initial record from the system; Finish creates the telephone and
// hands its record, as the server returned it, to the folder. A failed step keeps the wizard on
// its page, so that a second try sends the same record again.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ferovan/search.h"
#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "lan.h"
#include "sip_pages.h"
#include "sip_sheet.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvlan {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;
using sip::KeyModuleText;
using sip::TypeText;

namespace {

// Builds one telephone record across the pages of a wizard and sends it to the server on Finish.
// The wizard object owns the single IphwRecord, which the pages reach through WizardOf. The type
// or template page replaces it as a whole, the general and lines pages write their entries into it
// when they are left, and the completion page sends a copy. A page therefore reads the record in
// on_set_active, after the page before has settled it. For a soft client the lines page is
// skipped, both going forward and coming back.
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// The pages in their order.
enum Page { kWelcome, kChoice, kGeneral, kLines, kCompletion };

class CSipPhoneWizard final : public ui::PropertySheet {
 public:
  CSipPhoneWizard() : PropertySheet(ui::load_string(own(), IDS_SIPWIZ_CAPTION), true) {
    set_wizard_pictures(own(), IDB_SIPWIZ_WATERMARK, IDB_SIPWIZ_HEADER);
  }
  // Nothing usable until the type or template page's Next has filled it.
  IphwRecord record{};
};

// The cast is unchecked and sheet() is dereferenced, so a page of this wizard may use it only once
// it has been added to a CSipPhoneWizard, as RunSipPhoneWizard does.
CSipPhoneWizard& WizardOf(const ui::PropertyPage& page) { return static_cast<CSipPhoneWizard&>(*page.sheet()); }

// The initial record of a new telephone of `type`, built from `templ` when it is not null.
IphwRecord InitialRecord(uint32_t type, const vs_id_t& templ) {
  frvtools::TelvoSession session;
  // The calls below get the addresses of local ids, so the caller's `templ` is not handed to the
  // server.
  vs_id_t from = templ, none{};
  vs_iphwinfo4_t* answer = nullptr;
  // The newer interface is preferred and ITelvo11 is the fallback. The choice depends on the
  // interface alone: a failing iphwinfo4_default2 is not tried again through ITelvo11.
  if (auto t13 = session.as<telvo::ITelvo13>()) {
    check_call(t13->iphwinfo4_default2(static_cast<vs_iphwtyp_t>(type), &from, &none, &answer));
  } else {
    auto t11 = session.as<telvo::ITelvo11>();
    if (!t11) throw com::ComError(com::E_NOINTERFACE);
    check_call(t11->iphwinfo4_default(static_cast<vs_iphwtyp_t>(type), &from, &answer));
  }
  // A call that succeeds but returns no record is treated as a failure, because the next line
  // dereferences the pointer.
  if (!answer) throw com::ComError(com::E_POINTER);
  // The record is copied by value before the server's block is freed; `answer` must not be used
  // after that.
  const IphwRecord r = *answer;
  com::CoTaskMemFree(answer);
  session.end();
  return r;
}

// Empties key-module box `id` and fills it with the modules of `type`; the first is selected.
void FillKeyModules(ui::Window& page, int id, const sip::KeyModules& modules, uint32_t type) {
  auto& box = page.ctl(id);
  box.reset_content();
  // A type that is missing from the map leaves the box empty, and the selection then becomes -1
  // instead of 0.
  if (auto it = modules.find(type); it != modules.end())
    for (int k : it->second) box.add_string(KeyModuleText(k));
  page.set_cur_sel(id, box.items.empty() ? -1 : 0);
}

// Welcome and completion: no header, the title in the title font.
class TitlePage : public ui::PropertyPage {
 public:
  TitlePage(int template_id, unsigned buttons) : PropertyPage(own(), template_id), buttons_(buttons) { set_hide_header(); }

 protected:
  bool on_set_active() override {
    set_font(IDC_SIPWIZ_TITLE, ui::FontHint::Title);
    // The buttons belong to the sheet and not to the page, so every page sets its own set when it
    // becomes active; otherwise those of the page just left would remain.
    sheet()->set_wizard_buttons(buttons_);
    return true;
  }

 private:
  unsigned buttons_;
};

class SipPhoneWizIntroPage final : public TitlePage {
 public:
  SipPhoneWizIntroPage() : TitlePage(IDD_SIPWIZ_WELCOME, ui::PSWIZB_NEXT) {}
};

class SipPhoneWizModelPage final : public ui::PropertyPage {
 public:
  SipPhoneWizModelPage() : PropertyPage(own(), IDD_SIPWIZ_TYPE) {
    set_header(ui::load_string(own(), IDS_SIPWIZ_TYPE_TITLE), ui::load_string(own(), IDS_SIPWIZ_TYPE_SUBTITLE));
  }

 protected:
  bool on_init_dialog() override {
    try {
      frvtools::TelvoSession session;
      // ReadTypes returns the types and also fills modules_, which Refill needs. The types are
      // shown as texts and turned back into numbers by FrvGetIphwtypFromString, so the two
      // conversions must match.
      for (uint32_t t : sip::ReadTypes(session, modules_)) ctl(IDC_SIP_TYPE).add_string(TypeText(t));
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    // The type is selected before Refill runs, because Refill takes the type from the text of this
    // box. After a failed read the box is empty and the page still opens, without Next.
    set_cur_sel(IDC_SIP_TYPE, ctl(IDC_SIP_TYPE).items.empty() ? -1 : 0);
    Refill();
    return PropertyPage::on_init_dialog();
  }
  // Without a type offered there is nothing to ask an initial record for.
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | (cur_sel(IDC_SIP_TYPE) >= 0 ? ui::PSWIZB_NEXT : 0u));
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_SIP_TYPE && code == ui::CBN_SELCHANGE) {
      Refill();
      return true;
    }
    return false;
  }
  // Each Next starts again from a fresh initial record of the chosen type.
  int on_wizard_next() override {
    try {
      // The record is completed in a local and assigned to the wizard last, so a failure leaves
      // the wizard's previous record whole; -1 then keeps the page.
      IphwRecord r = InitialRecord(FrvGetIphwtypFromString(text(IDC_SIP_TYPE).c_str()), vs_id_t{});
      // InitialRecord is not told the key module, so the choice is put in afterwards and
      // overwrites what the initial record came with.
      r.keymodule = FrvGetKeyModuleFromString(text(IDC_SIP_KEYMODULE).c_str());
      WizardOf(*this).record = r;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return -1;
    }
    return kGeneral;
  }

 private:
  void Refill() { FillKeyModules(*this, IDC_SIP_KEYMODULE, modules_, FrvGetIphwtypFromString(text(IDC_SIP_TYPE).c_str())); }

  sip::KeyModules modules_;
};

class SipPhoneWizTemplatePage final : public ui::PropertyPage {
 public:
  SipPhoneWizTemplatePage() : PropertyPage(own(), IDD_SIPWIZ_TEMPLATE) {
    set_header(ui::load_string(own(), IDS_SIPWIZ_TEMPLATE_TITLE), ui::load_string(own(), IDS_SIPWIZ_TEMPLATE_SUBTITLE));
  }

 protected:
  bool on_init_dialog() override {
    try {
      frvtools::TelvoSession session;
      // The returned types are not needed here; the call is made for the key modules it puts into
      // modules_.
      sip::ReadTypes(session, modules_);
      auto t3 = session.as<telvo::ITelvo3>();
      auto t11 = session.as<telvo::ITelvo11>();
      vs_iphwsearchfilter2_t filter{2, 0, {}};
      // The three callbacks begin the search, fetch up to 10 records at a time and end it. The end
      // callback frees `done` whether or not the call succeeded; CoTaskMemFree accepts null.
      Ferovan::SearchRange<vs_iphwsearchinfo4listinfo_t> search(
          [&](vs_cookie_t** out) { return t11->iphwsearch_begin2(&filter, out); },
          [&](vs_cookie_t* cursor, vs_iphwsearchinfo4listinfo_t** out) { return t11->iphwsearch_next4(cursor, 10, out); },
          [&](vs_cookie_t* cursor) {
            vs_bool_t* done = nullptr;
            const com::HRESULT hr = t3->iphwsearch_end(*cursor, &done);
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search) templates_.insert(templates_.end(), batch.begin(), batch.end());
      // A failure found here goes to the catch block, but the rows gathered so far stay in
      // templates_ and are still offered.
      check_call(search.finish());
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    // Sorting must come before the box is filled, because Current uses the box index as an index
    // into templates_. strncmp is bounded since a name may fill its field without a closing zero.
    // The order is by bytes, so "Zeta" comes before "alpha"; templates with equal names keep the
    // order of the search.
    std::stable_sort(templates_.begin(), templates_.end(), [](const IphwRecord& a, const IphwRecord& b) {
      return std::strncmp(a.name.iphwname, b.name.iphwname, sizeof a.name.iphwname) < 0;
    });
    for (const IphwRecord& t : templates_)
      ctl(IDC_SIPWIZ_TEMPLATES)
          .add_string(frvtools::record_text(t.name.iphwname, sizeof t.name.iphwname) + " (" +
                      TypeText(t.voipinfo.hwtyp) + ")");
    // The user can't change the key module here, yet on_wizard_next still takes it from the text
    // of this box.
    enable(IDC_SIP_KEYMODULE, false);
    if (!templates_.empty()) set_cur_sel(IDC_SIPWIZ_TEMPLATES, 0);
    // Called even when there are no templates, so that the type text and the key modules are
    // cleared.
    Selected();
    return PropertyPage::on_init_dialog();
  }
  bool on_set_active() override {
    if (templates_.empty()) {
      sheet()->set_wizard_buttons(0);  // only Cancel
      ui::message_box(handle(), ui::load_string(IDS_SIPWIZ_NO_TEMPLATE), "", ui::MB_OK | ui::MB_ICONWARNING);
    } else {
      sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    }
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_SIPWIZ_TEMPLATES && code == ui::CBN_SELCHANGE) {
      Selected();
      return true;
    }
    return false;
  }
  int on_wizard_next() override {
    const IphwRecord* t = Current();
    if (!t) return -1;
    try {
      // The template's own type is asked for together with its id, so the request can't mix the
      // type of one telephone with the settings of another.
      IphwRecord r = InitialRecord(t->voipinfo.hwtyp, t->iphwid);
      r.keymodule = FrvGetKeyModuleFromString(text(IDC_SIP_KEYMODULE).c_str());
      WizardOf(*this).record = r;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return -1;
    }
    return kGeneral;
  }

 private:
  const IphwRecord* Current() const {
    const int at = cur_sel(IDC_SIPWIZ_TEMPLATES);
    // Index 2 of three templates gives the third record, while -1 (no selection) or an index past
    // the end gives null. The pointer stays valid because templates_ is filled in on_init_dialog
    // alone.
    return at >= 0 && static_cast<size_t>(at) < templates_.size() ? &templates_[static_cast<size_t>(at)] : nullptr;
  }
  void Selected() {
    const IphwRecord* t = Current();
    set_text(IDC_SIPWIZ_TYPE_TEXT, t ? TypeText(t->voipinfo.hwtyp) : std::string());
    FillKeyModules(*this, IDC_SIP_KEYMODULE, modules_, t ? t->voipinfo.hwtyp : 0);
  }

  sip::KeyModules modules_;
  std::vector<IphwRecord> templates_;
};

class SipPhoneWizGeneralPage final : public ui::PropertyPage {
 public:
  SipPhoneWizGeneralPage() : PropertyPage(own(), IDD_SIPWIZ_GENERAL) {
    set_header(ui::load_string(own(), IDS_SIPWIZ_GENERAL_TITLE), ui::load_string(own(), IDS_SIPWIZ_GENERAL_SUBTITLE));
  }

 protected:
  // What the user enters is taken from the record once; the type and key module, which the user
  // chose on the page before, are shown afresh each time.
  bool on_init_dialog() override {
    const IphwRecord& r = WizardOf(*this).record;
    name_ = frvtools::record_text(r.name.iphwname, sizeof r.name.iphwname);
    template_ = r.istemplate == 1;
    fixed_ = r.statipaddr == 1;
    const auto& mac = r.voipinfo.mac;
    // An address whose first part is all zero bytes counts as not set; mac_ then stays empty and
    // the user sees a blank field.
    if (std::any_of(std::begin(mac.oui), std::end(mac.oui), [](char c) { return c != 0; })) {
      char text[32] = {};
      mac_ = FrvGetStringFromMacAddr(text, mac, true);
    }
    address_ = FrvParseIPAddress(r.ipaddr);
    limit_text(IDC_SIP_NAME, 32);
    // Six pairs of digits and five separators make 6 * 2 + 5 = 17 characters.
    limit_text(IDC_SIP_MAC, 17);
    PropertyPage::on_init_dialog();
    // Enable reads the check box and not fixed_, so it comes after the base call.
    Enable();
    return true;
  }
  bool on_set_active() override {
    const IphwRecord& r = WizardOf(*this).record;
    set_text(IDC_SIPWIZ_TYPE_TEXT, TypeText(r.voipinfo.hwtyp));
    set_text(IDC_SIPWIZ_KEYMODULE_TEXT, KeyModuleText(r.keymodule));
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    // This runs in both directions, and the check boxes are exchanged as int, so the flags go
    // through locals and are written back afterwards.
    int tpl = template_, fixed = fixed_;
    bool blank = false;
    dx.text(IDC_SIP_MAC, mac_);
    dx.text(IDC_SIP_NAME, name_);
    dx.check(IDC_SIP_TEMPLATE, tpl);
    dx.check(IDC_SIP_FIXED, fixed);
    dx.ip(IDC_SIP_ADDRESS, address_, blank);
    template_ = tpl != 0;
    fixed_ = fixed != 0;
    // The checks run only when the controls are being read, so filling the page never raises a
    // message.
    if (dx.saving()) sip::CheckMacAndName(*this, dx, IDC_SIP_MAC, mac_, IDC_SIP_NAME, name_);
  }
  // Leaving the page (Back or Next) stores the entries once they passed the checks.
  bool on_kill_active() override {
    // Returning false keeps the page open, and nothing has been written to the record by then.
    if (!update_data(true)) return false;
    IphwRecord& r = WizardOf(*this).record;
    // The field is cleared first because the copy writes no closing zero: "Desk" over "Lobby
    // phone" would otherwise read "Desky phone". A longer name is cut to the field.
    std::memset(r.name.iphwname, 0, sizeof r.name.iphwname);
    std::memcpy(r.name.iphwname, name_.data(), std::min(name_.size(), sizeof r.name.iphwname));
    r.istemplate = template_ ? 1 : 0;
    r.statipaddr = static_cast<vs_bool_t>(fixed_ ? 1 : 0);
    // Clearing the address first lets an emptied entry remove a MAC address stored on an earlier
    // visit.
    r.voipinfo.mac = vs_macaddr_t{};
    if (!mac_.empty()) FrvParseMacAddress(mac_.c_str(), r.voipinfo.mac);
    r.keymodule = FrvGetKeyModuleFromString(text(IDC_SIPWIZ_KEYMODULE_TEXT).c_str());
    FrvGetTelvoIPAddress(r.ipaddr, address_, true);
    return true;
  }
  // The completion page's on_wizard_back makes the same choice in reverse; the two must be changed
  // together.
  int on_wizard_next() override { return WizardOf(*this).record.voipinfo.hwtyp == sip::kSoftClient ? kCompletion : kLines; }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_SIP_FIXED && code == ui::BN_CLICKED) {
      Enable();
      return true;
    }
    return false;
  }

 private:
  void Enable() {
    // fixed_ changes only during data exchange, so the live state of the box is read to follow a
    // click at once.
    const bool fixed = check_state(IDC_SIP_FIXED) != 0;
    enable(IDC_SIP_ADDRESS, fixed);
    enable(IDC_SIP_ADDRESS_LABEL, fixed);
  }

  std::string name_, mac_;
  bool template_ = false, fixed_ = false;
  uint32_t address_ = 0;
};

class SipPhoneWizLinesPage final : public ui::PropertyPage {
 public:
  SipPhoneWizLinesPage() : PropertyPage(own(), IDD_SIPWIZ_LINES) {
    set_header(ui::load_string(own(), IDS_SIPWIZ_LINES_TITLE), ui::load_string(own(), IDS_SIPWIZ_LINES_SUBTITLE));
  }

 protected:
  // The users a new telephone may take.
  bool on_init_dialog() override {
    users_ = sip::ReadUsers(vs_id_t{});
    return PropertyPage::on_init_dialog();
  }
  // The rows the record's lines use are refilled from the record each time.
  bool on_set_active() override {
    const IphwRecord& r = WizardOf(*this).record;
    // The dialog has nine rows, so further lines of the record are neither shown nor changed.
    const unsigned n = std::min(r.linecount, 9u);
    for (unsigned i = 0; i < 9; ++i) {
      // Row i uses consecutive control ids: the third line, i = 2, has label 122 and user box 106.
      const int label = 120 + static_cast<int>(i), user = 104 + static_cast<int>(i);
      if (i < n) {
        auto& box = ctl(user);
        box.reset_content();
        // Entry 0 is the "undefined" one. A line whose user is not in users_ falls back to it, and
        // leaving the page then stores that entry's id in the line.
        int selected = 0;
        for (size_t k = 0; k < users_.size(); ++k) {
          box.add_string(k == 0 ? ui::load_string(IDS_SIP_UNDEFINED) : users_[k].text);
          if (k && std::memcmp(users_[k].id.id, r.lines[i].sipuserid.id, 4) == 0) selected = static_cast<int>(k);
        }
        set_cur_sel(user, selected);
      }
      enable(label, i < n);
      enable(user, i < n);
    }
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  // The users chosen go into the lines; their ring tones stay as the initial record has them.
  bool on_kill_active() override {
    IphwRecord& r = WizardOf(*this).record;
    const unsigned n = std::min(r.linecount, 9u);
    for (unsigned i = 0; i < n; ++i) {
      const int sel = cur_sel(104 + static_cast<int>(i));
      // The boxes were filled in the order of users_, so the box index is also the index of the
      // user; -1 leaves the line as it was.
      if (sel >= 0 && static_cast<size_t>(sel) < users_.size()) r.lines[i].sipuserid = users_[static_cast<size_t>(sel)].id;
    }
    return true;
  }

 private:
  std::vector<sip::SipUser> users_;
};

class SipPhoneWizCompletionPage final : public TitlePage {
 public:
  SipPhoneWizCompletionPage() : TitlePage(IDD_SIPWIZ_COMPLETION, ui::PSWIZB_BACK | ui::PSWIZB_FINISH) {}

 protected:
  int on_wizard_back() override { return WizardOf(*this).record.voipinfo.hwtyp == sip::kSoftClient ? kGeneral : kLines; }
  // Creates the telephone; a failure keeps the wizard here with the record unchanged.
  bool on_wizard_finish() override {
    CSipPhoneWizard& wizard = WizardOf(*this);
    try {
      frvtools::TelvoSession session;
      auto t11 = session.as<telvo::ITelvo11>();
      if (!t11) throw com::ComError(com::E_NOINTERFACE);
      // The call gets a copy, since it takes a pointer it could write through; the wizard's record
      // stays as the pages built it.
      IphwRecord sent = wizard.record;
      vs_iphwinfo4_t* made = nullptr;
      check_call(t11->iphw_create4(&sent, &made));
      if (!made) throw com::ComError(com::E_POINTER);
      const IphwRecord created = *made;
      com::CoTaskMemFree(made);
      session.end();
      // Replaced only after the session has ended without an error. RunSipPhoneWizard returns this
      // record, so the folder gets what the server made of it.
      wizard.record = created;
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(wizard.handle(), e);
      return false;
    }
  }
};

}  // namespace

std::optional<IphwRecord> RunSipPhoneWizard(ui::Handle owner, bool from_template) {
  ui::ModuleScope scope(module_resources());
  CSipPhoneWizard wizard;
  wizard.add_page(ui::make_page_handle(std::make_unique<SipPhoneWizIntroPage>(), {}));
  // Either page takes the second place, so kChoice = 1 fits both and the numbers returned by the
  // pages, such as kGeneral = 2, stay right.
  if (from_template)
    wizard.add_page(ui::make_page_handle(std::make_unique<SipPhoneWizTemplatePage>(), {}));
  else
    wizard.add_page(ui::make_page_handle(std::make_unique<SipPhoneWizModelPage>(), {}));
  wizard.add_page(ui::make_page_handle(std::make_unique<SipPhoneWizGeneralPage>(), {}));
  wizard.add_page(ui::make_page_handle(std::make_unique<SipPhoneWizLinesPage>(), {}));
  wizard.add_page(ui::make_page_handle(std::make_unique<SipPhoneWizCompletionPage>(), {}));
  // Any other way of closing the wizard discards the record, however far it was filled.
  if (wizard.do_modal(owner) != ui::ID_WIZFINISH) return std::nullopt;
  return wizard.record;
}

}  // namespace frvlan
