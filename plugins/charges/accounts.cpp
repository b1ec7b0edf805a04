/*
 * Shows a system's charge accounts as a folder and lets them be created, edited and deleted. The
 * container's fill reads the standard accounts and then the individual ones, and caches each
 * record under the key its shell item carries; cells, sorting and menus are answered from that
 * cache. An edit runs from the context menu through the folder into a modal property page. The
 * page merges the changed fields into each chosen account, writes it to the service and reports
 * back through a callback, so the cache follows what was stored. Standard accounts have reserved
 * keys derived from their PIN type.
 */
#include "accounts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "charge_data.h"
#include "charges.h"
#include "ferovan/bindings.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/tagged_item.h"
#include "ferovan/search.h"
#include "folders.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/strret.h"
#include "service.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvcharges {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using namespace telvo;

// Stops the build when the size of the service's record changes, since the code here copies and
// compares such records as a whole.
static_assert(sizeof(vs_gebkto_t) == 76);

namespace {

constexpr char kAccountTag[] = "gkt";
// Both the number of records asked for at a time and the mark of the end: a smaller batch is taken
// as the last.
constexpr unsigned kBatch = 20;

constexpr int IDS_STANDARD = 435, IDS_ACCOUNT_NO = 437, IDS_INDIVIDUAL = 440, IDS_STANDARD_FOR = 443,
              IDS_STANDARDS = 446, IDS_NEW_ACCOUNTS = 449, IDS_DELETE_ONE_CAPTION = 393, IDS_DELETE_ONE = 394,
              IDS_DELETE_MANY = 395, IDS_DELETE_MANY_CAPTION = 396, IDS_NO_ACCOUNT_CAPTION = 32800,
              IDS_NO_ACCOUNT = 32801, IDS_BAD_COST_CAPTION = 32810, IDS_COST_WITHOUT_DIGIT = 32811,
              IDS_NUMBER_WITHOUT_DIGIT = 32812;
constexpr int IDM_ACCOUNT = 240;
constexpr unsigned ID_NEW_ACCOUNTS = 32785, ID_ACCOUNT_PROPERTIES = 32786, ID_ACCOUNT_DELETE = 32787;
constexpr int IDI_ACCOUNT = 242, IDI_STANDARD_ACCOUNT = 506;
constexpr int IDD_ACCOUNT = 418;
constexpr int IDC_KTO_HEADER = 533, IDC_KTO_ICON = 532, IDC_KTO_NUMBER = 464, IDC_KTO_NUMBER_LABEL = 432,
              IDC_KTO_NAME = 422, IDC_KTO_NAME_LABEL = 466, IDC_KTO_COST = 428, IDC_KTO_CURVE = 436,
              IDC_KTO_FORMAT = 439, IDC_KTO_LANGUAGE = 445, IDC_KTO_TIME = 451, IDC_KTO_OUTGOING = 453,
              IDC_KTO_INCOMING = 455, IDC_KTO_BELOW = 457, IDC_KTO_OFFICIAL = 459, IDC_KTO_PRIVATE = 463,
              IDC_KTO_POST = 469, IDC_KTO_STANDARD = 258;

std::string load(int id) { return ui::load_string(id); }

// A digit among the first six characters, as the system's number checks want it.
bool HasDigit(const std::string& text) {
  // "A1" passes, while "ABCDEF1" does not, because its digit is the seventh character. An empty
  // text has no digit and fails as well.
  const std::string first = text.substr(0, 6);
  return first.find_first_of("0123456789") != std::string::npos;
}

// Reads a fixed-size field that may be full to the last byte and then has no terminator.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// The number a field starts with, as atol reads it, without a copy on the heap.
template <size_t N>
long FieldNumber(const char (&field)[N]) {
  // One byte longer than the field, because atol needs a terminator that a full field lacks.
  // "12AB" gives 12, and a field that does not start with a number gives 0.
  char text[N + 1];
  std::memcpy(text, field, N);
  text[N] = '\0';
  return std::atol(text);
}
// The rest of the field is zeroed, not just terminated: Merge and SharedRecord compare fields with
// memcmp, so old bytes after the text would count as a change. A text longer than N is cut and
// then has no terminator.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Loads the charge data before reading it. The answer decides whether the curve can be chosen and
// whether the folder has 13 columns or 12.
bool Recording() {
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  return holder.record().gebtyp == 4;
}

// Turns a PIN type into the reserved key of its standard account. A type other than 2, 3 or 4
// falls to the account without PIN.
int32_t KeyOfPinType(uint32_t pintyp) {
  switch (pintyp) {
    case 2: return kAccountPersonal;
    case 3: return kAccountProject;
    case 4: return kAccountPatient;
    default: return kAccountWithoutPin;
  }
}
// The way back from KeyOfPinType. It works by subtraction, so the four keys must stay consecutive
// in the order of the PIN types 1 to 4; the account without PIN gives 1.
uint32_t PinTypeOfKey(int32_t key) { return static_cast<uint32_t>(key - kAccountWithoutPin + 1); }

std::string PinText(int32_t key) {
  return TextOf(FrvGetStringFromPinTyp, static_cast<vs_pintyp_t>(PinTypeOfKey(key)));
}

// The record is taken by value because the service wants a writable pointer to it as the request.
// The answer is the account as the service holds it now.
vs_gebkto_t ReadAccount(ITelvo* server, vs_gebkto_t record) {
  Answer<vs_gebkto_t> answer;
  check_call(server->gebkto_get(&record, answer.out()));
  return answer.get();
}

}  // namespace

// ---- items and the container

LPITEMIDLIST MakeAccountItem(int32_t key) { return Ferovan::MakeTaggedItem(kAccountTag, key); }

int32_t AccountKey(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<int32_t>(item, kAccountTag); }

