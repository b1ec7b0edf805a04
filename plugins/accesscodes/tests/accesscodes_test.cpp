// The PIN-code records, folders and sheets as a user works them, over a FakeTelvo at interface
// versions 3, 4 and later.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "accesscodes_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "frvtools/testing/row_cells.h"
#include "frvtools/testing/sort_keys.h"
#include "pages.h"
#include "service.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/trace.h"
#include "ui/property_sheet.h"

namespace accesscodes_test {
namespace {

namespace shell = platform::shell;
using namespace frvaccesscodes;

// Both flags are needed for a full listing: the settings rows are non-folders and are missing when
// only folders are asked for.
constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

// ---- records

TEST(PinRecords, TheNarrowAndWideParametersAgree) {
  // The digits differ for every kind, so a conversion that swaps two kinds fails below. 12 is the
  // largest length the parameter sheet accepts.
  const vs_apppinpar2_t wide = parameters(6, 4, 12);
  const vs_apppinpar_t narrow = NarrowPinParameters(wide);
  const vs_apppinpar2_t back = WidenPinParameters(narrow);
  for (uint32_t type : {2u, 3u, 4u}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(DigitsOfType(back, type), DigitsOfType(wide, type));
    // Types 2, 3 and 4 map to the indexes 0, 1 and 2; the -1 for an unknown type, which the cast
    // would turn into a huge index, cannot occur in this loop.
    const uint32_t kind = static_cast<uint32_t>(KindOfType(type));
    EXPECT_EQ(KindAt(back, kind)->pinverdeckt, KindAt(wide, kind)->pinverdeckt);
    EXPECT_EQ(KindAt(back, kind)->ueberwachung, KindAt(wide, kind)->ueberwachung);
    // The personal kind proves this, as parameters() sets its `trennen` to true.
    EXPECT_EQ(KindAt(back, kind)->trennen, vs_bool_false) << "the narrow form has no disconnect";
  }
  EXPECT_EQ(narrow.verbin2minuten, wide.verbin2minuten);
  EXPECT_EQ(DigitsOfType(wide, 1), 12u) << "a type without parameters takes 12 digits";
}

TEST(PinRecords, UnterminatedFieldsAreReadBounded) {
  vs_apppincode_t c{};
  std::memset(c.egrnr.tlnrnr, '9', 4);
  std::memset(c.egname.tlnname, 'N', 16);
  c.egtyp = static_cast<vs_egtyp_t>(0x41414141);  // bytes behind the name that are no text
  c.bindung = VS_BINDUNG_RNR;
  // Reading past the name would append letters from `egtyp`, since 0x41 is 'A', and the text would
  // no longer end after 16 times 'N'.
  EXPECT_EQ(LinkedText(c, ""), "9999/" + std::string(16, 'N'));
  std::memset(&c.bindung, 0, sizeof c.bindung);
  EXPECT_EQ(FieldText(c.egrnr.tlnrnr).size(), 4u);
}

TEST(PinRecords, LinkAndLimitTexts) {
  vs_apppincode_t c = code(1, "1234");
  c.bindung = VS_BINDUNG_RNR;
  SetField(c.egrnr.tlnrnr, "12");
  SetField(c.egname.tlnname, "Reception");
  EXPECT_EQ(LinkedText(c, ""), "12/Reception");
  EXPECT_EQ(LinkedText(c, "ST"), "12/Reception(ST)");
  // Without a name the slash goes too, while the type text stays.
  c.egname = {};
  EXPECT_EQ(LinkedText(c, "ST"), "12(ST)");
  // The call number "12" is still in the record but must not show: this kind of link reads the
  // speed-dial number, which code() left empty, and the type text alone is not shown either.
  c.bindung = VS_BINDUNG_KW;
  EXPECT_EQ(LinkedText(c, "ST"), "") << "a speed-dial link without a number";

  vs_geballg2_t g{};
  SetField(g.waehrung1, "EUR");
  SetField(g.waehrung2, "Ct");
  // `places` is the number of decimals, so 1250 reads as 12.50, 1250 or 125.0 for 2, 0 and 1. The
  // value 5 selects the second currency name and no decimals, hence "7 Ct". 100000 equals
  // kLimitBound and therefore counts as no limit.
  struct Case {
    uint32_t places, limit;
    const char* text;
  } cases[] = {{2, 1250, "12.50 EUR"}, {0, 1250, "1250 EUR"}, {1, 1250, "125.0 EUR"}, {5, 7, "7 Ct"}, {2, 100000, ""}};
  for (const Case& k : cases) {
    g.kommastellen = k.places;
    EXPECT_EQ(LimitAmountText(k.limit, g), k.text) << k.places << " " << k.limit;
  }
  EXPECT_TRUE(ValidLinkNumber("12*#"));
  EXPECT_FALSE(ValidLinkNumber("12a"));
}

// Several codes: the fields that differ are emptied in the sheet record, and taking it back
// leaves each code's own values where the user changed nothing.
TEST(PinRecords, MultiEditNeverOverwritesUntouchedFields) {
  // Type, PIN, limit, account, processing and linked number all differ between the two codes; the
  // kind of link set below is the same in both.
  vs_apppincode_t a = code(1, "111111", VS_PINTYP_PERSONAL, 500), b = code(2, "222222", VS_PINTYP_PROJEKT, 900);
  SetField(a.ktonr.ktonr, "11");
  b.verarbeitung = vs_bool_false;
  a.bindung = b.bindung = VS_BINDUNG_RNR;
  SetField(a.egrnr.tlnrnr, "10");
  SetField(b.egrnr.tlnrnr, "20");
  const vs_apppincode_t both[] = {a, b};
  SheetRecord merged = MergePinCodes(both);
  EXPECT_EQ(merged.record.pinid, kSeveralPins);
  EXPECT_EQ(merged.limit, kMixed);
  EXPECT_EQ(merged.processing, kMixed);
  EXPECT_EQ(merged.record.pintyp, VS_PINTYP_NONE);
  EXPECT_EQ(FieldText(merged.record.pinnr.pinnr), "");
  EXPECT_EQ(merged.record.bindung, VS_BINDUNG_RNR) << "equal fields keep their value";
  for (const vs_apppincode_t& c : both) {
    const vs_apppincode_t after = TakeIntoCode(c, merged);
    // Compares every byte, fields the sheet does not show included, so the result has to start as
    // a copy of the cached code.
    EXPECT_EQ(std::memcmp(&after, &c, sizeof c), 0) << c.pinid;
  }
  merged.record.limite = 40;  // a limit typed for both
  // The state must change together with the value: while `limit` is kMixed, TakeIntoCode keeps
  // each code's own limit and the 40 would be ignored.
  merged.limit = 1;
  EXPECT_EQ(TakeIntoCode(a, merged).limite, 40u);
  EXPECT_EQ(TakeIntoCode(b, merged).limite, 40u);
  // Typing a limit does not disturb the linked number, which stayed empty in the sheet record
  // because the codes differ there.
  EXPECT_EQ(FieldText(TakeIntoCode(b, merged).egrnr.tlnrnr), "20");
}

// ---- folders

ComPtr<shell::IShellFolder> Root() {
  ComPtr<shell::IShellFolder> root;
  EXPECT_EQ(CreateRootFolder(nullptr, shell::IShellFolder::iid, root.put_void()), S_OK);
  ComPtr<shell::IPersistFolder> persist;
  root->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
  // Two zero bytes are the terminator of an item list, so this is the empty list.
  const uint8_t empty[2] = {0, 0};
  persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty));
  return root;
}

