// The row accessors: every field of each row goes into the edited copies and comes back, texts
// that name no value are refused, and a renumbered terminal keeps its second numbers.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/rows.h"
#include "frvtools/enumtexts.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;

// Gives the tests one terminal, id 1 with number 10, in the fake system and reads it into a
// CTlnDlgData. The tests then work on that object's edited copies and apply nothing to the server,
// so what they read back shows only what the row accessors did.
class Rows : public SubscriberTest {
 protected:
  // The terminal and its rights have to be in the fake before the load calls at the end read them.
  // The second numbers are not loaded here; a test that needs them calls LoadZwRnrInfo itself.
  void open(unsigned version) {
    pbx.add_terminal(1, "10", "One");
    // These rights come on top of those the terminal starts with. Right 40 is left out on purpose,
    // because the rights test uses it as the one the terminal lacks.
    for (int ber : {9, 10, 29, 32, 39, 53}) {
      vs_berinfo2_t r{};
      r.ber = static_cast<vs_ber_t>(ber);
      pbx.rights[1].push_back(r);
    }
    use_version(version);
    data = std::make_unique<CTlnDlgData>();
    const vs_id_t ids[] = {id(1)};
    data->SetEgIds(1, ids, 0);
    ASSERT_TRUE(data->LoadEgInfo() && data->LoadEgEinst() && data->LoadBerInfo() && data->LoadVtelInfo());
  }
  std::unique_ptr<CTlnDlgData> data;
};

// Writes a changed row, reads it back through a fresh row, then repeats the write with texts that
// must be refused.
TEST_F(Rows, ATerminalRowRoundTripsEveryWrittenField) {
  open(10);
  TerminalRow row;
  data->GetTerminalRow(id(1), row);
  EXPECT_EQ(row.number, "10");
  EXPECT_EQ(row.position, "0/0/0");
  TerminalRow changed = row;
  changed.clip = "99";
  changed.name = "Sixteen chars ok";
  // The keypads travel as text and come back as a number too: 0x600 | 0x1000 becomes "2 With a
  // display", and the adapter value read back is 0x1600.
  changed.keypads = AdapterText(0x600 | 0x1000);
  TerminalRow other;
  data->GetTerminalRow(id(1), other);
  changed.hardware = other.hardware;  // a valid text
  data->SetTerminalRow(id(1), changed);
  TerminalRow back;
  data->GetTerminalRow(id(1), back);
  EXPECT_EQ(back.clip, "99");
  EXPECT_EQ(back.name, "Sixteen chars ok");
  EXPECT_EQ(back.keypads, changed.keypads);
  EXPECT_EQ(back.adapter, 0x1600u);
  EXPECT_EQ(back.hardware, row.hardware);
  EXPECT_EQ(back.protocol, row.protocol);

  // A hardware type or protocol that names nothing is refused; the old values stay.
  changed.hardware = "nonsense";
  // The row still carries the changed clip, name and keypads, so only the two bad texts differ
  // from the write that was accepted before.
  changed.protocol = "nonsense";
  data->SetTerminalRow(id(1), changed);
  data->GetTerminalRow(id(1), back);
  EXPECT_EQ(back.hardware, row.hardware);
  EXPECT_EQ(back.protocol, row.protocol);
}

// The keypad count is not the plain number in the value: 0x200 stands for one, 0x600 for two and
// 0xE00 for three. Bit 0x1000 adds the text for a display and 0x2000 the one for none. A count
// outside the known ones, such as "4", parses to 0.
TEST(AdapterTexts, DigitsAndDisplaysBothWays) {
  platform::ui::ModuleScope scope(frvsubscriber::module_resources());
  EXPECT_EQ(AdapterText(0), "0");
  EXPECT_EQ(AdapterText(0x600 | 0x1000), "2 With a display");
  EXPECT_EQ(AdapterText(0xE00 | 0x2000), "3 Without a display");
  EXPECT_EQ(ParseAdapterText("3 Without a display"), 0x2E00u);
  EXPECT_EQ(ParseAdapterText("1"), 0x200u);
  EXPECT_EQ(ParseAdapterText("4"), 0u);
}

TEST_F(Rows, SettingsRowRoundTripsEveryWord) {
  open(10);
  SettingsRow row;
  data->GetSettingsRow(id(1), row);
  EXPECT_EQ(row.number, "10");
  // Every word after egid, each set to its own value.
  auto* words = reinterpret_cast<uint32_t*>(&row.settings);
  // Treating the settings as an array of 32-bit words covers each field without naming it, so a
  // field added later is tested as well.
  const size_t count = sizeof row.settings / sizeof(uint32_t);
  // Index 0 is the egid and is skipped. Each other word gets its own index as value, so two fields
  // swapped on the way would show up in the comparison.
  for (size_t i = 1; i < count; ++i) words[i] = static_cast<uint32_t>(i);
  data->SetSettingsRow(id(1), row);
  SettingsRow back;
  data->GetSettingsRow(id(1), back);
  EXPECT_EQ(std::memcmp(&back.settings, &row.settings, sizeof row.settings), 0);
  EXPECT_EQ(num(data->EgEinst(id(1))->Get(true)->egid), 1u) << "egid stays the terminal's";
}

