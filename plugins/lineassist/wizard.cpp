/*
 * Runs the line wizard: one COM object owns a sheet, the pages fill the sheet's single WizardData,
 * and Finish writes that data to the system. SetLines makes the sheet in assignment mode, AddPort
 * and DoModal make it in setup mode, and whichever call comes first fixes the mode. A caller
 * therefore hands over ports or lines before DoModal and fetches the result with GetLines
 * afterwards. WriteWizardData creates a new trunk group before anything else, because the lines,
 * the codes and the MSN entries all carry its id. It refills the line list record by record, so
 * the list can still be answered when a later call throws.
 */
#include "wizard.h"

#include <cstring>
#include <memory>

#include "ferovan/dialog_classes.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "frvlineassist_res.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/bytes.h"
#include "ui/host.h"
#include "ui/types.h"
#include "util.h"
#include "wizard_groups.h"

namespace frvlineassist {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvlineassist_resources(); }

namespace {

void Free(void* block) { com::CoTaskMemFree(block); }

// Looks at the first element alone: a code starting with 0 counts as not entered, and
// WriteWizardData then does not send it.
bool Empty(const vs_tlnrnr_t& code) { return code.tlnrnr[0] == 0; }

// The welcome and completion pages: no header band, the title in the title face.
class CTitlePage : public Ferovan::WizardTitlePage {
 public:
  CTitlePage(int template_id, unsigned buttons, std::string caption)
      : WizardTitlePage(Module(), template_id, IDC_TITLE, buttons, std::move(caption)) {}
};

// The welcome page: its title and text name the wizard of the sheet's mode.
class CXltgWizIntroPage : public CTitlePage {
 public:
  explicit CXltgWizIntroPage(std::string caption) : CTitlePage(IDD_INTRO, ui::PSWIZB_NEXT, std::move(caption)) {}

 protected:
  // The mode is read from the sheet at each activation. The cast is unchecked, so this page may be
  // added to a CXltgWizSheet only.
  bool on_set_active() override {
    const bool setup = static_cast<CXltgWizSheet&>(*sheet()).Data().setup;
    set_text(IDC_TITLE, Str(setup ? IDS_WELCOME_SETUP : IDS_WELCOME_ASSIGN));
    set_text(IDC_TEXT, Str(setup ? IDS_INTRO_SETUP : IDS_INTRO_ASSIGN));
    return CTitlePage::on_set_active();
  }
};

class CXltgWizCompletionPage : public CTitlePage {
 public:
  explicit CXltgWizCompletionPage(std::string caption)
      : CTitlePage(IDD_COMPLETION, ui::PSWIZB_BACK | ui::PSWIZB_FINISH, std::move(caption)) {}

