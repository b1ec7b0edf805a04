/*
 * Runs a wizard that gathers the settings of a connection and creates it through the telephony
 * service, offered to callers as a COM object. The object builds its sheet at the first DoModal,
 * and the sheet's constructor reads a default record into one working entry that the settings
 * pages share by pointer. Create sends that entry in the record form the interface version calls
 * for and puts the stored record back in its place. GetData and GetData2 copy the entry out in
 * narrower forms, so they give zeros until DoModal has built the sheet.
 */
#include "wizard.h"

#include <cstring>
#include <memory>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "frvpeerassist_res.h"
#include "frvpeerdlg/pages.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "ui/host.h"
#include "ui/types.h"

namespace frvpeerassist {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using frvpeerdlg::QsigipEntry;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvpeerassist_resources(); }

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Str(int id) { return ui::load_string(Module(), id); }

// Compares all bytes with a zeroed id. The sheet takes a zero trunk-group id to mean that there is
// no switch text to read or write.
bool IsZero(const vs_id_t& id) {
  static const vs_id_t zero{};
  return std::memcmp(&id, &zero, sizeof zero) == 0;
}

// A task-memory copy of `value`; null when memory fails.
template <class T>
T* TaskCopy(const T& value) {
  auto* out = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  // Only the bytes are copied, so T must be trivially copyable. The caller owns the block and
  // frees it with CoTaskMemFree.
  if (out) std::memcpy(static_cast<void*>(out), &value, sizeof(T));
  return out;
}

unsigned long ReadVersion() {
  com::ULONG v = frvtools::telvo_version();
  return v;
}

// The welcome, completion and fatal-error pages: no header band, the title in the title face.
class CTitlePage : public Ferovan::WizardTitlePage {
 public:
  CTitlePage(int template_id, unsigned buttons) : WizardTitlePage(Module(), template_id, IDC_TITLE, buttons, Str(IDS_CAPTION)) {}
};

// A header page of the wizard's own: caption 240 and the header texts.
template <class Page, class... Args>
ui::PageHandle HeaderPage(int title, int subtitle, Args&&... args) {
  auto page = std::make_unique<Page>(std::forward<Args>(args)...);
  // The header is set while the page is still held as its own type; after the move below the local
  // pointer is empty.
  page->set_header(Str(title), Str(subtitle));
  return ui::make_page_handle(std::move(page), {});
}

ui::PageHandle FatalPage() { return ui::make_page_handle(std::make_unique<CTitlePage>(IDD_FATAL, 0u), {}); }

class CQsigipWizard final : public com::ComObject<CQsigipWizard, Ferovan::IFrvQsigipWizard>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvQsigipWizard>(this)}, riid, ppv);
  }

  // S_OK when the wizard ended with Finish, S_FALSE otherwise. The sheet has no owner window.
  HRESULT DoModal(Ferovan::HWND) override {
    // A named local, so that it lasts until the method returns and spans the whole modal run.
    auto call = EnterCall();
    const Ferovan::DialogErrors errors{.other = com::E_FAIL};
    return Ferovan::RunDialog(
        module_resources(), [&] {
          // Built inside the callback, so an error from the sheet's constructor also passes
          // through RunDialog. A later DoModal on this object reuses the sheet with its entry and
          // its made_ flag, so it does not create a second connection.
          if (!sheet_) sheet_ = std::make_unique<CQsigipWizSheet>();
          sheet_->set_help_button(false);
          return sheet_->Run();
        },
        errors);
  }
  HRESULT GetData(vs_qsigipinfo_t** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    vs_qsigipinfo2_t record = Record2();
    vs_qsigipinfo_t reduced{};
    // The entry is narrowed in two steps: Record2 brings it to the second record form, and this
    // call brings that to the first.
    frvpeerdlg::ReduceQsigipRecord(reduced, record);
    *out = TaskCopy(reduced);
    return *out ? com::S_OK : com::E_OUTOFMEMORY;
  }
  HRESULT GetData2(vs_qsigipinfo2_t** out) override {
    if (!out) return com::E_POINTER;
    *out = TaskCopy(Record2());
    return *out ? com::S_OK : com::E_OUTOFMEMORY;
  }

 private:
  // The working entry as the 404-byte record with its own obligatory flag (zero before the
  // first DoModal).
  vs_qsigipinfo2_t Record2() const {
    if (!sheet_) return vs_qsigipinfo2_t{};
    vs_qsigipinfo2_t record{};
    frvpeerdlg::ReduceQsigipRecordEx(record, sheet_->Entry().info);
    // Set after the reduction, so that the flag kept beside the record in the entry is the one
    // handed out.
    record.codecinfo.oblig = sheet_->Entry().oblig;
    return record;
  }

  std::unique_ptr<CQsigipWizSheet> sheet_;
};

}  // namespace