// Binds to a sub-folder by its kind: 0 the parameters, 1 the standard accounts, 2 the individual
// PIN codes. The item is freed here because the bound folder no longer depends on the caller's
// copy.
ComPtr<shell::IShellFolder> Sub(shell::IShellFolder* root, uint16_t kind) {
  shell::LPITEMIDLIST item = MakeRootItem(kind);
  ComPtr<shell::IShellFolder> sub;
  EXPECT_EQ(root->BindToObject(item, nullptr, shell::IShellFolder::iid, sub.put_void()), S_OK);
  shell::free_list(item);
  return sub;
}

// Lists the keys of a folder's items in the order it enumerates them. Enumerating also fills the
// folder's container, so several tests call this for that effect alone before they open a sheet or
// look at a row.
std::vector<uint32_t> Keys(shell::IShellFolder* folder, uint32_t flags, const char* tag) {
  ComPtr<shell::IEnumIDList> items;
  EXPECT_EQ(folder->EnumObjects(0, flags, items.put()), S_OK);
  std::vector<uint32_t> keys;
  // The failure is already recorded above; returning keeps the null pointer from ending the whole
  // test run.
  if (!items) return keys;
  shell::LPITEMIDLIST item = nullptr;
  platform::com::ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    // An item with another tag shows up as 0xFFFF and spoils the comparison instead of being
    // skipped. Each item handed out by Next belongs to the caller and is freed at once.
    keys.push_back(ItemKey(item, tag).value_or(0xFFFF));
    shell::free_list(item);
  }
  return keys;
}

