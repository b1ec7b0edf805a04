// The provider wizard: a new SIP trunk or SIP tie line from the service's default record, the
// general data, the codecs, one seizure and one backward seizure code and the trunk type. Finish
// creates the provider and then writes its codecs; once the provider exists, a Finish repeated
// after a failed codec write only writes the codecs again, so one provider is created however
// often Finish is pressed.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "candidates.h"
#include "codec_page.h"
#include "ferovan/wizard.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/system.h"
#include "sheet_pages.h"
#include "sheets.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvprovider {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

// Leads the user through pages that edit one ProviderRecord held by the sheet, next to the codecs.
// Leaving the welcome page loads both from the service through FetchDefaults; the general, seizure
// and trunk type pages read the record when they are initialised and write it back when they are
// left; Finish ends in Create. Service calls go to the newest interface the session offers, t15,
// then t11, then t10, with the record narrowed for the older ones and their answers widened again.
// The pages after the first therefore rely on the defaults having been fetched.
constexpr uint32_t kContextSip = 5;
constexpr uint32_t kNewContext = 1;

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }

class ProWizSheet final : public Ferovan::WizardSheet {
 public:
  explicit ProWizSheet(bool tie_line);

  // Starts zeroed, and a selection of 0 tells the welcome page that the defaults are still to be
  // fetched. No page may put selection back to 0 once the user has typed something.
  ProviderRecord record{};
  // With t11 the table is the part in use, without it the single info; FetchDefaults and Create
  // make the same choice.
  CodecData codecs;
  bool tie;
  unsigned version = 1;
  bool made = false;  // the provider exists: `record` is the one the service returned

  // False means that the error was already shown and that record is unchanged.
  bool FetchDefaults();

 protected:
  // Finish: the provider (once) and then its codecs, in one session. A failure is shown and
  // keeps the completion page.
  bool Create() override;
};

// The counts follow the codes: an empty code is not created.
void CountRules(ProviderRecord& r) {
  // A count is lowered here but never raised: an empty first code gives 0, while a code such as
  // "9" leaves the count that the service's default brought. Callers therefore pass a copy. If the
  // 0 reached the sheet's record, a code typed later after going back would still be sent with a
  // count of 0.
  if (FieldText(r.arrbelkz[0].tlnrnr, 4).empty()) r.anzbelkz = 0;
  if (FieldText(r.arrrbelkz[0].tlnrnr, 4).empty()) r.anzrbelkz = 0;
}

class WizPage : public Ferovan::WizardStep<ProWizSheet> {
 public:
  WizPage(ProWizSheet& w, int template_id, int title = 0, int subtitle = 0)
      : WizardStep(w, Res(), template_id, title, subtitle) {}
};

class WelcomePage final : public WizPage {
 public:
  explicit WelcomePage(ProWizSheet& w) : WizPage(w, w.tie ? IDD_WIZ_WELCOME_TIE : IDD_WIZ_WELCOME_TRUNK) {}

 protected:
  bool on_set_active() override {
    set_font(IDC_WIZ_TITLE, ui::FontHint::Title);
    if (sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    return true;
  }
  int on_wizard_next() override {
    // Going back to this page and on again does not fetch a second time once selection is set, so
    // what was entered on the later pages survives. After a failed fetch, -1 keeps the welcome
    // page, and the next press tries again.
    if (wiz_.record.selection == 0 && !wiz_.FetchDefaults()) return -1;
    return PropertyPage::on_wizard_next();
  }
};

class GeneralStep final : public WizPage {
 public:
  explicit GeneralStep(ProWizSheet& w)
      : WizPage(w, IDD_WIZ_GENERAL, IDS_GENERAL, w.tie ? IDS_GENERAL_TIE_SUBTITLE : IDS_GENERAL_TRUNK_SUBTITLE) {}