CQsigipWizSheet::CQsigipWizSheet() : WizardSheet(Str(IDS_CAPTION), Ferovan::FailedFinish::EndWizard) {
  set_wizard_pictures(Module(), IDB_WATERMARK, IDB_HEADER);
  // This first reading only decides whether a session is tried at all: with version 4 the sheet
  // goes straight to the fatal-error page. ReadDefaults reads the version again, and that value
  // picks the pages.
  version_ = frvtools::telvo_version();
  // Systems before release 3.0 (interface version 5) have no Q.SIG over IP.
  bool read = version_ >= 5;
  if (read) {
    // A service error while reading is shown here and not passed on, so the constructor still
    // completes and the sheet has a page to show.
    try {
      ReadDefaults();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      read = false;
    }
  }
  if (read)
    AddPages();
  else
    add_page(FatalPage());
}

void CQsigipWizSheet::ReadDefaults() {
  frvtools::TelvoSession session;
  version_ = ReadVersion();
  entry_ = QsigipEntry{};
  // A server without the interface of its version leaves the entry zero; Finish then shows the
  // fatal-error page.
  vs_qsigipinfo2_default_arg_t arg{VS_XLTGTYP_QSIGIP, {}};
  // The default comes in the form that the version knows and is widened to the form of the entry.
  // Version 12 reads that form directly, version 9 widens once from the second form, and version 6
  // widens twice, from the first form through the second.
  if (version_ >= 11) {
    if (auto t11 = session.as<telvo::ITelvo11>()) {
      vs_qsigipinfo3_t* record = nullptr;
      check_call(t11->qsigipinfo3_default(&arg, &record));
      entry_.info = frvtools::take_block(record, com::E_FAIL);
      // This branch sets the flag itself, where the two older ones take it from the record's codec
      // part.
      entry_.oblig = VS_TRISTATE_INDETERMINATE;
    }
  } else if (version_ >= 8) {
    if (auto t8 = session.as<telvo::ITelvo8>()) {
      vs_qsigipinfo2_t* record = nullptr;
      check_call(t8->qsigipinfo2_default(&arg, &record));
      const vs_qsigipinfo2_t r = frvtools::take_block(record, com::E_FAIL);
      frvpeerdlg::CopyQsigipRecordEx(entry_.info, r);
      entry_.oblig = r.codecinfo.oblig;
    }
  } else if (auto t5 = session.as<telvo::ITelvo5>()) {
    vs_qsigipinfo_default_arg_t old{VS_XLTGTYP_QSIGIP, {}};
    vs_qsigipinfo_t* record = nullptr;
    check_call(t5->qsigipinfo_default(&old, &record));
    vs_qsigipinfo2_t wide{};
    frvpeerdlg::CopyQsigipRecord(wide, frvtools::take_block(record, com::E_FAIL));
    frvpeerdlg::CopyQsigipRecordEx(entry_.info, wide);
    entry_.oblig = wide.codecinfo.oblig;
  }
  // Cleared first, so the text is zero when the default record names no trunk group or the server
  // lacks ITelvo10.
  switch_ = vs_swschalter3_t{};
  if (auto t10 = session.as<telvo::ITelvo10>(); t10 && !IsZero(entry_.info.ipbndlinfo.bndlid)) {
    vs_swschalter3_t* text = nullptr;
    check_call(t10->swschalter3_get(entry_.info.ipbndlinfo.bndlid, &text));
    switch_ = frvtools::take_block(text, com::E_FAIL);
  }
  session.end();
}

void CQsigipWizSheet::AddPages() {
  // Before version 10 the trunk-group page gets null in place of the switch text. The pages keep
  // working on members of this sheet through the pointers passed here, so the sheet must stay at
  // its address while they exist.
  vs_swschalter3_t* switch_text = version_ >= 10 ? &switch_ : nullptr;
  add_page(ui::make_page_handle(std::make_unique<CTitlePage>(IDD_WELCOME, ui::PSWIZB_NEXT), {}));
  add_page(HeaderPage<CQsigipWizAllgPage>(IDS_CONFIG, IDS_CONFIG_TEXT, &entry_));
  add_page(HeaderPage<frvpeerdlg::CQsigipWizCodecPage>(IDS_CONFIG, IDS_CONFIG_TEXT, Module(), &entry_));
  // One bandwidth page at most: version 10 gets the first, version 12 the second, and version 13
  // goes from the codec page directly to the trunk-group page.
  if (version_ < 11)
    add_page(HeaderPage<frvpeerdlg::CQsigipWizBwLimitPage>(IDS_CONFIG, IDS_CONFIG_TEXT, Module(), &entry_));
  else if (version_ < 13)
    add_page(HeaderPage<frvpeerdlg::QsigipWizBwLimitRel5Page>(IDS_CONFIG, IDS_CONFIG_TEXT, Module(), &entry_));
  add_page(HeaderPage<frvpeerdlg::CQsigipWizBndlPage>(IDS_BNDL, IDS_BNDL_TEXT, Module(), &entry_, switch_text));
  add_page(HeaderPage<CQsigipWizBelkzPage>(IDS_BELKZ, IDS_BELKZ_TEXT, &entry_));
  add_page(std::make_shared<Ferovan::WizardFinishPage<CQsigipWizSheet>>(*this, Module(), IDD_COMPLETION, IDC_TITLE,
                                                                        Str(IDS_CAPTION)));
}


