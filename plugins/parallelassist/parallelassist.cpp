/*
 * Gives several terminals one shared call number, adds terminals to such a set, or takes terminals
 * out by giving them numbers of their own. RunWizard makes a sheet for one of these three modes,
 * fills it from the telephone system, adds the pages the mode needs and runs it. The pages share
 * the sheet's state: the choice page turns selected rows into the terminal list, and the number
 * page settles the common number or the separate new ones. The terminals' records are not written
 * before Create, which uses that state. List rows are tied to their entries by a stored index, so
 * the candidates can be sorted and filtered freely.
 */
#include "parallelassist.h"

#include <telvoidl/telvo_interfaces.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "ferovan/wizard.h"
#include "frvparallelassist_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvparallelassist {

namespace com = platform::com;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::HRESULT;
using com::S_OK;
using frvtools::TelvoSession;

const ui::ModuleResources& module_resources() { return frvparallelassist_resources(); }

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(own(), id); }

// A text with its one printf insert (%d or %s).
template <class T>
std::string Printf(int id, T value) {
  // The text is cut at 511 characters. The value goes through a C variable argument list, so a
  // caller must pass an int for %d and a char pointer for %s; a std::string needs its c_str().
  char buffer[512] = {};
  std::snprintf(buffer, sizeof buffer, Text(id).c_str(), value);
  return buffer;
}

// Clears the whole field first, so no old digits stay behind a shorter text. A text of N or more
// characters fills the field without a terminator: with N = 4, "790" ends in a zero byte and
// "7901" does not. Read such fields with a bounded length.
template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

std::string Number(const ParEgEntry& e) { return frvtools::record_text(e.eg.rnr.tlnrnr); }

const std::string kSettings = std::string(reg::kRoot) + "\\Parallelassistent";
bool DontShowIntro() {
  // A missing value, or one that is not a DWORD, counts as not set, so the welcome page is shown
  // until the user has ticked its box.
  const auto v = reg::store().get_value(reg::Hive::CurrentUser, kSettings, "DontShowIntroAgain");
  return v && v->type == reg::ValueType::Dword && v->number != 0;
}

unsigned SysParam(vs_sysparam_t parameter, unsigned fallback) {
  // A failed call may have touched the value, so the failure path returns the fallback itself and
  // not the variable.
  unsigned value = fallback;
  if (com::FAILED(FrvGetTelvoSysParam(parameter, &value))) return fallback;
  return value;
}

// Asks about the first four characters only. The top bit is both the mask of the question and the
// bit tested in the answer. Both callers on the number page catch a ComError around it, and a new
// caller should do the same.
bool IsFree(const std::string& number) {
  vs_rnrtyp_get_arg_t arg{};
  Fill(arg.tlnrnr.tlnrnr, number.substr(0, 4));
  arg.rnrtypmask = 0x80000000u;
  return (FrvRnrTypGet(arg) & 0x80000000u) != 0;
}

void Note(ui::Window& page, const std::string& text) {
  ui::message_box(page.handle(), text, Text(IDS_NOTE), ui::MB_ICONWARNING | ui::MB_OK);
}

