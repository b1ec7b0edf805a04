/*
 * Collects new H.323 subscribers of one domain in a pending list and creates them on the server at
 * Finish. The sheet's constructor counts the subscribers the domain already has and decides
 * between the fatal-error page and the three wizard pages. The subscriber page and the sheet share
 * one WizardData: the page adds, sorts and removes pending records, and Create replaces them with
 * the records the server returned. The wizard object keeps the sheet after it has closed, so that
 * GetData can copy the pending list out after DoModal.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "frvgkmemberassist_res.h"
#include "frvtools/addresses.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/codes.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "gkmemberassist.h"
#include "h323_common.h"
#include "h323_dialog.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvgkmemberassist {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using Record = vs_h323tlninfo_t;

const ui::ModuleResources& module_resources() { return frvgkmemberassist_resources(); }

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(Module(), id); }

// Reads the leading number: "12x" gives 12. Text without one gives 0, which Add refuses while
// monitoring is on.
int Minutes(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : static_cast<int>(v);
}
std::string KeyText(const vs_macaddr_t& key) {
  if (!key.oui[0]) return {};
  char text[32] = {};
  return FrvGetStringFromMacAddr(text, key, true);
}
// An id of zeros marks a record the server has not created yet; Create goes by it to avoid
// creating a record twice.
bool HasId(const Record& r) {
  static const vs_id_t none{};
  return std::memcmp(r.h323tlnid.id, none.id, sizeof none.id) != 0;
}

struct WizardData {
  vs_h323dominfo_t domain{};
  std::vector<Record> pending;
  // existing is counted once, when the sheet is built; neither Add nor Create updates it.
  unsigned limit = 0, existing = 0;
};

// Edits one candidate record, work_, at a time. Propose fills work_ and the texts from the server,
// do_data_exchange checks the texts and writes them back into work_, and Add copies work_ into the
// shared pending list. The rows of the list control and the entries of pending have to keep the
// same order, because Remove uses the row number as an index.
class CH323TlnWizAllgPage : public ui::PropertyPage {
 public:
  explicit CH323TlnWizAllgPage(WizardData& data)
      : PropertyPage(Module(), IDD_SUBSCRIBERS, Text(IDS_CAPTION)), data_(data) {
    set_header(Text(IDS_HEADER_TITLE), Text(IDS_HEADER_SUBTITLE));
  }

 protected:
  bool on_set_active() override {
    // The setup runs once; a return to the page keeps the entered values and only refreshes the
    // controls. Without a first proposal there is nothing to edit, so the wizard closes as
    // cancelled.
    if (!initialised_) {
      if (!Propose()) {
        frvh323::Message(*this, Module(), IDS_NO_PROPOSAL, IDS_ERROR_CAPTION, ui::MB_OK);
        sheet()->end_sheet(ui::IDCANCEL);
        return false;
      }
      key_ = KeyText(work_.tlnkey);
      barred_ = work_.status.btzus == VS_BTZUS_GESPERRT ? 1 : 0;
      monitor_ = work_.ttl == VS_TRISTATE_ON ? 1 : 0;
      minutes_ = std::to_string(static_cast<unsigned>(work_.ttlwert));
      limit_text(IDC_NAME, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNNAME_LEN, 16));
      enable(IDC_NAME, false);
      limit_text(IDC_PREFIX, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMPREFIX_LEN, 4));
      enable(IDC_PREFIX, false);
      limit_text(IDC_NUMBER, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNRNR_LEN, 4));
      number_edit_.Attach(*this, IDC_NUMBER);
      number_edit_.Init(VS_RNRCANDTYP_H323TLN_FREI, 0, number_, &data_.domain.h323domid);
      limit_text(IDC_KEY, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNKEY_LEN, 17));
      limit_text(IDC_MINUTES, 4);
      char type[200] = {};
      const vs_h323dominfo_t& d = data_.domain;
      FrvGetStringFromBgtyp(type, sizeof type, d.bg.typ);
      char line[320];
      std::snprintf(line, sizeof line, "%s (F: %u/S: %u)  %s", type, d.bg.r, d.bg.e, frvh323::Field(d.name.h323domname).c_str());
      set_cur_sel(IDC_DOMAIN, ctl(IDC_DOMAIN).add_string(line));
      enable(IDC_DOMAIN, false);
      ui::ListControl& list = *ctl(IDC_LIST).list;
      while (list.column_count() > 0) list.delete_column(0);
      const std::pair<int, double> columns[] = {{IDS_COL_NUMBER, 2.5}, {IDS_COL_DOMAIN, 3.2}, {IDS_COL_BARRED, 1.5}, {IDS_COL_KEY, 1.75}};
      for (auto [id, factor] : columns) {
        const std::string heading = Text(id);
        list.insert_column(list.column_count(), {heading, ui::LVCFMT_CENTER, static_cast<int>(list.string_width(heading) * factor)});
      }
      initialised_ = true;
    }
    // Setting the texts raises EN_CHANGE for the number; filling_ keeps on_command from taking
    // that for typing.
    filling_ = true;
    update_data(false);
    filling_ = false;
    enable(IDC_MINUTES, monitor_ == 1);
    Rebuild();
    Buttons();
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  // Leaving needs at least one pending subscriber, and the entry still in the fields is checked
  // too, although it was not added: a malformed key holds the page until it is corrected or
  // emptied.
  bool on_kill_active() override {
    if (data_.pending.empty()) {
      frvh323::Message(*this, Module(), IDS_EMPTY_LIST, IDS_ERROR_CAPTION, ui::MB_OK);
      return false;
    }
    return update_data(true);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_PREFIX, prefix_);
    dx.text(IDC_NUMBER, number_);
    dx.text(IDC_NAME, name_);
    dx.text(IDC_KEY, key_);
    dx.text(IDC_MINUTES, minutes_);
    dx.check(IDC_BARRED, barred_);
    dx.check(IDC_MONITOR, monitor_);
    if (!dx.saving()) return;
    dx.max_chars(IDC_NUMBER, number_, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNRNR_LEN, 4));
    dx.max_chars(IDC_KEY, key_, 17);
    dx.max_chars(IDC_MINUTES, minutes_, 4);
    for (auto [id, text, field, width] :
         {std::tuple{IDC_NUMBER, &number_, work_.tlnrnr.tlnrnr, size_t{4}},
          {IDC_NAME, &name_, work_.name.h323tlnname, sizeof work_.name.h323tlnname}}) {
      if (!frvh323::Put(field, width, *text)) {
        dx.prepare(id);
        ui::message_box(handle(), frvh323::PutFault(*text, width), Text(IDS_INPUT_CAPTION), ui::MB_OK);
        dx.fail();
      }
    }
    // Remembered as the start of the next proposal; with a server that counts upwards, an entered
    // 30 leads to 31.
    last_ = work_.tlnrnr;
    if (!key_.empty()) {
      vs_macaddr_t key{};
      if (!FrvParseMacAddress(key_.c_str(), key)) {
        dx.prepare(IDC_KEY);
        frvh323::Message(*this, Module(), IDS_KEY_FORMAT, IDS_INPUT_CAPTION, ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
      work_.tlnkey = key;
    }
    work_.status.btzus = barred_ == 1 ? VS_BTZUS_GESPERRT : VS_BTZUS_NICHT_GESPERRT;
    work_.ttl = static_cast<vs_tristate_t>(monitor_);
    work_.ttlwert = Minutes(minutes_);
    // Propose replaces the whole of work_, so the domain is put in again before the record is
    // checked or listed.
    work_.h323dominfo = data_.domain;
  }
  bool on_command(int id, unsigned code) override {
    if (code == ui::BN_CLICKED) {
      if (id == IDC_NEW) {
        if (Propose()) {
          filling_ = true;
          update_data(false);
          filling_ = false;
        }
        return true;
      }
      if (id == IDC_ADD) {
        Add();
        return true;
      }
      if (id == IDC_REMOVE) {
        Remove();
        return true;
      }
      if (id == IDC_MONITOR) {
        enable(IDC_MINUTES, check_state(IDC_MONITOR) == 1);
        return true;
      }
    }
    // Only changes by the user may reach the number field's helper: before the setup it has not
    // been initialised, and while filling_ is set the page itself writes the text.
    if (id == IDC_NUMBER && code == ui::EN_CHANGE && initialised_ && !filling_) number_edit_.OnChange();
    if (id == IDC_NUMBER && code == ui::EN_KILLFOCUS) number_edit_.OnKillFocus();
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id == IDC_LIST && (n.code == ui::NM_CLICK || n.code == ui::LVN_ITEMCHANGED)) Buttons();
    return 0;
  }

 private:
  // A new proposal from the system, after the number last entered; the barred and monitoring
  // boxes keep what they show.
  bool Propose() {
    if (frvtools::telvo_version() < 6) return false;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
      vs_h323tlninfo_default_arg_t arg{VS_XLTGTYP_H323, data_.domain.bg.bgid, last_};
      Record* proposal = nullptr;
      check_call(session.as<telvo::ITelvo6>()->h323tlninfo_default(&arg, &proposal));
      if (!proposal) throw com::ComError(com::E_FAIL);
      work_ = *proposal;
      com::CoTaskMemFree(proposal);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    last_ = work_.tlnrnr;
    prefix_ = frvh323::Field(data_.domain.h323domprefixinfo.prefix.tlnrnr);
    number_ = frvh323::Field(work_.tlnrnr.tlnrnr);
    name_ = frvh323::Field(work_.name.h323tlnname);
    key_ = KeyText(work_.tlnkey);
    if (is_created()) {
      filling_ = true;
      set_text(IDC_PREFIX, prefix_);
      set_text(IDC_NUMBER, number_);
      set_text(IDC_NAME, name_);
      set_text(IDC_KEY, key_);
      filling_ = false;
      set_focus(IDC_NUMBER);
    }
    return true;
  }
  // Moves the focus before the message, 0 leaving it where it is, and returns false so that a
  // caller can return the call itself. The text for a full domain takes the limit as its argument.
  bool Refuse(int text, int focus_on) {
    if (focus_on) set_focus(focus_on);
    if (text == IDS_DOMAIN_FULL)
      ui::message_box(handle(), frvh323::Format(Text(text), {std::to_string(data_.limit)}), Text(IDS_INPUT_CAPTION), ui::MB_OK);
    else
      frvh323::Message(*this, Module(), text, IDS_INPUT_CAPTION, ui::MB_OK);
    return false;
  }
  // The fields, the limit and the pending list are checked before the server is asked. Of the
  // attempts 300, 21, 1000, a second 21, a listed key and a malformed key, only the first three
  // reach h323tlninfo_check. The pending records do not exist on the server yet, which is why
  // duplicates among them have to be found here.
  bool Add() {
    if (!update_data(true)) return false;
    // With a limit of 64 and 63 existing, the first Add sees 0 + 63 and passes; the second sees 1
    // + 63 and is refused.
    if (data_.pending.size() + data_.existing >= data_.limit) return Refuse(IDS_DOMAIN_FULL, IDC_NUMBER);
    for (const Record& r : data_.pending) {
      if (std::memcmp(r.tlnrnr.tlnrnr, work_.tlnrnr.tlnrnr, 4) == 0) return Refuse(IDS_NUMBER_LISTED, IDC_NUMBER);
      if (std::memcmp(&r.tlnkey, &work_.tlnkey, sizeof r.tlnkey) == 0) return Refuse(IDS_KEY_LISTED, IDC_KEY);
    }
    unsigned code = 0;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
      vs_h323tlninfo_check_arg_t arg{VS_H323TLNINFOCHECKCONTEXT_NEW, work_};
      vs_h323tlninfocheck_t* answer = nullptr;
      check_call(session.as<telvo::ITelvo6>()->h323tlninfo_check(&arg, &answer));
      code = answer ? answer->h323checkerrorcode : 0;
      com::CoTaskMemFree(answer);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    if (code == 4) return Refuse(IDS_BAD_NUMBER, IDC_NUMBER);
    if (code == 8) return Refuse(IDS_BAD_KEY, IDC_KEY);
    if (code != 0) return Refuse(IDS_BAD_PARAMETERS, 0);
    if (monitor_ == 1 && Minutes(minutes_) < 1) return Refuse(IDS_TTL, IDC_MINUTES);
    // Has to come before Propose, which overwrites work_ with the next candidate. If that proposal
    // fails, the record is still listed, so Add returns true.
    data_.pending.push_back(work_);
    Rebuild();
    Propose();
    Buttons();
    return true;
  }
  void Remove() {
    if (ui::message_box(handle(), Text(IDS_REMOVE), Text(IDS_REMOVE_CAPTION), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
      return;
    ui::ListControl& list = *ctl(IDC_LIST).list;
    // The search starts from the top after each deletion, because the rows below move up. With 40,
    // 41 and 42 listed and rows 0 and 2 selected, row 0 goes, 42 is then row 1 and goes too, and
    // 41 remains. Deleting the same index in pending and in the list keeps them in step.
    for (int row = list.next_selected(-1); row >= 0; row = list.next_selected(-1)) {
      data_.pending.erase(data_.pending.begin() + row);
      list.delete_item(row);
    }
    Buttons();
  }
  // The pending subscribers in number order; row i is entry i.
  void Rebuild() {
    // Compares by value, giving 21, 300, 1000, where plain text order would put 1000 first.
    // strnlen is needed because a number of four characters may have no terminating zero.
    std::stable_sort(data_.pending.begin(), data_.pending.end(), [](const Record& a, const Record& b) {
      return frvtools::LessHex4(std::string_view(a.tlnrnr.tlnrnr, strnlen(a.tlnrnr.tlnrnr, 4)),
                                std::string_view(b.tlnrnr.tlnrnr, strnlen(b.tlnrnr.tlnrnr, 4)));
    });
    ui::ListControl& list = *ctl(IDC_LIST).list;
    // This drops the selection too, so the callers run Buttons afterwards.
    list.delete_all();
    for (const Record& r : data_.pending) {
      ui::ListRow row;
      row.texts = {frvh323::Field(data_.domain.h323domprefixinfo.prefix.tlnrnr) + "-" + frvh323::Field(r.tlnrnr.tlnrnr),
                   frvh323::Field(data_.domain.name.h323domname), r.status.btzus == VS_BTZUS_GESPERRT ? "X" : "",
                   KeyText(r.tlnkey)};
      list.insert_item(list.count(), std::move(row));
    }
  }
  void Buttons() {
    const ui::ListControl& list = *ctl(IDC_LIST).list;
    enable(IDC_REMOVE, list.count() > 0 && list.next_selected(-1) >= 0);
    const unsigned most = frvtools::telvo_version() <= 5 ? 64u : frvh323::Limit(VS_SYSPARAM_MAX_H323TLN_ANZ, 512);
    enable(IDC_NEW, static_cast<unsigned>(list.count()) < most);
  }

  WizardData& data_;
  Record work_{};
  vs_tlnrnr_t last_{};
  std::string prefix_, number_, name_, key_, minutes_;
  int barred_ = 0, monitor_ = 0;
  CACEdit number_edit_;
  bool initialised_ = false;
  bool filling_ = false;  // the page itself is setting the texts
};

class CH323TlnWizSheet : public Ferovan::WizardSheet {
 public:
  explicit CH323TlnWizSheet(const vs_h323dominfo_t& domain) : WizardSheet(Text(IDS_CAPTION)) {
    set_wizard_pictures(Module(), IDB_WATERMARK, IDB_HEADER);
    set_help_button(false);
    data_.domain = domain;
    bool fatal = false;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
      unsigned* limit = nullptr;
      check_call(session.telvo()->sysparam_get(VS_SYSPARAM_MAX_H323TLN_ANZ, &limit));
      data_.limit = limit ? *limit : 0;
      com::CoTaskMemFree(limit);
      auto t6 = session.as<telvo::ITelvo6>();
      vs_h323tlnsearchfilter_t filter{VS_H323TLNSEARCH_DOMAIN, domain.h323domid};
      vs_cookie_t* cursor = nullptr;
      check_call(t6->h323tlnsearch_begin(&filter, &cursor));
      vs_cookie_t current = cursor ? *cursor : vs_cookie_t{};
      // The bytes of a cookie are a block of their own, and current only points to the latest one.
      // The blocks are collected and freed after the search, so none is freed while a call still
      // uses it.
      std::vector<char*> blocks;
      if (cursor) blocks.push_back(cursor->cookie.cookie_val);
      com::CoTaskMemFree(cursor);
      HRESULT hr = com::S_OK;
      // Goes on until an empty batch: 63 existing subscribers may come as one batch of 63 and then
      // one of 0.
      for (;;) {
        vs_h323tlnsearch_next_arg_t arg{current, data_.limit ? data_.limit : 1};
        vs_h323tlnsearchinfolistinfo_t* batch = nullptr;
        hr = t6->h323tlnsearch_next(&arg, &batch);
        if (com::FAILED(hr) || !batch) break;
        const u_int got = batch->h323tlninfolist.vs_h323tlninfolist_t_len;
        data_.existing += got;
        current = batch->cookie;
        blocks.push_back(batch->cookie.cookie.cookie_val);
        com::CoTaskMemFree(batch->h323tlninfolist.vs_h323tlninfolist_t_val);
        com::CoTaskMemFree(batch);
        if (got == 0) break;
      }
      if (com::SUCCEEDED(hr)) {
        vs_bool_t* ended = nullptr;
        hr = t6->h323tlnsearch_end(current, &ended);
        com::CoTaskMemFree(ended);
      }
      // Freed before check_call, which throws on a failed hr and would skip the loop.
      for (char* b : blocks) com::CoTaskMemFree(b);
      check_call(hr);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      fatal = true;
    }
    // A limit of 0, also used when the call returns no value, counts as full.
    if (data_.existing >= data_.limit) fatal = true;
    if (fatal) {
      add_page(ui::make_page_handle(std::make_unique<frvh323::ExteriorPage>(Module(), IDD_FATAL, 0, Text(IDS_CAPTION)), {}));
    } else {
      add_page(ui::make_page_handle(std::make_unique<frvh323::ExteriorPage>(Module(), IDD_WELCOME, ui::PSWIZB_NEXT, Text(IDS_CAPTION)), {}));
      add_page(ui::make_page_handle(std::make_unique<CH323TlnWizAllgPage>(data_), {}));
      add_page(std::make_shared<Ferovan::WizardFinishPage<CH323TlnWizSheet>>(*this, Module(), IDD_COMPLETION, 238,
                                                                              Text(IDS_CAPTION)));
    }
  }
  const std::vector<Record>& pending() const { return data_.pending; }

 protected:
  // Finish creates the pending subscribers in list order, each once. A subscriber whose create
  // fails is shown and dropped while others were created; when none could be created the
  // wizard stays, so nothing is reported as made.
  bool Create() override {
    frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
    auto t6 = session.as<telvo::ITelvo6>();
    std::vector<Record> made;
    std::vector<Record> failed;
    for (Record& r : data_.pending) {
      if (HasId(r)) {
        made.push_back(r);
        continue;
      }
      try {
        Record* answer = nullptr;
        // The server's record is kept instead of r, since it carries the new id. A failure arrives
        // as a ComError, so the loop goes on with the next subscriber.
        made.push_back(frvtools::take_block(t6->h323tln_create(&r, &answer), answer, com::E_FAIL));
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        failed.push_back(r);
      }
    }
    session.end();
    // With 21, 22, 23 and the second refused, 21 and 23 stay in pending and the result is true. A
    // lone refused record gives false with pending unchanged, so the next Finish tries it again.
    if (made.empty() && !failed.empty()) return false;
    data_.pending = made;
    return true;
  }

 private:
  WizardData data_;
};

class CH323TlnWizard final : public com::ComObject<CH323TlnWizard, Ferovan::IFrvH323TlnWizard>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvH323TlnWizard>(this)}, riid, ppv);
  }

  // S_OK when the wizard ended with Finish, else S_FALSE.
  HRESULT DoModal(Ferovan::HWND, const vs_h323dominfo_t* domain) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      // The sheet is built on the first call; a later call runs it again with its pending list and
      // ignores domain, which may then be null.
      if (!sheet_) {
        if (!domain) return com::E_POINTER;
        sheet_ = std::make_unique<CH323TlnWizSheet>(*domain);
      }
      return sheet_->Run(0);
    });
  }
  // Hands out a copy in a block the caller frees with CoTaskMemFree; with nothing pending the
  // result is S_OK, null and 0. It is meant to follow a DoModal that returned S_OK, because
  // pending holds the server's records only once Create has succeeded.
  HRESULT GetData(Record** out, uint32_t* count) override {
    if (!out || !count) return com::E_POINTER;
    *out = nullptr;
    *count = 0;
    if (!sheet_ || sheet_->pending().empty()) return com::S_OK;
    const auto& pending = sheet_->pending();
    auto* block = static_cast<Record*>(com::CoTaskMemAlloc(sizeof(Record) * pending.size()));
    if (!block) return com::E_OUTOFMEMORY;
    std::memcpy(static_cast<void*>(block), pending.data(), sizeof(Record) * pending.size());
    *out = block;
    *count = static_cast<uint32_t>(pending.size());
    return com::S_OK;
  }

 private:
  std::unique_ptr<CH323TlnWizSheet> sheet_;
};

}  // namespace

HRESULT CreateH323TlnWizard(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CH323TlnWizard::create_instance(outer, riid, ppv);
}

}  // namespace frvgkmemberassist