HRESULT AccountContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Accounts are not folders, so a folders-only request succeeds at once and leaves the cache as
  // it is.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  // Emptied before the service is asked, so an account deleted elsewhere does not survive in the
  // cache.
  records_.clear();
  // Adds one account twice over: as an item for the shell and as a record in the cache, both under
  // the same key. The later lookups depend on that match.
  auto put = [&](const vs_gebkto_t& record) {
    LPITEMIDLIST item = MakeAccountItem(static_cast<int32_t>(record.ktoid));
    if (!item) throw com::ComError(com::E_OUTOFMEMORY);
    items.push_back(item);
    records_[static_cast<int32_t>(record.ktoid)] = record;
  };
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      ITelvo* server = session.telvo();
      {
        // Frees the list and its array at the end of this block, also when put throws. A missing
        // list or array simply gives no standard rows.
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_gebktodeflist_t> list(nullptr);
        check_call(server->gebktostandardlist_get(&list.value));
        if (list.value && list.value->vs_gebktodeflist_t_val)
          for (u_int i = 0; i < list.value->vs_gebktodeflist_t_len; ++i) {
            vs_gebkto_t record = list.value->vs_gebktodeflist_t_val[i].ktopar;
            // A standard account is known by its PIN type, so its id is replaced with the reserved
            // key before it is cached. PIN type 3, for example, becomes kAccountProject.
            record.ktoid = static_cast<u_int>(KeyOfPinType(list.value->vs_gebktodeflist_t_val[i].pintyp));
            put(record);
          }
      }
      // Wraps the service's cursor calls for begin, next and end, so that the loop below can treat
      // the accounts as batches.
      Ferovan::SearchRange<vs_gebktosearchlistinfo_t> search(
          [&](vs_cookie_t** out) { return server->gebktosearch_begin(out); },
          [&](vs_cookie_t* cursor, vs_gebktosearchlistinfo_t** out) {
            return server->gebktosearch_next(cursor, kBatch, out);
          },
          [&](vs_cookie_t* cursor) {
            vs_bool_t* done = nullptr;
            const HRESULT hr = server->gebktosearch_end(cursor, &done);
            // The flag that comes back is not looked at, but its memory belongs to the caller and
            // is released whatever the result.
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search) {
        for (const vs_gebkto_t& record : batch) put(record);
        // With 45 accounts in full batches, 20, 20 and 5 arrive, and the 5 ends the loop without
        // another request.
        if (batch.size() < kBatch) break;
      }
      // The result of closing the search is checked too, so a failure there fails the whole fill.
      check_call(search.finish());
      session.end();
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  return S_OK;
}

AccountContainer& CurrentAccountContainer() { return Ferovan::GetCurrentSystemContainer<AccountContainer>(); }

namespace {

// ---- the sheet

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// What the account commands hand the sheet, and what it tells the folder after each write.
struct AccountSheetTarget {
  std::vector<int32_t> keys;  // the edited accounts (none when creating)
  std::function<void(int32_t old_key, const vs_gebkto_t* now)> changed;  // now null: gone
};

// The check-box fields that can be mixed, in the order of their flags.
constexpr int kMixedBoxes[] = {IDC_KTO_OUTGOING, IDC_KTO_INCOMING, IDC_KTO_TIME, IDC_KTO_POST};
// The index must follow the order of kMixedBoxes, with 3 reached through default. It returns a
// reference for reading and writing, so callers that have a const record work on a copy.
vs_bool_t& MixedField(vs_gebkto_t& r, int i) {
  switch (i) {
    case 0: return r.gehend;
    case 1: return r.kommend;
    case 2: return r.zeitzaehlung;
    default: return r.nachverbuchen;
  }
}

// One page for a single account, several accounts or a new one; ktoid in t_ says which, with
// markers such as kNewAccounts in place of a real id. The page keeps t_ as its baseline, and
// on_apply compares the controls with it to find out what the user changed.
class CGebKontoPageErfassung final : public ui::PropertyPage {
 public:
  CGebKontoPageErfassung(vs_gebkto_t shown, std::array<int, 4> mixed, AccountSheetTarget target)
      : PropertyPage(own(), IDD_ACCOUNT), t_(shown), mixed_(mixed), target_(std::move(target)) {}

 protected:
  bool on_init_dialog() override {
    ui::WaitCursor wait;
    try {
      version_ = frvtools::telvo_version();
      const int32_t id = static_cast<int32_t>(t_.ktoid);
      // The marker for several standard accounts is not itself a standard key, so it has to be
      // tested separately.
      const bool standard = IsStandardAccount(id) || id == kSeveralStandard;
      std::string header;
      char buffer[256];
      if (id == kNewAccounts) header = load(IDS_NEW_ACCOUNTS);
      else if (id == kSeveralIndividual) header = load(IDS_INDIVIDUAL);
      else if (id == kSeveralStandard) header = load(IDS_STANDARDS);
      else if (IsStandardAccount(id)) {
        Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_STANDARD_FOR, PinText(id));
        header = buffer;
      } else {
        Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_ACCOUNT_NO, Field(t_.ktonr.ktonr));
        header = buffer;
      }
      set_text(IDC_KTO_HEADER, header);
      set_icon(IDC_KTO_ICON, own(), standard ? IDI_STANDARD_ACCOUNT : IDI_ACCOUNT);
      // Standard accounts have neither number nor name to edit. The checks on saving look at
      // whether the number control is visible, so hiding it also switches those checks off.
      for (int c : {IDC_KTO_NUMBER, IDC_KTO_NUMBER_LABEL, IDC_KTO_NAME, IDC_KTO_NAME_LABEL}) show(c, !standard);
      limit_text(IDC_KTO_NUMBER, 6);
      // Several accounts cannot share one number. Since the control is disabled, do_data_exchange
      // and on_apply both leave the number alone.
      if (id == kSeveralIndividual) enable(IDC_KTO_NUMBER, false);
      else if (!standard) set_text(IDC_KTO_NUMBER, Field(t_.ktonr.ktonr));
      if (!standard && id != kSeveralIndividual) set_text(IDC_KTO_NAME, Field(t_.egname.tlnname));
      limit_text(IDC_KTO_COST, 6);
      set_text(IDC_KTO_COST, Field(t_.kstnr.kstnr));
      // The three accounts with a PIN have no such setting; CellText shows "-" for the same three.
      show(IDC_KTO_POST, !(id == kAccountPersonal || id == kAccountProject || id == kAccountPatient));
      show(IDC_KTO_STANDARD, id != kSeveralStandard);

