// The handset wizard: welcome, the configuration page on which the user creates handsets one
// after the other ("Configure"), and completion. Each handset created is listed on the page,
// stored in the portable-part folder's container and announced to the folder at once.
#include <algorithm>
#include <cstring>
#include <memory>

#include "ferovan/guards.h"
#include "ferovan/wizard.h"
#include "folders.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo_for.h"
#include "frvtools/validators.h"
#include "ferovan/folder_interfaces.h"
#include "platform/shell/constants.h"
#include "radio.h"
#include "records.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvradio {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_OK;

namespace {

// Runs a wizard whose middle page does the work. That page keeps in default_ the handset the
// service proposes for the chosen type and module; Configure lays the typed number, name and IPEI
// over a copy, has the service create it, and then refreshes modules and proposal for the next
// one. A change of type reloads the modules and then the proposal, a change of module just the
// proposal. version_ decides which lists and controls the page offers, while the records are
// converted where the service lacks ITelvo3.
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

std::string type_text(vs_egtyp_t type) {
  // 200 characters and a terminator. Zeroed first, so a type for which nothing is written gives an
  // empty text.
  char buffer[201] = {};
  FrvGetStringFromEgtyp(buffer, sizeof buffer, type);
  return buffer;
}

// strncpy into a fixed field: a shorter text is padded with zeros.
void put_fixed(char* field, size_t width, const std::string& text) {
  // A text as long as the field fills it without a closing zero, and a longer one is cut. Readers
  // must therefore bound the length, as PrepareDefault does with strnlen.
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// The sheet: the folder that receives the notifications (may be null).
class CPpWizSheet : public ui::PropertySheet {
 public:
  CPpWizSheet(std::string caption, com::IUnknown* folder) : PropertySheet(std::move(caption), true) {
    // attach takes over a reference without adding one, so it is added here; the caller keeps its
    // own.
    if (folder) folder->AddRef();
    folder_ = ComPtr<com::IUnknown>::attach(folder);
    set_wizard_pictures(own(), IDB_PP_WATERMARK, IDB_PP_HEADER);
  }
  // Borrowed: the sheet keeps the reference, and the result is null if no folder was given.
  com::IUnknown* folder() const { return folder_.get(); }

 private:
  ComPtr<com::IUnknown> folder_;
};

class CPpWizWelcomePage : public Ferovan::WizardTitlePage {
 public:
  CPpWizWelcomePage() : WizardTitlePage(own(), IDD_PP_WELCOME, IDC_PP_TITLE, ui::PSWIZB_NEXT) {}
};

class CPpWizCompletionPage : public Ferovan::WizardTitlePage {
 public:
  CPpWizCompletionPage() : WizardTitlePage(own(), IDD_PP_COMPLETION, IDC_PP_TITLE, ui::PSWIZB_FINISH) {}
};

class CPpWizMainPage : public ui::PropertyPage {
 public:
  CPpWizMainPage() : PropertyPage(own(), IDD_PP_MAIN) {
    set_header(ui::load_string(own(), IDS_PP_MAIN_TITLE), ui::load_string(own(), IDS_PP_MAIN_SUBTITLE));
  }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    try {
      version_ = frvtools::telvo_version();
    } catch (const ComError&) {
      // Without an answer the page still opens, treated as the oldest version: a fixed type list
      // and no module choice.
      version_ = 1;
    }
    // The order counts: FillModules asks for the modules of the selected type, and PrepareDefault
    // below needs both the type and the module.
    FillTypes();
    set_cur_sel(IDC_PP_TYPE, 0);
    FillModules();
    ui::ListControl& list = *ctl(IDC_PP_LIST).list;
    const std::pair<int, const char*> columns[] = {
        {IDS_CALL_NO, "XXX 1234"}, {IDS_TERMINAL_NO, "91029391012311"}, {IDS_FSA, "XXX 9/9/9"}, {IDS_NAME, "Hannelore K."}};
    for (const auto& [title, sample] : columns) {
      ui::ListColumn c;
      c.text = ui::load_string(title);
      // The column is as wide as a typical entry in the list's own font, plus 12 for spacing.
      c.width = list.string_width(sample) + 12;
      list.insert_column(list.column_count(), c);
    }
    call_number_.Attach(*this, IDC_PP_CALL_NUMBER);
    call_number_.Init(VS_RNRCANDTYP_TLN_FREI, 0, std::string(), nullptr);
    // Set after Init, so on_command does not pass a change to the completion before it is ready.
    attached_ = true;
    limit_text(IDC_PP_NAME, 16);
    accept_only(IDC_PP_IPEI, "0123456789*");  // as FilterIpeiText keeps
    // FillModules returns at once for these versions, so the combo would stay empty.
    if (version_ < 12) {
      show(IDC_PP_MODULE_LABEL, false);
      show(IDC_PP_MODULE, false);
    }
    // Runs with attached_ set but ready_ not: the default number reaches the completion, while the
    // page's other commands are still held back.
    PrepareDefault(true);
    ready_ = true;
    // By the usual dialog convention, false says that the focus was already placed, here on the
    // IPEI edit by PrepareDefault.
    return false;
  }

  bool on_set_active() override {
    // Next is missing here; Configure offers it once a handset has been created.
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK);
    return true;
  }
  // Leaving the page keeps nothing that was typed and not configured.
  bool on_kill_active() override { return true; }

  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_PP_IPEI, ipei_);
    dx.text(IDC_PP_CALL_NUMBER, call_number_text_);
    dx.text(IDC_PP_NAME, name_);
    dx.prepare(IDC_PP_IPEI);
    // Whether an empty IPEI passes depends on the flag that FillTypes sets from version 3 on.
    FRV_DDV_ipei(&dx, ipei_, empty_ipei_allowed_);
  }

  bool on_command(int id, unsigned code) override {
    // The completion follows every change of the call number, the default's one included.
    if (id == IDC_PP_CALL_NUMBER && code == ui::EN_CHANGE && attached_) {
      call_number_.OnChange();
      // A number put in by the page (the default's) opens no list while the focus is elsewhere.
      if (focus() != IDC_PP_CALL_NUMBER) call_number_.OnKillFocus();
    }
    // Stands after the call number's handling on purpose, because the number put in during
    // initialisation must still get through to the completion.
    if (!ready_) return false;
    if (id == IDC_PP_CONFIGURE && code == ui::BN_CLICKED) {
      Configure();
    } else if (id == IDC_PP_TYPE && code == ui::CBN_SELCHANGE) {
      // The modules depend on the type and the default on both, so they are renewed in this order.
      FillModules();
      PrepareDefault(false);
    } else if (id == IDC_PP_MODULE && code == ui::CBN_SELCHANGE) {
      PrepareDefault(false);
    } else if (id == IDC_PP_IPEI && code == ui::EN_UPDATE) {
      // EN_UPDATE comes before the edit redraws, so a rejected character is removed before it is
      // seen.
      frvtools::FilterIpeiText(*this, id);
    } else if ((id == IDC_PP_IPEI || id == IDC_PP_CALL_NUMBER) && code == ui::EN_CHANGE) {
      UpdateConfigure();
    }
    return false;
  }

 private:
  // The cast holds because RunHandsetWizard adds this page to a CPpWizSheet and to no other sheet.
  CPpWizSheet& wizard() { return static_cast<CPpWizSheet&>(*sheet()); }

  vs_egtyp_t SelectedType() const {
    const int at = cur_sel(IDC_PP_TYPE);
    const auto& items = ctl(IDC_PP_TYPE).items;
    if (at < 0 || static_cast<size_t>(at) >= items.size()) return static_cast<vs_egtyp_t>(0);
    // The type is recovered from the displayed text, so the texts that type_text puts into the
    // combo must convert back to the same type. Without a selection the result is 0.
    return FrvGetEgtypFromString(items[static_cast<size_t>(at)].text.c_str());
  }

  void FillTypes() {
    auto& types = ctl(IDC_PP_TYPE);
    // Versions 1 and 2 get a fixed list, with QZ42 added for version 2 alone, and an IPEI stays
    // mandatory.
    if (version_ < 3) {
      for (vs_egtyp_t t : {VS_EGTYP_PP_STIMULUS, VS_EGTYP_PP_GAP, VS_EGTYP_PP_CAP}) types.add_string(type_text(t));
      if (version_ == 2) types.add_string(type_text(VS_EGTYP_PP_QZ42));
      return;
    }
    // Set ahead of the service call, so it holds even if the type list cannot be read.
    empty_ipei_allowed_ = true;
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      vs_egtyplist_t* list = nullptr;
      const HRESULT hr = session.as<telvo::ITelvo3>()->egtyplist_get_cand2(vs_id_t{}, 0, 1, &list);
      // The guard takes the list before hr is checked, so the memory is freed even when check_call
      // throws.
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_egtyplist_t> guard(list);
      frvtools::check_call(hr);
      for (u_int i = 0; list && i < list->vs_egtyplist_t_len; ++i) types.add_string(type_text(list->vs_egtyplist_t_val[i]));
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
    }
  }

  // The modules that can carry the chosen type (interface version 12 and later); a failure is
  // shown and leaves the list empty.
  void FillModules() {
    if (version_ < 12) return;
    // modules_ and the combo are emptied and filled together, because the combo's index is later
    // used to look up the module.
    modules_.clear();
    ctl(IDC_PP_MODULE).reset_content();
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session(0, telvo::ITelvo12::iid);
      vs_egbglist_get_cand_arg_t arg{};
      arg.kontext = 16;
      arg.egtyp = SelectedType();
      vs_egbglist_t* list = nullptr;
      const HRESULT hr = session.as<telvo::ITelvo12>()->egbglist_get_cand(&arg, &list);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_egbglist_t> guard(list);
      frvtools::check_call(hr);
      for (u_int i = 0; list && i < list->vs_egbglist_t_len; ++i) {
        const vs_egbginfo_t& m = list->vs_egbglist_t_val[i];
        modules_.push_back(m);
        char kind[201] = {};
        FrvGetStringFromBgtyp(kind, sizeof kind, m.bgtyp);
        char text[300];
        // Module 1/2 appears as "1/2 (kind)". With two ten-digit numbers and a kind of 200
        // characters this takes 224 characters and a terminator, which fits.
        std::snprintf(text, sizeof text, "%u/%u (%s)", m.r, m.e, kind);
        ctl(IDC_PP_MODULE).add_string(text);
      }
      if (!modules_.empty()) set_cur_sel(IDC_PP_MODULE, 0);
      session.end();
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
    }
  }

  // The service's default handset for the chosen type and module; with `clear` the IPEI edit
  // is emptied and focused and the call-number edit takes the default's number.
  void PrepareDefault(bool clear) {
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session(120000);
      // Stays zero, meaning no particular module, for versions below 12 and when no module is
      // selected.
      vs_id_t module{};
      const int at = cur_sel(IDC_PP_MODULE);
      if (version_ >= 12 && at >= 0 && static_cast<size_t>(at) < modules_.size())
        module = modules_[static_cast<size_t>(at)].bgid;
      const vs_egtyp_t type = SelectedType();
      ComPtr<telvo::ITelvo3> t3;
      if (frvtools::TelvoFor(session.telvo(), &t3) == S_OK) {
        vs_eginfo2_t* a = nullptr;
        default_ = frvtools::take_block(t3->eg_default2(module, 0, type, &a), a);
      } else {
        vs_eginfo_t* a = nullptr;
        // The older call delivers the older record, which is brought to the page's layout in two
        // steps: first to vs_eginfo3_t, then to vs_eginfo2_t.
        const vs_eginfo3_t three = [&] {
          vs_eginfo3_t t{};
          frvhardware::EgInfo3FromEgInfo(frvtools::take_block(session.telvo()->eg_default(module, 0, type, &a), a), t);
          return t;
        }();
        default_ = frvhardware::EgInfo2FromEgInfo3(three);
        // Both flag values must be set after the assignment above, which replaces the whole of
        // default_.
        platform_dect_flags(default_) = 7;
        default_.flags = 0xFBFF;
      }
      if (clear) {
        set_text(IDC_PP_IPEI, "");
        // The focus moves before the number is set, so that on_command finds it away from the
        // number edit and closes the completion's list.
        set_focus(IDC_PP_IPEI);
        // A four-digit number fills the field without a terminator, hence the bounded length.
        set_text(IDC_PP_CALL_NUMBER, std::string(default_.rnr.tlnrnr, strnlen(default_.rnr.tlnrnr, 4)));
      }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
      // Cleared so that the proposal for a previously chosen type cannot be used for the new one.
      default_ = vs_eginfo2_t{};
    }
    // Reached after success and failure alike, since the kind of handset decides whether an IPEI
    // is required.
    UpdateConfigure();
  }

  static uint32_t& platform_dect_flags(vs_eginfo2_t& r) { return r.eginfodect2.flags; }

  void UpdateConfigure() {
    // From version 6 on the number must also be valid for the completion; before that any text
    // will do. Example for version 12: a valid number with an empty IPEI enables the button for a
    // GAP handset but not for QZ42.
    const bool number = !text(IDC_PP_CALL_NUMBER).empty() && (version_ < 6 || call_number_.IsValid());
    const bool identity =
        !text(IDC_PP_IPEI).empty() || (empty_ipei_allowed_ && default_.egtyp != VS_EGTYP_PP_QZ42);
    enable(IDC_PP_CONFIGURE, number && identity);
  }

  void Configure() {
    // Fills the text members from the edits and checks the IPEI; if it is refused, nothing is
    // sent.
    if (!update_data(true)) return;
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session;
      // Stays null if there is no folder or it lacks this interface. The handset is then created
      // and stored without being announced.
      ComPtr<Ferovan::IFrvShellChangeNotify> notify;
      if (wizard().folder())
        wizard().folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
      // The typed values go into a copy, so default_ remains the service's proposal if the
      // creation fails.
      vs_eginfo2_t record = default_;
      put_fixed(record.rnr.tlnrnr, sizeof record.rnr.tlnrnr, call_number_text_);
      put_fixed(record.username.tlnname, sizeof record.username.tlnname, name_);
      // The typed number is used twice: as the handset's own and as its clip number.
      put_fixed(record.clip.tlnrnr, sizeof record.clip.tlnrnr, call_number_text_);
      put_fixed(record.eginfodect2.ipui.ipui, sizeof record.eginfodect2.ipui.ipui, ipei_);
      vs_eginfo5_t made{};
      ComPtr<telvo::ITelvo3> t3;
      if (frvtools::TelvoFor(session.telvo(), &t3) == S_OK) {
        vs_eginfo2_t* a = nullptr;
        made = HandsetFromRecord(frvtools::take_block(t3->eg_create2(&record, &a), a));
      } else {
        vs_eginfo3_t three{};
        // The older call takes the older record, so the conversion of PrepareDefault is made in
        // the opposite direction.
        frvhardware::CopyEgInfoRecord(record, three);
        vs_eginfo_t old = frvhardware::EgInfoFromEgInfo3(three);
        vs_eginfo_t* a = nullptr;
        made = HandsetFromRecord(frvtools::take_block(session.telvo()->eg_create(&old, &a), a));
      }
      // The folder lists the handset as the system stored it: its subscription state is the
      // system's, not the proposal's (an offline system has no subscribed handset), as the
      // folder shows once read again.
      if (t3) {
        vs_eginfo2_t* stored = nullptr;
        // A failed read is tolerated: the handset exists by now, and it keeps the state that the
        // creation returned.
        if (t3->eginfo2_get(made.egid, &stored) == S_OK && stored) made.eginfodect2.ppstate = stored->eginfodect2.ppstate;
        // Called without a test, as CoTaskMemFree accepts null.
        com::CoTaskMemFree(stored);
      }
      ui::ListControl& list = *ctl(IDC_PP_LIST).list;
      ui::ListRow row;
      char rea[201] = {};
      FrvGetStringFromRea(rea, sizeof rea, made.rea);
      // The texts must follow the order of the columns inserted in on_init_dialog. Inserting at 0
      // puts the newest handset on top.
      row.texts = {call_number_text_, ipei_, rea, name_};
      list.insert_item(0, row);
      // Stored before the notice goes out, so a folder that reacts at once can already find the
      // handset.
      StorePortablePart(made);
      if (notify) {
        LPITEMIDLIST item = MakeItem(kPortablePartTag, KeyOfId(made.egid));
        if (item) {
          notify->OnChange(static_cast<int32_t>(platform::shell::SHCNE_CREATE), item, nullptr);
          // The item still belongs to this method after OnChange and is released here.
          Ferovan::ShellFree(item);
        }
      }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
      return;
    } catch (com::HRESULT hr) {
      // A plain HRESULT may be thrown too; it is wrapped so that both kinds are reported alike.
      // Returning leaves the typed values and the buttons as they were.
      FrvReportError(handle(), ComError(hr));
      return;
    }
    // The new handset may have used up a number or a place on a module, so both are read afresh
    // before the edits are prepared for the next one.
    FillModules();
    PrepareDefault(true);
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  }

  unsigned long version_ = 1;
  bool empty_ipei_allowed_ = false;
  // attached_ lets call number changes through to the completion; ready_ releases the page's other
  // commands once initialisation is complete.
  bool ready_ = false, attached_ = false;
  std::vector<vs_egbginfo_t> modules_;
  vs_eginfo2_t default_{};
  std::string ipei_, call_number_text_, name_;
  CACEdit call_number_;
};

}  // namespace

HRESULT RunHandsetWizard(ui::Handle owner, com::IUnknown* folder, LPCITEMIDLIST) {
  // Must come before the caption is loaded, because that load_string call names no module.
  ui::ModuleScope scope(module_resources());
  CPpWizSheet sheet(ui::load_string(IDS_PP_WIZARD), folder);
  sheet.add_page(ui::make_page_handle(std::make_unique<CPpWizWelcomePage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CPpWizMainPage>(), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CPpWizCompletionPage>(), {}));
  sheet.do_modal(owner);
  // The result does not tell whether a handset was created or how the wizard was closed.
  return S_OK;
}

}  // namespace frvradio
