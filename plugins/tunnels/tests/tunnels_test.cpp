// The VPN folder over a fake server: destinations edited together, the destination file written
// and read back, its refusals, the destination page's key checks and the central data.
#include "vpn_fixture.h"

namespace {

using namespace vpn_test;

// Three destinations open in one sheet and only the number is typed, so it is the one field that
// may change in the records. The second has no dialling part and the third has its own dw1, which
// covers an empty half of the key and a differing field that nobody touches.
TEST_F(VpnTest, DestinationsEditedTogetherKeepTheirOwnLabelsAndKeys) {
  held = {destination("12", "34", "Berlin", "0301"), destination("13", "", "Munich", "0891"),
          destination("14", "5", "Hamburg", "0401", "7")};
  auto f = folder();
  list(f.get());
  // The items are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(items_.size(), 3u);
  // The script is queued before the command because the sheet runs inside InvokeCommand; the check
  // of pending() afterwards shows that it was used.
  host.expect_sheet("12, ...", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NAME), "") << "the labels differ";
    EXPECT_EQ(page.text(IDC_RNR), "");
    EXPECT_FALSE(page.is_enabled(IDC_VPNID));
    EXPECT_FALSE(page.is_enabled(IDC_NAME)) << "the label is shown, not typed";
    page.type(IDC_RNR, "0499");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(item_command(f.get(), {items_[0], items_[1], items_[2]}, "properties"), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // One OK gives one vpnziel_set for each selected destination.
  ASSERT_EQ(writes.size(), 3u);
  const char* labels[] = {"Berlin", "Munich", "Hamburg"};
  const char* keys[] = {"12/34", "13/", "14/5"};
  for (size_t i = 0; i < 3; ++i) {
    // The fake replaces a record in place by its key, so index i is still the destination seeded
    // at i.
    EXPECT_STREQ(held[i].vpnname.tlnname, labels[i]);
    EXPECT_EQ(key_text(held[i]), keys[i]);
    EXPECT_STREQ(held[i].rnr.tbedialnr, "0499");
  }
  EXPECT_STREQ(held[2].dw1.tlnrnr, "7") << "a field left alone keeps each destination's value";
}

// The records cover the shapes of a key: both halves, id alone and dialling alone. One has dw1
// "0", which must come back distinct from the empty dw1 of the other two.
TEST_F(VpnTest, AnExportImportedIntoAnEmptiedSystemGivesTheSameList) {
  held = {destination("12", "34", "Berlin", "0301", "0"), destination("7", "", "M\xc3\xbcnchen", "0891"),
          destination("", "99", "", "")};
  // The label in the system's code page.
  put(held[1].vpnname.tlnname, "M\xfc" "nchen");
  const std::vector<vs_vpnzielinfo_t> before = held;
  auto f = folder();
  const std::string path = dir_ + "/vpn.xml";
  host.expect_file_dialog(path);
  EXPECT_EQ(folder_command(f.get(), ID_EXPORT_ALL), S_OK);
  held.clear();
  // The list was emptied behind the folder's back, without a command, so the folder is told to
  // drop what it holds.
  f->InvalidateContent();
  host.expect_file_dialog(path);
  EXPECT_EQ(folder_command(f.get(), ID_IMPORT), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // An equal count together with a match for each earlier record shows that nothing was lost or
  // added, while the order of creation stays open.
  ASSERT_EQ(held.size(), before.size());
  for (const auto& r : before)
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const auto& h) { return same(h, r); })) << key_text(r);
  list(f.get());
  EXPECT_EQ(items_.size(), before.size());
}