// A terminal's record in an open session; throws its error.
vs_eginfo_t ReadTerminal(const TelvoSession& session, uint32_t id) {
  vs_eginfo_t* out = nullptr;
  return frvtools::take_block(session.telvo()->eginfo_get(frvtools::id_of(id), &out), out);
}
// Takes the record by value because the service wants a pointer it may write through. The answer
// block is freed before the result is checked, as check_call throws on failure and the block would
// leak.
void WriteTerminal(const TelvoSession& session, vs_eginfo_t record) {
  vs_eginfo_t* out = nullptr;
  const HRESULT hr = session.telvo()->eginfo_set(&record, &out);
  com::CoTaskMemFree(out);
  frvtools::check_call(hr);
}
// Reads terminal `id`, gives it `number` as call and CLIP number and writes it; an error is shown.
void Renumber(const TelvoSession& session, uint32_t id, const std::string& number) {
  // The record is read afresh so that its other fields go back as the system holds them now.
  // Catching the error here, for one terminal, lets the loop in Create go on with the next one.
  try {
    vs_eginfo_t r = ReadTerminal(session, id);
    Fill(r.rnr.tlnrnr, number.substr(0, 4));
    Fill(r.clip.tlnrnr, number.substr(0, 4));
    WriteTerminal(session, r);
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

}  // namespace

// ---- candidates and reasons

bool PassesFilter(const vs_rnpinfo_t& e, bool fresh) {
  // The two modes differ only in group 1: for a new set such an entry needs a parid other than 0,
  // while for adding it passes without one. Groups 2 to 4 pass in both modes, and other groups
  // fail at once.
  const unsigned group = static_cast<unsigned>(e.ziffbewertgrp);
  const bool grouped = fresh ? ((group == 1 && e.parid != 0) || group == 2 || group == 3 || group == 4)
                             : (group >= 1 && group <= 4);
  if (!grouped) return false;
  static const std::set<unsigned> kTypes = {1, 2, 3, 6, 7, 11, 12, 23, 31, 32, 36, 37, 38, 39, 40, 41};
  if (!kTypes.count(static_cast<unsigned>(e.type))) return false;
  const unsigned hw = static_cast<unsigned>(e.infostruct.ktel);
  return hw != 13 && hw != 19;
}

// Kept apart from PassesFilter because an entry that fails only here still uses up an index in
// ReadCandidates. An entry whose ktel is 0 stays only if its type is 6.
bool KeptAsCandidate(const vs_rnpinfo_t& e) {
  return static_cast<unsigned>(e.infostruct.ktel) != 0 || static_cast<unsigned>(e.type) == 6;
}

ParEgEntry EntryOf(const vs_rnpinfo_t& e, uint32_t index) {
  ParEgEntry p;
  p.eg.egid = e.identifier;
  std::memcpy(p.eg.rnr.tlnrnr, e.rnr.kw, sizeof p.eg.rnr.tlnrnr);
  p.eg.egtyphw = e.infostruct.ktel;
  p.eg.username = e.name;
  p.eg.eid = e.cri;
  p.eg.rea = e.rea;
  p.parid = e.parid;
  p.index = index;
  p.type = static_cast<uint32_t>(e.type);
  // The number is for sorting only. At most four characters are read, since the field need not be
  // terminated: "0790" gives 790, and "abc" gives 0. Code that compares or writes numbers uses the
  // text in eg.rnr, which keeps leading zeros.
  p.number = std::atoi(std::string(e.rnr.kw, strnlen(e.rnr.kw, 4)).c_str());
  return p;
}

// The result follows the order of the indices, not that of the candidates, and an index without a
// candidate is skipped. With candidates 7, 4 and 2, the indices 2, 7, 2, 9 give the entries 2 and
// 7.
std::vector<ParEgEntry> SelectByIndices(const std::vector<ParEgEntry>& candidates, const std::vector<uint32_t>& indices) {
  std::vector<ParEgEntry> out;
  std::set<uint32_t> taken;
  for (uint32_t index : indices) {
    if (!taken.insert(index).second) continue;  // one terminal is in a set once
    auto it = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) { return c.index == index; });
    if (it != candidates.end()) out.push_back(*it);
  }
  return out;
}

// Translates a terminal record's type into the type codes that the search delivers, so that rows
// in the remove mode get their address format and icon by the same rules. Type 9 becomes 7, for
// example, which ListPage::Fill shows with a four-part address and the cordless icon. Types not
// listed become 2.
uint32_t PlanTypeOf(vs_egtyp_t type) {
  switch (static_cast<unsigned>(type)) {
    case 9: case 10: case 11: case 12: case 25: case 26: case 27: case 31: case 32: case 33: case 39: case 43:
    case 44: case 45: case 52: return 7;
    case 13: case 40: case 41: case 46: case 47: case 48: case 49: case 50: return 6;
    case 20: return 23;
    case 42: return 36;
    default: return 2;
  }
}

void AppendReason(std::string& text, const std::string& number, unsigned code) {
  int id = 0;
  switch (code) {
    case 0x200: id = 124; break;
    case 0x400: id = 125; break;
    case 0x800: id = 126; break;
    case 0x1000: id = 131; break;
    case 0x2000: id = 132; break;
    case 0x20000: id = 140; break;
    case 0x40000: id = 141; break;
    default: break;
  }
  // The heading goes in once, before the first reason. It is added for an unknown code too, so the
  // text is no longer empty and RingInParallel still refuses the set.
  if (text.empty()) text = Text(IDS_CANNOT) + std::string(29, ' ') + "\n\n";
  if (id) text += Printf(id, number.c_str()) + "\n\n";
}

// ---- the sheet and its pages