TEST_F(AccessCodesTest, TheRootListsItsSubFoldersAndTheApplicationsSettings) {
  // Kinds 0 to 2 are the sub-folders and 10 is the separator. With a call number, row 11 shows it
  // and row 12 the post-charging setting; without one, the post-charging setting moves up to 11.
  struct Case {
    int version;
    bool has_number;
    const char* label;
    std::vector<uint32_t> kinds;
    std::string number_text;
  } cases[] = {
      {14, true, "", {0, 1, 2, 10, 11, 12}, "123"},
      {14, true, "Reception", {0, 1, 2, 10, 11, 12}, "123 (Reception)"},
      {4, false, "", {0, 1, 2, 10, 11}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Records must be in place before the listing, and the previous case's values must not remain.
    number = {};
    number.mitrnr = c.has_number ? vs_bool_true : vs_bool_false;
    SetField(number.rnr.tlnrnr, "123");
    SetField(number.label.tlnname, c.label);
    pins = parameters(6, 4, 5);
    pins.verbin2minuten = c.version < 5 ? vs_bool_false : vs_bool_true;
    online(c.version);
    auto root = Root();
    EXPECT_EQ(Keys(root.get(), shell::SHCONTF_FOLDERS, kRootTag), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Keys(root.get(), kAll, kRootTag), c.kinds);
    RootContainer& rows = CurrentRootContainer();
    if (c.has_number) {
      EXPECT_EQ(rows.row(11).setting, c.number_text);
    }
    // The post-charging row is the last one whatever its number: 12 in the first two cases, 11 in
    // the third.
    const uint16_t post = static_cast<uint16_t>(c.kinds.back());
    EXPECT_EQ(rows.row(post).setting, ui::load_string(c.version < 5 ? IDS_POST_NOT_POSSIBLE : IDS_POST_POSSIBLE))
        << "the 52-byte record's flag below 5";
    // Rows order by kind; an item of another plug-in is refused.
    shell::LPITEMIDLIST ten = MakeRootItem(10), last = MakeRootItem(post), other = MakeKeyItem(kPinTag, 1);
    EXPECT_EQ(root->CompareIDs(0, ten, last), shell::make_compare_result(-1));
    EXPECT_EQ(root->CompareIDs(0, ten, other), platform::com::E_INVALIDARG);
    shell::LPCITEMIDLIST row[] = {last};
    // The mask goes in as the question and comes back as the answer: of the three attributes asked
    // for, the settings row must drop SFGAO_FOLDER.
    platform::com::ULONG wanted = shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER | shell::SFGAO_HASPROPSHEET;
    EXPECT_EQ(root->GetAttributesOf(1, row, &wanted), S_OK);
    EXPECT_EQ(wanted, shell::SFGAO_HASSUBFOLDER | shell::SFGAO_HASPROPSHEET);
    // The separator row is drawn as a rule; sub-folders carry their icons, rows none.
    ComPtr<Ferovan::IFrvShellFolder2> view;
    root->QueryInterface(Ferovan::IFrvShellFolder2::iid, view.put_void());
    Ferovan::NMLVCUSTOMDRAW draw{};
    draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
    intptr_t result = 0;
    EXPECT_EQ(view->OnCustomDraw(&draw, ten, &result), S_OK);
    EXPECT_TRUE(draw.fDrawRule);
    // Cleared by hand, otherwise the value left by the separator row could be mistaken for an
    // answer about this one.
    draw.fDrawRule = false;
    EXPECT_EQ(view->OnCustomDraw(&draw, last, &result), S_OK);
    EXPECT_FALSE(draw.fDrawRule);
    shell::LPITEMIDLIST accounts = MakeRootItem(1);
    shell::LPCITEMIDLIST folder[] = {accounts};
    ComPtr<shell::IExtractIconA> icon;
    ASSERT_EQ(root->GetUIObjectOf(0, 1, folder, shell::IExtractIconA::iid, nullptr, icon.put_void()), S_OK);
    char file[512] = {};
    int32_t index = 0;
    uint32_t flags = 0;
    ASSERT_EQ(icon->GetIconLocation(shell::GIL_OPENICON, file, sizeof file, &index, &flags), S_OK);
    // By the IExtractIcon convention a negative index is a resource id. GIL_OPENICON asks for the
    // opened form of the folder's icon.
    EXPECT_EQ(index, -IDI_ACCOUNTS_OPEN);
    Ferovan::LVITEMA cell{};
    cell.mask = Ferovan::LVIF_IMAGE;
    EXPECT_EQ(view->GetListViewItem(last, &cell, 0), S_OK);
    EXPECT_EQ(cell.iImage, -1);
    for (auto* p : {ten, last, other, accounts}) shell::free_list(p);
  }
}

// Switches tracing on for the plug-in's channel while it exists and collects the lines in a file,
// so that a test can check what was traced and what was not.
class TraceFile {
 public:
  TraceFile() : path_(std::string(::testing::TempDir()) + "/accesscodes-trace.log") {
    // A file left behind by an earlier run would mix its lines into text().
    std::remove(path_.c_str());
    ::setenv("FRV_TRACE", "frvaccesscodes:4", 1);
    ::setenv("FRV_TRACE_FILE", path_.c_str(), 1);
    // The changed environment takes effect with this reload, so it has to come after both
    // variables are set.
    platform::trace_reload_settings();
  }
  ~TraceFile() {
    ::unsetenv("FRV_TRACE");
    ::unsetenv("FRV_TRACE_FILE");
    // Tracing is turned off first and the file removed last, so that no later line creates it
    // again.
    platform::trace_reload_settings();
    std::remove(path_.c_str());
  }
  // Reads the file afresh on each call and so returns the lines written up to now; a file not yet
  // created gives "".
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

TEST_F(AccessCodesTest, PinCodesAreReadInBatchesAndForeignItemsAreRefused) {
  // 45 codes come as 20, 20 and 5. 40 codes come as 20, 20 and 0: the second batch is full, so
  // only an empty third one tells that the search is over. Both need three next calls.
  for (uint32_t n : {45u, 40u}) {
    SCOPED_TRACE(n);
    codes.clear();
    for (uint32_t i = 0; i < n; ++i) codes.push_back(code(i + 1, std::to_string(100000 + i).c_str()));
    online(14);
    auto indiv = Sub(Root().get(), 2);
    EXPECT_TRUE(Keys(indiv.get(), shell::SHCONTF_FOLDERS, kPinTag).empty());
    EXPECT_EQ(calls("apppincodesearch_begin"), 0u) << "no call without non-folders";
    const std::vector<uint32_t> keys = Keys(indiv.get(), kAll, kPinTag);
    ASSERT_EQ(keys.size(), n);
    EXPECT_EQ(keys.front(), 1u);
    EXPECT_EQ(keys.back(), n);
    EXPECT_EQ(calls("apppincodesearch_next"), 3u);
    EXPECT_EQ(calls("apppincodesearch_end"), 1u);
  }
  // Created after the loop, so the file holds only what the refusals below trace.
  TraceFile trace;
  auto indiv = Sub(Root().get(), 2);
  Keys(indiv.get(), kAll, kPinTag);
  // Three items for three outcomes: a code the folder holds, an item with the accounts' tag, and
  // an item with the right tag whose id 999 is not among the 40 codes held.
  shell::LPITEMIDLIST mine = MakeKeyItem(kPinTag, 1), foreign = MakeKeyItem(kAccountTag, 2), gone = MakeKeyItem(kPinTag, 999);
  EXPECT_EQ(indiv->CompareIDs(0, mine, foreign), E_FAIL);
  EXPECT_EQ(trace.text().find("unknown pidl"), std::string::npos) << "another folder's item is not traced";
  // Both items are valid here, so it is the column 7 that is refused.
  EXPECT_EQ(indiv->CompareIDs(7, mine, mine), platform::com::E_INVALIDARG);
  shell::STRRET name{};
  // An item of the folder's own kind without a record is an error worth a trace line, unlike the
  // foreign one above.
  EXPECT_EQ(indiv->GetDisplayNameOf(gone, shell::SHGDN_INFOLDER, &name), E_FAIL);
  EXPECT_NE(trace.text().find("CPinCodeIndivFolder::GetDisplayNameOf: unknown pidl"), std::string::npos);
  for (auto* p : {mine, foreign, gone}) shell::free_list(p);
  // The folder keeps its list's view state below "Pincode".
  ComPtr<Ferovan::IFrvShellFolder2> view;
  indiv->QueryInterface(Ferovan::IFrvShellFolder2::iid, view.put_void());
  ComPtr<platform::com::IStream> state;
  EXPECT_EQ(view->GetViewStateStream(1, state.put()), S_OK);
}

// The codes' cells of many rows in one call read as each cell asked alone; another folder's
// item and a code no longer held get none.
TEST_F(AccessCodesTest, PinRowCellsInOneCallReadAsTheCellsOneByOne) {
  // The three codes cover the variants of a cell: a limit, none because of kLimitBound, and the
  // limit 0; the lines below add processing switched off and a speed-dial link without a number.
  codes = {code(1, "1234"), code(2, "98765", VS_PINTYP_PROJEKT, kLimitBound), code(3, "55", VS_PINTYP_PERSONAL, 0)};
  codes[1].verarbeitung = vs_bool_false;
  codes[2].bindung = VS_BINDUNG_KW;
  online(14);
  auto indiv = Sub(Root().get(), 2);
  std::vector<shell::LPITEMIDLIST> items;
  for (uint32_t key : Keys(indiv.get(), kAll, kPinTag)) items.push_back(MakeKeyItem(kPinTag, key));
  ASSERT_EQ(items.size(), 3u);
  // These two rows have no record behind them and must get no cells in either way of asking.
  items.push_back(MakeKeyItem(kAccountTag, 2));
  items.push_back(MakeKeyItem(kPinTag, 999));
  const std::vector<shell::LPCITEMIDLIST> rows(items.begin(), items.end());
  // A room of 4 is too small for a text such as "98765", so both ways must also cut a long text
  // alike.
  for (const uint32_t room : {128u, 4u})
    EXPECT_EQ(frvtools::testing::RowCellsDiffer(indiv.get(), rows, 8, room), std::vector<std::string>()) << room;
  for (auto* p : items) shell::free_list(p);
}

// The codes sort by one key per row as their pairwise comparison orders them, in every column
// but the linked object's; an unknown code makes no keys.
TEST_F(AccessCodesTest, PinSortKeysOrderAsThePairwiseCompare) {
  // Codes 1 and 5 share the PIN "1234", which gives a tie, and "55" and "0055" differ in leading
  // zeros only. Keys and pairwise comparison have to treat both cases alike.
  codes = {code(1, "1234"), code(2, "98765", VS_PINTYP_PROJEKT, kLimitBound), code(3, "55", VS_PINTYP_PERSONAL, 0),
           code(4, "0055", VS_PINTYP_PATIENT, 500), code(5, "1234", VS_PINTYP_PERSONAL, 70)};
  codes[1].verarbeitung = vs_bool_false;
  codes[2].bindung = VS_BINDUNG_KW;
  frvaccesscodes::SetField(codes[3].ktonr.ktonr, "100");
  online(14);
  auto indiv = Sub(Root().get(), 2);
  std::vector<shell::LPITEMIDLIST> items;
  for (uint32_t key : Keys(indiv.get(), kAll, kPinTag)) items.push_back(MakeKeyItem(kPinTag, key));
  ASSERT_EQ(items.size(), 5u);
  std::vector<shell::LPCITEMIDLIST> rows(items.begin(), items.end());
  for (int column : {0, 1, 2, 3, 4, 6})
    EXPECT_EQ(frvtools::testing::SortKeysDiffer(indiv.get(), rows, column), std::vector<std::string>()) << column;
  // The column of the linked object offers no keys at all, so its order rests on the pairwise
  // comparison.
  EXPECT_EQ(frvtools::testing::SortKeysDiffer(indiv.get(), rows, 5), std::vector<std::string>{"no keys"});
  shell::LPITEMIDLIST gone = MakeKeyItem(kPinTag, 999);
  // One unknown row among five known ones is enough: the folder then gives no keys for the whole
  // set rather than keys for a part of it.
  rows.push_back(gone);
  EXPECT_EQ(frvtools::testing::SortKeysDiffer(indiv.get(), rows, 0), std::vector<std::string>{"no keys"});
  shell::free_list(gone);
  for (auto* p : items) shell::free_list(p);
}

TEST_F(AccessCodesTest, AccountsAndParametersListTheirFixedRows) {
  // The system answers all five types, yet only 2, 3 and 4 may appear as rows; 0 and 1 have no
  // parameters of their own.
  for (uint32_t type : {0u, 1u, 2u, 3u, 4u}) {
    vs_gebktodef_t a{};
    a.pintyp = static_cast<vs_pintyp_t>(type);
    accounts.push_back(a);
  }
  online(4);
  auto root = Root();
  auto konto = Sub(root.get(), 1);
  EXPECT_EQ(Keys(konto.get(), kAll, kAccountTag), (std::vector<uint32_t>{2, 3, 4}));
  auto par = Sub(root.get(), 0);
  // These keys are kind indexes from 0, not PIN types as in the accounts folder.
  EXPECT_EQ(Keys(par.get(), kAll, kParameterTag), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(Keys(par.get(), shell::SHCONTF_FOLDERS, kParameterTag).empty());
  ComPtr<Ferovan::IFrvShellFolder> columns;
  par->QueryInterface(Ferovan::IFrvShellFolder::iid, columns.put_void());
  char title[64];
  Ferovan::LVCOLUMNA column{};
  column.pszText = title;
  column.cchTextMax = sizeof title;
  EXPECT_EQ(columns->GetListViewColumn(4, &column), S_OK);
  // Version 4 has the columns 0 to 4; S_FALSE is the answer for an index past the last column.
  EXPECT_EQ(columns->GetListViewColumn(5, &column), platform::com::S_FALSE) << "no disconnect column below 5";
}

// ---- the individual PIN-code sheet

struct PinSheetTest : AccessCodesTest {
  ComPtr<shell::IShellFolder> indiv;
  // The test fills `codes` beforehand. The final Keys call loads them into the container, from
  // which the commands and sheets take their records.
  void open(int version = 14) {
    online(version);
    indiv = Sub(Root().get(), 2);
    Keys(indiv.get(), kAll, kPinTag);
  }
  // Runs a command as the context menu would. With ids it is the menu of those items; without ids
  // it is the menu of the folder's background, which offers New. The result is that of the menu
  // or, if there is one, of the command.
  HRESULT invoke(std::vector<uint32_t> ids, unsigned command) {
    std::vector<shell::LPITEMIDLIST> items;
    for (uint32_t id : ids) items.push_back(MakeKeyItem(kPinTag, id));
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = ids.empty() ? indiv->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void())
                             : indiv->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()),
                                                    const_cast<shell::LPCITEMIDLIST*>(items.data()),
                                                    shell::IContextMenu::iid, nullptr, menu.put_void());
    if (platform::com::SUCCEEDED(hr)) {
      shell::CMINVOKECOMMANDINFO info{};
      info.cbSize = sizeof info;
      // A verb this small is read as the command's offset in the menu, not as a string, so the
      // base of the menu ids is subtracted.
      info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - Ferovan::kMenuCommandBase));
      hr = menu->InvokeCommand(&info);
    }
    // Freed only after the command has run, as the menu was made for these items.
    for (auto* p : items) shell::free_list(p);
    return hr;
  }
  // Finds a code in the fake's records, null if it is gone. The pointer refers into `codes` and
  // ends with the next creation or deletion.
  const vs_apppincode_t* stored(uint32_t id) const {
    for (const auto& c : codes)
      if (c.pinid == id) return &c;
    return nullptr;
  }
};