 protected:
  bool on_init_dialog() override {
    const ProviderRecord& r = wiz_.record;
    name_ = FieldText(r.name.sipprovidername, 32);
    domain_ = FieldText(r.domain.domainname, 32);
    proxy_ = FieldText(r.proxyserver.servername, 32);
    stun_ = FieldText(r.stunserver.servername, 32);
    proxy_port_ = r.proxyserverport;
    stun_port_ = r.stunserverport;
    timeout_ = r.timeout;
    for (int id : {IDC_NAME, IDC_DOMAIN, IDC_PROXY, IDC_STUN}) limit_text(id, 32);
    // These limits count characters: five fit the highest port, 65535, and three a timeout up to
    // 999.
    limit_text(IDC_PROXY_PORT, 5);
    limit_text(IDC_STUN_PORT, 5);
    limit_text(IDC_TIMEOUT, 3);
    // A tie line is offered the explicit selection only if its record already has it. With
    // selection 2, a tie line lists the implicit entry alone, while a trunk lists both.
    if (!(wiz_.tie && r.selection != 1)) ctl(IDC_SELECTION).add_string(ui::load_string(Res(), IDS_SELECTION_EXPLICIT));
    ctl(IDC_SELECTION).add_string(ui::load_string(Res(), IDS_SELECTION_IMPLICIT));
    // The entry is looked up by its text because its position depends on whether the explicit one
    // was added. Any selection other than 1 shows as implicit.
    set_cur_sel(IDC_SELECTION, ctl(IDC_SELECTION).find_string_exact(
                                   ui::load_string(Res(), r.selection == 1 ? IDS_SELECTION_EXPLICIT : IDS_SELECTION_IMPLICIT)));
    FillBoardCombo(*this, IDC_BOARD, r.bg.bgid);
    // Hidden fields still take part in the data exchange, so the STUN and timeout values of the
    // default record pass through a tie line's page.
    if (wiz_.tie)
      for (int id : {IDC_STUN_LABEL, IDC_STUN, IDC_STUN_PORT_LABEL, IDC_STUN_PORT, IDC_TIMEOUT_LABEL, IDC_TIMEOUT,
                     IDC_TIMEOUT_UNIT})
        show(id, false);
    return PropertyPage::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_NAME, name_);
    dx.text(IDC_DOMAIN, domain_);
    dx.text(IDC_PROXY, proxy_);
    NumberField(dx, IDC_PROXY_PORT, proxy_port_, 0, 0, false);
    dx.text(IDC_STUN, stun_);
    NumberField(dx, IDC_STUN_PORT, stun_port_, 0, 0, false);
    NumberField(dx, IDC_TIMEOUT, timeout_, 0, 0, false);
  }
  // The record takes the page's values whatever the exchange found.
  bool on_kill_active() override {
    // The result is held back until the end: false keeps the page, but the fields are stored all
    // the same.
    const bool ok = update_data(true);
    ProviderRecord& r = wiz_.record;
    PutField(r.name.sipprovidername, 32, name_);
    PutField(r.domain.domainname, 32, domain_);
    PutField(r.proxyserver.servername, 32, proxy_);
    PutField(r.stunserver.servername, 32, stun_);
    r.proxyserverport = proxy_port_;
    r.stunserverport = stun_port_;
    r.timeout = timeout_;
    // With nothing chosen the text is empty and matches neither string, so the record keeps its
    // selection and cannot fall back to the 0 that would make the welcome page fetch again.
    const std::string chosen = cur_sel(IDC_SELECTION) >= 0 ? text(IDC_SELECTION) : std::string();
    if (chosen == ui::load_string(Res(), IDS_SELECTION_EXPLICIT)) r.selection = static_cast<vs_sipaccountselection_t>(1);
    else if (chosen == ui::load_string(Res(), IDS_SELECTION_IMPLICIT)) r.selection = static_cast<vs_sipaccountselection_t>(2);
    // Without a board chosen the record keeps the service's default board.
    const int board = cur_sel(IDC_BOARD);
    if (board >= 0 && static_cast<size_t>(board) < SipBoards().size()) {
      // The combo's index is used directly in SipBoards(), so both must have the same order. Board
      // and address are taken from the same entry to keep the two in step.
      r.bg = SipBoards()[static_cast<size_t>(board)].bg;
      std::memcpy(r.ipaddr.ipaddr, SipBoards()[static_cast<size_t>(board)].ipaddr, 16);
    }
    return ok;
  }

 private:
  std::string name_, domain_, proxy_, stun_;
  uint32_t proxy_port_ = 0, stun_port_ = 0, timeout_ = 0;
};

