// The attendant-keypad dialog: the keypad-group rules and key positions as tables, and the sheet
// over a fake server as the folder drives it (creating, refused writes, a repeated OK).
#include <gtest/gtest.h>

#include <algorithm>

#include "ferovan/dialog_classes.h"
#include "frvtools/enumtexts.h"
#include "keypad_fixture.h"
#include "keypaddlg.h"
#include "ui/property_sheet.h"

namespace {

using namespace keypad_test;
using namespace frvkeypaddlg;
namespace com = platform::com;

std::map<uint32_t, vs_vteldatinfo_t> Records(std::initializer_list<vs_vteldatinfo_t> records) {
  std::map<uint32_t, vs_vteldatinfo_t> map;
  uint32_t key = 1;
  for (const vs_vteldatinfo_t& r : records) map[key++] = r;
  return map;
}

// What a save writes, by the tenant's group: lead rule, function keys once per terminal, the
// template of a keys page that was never opened, and when nothing is written at all.
TEST(KeypadGroupRules, SaveBuildsTheRecordByTheGroup) {
  vs_vteldatinfo_t transfer_elsewhere = Keypad("20", 2, VS_VTELART_GRUPPIERT);
  transfer_elsewhere.fkttaste_uebergabe = vs_bool_true;
  const vs_vteldatinfo_t master = Keypad("21", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_NONE, 5);
  const vs_vteldatinfo_t second = Keypad("22", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_FREI, 5);
  struct Case {
    const char* name;
    std::map<uint32_t, vs_vteldatinfo_t> records;
    uint32_t current_key;  // 0: new, else a key of the records
    vs_vteldatinfo_t general;
    KeypadGroups::Write write;
    bool lead;
    vs_mehrfach_t multiple;
    vs_bool_t transfer;
    unsigned ext_keys;
  };
  vs_vteldatinfo_t new_with_transfer = Keypad("20", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_BESETZT);
  new_with_transfer.fkttaste_uebergabe = vs_bool_true;
  new_with_transfer.dptaste = vs_bool_true;
  vs_vteldatinfo_t new_third = Keypad("23", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_NONE, 0);
  vs_vteldatinfo_t empty_number = Keypad("", 1, VS_VTELART_GRUPPIERT);
  vs_vteldatinfo_t far_tenant = Keypad("24", 5, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_FREI);
  const Case cases[] = {
      {"first grouped keypad of a tenant is its lead", Records({transfer_elsewhere}), 0, new_with_transfer,
       KeypadGroups::Write::Create, true, VS_MEHRFACH_NONE, vs_bool_false, 2},
      {"third keypad takes the group's keys and multiple calls", Records({master, second}), 0, new_third,
       KeypadGroups::Write::Create, false, VS_MEHRFACH_MIT_FREI, vs_bool_false, 5},
      {"unchanged keypad of a group of two", Records({master, second}), 2, second, KeypadGroups::Write::Nothing,
       false, VS_MEHRFACH_MIT_FREI, vs_bool_false, 5},
      {"only keypad of its tenant is written as lead", Records({master}), 1, master, KeypadGroups::Write::Set, true,
       VS_MEHRFACH_NONE, vs_bool_false, 5},
      {"no call number creates nothing", Records({}), 0, empty_number, KeypadGroups::Write::Nothing, true,
       VS_MEHRFACH_NONE, vs_bool_false, 2},
      {"tenant outside 1..4 counts no group", Records({far_tenant}), 0, far_tenant, KeypadGroups::Write::Create,
       true, VS_MEHRFACH_NONE, vs_bool_false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeypadGroups groups;
    groups.Load(c.records);
    groups.current = c.current_key ? groups.entries.at(c.current_key) : VTelEntry{0, 0, c.general};
    if (c.current_key) groups.current.lead = 0;  // as the caller hands it in
    const VTelEntry keys{c.current_key, 0, c.current_key ? vs_vteldatinfo_t{} : c.general};
    const VTelEntry built = groups.BuildRecord(VTelEntry{c.current_key, 0, c.general}, keys);
    EXPECT_EQ(groups.WriteOf(built), c.write);
    EXPECT_EQ(built.lead != 0, c.lead);
    EXPECT_EQ(built.record.mehrfach_extern, c.multiple);
    EXPECT_EQ(built.record.mehrfach_wied, c.multiple);
    EXPECT_EQ(built.record.fkttaste_uebergabe, c.transfer);
    EXPECT_EQ(built.record.dptaste, vs_bool_false);
    EXPECT_EQ(built.record.anztasten_extern, c.ext_keys);
  }
}

// The keys page's template: a keypad on another terminal shows the group's last grouped keypad;
// on the lead's own terminal the lead's settings with the multiple calls of the current entry.
TEST(KeypadGroupRules, TemplateFollowsTheLeadOfTheTenant) {
  vs_vteldatinfo_t lead = Keypad("21", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_NONE, 6);
  put(lead.ueberlaufrnr_extern.tlnrnr, "99");
  const vs_vteldatinfo_t other = Keypad("22", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_BESETZT, 4);
  const vs_vteldatinfo_t standby_other_tenant = Keypad("23", 2, VS_VTELART_ERSATZ, VS_MEHRFACH_NONE, 3);
  KeypadGroups groups;
  groups.Load(Records({lead, other, standby_other_tenant}));
  EXPECT_EQ(groups.GroupedCount(1), 2u);
  EXPECT_EQ(groups.GroupedCount(2), 0u);
  EXPECT_EQ(groups.GroupedCount(7), 0u);
  groups.current = VTelEntry{0, 0, Keypad("20", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_FREI)};

  const VTelEntry t = groups.ComputeGroupTemplate(1, "20");
  EXPECT_EQ(t.record.anztasten_extern, 4u);
  EXPECT_EQ(t.record.mehrfach_extern, VS_MEHRFACH_MIT_BESETZT);
  const VTelEntry own = groups.ComputeGroupTemplate(1, "21");
  EXPECT_EQ(own.record.anztasten_extern, 6u);
  EXPECT_EQ(Number(own.record.ueberlaufrnr_extern), "99");
  EXPECT_EQ(own.record.mehrfach_extern, VS_MEHRFACH_MIT_FREI) << "a lead takes the current entry's multiple calls";
  EXPECT_FALSE(groups.IsLeadKeypad(1, false));
  EXPECT_TRUE(groups.IsLeadKeypad(1, true)) << "a standby keypad is always a lead";
  EXPECT_TRUE(groups.IsLeadKeypad(3, false)) << "a tenant without a group";

  const VTelEntry none = groups.ComputeGroupTemplate(3, "20");
  EXPECT_TRUE(SameEntry(none, groups.current)) << "nothing found: the current entry";
  std::array<vs_vteldatinfo_t, 4> slots{};
  EXPECT_TRUE(groups.CollectTerminalRecords("23", slots));
  EXPECT_EQ(slots[1].vtelartmask, VS_VTELART_ERSATZ);
  EXPECT_FALSE(groups.CollectTerminalRecords("20", slots));
}

// Creating gives the sheet's own keys from 1000 and counts the keypad in its tenant; a later
// save of the same keypad is a set.
TEST(KeypadGroupRules, CreatedKeypadIsSetOnTheNextSave) {
  KeypadGroups groups;
  groups.Load({});
  groups.current = VTelEntry{0, 0, Keypad("20", 1, VS_VTELART_GRUPPIERT)};
  const VTelEntry built = groups.BuildRecord(groups.current, VTelEntry{});
  ASSERT_EQ(groups.WriteOf(built), KeypadGroups::Write::Create);
  groups.Commit(KeypadGroups::Write::Create, built);
  EXPECT_EQ(groups.current.key, 1000u);
  EXPECT_EQ(groups.next_key, 1001u);
  EXPECT_EQ(groups.GroupedCount(1), 1u);
  EXPECT_EQ(groups.WriteOf(groups.BuildRecord(groups.current, VTelEntry{})), KeypadGroups::Write::Nothing);
  VTelEntry changed = groups.current;
  changed.record.vteltaetigkeit = vs_bool_false;
  EXPECT_EQ(groups.WriteOf(groups.BuildRecord(changed, VTelEntry{})), KeypadGroups::Write::Set);
}

// Positions a new keypad takes on its key block.
TEST(KeypadPositions, RangeAndTransferKeyByBlock) {
  struct Case {
    vs_vteltastenblock_t block;
    unsigned required;
    bool transfer;
    vs_egtyphw_t type;
    unsigned first, last, end;
    bool fits;
  };
  const Case cases[] = {
      {VS_VTELTASTENBLOCK_EG, 10, false, VS_EGTYPHW_YW56, 1, 11, 0, true},  // 9 keys + block 1: one skipped
      {VS_VTELTASTENBLOCK_EG, 10, true, VS_EGTYPHW_YW56, 1, 10, 20, true},  // transfer at the row's end
      {VS_VTELTASTENBLOCK_EG, 6, false, VS_EGTYPHW_YW56, 1, 6, 0, true},
      {VS_VTELTASTENBLOCK_BEISTELLUNG3, 10, false, VS_EGTYPHW_YW56, 31, 40, 0, true},
      {VS_VTELTASTENBLOCK_BEISTELLUNG3, 11, false, VS_EGTYPHW_YW56, 31, 41, 0, false},
      {VS_VTELTASTENBLOCK_BEISTELLUNG1, 4, true, static_cast<vs_egtyphw_t>(12), 11, 13, 14, true},  // handset: E = L
      {VS_VTELTASTENBLOCK_BEISTELLUNG2, 10, true, VS_EGTYPHW_YW56, 21, 29, 30, true},
      {VS_VTELTASTENBLOCK_BEISTELLUNG3, 10, true, VS_EGTYPHW_YW56, 31, 39, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "block " << c.block << " required " << c.required);
    const KeyPositions p = PositionsFor(c.block, c.required, c.transfer, c.type);
    EXPECT_EQ(p.first, c.first);
    EXPECT_EQ(p.last, c.last);
    EXPECT_EQ(p.end, c.end);
    EXPECT_EQ(p.fits, c.fits);
  }
}

// Blocks that keys in use occupy, on a large-module terminal and on another model.
TEST(KeypadPositions, KeysInUseMarkTheirBlocks) {
  using B = std::vector<vs_vteltastenblock_t>;
  struct Case {
    std::vector<KeyInUse> keys;
    bool large;
    B blocks;
  };
  const Case cases[] = {
      {{}, false, {}},
      {{{3, false}, {12, false}}, false, {}},
      {{{3, true}}, false, {VS_VTELTASTENBLOCK_EG, VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS}},
      {{{22, true}}, false, {VS_VTELTASTENBLOCK_BEISTELLUNG2, VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS}},
      {{{32, true}}, false, {}},  // above 31 on another model
      {{{31, true}}, false, {VS_VTELTASTENBLOCK_BEISTELLUNG3, VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS}},
      {{{22, true}, {42, true}, {51, true}, {52, true}}, true,
       {VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG3}},
      {{{33, true}, {13, true}}, true, {VS_VTELTASTENBLOCK_BEISTELLUNG2, VS_VTELTASTENBLOCK_BEISTELLUNG1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "large " << c.large << " first " << (c.keys.empty() ? 0 : c.keys[0].position));
    EXPECT_EQ(UsedKeyBlocks(c.keys, c.large), c.blocks);
  }
}

class KeypadDialogTest : public KeypadTest {
 protected:
  com::ComPtr<Ferovan::IFrvVTelDialog> Dialog(uint32_t key = 0, const vs_vteldatinfo_t* record = nullptr) {
    com::ComPtr<Ferovan::IFrvVTelDialog> dialog;
    EXPECT_EQ(CreateVTelDialog(nullptr, Ferovan::IFrvVTelDialog::iid, dialog.put_void()), S_OK);
    for (size_t i = 0; i < keypads.size(); ++i) dialog->AddVTelInfo(static_cast<uint32_t>(i + 1), &keypads[i]);
    if (record) dialog->SetVTelInfo(key, record);
    return dialog;
  }
  static std::pair<uint32_t, vs_vteldatinfo_t> Result(Ferovan::IFrvVTelDialog* dialog) {
    uint32_t key = 0;
    vs_vteldatinfo_t* record = nullptr;
    EXPECT_EQ(dialog->GetVTelInfo(&key, &record), S_OK);
    const vs_vteldatinfo_t r = record ? *record : vs_vteldatinfo_t{};
    com::CoTaskMemFree(record);
    return {key, r};
  }
};

// A new keypad: the number leads to a suitable terminal; Apply creates it, OK after it sets it
// (no second create) and the dialog reports the sheet's key 1000.
TEST_F(KeypadDialogTest, NewKeypadIsCreatedOnceAcrossApplyAndOk) {
  online(10);
  auto dialog = Dialog();
  host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    general.type(IDC_NUMBER, "20");
    EXPECT_EQ(general.text(IDC_NAME), "Desk 20");
    EXPECT_EQ(general.check_state(IDC_TENANT1), 1);
    EXPECT_EQ(general.check_state(IDC_GROUPED), 1);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& keys = *sheet.active_page();
    keys.type(IDC_KEYS_EXT, "3");
    keys.select(IDC_ACCESS, 0);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
    ASSERT_EQ(keypads.size(), 1u);
    EXPECT_EQ(keypads[0].anztasten_extern, 3u);
    EXPECT_EQ(keypads[0].mehrfach_extern, VS_MEHRFACH_NONE) << "the tenant's first grouped keypad leads";
    keys.click(IDC_FK_VARIANT);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  EXPECT_EQ(server_->count("vteldat_create"), 1u);
  ASSERT_EQ(keypads.size(), 1u);
  const auto [key, record] = Result(dialog.get());
  EXPECT_EQ(key, 1000u);
  EXPECT_EQ(Number(record.egrnr), "20");
}

// The system refuses the write: a message, the sheet stays open, nothing changes, and Cancel
// then answers S_FALSE with the keypad as it was.
TEST_F(KeypadDialogTest, RefusedWriteIsShownAndAnswersFalse) {
  keypads = {Keypad("20", 1, VS_VTELART_GRUPPIERT), Keypad("21", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_FREI)};
  online(10);
  refuse_writes = true;
  const vs_vteldatinfo_t before = keypads[1];
  auto dialog = Dialog(2, &keypads[1]);
  host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    EXPECT_FALSE(general.is_enabled(IDC_NUMBER));
    general.click(IDC_INACTIVE);
    host.expect_message("did not accept the VTel keypad", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "the sheet stays open";
    EXPECT_TRUE(general.modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(server_->count("vteldat_set"), 1u);
  EXPECT_EQ(std::memcmp(&keypads[1], &before, sizeof before), 0);
  EXPECT_EQ(Result(dialog.get()).second.vteltaetigkeit, vs_bool_true);
}

// The tenants a new keypad may take on a terminal: those without a keypad there, only tenant 1
// when the system does not separate tenants; the first free one is checked.
TEST_F(KeypadDialogTest, TerminalOffersOnlyFreeTenants) {
  struct Case {
    bool tenants;
    std::vector<uint32_t> taken;
    std::vector<int> enabled;
    int checked;
  };
  const Case cases[] = {
      {true, {1, 3}, {IDC_TENANT2, IDC_TENANT4}, IDC_TENANT2},
      {false, {}, {IDC_TENANT1}, IDC_TENANT1},
      {true, {}, {IDC_TENANT1, IDC_TENANT2, IDC_TENANT3, IDC_TENANT4}, IDC_TENANT1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tenants " << c.tenants << " taken " << c.taken.size());
    tenants = c.tenants;
    keypads.clear();
    for (uint32_t t : c.taken) keypads.push_back(Keypad("20", t, VS_VTELART_GRUPPIERT));
    online(10);
    auto dialog = Dialog();
    host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& general = *sheet.active_page();
      general.type(IDC_NUMBER, "20");
      std::vector<int> enabled;
      for (int id : {IDC_TENANT1, IDC_TENANT2, IDC_TENANT3, IDC_TENANT4})
        if (general.is_enabled(id)) enabled.push_back(id);
      EXPECT_EQ(enabled, c.enabled);
      EXPECT_EQ(general.check_state(c.checked), 1);
      sheet.press(ui::SheetButton::Cancel);
    });
    EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  }
}

// A terminal whose keypad takes the only tenant that can be chosen is refused on the page in
// words, before the system is asked.
TEST_F(KeypadDialogTest, ATerminalWithNoTenantLeftIsRefusedOnThePage) {
  tenants = false;
  keypads = {Keypad("20", 1, VS_VTELART_GRUPPIERT)};
  online(10);
  auto dialog = Dialog();
  host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
    sheet.active_page()->type(IDC_NUMBER, "20");
    host.expect_message("The terminal 20 already carries a VTel keypad in every tenant/division", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(host.pending(), 0u);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(server_->count("vteldat_create"), 0u);
}

// A handset takes no add-on key module: only its own key block is offered and taken, and once
// that is in use the page refuses it in words.
TEST_F(KeypadDialogTest, AHandsetOffersOnlyItsOwnKeyBlock) {
  terminals["40"] = Terminal{40, VS_EGTYPHW_QZ44, 0x10000u, {}, VS_EGTYP_PP_QZ44};
  terminals["41"] = Terminal{41, VS_EGTYPHW_QZ44, 0x10000u, {{2, VS_TATYP_EX}}, VS_EGTYP_PP_QZ44};
  online(10);
  auto dialog = Dialog();
  host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    general.type(IDC_NUMBER, "40");
    std::vector<std::string> blocks;
    for (const ui::ComboItem& item : general.ctl(IDC_BLOCK).items) blocks.push_back(item.text);
    char own[200] = {};
    FrvGetStringFromVTelTastenblock(own, sizeof own, VS_VTELTASTENBLOCK_EG);
    EXPECT_EQ(blocks, std::vector<std::string>{own});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)) << "the one block offered is taken";
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  ASSERT_EQ(keypads.size(), 1u);
  EXPECT_EQ(keypads[0].tastenblock, VS_VTELTASTENBLOCK_EG);
  dialog = Dialog();
  host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    general.type(IDC_NUMBER, "41");
    EXPECT_TRUE(general.ctl(IDC_BLOCK).items.empty());
    host.expect_message("No key block of the terminal 41 is free for a VTel keypad.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(host.pending(), 0u);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(server_->count("vteldat_create"), 1u) << "the second terminal's keypad is not made";
}

// The key blocks a new keypad is offered follow the number typed, on a system of the first
// interfaces as on a later one: every block before a number and for a number that is no
// terminal, a handset's own block alone, a system telephone's blocks but the one its keypad of
// another tenant holds.
TEST_F(KeypadDialogTest, TheKeyBlocksOfferedFollowTheNumberTyped) {
  const auto name = [](vs_vteltastenblock_t b) {
    char text[200] = {};
    return std::string(FrvGetStringFromVTelTastenblock(text, sizeof text, b));
  };
  const auto sorted = [&](std::vector<vs_vteltastenblock_t> blocks) {
    std::vector<std::string> out;
    for (vs_vteltastenblock_t b : blocks) out.push_back(name(b));
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> all =
      sorted({VS_VTELTASTENBLOCK_EG, VS_VTELTASTENBLOCK_BEISTELLUNG1, VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS,
              VS_VTELTASTENBLOCK_BEISTELLUNG2, VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG3});
  std::vector<std::string> but_own = all;
  but_own.erase(std::find(but_own.begin(), but_own.end(), name(VS_VTELTASTENBLOCK_EG)));
  const struct Step {
    const char* number;
    std::vector<std::string> offered;
  } steps[] = {{"", all}, {"40", {name(VS_VTELTASTENBLOCK_EG)}}, {"99", all}, {"20", but_own}};
  for (int version : {3, 10}) {
    SCOPED_TRACE(version);
    terminals["40"] = Terminal{40, VS_EGTYPHW_QZ44, 0x10000u, {}, VS_EGTYP_PP_QZ44};
    keypads = {Keypad("20", 2, VS_VTELART_GRUPPIERT)};
    online(version);
    // The first interfaces tell a terminal's number by the one mask they have.
    server_->on<&ITelvo::rnrtyp_get>([this](vs_rnrtyp_get_arg_t arg, unsigned** out) {
      return *out = task_copy(terminals.count(Number(arg.tlnrnr)) ? arg.rnrtypmask & 0x20u : 0u), S_OK;
    });
    auto dialog = Dialog();
    host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& general = *sheet.active_page();
      for (const Step& step : steps) {
        if (*step.number) general.type(IDC_NUMBER, step.number);
        std::vector<std::string> offered;
        for (const ui::ComboItem& item : general.ctl(IDC_BLOCK).items) offered.push_back(item.text);
        EXPECT_EQ(offered, step.offered) << "number " << step.number;
      }
      sheet.press(ui::SheetButton::Cancel);
    });
    EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  }
}

// A number that leads to no suitable terminal is refused on the page; no default record means
// no sheet at all.
TEST_F(KeypadDialogTest, UnsuitableNumberAndMissingDefault) {
  terminals["30"] = Terminal{30, VS_EGTYPHW_YW56, 0x20u};  // a terminal, but not a system telephone
  online(10);
  auto dialog = Dialog();
  host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    host.expect_message("Please enter the call number", ui::IDOK);
    EXPECT_FALSE(sheet.select_page(1));
    general.type(IDC_NUMBER, "30");
    host.expect_message("\"30\" does not lead to a suitable terminal", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(server_->count("vteldat_create"), 0u);

  server_->answer<&ITelvo3::vteldat_default>(com::E_FAIL);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(Dialog()->DoModal(0), S_FALSE);
}

}  // namespace