namespace {

// Holds what the pages hand to each other; they reach it through SheetOf. The candidates are what
// the choice page offers, the terminals are what Finish works on.
class WizardSheet final : public Ferovan::WizardSheet {
 public:
  WizardSheet(Mode mode, int caption) : Ferovan::WizardSheet(Text(caption)), mode(mode) {
    set_wizard_pictures(own(), IDI_WATERMARK, IDI_HEADER);
  }

  // Reads the candidates once; a service error is shown and keeps what was read.
  void ReadCandidates(bool fresh) {
    if (loaded) return;
    candidates.clear();
    uint32_t index = 0;
    try {
      unsigned mask = 0;
      {
        // The mask comes from a session of its own, which the block closes before the search
        // session opens. Its value is copied out and the memory freed before check_call can throw.
        TelvoSession session(0, telvo::ITelvo2::iid);
        auto t2 = session.as<telvo::ITelvo2>();
        unsigned int* out = nullptr;
        const HRESULT hr = t2->pareg_get_cand(&out);
        mask = out ? *out : 0;
        com::CoTaskMemFree(out);
        frvtools::check_call(hr);
        session.end();
      }
      TelvoSession session;
      unsigned int asked = mask;
      vs_cookie_t* begun = nullptr;
      HRESULT hr = session.telvo()->rnpsearch_begin(&asked, &begun);
      frvtools::check_call(hr);
      if (!begun) throw com::ComError(com::E_POINTER);
      // This copies the cookie structure but not the buffer it points to. The outer block can
      // therefore be freed at once, while the cursor now owns the inner buffer and must free it on
      // each way out.
      vs_cookie_t cursor = *begun;
      com::CoTaskMemFree(begun);
      for (;;) {
        vs_rnpsearch_next_arg_t arg{cursor, 5};
        vs_rnpsearchinfolistinfo_t* batch = nullptr;
        hr = session.telvo()->rnpsearch_next(&arg, &batch);
        // Both the cursor's buffer and the batch are freed before anything is thrown. check_call
        // throws for a failed call; a call that succeeded without a batch gets past it and ends in
        // E_POINTER.
        if (com::FAILED(hr) || !batch) {
          com::CoTaskMemFree(cursor.cookie.cookie_val);
          com::CoTaskMemFree(batch);
          frvtools::check_call(hr);
          throw com::ComError(com::E_POINTER);
        }
        // Each batch brings a new cookie. The old buffer has served its call and is freed before
        // the cursor takes over the new one; the other way round its pointer would be lost.
        com::CoTaskMemFree(cursor.cookie.cookie_val);
        cursor = batch->cookie;
        const auto& list = batch->rnpinfolist;
        for (u_int i = 0; i < list.vs_rnpinfolist_t_len; ++i) {
          const vs_rnpinfo_t& e = list.vs_rnpinfolist_t_val[i];
          if (PassesFilter(e, fresh)) {
            // The index counts the entries that pass the filter, including those not kept. If
            // three entries pass and the second is dropped here, the kept ones have the indices 0
            // and 2, so an index is not a position in the candidates.
            if (KeptAsCandidate(e)) candidates.push_back(EntryOf(e, index));
            ++index;
          }
          // The nested list is freed for kept and dropped entries alike, which is possible because
          // EntryOf does not take it over. It has to go before the array that holds its pointer.
          com::CoTaskMemFree(e.zweitrnrlist.vs_tlnrnrlist_t_val);
        }
        // The length is noted before the batch is freed. Only an empty batch ends the search; a
        // short one is followed by another call.
        const bool empty = list.vs_rnpinfolist_t_len == 0;
        com::CoTaskMemFree(list.vs_rnpinfolist_t_val);
        com::CoTaskMemFree(batch);
        if (empty) break;
      }
      vs_bool_t* ended = nullptr;
      hr = session.telvo()->rnpsearch_end(&cursor, &ended);
      com::CoTaskMemFree(ended);
      com::CoTaskMemFree(cursor.cookie.cookie_val);
      frvtools::check_call(hr);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    // Highest number first. The sort is stable, so terminals that share a number stay in the order
    // the search gave them. Each entry carries its index along, and later lookups go by that.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.number > b.number; });
    loaded = true;
  }

  void SelectByIndices(const std::vector<uint32_t>& indices) { terminals = frvparallelassist::SelectByIndices(candidates, indices); }
  bool ContainsNumber(const std::string& number) const {
    return std::any_of(terminals.begin(), terminals.end(), [&](const auto& t) { return Number(t) == number; });
  }
  // The first terminal with the number becomes the master. If none matches, the earlier master
  // stays.
  void SetMasterByNumber(const std::string& number) {
    for (const auto& t : terminals)
      if (Number(t) == number) {
        master = frvtools::id_value(t.eg.egid);
        return;
      }
  }

  const Mode mode;
  uint32_t master = 0;
  bool master_known = true;  // the add mode could read the master's number
  std::vector<ParEgEntry> candidates, terminals;
  // How many candidates already have the master's number. InitAdd counts them, and the choice page
  // subtracts them from the largest set allowed.
  uint32_t set_size = 0;
  bool loaded = false;
  // The common number: accepted by the number page for a new set, read from the master when
  // adding, unused when removing.
  std::string set_number;

 protected:
  // Finish: the terminals' new numbers (or, removing, their own records) in one session. A
  // terminal that cannot ring in parallel, or a service error, keeps the completion page.
  bool Create() override;
};

// The cast relies on the page having been added to a WizardSheet of this file, as AddPages does,
// so it must not be called before that.
WizardSheet& SheetOf(ui::PropertyPage& page) { return static_cast<WizardSheet&>(*page.sheet()); }

// Next (and Back unless this is the first page because the welcome page is left out).
unsigned WorkButtons() { return DontShowIntro() ? ui::PSWIZB_NEXT : (ui::PSWIZB_BACK | ui::PSWIZB_NEXT); }

class IntroPage final : public ui::PropertyPage {
 public:
  IntroPage() : PropertyPage(own(), IDD_INTRO) { set_hide_header(); }

