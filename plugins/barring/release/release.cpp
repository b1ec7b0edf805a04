/*
 * Lets a user edit which digit strings each trunk authorisation level releases, and sends the
 * service only the differences. DoModal asks for the interface version, has the sheet read the
 * levels of the added trunk groups, and only then adds the page and runs the sheet. The page keeps
 * one released text per level, merged over the trunk groups, and derives the barred texts from
 * them. On apply the sheet parses those texts and compares them with the lists it read. The sheet
 * numbers Levels 1 to 7 as 2 to 8, while the arrays hold Level 1 at index 0.
 */
#include "release.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "ferovan/dialog_class.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvbarringdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

namespace {

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvbarring");
  return c;
}

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- texts

std::vector<std::string> ParseDigitList(const std::string& input, std::string* too_long) {
  std::vector<std::string> out;
  if (too_long) too_long->clear();
  auto take = [&](std::string record) {
    if (record.size() > kMaxDigits && too_long && too_long->empty()) *too_long = record;
    out.push_back(std::move(record));
  };
  std::string text = input;
  // With nothing but blanks the search gives npos and erase empties the text, so the next test
  // returns an empty list.
  text.erase(0, text.find_first_not_of("\t "));
  if (text.find_first_not_of("\t ") == std::string::npos) return out;
  for (;;) {
    const size_t p = text.find_first_of(";,.:");
    if (p == std::string::npos) {
      if (!text.empty()) take(text);
      return out;
    }
    // Leading, doubled and trailing separators give no empty record: ",12;;34," yields "12" and
    // "34".
    if (p > 0) take(text.substr(0, p));
    text.erase(0, p + 1);
    // '-' is skipped only behind a separator, so "12,-34" gives "12" and "34" while "12-34" stays
    // one record. A blank before a separator stays in its record.
    const size_t next = text.find_first_not_of("\t ;,.-:");
    text.erase(0, next == std::string::npos ? text.size() : next);
  }
}

std::string JoinDigitList(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) {
    if (!out.empty()) out += ',';
    out += s;
  }
  return out;
}

std::vector<std::string> UnionOfLists(const std::map<uint32_t, std::vector<std::string>>& lists) {
  std::vector<std::string> out;
  // Lists 0,11 and 11,12 give 0,11,12: the set only tests for repeats, the vector keeps the order
  // of first appearance.
  std::set<std::string> seen;
  for (const auto& [key, list] : lists)
    for (const std::string& s : list)
      if (seen.insert(s).second) out.push_back(s);
  return out;
}

std::array<std::string, 7> BarredTexts(const std::array<std::string, 7>& released) {
  // Maps each token to the highest level at which it is barred. The single digits start at 7, so a
  // digit that no level releases appears in the texts of Levels 2 to 7.
  std::map<std::string, int> barred_up_to;
  for (char d = '0'; d <= '9'; ++d) barred_up_to[std::string(1, d)] = 7;
  // Going down from Level 7 lets the lowest releasing level win. With "0" released at Levels 5 and
  // 3 its entry becomes 4, then 2, so it is barred at Level 2 only; released at Level 2 it becomes
  // 1 and appears nowhere.
  for (int level = 7; level >= 2; --level) {
    const std::string& text = released[static_cast<size_t>(level - 1)];
    size_t i = 0;
    while (i < text.size() && !is_digit(text[i])) ++i;
    // Only runs of digits are tokens, and other characters merely separate them: "*21,0" gives 21
    // and 0.
    while (i < text.size()) {
      size_t end = i;
      while (end < text.size() && is_digit(text[end])) ++end;
      barred_up_to[text.substr(i, end - i)] = level - 1;
      i = end;
      while (i < text.size() && !is_digit(text[i])) ++i;
    }
  }
  std::array<std::string, 7> out;
  // The map sorts tokens as text, so 10 comes out before 2.
  for (const auto& [token, up_to] : barred_up_to)
    for (int level = 2; level <= up_to; ++level) {
      std::string& t = out[static_cast<size_t>(level - 1)];
      if (!t.empty()) t += ',';
      t += token;
    }
  return out;
}