      const bool recording = Recording();
      ui::Control& curves = ctl(IDC_KTO_CURVE);
      for (int v = recording ? 2 : 2; v <= (recording ? 17 : 2); ++v)
        curves.add_string(TextOf(FrvGetStringFromGebKurve, static_cast<vs_kurve_t>(v)));
      if (!recording) {
        // Set in the baseline as well, so the forced curve does not look like a change. Merge then
        // leaves each account's stored curve alone.
        t_.kurvennr = static_cast<vs_kurve_t>(2);
        enable(IDC_KTO_CURVE, false);
      }
      // The number of formats grows with the interface version: 15 up to version 5, 16 in version
      // 6 and 17 from version 7.
      const int formats = version_ >= 7 ? 17 : version_ == 6 ? 16 : 15;
      for (int v = 1; v <= formats; ++v)
        ctl(IDC_KTO_FORMAT).add_string(TextOf(FrvGetStringFromGebEzFormat, static_cast<vs_ezformat_t>(v)));
      // Bit v - 1 stands for language v, so a mask of 5 (binary 101) offers the languages 1 and 3.
      unsigned int languages = 0;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MASK_GEBSPRACHE_VAL, &languages));
      for (int v = 1; v <= 10; ++v)
        if (languages & (1u << (v - 1)))
          ctl(IDC_KTO_LANGUAGE).add_string(TextOf(FrvGetStringFromLanguage, static_cast<vs_language_t>(v)));
      for (int box : {IDC_KTO_OFFICIAL, IDC_KTO_PRIVATE})
        for (int v = 1; v <= 3; ++v)
          ctl(box).add_string(TextOf(FrvGetStringFromGebUntALnr, static_cast<vs_ktountamt_t>(v)));
      // Only after the lists are filled, because Show selects each entry by searching for its
      // text.
      Show(t_);
    } catch (const com::ComError& e) {
      // read_ stays false after a failure, so OK closes the sheet without checking or writing
      // half-filled controls.
      frvtools::report_failure(trace_channel(), 0, e);
      return true;
    }
    // Set last: until now on_command ignored the change messages that filling the controls can
    // cause.
    read_ = ready_ = true;
    return true;
  }

  // The system takes an individual account's number and cost centre only with a digit among
  // their first six characters: each is refused here, in words naming it, before any write.
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !read_) return;
    const auto refuse = [&](int control, int text, int caption) {
      dx.prepare(control);
      ui::message_box(handle(), load(text), load(caption), ui::MB_OK);
      dx.fail();
    };
    // The number is checked for one individual account or a new one; in the other cases the
    // control is hidden or disabled.
    if (is_enabled(IDC_KTO_NUMBER) && ctl(IDC_KTO_NUMBER).visible) {
      const std::string number = text(IDC_KTO_NUMBER);
      // The digit test would refuse an empty number too, but this one comes first so that the user
      // gets the message for a missing number.
      if (number.empty()) return refuse(IDC_KTO_NUMBER, IDS_NO_ACCOUNT, IDS_NO_ACCOUNT_CAPTION);
      if (!HasDigit(number)) return refuse(IDC_KTO_NUMBER, IDS_NUMBER_WITHOUT_DIGIT, IDS_NO_ACCOUNT_CAPTION);
    }
    const int32_t id = static_cast<int32_t>(t_.ktoid);
    if (IsStandardAccount(id) || id == kSeveralStandard) return;
    // Several accounts with the field left empty keep each its own cost centre.
    const std::string cost = text(IDC_KTO_COST);
    // For one account or a new one an empty cost centre is refused here, because HasDigit finds
    // nothing in it.
    if ((id != kSeveralIndividual || !cost.empty()) && !HasDigit(cost))
      refuse(IDC_KTO_COST, IDS_COST_WITHOUT_DIGIT, IDS_BAD_COST_CAPTION);
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_KTO_STANDARD && code == ui::BN_CLICKED) {
      // Standard marks the page as modified itself, so the general handling below is skipped.
      Standard();
      return true;
    }
    // Runs on each change of the number, so the name follows while the user types. The name
    // field's own change message is not among those that mark the page as modified.
    if (id == IDC_KTO_NUMBER && code == ui::EN_CHANGE) LookUpName();
    if ((code == ui::EN_CHANGE && (id == IDC_KTO_NUMBER || id == IDC_KTO_COST)) || code == ui::CBN_SELCHANGE ||
        code == ui::BN_CLICKED) {
      set_modified();
      dirty_ = true;
    }
    return false;
  }

  // OK and Apply: the page's values are merged into every edited account and written; the
  // folder's cache takes only what the system stored. A failure keeps the sheet open.
  bool on_apply() override {
    if (!read_) return true;
    // Starts from the baseline, so that fields without a control stay equal to it and are never
    // taken for edits.
    vs_gebkto_t e = t_;
    if (ctl(IDC_KTO_NUMBER).visible && is_enabled(IDC_KTO_NUMBER)) SetField(e.ktonr.ktonr, text(IDC_KTO_NUMBER));
    SetField(e.kstnr.kstnr, text(IDC_KTO_COST));
    // No selection gives 0, the same value SharedRecord stores where accounts differ. A list left
    // blank therefore still equals the baseline, and each account keeps its own value.
    auto selected = [&](int box, auto from_string) {
      return cur_sel(box) < 0 ? decltype(from_string(""))(0) : from_string(text(box).c_str());
    };
    e.kurvennr = selected(IDC_KTO_CURVE, FrvGetGebKurveFromString);
    e.format = selected(IDC_KTO_FORMAT, FrvGetGebEzFormatFromString);
    e.sprache = selected(IDC_KTO_LANGUAGE, FrvGetLanguageFromString);
    e.untalnrdienst = selected(IDC_KTO_OFFICIAL, FrvGetGebUntALnrFromString);
    e.untalnrprivat = selected(IDC_KTO_PRIVATE, FrvGetGebUntALnrFromString);
    std::array<int, 4> states{};
    for (int i = 0; i < 4; ++i) {
      states[i] = check_state(kMixedBoxes[i]);
      // State 2 means that the accounts differ and the user left it so; the field then keeps the
      // baseline's value and Merge skips it.
      if (states[i] != 2) MixedField(e, i) = static_cast<vs_bool_t>(states[i]);
    }
    const int below = check_state(IDC_KTO_BELOW);
    // An unchecked box is stored as 1, a checked one as 2 and the third state as 0. Show maps the
    // values back the same way, so the two must be changed together.
    e.untbilliggsp = static_cast<vs_ktountgsp_t>(below == 2 ? 0 : below == 1 ? 2 : 1);
    // New accounts: each Apply after a change creates one more from the page's values.
    const bool creating = static_cast<int32_t>(t_.ktoid) == kNewAccounts;
    // dirty_ decides for new accounts because their record may equal the baseline and still be
    // wanted. Pressing OK directly after Apply creates no second account, since Apply cleared the
    // flag.
    if (creating ? !dirty_ : states == mixed_ && !Ferovan::differs(e, t_)) return true;
    if (!Write(e, states)) return false;
    // The written values become the new baseline, so a second Apply compares with them. After a
    // failed write it stays as it was, and the next attempt finds the same changes again. For new
    // accounts ktoid is still kNewAccounts, because e began as a copy.
    t_ = e;
    mixed_ = states;
    dirty_ = false;
    return true;
  }

 private:
  // Puts `r` into the controls.
  void Show(const vs_gebkto_t& r) {
    // An empty text clears the selection, which is how a list shows that the accounts differ.
    auto select = [&](int box, const std::string& text) {
      set_cur_sel(box, text.empty() ? -1 : ctl(box).find_string_exact(text));
    };
    select(IDC_KTO_CURVE, TextOf(FrvGetStringFromGebKurve, r.kurvennr));
    select(IDC_KTO_FORMAT, TextOf(FrvGetStringFromGebEzFormat, r.format));
    select(IDC_KTO_LANGUAGE, TextOf(FrvGetStringFromLanguage, r.sprache));
    select(IDC_KTO_OFFICIAL, TextOf(FrvGetStringFromGebUntALnr, r.untalnrdienst));
    select(IDC_KTO_PRIVATE, TextOf(FrvGetStringFromGebUntALnr, r.untalnrprivat));
    for (int i = 0; i < 4; ++i) {
      vs_gebkto_t copy = r;
      const bool three = mixed_[i] == 2;
      // The third state is offered only where the accounts differ; elsewhere the user can choose
      // just on or off.
      if (three) ctl(kMixedBoxes[i]).style |= ui::kStyleTriState;
      set_check(kMixedBoxes[i], three ? 2 : MixedField(copy, i) == 1 ? 1 : 0);
    }
    // Any value but 1 and 2 has no plain box state, so the box needs its third one to show it.
    if (r.untbilliggsp != 1 && r.untbilliggsp != 2) ctl(IDC_KTO_BELOW).style |= ui::kStyleTriState;
    set_check(IDC_KTO_BELOW, r.untbilliggsp == 1 ? 0 : r.untbilliggsp == 2 ? 1 : 2);
  }

  // The edited record `e` merged into each account: fields the user changed (or the shared
  // check boxes) take the page's value, every other field keeps the account's own.
  vs_gebkto_t Merge(vs_gebkto_t r, const vs_gebkto_t& e, const std::array<int, 4>& states) const {
    // Take two accounts with the cost centres 100 and 200. The page shows the field empty, and if
    // the user changes only the format, e and t_ still agree on the cost centre. Both accounts get
    // the new format and keep 100 and 200.
    if (std::memcmp(&e.ktonr, &t_.ktonr, sizeof e.ktonr) != 0) r.ktonr = e.ktonr;
    if (std::memcmp(&e.kstnr, &t_.kstnr, sizeof e.kstnr) != 0) r.kstnr = e.kstnr;
    if (e.kurvennr != t_.kurvennr) r.kurvennr = e.kurvennr;
    if (e.format != t_.format) r.format = e.format;
    if (e.sprache != t_.sprache) r.sprache = e.sprache;
    if (e.untbilliggsp != t_.untbilliggsp) r.untbilliggsp = e.untbilliggsp;
    if (e.untalnrdienst != t_.untalnrdienst) r.untalnrdienst = e.untalnrdienst;
    if (e.untalnrprivat != t_.untalnrprivat) r.untalnrprivat = e.untalnrprivat;
    // MixedField needs a writable record, and e is const.
    vs_gebkto_t edited = e;
    for (int i = 0; i < 4; ++i)
      if (states[i] < 2) MixedField(r, i) = MixedField(edited, i);
    return r;
  }

  bool Write(const vs_gebkto_t& e, const std::array<int, 4>& states) {
    ui::WaitCursor wait;
    try {
      // One session serves the whole Apply, but each account is a write of its own. If a later one
      // fails, those before it remain stored, and the folder has already been told of them.
      frvtools::TelvoSession session;
      ITelvo* server = session.telvo();
      if (static_cast<int32_t>(t_.ktoid) == kNewAccounts) {
        vs_gebkto_t created = e;
        // The page's marker must not reach the service as an id. The answer carries the stored
        // record with its real id, and that is what the folder gets.
        created.ktoid = 0;
        Answer<vs_gebkto_t> answer;
        check_call(server->gebkto_create(&created, answer.out()));
        const vs_gebkto_t stored = answer.get();
        // Old key 0 tells the folder that no item exists yet, so it adds one.
        if (target_.changed) target_.changed(0, &stored);
        return true;
      }
      for (int32_t key : target_.keys) {
        // Merges into the cached record of this account, not into the page's shared one. An
        // account that has left the cache throws here and ends in the quiet return of false below.
        vs_gebkto_t r = Merge(CurrentAccountContainer().account(key), e, states);
        if (IsStandardAccount(key)) {
          // The service addresses a standard account by PIN type, which is worked out from the
          // key.
          vs_gebktodef_t def{static_cast<vs_pintyp_t>(PinTypeOfKey(key)), r};
          Answer<vs_bool_t> ok;
          check_call(server->gebktostandard_set(&def, ok.out()));
          // There is no reading back for standard accounts: their key is fixed by the PIN type, so
          // the merged record goes straight into the cache.
          if (target_.changed) target_.changed(key, &r);
          continue;
        }
        Answer<vs_bool_t> ok;
        check_call(server->gebkto_set(&r, ok.out()));
        // The system may store the account under a new id: only what it reads back is kept.
        // When that read fails the item goes and the folder is read again.
        vs_gebkto_t now{};
        try {
          now = ReadAccount(server, r);
        } catch (const com::ComError&) {
          if (target_.changed) target_.changed(key, nullptr);
          // Passed on to the outer handler, which reports it and keeps the sheet open; the
          // accounts after this one are not written.
          throw;
        }
        if (target_.changed) target_.changed(key, &now);
      }
      return true;
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return false;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }

  void LookUpName() {
    vs_tlnrnr_t number{};
    // The lookup takes at most four characters although the field accepts six, so "123456" is
    // looked up as "1234".
    SetField(number.tlnrnr, text(IDC_KTO_NUMBER).substr(0, 4));
    try {
      std::string name;
      frvtools::TelvoSession session;
      // Up to version 3 the number's type is asked first and the name is fetched only for a
      // matching type. Later versions give both in one answer through ITelvo4.
      if (version_ <= 3) {
        vs_rnrtyp_get_arg_t arg{number, 0x20};
        if (FrvRnrTypGet(arg) & 0x20) {
          Answer<vs_eginfo_t> eg;
          check_call(session.telvo()->eginfo_find(&number, eg.out()));
          name = Field(eg.get().username.tlnname);
        }
      } else {
        ComPtr<ITelvo4> telvo4;
        check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
        Answer<vs_rnrinfo_t> info;
        check_call(telvo4->rnrinfo_get(&number, info.out()));
        if (info.get().rnrtyp != 0) name = Field(info.get().bez.bez);
      }
      // Also reached when nothing was found; the empty name then clears the one shown for the
      // previous number.
      set_text(IDC_KTO_NAME, name);
    } catch (const com::ComError& e) {
      // Only traced, because this runs while the user types and a message box would interrupt each
      // keystroke. The name shown before stays.
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }

  void Standard() {
    const int32_t id = static_cast<int32_t>(t_.ktoid);
    // Works on a copy: t_ remains the baseline, so Apply still compares with the values the
    // accounts really have.
    vs_gebkto_t d = t_;
    try {
      if (IsStandardAccount(id)) {
        frvtools::TelvoSession session;
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_gebktodeflist_t> list(nullptr);
        // A standard account goes back to the service's default for its own PIN type. If the list
        // has no such entry, d keeps the baseline's values.
        check_call(session.telvo()->gebktostandardlist_default(&list.value));
        if (list.value && list.value->vs_gebktodeflist_t_val)
          for (u_int i = 0; i < list.value->vs_gebktodeflist_t_len; ++i)
            if (static_cast<uint32_t>(list.value->vs_gebktodeflist_t_val[i].pintyp) == PinTypeOfKey(id))
              d = list.value->vs_gebktodeflist_t_val[i].ktopar;
      } else if (id != kSeveralStandard) {
        // Individual and new accounts take the cached standard account without PIN as their model.
        // Id, name and number are put back afterwards, because they say which account this is.
        d = CurrentAccountContainer().account(kAccountWithoutPin);
        d.ktoid = t_.ktoid;
        d.egname = t_.egname;
        d.ktonr = t_.ktonr;
      }
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
      // Leaves before any control is touched, so the page stays as the user had it.
      return;
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return;
    }
    if (!Recording()) d.kurvennr = static_cast<vs_kurve_t>(2);
    // Switched off while the controls are filled, so that their change messages do not start
    // on_command; the change is marked once, below.
    ready_ = false;
    set_text(IDC_KTO_COST, Field(d.kstnr.kstnr));
    for (int i = 0; i < 4; ++i) mixed_[i] = MixedField(d, i) == 1 ? 1 : 0;
    Show(d);
    ready_ = true;
    set_modified();
    dirty_ = true;
  }

  // What the edited accounts held when the page opened or at the last successful Apply.
  vs_gebkto_t t_;
  std::array<int, 4> mixed_;
  AccountSheetTarget target_;
  com::ULONG version_ = 0;
  // read_ says that the controls hold real values, ready_ that change messages come from the user,
  // and dirty_ that something changed since the last Apply.
  bool read_ = false, ready_ = false, dirty_ = false;
};

// The shown record and mixed flags of the accounts `keys` (several: what they share).
vs_gebkto_t SharedRecord(const std::vector<int32_t>& keys, std::array<int, 4>& mixed) {
  AccountContainer& c = CurrentAccountContainer();
  // Needs at least one key. The first account is the starting point, and each further account can
  // only blank what it does not share.
  vs_gebkto_t t = c.account(keys[0]);
  for (int i = 0; i < 4; ++i) mixed[i] = MixedField(t, i) == 1 ? 1 : 0;
  if (keys.size() == 1) return t;
  // The first key speaks for all: the menu refuses Properties for a mixture of standard and
  // individual accounts.
  t.ktoid = static_cast<u_int>(IsStandardAccount(keys[0]) ? kSeveralStandard : kSeveralIndividual);
  std::memset(&t.ktonr, 0, sizeof t.ktonr);
  std::memset(&t.egname, 0, sizeof t.egname);
  for (size_t k = 1; k < keys.size(); ++k) {
    vs_gebkto_t r = c.account(keys[k]);
    // Once blanked, a field stays blank: a later account either differs from the zeros and clears
    // them again or is blank itself. The curves 2, 2 and 5 end as 0 in the same way.
    if (std::memcmp(&r.kstnr, &t.kstnr, sizeof t.kstnr) != 0) std::memset(&t.kstnr, 0, sizeof t.kstnr);
    if (r.kurvennr != t.kurvennr) t.kurvennr = static_cast<vs_kurve_t>(0);
    if (r.format != t.format) t.format = static_cast<vs_ezformat_t>(0);
    if (r.sprache != t.sprache) t.sprache = static_cast<vs_language_t>(0);
    if (r.untbilliggsp != t.untbilliggsp) t.untbilliggsp = static_cast<vs_ktountgsp_t>(0);
    if (r.untalnrdienst != t.untalnrdienst) t.untalnrdienst = static_cast<vs_ktountamt_t>(0);
    if (r.untalnrprivat != t.untalnrprivat) t.untalnrprivat = static_cast<vs_ktountamt_t>(0);
    for (int i = 0; i < 3; ++i)
      if (MixedField(r, i) != MixedField(t, i)) {
        MixedField(t, i) = vs_bool_false;
        // Kept apart from the field itself, because a later account may agree with the false just
        // stored and the box must still count as mixed.
        mixed[i] = 2;
      }
    const int32_t key = keys[k];
    // The fourth box has its own rule. Individual accounts are compared as usual, but among
    // standard accounts the value of the one without PIN is taken, since the others do not show
    // this setting.
    if (!IsStandardAccount(key) && r.nachverbuchen != t.nachverbuchen) {
      t.nachverbuchen = vs_bool_false;
      mixed[3] = 2;
    } else if (key == kAccountWithoutPin) {
      t.nachverbuchen = r.nachverbuchen;
    }
  }
  return t;
}

HRESULT RunAccountSheet(HWND owner, const std::string& title, const vs_gebkto_t& shown, const std::array<int, 4>& mixed,
                        AccountSheetTarget target) {
  // Keeps the module's resources current while the sheet is open.
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(title);
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebKontoPageErfassung>(shown, mixed, std::move(target)), {}));
  // Returns when the sheet is closed. The writes have been reported through target.changed by
  // then, so the result of the sheet itself is not passed on.
  sheet.do_modal(owner);
  return S_OK;
}