TEST_F(PinSheetTest, ThePinMustHaveTheDigitsOfItsType) {
  codes = {code(1, "123456", VS_PINTYP_PERSONAL)};
  open();
  // Only registers the script; it runs when invoke() below opens the sheet, and its captured
  // locals are still alive then.
  host.expect_sheet("PIN code", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_PIN_NUMBER), "123456");
    // From the 6-digit personal type to the 4-digit project type: the PIN is cut.
    page.select(IDC_PIN_TYPE, 1);
    EXPECT_EQ(page.text(IDC_PIN_NUMBER), "1234");
    EXPECT_EQ(page.text(IDC_PIN_DIGITS), "(4 digits)");
    page.type(IDC_PIN_NUMBER, "123");
    EXPECT_FALSE(sheet.apply_enabled()) << "an incomplete PIN keeps Apply off";
    // An expected message is announced before the press that raises it. After the refusal the
    // sheet is still open, so the script goes on typing.
    host.expect_message("exactly 4 digits", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_PIN_NUMBER, "4321");
    EXPECT_TRUE(sheet.apply_enabled());
    page.select(IDC_PIN_LINK, 1);  // a call-number link
    page.type(IDC_PIN_LINKED, "12a");
    host.expect_message("12a", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    // Digits, '*' and '#' are all ValidLinkNumber accepts; "12a" above failed on its letter.
    page.type(IDC_PIN_LINKED, "12*#");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke({1}, ID_PIN_PROPERTIES), S_OK);
  ASSERT_NE(stored(1), nullptr);
  EXPECT_EQ(FieldText(stored(1)->pinnr.pinnr), "4321");
  EXPECT_EQ(stored(1)->pintyp, VS_PINTYP_PROJEKT);
  EXPECT_EQ(FieldText(stored(1)->egrnr.tlnrnr), "12*#");
}

