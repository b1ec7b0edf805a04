// Library start and stop, FrvError and the window-to-view lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/startup.h"
#include "frvtools/system.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/trace.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::ULONG;

namespace {

class ViewObject : public com::ComObject<ViewObject, com::IUnknown> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<com::IUnknown>(this)}, riid, ppv); }
  ULONG refs() const { return ref_count(); }
};

TEST(LibraryErrors, FrvErrorRaisesTheDescriptionAndSetsTheThreadError) {
  try {
    FrvError(static_cast<long>(com::E_INVALIDARG), "Die Datei fehlt: ä");
    ADD_FAILURE() << "no exception";
  } catch (const FrvComError& e) {
    EXPECT_EQ(e.error(), com::E_INVALIDARG);
    EXPECT_EQ(e.Description(), "Die Datei fehlt: ä");
    EXPECT_EQ(e.Source(), "");
    // The report shows the description alone.
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_message("Die Datei fehlt: ä", ui::IDOK);
    EXPECT_EQ(FrvReportError(0, e), com::E_INVALIDARG);
    EXPECT_EQ(host.transcript().back().text, "Die Datei fehlt: ä");
  }
  com::IErrorInfo* info = nullptr;
  ASSERT_EQ(com::GetErrorInfo(0, &info), com::S_OK);
  std::u16string description;
  info->GetDescription(&description);
  info->Release();
  EXPECT_EQ(com::utf16_to_utf8(description), "Die Datei fehlt: ä");

  // Without a description the box falls back to the system text.
  try {
    FrvError(static_cast<long>(com::E_FAIL), nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const FrvComError& e) {
    EXPECT_EQ(e.Description(), "");
    EXPECT_EQ(e.ErrorMessage(), "Unspecified error");
  }
  com::GetErrorInfo(0, &info);
  if (info) info->Release();
}

TEST(LibraryErrors, ViewObjectFromWindowHandle) {
  com::IUnknown* view = nullptr;
  ASSERT_EQ(ViewObject::create_instance(nullptr, com::IUnknown::iid, reinterpret_cast<void**>(&view)), com::S_OK);
  auto* object = static_cast<ViewObject*>(view);

  ui::Window list_view("nuv VIEW");
  list_view.user_data = reinterpret_cast<uintptr_t>(view);
  ui::Window empty_view("NUV View");
  ui::Window other("NUV View2");
  other.user_data = reinterpret_cast<uintptr_t>(view);
  ui::Window gone("NUV View");
  ui::Handle gone_handle = gone.handle();
  gone.destroy();

  com::IUnknown* const untouched = reinterpret_cast<com::IUnknown*>(uintptr_t{0x1234});
  struct Case {
    const char* what;
    ui::Handle handle;
    HRESULT hr;
    com::IUnknown* out;
  };
  const Case cases[] = {
      {"view with object", list_view.handle(), com::S_OK, view},
      {"view without object", empty_view.handle(), com::E_FAIL, nullptr},
      {"other class", other.handle(), com::E_FAIL, untouched},
      {"destroyed window", gone_handle, com::E_FAIL, untouched},
      {"no window", 0, com::E_FAIL, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    com::IUnknown* out = untouched;
    ULONG before = object->refs();
    EXPECT_EQ(FrvGetUnknownFromWindowHandle(c.handle, &out), c.hr);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(object->refs(), before + (c.hr == com::S_OK ? 1u : 0u));
    if (c.hr == com::S_OK) out->Release();
  }
  EXPECT_EQ(FrvGetUnknownFromWindowHandle(list_view.handle(), nullptr), com::E_POINTER);
  list_view.user_data = 0;
  other.user_data = 0;
  view->Release();
}

TEST(LibraryStart, ChannelsAreTheLibraryNames) {
  const std::pair<frvtools::TraceArea, const char*> names[] = {
      {frvtools::TraceArea::Main, "frvtools"},          {frvtools::TraceArea::Ftp, "frvtools.ftp"},
      {frvtools::TraceArea::Login, "frvtools.login"},   {frvtools::TraceArea::WhatsThis, "frvtools.whatsthis"},
      {frvtools::TraceArea::Menu, "frvtools.menu"},     {frvtools::TraceArea::Zip, "frvtools.zip"},
      {frvtools::TraceArea::Unzip, "frvtools.unzip"},
  };
  for (const auto& [area, name] : names) EXPECT_EQ(frvtools::trace_channel(area), platform::trace_register(name)) << name;
}

std::vector<std::string> g_released;

TEST(LibraryStart, StopReleasesInStageOrderAndWithdrawsTheClasses) {
  frvtools::add_stop_release(frvtools::StopStage::Caches, [] { g_released.push_back("parameter cache"); });
  frvtools::add_stop_release(frvtools::StopStage::CurrentSystem, [] { g_released.push_back("current system"); });
  frvtools::add_stop_release(frvtools::StopStage::Caches, [] { g_released.push_back("completion hooks"); });

  // The current system and the calling thread's pushed systems go first.
  auto set = frvtools::testing::make_fake<frvtools::testing::FakeSystem>();
  auto pushed = frvtools::testing::make_fake<frvtools::testing::FakeSystem>();
  ASSERT_EQ(FrvSetCurrentSystem(set.get()), com::S_OK);
  ASSERT_EQ(FrvPushSystem(pushed.get()), com::S_OK);

  frvtools::library_stop();
  EXPECT_EQ(g_released, (std::vector<std::string>{"current system", "parameter cache", "completion hooks"}));
  systems::ISystem* current = nullptr;
  EXPECT_EQ(FrvGetCurrentSystem(&current), com::E_FAIL);
  set->AddRef();
  EXPECT_EQ(set->Release(), 1u);  // only the test's own reference is left
  pushed->AddRef();
  EXPECT_EQ(pushed->Release(), 1u);
  // The error-report class is gone with the library: nothing is shown, the failure is returned.
  EXPECT_EQ(FrvReportError(0, "caption", "text", false), com::REGDB_E_CLASSNOTREG);

  frvtools::library_start();
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_message("text", ui::IDOK);
  EXPECT_EQ(FrvReportError(0, "caption", "text", false), com::S_OK);
}

}  // namespace
