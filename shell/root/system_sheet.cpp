// The system property sheet, its login guard, the page base and the page factories.
#include "frvtop/system_sheet.h"

#include <cstring>

#include "frvtools/closing.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtop_res.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;

namespace {

// Builds and runs the system property sheet, and offers the same pages singly to sheets owned by
// the shell. The COzkPropSheet constructor drops the connection-dependent pages when offline and
// picks the start page; DoModal runs the sheet and afterwards offers a restart if restartNeeded is
// set. The FrvAdd functions share one helper that creates a page, ties it to its owner and hands
// it over. Small helpers at the end convert failed results to exceptions and text to fixed-size
// fields.
constexpr int kIdsSheetCaption = 113, kIdsTimeCaption = 115, kIdsRestart = 116;

ui::ResourceRef root_module() { return ui::ResourceRef{&frvtop_resources()}; }

}  // namespace

// --- the page base ---------------------------------------------------------------------------

CMyPropertyPage::CMyPropertyPage(int template_id, const char* help_topic, HelpPairs help)
    : ui::PropertyPage(root_module(), template_id), help_topic_(help_topic), help_(help) {}

CMyPropertyPage::~CMyPropertyPage() = default;

void CMyPropertyPage::SetOwner(IUnknown* owner) {
  // attach takes over a reference without adding one, so it is added here. Doing it first means
  // that setting the same owner again cannot release its last reference.
  if (owner) owner->AddRef();
  owner_ = ComPtr<IUnknown>::attach(owner);
}

// Null when the page sits in a sheet of another type, such as the shell's, so callers must test
// the result.
COzkPropSheet* CMyPropertyPage::SystemSheet() const { return dynamic_cast<COzkPropSheet*>(sheet()); }

bool CMyPropertyPage::on_help(int control) {
  HELPINFO info;
  info.iCtrlId = control;
  const ui::Control* c = find(control);
  // A control that cannot be found falls back to the page's own window handle.
  info.hItemHandle = c ? c->handle() : handle();
  FrvOnHelpInfo(root_module(), info, help_, help_topic_);
  return true;
}

void CMyPropertyPage::on_context_menu(ui::Handle window, ui::Point screen) {
  FrvDoWhatsThisMenu(root_module(), window, screen, help_, help_topic_);
}

void CMyPropertyPage::ReportError(const ComError& error) { FrvReportError(handle(), error); }

// --- the sheet -------------------------------------------------------------------------------

COzkPropSheet::COzkPropSheet(ui::Handle parent, Pages pages, int start_index)
    : ui::PropertySheet(ui::load_string(root_module(), pages.general ? kIdsSheetCaption : kIdsTimeCaption)),
      parent_(parent) {
  // Any answer but "offline" (online, or no answer at all) keeps the pages asked for.
  if (CheckOffline() == S_OK) pages.pnp = pages.region = pages.tcpip = pages.clock = false;
  // -1 marks a page that was not added.
  int general = -1, customer = -1, tcpip = -1;
  auto add = [&](bool wanted, std::unique_ptr<CMyPropertyPage> (*make)(), int* index) {
    if (!wanted) return;
    // The count before adding is the position the new page will get.
    if (index) *index = page_count();
    add_page(ui::PageHandle(make()));
  };
  // The order of these calls is the order of the tabs. With all pages present, general is 0,
  // customer 1 and tcpip 4.
  add(pages.general, frvtop::make_general_page, &general);
  add(pages.customer, frvtop::make_customer_page, &customer);
  add(pages.pnp, frvtop::make_pnp_page, nullptr);
  add(pages.region, frvtop::make_region_page, nullptr);
  add(pages.tcpip, frvtop::make_tcpip_page, &tcpip);
  add(pages.clock, frvtop::make_clock_page, nullptr);
  // start_index is a code, not a tab position: with all pages, 0 opens tab 1, 1 or 2 opens tab 0,
  // and 3 opens tab 4. Offline, tcpip is still -1, so 3 falls back to tab 0.
  int start = start_index == 0 ? customer : start_index == 1 || start_index == 2 ? general : start_index == 3 ? tcpip : 0;
  set_start_page(start < 0 ? 0 : start);
}