TEST_F(PinSheetTest, TwoCodesKeepTheirOwnLimitsAndNumbers) {
  codes = {code(1, "111111", VS_PINTYP_PERSONAL, 500), code(2, "222222", VS_PINTYP_PERSONAL, 900)};
  codes[0].bindung = codes[1].bindung = VS_BINDUNG_RNR;
  SetField(codes[0].egrnr.tlnrnr, "10");
  SetField(codes[1].egrnr.tlnrnr, "20");
  SetField(codes[1].ktonr.ktonr, "88");
  open();
  host.expect_sheet("PIN code", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    // With several codes the PIN cannot be edited, so one PIN cannot be given to both.
    EXPECT_FALSE(page.is_enabled(IDC_PIN_NUMBER));
    // State 2 is the undetermined check mark and stands for kMixed, as the limits are 500 and 900.
    EXPECT_EQ(page.check_state(IDC_PIN_HAS_LIMIT), 2);
    EXPECT_EQ(page.text(IDC_PIN_LINKED), "");
    // The only change made. Entry 1 is stored as `verarbeitung` false in both codes, and
    // everything checked below must come through unchanged.
    page.select(IDC_PIN_PROCESSING, 1);  // external for both
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke({1, 2}, ID_PIN_PROPERTIES), S_OK);
  // Each code is written on its own, with its own values merged in.
  EXPECT_EQ(calls("apppincode_set"), 2u);
  EXPECT_EQ(stored(1)->limite, 500u);
  EXPECT_EQ(stored(2)->limite, 900u);
  EXPECT_EQ(FieldText(stored(1)->egrnr.tlnrnr), "10");
  EXPECT_EQ(FieldText(stored(2)->egrnr.tlnrnr), "20");
  EXPECT_EQ(FieldText(stored(2)->ktonr.ktonr), "88");
  EXPECT_EQ(stored(1)->verarbeitung, vs_bool_false);
  EXPECT_EQ(stored(2)->verarbeitung, vs_bool_false);
}

