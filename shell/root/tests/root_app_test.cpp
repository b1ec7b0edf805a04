// The root class as application object (menus, help texts, commands) and as the service API
// server's call hook (the trace of calls with their durations).
#include <gtest/gtest.h>

#include <cstdlib>

#include "ferovan/folder_interfaces.h"
#include "platform/shell/constants.h"
#include "frvtop/module.h"
#include "root_fixture.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace frvtop_test {
namespace {

namespace shell = platform::shell;
namespace ui = platform::ui;

// One object is tested in two roles: app_ is its menu and command side, hook_ the side that is
// told of each service call and writes the trace. The hook tests set the trace level first, send
// made-up events through event() and search the trace text; the menu tests pass in a bare menu bar
// and look up what was added. The trace clock can be replaced for the whole module, so TearDown
// puts the real one back. The last test uses the plain root fixture and checks when the module may
// unload.
class AppTest : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    // Every list view makes one instance that is never initialised as a folder.
    ASSERT_EQ(platform::com::CoCreateInstance(frvtop::CLSID_OstivaConfigure2, nullptr, platform::com::CLSCTX_ALL,
                                              Ferovan::IFrvAppUI::iid, app_.put_void()),
              S_OK);
    // Asked of the same object, not of a second instance.
    hook_ = app_.as<telvo::ITelvoHook>();
    ASSERT_TRUE(hook_);
  }
  void TearDown() override {
    frvtop::SetHookClock(nullptr);
    // Both references are dropped before the base class takes its own part down.
    hook_ = nullptr;
    app_ = nullptr;
    RootTest::TearDown();
  }
  void trace_at(const char* setting) {
    ::setenv("FRV_TRACE", setting, 1);
    // The variable alone is not enough; the trace has to be told to read its settings again.
    platform::trace_reload_settings();
  }
  HRESULT event(telvo::TELVOEVENTTYPE type, const char16_t* name = u"") {
    // The structure starts zeroed, so the copied name ends with a zero as long as it is shorter
    // than the field.
    telvo::TELVOEVENT e{};
    e.eventtype = type;
    std::u16string_view n(name);
    std::copy(n.begin(), n.end(), e.szFuncName);
    // Not a real object, only a number to be printed: the hook may write it out, as in "0x1234-7",
    // but must not call through it.
    e.punkTelvo = reinterpret_cast<platform::com::IUnknown*>(0x1234);
    e.dwSessionID = 7;
    return hook_->OnTelvoEvent(&e);
  }

  ComPtr<Ferovan::IFrvAppUI> app_;
  ComPtr<telvo::ITelvoHook> hook_;
};

// The hook takes a plain function pointer, which can carry no state, so the test's time is kept in
// a variable outside.
std::chrono::steady_clock::time_point g_now;
std::chrono::steady_clock::time_point test_clock() { return g_now; }

TEST_F(AppTest, TracesEachCallWithItsDurationOnTheSteadyClock) {
  trace_at("telvo:3");
  frvtop::SetHookClock(&test_clock);
  g_now = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  EXPECT_EQ(event(telvo::TELVOEVENT_OPENSESSION), S_OK);
  EXPECT_EQ(event(telvo::TELVOEVENT_PRECALL, u"subscriber_get"), S_OK);
  g_now += std::chrono::milliseconds(250);
  // The closing event carries no name; the 250 ms come from the time the hook kept at the PRECALL.
  EXPECT_EQ(event(telvo::TELVOEVENT_POSTCALL), S_OK);
  EXPECT_EQ(event(telvo::TELVOEVENT_CLOSESESSION), S_OK);
  EXPECT_EQ(event(telvo::TELVOEVENT_NONE), S_OK);

  const std::string text = trace_text();
  const size_t open = text.find("[0x1234-7");
  const size_t call = text.find("(0x1234-7 subscriber_get");
  const size_t done = text.find(" 250)");
  const size_t close = text.find("]");
  ASSERT_NE(open, std::string::npos) << text;
  ASSERT_NE(call, std::string::npos) << text;
  ASSERT_NE(done, std::string::npos) << text;
  ASSERT_NE(close, std::string::npos) << text;
  // The order shows the nesting: the call's round brackets lie within the square brackets of the
  // session.
  EXPECT_TRUE(open < call && call < done && done < close) << text;
}