 protected:
  bool on_set_active() override {
    auto& wizard = static_cast<CXltgWizSheet&>(*sheet());
    set_text(IDC_TEXT, Str(wizard.Data().setup ? IDS_DONE_SETUP : IDS_DONE_ASSIGN));
    return CTitlePage::on_set_active();
  }
  // The page added just before this one is the MSN table, whatever the access type, so the step
  // back is chosen here: to the properties page for a new trunk group, to the selection page for
  // an existing one.
  int on_wizard_back() override {
    auto& wizard = static_cast<CXltgWizSheet&>(*sheet());
    return PageIndex(wizard, wizard.Data().new_antyp != VS_ANTYP_NONE ? IDD_BNDL_INFO : IDD_BNDL_SELECT);
  }
  bool on_wizard_finish() override { return static_cast<CXltgWizSheet&>(*sheet()).FinishOnce(); }
};

class CXltgWizard final : public com::ComObject<CXltgWizard, Ferovan::IFrvXltgWizard>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvXltgWizard>(this)}, riid, ppv);
  }

  // S_OK when the wizard ended with Finish, and also when Finish failed part way after writing
  // something: the caller then learns of the lines written through GetLines. S_FALSE otherwise.
  HRESULT DoModal(Ferovan::HWND) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      // The argument counts only when no sheet exists yet. After SetLines the assignment sheet is
      // kept and `true` is ignored.
      Sheet(true);
      sheet_->set_help_button(false);
      const int result = sheet_->do_modal(0);
      return Ferovan::WizardAnswer(result, sheet_->Data().written);
    });
  }
  HRESULT AddPort(vs_id_t bgid, uint32_t port) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    // Exceptions must not cross a COM method, so a failed allocation is answered as an HRESULT.
    try {
      WizardData& data = Sheet(true).Data();
      data.bgid = bgid;
      data.ports.push_back(port);
      return com::S_OK;
    } catch (const std::bad_alloc&) {
      return com::E_OUTOFMEMORY;
    }
  }
  // Reads the lines; a failure is shown and returned (the lines read before it stay).
  HRESULT SetLines(uint32_t count, const vs_id_t* ids) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    // A null array is accepted when `count` is 0. The call then still makes the sheet and so fixes
    // assignment mode, with no lines in it.
    if (count && !ids) return com::E_POINTER;
    try {
      Sheet(false).AddLinesById(count, ids);
      return com::S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return e.error();
    } catch (const std::bad_alloc&) {
      return com::E_OUTOFMEMORY;
    }
  }
  HRESULT GetLines(vs_xltginfo_t** records, uint32_t* count) override {
    if (!records || !count) return com::E_POINTER;
    *records = nullptr;
    *count = 0;
    // Stands in when no sheet was ever made, so that GetLines then answers S_OK with a count of 0.
    const std::vector<vs_xltginfo_t> none;
    const auto& lines = sheet_ ? sheet_->Data().lines : none;
    // An empty list still answers a block the caller frees.
    auto* block = static_cast<vs_xltginfo_t*>(com::CoTaskMemAlloc(lines.size() * sizeof(vs_xltginfo_t) + 1));
    if (!block) return com::E_OUTOFMEMORY;
    // The records are copied as raw bytes into one block, which the caller releases with a single
    // free. This holds only while vs_xltginfo_t is a flat record without owned memory.
    if (!lines.empty()) std::memcpy(static_cast<void*>(block), lines.data(), lines.size() * sizeof(vs_xltginfo_t));
    *records = block;
    *count = static_cast<uint32_t>(lines.size());
    return com::S_OK;
  }

 private:
  // The sheet, made in `setup` mode by the first call; the mode never changes afterwards.
  CXltgWizSheet& Sheet(bool setup) {
    if (!sheet_) sheet_ = std::make_unique<CXltgWizSheet>(setup);
    return *sheet_;
  }

  std::unique_ptr<CXltgWizSheet> sheet_;
};

}  // namespace

int PageIndex(ui::PropertySheet& sheet, int template_id) {
  for (int i = 0; i < sheet.page_count(); ++i)
    if (sheet.page(i).template_id() == template_id) return i;
  return -1;
}