TEST_F(PinSheetTest, NewCodesAreCreatedOnEachApplyAndDeletedAfterAsking) {
  open();
  host.expect_sheet("New PIN code", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_PIN_NUMBER, "123456");
    // Apply creates code 1000 and leaves the sheet open for a new code, so OK creates 1001 from
    // the same input although nothing was typed in between.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke({}, ID_PIN_NEW), S_OK);
  ASSERT_EQ(codes.size(), 2u) << "a second Apply creates another";
  EXPECT_EQ(FieldText(codes[1].pinnr.pinnr), "123456");
  EXPECT_EQ(CurrentPinContainer().ids(), (std::vector<uint32_t>{1000, 1001}));

  // For several codes the question names their number, for a single one the PIN itself. No leaves
  // everything in place and returns S_FALSE.
  host.expect_message("the 2 PIN codes", ui::IDNO);
  EXPECT_EQ(invoke({1000, 1001}, ID_PIN_DELETE), platform::com::S_FALSE);
  EXPECT_EQ(codes.size(), 2u);
  host.expect_message("123456", ui::IDYES);
  EXPECT_EQ(invoke({1000}, ID_PIN_DELETE), S_OK);
  ASSERT_EQ(codes.size(), 1u);
  // The container must drop the row together with the system's record, without a new search.
  EXPECT_EQ(CurrentPinContainer().ids(), (std::vector<uint32_t>{1001}));
}