// Each page has its own set of rights, and a row holds just those of its page. The test reads all
// four pages, writes three of them and reads those again.
TEST_F(Rows, RightsRowsCarryTheirPagesRightsAndParts) {
  open(10);
  AccessRightsRow intern1, trunk, charges, intern2;
  data->GetRightsRow(RightsPage::Intern1, id(1), intern1);
  data->GetRightsRow(RightsPage::Trunk, id(1), trunk);
  data->GetRightsRow(RightsPage::Charges, id(1), charges);
  data->GetRightsRow(RightsPage::Intern2, id(1), intern2);
  // Right 29 is in the terminal's list but belongs to the trunk page, so the first internal page
  // must not show it.
  EXPECT_TRUE(intern1.has(1) && intern1.has(3) && intern1.has(9) && !intern1.has(29));
  EXPECT_TRUE(trunk.has(29) && trunk.has(32) && !trunk.has(1));
  EXPECT_TRUE(charges.has(39) && !charges.has(40)) << "a right the list lacks is absent";
  EXPECT_TRUE(intern2.has(53));
  EXPECT_EQ(intern1.rights[3].state, VS_BERSTATE_FORBIDDEN);

  intern1.rights[1].state = VS_BERSTATE_DISABLED;
  intern1.rights[3].uparam = 7;
  intern1.rights[9].state = VS_BERSTATE_ENABLED;
  intern1.rights[9].text = "0815";
  intern1.rights[10].text = "0815";
  data->SetRightsRow(RightsPage::Intern1, id(1), intern1);
  trunk.rights[29].uparam = 4;
  trunk.rights[29].state = VS_BERSTATE_ENABLED;  // not written by the trunk row
  trunk.rights[32].text = "4711";
  data->SetRightsRow(RightsPage::Trunk, id(1), trunk);
  charges.rights[39].state = VS_BERSTATE_ENABLED;
  charges.rights[40].state = VS_BERSTATE_ENABLED;  // absent: nothing to store it in
  data->SetRightsRow(RightsPage::Charges, id(1), charges);

  AccessRightsRow b1, bt, bc;
  data->GetRightsRow(RightsPage::Intern1, id(1), b1);
  data->GetRightsRow(RightsPage::Trunk, id(1), bt);
  data->GetRightsRow(RightsPage::Charges, id(1), bc);
  EXPECT_EQ(b1.rights[1].state, VS_BERSTATE_DISABLED);
  EXPECT_EQ(b1.rights[3].uparam, 7u);
  EXPECT_EQ(b1.rights[9].text, "0815");
  EXPECT_EQ(b1.rights[10].text, "0815") << "one destination for both hotlines";
  EXPECT_EQ(bt.rights[29].uparam, 4u);
  // The trunk row stores the uparam of right 29 but not its state, so the state is still the one
  // open() gave it.
  EXPECT_EQ(bt.rights[29].state, VS_BERSTATE_DISABLED);
  EXPECT_EQ(bt.rights[32].text, "4711");
  EXPECT_EQ(bc.rights[39].state, VS_BERSTATE_ENABLED);
  EXPECT_FALSE(bc.has(40));
  EXPECT_EQ(data->BerInfo(id(1))->Get(true)->size(), pbx.rights[1].size()) << "no entry added";
}

// Renames the terminal from 10 to 11 and then to 12. The second numbers must be found under the
// newest number each time, although their binding stays filed under 10.
TEST_F(Rows, ARenumberedTerminalKeepsItsSecondNumbersAcrossTwoChanges) {
  // This has to precede LoadZwRnrInfo, which reads the list from the fake.
  pbx.second_numbers.push_back({number("10"), number("55"), VS_RNPLANRUFART_NONE});
  open(10);
  ASSERT_TRUE(data->LoadZwRnrInfo());
  TerminalRow row;
  data->GetTerminalRow(id(1), row);
  row.number = "11";
  data->SetTerminalRow(id(1), row);
  std::vector<vs_zwrnrinfo_t> entries;
  data->GetSecondNumbers(number("11"), entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(get(entries[0].ernr.tlnrnr), "11");
  EXPECT_NE(data->ZwRnrInfo(number("10")), nullptr) << "the binding stays under the number as read";
  row.number = "12";
  data->SetTerminalRow(id(1), row);
  // The second change must replace the first entry, not add a link from 12 to 11: one entry
  // remains and leads from 12 straight back to 10. The count also relies on the table being empty
  // when the test starts.
  EXPECT_EQ(NumberRenameTable::Size(), 1u);
  EXPECT_EQ(get(NumberRenameTable::ReadNumberOf(number("12")).tlnrnr), "10");
  data->GetSecondNumbers(number("12"), entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(get(entries[0].ernr.tlnrnr), "12");
}

// The hardware type is held both in the terminal's row and in its attendant record, so a write
// through the row has to reach both.
TEST_F(Rows, AChangedHardwareTypeChangesTheAttendantRecordToo) {
  open(2);
  TerminalRow row;
  data->GetTerminalRow(id(1), row);
  char text[201];
  // The row takes the type as text, so the test gets the text from the value itself. An empty text
  // would name no type, which is why it is ruled out before the write.
  row.hardware = FrvGetStringFromEgtyphw(text, sizeof text, static_cast<vs_egtyphw_t>(2));
  ASSERT_NE(row.hardware, "");
  data->SetTerminalRow(id(1), row);
  EXPECT_EQ(data->VtelInfo(id(1))->Get(true)->egtyphw, static_cast<vs_egtyphw_t>(2));
}

}  // namespace
}  // namespace subscriber_test
