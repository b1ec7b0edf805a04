// Objects a person makes on the ports of a module and changes in their sheets, in German, on a
// new offline system of release 6.2 and of release 4.0 as scripts/run desktop sets it up: the
// real window's clicks and keys, each result read back through the service by a session of the
// test's own, field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "ferovan/guards.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "service_reads.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using Rows = std::vector<std::string>;
using platform::com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

struct Release {
  unsigned major, minor;
};

// The README's set-up runs once (it registers every module) in the machine's locale; each test
// starts from a copy of what it made, its system in the release of the test.
class DesktopFamiliesTest : public zlt::testing::CopiedDesktopTest<DesktopFamiliesTest, ::testing::TestWithParam<Release>> {
 public:
  static constexpr const char* kName = "zlt-desktop-families";

 protected:
  void prepare_home() override { zlt::testing::set_system_release(home_, GetParam().major, GetParam().minor, database_); }

  // A session of the system's release on its database, as a second program.
  template <class I, class Body>
  void in_session(Body&& body) {
    zlt::testing::in_offline_session_of<I>(database_, GetParam().major >= 6 ? 15 : 10, std::forward<Body>(body));
  }
};

// The desktop's window on its root folder, as a person starts it.
using DesktopWindow = zlt::testing::RootWindow;

bool contains(const Rows& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The value the current page of a sheet shows in the field `name` ("" when it has none).
std::string value_of(ModalWindow& m, const std::string& name) {
  for (const auto& f : m.fields())
    if (f.name == name) return f.value;
  return "";
}

// The window on a module of frame 1 ("M3"): its ports.
void open_module(WindowDriver& w, const std::string& module) {
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  ASSERT_TRUE(w.double_click_list_row(module)) << ::testing::PrintToString(w.list_rows());
  ASSERT_FALSE(w.list_rows().empty());
  ASSERT_EQ(w.list_rows().front(), "Anschluss 1");
}

// A sheet's OK; a sheet still open after it (a refusal) is cancelled and listed.
void press_ok(ModalWindow& m) {
  m.press_sheet("ok");
  if (m.open()) {
    ADD_FAILURE() << "the sheet stayed open after OK";
    m.press_sheet("cancel");
  }
}

// The service's records, read as a second program reads them.
class DesktopFamilies : public DesktopFamiliesTest {
 protected:
  // The module in `slot` of frame 1.
  vs_bginfo3_t module_in(unsigned slot) {
    vs_bginfo3_t found{};
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> frames_guard(frames);
      ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
      vs_bginfo3list_t* list = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_bginfo3list_t> list_guard(list);
      for (u_int i = 0; i < list->vs_bginfo3list_t_len; ++i)
        if (list->vs_bginfo3list_t_val[i].ebplnr == slot) found = list->vs_bginfo3list_t_val[i];
    });
    return found;
  }
  // The terminals on a port of a module.
  std::vector<vs_eginfo2_t> terminals_on(vs_id_t module, unsigned port) {
    std::vector<vs_eginfo2_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) { out = zlt::testing::terminals_on(server, module, port); });
    return out;
  }
  // The external lines on a port of a module.
  std::vector<vs_xltginfo_t> lines_on(vs_id_t module, unsigned port) {
    std::vector<vs_xltginfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) { out = zlt::testing::lines_on(server, module, port); });
    return out;
  }
  // A trunk group's record and its digital settings; false when the system has no such group.
  bool trunk_group(vs_id_t id, vs_bndlinfo_t& general, vs_sxxbndlinfoex3_t& digital) {
    bool found = false;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_bndlinfo_t* g = nullptr;
      if (server->bndlinfo_get(id, &g) != S_OK || !g) return;
      general = *g;
      platform::com::CoTaskMemFree(g);
      vs_sxxbndlinfoex3_t* d = nullptr;
      ASSERT_EQ(server->sxxbndlinfoex3_get(id, &d), S_OK);
      digital = *d;
      platform::com::CoTaskMemFree(d);
      found = true;
    });
    return found;
  }
};

