// The call-variant overview: its rows per tenant section over fakes of several interface
// versions, and the folder that shows them and opens the call-variant dialog.
#include <gtest/gtest.h>

#include <set>

#include "callvariants.h"
#include "callvariants_fixture.h"
#include "table.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/folder_rows.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"

namespace callvariants_test {
namespace {

namespace shell = platform::shell;
using namespace frvcallvariants;

// What a row is: its first two texts, its call kind and its destination in variant 1.
struct Shape {
  std::string type, number;
  int kind;
  bool header;
};
std::vector<Shape> Shapes(const std::vector<OverviewRow>& rows) {
  std::vector<Shape> out;
  for (const auto& r : rows) out.push_back({r.typeText, r.numberText, static_cast<int>(r.callKind), r.header});
  return out;
}
bool operator==(const Shape& a, const Shape& b) {
  return a.type == b.type && a.number == b.number && a.kind == b.kind && a.header == b.header;
}
std::ostream& operator<<(std::ostream& o, const Shape& s) {
  return o << "{" << s.type << "|" << s.number << "|" << s.kind << (s.header ? "|H" : "") << "}";
}

class RowsTest : public CallVariantTest {
 protected:
  std::vector<OverviewRow> read(int version) {
    online(version);
    ui::ModuleScope module(module_resources());
    return ReadOverview(static_cast<platform::com::ULONG>(version), ends);
  }
  std::array<uint16_t, 5> ends{};
};

// A section: header, the internal block (diagnosis in section 1 only), each trunk group with
// incoming traffic, charges, separator. Outgoing-only and no-traffic groups have no rows; SIP and
// Q.SIG-IP titles have no abbreviation from version 10 on; a SIP group shows its provider.
TEST_F(RowsTest, SectionsFollowTheOrderingRules) {
  groups = {{5, VS_XLTGTYP_S0AS, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7001", ""},
            {6, VS_XLTGTYP_S0AS, VS_ANTYP_AS, VS_VERK_GEH, "7002", ""},
            {7, VS_XLTGTYP_ASH, VS_ANTYP_AS, VS_VERK_NONE, "7003", ""},
            {9, VS_XLTGTYP_SIP, VS_ANTYP_FV, VS_VERK_GEH_KOM, "", "remote"}};
  internal[3] = {};  // tenant 3 has no internal central number
  const auto rows = read(10);
  const std::string s0 = rows[6].typeText, sip = rows[10].typeText;
  EXPECT_EQ(sip.back(), ' ');
  auto section = [&](uint32_t t, const std::string& name, bool with_internal) {
    std::vector<Shape> s = {{"", name, 0, true}};
    if (with_internal) {
      s.push_back({"Internal", internal[t][0], 1, false});
      s.push_back({"", "", 2, false});
      s.push_back({"", "", 3, false});
      s.push_back({"", t == 1 ? "110, ..." : "", 5, false});
      if (t == 1) s.push_back({"", "", 7, false});
    }
    s.push_back({s0, "7001", 1, false});
    for (int k : {2, 3, 4}) s.push_back({"", "", k, false});
    s.push_back({sip, "Provider 9", 1, false});
    for (int k : {2, 3, 4}) s.push_back({"", "", k, false});
    s.push_back({"Charges", "", 6, false});
    s.push_back({"Separator", "", 6, false});
    return s;
  };
  std::vector<Shape> want;
  for (auto [t, name, in] : {std::tuple{1u, "Sales", true}, {2u, "Service", true}, {3u, "Stores", false},
                             {4u, "Board", true}}) {
    auto s = section(t, name, in);
    want.insert(want.end(), s.begin(), s.end());
  }
  EXPECT_EQ(Shapes(rows), want);
  // The section ends are the separators; a separator's own key opens the first page.
  EXPECT_EQ(ends, (std::array<uint16_t, 5>{0, 15, 30, 41, 56}));
  for (auto [key, page] : {std::pair{0, 0u}, {15, 0u}, {16, 1u}, {30, 0u}, {35, 2u}, {50, 3u}, {56, 0u}})
    EXPECT_EQ(SectionOf(static_cast<uint16_t>(key), ends), page) << key;
  // Names in display order, the active variant of the tenant in every row of its section.
  EXPECT_EQ(rows[0].variantNames[0], "T1V1");
  EXPECT_EQ(rows[0].variantNames[9], "T1V0");
  EXPECT_EQ(rows[20].activeVariant, 2u);
  // Blocks alternate shading: the header shaded, the internal block not, the next block again.
  EXPECT_TRUE(rows[0].shaded);
  EXPECT_FALSE(rows[1].shaded);
  EXPECT_TRUE(rows[6].shaded);
  EXPECT_EQ(server_->count("sipproviderinfo_get"), 4u);
}

// One section when either switch is off; below version 3 the tenant of faidlist_get, no tenant
// name and no active variant.
TEST_F(RowsTest, OneSectionWithoutPerTenantDistribution) {
  firm.lm_anrufvertjefirma = vs_bool_false;
  auto rows = read(10);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const OverviewRow& r) { return r.header; }), 1);
  EXPECT_EQ(rows[0].numberText, "Sales");
  EXPECT_EQ(ends[2], 0u);