// ---- the folder

class AccountItem : public CPidl {
 public:
  using CPidl::CPidl;
};

// Each entry starts with the resource id of its title, and CellText, compare and sort_key choose
// by that id and not by position. That lets the second set leave out 352, the curve, without any
// change to them.
constexpr Ferovan::FolderColumn kColumns13[] = {
    {346, 0, 100}, {348, 0, 100}, {350, 0, 100}, {352, 0, 100}, {354, 0, 100}, {356, 2, 100}, {358, 2, 100},
    {360, 2, 100}, {362, 2, 100}, {364, 2, 100}, {367, 2, 100}, {369, 2, 100}, {371, 2, 100}};
constexpr Ferovan::FolderColumn kColumns12[] = {
    {346, 0, 100}, {348, 0, 100}, {350, 0, 100}, {354, 0, 100}, {356, 2, 100}, {358, 2, 100},
    {360, 2, 100}, {362, 2, 100}, {364, 2, 100}, {367, 2, 100}, {369, 2, 100}, {371, 2, 100}};
constexpr int kAccountIcons[] = {IDI_ACCOUNT, IDI_STANDARD_ACCOUNT};
constexpr Ferovan::MenuVerb kAccountVerbs[] = {{"properties", ID_ACCOUNT_PROPERTIES}, {"delete", ID_ACCOUNT_DELETE}};