TEST_F(PinSheetTest, AFailedWriteKeepsTheSheetOpen) {
  codes = {code(1, "123456")};
  // Affects writes only, so the listing in open() still succeeds.
  fail_code_set = true;
  open();
  host.expect_sheet("PIN code", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_PIN_ACCOUNT, "5");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // The page has to remain modified after the failure, otherwise the second OK would find
    // nothing to write.
    EXPECT_TRUE(sheet.page(0).modified());
    fail_code_set = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke({1}, ID_PIN_PROPERTIES), S_OK);
  EXPECT_EQ(FieldText(stored(1)->ktonr.ktonr), "5");
}

// ---- the parameters, accounts and central settings

TEST_F(AccessCodesTest, ParametersAreRangeCheckedAndWrittenWhole) {
  online(4);
  auto par = Sub(Root().get(), 0);
  // Loads the parameters into the container, on which the sheet works.
  Keys(par.get(), kAll, kParameterTag);
  host.expect_sheet("Project PIN", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(page.ctl(IDC_PAR_DISCONNECT).visible) << "no disconnect below 5";
    // The two values just outside the permitted range of 1 to 12; the upper bound itself is
    // accepted below.
    for (const char* bad : {"0", "13"}) {
      page.type(IDC_PAR_DIGITS, bad);
      host.expect_message("between 1 and 12", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << bad;
    }
    page.type(IDC_PAR_DIGITS, "12");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // Kind index 1 is the project PIN.
  EXPECT_TRUE(ShowParameterSheet(0, 1));
  ASSERT_EQ(narrow_written.size(), 1u) << "the 52-byte record below 5";
  EXPECT_EQ(narrow_written[0].projekt_pin.stellen, 12u);
  // The system takes all kinds in one record, so changing one kind must send the others along as
  // they were read.
  EXPECT_EQ(narrow_written[0].personal_pin.stellen, 6u) << "the other kinds as read";
  EXPECT_EQ(narrow_written[0].verbin2minuten, vs_bool_true);
}

TEST_F(AccessCodesTest, StandardShowsTheDefaultsAndOnlyOkWritesThem) {
  vs_gebktodef_t mine{}, defaults{};
  mine.pintyp = defaults.pintyp = VS_PINTYP_PROJEKT;
  SetField(mine.ktopar.kstnr.kstnr, "111");
  SetField(defaults.ktopar.kstnr.kstnr, "999");
  accounts = {mine};
  default_accounts = {defaults};
  online(14);
  Keys(Sub(Root().get(), 1).get(), kAll, kAccountTag);
  // The first pass cancels and must leave the account alone; the second starts from the same
  // stored "111" and confirms. The write count therefore goes from 0 to 1.
  for (bool ok : {false, true}) {
    host.expect_sheet("Project account", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.ctl(IDC_KTO_LANGUAGE).items.size(), 4u) << "the mask 15";
      // Loads the defaults into the page's fields only; nothing is sent until OK.
      page.click(IDC_KTO_STANDARD);
      EXPECT_EQ(page.text(IDC_KTO_COST_CENTRE), "999");
      EXPECT_TRUE(sheet.press(ok ? ui::SheetButton::Ok : ui::SheetButton::Cancel));
    });
    EXPECT_EQ(ShowAccountSheet(0, VS_PINTYP_PROJEKT), ok);
    EXPECT_EQ(account_writes, ok ? 1 : 0);
  }
  EXPECT_EQ(FieldText(accounts[0].ktopar.kstnr.kstnr), "999");
  // OK without a change writes nothing, also where a list does not offer the stored value (the
  // curve 0 of a record never written).
  host.expect_sheet("Project account", [&](ui::PropertySheet& sheet) {
    // No entry matches the stored value, so none is selected. OK must not take this for a change
    // by the user, which is why the sheet returns false and the count stays at 1.
    EXPECT_EQ(sheet.page(0).cur_sel(IDC_KTO_CURVE), -1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_FALSE(ShowAccountSheet(0, VS_PINTYP_PROJEKT));
  EXPECT_EQ(account_writes, 1);
}

// A failed write of the call number is shown, the post-charging record is still written and
// the sheet stays open with the page modified.
TEST_F(AccessCodesTest, AFailedCentralWriteStillWritesTheOtherRecordAndStaysOpen) {
  number.mitrnr = vs_bool_true;
  SetField(number.rnr.tlnrnr, "77");
  fail_number = true;
  online(14);
  host.expect_sheet("Central Settings", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_APP_NUMBER, "78");
    // Belongs to the second record of this page, the PIN parameters, and switches `verbin2minuten`
    // off.
    page.select(IDC_APP_POST, 1);
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    EXPECT_EQ(pins.verbin2minuten, vs_bool_false) << "the other record is written";
    fail_number = false;
    // Only the call number is still pending at this point, hence the single write of the
    // parameters counted below.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ShowCentralSheet(0, IDS_CENTRAL_SHEET);
  EXPECT_EQ(FieldText(number.rnr.tlnrnr), "78");
  EXPECT_EQ(calls("apppinpar2_set"), 1u) << "an unchanged record is not written again";
}

TEST_F(AccessCodesTest, OlderSystemsWriteTheApplicationNumberInTheirOwnRecord) {
  // Version 1 goes through the inner record and version 2 through the outer one that contains it;
  // both must behave the same here.
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    legacy = {};
    legacy.apppinrnr1.applikation = 3;
    legacy.apppinrnr1.mitrnr = vs_bool_true;
    SetField(legacy.apppinrnr1.rnr.tlnrnr, "55");
    // A pattern in bytes that AppNumber's own record does not carry. It survives only if the write
    // starts from the record that was read.
    std::memset(legacy.apppinrnr1.reserve2, 0x5A, sizeof legacy.apppinrnr1.reserve2);
    online(version);
    AppNumber read = ReadAppNumber(static_cast<platform::com::ULONG>(version));
    EXPECT_EQ(FieldText(read.record.rnr.tlnrnr), "55");
    // The older records supply no such value; ReadAppNumber fills it in.
    EXPECT_EQ(read.record.faid, 1u);
    SetField(read.record.rnr.tlnrnr, "56");
    WriteAppNumber(static_cast<platform::com::ULONG>(version), read);
    EXPECT_EQ(FieldText(legacy.apppinrnr1.rnr.tlnrnr), "56");
    EXPECT_EQ(static_cast<unsigned char>(legacy.apppinrnr1.reserve2[0]), 0x5A) << "other bytes as read";
  }
}

// A failed write of the account keeps the sheet open with the typed cost centre; the next OK
// writes it once, and the system's list reads it back.
TEST_F(AccessCodesTest, AFailedAccountWriteKeepsTheEditForTheNextOk) {
  vs_gebktodef_t mine{};
  mine.pintyp = VS_PINTYP_PROJEKT;
  SetField(mine.ktopar.kstnr.kstnr, "111");
  accounts = {mine};
  online(14);
  Keys(Sub(Root().get(), 1).get(), kAll, kAccountTag);
  host.expect_sheet("Project account", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_KTO_COST_CENTRE, "222");
    // Set inside the script, after the sheet has opened and the text is typed, so that just the
    // write fails.
    fail_account = true;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(page.text(IDC_KTO_COST_CENTRE), "222");
    fail_account = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(ShowAccountSheet(0, VS_PINTYP_PROJEKT));
  // The failed attempt is not counted, so exactly one write has reached the records.
  EXPECT_EQ(account_writes, 1);
  // Emptying the container forces a new read, so the "222" below comes from the system and not
  // from a row the sheet updated.
  frvaccesscodes::CurrentAccountContainer().Clear();
  Keys(Sub(Root().get(), 1).get(), kAll, kAccountTag);
  EXPECT_EQ(FieldText(frvaccesscodes::CurrentAccountContainer().record(VS_PINTYP_PROJEKT).ktopar.kstnr.kstnr), "222");
}

}  // namespace
}  // namespace accesscodes_test