std::vector<vs_xltgtyp_t> XltgTypCandidates(vs_bgtyp_t module, vs_antyp_t antyp) {
  std::vector<vs_xltgtyp_t> types;
  try {
    frvtools::TelvoSession session;
    // The mask ends as exactly one of 0, 2 or 4. Module 0 leaves the argument zeroed, and the
    // access type is then ignored too; a module alone gives 2; a module with an access type gives
    // 4, which replaces the 2 while bgtyp stays filled.
    vs_xltgtyplist_get_cand_arg_t arg{};
    if (module != 0) {
      arg.bgtyp = module;
      arg.mask = 2;
      if (antyp != VS_ANTYP_NONE) {
        arg.antyp = antyp;
        arg.mask = 4;
      }
    }
    vs_xltgtyplist_t* list = nullptr;
    check_call(session.telvo()->xltgtyplist_get_cand(&arg, &list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_xltgtyplist_t> guard(list);
    // A null list is taken as an empty one.
    for (u_int i = 0; list && i < list->vs_xltgtyplist_t_len; ++i) types.push_back(list->vs_xltgtyplist_t_val[i]);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  return types;
}

// Types without a counterpart pass through unchanged. The mapping cannot always be undone: S2MAS
// becomes S0MSN for access type S0MSN, but S0MSN goes back to S0AS for access type AS.
vs_xltgtyp_t NewBundleLineType(vs_xltgtyp_t line, vs_antyp_t antyp) {
  switch (antyp) {
    case VS_ANTYP_FV:
      return line == VS_XLTGTYP_S0AS ? VS_XLTGTYP_S0FV : line == VS_XLTGTYP_S2MAS ? VS_XLTGTYP_S2MFV : line;
    case VS_ANTYP_S0MSN:
      return line == VS_XLTGTYP_S0AS || line == VS_XLTGTYP_S2MAS ? VS_XLTGTYP_S0MSN : line;
    case VS_ANTYP_AS:
      if (line == VS_XLTGTYP_S0FV || line == VS_XLTGTYP_S0MSN) return VS_XLTGTYP_S0AS;
      return line == VS_XLTGTYP_S2MFV ? VS_XLTGTYP_S2MAS : line;
    default:
      return line;
  }
}

// Setup with a new S0-MSN group gives intro, lines, selection, MSN table, properties, completion.
// Assignment to an existing group gives just intro, selection, completion. This is the order of
// passage, not the order in which the sheet holds its pages.
std::vector<int> PageOrder(bool setup, vs_antyp_t new_antyp) {
  std::vector<int> order{IDD_INTRO};
  if (setup) order.push_back(IDD_LINES);
  order.push_back(IDD_BNDL_SELECT);
  // A new S0-MSN trunk group takes its MSN table before its properties.
  if (new_antyp == VS_ANTYP_S0MSN) order.push_back(IDD_MSN_TABLE);
  if (new_antyp != VS_ANTYP_NONE) order.push_back(IDD_BNDL_INFO);
  order.push_back(IDD_COMPLETION);
  return order;
}

// Only an S0FV default on a new FV group and one of the two listed module types is refined. On
// WX_S08, layer MSM gives S0FV_M, and a layer outside the four listed gives S0FV_S; on another
// module type the default stays.
vs_xltgtyp_t TieLineType(vs_xltgtyp_t default_type, vs_antyp_t new_antyp, vs_bgtyp_t module, vs_fvlayer_t layer) {
  if (new_antyp != VS_ANTYP_FV || default_type != VS_XLTGTYP_S0FV) return default_type;
  if (module != VS_BGTYP_WX_S08 && module != VS_BGTYP_LWX_S01_8) return default_type;
  const bool master = layer == VS_FVLAYER_MSS || layer == VS_FVLAYER_MSM || layer == VS_FVLAYER_MMS ||
                      layer == VS_FVLAYER_MMM;
  return master ? VS_XLTGTYP_S0FV_M : VS_XLTGTYP_S0FV_S;
}

namespace {

// The MSN table of a new S0-MSN trunk group, in a session of its own. A failure is shown and
// ends only this write.
void WriteMsnTable(const WizardData& data) {
  if (data.msn_table.empty()) return;
  try {
    frvtools::TelvoSession session;
    auto t5 = session.as<telvo::ITelvo5>();
    // A server without ITelvo5 gets no table, and no error is shown.
    if (!t5) return;
    for (const vs_msnziel_t& entry : data.msn_table) {
      // Only entries that have no id yet are created.
      if (!frvtools::id_is_zero(entry.msnid)) continue;
      vs_msnziel_create_arg_t arg{data.bndl.bndlinfo2.bndlid, entry};
      vs_msnziel_t* made = nullptr;
      check_call(t5->msnziel_create(&arg, &made));
      Free(made);
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

// Writes the trunk group with the newest method the server has.
void WriteBundle(frvtools::TelvoSession& session, vs_bndlinfoX_t& bndl) {
  if (auto t5 = session.as<telvo::ITelvo5>()) {
    vs_bndlinfo2_t r = frvbundledlg::Narrow2(bndl);
    vs_bool_t* ok = nullptr;
    check_call(t5->bndlinfo2_set(&r, &ok));
    Free(ok);
  } else {
    vs_bndlinfo_t r = frvbundledlg::Narrow1(bndl);
    vs_bool_t* ok = nullptr;
    check_call(session.telvo()->bndlinfo_set(&r, &ok));
    Free(ok);
  }
}

}  // namespace

void WriteWizardData(WizardData& data) {
  frvtools::TelvoSession session;
  telvo::ITelvo* server = session.telvo();
  // A reference into data.bndl, not a copy: once data.bndl is replaced by the created record
  // below, `bndl.bndlid` is the id the server gave, and the lines and codes further down rely on
  // that.
  vs_bndlinfo2_t& bndl = data.bndl.bndlinfo2;
  const bool new_bndl = data.new_antyp != VS_ANTYP_NONE;
  if (new_bndl) {
    // The codes are written on their own below.
    bndl.ubndlnr = 0;
    bndl.anzbelkz = 0;
    bndl.anzrbelkz = 0;
    if (auto t5 = session.as<telvo::ITelvo5>()) {
      vs_bndlinfo2_t r = frvbundledlg::Narrow2(data.bndl);
      vs_bndlinfo2_t* made = nullptr;
      check_call(t5->bndl_create2(&r, &made));
      data.bndl = frvbundledlg::Widen(frvtools::take_block(made, platform::com::E_FAIL));
      // Set straight after the creation, so that a failure in a later step still reports that
      // something reached the system.
      data.written = true;
    } else {
      vs_bndlinfo_t r = frvbundledlg::Narrow1(data.bndl);
      vs_bndlinfo_t* made = nullptr;
      check_call(server->bndl_create(&r, &made));
      data.bndl = frvbundledlg::Widen(frvtools::take_block(made, platform::com::E_FAIL));
      data.written = true;
    }
    data.belkz.bndlid = bndl.bndlid;
    data.rbelkz.bndlid = bndl.bndlid;
    // Only groups created here are marked; this keeps a group made in another way from being
    // deleted along with its last line.
    MarkWizardGroup(platform::get_u32(bndl.bndlid.id, 0), true);
  }
  if (data.setup) {
    // All defaults are read before the first line is created.
    std::vector<vs_xltginfo_t> work;
    for (const vs_xltginfo_t& line : data.lines) {
      vs_xltginfo_t* proposal = nullptr;
      check_call(server->xltginfo_default(line.bgid, line.annr, bndl.xltgtyp, &proposal));
      vs_xltginfo_t r = frvtools::take_block(proposal, platform::com::E_FAIL);
      // The server's default record supplies the rest. Only the trunk group, the knr of the
      // selected line and, for tie lines, the type are set over it.
      r.bndlid = bndl.bndlid;
      r.knr = line.knr;
      r.xltgtyp = TieLineType(r.xltgtyp, data.new_antyp, data.line_bgtyp, bndl.fvlayer);
      work.push_back(r);
    }
    // From here the list is rebuilt from the records the server answers. If the third of three
    // creations throws, it holds exactly the first two.
    data.lines.clear();
    for (vs_xltginfo_t& r : work) {
      vs_xltginfo_t* made = nullptr;
      check_call(server->xltg_create(&r, &made));
      data.lines.push_back(frvtools::take_block(made, platform::com::E_FAIL));
      data.written = true;
    }
  } else {
    // Lines not yet reassigned leave the list, so that it names exactly what was written.
    std::vector<vs_xltginfo_t> given;
    given.swap(data.lines);
    for (vs_xltginfo_t r : given) {
      r.bndlid = bndl.bndlid;
      vs_xltginfo_t* written = nullptr;
      check_call(server->xltginfo_set(&r, &written));
      data.lines.push_back(frvtools::take_block(written, platform::com::E_FAIL));
      data.written = true;
    }
  }
  if (new_bndl) {
    // A code left empty is skipped rather than sent as an empty record. Both records got their
    // trunk group's id right after its creation.
    if (!Empty(data.belkz.belkz)) {
      vs_bool_t* ok = nullptr;
      check_call(server->belkzinfo_set(&data.belkz, &ok));
      Free(ok);
    }
    if (!Empty(data.rbelkz.rbelkz)) {
      vs_bool_t* ok = nullptr;
      check_call(server->rbelkzinfo_set(&data.rbelkz, &ok));
      Free(ok);
    }
    WriteMsnTable(data);
  }
  // Only a new S0-MSN group is written a second time, once its lines, codes and table have been
  // dealt with. A failure here is thrown although `written` is already true.
  if (data.new_antyp == VS_ANTYP_S0MSN) WriteBundle(session, data.bndl);
  session.end();
}

CXltgWizSheet::CXltgWizSheet(bool setup)
    : WizardSheet(Str(setup ? IDS_SETUP_TITLE : IDS_ASSIGN_TITLE), Ferovan::FailedFinish::EndWizard) {
  data_.setup = setup;
  set_wizard_pictures(Module(), IDB_WATERMARK, IDB_HEADER);
  const std::string caption = Str(setup ? IDS_SETUP_TITLE : IDS_ASSIGN_TITLE);
  add_page(ui::make_page_handle(std::make_unique<CXltgWizIntroPage>(caption), {}));
  // An assignment sheet has no lines page, so PageIndex answers -1 for IDD_LINES there. The
  // properties and MSN pages are added in both modes, because the access type is not known before
  // the selection page.
  if (setup) add_page(ui::make_page_handle(std::make_unique<CXltgWizXltgSelectPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CXltgWizBndlSelectPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CXltgWizBndlInfoPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CXltgWizMsnTab>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CXltgWizCompletionPage>(caption), {}));
}

void CXltgWizSheet::AddLinesById(uint32_t count, const vs_id_t* ids) {
  frvtools::TelvoSession session;
  for (uint32_t i = 0; i < count; ++i) {
    vs_xltginfo_t* record = nullptr;
    check_call(session.telvo()->xltginfo_get(ids[i], &record));
    data_.lines.push_back(frvtools::take_block(record, platform::com::E_FAIL));
  }
  session.end();
}

bool CXltgWizSheet::Create() {
  WriteWizardData(data_);
  return true;
}

HRESULT CreateXltgWizard(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CXltgWizard::create_instance(outer, riid, ppv);
}

}  // namespace frvlineassist