class SeizureStep final : public WizPage {
 public:
  explicit SeizureStep(ProWizSheet& w) : WizPage(w, IDD_WIZ_SEIZURE, IDS_SEIZURE_TITLE, IDS_SEIZURE_SUBTITLE) {}

 protected:
  bool on_init_dialog() override {
    // The wizard edits the first entry of each code array and leaves the rest as the service
    // delivered them.
    code_ = FieldText(wiz_.record.arrbelkz[0].tlnrnr, 4);
    back_ = FieldText(wiz_.record.arrrbelkz[0].tlnrnr, 4);
    limit_text(IDC_BELKZ_CODE, 4);
    limit_text(IDC_RBELKZ_CODE, 4);
    // Set before the base call, so that a change notice raised while the edits are being filled
    // already has the right text to compare with.
    shown_ = code_;
    return PropertyPage::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_BELKZ_CODE, code_);
    dx.text(IDC_RBELKZ_CODE, back_);
  }
  // The backward seizure code rests on the new provider's own seizure code: while it is the same
  // code it follows what is typed there; once it differs it is the user's and stays.
  bool on_command(int id, unsigned code) override {
    if (id != IDC_BELKZ_CODE || code != ui::EN_CHANGE) return false;
    std::string now = text(IDC_BELKZ_CODE);
    // Example: both edits hold "9" and the user types a 0. The backward code still equals shown_,
    // "9", so it becomes "90" as well. Had it been changed to "8", it would not match and would
    // stay. The comparison must come before shown_ takes the new text.
    if (text(IDC_RBELKZ_CODE) == shown_) set_text(IDC_RBELKZ_CODE, now);
    shown_ = std::move(now);
    return true;
  }
  bool on_kill_active() override {
    // Unlike the general page, a failed exchange stores nothing here.
    if (!update_data(true)) return false;
    PutField(wiz_.record.arrbelkz[0].tlnrnr, 4, code_);
    PutField(wiz_.record.arrrbelkz[0].tlnrnr, 4, back_);
    return true;
  }

 private:
  std::string code_, back_;
  std::string shown_;  // the seizure code before the last change
};

class TrunkTypeStep final : public WizPage {
 public:
  explicit TrunkTypeStep(ProWizSheet& w) : WizPage(w, IDD_WIZ_TRUNK_TYPE, IDS_TRUNK_TYPE_TITLE, IDS_TRUNK_TYPE_SUBTITLE) {}

 protected:
  bool on_init_dialog() override {
    const ProviderRecord& r = wiz_.record;
    authentication_ = r.authentication ? 1 : 0;
    registration_ = r.registration ? 1 : 0;
    max_registrations_ = r.maxregistrations;
    FillTrunkTypeCombo(*this, IDC_TRUNK_TYPE, r.trunktype);
    // The type was settled by FetchDefaults, so the combo merely displays it; Apply still reads it
    // back from there.
    enable(IDC_TRUNK_TYPE, false);
    FillUaModeCombo(*this, IDC_UA_MODE, wiz_.tie ? 1 : 0, r.uamode);
    FillDdiTypeCombo(*this, IDC_DDI_TYPE, wiz_.tie ? 1 : 0, r.dditype);
    // Authentication and UA mode can be changed for a tie line only; the DDI type stays open for
    // both kinds.
    enable(IDC_AUTHENTICATION, wiz_.tie);
    enable(IDC_UA_MODE, wiz_.tie);
    enable(IDC_UA_MODE_LABEL, wiz_.tie);
    // Hidden but still exchanged, so the default's registration values return to the record
    // unchanged.
    for (int id : {IDC_REGISTRATION, IDC_MAX_REG_LABEL, IDC_MAX_REG}) show(id, false);
    return PropertyPage::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(IDC_AUTHENTICATION, authentication_);
    dx.check(IDC_REGISTRATION, registration_);
    NumberField(dx, IDC_MAX_REG, max_registrations_, 0, 0, false);
    // Filling the controls ends here. Saving goes on to ask the service whether the record is
    // acceptable, which means that leaving the page needs a working connection.
    if (!dx.saving()) return;
    // The check works on a copy, so a rejected combination never reaches the sheet's record.
    ProviderRecord r = Apply(wiz_.record);
    try {
      ProviderSession s;
      // Receives and owns the block the check returns. Its content is not read here; acceptance is
      // decided by check_call.
      frvtools::TaskBlock<vs_sipproviderinfocheck_t> result;
      if (s.t15) {
        CountRules(r);
        vs_sipproviderinfo3_check_arg_t arg{static_cast<vs_sipproviderinfocheckcontext_t>(kNewContext), r};
        check_call(s.t15->sipproviderinfo3_check(&arg, result.out()));
      } else {
        // This branch needs t11. If the session did not bring it, it is requested here, and a
        // refusal is reported like a failed check.
        if (!s.t11) check_call(frvtools::TelvoFor(s.session.telvo(), &s.t11));
        if (s.t14) CountRules(r);
        vs_sipproviderinfo2_check_arg_t arg{static_cast<vs_sipproviderinfocheckcontext_t>(kNewContext), NarrowRecord2(r)};
        check_call(s.t11->sipproviderinfo2_check(&arg, result.out()));
      }
      s.session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      // Makes update_data return false, which keeps the user on this page.
      dx.fail();
    }
  }
  bool on_kill_active() override {
    if (!update_data(true)) return false;
    // Applied again because the exchange changed only its own copy; by now the service has
    // accepted these values.
    wiz_.record = Apply(wiz_.record);
    return true;
  }