 protected:
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    return true;
  }
  int on_wizard_next() override {
    // The key is created first because it may not exist yet. The box's state is stored as 1 or 0
    // on Next only, so leaving the wizard from this page stores nothing.
    reg::store().create_key(reg::Hive::CurrentUser, kSettings);
    reg::store().set_value(reg::Hive::CurrentUser, kSettings, "DontShowIntroAgain",
                           reg::Value::dword(check_state(IDC_DONT_SHOW) ? 1 : 0));
    return PropertyPage::on_wizard_next();
  }
};

// The list pages' rows and columns.
class ListPage : public ui::PropertyPage {
 public:
  ListPage(int id, int title, int subtitle) : PropertyPage(own(), id) { set_header(Text(title), Text(subtitle)); }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    // The order of the icons fixes the image numbers that Fill assigns: 0 phone, 1 cordless, 2
    // analogue, 3 software.
    auto images = std::make_shared<ui::ImageList>(16);
    for (int icon : {IDI_PHONE, IDI_CORDLESS, IDI_ANALOGUE, IDI_SOFTWARE}) images->add({own(), icon, 16});
    list().small_images = images;
    return true;
  }
  ui::ListControl& list() { return *ctl(IDC_LIST).list; }
  void Fill(const std::vector<ParEgEntry>& entries, bool remove_rows) {
    // The page can be shown again after Back and Next, so old rows and columns go first; otherwise
    // the columns would be inserted twice.
    Clear();
    ui::ListControl& l = list();
    l.insert_column(0, {Text(IDS_COL_NUMBER), ui::LVCFMT_RIGHT, 55});
    l.insert_column(1, {Text(IDS_COL_PAR), ui::LVCFMT_LEFT, 42});
    l.insert_column(2, {Text(IDS_COL_NAME), ui::LVCFMT_LEFT, 120});
    l.insert_column(3, {Text(IDS_COL_HW), ui::LVCFMT_LEFT, 165});
    l.insert_column(4, {Text(IDS_COL_ADDRESS), ui::LVCFMT_LEFT, 68});
    for (const ParEgEntry& e : entries) {
      ui::ListRow row;
      char par[16] = {}, address[64] = {}, hw[201] = {};
      // The remove mode shows parid as a character after a slash, the others as a decimal number
      // that is left blank for 0. A parid of 65 thus appears as "/A" or as "65".
      if (remove_rows) std::snprintf(par, sizeof par, "/%c", static_cast<char>(e.parid));
      else if (e.parid) std::snprintf(par, sizeof par, "%d", static_cast<int>(e.parid));
      const auto& a = e.eg.rea;
      if (e.type == 7 || e.type == 23 || e.type == 36)
        std::snprintf(address, sizeof address, "%d/%d/%d/%d", static_cast<int>(a.r), static_cast<int>(a.e), static_cast<int>(a.a),
                      static_cast<int>(e.eg.eid));
      else
        std::snprintf(address, sizeof address, "%d/%d/%d", static_cast<int>(a.r), static_cast<int>(a.e), static_cast<int>(a.a));
      row.texts = {Number(e), par, frvtools::record_text(e.eg.username.tlnname), FrvGetStringFromEgtyphw(hw, sizeof hw, e.eg.egtyphw),
                   address};
      row.image = (e.type == 1 || e.type == 2 || e.type == 3 || e.type == 13 || e.type == 23) ? 0
                  : e.type == 7                                                               ? 1
                  : e.type == 36                                                              ? 3
                                                                                              : 2;
      // The row keeps the entry's index as four raw bytes. SelectedIndices and NextRemove copy
      // them back with memcpy, so the size must stay the same in all three places.
      row.data.resize(4);
      std::memcpy(row.data.data(), &e.index, 4);
      l.insert_item(l.count(), std::move(row));
    }
  }
  void Clear() {
    ui::ListControl& l = list();
    l.delete_all();
    while (l.column_count() > 0) l.delete_column(0);
  }
  std::vector<uint32_t> SelectedIndices() {
    std::vector<uint32_t> out;
    for (int i = list().next_selected(-1); i >= 0; i = list().next_selected(i)) {
      uint32_t index;
      std::memcpy(&index, list().row(i).data.data(), 4);
      out.push_back(index);
    }
    return out;
  }
  int on_wizard_back() override {
    Clear();
    return PropertyPage::on_wizard_back();
  }
};

