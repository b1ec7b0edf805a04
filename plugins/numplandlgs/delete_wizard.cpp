// The number-delete wizard: it reads the number of a terminal, key or numbering-plan entry,
// everything that depends on it and the multiple-line key groups that hang on it, shows them on
// up to five pages between its welcome and last page, and on Finish removes the groups' member
// keys and then the number.
#include <cstring>
#include <memory>

#include "ferovan/dialog_class.h"
#include "ferovan/search.h"
#include "frame.h"
#include "frvnumplandlgs/numplandlgs.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo13.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/list_control.h"

namespace frvnumplandlgs {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;

namespace {

// Everything the wizard shows is read before its window opens, and everything it changes is
// changed on Finish. DeleteNumber has DeleteData::Load fill the sheet's data, RunDelete chooses
// the pages from the dependency kinds found there, and the sheet then runs modally. The pages hold
// a reference to the sheet and only read its data in Fill. Finish ends in DeleteSheet::Create,
// whose result DeleteNumber takes from `deleted` after the sheet has closed. DoModal runs the same
// pages without Load, so they show empty data and Finish deletes nothing.
constexpr int IDS_DEL_CAPTION = 101, IDS_DEL_WINDOW = 102, IDS_DEL_TOP = 103,
              IDS_COL_TYPE = 104, IDS_COL_NUMBER = 105, IDS_DEL_BELOW = 106, IDS_TO_TERMINAL = 107,
              IDS_TO_KEY = 108, IDS_KEY_NUMBER = 109, IDS_CYCLIC = 110, IDS_LINEAR = 111, IDS_HUNT = 112,
              IDS_VTEL = 113, IDS_MULTI_KEY = 114, IDS_AMT = 115, IDS_CHARGES = 116, IDS_NOT_DELETED = 117;
constexpr int IDS_H_LIST = 120, IDS_S_LIST = 121, IDS_H_AMTKW = 122, IDS_S_AMTKW = 123, IDS_H_AMT = 124,
              IDS_S_AMT = 125, IDS_H_CHARGES = 126, IDS_S_CHARGES = 127, IDS_H_CALLVAR = 128, IDS_S_CALLVAR = 129;
constexpr int IDC_DEL_BELOW = 1012;
constexpr int IDI_WATERMARK = 90, IDI_HEADER = 91;
// Both the size asked of mfssearch_next and the mark by which Load knows the last batch, so the
// two uses must keep the same value.
constexpr unsigned kBatch = 10;

// Compares all four bytes, padding included, because a number of four characters leaves no room
// for a terminator.
bool SameNumber(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return std::memcmp(a.tlnrnr, b.tlnrnr, 4) == 0; }

// Text of a fixed field that may be filled to its last byte: strnlen stops at N, so a missing
// terminator does not lead the read into the next field.
template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

// The sheet owns what it shows: the data read when it was built and the result of Finish.
class DeleteSheet final : public WizardSheet {
 public:
  DeleteSheet() : WizardSheet(IDS_DEL_CAPTION, kDelIntroValue, IDI_WATERMARK, IDI_HEADER) {}
  DeleteData data;
  // Set by DeleteNumber alone; while it is false, Create leaves the service untouched.
  bool has_entry = false;
  bool deleted = false;

  void Title() { set_title(Format(IDS_DEL_WINDOW, {data.number})); }

 protected:
  // The wizard closes whatever the deletion's result; `deleted` holds it.
  bool Create() override {
    // Comes before the deletion, so the welcome page's setting is kept even when the deletion
    // fails.
    RememberIntro();
    if (has_entry) deleted = data.DeleteNumberAndKeys();
    return true;
  }
};

// Base of the pages after the welcome page. Used directly, it serves a page whose template needs
// no data, as RunDelete does for IDD_DEL_AMTKW; the others override Fill.
class DeletePage : public WizardPage {
 public:
  DeletePage(DeleteSheet& s, int template_id, int title = 0, int subtitle = 0)
      : WizardPage(s, template_id, 0, title, subtitle), sheet_(s) {}

 protected:
  // Fill runs after the base initialisation because it writes into the page's controls. The title
  // is set here and not in the sheet's constructor, which runs before Load has read the number.
  bool on_init_dialog() override {
    WizardPage::on_init_dialog();
    sheet_.Title();
    Fill();
    return true;
  }
  bool on_set_active() override {
    Buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  virtual void Fill() {}
  DeleteSheet& sheet_;
};

class ListPage final : public DeletePage {
 public:
  explicit ListPage(DeleteSheet& s) : DeletePage(s, IDD_DEL_LIST, IDS_H_LIST, IDS_S_LIST) {}

