// The ZLT system protocol exported through the window's menu by its access keys, in German, on
// the desktop as scripts/run desktop sets it up: on a machine whose events go to the system log
// and on one whose events go to the file FRV_EVENTLOG_FILE names, the file written holds the
// events the desktop wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "frvbase/events.h"
#include "platform/com/runtime.h"
#include "platform/eventlog.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"

namespace {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class DesktopEventLogTest : public zlt::testing::CopiedDesktopTest<DesktopEventLogTest> {
 public:
  static constexpr const char* kName = "zlt-desktop-eventlog";

 protected:
  void TearDown() override {
    ::unsetenv("FRV_EVENTLOG_FILE");
    ::unsetenv("XDG_STATE_HOME");
    platform::eventlog::set_log(nullptr);
    CopiedDesktopTest::TearDown();
  }

  // The export, read as UTF-8 (it is written in UTF-16 with its byte-order mark).
  static std::string exported(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
    return platform::com::utf16_to_utf8(text);
  }
};

TEST_F(DesktopEventLogTest, TheMenusExportHoldsTheEventsWrittenWhereverTheyGo) {
  const struct {
    const char* machine;
    const char* variable;
    std::string value;
  } machines[] = {{"system log", "XDG_STATE_HOME", home_ + "/state"},
                  {"event file", "FRV_EVENTLOG_FILE", home_ + "/events.log"}};
  for (const auto& m : machines) {
    SCOPED_TRACE(m.machine);
    ::unsetenv("FRV_EVENTLOG_FILE");
    ::setenv("XDG_STATE_HOME", (home_ + "/state-" + m.variable).c_str(), 1);
    ::setenv(m.variable, m.value.c_str(), 1);
    platform::eventlog::set_log(nullptr);  // the process's writer is chosen again
    FrvReportWin32ErrorEvent("Öffnen der Datenbank", 2);

    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    const std::string file = home_ + "/" + m.variable + "-protokoll.xml";
    bool typed = false;
    w.handle_modal([&](ModalWindow& dialog) {
      typed = dialog.type("Datei:", file);
      dialog.press("Exportieren");
    });
    ASSERT_TRUE(w.menu_bar_keys("Extras > ZLT-Systemprotokoll > Exportieren..."));
    EXPECT_TRUE(typed);
    ASSERT_EQ(w.modals().size(), 1u) << ::testing::PrintToString(w.modals());
    EXPECT_EQ(w.modals()[0], "Export des ZLT-Systemprotokolls");
    const std::string xml = exported(file);
    EXPECT_NE(xml.find("<zltlog:EventID>3221225484</zltlog:EventID>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Der Aufruf der Funktion Öffnen der Datenbank hatte keinen Erfolg: Fehler 2: "), std::string::npos)
        << xml;
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
}

}  // namespace