vs_extrnr_t RecordOf(const std::string& digits) {
  vs_extrnr_t r{};
  // A longer string would be cut here without notice, which is why ParsePage refuses one before
  // anything is written.
  std::memcpy(r.extrnr, digits.data(), std::min(digits.size(), kMaxDigits));
  return r;
}

std::string TextOfRecord(const vs_extrnr_t& record) {
  return std::string(record.extrnr, strnlen(record.extrnr, sizeof record.extrnr));
}


// ---- the edit

bool CParsedEdit::Accepts(uint16_t style, unsigned char c) {
  if (c < 32) return true;
  uint16_t kind = 0;
  if (std::isalnum(c) && !std::isalpha(c)) kind |= PES_NUMBERS;
  if (std::isalpha(c)) kind |= PES_LETTERS;
  // A letter counts as PES_LETTERS and PES_OTHERCHARS, a digit as PES_NUMBERS and PES_DIALCHARS,
  // and one shared bit is enough. The page's style therefore admits digits, '*', '#' and ',' but
  // refuses ';' and blanks.
  kind |= (std::isdigit(c) || c == '*' || c == '#' || c == ',') ? PES_DIALCHARS : PES_OTHERCHARS;
  return (style & kind) != 0;
}

bool CParsedEdit::OnUpdate() {
  // busy_ stops a recursion: replacing the text below can raise EN_UPDATE again, which the window
  // routes back here.
  if (!window_ || busy_) return false;
  const std::string text = window_->text(id_);
  std::string kept;
  for (char c : text)
    if (Accepts(style_, static_cast<unsigned char>(c))) kept += c;
  if (kept == text) return false;
  busy_ = true;
  window_->set_text(id_, kept);
  busy_ = false;
  const Ferovan::HWND edit = window_->ctl(id_).handle();
  const intptr_t answer =
      window_->send_message(ui::WM_COMMAND, (uintptr_t{PEN_ILLEGALCHAR} << 16) | static_cast<uint16_t>(id_),
                            static_cast<intptr_t>(edit));
  if (answer != -1) ui::host().beep();
  return true;
}

// ---- the sheet and its page

namespace {

using LevelLists = std::map<uint32_t, std::vector<std::string>>;  // trunk-group key -> strings

class CWkSheet;

// Holds the texts of all levels apart from its controls, so the sheet can fill it before its
// window exists and ParsePage can read it at any time.
class CWkPageAllg final : public ui::PropertyPage {
 public:
  explicit CWkPageAllg(CWkSheet& sheet) : PropertyPage(own(), IDD_DIGIT_RELEASE), owner_(sheet) {}

  // Sets the released text of `level` (2..8) from the trunk groups' lists; Level 1 stays empty.
  void SetLevel(const LevelLists& lists, int level) {
    // Level 7 arrives as 8 and lands at index 6. The union loses which trunk group a string came
    // from; the sheet's read_ keeps that.
    if (level > 2) released_[static_cast<size_t>(level - 2)] = JoinDigitList(UnionOfLists(lists));
    UpdateBarredDigits();
    if (is_created()) ShowTexts();
  }
  // The released text of `level` (2..8).
  const std::string& Released(int level) const { return released_[static_cast<size_t>(level - 2)]; }
  void ShowTexts() {
    // Setting a text raises the edit's change notifications. While loading_ is set on_command
    // ignores them; otherwise merely showing the texts would mark the page as modified.
    loading_ = true;
    for (size_t i = 0; i < 7; ++i) {
      if (text(kReleasedIds[i]) != released_[i]) set_text(kReleasedIds[i], released_[i]);
      set_text(kBarredIds[i], barred_[i]);
    }
    loading_ = false;
  }

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override {
    // EN_UPDATE precedes EN_CHANGE, so refused characters are gone before the branch below stores
    // the text.
    for (CParsedEdit& e : edits_)
      if (e.id() == id && code == ui::EN_UPDATE && !loading_) {
        e.OnUpdate();
        return true;
      }
    if (code != ui::EN_CHANGE || loading_) return false;
    // The disabled Level 1 edit at index 0 is skipped. Only the barred texts are refreshed, since
    // rewriting the edit being typed in would move its caret.
    for (size_t i = 1; i < 7; ++i)
      if (id == kReleasedIds[i]) {
        released_[i] = text(id);
        UpdateBarredDigits();
        loading_ = true;
        for (size_t j = 1; j < 7; ++j) set_text(kBarredIds[j], barred_[j]);
        loading_ = false;
        set_modified();
        return true;
      }
    return false;
  }
  // Leaving the page checks nothing; the texts are examined in ParsePage on apply.
  bool on_kill_active() override { return true; }