TEST_F(VpnTest, TheFileIsReadByElementNameAndRefusedWhenItCannotBeTrusted) {
  // The reader compares namespace names, so both are declared here and the cases vary mainly what
  // stands between head and tail.
  const std::string head =
      "<?xml version=\"1.0\"?><zlt:zlt xmlns:zlt=\"http://www.halbrick.de/zlt/\" "
      "xmlns:vpn=\"http://www.halbrick.de/zlt/vpn/\"><vpn:vpn>";
  const std::string tail = "</vpn:vpn></zlt:zlt>";
  // The last case puts a valid destination 1 before the faulty destination 2, whose label has 20
  // letters, and still expects no keys: one bad entry must keep the whole file out, not just
  // itself.
  const struct {
    const char* name;
    std::string text;
    const char* refusal;  // part of the message; null: imported
    std::vector<std::string> keys;
  } cases[] = {
      {"a comment before the children", head + "<vpn:ziel><!-- x --> <vpn:id>12</vpn:id><vpn:wahl>3</vpn:wahl></vpn:ziel>" + tail,
       nullptr, {"12/3"}},
      {"no first digit and no destinations besides", head + "<vpn:ziel><vpn:id>5</vpn:id></vpn:ziel>" + tail, nullptr, {"5/"}},
      {"an empty list", head + tail, nullptr, {}},
      {"entities", "<?xml version=\"1.0\"?><!DOCTYPE zlt:zlt [<!ENTITY e \"1\">]>" + head +
                       "<vpn:ziel><vpn:id>&e;</vpn:id></vpn:ziel>" + tail,
       "no VPN destinations", {}},
      {"not well formed", head + "<vpn:ziel>", "no VPN destinations", {}},
      {"a label longer than its field",
       head + "<vpn:ziel><vpn:id>1</vpn:id></vpn:ziel><vpn:ziel><vpn:id>2</vpn:id><vpn:name>ABCDEFGHIJKLMNOPQRST</vpn:name></vpn:ziel>" + tail,
       "Destination 2", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty server and a new folder for each case keep the keys of one case from satisfying the
    // next.
    held.clear();
    auto f = folder();
    host.expect_file_dialog(write_file(c.text));
    if (c.refusal) host.expect_message(c.refusal, ui::IDOK);
    EXPECT_EQ(folder_command(f.get(), ID_IMPORT), c.refusal ? com::E_FAIL : S_OK);
    EXPECT_EQ(host.pending(), 0u);
    std::vector<std::string> keys;
    for (const auto& r : held) keys.push_back(key_text(r));
    EXPECT_EQ(keys, c.keys);
    // No case has a vpn:dw1. An absent element must leave the field empty and not become the digit
    // "0", which is a value of its own.
    for (const auto& r : held) EXPECT_EQ(r.dw1.tlnrnr[0], '\0');
  }
}

// One sheet gets OK six times: without a key, with a key too long, without a trunk line, without a
// number, refused by the server, and at last accepted. Each failed press must return false and
// leave the sheet open for the next attempt.
TEST_F(VpnTest, ANewDestinationNeedsAKeyWithinTheSystemsLength) {
  auto f = folder();
  host.expect_sheet("New VPN destination", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.ctl(IDC_DW1).cur_sel, 0);
    EXPECT_FALSE(page.is_enabled(IDC_NAME));
    host.expect_message("Enter VPN Id. and/or the VPN dialling.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_VPNID, "12");
    page.type(IDC_VPNWAHL, "345");
    // Id. and dialling count together against the fake's limit of 4: "12" and "345" make 5 and are
    // refused although each would fit alone, while "12" and "34" make 4 and pass.
    host.expect_message("no more than 4 characters", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_VPNWAHL, "34");
    // Entry 10 of the box is stored as the digit "0", as the check of dw1 at the end shows.
    page.select(IDC_DW1, 10);
    // A key alone is not enough: the box names the trunk line it needs.
    host.expect_message("Enter under \"Trunk line\" the seizure code of a trunk group.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    page.type(IDC_BELEGUNG, "0");
    // Nor a trunk line without the number it dials.
    host.expect_message("Enter under \"Extension number\" the number of the destination.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.text(IDC_VPNID), "12");
    page.type(IDC_RNR, "4711");
    // The system's refusal is shown over the sheet, which stays with what was typed.
    refuse_create = true;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(page.text(IDC_RNR), "4711");
    refuse_create = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(folder_command(f.get(), ID_NEW), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // The fake keeps a record only after its refusal test, so a single entry means that the refused
  // attempt left nothing behind.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_STREQ(held[0].rnr.tbedialnr, "4711");
  EXPECT_EQ(key_text(held[0]), "12/34");
  EXPECT_STREQ(held[0].dw1.tlnrnr, "0");
}

TEST_F(VpnTest, TheCentralDataAreWrittenOnEveryOkAndARefusedWriteKeepsTheChange) {
  vs_vpninfo_t central{};
  put(central.vpnid.tlnrnr, "10");
  put(central.vpnname.tlnname, "Head office");
  // Counts the calls of vpn_set; within this test it hides the fixture's vector of the same name.
  int writes = 0;
  bool refuse_write = false, refuse_read = false;
  server_->on<&ITelvo2::vpn_get>([&](vs_vpninfo_t** out) {
    if (refuse_read) return com::E_FAIL;
    *out = task_copy(central);
    return S_OK;
  });
  server_->on<&ITelvo2::vpn_set>([&](vs_vpninfo_t* in) {
    // Counted before the refusal, so refused writes show in the total, while central changes only
    // when the write is accepted.
    ++writes;
    if (refuse_write) return com::E_FAIL;
    central = *in;
    return S_OK;
  });
  auto f = folder();

  // An OK that changed nothing writes the data as read, once.
  host.expect_sheet("Central VPN data", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_VPNID), "10");
    EXPECT_EQ(sheet.page(0).text(IDC_NAME), "Head office");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(folder_command(f.get(), ID_CENTRAL), S_OK);
  EXPECT_EQ(writes, 1);
  EXPECT_STREQ(central.vpnname.tlnname, "Head office");

  // A refused write is shown and keeps the sheet open with the change; the next OK writes it.
  host.expect_sheet("Central VPN data", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_NAME, "Branch");
    refuse_write = true;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(page.text(IDC_NAME), "Branch");
    refuse_write = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(folder_command(f.get(), ID_CENTRAL), S_OK);
  // One write came from the first sheet, then one refused and one accepted from the second: 3.
  EXPECT_EQ(writes, 3);

  // The change comes back through the service; Cancel writes nothing.
  host.expect_sheet("Central VPN data", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_NAME), "Branch");
    EXPECT_EQ(sheet.page(0).text(IDC_VPNID), "10");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(folder_command(f.get(), ID_CENTRAL), S_OK);
  EXPECT_EQ(writes, 3);

  // Data that could not be read are shown as an error and never offered for writing.
  refuse_read = true;
  host.expect_message("", ui::IDOK);
  // No sheet is scripted here, only the message. The command still answers S_OK although the read
  // failed.
  EXPECT_EQ(folder_command(f.get(), ID_CENTRAL), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(writes, 3);
  EXPECT_STREQ(central.vpnname.tlnname, "Branch");
}

}  // namespace