class ChoicePage final : public ListPage {
 public:
  ChoicePage() : ListPage(IDD_CHOICE, IDS_CHOICE_TITLE, IDS_CHOICE_SUB) {}

 protected:
  bool on_init_dialog() override {
    ListPage::on_init_dialog();
    set_text(IDC_CHOICE_TEXT, Text(SheetOf(*this).mode == Mode::New ? IDS_CHOICE_NEW : IDS_CHOICE_ADD));
    return true;
  }
  bool on_set_active() override {
    sheet()->set_wizard_buttons(WorkButtons());
    Fill(SheetOf(*this).candidates, false);
    return true;
  }
  int on_wizard_back() override {
    // Going back drops an earlier choice.
    SheetOf(*this).SelectByIndices({});
    return ListPage::on_wizard_back();
  }
  int on_wizard_next() override {
    WizardSheet& s = SheetOf(*this);
    // The selection is copied before Clear removes the rows it is read from. A new set needs two
    // terminals, while an existing one can grow by a single terminal.
    const std::vector<uint32_t> picked = SelectedIndices();
    const bool fresh = s.mode == Mode::New;
    const size_t least = fresh ? 2 : 1;
    if (picked.size() < least) {
      // A list too short to choose from names what to make first.
      const bool short_list = static_cast<size_t>(list().count()) < least;
      Note(*this, Printf(short_list ? IDS_TOO_FEW_OFFERED : IDS_TOO_FEW, static_cast<int>(least)));
      return -1;
    }
    const unsigned maximum = SysParam(VS_SYSPARAM_MAX_PAREG, 5);
    // With a maximum of 5 and 3 terminals in the set, 2 more may be picked. A set that is already
    // full gives 0; the comparison keeps the unsigned subtraction from wrapping to a huge number.
    const unsigned room = fresh ? maximum : (s.set_size < maximum ? maximum - s.set_size : 0);
    if (picked.size() > room) {
      Note(*this, Printf(IDS_TOO_MANY, static_cast<int>(room)));
      return -1;
    }
    s.SelectByIndices(picked);
    Clear();
    return PropertyPage::on_wizard_next();
  }
};

class NumberPage final : public ListPage {
 public:
  NumberPage() : ListPage(IDD_NUMBER, IDS_NUMBER_TITLE, IDS_NUMBER_SUB) {}

