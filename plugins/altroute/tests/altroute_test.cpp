// The alternate-route folder, its item menu and the alternate-route dialog over a fake server
// that keeps traffic areas, their numbers (version-6 records) and their rules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "altroute.h"
#include "altroutedlg.h"
#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/options.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace altroute_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;
using frvaltroutedlg::Row;

vs_arsruleinfo_t rule(uint32_t id, uint32_t prio, vs_arsrulemodiart_t kind, const char* code = "",
                      const char* number = "", const char* name = "") {
  vs_arsruleinfo_t r{};
  r.ruleid = id_of(id);
  r.ruleprio = prio;
  r.rulemodiart = kind;
  put(r.rulebelkz.tlnrnr, code);
  put(r.rulernr.tbedialnr, number);
  put(r.rulename.tlnname, name);
  return r;
}

// A row for `number` and `code` whose sources mark the firms of the bit masks.
Row row(const char* number, const char* code, unsigned internal, unsigned tie, unsigned trunk) {
  Row r{};
  put(r.arearnr.tbedialnr, number);
  put(r.areabelkz.tlnrnr, code);
  for (unsigned i = 0; i < 4; ++i) {
    if (internal >> i & 1) r.areaziffbewintern[i] = id_of(1);
    if (tie >> i & 1) r.areaziffbewfv[i] = id_of(1);
    if (trunk >> i & 1) r.areaziffbewamt[i] = id_of(1);
  }
  return r;
}

// ---- texts and rules without a sheet

TEST(RouteText, TheListShowsNameCodeAndNumberOrTheKind) {
  struct Case {
    const char* name;
    std::optional<vs_arsruleinfo_t> rule;
    std::string text;
  } cases[] = {
      {"no rule", std::nullopt, ""},
      {"a name wins whatever the kind", rule(1, 1, VS_ARSRULEMODIART_RELEASE, "0", "49", "Mobile"), "Mobile"},
      {"unnamed Replace", rule(1, 1, VS_ARSRULEMODIART_AUSTAUSCH, "0", "49"), "049"},
      {"unnamed Append without a code", rule(1, 1, VS_ARSRULEMODIART_ANFUEGEN, "", "49"), "a 49"},
      {"transparent", rule(1, 1, VS_ARSRULEMODIART_TRANSPARENT), "transparent"},
      {"release", rule(1, 1, VS_ARSRULEMODIART_RELEASE, "0", "49"), "release"},
      {"kind 0", rule(1, 1, VS_ARSRULEMODIART_NONE), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frvaltroute::RouteText(c.rule ? &*c.rule : nullptr), c.text);
  }
}