  rows = read(2);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(server_->count("faidlist_get"), 1u);
  EXPECT_EQ(server_->count("firm_get"), 0u);
  EXPECT_EQ(rows[0].numberText, "");
  for (const auto& r : rows) EXPECT_EQ(r.activeVariant, kNoActiveVariant);
}

// Short lists: four destinations and three names leave the other variants empty, with nothing
// read past the answers' counts (ASan).
TEST_F(RowsTest, ShortListsLeaveTheMissingVariantsEmpty) {
  destinations[{1, 0, VS_ANRUFART_ERSTANR}] = {Target(VS_ANRUFVARZIELART_AUSL), Target(VS_ANRUFVARZIELART_VTEL, "31"),
                                               Target(VS_ANRUFVARZIELART_INTERN, "32"),
                                               Target(VS_ANRUFVARZIELART_EXTERN, "33")};
  variant_names[1] = {"Zero", "One", "Two"};
  const auto rows = read(10);
  EXPECT_EQ(rows[0].variantNames[0], "One");
  EXPECT_EQ(rows[0].variantNames[9], "Zero");
  EXPECT_EQ(rows[0].variantNames[2], "");
  const OverviewRow& first = rows[1];
  ASSERT_EQ(first.callKind, VS_ANRUFART_ERSTANR);
  EXPECT_EQ(DestinationText(first.destinations[1]), "VTel, standby 31");
  EXPECT_EQ(DestinationText(first.destinations[3]), "33");
  for (size_t v = 4; v < 10; ++v) {
    EXPECT_EQ(first.destinations[v].zielart, 0) << v;
    EXPECT_EQ(DestinationText(first.destinations[v]), "") << v;
  }
}

// Each interface version reads a trunk group's line through its own call; a fixed connection
// shows its remote location, an exchange line its number, a SIP group its provider; from version
// 10 on the IP groups' titles have no bus abbreviation.
TEST_F(RowsTest, EachVersionListsTheTrunkGroupsWithTheirNumberOrLocation) {
  groups = {{5, VS_XLTGTYP_S0AS, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7001", ""},
            {8, VS_XLTGTYP_S0FV, VS_ANTYP_FV, VS_VERK_KOM, "", "Munich"},
            {9, VS_XLTGTYP_SIP, VS_ANTYP_FV, VS_VERK_GEH_KOM, "", "remote"},
            {10, VS_XLTGTYP_QSIGIP, VS_ANTYP_FV, VS_VERK_GEH_KOM, "", "Linz"}};
  line_konfig = VS_KONFIG_PTP;
  for (auto [version, call, sip] : {std::tuple{1, "sxxbndlinfoex_get", "remote"},
                                    {2, "sxxbndlinfoex2_get", "remote"},
                                    {3, "sxxbndlinfoex3_get", "remote"},
                                    {10, "sxxbndlinfoex3_get", "Provider 9"}}) {
    SCOPED_TRACE(version);
    const auto rows = read(version);
    std::vector<std::string> numbers, titles;
    for (const OverviewRow& r : rows)
      if (r.callKind == VS_ANRUFART_ERSTANR && !r.typeText.empty() && r.typeText != "Internal") {
        numbers.push_back(r.numberText);
        titles.push_back(r.typeText);
      }
    ASSERT_FALSE(numbers.empty());
    numbers.resize(4);
    titles.resize(4);
    EXPECT_EQ(numbers, (std::vector<std::string>{"7001", "Munich", "Linz", sip}));
    const std::string ip = version >= 10 ? "" : "PTP";  // an IP group's line has no bus
    EXPECT_EQ(titles, (std::vector<std::string>{"S0AS PTP", "S0FV PTP", "Q.SIG-IP " + ip, "SIP " + ip}));
    EXPECT_GE(server_->count(call), 3u);
  }
}

// Tenants without their own call distribution, or not kept apart at all, share one section.
TEST_F(RowsTest, TenantsNotKeptApartShareOneSection) {
  firm.lm_firmentrennung = vs_bool_false;
  const auto rows = read(10);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const OverviewRow& r) { return r.header; }), 1);
}