 private:
  void UpdateBarredDigits() {
    // BarredTexts leaves index 0 empty, so the Level 1 text loaded in on_init_dialog must be
    // carried over.
    const std::string first = barred_[0];
    barred_ = BarredTexts(released_);
    barred_[0] = first;
  }

  CWkSheet& owner_;
  std::array<std::string, 7> released_, barred_;
  std::array<CParsedEdit, 6> edits_;
  bool loading_ = false;
};

// Keeps the lists as read per level and trunk group, and turns the page's texts into delete and
// append requests against them.
class CWkSheet final : public ui::PropertySheet {
 public:
  CWkSheet(std::vector<vs_id_t> ids, std::vector<vs_wkziffbewertgrp_t> groups, bool all, com::ULONG version)
      : PropertySheet(ui::load_string(IDS_CAPTION)), ids_(std::move(ids)), groups_(std::move(groups)), all_(all),
        version_(version) {
    page_ = std::make_shared<CWkPageAllg>(*this);
  }

  const std::vector<vs_id_t>& Ids() const { return ids_; }
  bool Written() const { return written_; }

  // Reads the released strings of every level and trunk group (Level 7 first) into the read
  // state and the page; false after a shown failure.
  bool ReadLevels() {
    ui::WaitCursor wait;
    try {
      for (int level = VS_WK_STUFE7; level >= VS_WK_STUFE1; --level) {
        LevelLists lists;
        for (const vs_id_t& id : ids_) {
          vs_wkfreigzifflist_get_arg_t arg{ServiceId(id), static_cast<vs_wkberstufe_t>(level), Group()};
          std::vector<std::string> strings;
          frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
            vs_wklist_t* list = nullptr;
            const HRESULT hr = t->wkfreigzifflist_get(&arg, &list);
            // The guard takes the array before check_call can throw, so it is freed on either
            // path.
            Ferovan::CAutoCoTaskMemFreeVarArray<vs_wklist_t> guard(list);
            frvtools::check_call(hr);
            if (list)
              for (u_int i = 0; i < list->vs_wklist_t_len; ++i)
                strings.push_back(TextOfRecord(list->vs_wklist_t_val[i]));
          });
          // Keyed by the trunk group's own number even where the request carried the zero id, so
          // Apply finds the list again.
          lists[frvtools::id_number(id)] = std::move(strings);
        }
        // Page and read state change only after every trunk group has answered for this level; an
        // error leaves this level and the remaining ones as they were.
        page_->SetLevel(lists, level);
        read_[level] = std::move(lists);
      }
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }

  void AddPage() { add_page(page_); }

 protected:
  bool on_applied() override {
    if (!Apply()) return false;
    written_ = true;
    return true;
  }

 private:
  vs_wkziffbewertgrp_t Group() const { return groups_.empty() ? VS_WK_ZIFF_BEW_GRP_INTERN1 : groups_.front(); }
  // The id a request carries: 0 for all trunk groups from interface version 2 on.
  vs_id_t ServiceId(const vs_id_t& id) const { return all_ && version_ >= 2 ? vs_id_t{} : id; }
  const vs_id_t* IdOfKey(uint32_t key) const {
    for (const vs_id_t& id : ids_)
      if (frvtools::id_number(id) == key) return &id;
    return nullptr;
  }

