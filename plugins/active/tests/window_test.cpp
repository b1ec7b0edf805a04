// Central's Properties in the real window (Qt, offscreen) on the test catalogue's offline system,
// in German, English and French: the central-settings dialog is no part of this system, so the
// item menu on one row or on two and the folder's own menu each say so in a box in the window's
// language, and the rows stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qtui/render.h"
#include "window_test_support.h"

namespace {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class CentralWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(ACTIVE_PATH);
  }
  void SetUp() override {
    start("frvactive-window", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, ACTIVE_PATH});
    use_drawing_host();
  }
};

TEST_F(CentralWindowTest, PropertiesSaysInABoxThatTheDialogIsNotInstalled) {
  const struct {
    platform::ui::Lang lang;
    const char* folder;
    const char* central;
    const char* properties;
    const char* row;
    const char* box;
  } languages[] = {
      {platform::ui::Lang::De, "Aktive Leistungsmerkmale", "Zentral", "Eigenschaften", "Gruppe 1",
       "Der Dialog für die zentralen Einstellungen ist auf diesem Computer nicht installiert; die zentralen "
       "Einstellungen können hier nicht geändert werden."},
      {platform::ui::Lang::En, "Active features", "Central", "Properties", "Group 1",
       "The dialog for the central settings is not installed on this computer, so the central settings cannot be "
       "changed here."},
      {platform::ui::Lang::Fr, "Fonctions actives", "Central", "Propriétés", "Groupe 1",
       "La boîte de dialogue des paramètres centraux n'est pas installée sur cet ordinateur ; les paramètres centraux "
       "ne peuvent pas être modifiés ici."},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.folder);
    platform::qtui::LanguageScope language(l.lang);
    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    for (const char* step : {"Head office (offline)", l.folder, l.central})
      ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
    const std::vector<std::string> rows = w.list_rows();
    ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows);
    // One row, two rows (the second added with Ctrl), the folder's own menu, and the toolbar's
    // button over one row.
    for (int road = 0; road < 4; ++road) {
      SCOPED_TRACE(road);
      std::string box, caption;
      w.handle_modal([&](ModalWindow& m) {
        box = m.box_text();
        caption = m.title();
        m.press("OK");
      });
      if (road == 0) ASSERT_TRUE(w.click_list_row(rows[0]));
      if (road == 1) ASSERT_TRUE(w.click_list_row(rows[1], "Ctrl"));
      if (road == 3) {
        ASSERT_TRUE(w.click_list_row(rows[0]));
        ASSERT_TRUE(w.toolbar(l.properties)) << ::testing::PrintToString(w.toolbar_buttons());
      } else {
        ASSERT_TRUE(w.context_menu(road == 2 ? "" : rows[road], l.properties)) << ::testing::PrintToString(w.last_menu());
      }
      EXPECT_EQ(box, l.box);
      EXPECT_EQ(caption, l.central);
      EXPECT_EQ(w.list_rows(), rows);
    }
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
}

}  // namespace
