// The SIP user account groups of the test catalogue's offline system of release 6.2 (its real
// offline database) in the real window, in German: the codec table set on a group's Codec page
// is what a second program reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "qtui/render.h"
#include "window_test_support.h"

namespace {

namespace com = platform::com;
using com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The codec table the Codec page edits lies in the group record at this offset.
constexpr size_t kCodecTableAt = 480;

class LocalUsersWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(LOCALUSERS_PATH);
  }
  void SetUp() override {
    start("frvlocalusers-window", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, LOCALUSERS_PATH,
                      GROUP_DIALOG_PATH});
    use_drawing_host();
  }
  template <class Body>
  void on_62(Body&& body) {
    zlt::testing::in_release62_session<telvo::ITelvo11>(zlt::testing::head_office_62_database(data_),
                                                        std::forward<Body>(body));
  }
  // A group made by a second program, with the proposed codec table; its id.
  vs_id_t make_group(const std::string& name) {
    vs_id_t id{};
    on_62([&](telvo::ITelvo11* s) {
      vs_sipusergroupinfo_t* proposal = nullptr;
      ASSERT_EQ(s->sipusergroupinfo_default(&proposal), S_OK);
      vs_sipusergroupinfo_t in = *proposal;
      com::CoTaskMemFree(proposal);
      fill(in.name.tlnname, name);
      fill(in.domain.domainname, "sip.example");
      vs_sipusergroupinfo_t* made = nullptr;
      ASSERT_EQ(s->sipusergroup_create(&in, &made), S_OK);
      id = made->id;
      com::CoTaskMemFree(made);
    });
    return id;
  }
  // Row 0 of the group's codec table as the system holds it: codec and payload type.
  std::pair<int, unsigned> stored_first_row(const vs_id_t& id) {
    std::pair<int, unsigned> out{-1, 0};
    on_62([&](telvo::ITelvo11* s) {
      vs_sipusergroupinfo_t* g = nullptr;
      ASSERT_EQ(s->sipusergroupinfo_get(id, &g), S_OK);
      vs_codectable_t t;
      std::memcpy(&t, reinterpret_cast<const char*>(g) + kCodecTableAt, sizeof t);
      out = {static_cast<int>(t.codecinfo[0].codec), t.codecinfo[0].payloadtype};
      com::CoTaskMemFree(g);
    });
    return out;
  }
};

// G.729 chosen in the first row, for which the page lists no payload types: stored with its own,
// 18, not 0 (which is G.711 µ-law's).
TEST_F(LocalUsersWindowTest, ACodecChosenOnAGroupsCodecPageIsStoredWithItsOwnPayloadType) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const vs_id_t id = make_group("Lager");
  ASSERT_EQ(stored_first_row(id), std::make_pair(1, 8u));  // G.711 A-law
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Branch offices", "Head office 6.2 (offline)", "Netzwerk", "Internes SIP", "SIP-Benutzerkontengruppe"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  bool ran = false;
  w.handle_modal([&](ModalWindow& m) {
    ran = true;
    const std::vector<std::string> pages = m.pages();
    const auto at = std::find(pages.begin(), pages.end(), "Codec");
    ASSERT_NE(at, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(m.select_page(static_cast<int>(at - pages.begin())));
    ASSERT_TRUE(m.choose_combo_entry("G.729"));
    m.press_sheet("ok");
    if (m.open()) {
      ADD_FAILURE() << "the sheet stayed open after OK: " << m.box_text();
      m.press_sheet("cancel");
    }
  });
  EXPECT_TRUE(w.context_menu("Lager", "Eigenschaften")) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  EXPECT_EQ(stored_first_row(id), std::make_pair(4, 18u));
}

}  // namespace