// An analogue terminal made on a port of the analogue module through the port's New: its row
// opens the subscriber sheet; its Properties show the port sheet, where the identification
// number typed on the terminal's page is written and reads back through the service with every
// other field as it was; Delete with Yes removes it from the port.
TEST_P(DesktopFamilies, AnAnalogueTerminalIsMadeOnItsPortChangedReadBackAndDeleted) {
  DesktopWindow desktop;
  auto& w = desktop.window;
  open_module(w, "M3");
  if (HasFatalFailure()) return;
  const vs_bginfo3_t module = module_in(3);
  ASSERT_EQ(module.bgtyp, VS_BGTYP_WS_A16);
  ASSERT_TRUE(terminals_on(module.bgid, 1).empty());

  ASSERT_TRUE(w.context_menu("Anschluss 1", "Neu > Endgerät > Analog")) << ::testing::PrintToString(w.last_menu());
  const std::vector<vs_eginfo2_t> made = terminals_on(module.bgid, 1);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].egtyp, VS_EGTYP_ANALOG);
  const std::string number = text(made[0].rnr.tlnrnr, sizeof made[0].rnr.tlnrnr);
  ASSERT_FALSE(number.empty());
  const std::string row = "Endgerät " + number;
  ASSERT_TRUE(contains(w.list_rows(), row)) << ::testing::PrintToString(w.list_rows());
  // The new row shows the terminal as stored: F5, which reads it again, changes none of its cells.
  Rows headers;
  const Rows cells = w.list_row_cells(row, &headers);
  w.press_key("F5");
  EXPECT_EQ(w.list_row_cells(row, &headers), cells);

  // Its default command, Open, shows the subscriber sheet.
  Rows subscriber_pages;
  w.handle_modal([&](ModalWindow& m) {
    subscriber_pages = m.pages();
    m.press_sheet("cancel");
  });
  ASSERT_TRUE(w.double_click_list_row(row));
  ASSERT_FALSE(subscriber_pages.empty());
  EXPECT_EQ(subscriber_pages.front(), "Hardware");

  const std::string clip = number == "19" ? "18" : "19";
  Rows pages;
  std::string shown_type, shown_number, shown_clip;
  w.handle_modal([&](ModalWindow& m) {
    pages = m.pages();
    ASSERT_TRUE(m.select_page(1));
    shown_type = value_of(m, "Typ:");
    shown_number = value_of(m, "Rufnummer:");
    shown_clip = value_of(m, "Ident-Rufnr.:");
    EXPECT_TRUE(m.type_field("Ident-Rufnr.:", clip));
    press_ok(m);
  });
  ASSERT_TRUE(w.context_menu(row, "Eigenschaften"));
  EXPECT_EQ(pages, (Rows{"Allgemein", "Endgerät"}));
  EXPECT_EQ(shown_type, "Analog");
  EXPECT_EQ(shown_number, number);
  EXPECT_EQ(shown_clip, text(made[0].clip.tlnrnr, sizeof made[0].clip.tlnrnr));
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());

  const std::vector<vs_eginfo2_t> changed = terminals_on(module.bgid, 1);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(text(changed[0].clip.tlnrnr, sizeof changed[0].clip.tlnrnr), clip);
  vs_eginfo2_t expected = made[0];
  expected.clip = changed[0].clip;
  EXPECT_EQ(std::memcmp(&expected, &changed[0], sizeof expected), 0) << "a field other than the one typed changed";

  w.answer_modal("Ja");
  ASSERT_TRUE(w.context_menu(row, "Löschen"));
  ASSERT_FALSE(w.modals().empty());
  EXPECT_NE(w.modals().back().find("Möchten Sie das Endgerät " + number + " wirklich löschen?"), std::string::npos)
      << w.modals().back();
  EXPECT_TRUE(terminals_on(module.bgid, 1).empty());
  EXPECT_FALSE(contains(w.list_rows(), row)) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A trunk group made by the line wizard with what it proposes (a port of the S0 module into a
// new group): its Properties in the trunk-group folder, the TEI typed on the last page, OK; the
// group reads back through the service with that TEI and every other field as it was; Delete
// with Yes removes it.
TEST_P(DesktopFamilies, ATrunkGroupTheLineWizardMadeIsChangedReadBackAndDeleted) {
  DesktopWindow desktop;
  auto& w = desktop.window;
  open_module(w, "M4");
  if (HasFatalFailure()) return;
  w.handle_modal([](ModalWindow& m) {
    for (int i = 0; i < 3 && m.list_rows().empty(); ++i) ASSERT_TRUE(m.press_sheet("next"));
    ASSERT_FALSE(m.list_rows().empty());
    ASSERT_TRUE(m.click_list_row(m.list_rows().front()));
    for (int i = 0; i < 8 && m.open() && !m.sheet_button_enabled("finish"); ++i) ASSERT_TRUE(m.press_sheet("next"));
    EXPECT_TRUE(m.press_sheet("finish"));
  });
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));
  const std::vector<vs_xltginfo_t> lines = lines_on(module_in(4).bgid, 1);
  ASSERT_FALSE(lines.empty());
  const vs_id_t id = lines.front().bndlid;
  vs_bndlinfo_t general{};
  vs_sxxbndlinfoex3_t digital{};
  ASSERT_TRUE(trunk_group(id, general, digital));
  const std::string row = "Bündel " + std::to_string(general.bndlnr);

  for (int i = 0; i < 3; ++i) w.press_key("Backspace");
  ASSERT_TRUE(w.double_click_list_row("Extern")) << ::testing::PrintToString(w.list_rows());
  ASSERT_TRUE(w.double_click_list_row("Bündel")) << ::testing::PrintToString(w.list_rows());
  ASSERT_TRUE(contains(w.list_rows(), row)) << ::testing::PrintToString(w.list_rows());
  const unsigned tei = digital.tei == 7 ? 8 : 7;
  Rows pages;
  std::string shown_tei, focus;
  int turned = -1;
  w.handle_modal([&](ModalWindow& m) {
    pages = m.pages();
    // It opens with its first field focused, from where one Ctrl+Tab turns the page.
    focus = m.focused_field();
    m.press_key("Ctrl+Tab");
    turned = m.current_page();
    ASSERT_TRUE(m.select_page(static_cast<int>(pages.size()) - 1));
    shown_tei = value_of(m, "TEI:");
    EXPECT_TRUE(m.type_field("TEI:", std::to_string(tei)));
    press_ok(m);
  });
  ASSERT_TRUE(w.context_menu(row, "Eigenschaften"));
  EXPECT_EQ(pages, (Rows{"Allgemein", "Kennzahlen", "Erweitert"}));
  EXPECT_EQ(focus, "Anschlussart:");
  EXPECT_EQ(turned, 1);
  EXPECT_EQ(shown_tei, std::to_string(digital.tei));
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());

  vs_bndlinfo_t general_after{};
  vs_sxxbndlinfoex3_t digital_after{};
  ASSERT_TRUE(trunk_group(id, general_after, digital_after));
  EXPECT_EQ(digital_after.tei, tei);
  vs_sxxbndlinfoex3_t expected = digital;
  expected.tei = tei;
  EXPECT_EQ(std::memcmp(&expected, &digital_after, sizeof expected), 0) << "a digital setting other than the TEI changed";
  EXPECT_EQ(std::memcmp(&general, &general_after, sizeof general), 0) << "the group's record changed";

  w.answer_modal("Ja");
  ASSERT_TRUE(w.context_menu(row, "Löschen"));
  ASSERT_FALSE(w.modals().empty());
  EXPECT_NE(w.modals().back().find("Bündel " + std::to_string(general.bndlnr)), std::string::npos) << w.modals().back();
  EXPECT_FALSE(trunk_group(id, general_after, digital_after)) << "the group is gone";
  EXPECT_FALSE(contains(w.list_rows(), row)) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A fixed part and a radio-part port on a UPN module the frame's New put into a free slot. The