 protected:
  bool on_init_dialog() override {
    ListPage::on_init_dialog();
    const bool remove = SheetOf(*this).mode == Mode::Remove;
    set_text(IDC_NUMBER_TEXT, Text(remove ? IDS_NUMBER_REMOVE : IDS_NUMBER_NEW));
    // Numbers are cut to four characters when they are written, so the field takes no more than
    // that even if the system allows longer ones.
    limit_text(IDC_NUMBER, std::min(SysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, 4), 4u));
    show(IDC_NUMBER, false);
    list().style.single_sel = true;
    // When removing, the new numbers are typed straight into the first column, so only that mode
    // can edit labels; the separate number field then stays hidden.
    list().style.edit_labels = remove;
    if (remove) show(IDC_NUMBER_LABEL, false);
    return true;
  }
  bool on_set_active() override {
    const bool remove = SheetOf(*this).mode == Mode::Remove;
    sheet()->set_wizard_buttons(remove ? WorkButtons() : (ui::PSWIZB_BACK | ui::PSWIZB_NEXT));
    if (!remove) {
      set_text(IDC_NUMBER_LABEL, Text(IDS_SET_NUMBER));
      show(IDC_NUMBER_LABEL, true);
    }
    Fill(SheetOf(*this).terminals, remove);
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& base) override {
    if (id != IDC_LIST) return 0;
    WizardSheet& s = SheetOf(*this);
    // Selecting a row proposes its number for the set and makes that terminal the master; the user
    // may then type another number. Without a selection the field is emptied, which makes Next ask
    // for a number.
    if (base.code == ui::LVN_ITEMCHANGED && s.mode != Mode::Remove) {
      const int row = list().next_selected(-1);
      if (row >= 0) {
        const std::string number = list().item_text(row, 0);
        set_text(IDC_NUMBER, number);
        show(IDC_NUMBER, true);
        s.SetMasterByNumber(number);
      } else {
        show(IDC_NUMBER, false);
        set_text(IDC_NUMBER, "");
      }
    }
    if (base.code == ui::LVN_ENDLABELEDITA) {
      if (s.mode != Mode::Remove) return 0;
      const auto& label = static_cast<const ui::NotifyLabel&>(base);
      // Returning 1 accepts the edited label and 0 keeps the old one. A null text means that the
      // edit was cancelled.
      if (!label.text || label.text->empty()) return 0;
      try {
        if (!IsFree(*label.text)) {
          Note(*this, Text(IDS_NOT_FREE));
          return 0;
        }
      } catch (const com::ComError& e) {
        FrvReportError(handle(), e);
        return 0;
      }
      // A number typed for another row is not written yet, so the system still reports it as free.
      // Only this comparison keeps two rows from getting the same number.
      for (int i = 0; i < list().count(); ++i)
        if (list().item_text(i, 0) == *label.text) {
          Note(*this, Text(IDS_IN_LIST));
          return 0;
        }
      return 1;
    }
    return 0;
  }
  int on_wizard_back() override {
    set_text(IDC_NUMBER, "");
    show(IDC_NUMBER, false);
    return ListPage::on_wizard_back();
  }
  int on_wizard_next() override {
    WizardSheet& s = SheetOf(*this);
    try {
      if (s.mode == Mode::Remove) return NextRemove(s);
      const std::string number = text(IDC_NUMBER);
      if (number.empty()) {
        Note(*this, Text(IDS_PICK_NUMBER));
        return -1;
      }
      // A number that one of the chosen terminals has is in use, yet allowed: the others join that
      // terminal. Any other number must be free.
      if (!s.ContainsNumber(number) && !IsFree(number)) {
        Note(*this, Text(IDS_NOT_FREE));
        return -1;
      }
      s.set_number = number;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return -1;
    }
    Clear();
    return PropertyPage::on_wizard_next();
  }

 private:
  // Every terminal must show a number other than its current one; the list is read afresh with
  // the new numbers.
  int NextRemove(WizardSheet& s) {
    TelvoSession session;
    // The new records are collected apart and replace the sheet's terminals only when all have
    // passed, so a refusal half way leaves the sheet as it was. An error from ReadTerminal goes to
    // the handler in on_wizard_next.
    std::vector<ParEgEntry> fresh;
    for (const ParEgEntry& e : s.terminals) {
      vs_eginfo_t now = ReadTerminal(session, frvtools::id_value(e.eg.egid));
      std::string shown;
      for (int i = 0; i < list().count(); ++i) {
        uint32_t index;
        std::memcpy(&index, list().row(i).data.data(), 4);
        if (index == e.index) shown = list().item_text(i, 0);
      }
      const std::string current = frvtools::record_text(now.rnr.tlnrnr);
      // If the system holds "790" and the row still shows "790", the page stays. The session is
      // ended first, so that it isn't held open while the message waits for the user.
      if (shown == current) {
        session.end();
        Note(*this, Printf(IDS_UNCHANGED, current.c_str()));
        return -1;
      }
      ParEgEntry n = e;
      n.eg = now;
      ::frvparallelassist::Fill(n.eg.rnr.tlnrnr, shown.substr(0, 4));
      ::frvparallelassist::Fill(n.eg.clip.tlnrnr, shown.substr(0, 4));
      fresh.push_back(n);
    }
    session.end();
    s.terminals = fresh;
    Clear();
    return PropertyPage::on_wizard_next();
  }
};