COzkPropSheet::~COzkPropSheet() = default;

int COzkPropSheet::DoModal() {
  int code = -1;
  try {
    code = do_modal(parent_);
  } catch (const std::exception&) {
    code = -1;
  }
  // Runs whatever the code is, so a restart asked for before a Cancel or an exception is still
  // offered.
  AskForRestart();
  return code;
}

void COzkPropSheet::AskForRestart() {
  if (!restartNeeded) return;
  if (ui::message_box(0, ui::load_string(root_module(), kIdsRestart), caption(), ui::MB_OKCANCEL | ui::MB_ICONWARNING) !=
      ui::IDOK)
    return;
  // A ComError from these calls ends the restart quietly, and DoModal still returns the sheet's
  // own code.
  try {
    GUID id{};
    if (FAILED(FrvGetCurrentSystemId(id))) return;
    int choice = 1;
    // Nothing is disconnected unless this dialog returns S_OK as well.
    if (FrvDisconnectDialog(0, false, true, choice) != S_OK) return;
    FrvDisconnectSystem(id, true, false, true, true);
    FrvPostCloseMessage(true, false);
  } catch (const ComError&) {
  }
}

// S_FALSE is a success code, so FAILED() does not catch a cancelled sheet; callers must compare
// with S_OK.
HRESULT FrvSheetResult(int code) { return code == -1 ? E_FAIL : code == ui::IDOK ? S_OK : S_FALSE; }

// --- the page factories ----------------------------------------------------------------------

namespace {

HRESULT add_page(std::unique_ptr<CMyPropertyPage> (*make)(), const FrvAddPageProc& add, ui::PropertyPage** out,
                 IUnknown* owner) {
  // Cleared first, so the caller has null on each failure path.
  if (out) *out = nullptr;
  try {
    std::unique_ptr<CMyPropertyPage> page = make();
    // Taken before the page is moved into the handle, which leaves the unique_ptr empty.
    CMyPropertyPage* raw = page.get();
    raw->SetOwner(owner);
    // The page (and with it the owner reference) goes when the shell lets go of it.
    ui::PageHandle handle = ui::make_page_handle(std::move(page), [] {});
    if (!add || !add(handle)) return E_FAIL;
    // The caller gets a borrowed pointer, good only while the page lives.
    if (out) *out = raw;
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // namespace

HRESULT FrvAddGeneralPage(const FrvAddPageProc& add, ui::PropertyPage** page, IUnknown* owner) {
  return add_page(frvtop::make_general_page, add, page, owner);
}
HRESULT FrvAddCustomerPage(const FrvAddPageProc& add, ui::PropertyPage** page, IUnknown* owner) {
  return add_page(frvtop::make_customer_page, add, page, owner);
}
HRESULT FrvAddPnPPage(const FrvAddPageProc& add, ui::PropertyPage** page, IUnknown* owner) {
  return add_page(frvtop::make_pnp_page, add, page, owner);
}
HRESULT FrvAddRegionPage(const FrvAddPageProc& add, ui::PropertyPage** page, IUnknown* owner) {
  return add_page(frvtop::make_region_page, add, page, owner);
}
HRESULT FrvAddTcpIpPage(const FrvAddPageProc& add, ui::PropertyPage** page, IUnknown* owner) {
  return add_page(frvtop::make_tcpip_page, add, page, owner);
}
HRESULT FrvAddClockPage(const FrvAddPageProc& add, ui::PropertyPage** page, IUnknown* owner) {
  return add_page(frvtop::make_clock_page, add, page, owner);
}

// --- service sessions and record fields ------------------------------------------------------

namespace frvtop {

// Success codes other than S_OK, such as S_FALSE, pass without an exception.
void check_call(HRESULT hr) {
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

// Fills the whole field: "ab" in 4 bytes is stored with two zeros behind it, while "abcdef"
// becomes "abcd" with no terminator. Read such a field back with field_text.
void copy_field(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

// strnlen stops at the field's end, so a completely filled field without a terminator is read
// correctly.
std::string field_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace frvtop