// port's New offers neither on a new system (its DECT is of the second generation, and a first
// radio-part port is offered only where its frame has one already), so both are made through
// the service; in the DECT folders, whose New says where they are made, each opens in its
// sheet, takes a location typed on its own page and reads back with every other field as it
// was, and Delete with Yes removes it.
TEST_P(DesktopFamilies, AFixedPartAndARadioPartPortChangeReadBackAndAreDeletedInTheirFolders) {
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  ASSERT_TRUE(w.context_menu("Steckplatz 5", "Neu > WS-UPN2-16")) << ::testing::PrintToString(w.last_menu());
  const vs_bginfo3_t module = module_in(5);
  ASSERT_EQ(module.bgtyp, VS_BGTYP_WS_UPN2_16);
  ASSERT_TRUE(w.double_click_list_row("M5")) << ::testing::PrintToString(w.list_rows());
  EXPECT_FALSE(w.context_menu("Anschluss 1", "Neu > Feststation"));
  EXPECT_FALSE(w.context_menu("Anschluss 3", "Neu > Funkteil-Port"));
  const Rows looked_for = w.unexpected();  // the two entries the menus lacked
  auto met_since = [&] { return Rows(w.unexpected().begin() + static_cast<long>(looked_for.size()), w.unexpected().end()); };

  vs_fpinfo_t fixed_part{};
  vs_rpportinfo_t radio_part_port{};
  in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
    vs_fpinfo_t* proposal = nullptr;
    ASSERT_EQ(server->fpinfo_default(module.bgid, 1, &proposal), S_OK);
    vs_fpinfo_t* made = nullptr;
    ASSERT_EQ(server->fp_create(proposal, &made), S_OK);
    fixed_part = *made;
    platform::com::CoTaskMemFree(proposal);
    platform::com::CoTaskMemFree(made);
    vs_rpportinfo_t* port = nullptr;
    ASSERT_EQ(server->rpportinfo_default(module.bgid, 3, &port), S_OK);
    vs_rpportinfo_t* port_made = nullptr;
    ASSERT_EQ(server->rpport_create(port, &port_made), S_OK);
    radio_part_port = *port_made;
    platform::com::CoTaskMemFree(port);
    platform::com::CoTaskMemFree(port_made);
  });
  if (HasFatalFailure()) return;
  auto fixed_parts = [&] {
    std::vector<vs_fpinfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_fpinfolist_t* list = nullptr;
      ASSERT_EQ(server->fpinfolist_get(module.bgid, 1, &list), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_fpinfolist_t> guard(list);
      out.assign(list->vs_fpinfolist_t_val, list->vs_fpinfolist_t_val + list->vs_fpinfolist_t_len);
    });
    return out;
  };
  auto radio_part_ports = [&] {
    std::vector<vs_rpportinfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_rpportinfolist_t* list = nullptr;
      ASSERT_EQ(server->rpportinfolist_get(module.bgid, 3, &list), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_rpportinfolist_t> guard(list);
      out.assign(list->vs_rpportinfolist_t_val, list->vs_rpportinfolist_t_val + list->vs_rpportinfolist_t_len);
    });
    return out;
  };
  for (int i = 0; i < 3; ++i) w.press_key("Backspace");
  ASSERT_TRUE(w.double_click_list_row("DECT")) << ::testing::PrintToString(w.list_rows());

  // Each row in its folder: the location typed on the object's page of its sheet, OK, then
  // Delete with Yes and the box's question.
  struct Walk {
    std::string folder, made_elsewhere, row, page, location, question;
  };
  const std::string port_address = "1/5/3";
  const Walk walks[] = {
      {"Basisstationen",
       "Basisstationen werden nicht in diesem Ordner angelegt, sondern im Ordner Hardware an einem Anschluss eines "
       "Moduls (Neu > Feststation).",
       std::to_string(fixed_part.fpnr), "Basisstation", "Flur",
       "Möchten Sie die Basisstation " + std::to_string(fixed_part.fpnr) + " wirklich löschen?"},
      {"Funkteil-Ports",
       "Funkteil-Ports werden nicht in diesem Ordner angelegt, sondern im Ordner Hardware an einem Anschluss eines "
       "Moduls (Neu > Funkteil-Port).",
       port_address, "Funkteil-Anschluss", "Lager", "Möchten Sie den RP-Port " + port_address},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.folder);
    ASSERT_TRUE(w.double_click_list_row(walk.folder));
    ASSERT_TRUE(contains(w.list_rows(), walk.row)) << ::testing::PrintToString(w.list_rows());
    // The folder's New makes nothing and says where they are made.
    std::string box;
    w.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    ASSERT_TRUE(w.context_menu("", "Neu..."));
    EXPECT_NE(box.find(walk.made_elsewhere), std::string::npos) << box;
    EXPECT_EQ(w.list_rows(), Rows{walk.row});
    Rows pages;
    w.handle_modal([&](ModalWindow& m) {
      pages = m.pages();
      const auto page = std::find(pages.begin(), pages.end(), walk.page);
      ASSERT_NE(page, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(m.select_page(static_cast<int>(page - pages.begin())));
      EXPECT_EQ(value_of(m, "Standort:"), "");
      EXPECT_TRUE(m.type_field("Standort:", walk.location));
      press_ok(m);
    });
    ASSERT_TRUE(w.context_menu(walk.row, "Eigenschaften"));
    EXPECT_TRUE(met_since().empty()) << ::testing::PrintToString(met_since());
    if (walk.folder == "Basisstationen") {
      const std::vector<vs_fpinfo_t> now = fixed_parts();
      ASSERT_EQ(now.size(), 1u);
      vs_fpinfo_t expected = fixed_part;
      std::memset(expected.standort.standort, 0, sizeof expected.standort.standort);
      std::memcpy(expected.standort.standort, walk.location.data(), walk.location.size());
      EXPECT_EQ(text(now[0].standort.standort, sizeof now[0].standort.standort), walk.location);
      EXPECT_EQ(std::memcmp(&expected, &now[0], sizeof expected), 0) << "a field other than the location changed";
    } else {
      const std::vector<vs_rpportinfo_t> now = radio_part_ports();
      ASSERT_EQ(now.size(), 1u);
      vs_rpportinfo_t expected = radio_part_port;
      std::memset(expected.standort.standort, 0, sizeof expected.standort.standort);
      std::memcpy(expected.standort.standort, walk.location.data(), walk.location.size());
      EXPECT_EQ(text(now[0].standort.standort, sizeof now[0].standort.standort), walk.location);
      EXPECT_EQ(std::memcmp(&expected, &now[0], sizeof expected), 0) << "a field other than the location changed";
    }
    w.answer_modal("Ja");
    ASSERT_TRUE(w.context_menu(walk.row, "Löschen"));
    ASSERT_FALSE(w.modals().empty());
    EXPECT_NE(w.modals().back().find(walk.question), std::string::npos) << w.modals().back();
    w.press_key("F5");
    EXPECT_FALSE(contains(w.list_rows(), walk.row)) << ::testing::PrintToString(w.list_rows());
    w.press_key("Backspace");
  }
  EXPECT_TRUE(fixed_parts().empty());
  EXPECT_TRUE(radio_part_ports().empty());
  EXPECT_TRUE(met_since().empty()) << ::testing::PrintToString(met_since());
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopFamilies, ::testing::Values(Release{6, 2}, Release{4, 0}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

}  // namespace