class CompletionPage final : public ui::PropertyPage {
 public:
  CompletionPage() : PropertyPage(own(), IDD_DONE) { set_hide_header(); }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    const Mode mode = SheetOf(*this).mode;
    set_text(IDC_DONE_TEXT, Text(mode == Mode::New ? IDS_DONE_NEW : mode == Mode::Add ? IDS_DONE_ADD : IDS_DONE_REMOVE));
    return true;
  }
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT | ui::PSWIZB_FINISH);
    return true;
  }
  bool on_wizard_finish() override { return SheetOf(*this).FinishOnce(); }
};

// Asks for every terminal but the master whether it can ring in parallel with it; refusals and
// terminals whose question failed are listed in one message. True when all can.
bool RingInParallel(WizardSheet& s) {
  std::string text;
  TelvoSession session(0, telvo::ITelvo2::iid);
  auto t2 = session.as<telvo::ITelvo2>();
  for (const ParEgEntry& e : s.terminals) {
    // In a new set the master is one of the terminals, and it is not asked about itself.
    if (frvtools::id_value(e.eg.egid) == s.master) continue;
    vs_eg_parallelable_arg_t arg{frvtools::id_of(s.master), e.eg.egid};
    unsigned int* out = nullptr;
    const HRESULT hr = t2->eg_parallelable(&arg, &out);
    const unsigned code = out ? *out : 0;
    com::CoTaskMemFree(out);
    // A failed question counts against the set like a refusal: the terminal is listed as not
    // checked and the next one is asked. An answer without a value is treated as a failure too.
    if (com::FAILED(hr) || !out) {
      FrvReportError(0, com::ComError(com::FAILED(hr) ? hr : com::E_POINTER));
      if (text.empty()) text = Text(IDS_CANNOT) + std::string(29, ' ') + "\n\n";
      text += Printf(IDS_NOT_CHECKED, Number(e).c_str()) + "\n\n";
      continue;
    }
    if (code == 0) continue;
    AppendReason(text, Number(e), code);
    // This code ends the questions; the terminals after it are not asked, and the set is refused
    // with the reasons gathered so far.
    if (code == 0x1000) break;
  }
  session.end();
  if (text.empty()) return true;
  Note(s, text);
  return false;
}

bool WizardSheet::Create() {
  if (mode == Mode::Remove) {
    TelvoSession session;
    // NextRemove has already put the new numbers into these records. Unlike Renumber,
    // WriteTerminal lets its error out, so the first failure ends the loop and the terminals after
    // it are not written.
    for (const ParEgEntry& e : terminals) WriteTerminal(session, e.eg);
    session.end();
    return true;
  }
  if (mode == Mode::Add && !master_known) {
    Note(*this, Text(IDS_MASTER_UNKNOWN));
    return false;
  }
  if (!RingInParallel(*this)) return false;
  TelvoSession session;
  std::vector<ParEgEntry> rest = terminals;
  if (mode == Mode::New) {
    // With terminals 21, 22 and 23, master 21 and the number 30, terminal 21 is changed to 30
    // first and then leaves the list, so that it isn't written twice; 22 and 23 follow. With the
    // number 22, terminal 22 keeps its record and only 21 and 23 are changed.
    if (!ContainsNumber(set_number)) {
      auto m = std::find_if(rest.begin(), rest.end(), [&](const auto& e) { return frvtools::id_value(e.eg.egid) == master; });
      if (m != rest.end()) {
        Renumber(session, master, set_number);
        rest.erase(m);
      }
    } else {
      // ContainsNumber has just found this number in the same terminals, so the search cannot come
      // back empty, which erase would not allow.
      rest.erase(std::find_if(rest.begin(), rest.end(), [&](const auto& e) { return Number(e) == set_number; }));
    }
  }
  for (const ParEgEntry& e : rest) Renumber(session, frvtools::id_value(e.eg.egid), set_number);
  session.end();
  return true;
}

std::shared_ptr<ui::PropertyPage> Page(std::unique_ptr<ui::PropertyPage> page) { return page; }