// The column set of the folders made last (chosen when a folder is made).
std::span<const Ferovan::FolderColumn> g_columns = kColumns12;

std::string CellText(int title, int32_t key, const vs_gebkto_t& r) {
  const bool standard = IsStandardAccount(key);
  auto x = [](bool on) { return std::string(on ? "x" : ""); };
  switch (title) {
    case 346: return standard ? load(IDS_STANDARD) : Field(r.ktonr.ktonr);
    case 348: return standard ? PinText(key) : Field(r.egname.tlnname);
    case 350: return Field(r.kstnr.kstnr);
    case 352: return TextOf(FrvGetStringFromGebKurve, r.kurvennr);
    case 354: return TextOf(FrvGetStringFromGebEzFormat, r.format);
    case 356: return TextOf(FrvGetStringFromLanguage, r.sprache);
    case 358: return x(r.zeitzaehlung != 0);
    case 360: return x(r.gehend != 0);
    case 362: return x(r.kommend != 0);
    // Marks any value except 1, so an account with neither 1 nor 2 stored is marked as well.
    case 364: return x(r.untbilliggsp != 1);
    case 367: return TextOf(FrvGetStringFromGebUntALnr, r.untalnrdienst);
    case 369: return TextOf(FrvGetStringFromGebUntALnr, r.untalnrprivat);
    case 371:
      if (key == kAccountPersonal || key == kAccountProject || key == kAccountPatient) return "-";
      return x(r.nachverbuchen != 0);
    default: return {};
  }
}

