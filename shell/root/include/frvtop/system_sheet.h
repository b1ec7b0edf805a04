// The system property sheet of the root module: general data, customer data, plug-and-play
// data, language, TCP/IP settings and the clock of one telephone system, for the current
// system, the common page base (with the framework's login guard) and the page factories that
// hand the pages to a shell property sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/login_guard.h"
#include "frvtools/help.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "systems/interfaces.h"
#include "ui/property_sheet.h"

class COzkPropSheet;

// The base of every page of the system sheet: a property page with its own login guard and
// context help, and the owner reference of a page handed to a shell sheet.
class CMyPropertyPage : public platform::ui::PropertyPage, public CFrvLoginLogoutMultiSystemNsx {
 public:
  using HelpPairs = std::span<const std::pair<uint32_t, uint32_t>>;
  CMyPropertyPage(int template_id, const char* help_topic, HelpPairs help);
  ~CMyPropertyPage() override;

  // Keeps one reference on `owner` until the page goes (shell-hosted pages).
  void SetOwner(platform::com::IUnknown* owner);
  // The system sheet hosting the page; null when another sheet hosts it.
  COzkPropSheet* SystemSheet() const;

 protected:
  bool on_help(int control) override;
  void on_context_menu(platform::ui::Handle window, platform::ui::Point screen) override;
  // Shows a service error owned by the page.
  void ReportError(const platform::com::ComError& error);

 private:
  const char* help_topic_;
  HelpPairs help_;
  platform::com::ComPtr<platform::com::IUnknown> owner_;
};

// The modal system property sheet.
// The guard comes first: it connects before the pages are made and disconnects after they went.
class COzkPropSheet : public CFrvLoginLogoutMultiSystemNsx, public platform::ui::PropertySheet {
 public:
  struct Pages {
    bool general = false, clock = false, customer = false, tcpip = false, pnp = false, region = false;
  };
  // Offline systems get neither clock nor network pages. Start index: 0 Customer, 1 or 2
  // General, 3 TCP/IP; anything else (or a page not added) the first page.
  COzkPropSheet(platform::ui::Handle parent, Pages pages, int start_index);
  ~COzkPropSheet() override;

  // Runs the sheet modally, then offers the restart when a page asked for it. IDOK, IDCANCEL,
  // or -1 when the sheet could not run.
  int DoModal();
  // Set by the PnP, Region and TCP/IP pages when they have written a change.
  bool restartNeeded = false;

 private:
  void AskForRestart();
  platform::ui::Handle parent_;
};

// Result of a sheet run for the dialog classes: E_FAIL, S_OK for OK, S_FALSE otherwise.
platform::com::HRESULT FrvSheetResult(int code);

// Page factories for shell property sheets: make the page, offer it to `add`; on acceptance the
// page keeps a reference on `owner` until the shell lets go of it, `*page` names it and S_OK
// is returned. Otherwise E_FAIL, no page, and `*page` null.
using FrvAddPageProc = std::function<bool(platform::ui::PageHandle)>;
platform::com::HRESULT FrvAddGeneralPage(const FrvAddPageProc& add, platform::ui::PropertyPage** page,
                                         platform::com::IUnknown* owner);
platform::com::HRESULT FrvAddCustomerPage(const FrvAddPageProc& add, platform::ui::PropertyPage** page,
                                          platform::com::IUnknown* owner);
platform::com::HRESULT FrvAddPnPPage(const FrvAddPageProc& add, platform::ui::PropertyPage** page,
                                     platform::com::IUnknown* owner);
platform::com::HRESULT FrvAddRegionPage(const FrvAddPageProc& add, platform::ui::PropertyPage** page,
                                        platform::com::IUnknown* owner);
platform::com::HRESULT FrvAddTcpIpPage(const FrvAddPageProc& add, platform::ui::PropertyPage** page,
                                       platform::com::IUnknown* owner);
platform::com::HRESULT FrvAddClockPage(const FrvAddPageProc& add, platform::ui::PropertyPage** page,
                                       platform::com::IUnknown* owner);

namespace frvtop {

// The pages themselves (made by the sheet and the factories).
std::unique_ptr<CMyPropertyPage> make_general_page();
std::unique_ptr<CMyPropertyPage> make_customer_page();
std::unique_ptr<CMyPropertyPage> make_pnp_page();
std::unique_ptr<CMyPropertyPage> make_region_page();
std::unique_ptr<CMyPropertyPage> make_tcpip_page();
std::unique_ptr<CMyPropertyPage> make_clock_page();

// One service session of the current system (the order every page call follows): make sure
// the system can be reached, create its server, open the session; the session is closed when
// the object goes. Throws ComError.
class PageSession {
 public:
  PageSession() : session_(0, telvo::ITelvo::iid) {}
  telvo::ITelvo* telvo() const { return session_.telvo(); }
  // The server's interface I, or null.
  template <class I>
  platform::com::ComPtr<I> query() const {
    return session_.as<I>();
  }

 private:
  frvtools::TelvoSession session_;
};

// Throws a failed service result with the error object the server left on the thread.
void check_call(platform::com::HRESULT hr);

// Copies `text` into a fixed record field: at most `size` bytes, the rest zero (a text that
// fills the field has no terminator). `field_text` reads such a field back.
void copy_field(char* field, size_t size, const std::string& text);
std::string field_text(const char* field, size_t size);

}  // namespace frvtop