bool CQsigipWizSheet::Create() {
  try {
    frvtools::TelvoSession session;
    const unsigned long v = ReadVersion();
    // The connection is created once: a Finish after a created connection only repeats the
    // switch write.
    if (!made_) {
      // The version picks the call: 12 uses qsigip_create3, 9 uses qsigip_create2 and 6 uses
      // qsigip_create. Each one returns the stored record, which replaces the working entry, so
      // the code after this block sees the ids the service stored.
      if (v >= 11) {
        ComPtr<telvo::ITelvo11> t11;
        if (com::FAILED(frvtools::TelvoFor<telvo::ITelvo11>(session.telvo(), &t11))) {
          FrvReportError(0, FrvComError::from_thread(com::E_NOINTERFACE));
          ShowFatalPage(FatalPage());
          return false;
        }
        vs_qsigipinfo3_t* stored = nullptr;
        check_call(t11->qsigip_create3(&entry_.info, &stored));
        entry_.info = frvtools::take_block(stored, com::E_FAIL);
        entry_.oblig = VS_TRISTATE_INDETERMINATE;
      } else {
        vs_qsigipinfo2_t record{};
        frvpeerdlg::ReduceQsigipRecordEx(record, entry_.info);
        // The older forms carry the flag inside the codec part, so it is put back from the entry
        // before the record is sent.
        record.codecinfo.oblig = entry_.oblig;
        ComPtr<telvo::ITelvo8> t8;
        ComPtr<telvo::ITelvo5> t5;
        // Just one of the two pointers is asked for, so testing t8 further down is enough to tell
        // which interface was found.
        const HRESULT found = v >= 8 ? frvtools::TelvoFor<telvo::ITelvo8>(session.telvo(), &t8)
                                     : frvtools::TelvoFor<telvo::ITelvo5>(session.telvo(), &t5);
        if (com::FAILED(found)) {
          FrvReportError(0, FrvComError::from_thread(found));
          ShowFatalPage(FatalPage());
          return false;
        }
        if (t8) {
          vs_qsigipinfo2_t* stored = nullptr;
          check_call(t8->qsigip_create2(&record, &stored));
          const vs_qsigipinfo2_t r = frvtools::take_block(stored, com::E_FAIL);
          frvpeerdlg::CopyQsigipRecordEx(entry_.info, r);
          entry_.oblig = r.codecinfo.oblig;
        } else {
          vs_qsigipinfo_t reduced{};
          frvpeerdlg::ReduceQsigipRecord(reduced, record);
          vs_qsigipinfo_t* stored = nullptr;
          check_call(t5->qsigip_create(&reduced, &stored));
          vs_qsigipinfo2_t wide{};
          frvpeerdlg::CopyQsigipRecord(wide, frvtools::take_block(stored, com::E_FAIL));
          frvpeerdlg::CopyQsigipRecordEx(entry_.info, wide);
          entry_.oblig = VS_TRISTATE_INDETERMINATE;
        }
      }
      // Reached only when the create call and the copying back have succeeded. An exception before
      // this line leaves the flag false, and the next Finish tries to create again.
      made_ = true;
    }
    // Uses the trunk-group id of the stored record, so it has to follow the creation. If the write
    // throws, switch_written_ stays false: the first Finish still returns true, and a second one
    // skips the creation and comes here again.
    if (!switch_written_ && version_ >= 10 && !IsZero(entry_.info.ipbndlinfo.bndlid)) {
      if (auto t10 = session.as<telvo::ITelvo10>()) {
        vs_swschalter3_t* written = nullptr;
        check_call(t10->swschalter3_set(entry_.info.ipbndlinfo.bndlid, &switch_, &written));
        switch_ = frvtools::take_block(written, com::E_FAIL);
      }
    }
    // Also set when there was nothing to write, for example with version 9 or a zero trunk-group
    // id.
    switch_written_ = true;
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    // A connection that exists is reported as made, so that the folder lists it; the switch
    // error has been shown.
    return made_;
  }
  return true;
}

HRESULT CreateQsigipWizard(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared before the creation, so that a caller does not find an old pointer there after a
  // failure.
  if (ppv) *ppv = nullptr;
  return CQsigipWizard::create_instance(outer, riid, ppv);
}

}  // namespace frvpeerassist