// A tenant's sheet lists an analogue trunk group under its own tenant only, one linked to no
// tenant (default tenant 0) under the first; a group of another kind, and every group in the
// overview, under each tenant.
TEST_F(RowsTest, AnAnalogueTrunkGroupIsListedUnderItsOwnTenant) {
  groups = {{5, VS_XLTGTYP_ASH, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7001", "", 0},
            {6, VS_XLTGTYP_ASH, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7002", "", 1},
            {7, VS_XLTGTYP_ASH, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7003", "", 2},
            {8, VS_XLTGTYP_S0AS, VS_ANTYP_AS, VS_VERK_GEH_KOM, "7004", "", 2}};
  online(10);
  ComPtr<ITelvo> telvo;
  ASSERT_EQ(server_->unknown()->QueryInterface(ITelvo::iid, telvo.put_void()), S_OK);
  const struct {
    uint32_t tenant;
    bool own_only;
    std::set<uint32_t> listed;
  } cases[] = {{1, true, {5, 6, 8}}, {2, true, {7, 8}}, {2, false, {5, 6, 7, 8}}, {1, false, {5, 6, 7, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenant);
    TableOptions options;
    options.tenantNo = c.tenant;
    options.ownAnalogueOnly = c.own_only;
    std::set<uint32_t> listed;
    ReadCallRows(telvo.get(), 10, Id(c.tenant), options, [&](CallRow row) {
      if (IdOf(row.bndlid)) listed.insert(IdOf(row.bndlid));
    });
    EXPECT_EQ(listed, c.listed) << c.own_only;
  }
}

// Every kind of destination has its text: the kinds without a number their name only.
TEST(DestinationTextTest, EachKindHasItsText) {
  const struct {
    vs_anrufvarzielart_t kind;
    const char* number;
    std::string text;
  } cases[] = {{VS_ANRUFVARZIELART_EXTERN, "0301", "0301"},
               {VS_ANRUFVARZIELART_INTERN, "31", "31"},
               {VS_ANRUFVARZIELART_VTEL, "31", "VTel, standby 31"},
               {VS_ANRUFVARZIELART_AUSL, "31", "release"},
               {VS_ANRUFVARZIELART_ALLGAF, "31", "gen. query"},
               {VS_ANRUFVARZIELART_VTELGROUP, "31", "VTel, grouped"},
               {static_cast<vs_anrufvarzielart_t>(0), "31", ""}};
  for (const auto& c : cases) EXPECT_EQ(DestinationText(Target(c.kind, c.number)), c.text) << c.kind;
}

class FolderTest : public CallVariantTest {
 protected:
  ComPtr<Ferovan::IFrvShellFolder2> make_folder() {
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(CreateCallVariantFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    const uint8_t self[] = {4, 0, 'c', 'v', 0, 0};
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(self));
    folder->InvalidateContent();
    return folder;
  }
  std::vector<Ferovan::CPidl> items(Ferovan::IFrvShellFolder2* folder) {
    return frvtools::testing::folder_items(folder, shell::SHCONTF_NONFOLDERS);
  }
  std::string cell(Ferovan::IFrvShellFolder2* folder, const Ferovan::CPidl& item, int column) {
    return frvtools::testing::folder_cell(folder, item.list(), column);
  }
  std::string title(Ferovan::IFrvShellFolder2* folder, int column) {
    char text[64] = {};
    Ferovan::LVCOLUMNA c;
    c.pszText = text;
    c.cchTextMax = sizeof text;
    EXPECT_EQ(folder->GetListViewColumn(column, &c), S_OK);
    return text;
  }
};

// Header rows: "Tenant:", the name, "Variant name:" and the names with the active variant
// marked (variant 0 in the last column); data rows their destinations; the last column's title
// by version; all rows compare equal; headers bold, separators rules.
TEST_F(FolderTest, CellsTitlesAndDrawing) {
  firm.firms.firmarr[1].variante = 0;
  online(10);
  auto folder = make_folder();
  const auto all = items(folder.get());
  ASSERT_GT(all.size(), 20u);
  EXPECT_EQ(cell(folder.get(), all[0], 0), "Tenant:");
  EXPECT_EQ(cell(folder.get(), all[0], 1), "Sales");
  EXPECT_EQ(cell(folder.get(), all[0], 2), "Variant name:");
  EXPECT_EQ(cell(folder.get(), all[0], 3), "T1V1***");
  EXPECT_EQ(cell(folder.get(), all[0], 12), "T1V0");
  EXPECT_EQ(cell(folder.get(), all[1], 0), "Internal");
  EXPECT_EQ(cell(folder.get(), all[1], 3), "201");
  EXPECT_EQ(cell(folder.get(), all[1], 12), "200");
  EXPECT_EQ(title(folder.get(), 3), "Var. 1");
  EXPECT_EQ(title(folder.get(), 12), "Forw. var.");
  Ferovan::LVCOLUMNA past;
  EXPECT_EQ(folder->GetListViewColumn(13, &past), S_FALSE);
  EXPECT_EQ(shell::compare_result(folder->CompareIDs(0, all[3].list(), all[1].list())), 0);

  size_t second = 0;
  for (size_t i = 1; i < all.size() && !second; ++i)
    if (cell(folder.get(), all[i], 0) == "Tenant:") second = i;
  ASSERT_GT(second, 0u);
  EXPECT_EQ(cell(folder.get(), all[second], 12), "T2V0***");
  struct Case {
    size_t row;
    int32_t weight;
    bool rule;
  } cases[] = {{0, Ferovan::FW_BOLD, false}, {second - 1, 0, true}, {1, 0, false}};
  for (const Case& c : cases) {
    Ferovan::NMLVCUSTOMDRAW draw;
    draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
    intptr_t result = -1;
    EXPECT_EQ(folder->OnCustomDraw(&draw, all[c.row].list(), &result), S_OK);
    EXPECT_EQ(draw.lfWeight, c.weight) << c.row;
    EXPECT_EQ(draw.fDrawRule, c.rule) << c.row;
  }
}

TEST_F(FolderTest, OlderVersionsTitleVariantZeroAndNameNoTenant) {
  for (auto [version, last] : {std::pair{4, "Var. 0"}, std::pair{5, "Forw. var."}}) {
    SCOPED_TRACE(version);
    online(version);
    auto folder = make_folder();
    const auto all = items(folder.get());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(title(folder.get(), 12), last);
  }
}

TEST_F(FolderTest, VersionTwoHeaderNamesNoTenant) {
  online(2);
  auto folder = make_folder();
  const auto old = items(folder.get());
  ASSERT_FALSE(old.empty());
  EXPECT_EQ(cell(folder.get(), old[0], 0), "");
  EXPECT_EQ(cell(folder.get(), old[0], 3), "T1V1");
}

// Properties opens the dialog at the row's tenant page; OK makes the folder announce itself
// changed, Cancel not; a missing dialog class is returned.
TEST_F(FolderTest, PropertiesOpenTheDialogAtTheRowsTenant) {
  online(10);
  auto folder = make_folder();
  const auto all = items(folder.get());
  ASSERT_GT(all.size(), 20u);
  std::vector<int32_t> events;
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  auto invoke = [&](size_t row) {
    ComPtr<shell::IContextMenu> menu;
    shell::LPCITEMIDLIST one[] = {all[row].list()};
    EXPECT_EQ(folder->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = "properties";
    return menu->InvokeCommand(&info);
  };
  EXPECT_EQ(invoke(1), REGDB_E_CLASSNOTREG);
  auto dialog = make_fake<FakeFrvAnrufvarDialog>();
  FakeClassRegistration registered(FakeFrvAnrufvarDialog::clsid, dialog->unknown());
  uint32_t page = 99;
  dialog->on<&Ferovan::IFrvAnrufvarDialog::SetStartPage>([&](uint32_t index) { return page = index, S_OK; });
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  size_t second = 1;
  while (second < all.size() && cell(folder.get(), all[second], 0) != "Tenant:") ++second;
  EXPECT_EQ(invoke(second + 1), S_OK);
  EXPECT_EQ(page, 1u);
  EXPECT_TRUE(events.empty());
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  EXPECT_EQ(invoke(1), S_OK);
  EXPECT_EQ(page, 0u);
  EXPECT_EQ(events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)}));
  shell::remove_change_listener(cookie);
}

}  // namespace
}  // namespace callvariants_test