class CGebKontoFolder;

class CGebKontoContextMenu final : public Ferovan::CItemMenu<CGebKontoContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kAccountVerbs; }
  static const ui::ModuleResources& module_resources() { return frvcharges::module_resources(); }
  explicit CGebKontoContextMenu(CGebKontoFolder* folder) : folder_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override;
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  // Reads the keys from the items on each call. A foreign item throws, and both callers turn that
  // into E_INVALIDARG.
  std::vector<int32_t> Keys() {
    std::vector<int32_t> keys;
    for (const CPidl& item : Items()) keys.push_back(AccountKey(item.list()));
    return keys;
  }
  CGebKontoFolder* folder_;  // kept alive by the reference SetFolder holds
};

class CGebKontoFolder final
    : public Ferovan::RowFolder<CGebKontoFolder, AccountItem, AccountContainer, ChargesTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"sort_key create_item_menu row_cells attributes_of icons OnBackgroundCommand kNoBackgroundMenu kNoClassId kCellsAsBase kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 1};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr bool kNoBackgroundMenu = true;  // menu 202 through OnBackgroundCommand
  static const char* class_name() { return "CGebKontoFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return g_columns; }
  static std::span<const int> icons() { return kAccountIcons; }

  std::string column_text(const AccountItem& item, int column) {
    const int32_t key = AccountKey(item.list());
    return CellText(g_columns[static_cast<size_t>(column)].title, key, GetContainer().account(key));
  }
  // A row's texts from one read of its account.
  template <class Cell>
  void row_cells(const AccountItem& item, int columns, Cell&& cell) {
    const int32_t key = AccountKey(item.list());
    const auto account = GetContainer().account(key);
    // Bounded by the number asked for and by the current set, so a caller that counts 13 columns
    // gets 12 when the curve is left out.
    for (int column = 0; column < columns && static_cast<size_t>(column) < std::size(g_columns); ++column)
      cell(column, CellText(g_columns[static_cast<size_t>(column)].title, key, account));
  }
  int image_index(const AccountItem& item) { return IsStandardAccount(AccountKey(item.list())) ? 1 : 0; }
  int compare(shell::LPARAM column, const AccountItem& a, const AccountItem& b) {
    const int32_t x = AccountKey(a.list()), y = AccountKey(b.list());
    const bool sx = IsStandardAccount(x), sy = IsStandardAccount(y);
    // Standard accounts stay in front whichever column is sorted, ordered among themselves by key.
    if (sx || sy) {
      GetContainer().account(x), GetContainer().account(y);  // both held, else unknown
      if (sx != sy) return sx ? -1 : 1;
      return static_cast<uint32_t>(x) < static_cast<uint32_t>(y) ? -1 : x == y ? 0 : 1;
    }
    const vs_gebkto_t r = GetContainer().account(x), s = GetContainer().account(y);
    // The low 16 bits hold the column; the shell may put flags into the upper ones.
    const size_t c = static_cast<size_t>(column & 0xFFFF);
    if (c >= g_columns.size()) throw com::ComError(E_INVALIDARG);  // a column the set lacks
    auto order = [](auto p, auto q) { return p < q ? -1 : p > q ? 1 : 0; };
    switch (g_columns[c].title) {
      // Compared as numbers, so 9 comes before 10; as text it would be the other way round.
      case 346: return order(FieldNumber(r.ktonr.ktonr), FieldNumber(s.ktonr.ktonr));
      case 350: return order(FieldNumber(r.kstnr.kstnr), FieldNumber(s.kstnr.kstnr));
      case 348: return order(Field(r.egname.tlnname), Field(s.egname.tlnname));
      case 356:
        return order(TextOf(FrvGetStringFromLanguage, r.sprache), TextOf(FrvGetStringFromLanguage, s.sprache));
      default: {
        const std::string p = CellText(g_columns[c].title, x, r), q = CellText(g_columns[c].title, y, s);
        // Rows with equal text are ordered by key, so columns full of "x" marks still have a fixed
        // order.
        return order(p, q) != 0 ? order(p, q) : order(x, y);
      }
    }
  }

  // The key compare orders the rows by: standard accounts first by key, then the column's number
  // or text (with the key after texts of the other columns).
  Ferovan::FrvSortKey sort_key(shell::LPARAM column, const AccountItem& item) {
    // Must give the same order as compare, so a change to one needs the same change in the other.
    // The parts are group, number, text and key, and a part that a column does not use stays 0 or
    // empty.
    const int32_t x = AccountKey(item.list());
    const vs_gebkto_t r = GetContainer().account(x);
    if (IsStandardAccount(x)) return {0, static_cast<uint32_t>(x), {}, 0};
    const size_t c = static_cast<size_t>(column & 0xFFFF);
    if (c >= g_columns.size()) throw com::ComError(E_INVALIDARG);  // a column the set lacks
    switch (g_columns[c].title) {
      case 346: return {1, FieldNumber(r.ktonr.ktonr), {}, 0};
      case 350: return {1, FieldNumber(r.kstnr.kstnr), {}, 0};
      case 348: return {1, 0, Field(r.egname.tlnname), 0};
      case 356: return {1, 0, TextOf(FrvGetStringFromLanguage, r.sprache), 0};
      default: return {1, 0, CellText(g_columns[c].title, x, r), x};
    }
  }

  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
  static constexpr bool kCellsAsBase = true;  // many rows' cells are asked as GetListViewItem asks them
  // The cells as the folder base reads them: the text only where it is asked for.
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override {
    return FolderBaseType::GetListViewItem(item, out, control);
  }

  // Standard accounts cannot be deleted, and have no sheet together with individual ones.
  Ferovan::ULONG attributes_of(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG asked) {
    bool any_standard = false, any_individual = false;
    try {
      for (Ferovan::ULONG i = 0; i < count; ++i) {
        const int32_t key = AccountKey(items[i]);
        // The record is not used; the call is there to throw for an account the cache does not
        // hold.
        GetContainer().account(key);
        (static_cast<uint32_t>(key) >= 0xFFFFFFF6u ? any_standard : any_individual) = true;
      }
    } catch (const CPidlContainer::e_unknown_pidl&) {
      platform::trace(trace_channel(), 1, "CGebKontoFolder::GetAttributesOf: unknown pidl");
      throw;
    }
    Ferovan::ULONG out = 0;
    // A single standard account in the selection takes away deletion for all of it. The property
    // sheet is withheld only when both kinds are selected.
    if (!any_standard) out |= asked & shell::SFGAO_CANDELETE;
    if (!(any_standard && any_individual)) out |= asked & shell::SFGAO_HASPROPSHEET;
    return out;
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CGebKontoContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid,
                                                         ppv, this);
  }

  std::string name_of(LPCITEMIDLIST pidl) { return Field(GetContainer().account(AccountKey(pidl)).ktonr.ktonr); }

  // The view state, kept apart for each column set where the folder has two.
  HRESULT GetViewStateStream(uint32_t mode, com::IStream** out) override {
    auto scope = Enter();
    return OpenViewStream({"Konten"}, Recording() ? "Erfassung" : "Drucker", mode, out);
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    // Passes on just the four events this folder raises and refuses the rest.
    switch (static_cast<uint32_t>(event)) {
      case shell::SHCNE_CREATE:
      case shell::SHCNE_DELETE:
      case shell::SHCNE_UPDATEITEM:
      case shell::SHCNE_UPDATEDIR: return AnnounceChange(event, item1, item2);
      default: return E_INVALIDARG;
    }
  }

  // The background menu's "Create new accounts".
  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) {
    return command == ID_NEW_ACCOUNTS ? NewAccounts(invoking) : E_INVALIDARG;
  }

  // What the sheet tells the folder after each write: the cache takes the stored record and
  // the views hear of it; an account stored under a new id replaces its item; an account that
  // could not be read back is dropped and the folder is read again.
  void Changed(int32_t old_key, const vs_gebkto_t* now) {
    AccountContainer& c = GetContainer();
    auto announce = [&](int32_t event, int32_t key) {
      LPITEMIDLIST item = MakeAccountItem(key);
      OnChange(event, item, nullptr);
      // The item was made for this one notice and is released here.
      shell::free_list(item);
    };
    if (!now) {
      // The cache is changed before the views hear of it, here and in the branches below, so a
      // view that asks at once already finds the new state.
      c.remove(old_key);
      announce(static_cast<int32_t>(shell::SHCNE_DELETE), old_key);
      // Has to come before the directory notice, so that the views' next enumeration is a new fill
      // and not the old content.
      InvalidateContent();
      OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
      return;
    }
    vs_gebkto_t record = *now;
    // Keeps a standard account under its reserved key, whatever id the record carries.
    if (IsStandardAccount(old_key)) record.ktoid = static_cast<u_int>(old_key);
    const int32_t key = static_cast<int32_t>(record.ktoid);
    // Key 0 stands for a newly created account and must not be taken for an update.
    if (old_key != 0 && key == old_key) {
      c.update(record);
      announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), key);
      return;
    }
    // An account with key 12 that comes back with id 15 is announced as the deletion of 12 and
    // then the creation of 15. For a new account this step is skipped.
    if (old_key != 0) {
      c.remove(old_key);
      announce(static_cast<int32_t>(shell::SHCNE_DELETE), old_key);
    }
    c.add(record);
    announce(static_cast<int32_t>(shell::SHCNE_CREATE), key);
  }

  AccountSheetTarget Target(std::vector<int32_t> keys) {
    // The callback holds a bare pointer to the folder, so the target must not outlive it; the
    // sheet runs modally inside the folder's own call.
    return {std::move(keys), [this](int32_t old_key, const vs_gebkto_t* now) { Changed(old_key, now); }};
  }

  HRESULT NewAccounts(HWND owner) {
    auto call = EnterCall();
    vs_gebkto_t t;
    try {
      // New accounts start from the values of the standard account without PIN. If the cache does
      // not hold it, the command fails without opening a sheet.
      t = GetContainer().account(kAccountWithoutPin);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      platform::trace(trace_channel(), 1, "GetGebStandardKonto: unknown pidl");
      return E_FAIL;
    }
    // Replaces the model's key, so the page creates an account and does not edit the standard one.
    t.ktoid = static_cast<u_int>(kNewAccounts);
    std::array<int, 4> mixed{};
    for (int i = 0; i < 4; ++i) mixed[i] = MixedField(t, i) == 1 ? 1 : 0;
    ui::ModuleScope scope(module_resources());
    return RunAccountSheet(owner, load(IDS_NEW_ACCOUNTS), t, mixed, Target({}));
  }

  HRESULT Properties(HWND owner, const std::vector<int32_t>& keys) {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    std::array<int, 4> mixed{};
    vs_gebkto_t t;
    try {
      // The keys must not be empty or mix the two kinds; OnCommand has checked both before it
      // calls.
      t = SharedRecord(keys, mixed);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      platform::trace(trace_channel(), 1, "GetGebKontoFromPidl: unknown pidl");
      return E_FAIL;
    }
    std::string title;
    char buffer[256];
    if (keys.size() > 1) {
      title = load(IsStandardAccount(keys[0]) ? IDS_STANDARDS : IDS_INDIVIDUAL);
    } else if (IsStandardAccount(keys[0])) {
      Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_STANDARD_FOR, PinText(keys[0]));
      title = buffer;
    } else {
      Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_ACCOUNT_NO, Field(t.ktonr.ktonr));
      title = buffer;
    }
    return RunAccountSheet(owner, title, t, mixed, Target(keys));
  }

  HRESULT Delete(HWND owner, const std::vector<int32_t>& keys) {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    char text[512];
    std::string caption;
    if (keys.size() == 1) {
      vs_gebkto_t r;
      try {
        r = GetContainer().account(keys[0]);
      } catch (const CPidlContainer::e_unknown_pidl&) {
        platform::trace(trace_channel(), 1, "CacheSearchGebKontoinfo: unknown pidl");
        return E_FAIL;
      }
      Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_ONE, Field(r.ktonr.ktonr));
      caption = load(IDS_DELETE_ONE_CAPTION);
    } else {
      Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_MANY, static_cast<unsigned>(keys.size()));
      caption = load(IDS_DELETE_MANY_CAPTION);
    }
    // Any answer but Yes ends here with S_FALSE, before the service is asked.
    if (ui::message_box(owner, text, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return S_FALSE;
    ui::WaitCursor wait;
    try {
      frvtools::TelvoSession session;
      for (int32_t key : keys) {
        vs_gebkto_t r{};
        // The id is the only field filled in; the rest of the request stays zero.
        r.ktoid = static_cast<u_int>(key);
        Answer<vs_bool_t> ok;
        check_call(session.telvo()->gebkto_delete(&r, ok.out()));
        // Account by account, right after the service has accepted the deletion. If the third of
        // five fails, the first two are gone from the service and the views alike, and the other
        // three remain.
        GetContainer().remove(key);
        LPITEMIDLIST item = MakeAccountItem(key);
        OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item, nullptr);
        shell::free_list(item);
      }
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), owner, e);
    }
    return S_OK;
  }

  static HRESULT Make(LPCITEMIDLIST list, REFIID riid, void** ppv) {
    // Chosen before the folder is made, because its columns come from this shared variable. The
    // choice is made anew for each folder.
    g_columns = Recording() ? std::span<const Ferovan::FolderColumn>(kColumns13)
                            : std::span<const Ferovan::FolderColumn>(kColumns12);
    ComPtr<shell::IPersistFolder> folder;
    HRESULT hr = create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
    if (com::FAILED(hr)) return hr;
    hr = folder->Initialize(list);
    return com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
  }
};