  // The lists the page's texts stand for (Level 1 always empty), or nothing after the message
  // about a record longer than a digit string can be.
  std::optional<std::map<int, std::vector<std::string>>> ParsePage() {
    std::map<int, std::vector<std::string>> out;
    // Strings read for Level 1 find no match in this empty list, so Apply deletes them.
    out[VS_WK_STUFE1] = {};
    for (int level = VS_WK_STUFE2; level <= VS_WK_STUFE7; ++level) {
      std::string too_long;
      out[level] = ParseDigitList(page_->Released(level), &too_long);
      if (!too_long.empty()) {
        char level_text[64] = {};
        // The cast relies on both enumerations numbering the levels alike.
        FrvGetStringFromAmtsber(level_text, sizeof level_text, static_cast<vs_amtsber_t>(level));
        char message[512] = {};
        ui::ModuleScope scope(module_resources());
        Ferovan::FormatResourceString(message, sizeof message, IDS_TOO_LONG, level_text, too_long.c_str());
        ui::message_box(handle(), message, ui::load_string(IDS_ERROR_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
        return std::nullopt;
      }
    }
    return out;
  }

  // Writes the differences between the read state and the page: every deletion of every level
  // first (Level 1 up, trunk groups in key order), then every addition. After a failed call the
  // levels are read again and false is answered.
  bool Apply() {
    // Parsing all levels first means an overlong record stops the apply before any request is
    // sent.
    auto parsed = ParsePage();
    if (!parsed) return false;
    ui::WaitCursor wait;
    bool ok = true;
    // A string moved from Level 3 to Level 5 is thus deleted at 3 before it is added at 5. Once ok
    // is false, the loop conditions end both passes.
    for (int pass = 0; pass < 2 && ok; ++pass) {
      const bool deleting = pass == 0;
      for (int level = VS_WK_STUFE1; level <= VS_WK_STUFE7 && ok; ++level) {
        const std::vector<std::string>& now = (*parsed)[level];
        auto read = read_.find(level);
        for (const vs_id_t& id : SortedIds()) {
          std::vector<std::string> change;
          // Without a read state there is nothing to compare with: no deletions, and the whole
          // list counts as additions.
          if (read == read_.end()) {
            if (!deleting) change = now;
          } else {
            // Each trunk group is compared on its own. If A holds 0,1 and B holds 0 while the page
            // says 0,2, the first pass deletes 1 from A and the second adds 2 to both. Since the
            // page shows the union, a string only A had is also added to B, even if the text was
            // never touched.
            const std::vector<std::string>& old = read->second[frvtools::id_number(id)];
            const auto& from = deleting ? old : now;
            const auto& against = deleting ? now : old;
            for (const std::string& s : from)
              if (std::find(against.begin(), against.end(), s) == against.end()) change.push_back(s);
          }
          if (change.empty()) continue;
          ok = Write(deleting, level, id, change);
          if (!ok) break;
        }
      }
    }
    if (ok) {
      for (auto& [level, list] : *parsed) {
        // The page's lists become the read state of every trunk group, so the next Apply compares
        // against them.
        LevelLists lists;
        for (const vs_id_t& id : ids_) lists[frvtools::id_number(id)] = list;
        read_[level] = std::move(lists);
      }
      return true;
    }
    // Earlier changes may already have been written when a later one fails, so the state is
    // fetched anew; this also replaces the edits on the page.
    ReadLevels();
    return false;
  }

  std::vector<vs_id_t> SortedIds() const {
    std::map<uint32_t, vs_id_t> by_key;
    // emplace keeps the first id of a key, so a trunk group added twice is written once.
    for (const vs_id_t& id : ids_) by_key.emplace(frvtools::id_number(id), id);
    std::vector<vs_id_t> out;
    for (const auto& [key, id] : by_key) out.push_back(id);
    return out;
  }

  bool Write(bool deleting, int level, const vs_id_t& id, const std::vector<std::string>& strings) {
    // The request only points into this vector, which must therefore outlive the call.
    std::vector<vs_extrnr_t> records;
    for (const std::string& s : strings) records.push_back(RecordOf(s));
    vs_wkfreiginfo_t info{};
    info.buendel = ServiceId(id);
    info.stufe = static_cast<vs_wkberstufe_t>(level);
    info.zifbwgrp = Group();
    info.extrnrlist.vs_extrnrlist_t_len = static_cast<u_int>(records.size());
    info.extrnrlist.vs_extrnrlist_t_val = records.data();
    try {
      bool done = true;
      frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
        vs_bool_t* answer = nullptr;
        const HRESULT hr = deleting ? t->wkfreigziff_delete(&info, &answer) : t->wkfreigziff_append(&info, &answer);
        Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(answer);
        frvtools::check_call(hr);
        // A null answer counts as a refusal. A refusal shows a message but still returns true, so
        // Apply goes on; a ComError returns false and ends it.
        done = answer && *answer;
      });
      if (!done)
        ui::message_box(handle(), ui::load_string(deleting ? IDS_NOT_RESET : IDS_NOT_RELEASED),
                        ui::load_string(IDS_ERROR_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
      return true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), 0, e);
      return false;
    }
  }