// The pages are added in the order the user walks through them. A new set gets the choice and
// number pages, adding only the choice page, as the number is the master's, and removing only the
// number page, as the terminals are given.
void AddPages(WizardSheet& sheet) {
  if (!DontShowIntro()) sheet.add_page(Page(std::make_unique<IntroPage>()));
  if (sheet.mode != Mode::Remove) sheet.add_page(Page(std::make_unique<ChoicePage>()));
  if (sheet.mode != Mode::Add) sheet.add_page(Page(std::make_unique<NumberPage>()));
  sheet.add_page(Page(std::make_unique<CompletionPage>()));
}

void InitAdd(WizardSheet& sheet, uint32_t master) {
  sheet.ReadCandidates(false);
  sheet.master = master;
  try {
    TelvoSession session;
    sheet.set_number = frvtools::record_text(ReadTerminal(session, master).rnr.tlnrnr);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    sheet.master_known = false;
  }
  // Without the master's number the candidates can't be sorted out and stay unfiltered; Create
  // then refuses to finish.
  if (sheet.master_known) {
    std::vector<ParEgEntry> kept;
    // Terminals that already have the set's number are counted and not offered; others are offered
    // only if their parid is 0. With the number 790, candidates 790, 791 with parid 0 and 792 with
    // parid 2 give a set size of 1 and leave 791. The comparison stops at four characters because
    // the field may lack a terminator.
    for (const ParEgEntry& c : sheet.candidates) {
      if (std::strncmp(c.eg.rnr.tlnrnr, sheet.set_number.c_str(), 4) == 0) ++sheet.set_size;
      else if (c.parid == 0) kept.push_back(c);
    }
    sheet.candidates = kept;
  }
}

void InitRemove(WizardSheet& sheet, uint32_t count, const uint32_t* ids) {
  try {
    TelvoSession session;
    for (uint32_t i = 0; i < count; ++i) {
      vs_rnpdependencies_arg_t arg{frvtools::id_of(ids[i]), VS_RNPIDTYP_EG};
      vs_rnprnr_t* out = nullptr;
      const HRESULT hr = session.telvo()->rnprnr_get(&arg, &out);
      // The value is copied out before the block is freed, and the block is freed before
      // check_call can throw. After an error the terminals read so far stay in the sheet.
      const uint32_t parid = out ? out->parid : 0;
      com::CoTaskMemFree(out);
      frvtools::check_call(hr);
      ParEgEntry e;
      e.eg = ReadTerminal(session, ids[i]);
      e.parid = parid;
      // Here the index is the position in the caller's list; NextRemove uses it to find the row
      // that belongs to a terminal.
      e.index = i;
      e.type = PlanTypeOf(e.eg.egtyp);
      sheet.terminals.push_back(e);
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

}  // namespace

// ---- the COM object

HRESULT CParEgWizard::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvparallelassist>(this),
                         {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                        riid, ppv);
}

HRESULT CParEgWizard::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

HRESULT CParEgWizard::DoModal(Ferovan::HWND owner) { return RunWizard(owner, 0, nullptr, 0); }

HRESULT CParEgWizard::RunWizard(Ferovan::HWND owner, uint32_t count, const uint32_t* ids, uint32_t mode) {
  // Mode 0 starts from the candidates and needs no ids, which is how DoModal can pass none. The
  // other two modes must name at least one terminal.
  if (mode > 2 || (mode != 0 && (count == 0 || !ids))) return S_OK;  // nothing this wizard can do
  const Ferovan::DialogErrors errors{.shown = true, .owner = owner};
  return Ferovan::RunDialog(
      module_resources(), [&] {
        const Mode m = static_cast<Mode>(mode);
        WizardSheet sheet(m, m == Mode::New ? IDS_CAPTION_NEW : m == Mode::Add ? IDS_CAPTION_ADD
                                                                               : IDS_CAPTION_REMOVE);
        // The sheet is filled before its pages are added and run, since they show what it holds.
        // Adding uses the first id only, as the master; removing uses them all.
        if (m == Mode::New) sheet.ReadCandidates(true);
        if (m == Mode::Add) InitAdd(sheet, ids[0]);
        if (m == Mode::Remove) InitRemove(sheet, count, ids);
        AddPages(sheet);
        sheet.Run(owner);
        return S_OK;  // whatever the wizard's end
      },
      errors);
}

}  // namespace frvparallelassist