TEST(AreaRows, AConflictNeedsTheSameNumberCodeAndAMarkedSourceOfTheSameFirm) {
  frvaltroutedlg::Rows rows = {{1, row("49", "0", 0, 0, 0b0001)}, {2, row("49", "0", 0b0010, 0, 0)}};
  struct Case {
    const char* name;
    Row added;
    std::optional<frvaltroutedlg::RowKey> conflict;
  } cases[] = {
      {"internal firm 1 beside trunk firm 1", row("49", "0", 0b0001, 0, 0), std::nullopt},
      {"internal firms 1 and 2 meet internal firm 2", row("49", "0", 0b0011, 0, 0), 2},
      {"trunk firm 1 again", row("49", "0", 0, 0, 0b0001), 1},
      {"another access code", row("49", "9", 0, 0, 0b0001), std::nullopt},
      {"another number", row("491", "0", 0, 0, 0b0001), std::nullopt},
      {"tie line is no source of either", row("49", "0", 0, 0b1111, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frvaltroutedlg::FindConflict(rows, c.added), c.conflict);
  }
}

TEST(AreaRows, RecordsSplitIntoLinesThatMarkTheSameFirmsForEverySource) {
  // Internal for firms 1 and 2, trunk for firm 1: two lines.
  const auto lines = frvaltroutedlg::SplitRecord(row("49", "0", 0b0011, 0, 0b0001));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(frvaltroutedlg::SameRow(lines[0], row("49", "0", 0b0011, 0, 0)));
  EXPECT_TRUE(frvaltroutedlg::SameRow(lines[1], row("49", "0", 0, 0, 0b0001)));
  // All three sources for the same firms: one line, unchanged.
  EXPECT_EQ(frvaltroutedlg::SplitRecord(row("49", "0", 0b0101, 0b0101, 0b0101)).size(), 1u);
  // The version-4 record and back: the flags of each firm and the last number id.
  vs_arsarearnrinfo_t old{};
  old.arearnrid = id_of(7);
  old.areaziffbewamt = vs_bool_true;
  old.areafirmarr[2] = vs_bool_true;
  const Row r = frvaltroutedlg::RowOfRecord(old);
  EXPECT_EQ(number_of(r.areaziffbewamt[2]), 7u);
  EXPECT_EQ(number_of(r.areaziffbewintern[2]), 0u);
  const vs_arsarearnrinfo_t back = frvaltroutedlg::ToAreaNumberRecord(r);
  EXPECT_EQ(std::memcmp(&back, &old, sizeof old), 0);
}

TEST(AreaRows, DialCharactersAndAccessCodes) {
  EXPECT_EQ(frvaltroutedlg::FindInvalidDialChar("0171*#"), 0);
  EXPECT_EQ(frvaltroutedlg::FindInvalidDialChar("01,71"), ',');
  EXPECT_EQ(frvaltroutedlg::FindInvalidDialChar("0a"), 'a');
  EXPECT_EQ(frvaltroutedlg::AccessCodeOfText("0      (ISDN)"), "0");
  EXPECT_EQ(frvaltroutedlg::AccessCodeOfText("801234 (x)"), "8012");
  EXPECT_EQ(frvaltroutedlg::AccessCodeOfText(" "), "");
}

// ---- the sheet and the folder over the fake server

class AltRouteTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    com::register_class_override(kDialogClass);
  }
  void TearDown() override {
    com::unregister_class_override(kDialogClass);
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned** out) { return *out = task_copy(25u), S_OK; });
    server_->on<&ITelvo::lminfo_get>([](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t f{};
      f.lm = *lm;
      return *out = task_copy(f), S_OK;
    });
    server_->on<&ITelvo4::belkzallsearch_begin>([](vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo4::belkzallsearch_next>([this](vs_belkzallsearch_next_arg_t*, vs_belkzallsearchinfolistinfo_t** out) {
      vs_belkzallsearchinfolistinfo_t r{};
      std::vector<vs_belkzallinfo_t> batch;
      if (!codes_served) batch = codes;
      codes_served = true;
      auto* list = task_list<vs_belkzallinfolist_t>(batch);
      r.belkzallinfolist = *list;
      com::CoTaskMemFree(list);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo4::belkzallsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo4::arsareaidinfolist_get>([this](vs_lcrareaidinfolist_t** out) {
      std::vector<vs_lcrareaidinfo_t> list;
      for (const auto& [id, area] : areas) list.push_back(area);
      return *out = task_list<vs_lcrareaidinfolist_t>(list), S_OK;
    });
    server_->on<&ITelvo4::arsareaid_delete>([this](vs_id_t* id, vs_bool_t** out) {
      areas.erase(number_of(*id));
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo4::arsruleinfolist_get>([this](vs_id_t* id, vs_arsruleinfolist_t** out) {
      const uint32_t area = number_of(*id);
      std::vector<vs_arsruleinfo_t> list = area ? rules[area] : templates();
      return *out = task_list<vs_arsruleinfolist_t>(list), S_OK;
    });
    server_->on<&ITelvo4::arsrule_set>([this](vs_arsruleinfo_t* in, vs_bool_t** out) {
      for (auto& [area, list] : rules)
        for (auto& r : list)
          if (number_of(r.ruleid) == number_of(in->ruleid)) r = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo6::arsarearnrinfo2list_get>([this](vs_id_t* id, vs_arsarearnrinfo2list_t** out) {
      return *out = task_list<vs_arsarearnrinfo2list_t>(numbers[number_of(*id)]), S_OK;
    });
    server_->on<&ITelvo6::arsarearnr2_create>([this](vs_arsarearnrinfo2_t* in, vs_arsarearnrinfo2_t** out) {
      if (fail_create) return com::E_FAIL;
      Row r = *in;
      if (number_of(r.areaid) == 0) {
        const uint32_t id = next_id++;
        r.areaid = id_of(id);
        areas[id] = vs_lcrareaidinfo_t{r.areaid, r.areaname};
        rules[id] = templates();
        for (auto& t : rules[id]) t.ruleid = id_of(next_id++);
      }
      numbers[number_of(r.areaid)].push_back(r);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo6::arsarearnr2_delete>([this](vs_arsarearnrinfo2_t* in, vs_bool_t** out) {
      deleted.push_back(*in);
      auto& list = numbers[number_of(in->areaid)];
      for (auto it = list.begin(); it != list.end(); ++it)
        if (frvaltroutedlg::SameRow(*it, *in)) {
          list.erase(it);
          break;
        }
      return *out = task_copy(vs_bool_true), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  static std::vector<vs_arsruleinfo_t> templates() {
    return {rule(0, 1, VS_ARSRULEMODIART_TRANSPARENT), rule(0, 2, VS_ARSRULEMODIART_TRANSPARENT),
            rule(0, 3, VS_ARSRULEMODIART_TRANSPARENT)};
  }

  void add_area(uint32_t id, const char* name, std::vector<Row> rows = {}) {
    vs_lcrareaidinfo_t a{};
    a.lcrareaid = id_of(id);
    put(a.lcrareaname.tlnname, name);
    areas[id] = a;
    for (Row& r : rows) {
      r.areaid = a.lcrareaid;
      r.areaname = a.lcrareaname;
    }
    numbers[id] = std::move(rows);
  }

  com::ComPtr<Ferovan::IFrvaltroutedlg> dialog(std::optional<uint32_t> area = std::nullopt) {
    com::ComPtr<Ferovan::IFrvaltroutedlg> d;
    EXPECT_EQ(frvaltroutedlg::CArsDialog::create(nullptr, Ferovan::IFrvaltroutedlg::iid, d.put_void()), S_OK);
    if (area) d->SetArea(&areas[*area]);
    return d;
  }

  size_t calls(const char* name) const { return server_->count(name); }

  std::map<uint32_t, vs_lcrareaidinfo_t> areas;
  std::map<uint32_t, std::vector<Row>> numbers;
  std::map<uint32_t, std::vector<vs_arsruleinfo_t>> rules;
  std::vector<vs_belkzallinfo_t> codes;
  uint32_t next_id = 100;
  bool fail_create = false;
  bool codes_served = false;
  std::vector<Row> deleted;

  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  static inline const com::ClassInfo kDialogClass{Ferovan::CLSID_ArsDialog, "", "", "", "Apartment",
                                                  &frvaltroutedlg::CArsDialog::create, nullptr};
};

vs_belkzallinfo_t code(const char* text, vs_xltgtyp_t type) {
  vs_belkzallinfo_t c{};
  put(c.belkz.tlnrnr, text);
  c.xltgtyp = type;
  return c;
}

int index_of(ui::PropertyPage& page, int id, const std::string& text) {
  const int i = page.ctl(id).find_string_exact(text);
  EXPECT_GE(i, 0) << text;
  return i;
}

TEST_F(AltRouteTest, ANewAreaGetsItsIdFromTheFirstNumberAndItsRulesAreWrittenWithTheSystemsIds) {
  online(10);
  codes = {code("0", VS_XLTGTYP_S0AS), code("A1", VS_XLTGTYP_S0AS), code("9", VS_XLTGTYP_S0AS)};
  host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& area = sheet.page(0);
    EXPECT_FALSE(area.is_enabled(frvaltroutedlg::IDC_AREA_NUMBER));  // no name yet
    area.type(frvaltroutedlg::IDC_AREA_NAME, "Mobile");
    EXPECT_TRUE(area.is_enabled(frvaltroutedlg::IDC_AREA_NUMBER));
    // Codes starting with a letter are not offered; "0" is chosen at start.
    EXPECT_EQ(area.ctl(frvaltroutedlg::IDC_AREA_ACCESS).find_string("A1"), -1);
    EXPECT_EQ(frvaltroutedlg::AccessCodeOfText(area.text(frvaltroutedlg::IDC_AREA_ACCESS)), "0");
    area.type(frvaltroutedlg::IDC_AREA_NUMBER, "0171");
    area.click(frvaltroutedlg::IDC_ADD);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& route = sheet.page(1);
    route.select(frvaltroutedlg::IDC_KIND[0], index_of(route, frvaltroutedlg::IDC_KIND[0], "Replace"));
    const int access = route.ctl(frvaltroutedlg::IDC_ACCESS[0]).find_string("0 ");
    ASSERT_GE(access, 0);
    route.select(frvaltroutedlg::IDC_ACCESS[0], access);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog()->DoModal(0), S_OK);
  ASSERT_EQ(areas.size(), 1u);
  const uint32_t id = areas.begin()->first;
  EXPECT_EQ(frvtools::record_text(areas[id].lcrareaname.tlnname), "Mobile");
  ASSERT_EQ(numbers[id].size(), 1u);
  EXPECT_EQ(frvtools::record_text(numbers[id][0].arearnr.tbedialnr), "0171");
  EXPECT_EQ(rules[id][0].rulemodiart, VS_ARSRULEMODIART_AUSTAUSCH);
  EXPECT_EQ(frvtools::record_text(rules[id][0].rulebelkz.tlnrnr), "0");
  EXPECT_EQ(rules[id][1].rulemodiart, VS_ARSRULEMODIART_TRANSPARENT);
  EXPECT_EQ(calls("arsrule_set"), 1u);
}

// Below version 9 the lists offer kinds 1-4: a stored "insert selection" shows no selection,
// and leaving the page untouched keeps the rule as stored.
TEST_F(AltRouteTest, AStoredKindThatIsNotOfferedIsKeptWhenThePageIsLeftUntouched) {
  online(8);
  codes = {code("0", VS_XLTGTYP_S0AS)};
  add_area(5, "Abroad", {row("00", "0", 1, 1, 1)});
  rules[5] = {rule(51, 1, VS_ARSRULEMODIART_EINFUEGEN, "7", "49"), rule(52, 2, VS_ARSRULEMODIART_RELEASE),
              rule(53, 3, VS_ARSRULEMODIART_TRANSPARENT)};
  host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    EXPECT_EQ(sheet.page(1).cur_sel(frvaltroutedlg::IDC_KIND[0]), -1);
    EXPECT_EQ(sheet.page(1).ctl(frvaltroutedlg::IDC_KIND[0]).items.size(), 4u);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_OK);
  EXPECT_EQ(rules[5][0].rulemodiart, VS_ARSRULEMODIART_EINFUEGEN);
  EXPECT_EQ(frvtools::record_text(rules[5][0].rulebelkz.tlnrnr), "7");
  EXPECT_EQ(frvtools::record_text(rules[5][0].rulernr.tbedialnr), "49");
  EXPECT_EQ(calls("arsrule_set"), 0u);
  EXPECT_EQ(calls("arsarearnr2_delete") + calls("arsarearnr2_create"), 0u);
}

// More than 255 lines in one sheet: every line keeps a key of its own, so OK without a change
// writes nothing.
TEST_F(AltRouteTest, ManyNumbersKeepTheirOwnRowsAndOkWithoutChangeWritesNothing) {
  online(10);
  std::vector<Row> many;
  for (int i = 0; i < 300; ++i) many.push_back(row(std::to_string(1000 + i).c_str(), "0", 1, 0, 0));
  add_area(5, "Many", many);
  host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).ctl(frvaltroutedlg::IDC_LIST).list->count(), 300);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_OK);
  EXPECT_EQ(numbers[5].size(), 300u);
  EXPECT_EQ(calls("arsarearnr2_delete") + calls("arsarearnr2_create") + calls("arsrule_set"), 0u);
}

TEST_F(AltRouteTest, AnEmptyNumberListIsRefusedAndNothingOfItIsWritten) {
  online(10);
  add_area(5, "Two", {row("1", "0", 1, 0, 0), row("2", "0", 1, 0, 0)});
  host.expect_sheet("ARS Properties dialogue", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& area = sheet.page(0);
    ui::ListControl& list = *area.ctl(frvaltroutedlg::IDC_LIST).list;
    list.set_item_state(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    list.set_item_state(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    area.click(frvaltroutedlg::IDC_REMOVE);
    EXPECT_FALSE(area.modified());  // the last line removed
    host.expect_message("at least one area code", ui::IDOK);
    EXPECT_FALSE(sheet.select_page(1));
    host.expect_message("at least one area code", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_FALSE);
  EXPECT_EQ(numbers[5].size(), 2u);
  EXPECT_EQ(calls("arsarearnr2_delete"), 0u);
}

TEST_F(AltRouteTest, AConflictingLineIsReplacedOnlyAfterYes) {
  online(10);
  codes = {code("0", VS_XLTGTYP_S0AS)};
  add_area(5, "Area", {row("49", "0", 0b0001, 0b0001, 0b0001)});
  host.expect_sheet("ARS Properties dialogue", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& area = sheet.page(0);
    EXPECT_FALSE(area.is_enabled(frvaltroutedlg::IDC_AREA_NAME));  // an existing area keeps its name
    area.click(frvaltroutedlg::IDC_TIELINE);
    area.click(frvaltroutedlg::IDC_TRUNK);  // internal only, all firms
    area.type(frvaltroutedlg::IDC_AREA_NUMBER, "49");
    host.expect_message("already exists", ui::IDNO);
    area.click(frvaltroutedlg::IDC_ADD);
    EXPECT_EQ(area.ctl(frvaltroutedlg::IDC_LIST).list->count(), 1);
    host.expect_message("already exists", ui::IDYES);
    area.click(frvaltroutedlg::IDC_ADD);
    EXPECT_EQ(area.ctl(frvaltroutedlg::IDC_LIST).list->count(), 1);
    area.type(frvaltroutedlg::IDC_AREA_NUMBER, "4,9");
    host.expect_message("','", ui::IDOK);
    area.click(frvaltroutedlg::IDC_ADD);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_OK);
  ASSERT_EQ(numbers[5].size(), 1u);
  EXPECT_TRUE(frvaltroutedlg::SameRow(numbers[5][0], [] {
    Row r = row("49", "0", 0b1111, 0, 0);
    r.areaid = id_of(5);
    put(r.areaname.tlnname, "Area");
    return r;
  }()));
}

// ---- the folder and its item menu

class AltRouteFolderTest : public AltRouteTest {
 protected:
  com::ComPtr<Ferovan::IFrvShellFolder> folder() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvaltroute::CreateArsFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    return f;
  }
  std::vector<shell::LPITEMIDLIST> list(Ferovan::IFrvShellFolder* f) {
    com::ComPtr<shell::IEnumIDList> e;
    EXPECT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    std::vector<shell::LPITEMIDLIST> out;
    shell::LPITEMIDLIST item = nullptr;
    while (e && e->Next(1, &item, nullptr) == S_OK) out.push_back(item);
    return out;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPITEMIDLIST item, int column) {
    char text[64] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    return text;
  }
  HRESULT invoke(Ferovan::IFrvShellFolder* f, shell::LPITEMIDLIST item, const char* verb) {
    com::ComPtr<shell::IContextMenu> menu;
    shell::LPCITEMIDLIST items[] = {item};
    HRESULT hr = f->GetUIObjectOf(0, 1, items, shell::IContextMenu::iid, nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
  void free(std::vector<shell::LPITEMIDLIST>& items) {
    for (auto* p : items) com::CoTaskMemFree(p);
    items.clear();
  }
};

TEST_F(AltRouteFolderTest, AreasListTheirRoutesInByteOrderAndDeleteRemovesTheItem) {
  online(10);
  add_area(1, "One");
  add_area(256, "Two");
  rules[1] = {rule(11, 1, VS_ARSRULEMODIART_AUSTAUSCH, "0", "49"), rule(12, 7, VS_ARSRULEMODIART_RELEASE)};
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(cell(f.get(), items[0], 0), "Two");  // 256 before 1: the stored bytes compare
  EXPECT_EQ(cell(f.get(), items[1], 0), "One");
  EXPECT_EQ(cell(f.get(), items[1], 1), "049");
  EXPECT_EQ(cell(f.get(), items[1], 2), "");  // priority 7 is cached but shown nowhere
  EXPECT_EQ(invoke(f.get(), items[1], "Properties"), com::E_INVALIDARG);  // verbs match exactly
  host.expect_message("'One'", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), items[1], "delete"), S_FALSE);
  host.expect_message("'One'", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), items[1], "delete"), S_OK);
  EXPECT_EQ(areas.count(1), 0u);
  EXPECT_EQ(calls("arsareaid_delete"), 1u);
  free(items);
}

// An item the cache does not hold (after InvalidateContent) opens no dialog and deletes nothing.
TEST_F(AltRouteFolderTest, AnItemOutsideTheCacheFailsAndNeverActsOnAreaZero) {
  online(10);
  add_area(3, "Three");
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(f->InvalidateContent(), S_OK);
  EXPECT_EQ(invoke(f.get(), items[0], "properties"), com::E_FAIL);
  EXPECT_EQ(invoke(f.get(), items[0], "delete"), com::E_FAIL);
  EXPECT_EQ(calls("arsareaid_delete") + calls("arsarearnrinfo2list_get"), 0u);
  EXPECT_EQ(areas.count(3), 1u);
  free(items);
}

}  // namespace
}  // namespace altroute_test