 private:
  // Takes the record by value and returns it changed. The check and the final store both use it,
  // so what is stored is what was checked.
  ProviderRecord Apply(ProviderRecord r) const {
    GetComboTrunkType(*this, IDC_TRUNK_TYPE, r.trunktype);
    GetComboUaMode(*this, IDC_UA_MODE, r.uamode);
    GetComboDdiType(*this, IDC_DDI_TYPE, r.dditype);
    r.authentication = authentication_ ? 1 : 0;
    r.registration = registration_ ? 1 : 0;
    r.maxregistrations = max_registrations_;
    return r;
  }
  int authentication_ = 0, registration_ = 0;
  uint32_t max_registrations_ = 0;
};

class CompletionPage final : public WizPage {
 public:
  explicit CompletionPage(ProWizSheet& w) : WizPage(w, w.tie ? IDD_WIZ_DONE_TIE : IDD_WIZ_DONE_TRUNK) {}

 protected:
  bool on_set_active() override {
    set_font(IDC_WIZ_TITLE, ui::FontHint::Title);
    if (sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return true;
  }
  bool on_wizard_finish() override { return wiz_.FinishOnce(); }
};

ProWizSheet::ProWizSheet(bool tie_line)
    : WizardSheet(ui::load_string(Res(), tie_line ? IDS_TIE_LINE_WIZARD : IDS_TRUNK_WIZARD)), tie(tie_line) {
  // Needed before the pages are added, since it decides below whether the trunk type page exists.
  version = frvtools::telvo_version();
  set_wizard_pictures(Res(), IDI_WIZARD_WATERMARK, IDI_WIZARD_HEADER);
  // The page constructors read tie to choose their templates, so it has to be set in the
  // initialiser list, before this point.
  add_page(std::make_shared<WelcomePage>(*this));
  add_page(std::make_shared<GeneralStep>(*this));
  // The codecs are still empty at this moment; FetchDefaults fills them when the user leaves the
  // welcome page.
  add_page(std::make_shared<CodecRulesPage>(Res(), codecs, true));
  add_page(std::make_shared<SeizureStep>(*this));
  // Below version 11 the page is missing, and the record goes to Create with the trunk type that
  // FetchDefaults set.
  if (version >= 11) add_page(std::make_shared<TrunkTypeStep>(*this));
  add_page(std::make_shared<CompletionPage>(*this));
  set_start_page(0);
}

bool ProWizSheet::FetchDefaults() {
  try {
    ProviderSession s;
    // Everything is gathered in a local record, so that a call failing halfway leaves the sheet's
    // own one alone.
    ProviderRecord r{};
    if (s.t15) {
      vs_sipproviderinfo3_t* out = nullptr;
      check_call(s.t15->sipproviderinfo3_default(&out));
      r = frvtools::take_block(out);
    } else if (s.t11) {
      vs_sipproviderinfo2_t* out = nullptr;
      check_call(s.t11->sipproviderinfo2_default(&out));
      r = WidenRecord(frvtools::take_block(out));
    } else {
      vs_sipproviderinfo_t* out = nullptr;
      check_call(s.t10->sipproviderinfo_default(&out));
      r = WidenRecord(frvtools::take_block(out));
    }
    // The default read takes no trunk type: the wizard's kind decides it.
    r.trunktype = tie ? 1 : 0;
    // A tie line starts with trunk type 1, UA mode 1 and DDI type 3; a trunk has type 0 and keeps
    // the other two from the service.
    if (tie) {
      r.uamode = 1;
      r.dditype = 3;
    }
    // The candidates are loaded before the default codecs are asked for, since those functions get
    // no session of their own to read from.
    LoadCodecCandidates(s.t10.get());
    if (s.t11)
      codecs.table = DefaultCodecTable();
    else
      codecs.info = DefaultCodecInfo();
    // The general page fills its board combo and later indexes SipBoards(), so the boards must be
    // loaded before that page opens.
    LoadSipBoards(s.t10.get());
    s.session.end();
    // Assigned last: if the codecs or boards fail to load, selection is still 0 and the next press
    // of Next repeats the whole fetch.
    record = r;
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
    return false;
  }
}

bool ProWizSheet::Create() {
  // Nothing is caught in this method. A failed call leaves by exception, and made then tells
  // whether the provider already exists.
  ProviderSession s;
  if (!made) {
    // A copy, so that a count set to 0 by CountRules is not kept if the creation fails and the
    // user goes back to the codes.
    ProviderRecord r = record;
    if (s.t15) {
      CountRules(r);
      vs_sipproviderinfo3_t* out = nullptr;
      check_call(s.t15->sipprovider3_create(&r, &out));
      record = frvtools::take_block(out);
    } else if (s.t11) {
      // The counts are adjusted for t14 as well, although the record still travels through the t11
      // call.
      if (s.t14) CountRules(r);
      vs_sipproviderinfo2_t in = NarrowRecord2(r), *out = nullptr;
      check_call(s.t11->sipprovider2_create(&in, &out));
      // The service's answer replaces the typed record. It carries the id that the codec write
      // below needs and that the wizard's caller receives.
      record = WidenRecord(frvtools::take_block(out));
    } else {
      vs_sipproviderinfo_t in = NarrowRecord1(r), *out = nullptr;
      check_call(s.t10->sipprovider_create(&in, &out));
      record = WidenRecord(frvtools::take_block(out));
    }
    // Has to stand between taking the new record and writing the codecs. Set any later, a failed
    // codec write would leave it false and the next Finish would create a second provider.
    made = true;
  }
  if (s.t11) {
    // Id and context are put into a copy, so the sheet's codecs stay as the user chose them and
    // can be sent again.
    vs_codectable_t table = codecs.table;
    frvtools::TaskBlock<vs_codectable_t> out;
    // Every entry needs the new provider's id, which is unknown until the creation has answered;
    // that is why the codecs are written second.
    for (auto& e : table.codecinfo) {
      e.id = record.id;
      e.context = static_cast<vs_codeccontext_t>(kContextSip);
    }
    check_call(s.t11->codectable_set(&table, out.out()));
  } else {
    vs_codecinfo_t info = codecs.info;
    frvtools::TaskBlock<vs_codecinfo_t> out;
    info.id = record.id;
    info.context = static_cast<vs_codeccontext_t>(kContextSip);
    check_call(s.t10->codecinfo_set(&info, out.out()));
  }
  s.session.end();
  return true;
}

}  // namespace

// The result tells whether a provider was created, not how the dialog was closed. When it is
// false, created is left untouched.
bool RunProviderWizard(ui::Handle owner, bool tie_line, ProviderRecord& created) {
  ProWizSheet wizard(tie_line);
  wizard.do_modal(owner);
  // A provider created before a later step failed exists whatever the wizard's end.
  if (!wizard.made) return false;
  created = wizard.record;
  return true;
}

}  // namespace frvprovider