 protected:
  void Fill() override {
    const DeleteData& d = sheet_.data;
    const std::string& num = d.number;
    set_text(IDC_DEL_TOP, Format(IDS_DEL_TOP, {num}));
    ui::ListControl& list = *ctl(IDC_DEL_LIST).list;
    list.insert_column(0, ui::ListColumn{Str(IDS_COL_TYPE), ui::LVCFMT_LEFT, 315});
    list.insert_column(1, ui::ListColumn{Str(IDS_COL_NUMBER), ui::LVCFMT_LEFT, 150});
    list.delete_all();
    set_text(IDC_DEL_BELOW, Str(IDS_DEL_BELOW));
    // Appends at the end by taking the current count as the index, so the rows keep the order of
    // the dependencies, followed by the key groups.
    auto row = [&](std::string type, std::string number) {
      ui::ListRow r;
      r.texts = {std::move(type), std::move(number)};
      list.insert_item(list.count(), std::move(r));
    };
    for (const vs_rnpdependenciesinfo_t& dep : d.dependencies) {
      const std::string dep_number = NumberText(dep.rnprnr);
      switch (dep.abhaengigkeit) {
        case VS_RNPDEPENDENCIESTYPE_ZWEITRNR:
          // The same dependency is worded by what is being deleted: a terminal or a key. An entry
          // of another kind gets no row for it.
          if (d.key.rnpidtype == VS_RNPIDTYP_EG) row(Format(IDS_TO_TERMINAL, {num}), dep_number);
          if (d.key.rnpidtype == VS_RNPIDTYP_TASTE) row(Format(IDS_TO_KEY, {num}), dep_number);
          break;
        case VS_RNPDEPENDENCIESTYPE_RNRTASTE:
          // The key's own number is the one being deleted and already stands in the text above the
          // list, so only differing numbers get a row.
          if (dep_number != num) row(Str(IDS_KEY_NUMBER), dep_number);
          break;
        case VS_RNPDEPENDENCIESTYPE_SAS:
          if (dep.sastyp == 2) row(Str(IDS_CYCLIC), dep_number);
          if (dep.sastyp == 1) row(Str(IDS_LINEAR), dep_number);
          if (dep.sastyp == 0) row(Str(IDS_HUNT), dep_number);
          break;
        case VS_RNPDEPENDENCIESTYPE_VTELGRP: row(Str(IDS_VTEL), dep_number); break;
        default: break;  // charges, variants, trunk groups and speed dial have pages of their own
      }
    }
    for (const auto& [index, group] : d.multi_keys) {
      // The announced count and the keys really copied can differ; the smaller one bounds the
      // loop. With a count of 3 and 2 copied keys, two rows appear and keys[2] is not touched.
      // DeleteNumberAndKeys uses the same bound, so the keys listed are the keys removed.
      const size_t n = std::min<size_t>(group.info.mehrfachtaanzahl, group.keys.size());
      for (size_t k = 0; k < n; ++k)
        row(Format(IDS_MULTI_KEY, {NumberText(group.keys[k].egrnr), NumberText(group.info.mastertarnr)}), "");
    }
  }
};

class AmtPage final : public DeletePage {
 public:
  explicit AmtPage(DeleteSheet& s) : DeletePage(s, IDD_DEL_AMT, IDS_H_AMT, IDS_S_AMT) {}

 protected:
  void Fill() override {
    std::string area, number;
    for (const vs_rnpdependenciesinfo_t& dep : sheet_.data.dependencies) {
      if (dep.abhaengigkeit != VS_RNPDEPENDENCIESTYPE_LETZTESAMT) continue;
      std::string a = Field(dep.zusatzrnr.onkz.onkz), n = Field(dep.zusatzrnr.rnr.rnr);
      // The last dependency with any text wins, and one with both fields empty does not wipe out
      // an earlier find. Area and number are taken together, so they never come from two different
      // dependencies.
      if (!a.empty() || !n.empty()) area = a, number = n;
    }
    set_text(IDC_AMT_TEXT, Format(IDS_AMT, {area, number}));
  }
};

class ChargesPage final : public DeletePage {
 public:
  explicit ChargesPage(DeleteSheet& s) : DeletePage(s, IDD_DEL_CHARGES, IDS_H_CHARGES, IDS_S_CHARGES) {}

 protected:
  void Fill() override { set_text(IDC_CHARGES_TEXT, Format(IDS_CHARGES, {sheet_.data.number})); }
};

class CallVarPage final : public DeletePage {
 public:
  explicit CallVarPage(DeleteSheet& s) : DeletePage(s, IDD_DEL_CALLVAR, IDS_H_CALLVAR, IDS_S_CALLVAR) {}