TEST_F(AppTest, WritesNothingBelowTraceLevelThree) {
  trace_at("telvo:2");
  // The events are still answered with S_OK; only the writing is left out.
  EXPECT_EQ(event(telvo::TELVOEVENT_PRECALL, u"subscriber_get"), S_OK);
  EXPECT_EQ(event(telvo::TELVOEVENT_POSTCALL), S_OK);
  EXPECT_EQ(trace_text().find("subscriber_get"), std::string::npos);
}

TEST_F(AppTest, InstallsTheMenusIntoHelpAndTools) {
  auto make_bar = [](bool with_tools) {
    ui::Menu bar;
    bar.append(ui::MenuItem::popup("&Help", std::make_shared<ui::Menu>(), shell::FCIDM_MENU_HELP));
    if (with_tools) bar.append(ui::MenuItem::popup("&Tools", std::make_shared<ui::Menu>(), shell::FCIDM_MENU_TOOLS));
    return bar;
  };
  ui::Menu bar = make_bar(true);
  uint32_t offset = 0;
  // Success is the tools menu's install result: the count of ids it used.
  ASSERT_TRUE(SUCCEEDED(app_->InstallAppMenus(&bar, 0, 0x2000, &offset)));
  EXPECT_EQ(offset, 0x8000u);
  // Ids are counted from 0x8000 and added to the given base 0x2000: command 32788 is 20, or 0x14,
  // above it and lands at 0x2014.
  const ui::MenuItem* about = bar.find(0x2000);
  ASSERT_TRUE(about);
  EXPECT_EQ(about->text, "&About ZLT");
  EXPECT_TRUE(bar.submenu_of(shell::FCIDM_MENU_HELP)->find(0x2000));
  ui::Menu* tools = bar.submenu_of(shell::FCIDM_MENU_TOOLS);
  ASSERT_TRUE(tools);
  EXPECT_TRUE(tools->find(0x2003));  // options, 32771
  EXPECT_TRUE(tools->find(0x2014));  // export in its popup, 32788

  ui::Menu without_tools = make_bar(false);
  // A bar without a Tools menu makes the installation fail, even though Help is there.
  EXPECT_EQ(app_->InstallAppMenus(&without_tools, 0, 0x2000, &offset), platform::com::E_FAIL);

  char text[80];
  ASSERT_EQ(app_->GetAppString(32771, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Enables changing of ZLT settings.");
  // A buffer of 10 gets nine characters and the terminator; cutting the text is not an error.
  ASSERT_EQ(app_->GetAppString(32788, text, 10), S_OK);
  EXPECT_STREQ(text, "Writes th");
  EXPECT_EQ(app_->GetAppString(4242, text, sizeof text), platform::com::E_FAIL);
  EXPECT_EQ(app_->GetAppToolbarButtons(nullptr, nullptr, 0, 0, 0, nullptr), platform::com::E_NOTIMPL);
}

TEST_F(AppTest, CommandsOpenAboutAndTheLogExport) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // Dialogs are queued one at a time, so each command is tied to the dialog it must open.
  host.expect_dialog(221, ui::IDOK);
  EXPECT_EQ(app_->OnAppCommand(0, frvtop::ID_APP_ABOUT, 0, nullptr), S_OK);
  // The menus install only the export; any other command but About and Options opens it too.
  host.expect_dialog(239, ui::IDCANCEL);
  EXPECT_EQ(app_->OnAppCommand(0, frvtop::ID_APP_EXPORT_LOG, 0, nullptr), S_OK);
  host.expect_dialog(239, ui::IDCANCEL);
  EXPECT_EQ(app_->OnAppCommand(0, 0x8123, 0, nullptr), S_OK);
}

}  // namespace
}  // namespace frvtop_test

namespace frvtop_test {
namespace {

TEST_F(RootTest, TheModuleStaysWhileAFolderLives) {
  EXPECT_EQ(frvtop::CanUnloadNow(), platform::com::S_FALSE);
  // The fixture's folder is what holds the module; releasing this reference makes it free to
  // unload.
  root_ = nullptr;
  EXPECT_EQ(frvtop::CanUnloadNow(), S_OK);

  ComPtr<platform::com::IUnknown> factory;
  EXPECT_EQ(frvtop::GetClassObject(test_id(77), platform::com::IUnknown::iid, factory.put_void()),
            platform::com::CLASS_E_CLASSNOTAVAILABLE);
  // The class is found by its id alone, without a folder being alive.
  EXPECT_EQ(frvtop::GetClassObject(frvtop::CLSID_OstivaConfigure2, platform::com::IUnknown::iid, factory.put_void()),
            S_OK);
}

}  // namespace
}  // namespace frvtop_test