HRESULT CGebKontoContextMenu::QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t,
                                               uint32_t flags) {
  bool standard = false, individual = false;
  try {
    for (int32_t key : Keys()) (IsStandardAccount(key) ? standard : individual) = true;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_INVALIDARG;
  }
  HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ACCOUNT, first,
                                     Ferovan::kMenuCommandBase);
  if (com::FAILED(hr)) return hr;
  // The shell numbers menu entries from first, while the module's commands count from their own
  // base; this converts one into the other.
  auto id_of = [&](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
  // One standard account in the selection disables deleting and creating; together with an
  // individual one it disables the properties too.
  if (standard) {
    menu.enable(id_of(ID_ACCOUNT_DELETE), false);
    menu.enable(id_of(ID_NEW_ACCOUNTS), false);
    if (individual) menu.enable(id_of(ID_ACCOUNT_PROPERTIES), false);
  }
  // No default entry is set when the properties are disabled or when the caller asks for none.
  if (!(standard && individual) && !(flags & shell::CMF_NODEFAULT)) menu.set_default(id_of(ID_ACCOUNT_PROPERTIES));
  return hr;
}

HRESULT CGebKontoContextMenu::OnCommand(HWND invoking, unsigned command) {
  std::vector<int32_t> keys;
  try {
    keys = Keys();
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_INVALIDARG;
  }
  // Properties and the title it builds read keys[0], so an empty selection must stop here.
  if (keys.empty()) return E_INVALIDARG;
  bool standard = false, individual = false;
  // The kinds are tested again, because a command can be invoked by its verb without the menu ever
  // having been shown.
  for (int32_t key : keys) (IsStandardAccount(key) ? standard : individual) = true;
  switch (command) {
    // Ignores the selection: the new account starts from the standard one, not from the selected
    // row.
    case ID_NEW_ACCOUNTS: return folder_->NewAccounts(invoking);
    case ID_ACCOUNT_PROPERTIES: return standard && individual ? E_INVALIDARG : folder_->Properties(invoking, keys);
    case ID_ACCOUNT_DELETE: return standard ? E_INVALIDARG : folder_->Delete(invoking, keys);
    default: return E_INVALIDARG;
  }
}

}  // namespace

HRESULT ShowAccountSheet(ui::Handle owner, const vs_gebkto_t& shown) {
  std::array<int, 4> mixed{};
  vs_gebkto_t copy = shown;
  for (int i = 0; i < 4; ++i) mixed[i] = MixedField(copy, i) == 1 ? 1 : 0;
  // Opens the same page without a folder behind it: there are no keys and no callback, so an
  // account created here is announced to no cache.
  return RunAccountSheet(owner, load(IDS_NEW_ACCOUNTS), shown, mixed, {});
}

HRESULT CreateAccountFolder(LPCITEMIDLIST list, REFIID riid, void** ppv) {
  return CGebKontoFolder::Make(list, riid, ppv);
}

}  // namespace frvcharges