 protected:
  // Each variant once: an exact search, so that variant 1 is not taken for variant 10.
  void Fill() override {
    ui::Control& box = ctl(IDC_CALLVAR_LIST);
    for (const vs_rnpdependenciesinfo_t& dep : sheet_.data.dependencies) {
      if (dep.abhaengigkeit != VS_RNPDEPENDENCIESTYPE_VARIANTE) continue;
      // The variant is the value of the first byte, not a digit character: byte 1 gives "1". The
      // cast to int8_t fixes the sign whatever the platform's char is, so byte 0xFF gives "-1".
      const std::string text = std::to_string(static_cast<int>(static_cast<int8_t>(dep.zusatzrnr.rnr.rnr[0])));
      if (box.find_string_exact(text) < 0) box.add_string(text);
    }
  }
};

class FinishPage final : public DeletePage {
 public:
  explicit FinishPage(DeleteSheet& s) : DeletePage(s, IDD_DEL_FINISH) {}

 protected:
  bool on_set_active() override {
    Buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT | ui::PSWIZB_FINISH);
    return true;
  }
  bool on_wizard_finish() override { return sheet_.FinishOnce(); }
};

// Builds the pages for the data read (none when `entry` could not be read) and runs the wizard;
// the sheet's end code.
int RunDelete(DeleteSheet& sheet, Ferovan::HWND owner) {
  sheet.add_page(std::make_shared<IntroPage>(sheet, IDD_DEL_INTRO, 0, true));
  bool amtkw = false, amt = false, charges = false, variants = false;
  for (const vs_rnpdependenciesinfo_t& dep : sheet.data.dependencies) {
    amtkw |= dep.abhaengigkeit == VS_RNPDEPENDENCIESTYPE_AMTINKW;
    amt |= dep.abhaengigkeit == VS_RNPDEPENDENCIESTYPE_LETZTESAMT;
    charges |= dep.abhaengigkeit == VS_RNPDEPENDENCIESTYPE_GEBUEHREN;
    variants |= dep.abhaengigkeit == VS_RNPDEPENDENCIESTYPE_VARIANTE;
  }
  sheet.add_page(std::make_shared<ListPage>(sheet));
  if (amtkw) sheet.add_page(std::make_shared<DeletePage>(sheet, IDD_DEL_AMTKW, IDS_H_AMTKW, IDS_S_AMTKW));
  if (amt) sheet.add_page(std::make_shared<AmtPage>(sheet));
  if (charges) sheet.add_page(std::make_shared<ChargesPage>(sheet));
  if (variants) sheet.add_page(std::make_shared<CallVarPage>(sheet));
  sheet.add_page(std::make_shared<FinishPage>(sheet));
  sheet.Start();
  return sheet.do_modal(owner);
}

}  // namespace

// Works in up to three sessions, one for each kind of data, so that an error in a later one is
// reported without losing what an earlier one stored. The number comes first because the group
// search compares against it.
bool DeleteData::Load() {
  dependencies.clear();
  multi_keys.clear();
  try {
    frvtools::TelvoSession session;
    vs_rnprnr_t* out = nullptr;
    check_call(session.telvo()->rnprnr_get(&key, &out));
    number = NumberText(out->rnr);
    com::CoTaskMemFree(out);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
  try {
    frvtools::TelvoSession session;
    vs_rnpdependenciesinfolist_t* out = nullptr;
    check_call(session.telvo()->rnpdependencies_get(&key, &out));
    if (out && out->vs_rnpdependenciesinfolist_t_val)
      dependencies.assign(out->vs_rnpdependenciesinfolist_t_val,
                          out->vs_rnpdependenciesinfolist_t_val + out->vs_rnpdependenciesinfolist_t_len);
    // The answer is two blocks, the array and the structure that points to it. The entries have
    // been copied by now, and the array must go first, while its pointer can still be read.
    if (out) com::CoTaskMemFree(out->vs_rnpdependenciesinfolist_t_val);
    com::CoTaskMemFree(out);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  // The group search needs ITelvo4. With an older service the groups stay empty, and Load still
  // succeeds with the number and dependencies.
  if (frvtools::telvo_version() < 4) return true;
  ui::WaitCursor wait;
  vs_tlnrnr_t own{};
  PutNumber(own, number);
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo4::iid);
    auto t4 = session.as<telvo::ITelvo4>();
    vs_mfssearchfilter_t filter{1, vs_id_t{}};
    Ferovan::SearchRange<vs_mfssearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t4->mfssearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_mfssearchinfolistinfo_t** out) {
          vs_mfssearch_next_arg_t arg{*cursor, kBatch};
          return t4->mfssearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          // The service's answer is only freed; the search is told of success or failure by the
          // HRESULT.
          vs_bool_t* done = nullptr;
          const HRESULT hr = t4->mfssearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    unsigned n = 0;
    for (auto batch : search) {
      bool skip = false;
      for (const vs_mfsinfo_t& g : batch) {
        MultiKeyGroup group;
        group.info = g;
        // The copied structure still points to the service's key block, which is freed below;
        // emptying the list keeps that dangling pointer out of multi_keys.
        group.info.mehrfachtalist = {};
        if (g.mehrfachtalist.vs_mfstalist_t_val)
          group.keys.assign(g.mehrfachtalist.vs_mfstalist_t_val,
                            g.mehrfachtalist.vs_mfstalist_t_val + g.mehrfachtalist.vs_mfstalist_t_len);
        com::CoTaskMemFree(g.mehrfachtalist.vs_mfstalist_t_val);  // each group's keys are a block of their own
        // Stands after the free, so that groups following a match in this batch still give back
        // their key blocks.
        if (skip) continue;
        if (key.rnpidtype == VS_RNPIDTYP_TASTE && dependencies.empty()) {
          // A key without dependencies: the group whose master key carries the key's number.
          if (SameNumber(g.mastertarnr, own)) {
            multi_keys[0] = std::move(group);
            skip = true;
          }
          continue;
        }
        for (const vs_rnpdependenciesinfo_t& dep : dependencies)
          if (SameNumber(dep.rnprnr, g.mastertarnr)) {
            // Groups are numbered 0, 1, 2 in the order found. The break is needed: the group has
            // been moved away, and a second matching dependency would store it again, empty.
            multi_keys[n++] = std::move(group);
            break;
          }
      }
      // A short batch is the last one. With 23 groups the batches hold 10, 10 and 3, and the loop
      // ends after the third.
      if (batch.size() < kBatch) break;
    }
    check_call(search.finish());
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  return true;
}

bool DeleteData::DeleteNumberAndKeys() const {
  try {
    for (const auto& [index, group] : multi_keys) {
      const size_t n = std::min<size_t>(group.info.mehrfachtaanzahl, group.keys.size());
      for (size_t k = 0; k < n; ++k) {
        // A copy, because the call takes the id's address and the group is const here.
        vs_id_t taid = group.keys[k].taid;
        BoolCall([&](telvo::ITelvo* t, vs_bool_t** out) { return t->tainfo_unset(&taid, out); });
      }
    }
    vs_rnpdependencies_arg_t arg = key;
    const bool done = BoolCall([&](telvo::ITelvo* t, vs_bool_t** out) { return t->rnprnr_delete(&arg, out); });
    // A removal that the service answers with "not removed" is no success.
    if (!done) FrvReportError(0, Format(IDS_NOT_DELETED, {number}).c_str());
    return done;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

HRESULT CRnpDelDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvRnpDelDialog>(this)}, riid, ppv);
}

HRESULT CRnpDelDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Checked for each object as well as in DllGetClassObject, since a class object may be kept
  // after the permission it was given under has changed.
  if (HRESULT hr = CheckPermission(); com::FAILED(hr)) return hr;
  return create_instance(outer, riid, ppv);
}

HRESULT CRnpDelDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  DeleteSheet sheet;
  return Ferovan::WizardAnswer(RunDelete(sheet, owner));
}

HRESULT CRnpDelDialog::DeleteNumber(Ferovan::HWND owner, vs_rnpidtyp_t kind, const vs_id_t* id) {
  if (!id) return com::E_POINTER;
  ui::ModuleScope scope(module_resources());
  DeleteSheet sheet;
  sheet.has_entry = true;
  // Copies the id, so the sheet does not depend on the caller's pointer while it is open.
  sheet.data.key = {*id, kind};
  if (!sheet.data.Load()) return com::E_FAIL;
  const int code = RunDelete(sheet, owner);
  // Both tests are needed: the wizard also closes with Finish when the deletion failed, and
  // `deleted` alone says nothing about how the sheet ended.
  return code == ui::ID_WIZFINISH && sheet.deleted ? com::S_OK : com::E_FAIL;
}

HRESULT CRnpDelDialog::AllocInfo(void** block) { return AllocInfoBlock(block); }

}  // namespace frvnumplandlgs