  std::vector<vs_id_t> ids_;
  std::vector<vs_wkziffbewertgrp_t> groups_;
  bool all_;
  com::ULONG version_;
  std::shared_ptr<CWkPageAllg> page_;
  std::map<int, LevelLists> read_;
  bool written_ = false;
};

bool CWkPageAllg::on_init_dialog() {
  // The filters start at Level 2, because the Level 1 edit is disabled below.
  for (size_t i = 0; i < edits_.size(); ++i) edits_[i].SubclassEdit(*this, kReleasedIds[i + 1], PES_NUMBERS | PES_DIALCHARS);
  PropertyPage::on_init_dialog();
  set_icon(IDC_ICON, own(), IDI_PAGE);
  for (size_t i = 0; i < 7; ++i) {
    char label[256] = {};
    FrvGetStringFromAmtsber(label, sizeof label, static_cast<vs_amtsber_t>(VS_AMTSBER_STUFE1 + static_cast<int>(i)));
    set_text(kLabelIds[i], label);
  }
  // Must be set before ShowTexts, which copies it into the Level 1 control.
  barred_[0] = ui::load_string(IDS_THROUGHOUT);
  enable(kReleasedIds[0], false);
  std::string numbers;
  try {
    for (const vs_id_t& id : owner_.Ids()) {
      vs_id_t key = id;
      frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
        vs_bndlinfo_t* info = nullptr;
        const HRESULT hr = t->bndlinfo_get(key, &info);
        Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
        frvtools::check_call(hr);
        if (info) numbers += std::to_string(info->bndlnr) + ", ";
      });
    }
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), 0, e);
    sheet()->end_sheet(ui::IDCANCEL);
    return true;
  }
  // "12, 14, " loses its last separator and becomes "12, 14".
  if (numbers.size() >= 2) numbers.resize(numbers.size() - 2);
  char header[512] = {};
  Ferovan::FormatResourceString(header, sizeof header, owner_.Ids().size() == 1 ? IDS_HEADER_ONE : IDS_HEADER_MANY,
                                numbers.c_str());
  set_text(IDC_HEADER, header);
  ShowTexts();
  return true;
}

}  // namespace

// ---- the dialog object

HRESULT CWkDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvWahlkontrolleDialog>(this)}, riid, ppv);
}

HRESULT CWkDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

HRESULT CWkDialog::AddTrunkGroup(vs_id_t bndlid, vs_wkziffbewertgrp_t zifbewgrp) {
  // ids_ and groups_ grow in step, and DoModal does not clear them, so later calls extend the same
  // selection.
  ids_.push_back(bndlid);
  groups_.push_back(zifbewgrp);
  all_ = false;
  return S_OK;
}

HRESULT CWkDialog::AddTrunkGroups(const vs_id_t* ids, int32_t count, uint8_t all, vs_wkziffbewertgrp_t zifbewgrp) {
  if (count > 0 && !ids) return com::E_POINTER;
  for (int32_t i = 0; i < count; ++i) {
    ids_.push_back(ids[i]);
    groups_.push_back(zifbewgrp);
  }
  // The latest call decides all_, even with a count of zero, which adds no trunk group.
  all_ = all != 0;
  return S_OK;
}

HRESULT CWkDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  // Every request needs the first trunk group's digit-evaluation group.
  if (ids_.empty()) return S_FALSE;
  com::ULONG version = 1;
  if (!frvtools::reported(channel(), 0, [&] { version = frvtools::telvo_version(); })) return S_FALSE;
  // The module scope above must already be active, because the sheet's constructor loads its
  // caption. Reading comes before do_modal, so a failed read never shows the sheet.
  CWkSheet sheet(ids_, groups_, all_, version);
  sheet.set_help_button(false);
  if (!sheet.ReadLevels()) return S_FALSE;
  sheet.AddPage();
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, sheet.Written());
}

}  // namespace frvbarringdlg
