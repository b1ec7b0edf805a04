// The file-system folder over the file-system fake: item ids, listing, the cache, attributes,
// sorting, cells, rename and the change switch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cardfiles_fixture.h"
#include "frvtools/byte_size.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/testing/file_list_data.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/strret.h"

namespace cardfiles_test {
namespace {

using frvcardfiles::CEFSPidl;

// An item id is a two-byte size, the four bytes "efs\x01", then the name with one closing byte. A
// name of 1 or of 256 characters gives the same size, 2 + 4 + 256 + 1 = 263, so the size says
// nothing of the name's length. The empty name is the exception with 2 + 4 + 1 = 7.
TEST(EfsItemId, LayoutAndNames) {
  const std::string longest(256, 'n');
  for (const std::string& name : {std::string("a"), longest}) {
    shell::LPITEMIDLIST item = CEFSPidl::CreateItemId(name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(shell::item_cb(item), 263u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(item) + 2, "efs\x01", 4), 0);
    // A zero size after the item closes the id list. Code that walks the list with next_item stops
    // on it, so each created id must carry one.
    EXPECT_EQ(shell::item_cb(shell::next_item(item)), 0u);
    EXPECT_EQ(CEFSPidl::NameOf(item), name);
    platform::com::CoTaskMemFree(item);
  }
  // CreateItemId cuts a long name without reporting it: of 300 characters the first 256 remain. A
  // caller that must not lose characters has to check the length first, as SetNameOf does with its
  // 257 characters further down.
  shell::LPITEMIDLIST item = CEFSPidl::CreateItemId(std::string(300, 'x'));  // more is not kept
  EXPECT_EQ(CEFSPidl::NameOf(item), longest.substr(0, 0) + std::string(256, 'x'));
  platform::com::CoTaskMemFree(item);
  item = CEFSPidl::CreateItemId("");
  EXPECT_EQ(shell::item_cb(item), 7u);
  EXPECT_EQ(CEFSPidl::NameOf(item), "");
  platform::com::CoTaskMemFree(item);
}

// A slash goes between parent and name only where the parent is neither empty nor already ends in
// one. The limit counts the joined path: "/f", a slash and 253 characters make exactly 256 and
// pass, one more makes 257 and is refused.
TEST(EfsChildPath, JoinsAndRefusesOverlongPaths) {
  std::string out = "kept";
  ASSERT_EQ(frvcardfiles::EfsChildPath("", "A:", &out), S_OK);
  EXPECT_EQ(out, "A:");
  ASSERT_EQ(frvcardfiles::EfsChildPath("A:", "dir", &out), S_OK);
  EXPECT_EQ(out, "A:/dir");
  ASSERT_EQ(frvcardfiles::EfsChildPath("/flash/", "x", &out), S_OK);
  EXPECT_EQ(out, "/flash/x");
  ASSERT_EQ(frvcardfiles::EfsChildPath("/f", std::string(253, 'y'), &out), S_OK);
  EXPECT_EQ(out.size(), 256u);
  // On refusal the output must keep its old value, so it is given a known text just before the
  // call.
  out = "kept";
  EXPECT_EQ(frvcardfiles::EfsChildPath("/f", std::string(254, 'y'), &out), E_INVALIDARG);
  EXPECT_EQ(out, "kept");
}

TEST_F(CardfilesTest, ListsWithoutDotEntriesFoldersAndFilesByFlags) {
  auto root = folder();
  // The root lists volumes only, and all of them as folders.
  EXPECT_EQ(names(root), std::vector<std::string>{"flash"});
  EXPECT_TRUE(names(root, shell::SHCONTF_NONFOLDERS).empty());
  auto flash = folder({"flash"});
  // Folders come before files in the unfiltered listing, though "boot.ini" sorts ahead of "etc" by
  // name.
  EXPECT_EQ(names(flash), (std::vector<std::string>{"etc", "boot.ini"}));
  EXPECT_EQ(names(flash, shell::SHCONTF_FOLDERS), std::vector<std::string>{"etc"});
  EXPECT_EQ(names(flash, shell::SHCONTF_NONFOLDERS), std::vector<std::string>{"boot.ini"});
  auto sub = folder({"flash", "etc", "sub"});
  EXPECT_EQ(names(sub), std::vector<std::string>{"b.bin"});
  efs().add_folder("/flash/empty");
  EXPECT_TRUE(names(folder({"flash", "empty"})).empty());
  // Each listing above opened its own search on the system. The count falls back to zero only if
  // every one of them was ended, the empty folder's included.
  EXPECT_EQ(efs().open_searches(), 0u);
}

TEST_F(CardfilesTest, CacheKeepsRecordsUntilInvalidatedAndReadsOncePerFlags) {
  auto flash = folder({"flash"});
  names(flash);
  int searches = 0;
  // The stub goes in after the first names(), so the cache is filled from the working fake and
  // each later attempt to read is both counted and made to fail.
  server().on<&ITelvo::fsitemsearch_begin>([&](const char*, vs_cookie_t**) {
    ++searches;
    return E_FAIL;
  });
  names(flash);  // same flags: no new read
  EXPECT_EQ(searches, 0);
  efs().remove_tree("/flash/boot.ini");
  EXPECT_EQ(cell(flash.get(), "boot.ini", 0), "boot.ini");  // the last record stays readable
  ASSERT_EQ(flash->InvalidateContent(), S_OK);
  // After InvalidateContent the cell has no record to read from, so the folder has to search
  // again. That one search hits the failing stub, which gives both the failed result and the count
  // of 1.
  HRESULT hr = S_OK;
  cell(flash.get(), "boot.ini", 0, &hr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(searches, 1);
}

TEST_F(CardfilesTest, AFailingSearchIsReturned) {
  // Only "/flash" fails, so the root can still be listed and its record of the volume is there for
  // BindToObject.
  efs().fail_on("/flash", platform::com::E_ACCESSDENIED);
  auto root = folder();
  names(root);
  shell::LPITEMIDLIST item = CEFSPidl::CreateItemId("flash");
  ComPtr<Ferovan::IFrvShellFolder> flash;
  // Binding succeeds although the folder's content cannot be read: the error belongs to the
  // listing and comes out of EnumObjects with the system's own code.
  ASSERT_EQ(root->BindToObject(item, nullptr, Ferovan::IFrvShellFolder::iid, flash.put_void()), S_OK);
  platform::com::CoTaskMemFree(item);
  ComPtr<shell::IEnumIDList> list;
  EXPECT_EQ(flash->EnumObjects(0, shell::SHCONTF_FOLDERS, list.put()), platform::com::E_ACCESSDENIED);
  EXPECT_EQ(efs().open_searches(), 0u);
  // A search that fails after it began is ended all the same.
  efs().clear_failures();
  // Here the search is begun by the fake and only the following step fails. The error path
  // therefore has an open cursor to give back, which the count of open searches shows.
  server().on<&ITelvo::fsitemsearch_next>([](vs_cookie_t*, unsigned, vs_fsitemsearchinfo_t**) { return E_FAIL; });
  EXPECT_EQ(flash->EnumObjects(0, shell::SHCONTF_FOLDERS, list.put()), E_FAIL);
  EXPECT_EQ(efs().open_searches(), 0u);
}

TEST_F(CardfilesTest, CellsAndColumns) {
  auto flash = folder({"flash"});
  names(flash);
  // The fixture's boot.ini holds "[boot]\n", which is 7 bytes.
  EXPECT_EQ(cell(flash.get(), "boot.ini", 1), "7 bytes");
  EXPECT_EQ(cell(flash.get(), "boot.ini", 2), "File");
  EXPECT_EQ(cell(flash.get(), "etc", 2), "File folder");
  EXPECT_FALSE(cell(flash.get(), "boot.ini", 3).empty());
  // Columns run from 0 to 3. A column outside that range gives E_INVALIDARG, while an unknown item
  // in a valid column gives E_FAIL, so the two mistakes stay apart.
  HRESULT hr = S_OK;
  cell(flash.get(), "boot.ini", 4, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  cell(flash.get(), "missing", 0, &hr);
  EXPECT_EQ(hr, E_FAIL);
  Ferovan::LVCOLUMNA column{};
  // Past the last column GetListViewColumn answers S_FALSE, a success code, so a caller can ask
  // for columns one after another until it gets it.
  EXPECT_EQ(flash->GetListViewColumn(4, &column), S_FALSE);
}

TEST_F(CardfilesTest, AttributesOfMixedAndWritableItems) {
  efs().add_file("/flash/open.txt", "x");
  auto flash = folder({"flash"});
  names(flash);
  // "open.txt" lets others write.
  vs_fsiteminfo_t record = efs().item("/flash/open.txt");
  // The record is a copy taken from the fake. EfsUpdateItemInfo puts the changed copy into the
  // folder's cache, and the fake itself keeps the old bits, so the listing has to come first and
  // must not be repeated afterwards. Cache paths are written "flash", the fake's paths "/flash".
  record.attr |= 0x2;
  ASSERT_EQ(frvcardfiles::EfsUpdateItemInfo("flash", record), S_OK);
  // GetAttributesOf takes the wanted bits in the mask and leaves those that hold for all the
  // items. Starting with all bits set shows the full answer. The ids belong to the caller and are
  // freed once the call is back.
  auto attributes = [&](std::vector<std::string> which) {
    std::vector<shell::LPITEMIDLIST> items;
    for (const auto& n : which) items.push_back(CEFSPidl::CreateItemId(n));
    platform::com::ULONG mask = 0xFFFFFFFF;
    EXPECT_EQ(flash->GetAttributesOf(static_cast<platform::com::ULONG>(items.size()),
                                     const_cast<shell::LPCITEMIDLIST*>(items.data()), &mask),
              S_OK);
    for (auto* i : items) platform::com::CoTaskMemFree(i);
    return mask;
  };
  const platform::com::ULONG folder_bits = shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER | shell::SFGAO_BROWSABLE |
                                           shell::SFGAO_DROPTARGET;
  const platform::com::ULONG change = shell::SFGAO_CANDELETE | shell::SFGAO_CANRENAME;
  EXPECT_EQ(attributes({"etc"}), folder_bits | shell::SFGAO_READONLY | change);
  // A folder and a file together lose the folder bits, since boot.ini has none of them. Both are
  // read-only, so that bit and the two change bits remain.
  EXPECT_EQ(attributes({"etc", "boot.ini"}), shell::SFGAO_READONLY | change);
  // Write access for others on open.txt removes the read-only bit from the pair, though boot.ini
  // alone would have it.
  EXPECT_EQ(attributes({"boot.ini", "open.txt"}), change);
  frvcardfiles::EfsSetChangesDisabled(true);
  EXPECT_EQ(attributes({"boot.ini"}), shell::SFGAO_READONLY);
  // Volumes are never deleted or renamed.
  frvcardfiles::EfsSetChangesDisabled(false);
  // Changes are enabled again at this point, so the missing delete and rename bits come from the
  // item being a volume and not from the switch.
  auto root = folder();
  names(root);
  shell::LPITEMIDLIST volume = CEFSPidl::CreateItemId("flash");
  platform::com::ULONG mask = 0xFFFFFFFF;
  shell::LPCITEMIDLIST one[] = {volume};
  EXPECT_EQ(root->GetAttributesOf(1, one, &mask), S_OK);
  EXPECT_EQ(mask & change, 0u);
  platform::com::CoTaskMemFree(volume);
}

TEST_F(CardfilesTest, SortsFoldersFirstThenByColumn) {
  efs().add_file("/flash/big.dat", std::string(5000, 'b'));
  auto flash = folder({"flash"});
  names(flash);
  // CompareIDs returns its order in the low 16 bits of a success code, as a signed number: "less"
  // is 0xFFFF there. The callers therefore mask and cast to int16_t before they compare, while an
  // error is compared as the whole HRESULT.
  auto order = [&](int column, const char* a, const char* b) {
    shell::LPITEMIDLIST x = CEFSPidl::CreateItemId(a), y = CEFSPidl::CreateItemId(b);
    HRESULT hr = flash->CompareIDs(column, x, y);
    platform::com::CoTaskMemFree(x);
    platform::com::CoTaskMemFree(y);
    return hr;
  };
  // By name alone "boot.ini" would come first, so -1 shows that the folder rule is applied before
  // the column.
  EXPECT_EQ(static_cast<int16_t>(order(0, "etc", "boot.ini") & 0xFFFF), -1);
  EXPECT_EQ(static_cast<int16_t>(order(1, "boot.ini", "etc") & 0xFFFF), 1);  // whatever the column
  EXPECT_EQ(static_cast<int16_t>(order(0, "big.dat", "boot.ini") & 0xFFFF), -1);
  // By size the order turns round: 5000 bytes against 7, although "big.dat" is first by name.
  EXPECT_EQ(static_cast<int16_t>(order(1, "big.dat", "boot.ini") & 0xFFFF), 1);
  EXPECT_EQ(static_cast<int16_t>(order(0, "boot.ini", "boot.ini") & 0xFFFF), 0);
  // The pair is a file and a folder, which the folder rule could decide without looking at the
  // column. The column number is checked all the same.
  EXPECT_EQ(order(4, "boot.ini", "etc"), E_INVALIDARG);
  // A well-formed item of another kind: size 8, the tag "url\x01", the name "x" with its closing
  // byte, then the zero size that ends the list. Only the tag differs from an item of this folder,
  // and that is enough for a refusal.
  static const uint8_t other[] = {8, 0, 'u', 'r', 'l', 1, 'x', 0, 0, 0};
  shell::LPITEMIDLIST x = CEFSPidl::CreateItemId("etc");
  EXPECT_EQ(flash->CompareIDs(0, x, reinterpret_cast<shell::LPCITEMIDLIST>(other)), E_INVALIDARG);
  platform::com::CoTaskMemFree(x);
}

TEST_F(CardfilesTest, RenameThroughTheSystemAndTheCache) {
  auto flash = folder({"flash"});
  names(flash);
  shell::LPITEMIDLIST item = CEFSPidl::CreateItemId("etc");
  shell::LPITEMIDLIST renamed = nullptr;
  // The new id is allocated for the caller, who frees it. The old id stays valid memory but names
  // an item that no longer exists.
  ASSERT_EQ(flash->SetNameOf(0, item, u"conf", 0, &renamed), S_OK);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(CEFSPidl::NameOf(renamed), "conf");
  EXPECT_TRUE(efs().has_file("/flash/conf/a.txt"));
  EXPECT_FALSE(efs().has_folder("/flash/etc"));
  // The row is found under its new name without a new listing being asked for, and it is still a
  // folder.
  EXPECT_EQ(cell(flash.get(), "conf", 2), "File folder");
  platform::com::CoTaskMemFree(renamed);
  // Refused by the system: the cache keeps the old name; a name longer than a record holds and
  // a disabled switch are refused before any call.
  efs().add_file("/flash/taken", "");
  shell::LPITEMIDLIST conf = CEFSPidl::CreateItemId("conf");
  // The name is taken, so the system refuses the rename. The cache may change only after the
  // system has agreed, or the view would show a name that does not exist.
  EXPECT_TRUE(FAILED(flash->SetNameOf(0, conf, u"taken", 0, nullptr)));
  EXPECT_EQ(cell(flash.get(), "conf", 0), "conf");
  const std::u16string too_long(257, u'z');
  EXPECT_EQ(flash->SetNameOf(0, conf, too_long.c_str(), 0, nullptr), E_INVALIDARG);
  frvcardfiles::EfsSetChangesDisabled(true);
  // The stub and a disabled switch both give E_FAIL, so the result alone cannot tell them apart.
  // The counter does: it stays 0 because the switch is looked at before the system is called.
  int sets = 0;
  server().on<&ITelvo::fsiteminfo_set>([&](const char*, vs_fsiteminfo_t*, vs_fsiteminfo_t**) {
    ++sets;
    return E_FAIL;
  });
  EXPECT_EQ(flash->SetNameOf(0, conf, u"other", 0, nullptr), E_FAIL);
  EXPECT_EQ(sets, 0);
  platform::com::CoTaskMemFree(conf);
  platform::com::CoTaskMemFree(item);
}

// Names are the system's Windows-1252 text: shown decoded, written encoded, and the system's bytes
// stay the item's key; a name the code page cannot hold is refused before any call.
TEST_F(CardfilesTest, AWindows1252NameRoundTripsThroughTheFolder) {
  // The literal is split because a hex escape takes every hex digit that follows. Without the
  // break the "e" of "e.txt" would be read as part of \xDF.
  efs().add_file("/flash/Gr\xFC\xDF" "e.txt", "x");
  auto flash = folder({"flash"});
  names(flash);
  const std::string raw = "Gr\xFC\xDF" "e.txt";
  // The cell is looked up with the raw bytes and answers with the decoded text. The two forms must
  // not be mixed: 0xFC and 0xDF are the key, "ü" and "ß" are what the user sees.
  EXPECT_EQ(cell(flash.get(), raw, 0), "Grüße.txt");
  shell::LPITEMIDLIST item = CEFSPidl::CreateItemId(raw);
  shell::STRRET shown{};
  ASSERT_EQ(flash->GetDisplayNameOf(item, shell::SHGDN_INFOLDER, &shown), S_OK);
  char text[260] = {};
  ASSERT_EQ(shell::StrRetToBufA(&shown, item, text, sizeof text), S_OK);
  EXPECT_EQ(std::string(text), "Grüße.txt");
  shell::LPITEMIDLIST renamed = nullptr;
  ASSERT_EQ(flash->SetNameOf(0, item, u"Café €.txt", 0, &renamed), S_OK);
  // The new name reaches the system encoded, "é" as 0xE9 and "€" as 0x80, and the returned id
  // carries the same bytes.
  EXPECT_TRUE(efs().has_file("/flash/Caf\xE9 \x80.txt"));
  EXPECT_EQ(CEFSPidl::NameOf(renamed), "Caf\xE9 \x80.txt");
  EXPECT_EQ(cell(flash.get(), "Caf\xE9 \x80.txt", 0), "Café €.txt");
  int sets = 0;
  server().on<&ITelvo::fsiteminfo_set>([&](const char*, vs_fsiteminfo_t*, vs_fsiteminfo_t**) {
    ++sets;
    return E_FAIL;
  });
  // Neither of the two Japanese characters exists in Windows-1252. The message has to be announced
  // to the host before the call that shows it, and this call passes a window where the renames
  // above pass 0.
  host.expect_message("cannot be stored", ui::IDOK);
  EXPECT_EQ(flash->SetNameOf(1, renamed, u"日本.txt", 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(sets, 0);
  platform::com::CoTaskMemFree(renamed);
  platform::com::CoTaskMemFree(item);
}

// A system that answers the same items to the same cursor forever: the listing ends with the
// error, and the search is ended.
TEST_F(CardfilesTest, ASearchThatNeverEndsIsAnError) {
  auto flash = folder({"flash"});
  // The folder is bound before this stub goes in, so only its own listing meets the endless
  // answers. Beginning and ending the search still go through the fake, which is how the open
  // search can be counted afterwards.
  server().on<&ITelvo::fsitemsearch_next>([](vs_cookie_t* cursor, unsigned, vs_fsitemsearchinfo_t** out) {
    // The answer, its cursor bytes and its item list are separate blocks from the COM task
    // allocator, so the receiver can free each one. The cursor bytes are copied for the same
    // reason: sharing the pointer would give one block two owners.
    auto* answer = static_cast<vs_fsitemsearchinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_fsitemsearchinfo_t)));
    *answer = {};
    // The cursor that came, handed back unchanged.
    answer->cookie.cookie.cookie_len = cursor->cookie.cookie_len;
    answer->cookie.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(cursor->cookie.cookie_len));
    std::memcpy(answer->cookie.cookie.cookie_val, cursor->cookie.cookie_val, cursor->cookie.cookie_len);
    answer->fsiteminfolist.vs_fsiteminfolist_t_len = 1;
    answer->fsiteminfolist.vs_fsiteminfolist_t_val =
        static_cast<vs_fsiteminfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_fsiteminfo_t)));
    *answer->fsiteminfolist.vs_fsiteminfolist_t_val = {};
    // Five bytes are enough because the record was zeroed just before, which leaves the name
    // terminated.
    std::memcpy(answer->fsiteminfolist.vs_fsiteminfolist_t_val->name, "again", 5);
    *out = answer;
    return S_OK;
  });
  ComPtr<shell::IEnumIDList> list;
  EXPECT_EQ(flash->EnumObjects(0, shell::SHCONTF_NONFOLDERS, list.put()), FRV_E_SEARCH_NO_END);
  EXPECT_EQ(efs().open_searches(), 0u);
}

TEST_F(CardfilesTest, ChangeSwitchFromTheRegistry) {
  namespace reg = platform::registry;
  const std::string key = std::string(reg::kRoot) + "\\Embedded File System";
  // No value: disabled; at the save 0 or 1 is stored as a number.
  frvcardfiles::EfsLoadChangesSwitch();
  // With no stored value the answer is "disabled", so a new user cannot change the file system
  // until the switch is turned deliberately.
  EXPECT_TRUE(frvcardfiles::EfsChangesDisabled());
  frvcardfiles::EfsSetChangesDisabled(false);
  frvcardfiles::EfsSaveChangesSwitch();
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, key, "ReadOnly"), 0u);
  frvcardfiles::EfsLoadChangesSwitch();
  EXPECT_FALSE(frvcardfiles::EfsChangesDisabled());
  // A string value is ignored (disabled) and overwritten as a number.
  reg::store().set_value(reg::Hive::CurrentUser, key, "ReadOnly", reg::Value::string("0"));
  // The switch was enabled just before. Loading must therefore set it to disabled, and not merely
  // leave the last value when the stored one has the wrong type.
  frvcardfiles::EfsLoadChangesSwitch();
  EXPECT_TRUE(frvcardfiles::EfsChangesDisabled());
  frvcardfiles::EfsSaveChangesSwitch();
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, key, "ReadOnly"), 1u);
}

}  // namespace
}  // namespace cardfiles_test

namespace cardfiles_test {
namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives the empty string,
// the same as an empty file, so a test for absence has to use stat instead.
std::string read_local(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CommandTest : public CardfilesTest {
 protected:
  // The base comes first because dir_ and the fake behind folder() are its work. Listing the
  // folder fills the cache in which the Efs commands look up their items by name; without it they
  // would not know "etc" or "boot.ini".
  void SetUp() override {
    CardfilesTest::SetUp();
    flash_ = folder({"flash"});
    names(flash_);
    out_ = dir_ + "/out";
    ::mkdir(out_.c_str(), 0700);
  }
  // The folder is released while the fixture it was made from is still up, hence the reverse order
  // of SetUp.
  void TearDown() override {
    flash_.reset();
    CardfilesTest::TearDown();
  }
  ComPtr<Ferovan::IFrvShellFolder> flash_;
  std::string out_;
};

TEST_F(CommandTest, CopiesATreeByteForByte) {
  ASSERT_EQ(frvcardfiles::EfsCopyItems(0, "flash", {"etc", "boot.ini"}, out_, nullptr), S_OK);
  EXPECT_EQ(read_local(out_ + "/boot.ini"), "[boot]\n");
  EXPECT_EQ(read_local(out_ + "/etc/a.txt"), "alpha");
  // The length is given because the data starts with a zero byte, at which a plain literal would
  // end.
  EXPECT_EQ(read_local(out_ + "/etc/sub/b.bin"), std::string("\0\1\2\3", 4));
  // A folder that is already there stops the copy.
  EXPECT_EQ(frvcardfiles::EfsCopyItems(0, "flash", {"etc"}, out_, nullptr), S_FALSE);
  // A name without a record is an error, unlike the folder that already exists, which ends the
  // copy with S_FALSE.
  EXPECT_EQ(frvcardfiles::EfsCopyItems(0, "flash", {"missing"}, out_, nullptr), E_FAIL);
}

TEST_F(CommandTest, NamesLeavingTheDestinationOrOverlongPathsAreRefused) {
  // The system hands out an item named "../../evil".
  vs_fsiteminfo_t evil = efs().item("/flash/boot.ini");
  // The record starts as a copy of boot.ini's. Clearing the name first keeps the remains of the
  // old one from following the new 10 bytes.
  std::memset(evil.name, 0, sizeof evil.name);
  std::memcpy(evil.name, "../../evil", 10);
  ASSERT_EQ(frvcardfiles::EfsUpdateItemInfo("flash", evil), S_OK);
  // A folder whose content reaches past the system's 256 characters.
  const std::string long_folder(120, 'd');
  // The path comes to 7 + 120 + 1 + 120 + 1 + 40 = 289 characters. The two folders alone make 248
  // and still fit, so the excess appears only at the file deep inside the tree, after the selected
  // name itself has passed.
  efs().add_file("/flash/" + long_folder + "/" + std::string(120, 'e') + "/" + std::string(40, 'f'), "far");
  flash_->InvalidateContent();
  names(flash_);
  // The new listing rebuilt the cache from the fake, which has no such item, so the record is put
  // in once more after it.
  ASSERT_EQ(frvcardfiles::EfsUpdateItemInfo("flash", evil), S_OK);
  // Two levels below out_, so that "../../evil" would land at out_ + "/evil", where the stat below
  // looks for it.
  const std::string box = out_ + "/box/in";
  ASSERT_TRUE(::mkdir((out_ + "/box").c_str(), 0700) == 0 && ::mkdir(box.c_str(), 0700) == 0);
  for (const std::string& item : {std::string("../../evil"), long_folder}) {
    SCOPED_TRACE(item);
    // boot.ini stands first and is harmless. A copy that checked each item only when its turn came
    // would have written it already, so its absence shows that the whole selection is examined
    // before the first byte goes out.
    EXPECT_EQ(frvcardfiles::EfsCopyItems(0, "flash", {"boot.ini", item}, box, nullptr), E_INVALIDARG);
  }
  struct stat st{};
  EXPECT_NE(::stat((out_ + "/evil").c_str(), &st), 0);
  EXPECT_NE(::stat((box + "/boot.ini").c_str(), &st), 0);  // nothing of the selection is written
  EXPECT_NE(::stat((box + "/" + long_folder).c_str(), &st), 0);
}

TEST_F(CommandTest, DeleteAndNewHonourTheChangeSwitch) {
  std::string made;
  ASSERT_EQ(frvcardfiles::EfsCreateNewItem(0, "flash", true, &made), S_OK);
  EXPECT_EQ(made, "New folder");
  ASSERT_EQ(frvcardfiles::EfsCreateNewItem(0, "flash", true, &made), S_OK);
  // A taken name gets a number in brackets, starting at 2.
  EXPECT_EQ(made, "New folder (2)");
  ASSERT_EQ(frvcardfiles::EfsCreateNewItem(0, "flash", false, &made), S_OK);
  EXPECT_EQ(made, "New file");
  EXPECT_TRUE(efs().has_folder("/flash/New folder (2)"));
  EXPECT_TRUE(efs().has_file("/flash/New file"));
  EXPECT_EQ(cell(flash_.get(), "New folder", 2), "File folder");

  ASSERT_EQ(frvcardfiles::EfsDeleteItems(0, "flash", {"New folder", "etc"}), S_OK);
  EXPECT_FALSE(efs().has_folder("/flash/New folder"));
  EXPECT_FALSE(efs().has_file("/flash/etc/a.txt"));
  // The order of rows after additions and removals is not part of the promise, so the names are
  // sorted before comparing. Capital letters come before small ones in byte order, which puts
  // "boot.ini" last.
  std::vector<std::string> left = names(flash_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"New file", "New folder (2)", "boot.ini"}));

  frvcardfiles::EfsSetChangesDisabled(true);
  // Emptying the fake's record of removals makes any later one visible, even if the command
  // reports failure afterwards.
  efs().removed_.clear();
  EXPECT_EQ(frvcardfiles::EfsDeleteItems(0, "flash", {"boot.ini"}), E_FAIL);
  EXPECT_EQ(frvcardfiles::EfsCreateNewItem(0, "flash", true, &made), E_FAIL);
  EXPECT_TRUE(efs().removed_.empty());
  EXPECT_TRUE(efs().has_file("/flash/boot.ini"));
}

// Both block numbers count, so the volume has hiblock - loblock + 1 blocks: 0x00FFFFFF - 0 + 1 =
// 2^24. Times 4096 that is 2^36 bytes, or 64 GB. In 32 bits the product would wrap to 0.
TEST(EfsVolume, SizeIn64Bits) {
  vs_fsvolumeinfo_t v{};
  v.hiblock = 0x00FFFFFF;
  v.blocksize = 4096;
  EXPECT_EQ(frvcardfiles::EfsVolumeBytes(v), 64ull << 30);
  // The text depends on the language set for the process, so it is fixed before the size is
  // formatted.
  platform::ui::set_language(platform::ui::Lang::En);
  EXPECT_EQ(FrvFormatByteSize(frvcardfiles::EfsVolumeBytes(v)), "64.0 GB");
}

}  // namespace
}  // namespace cardfiles_test

namespace cardfiles_test {
namespace {

class MenuTest : public CommandTest {
 protected:
  // The ids are freed before the menu is returned, so the menu must not depend on the caller's ids
  // when a command is invoked later.
  ComPtr<shell::IContextMenu> menu_of(std::vector<std::string> which) {
    std::vector<shell::LPITEMIDLIST> items;
    for (const auto& n : which) items.push_back(CEFSPidl::CreateItemId(n));
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(flash_->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()),
                                    const_cast<shell::LPCITEMIDLIST*>(items.data()), shell::IContextMenu::iid, nullptr,
                                    menu.put_void()),
              S_OK);
    for (auto* i : items) platform::com::CoTaskMemFree(i);
    return menu;
  }
  // A command is passed as a number in the verb pointer, counted from kMenuCommandBase. This goes
  // straight to InvokeCommand, so a greyed entry does not stop it and the command's own checks are
  // what is tested.
  static HRESULT invoke(shell::IContextMenu* menu, unsigned command) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - Ferovan::kMenuCommandBase));
    return menu->InvokeCommand(&info);
  }
};

TEST_F(MenuTest, EntriesByKindAndSwitch) {
  const struct {
    std::vector<std::string> items;
    bool disabled, open, remove;
  } cases[] = {{{"etc"}, false, true, true}, {{"etc", "boot.ini"}, false, false, true}, {{"boot.ini"}, true, false, false}};
  for (const auto& c : cases) {
    // The trace tells the cases apart as 10, 20 and 11: number of items times ten, plus the
    // switch.
    SCOPED_TRACE(c.items.size() * 10 + c.disabled);
    frvcardfiles::EfsSetChangesDisabled(c.disabled);
    ui::Menu menu;
    ASSERT_TRUE(SUCCEEDED(menu_of(c.items)->QueryContextMenu(menu, 0, 1, 100, 0)));
    // The menu is filled with ids from 1 on, so a command with the number id appears as 1 + id -
    // 0x8000. An entry that is absent counts as not enabled, the same as a greyed one.
    auto enabled = [&](unsigned id) {
      const ui::MenuItem* m = menu.find(1 + id - 0x8000);
      return m && !m->grayed;
    };
    // Open is offered for the single folder, but not for two items or for a file. Copy stays
    // available with changes disabled, as it only reads from the system.
    EXPECT_EQ(enabled(frvcardfiles::ID_OPEN), c.open);
    EXPECT_TRUE(enabled(frvcardfiles::ID_COPY));
    EXPECT_EQ(enabled(frvcardfiles::ID_DELETE), c.remove);
  }
  // An id can be well formed and still name nothing in the cache. The refusal then comes when the
  // menu is asked for, before any command could run.
  std::vector<shell::LPITEMIDLIST> unknown = {CEFSPidl::CreateItemId("nothing")};
  ComPtr<shell::IContextMenu> menu;
  EXPECT_EQ(flash_->GetUIObjectOf(0, 1, const_cast<shell::LPCITEMIDLIST*>(unknown.data()), shell::IContextMenu::iid,
                                  nullptr, menu.put_void()),
            E_INVALIDARG);
  platform::com::CoTaskMemFree(unknown[0]);
}

TEST_F(MenuTest, DeleteAsksAndADisabledSwitchStopsItByIdToo) {
  // The answer is queued before the call because the question is modal and is asked inside
  // InvokeCommand. "No" gives S_FALSE: nothing failed, and nothing was deleted.
  host.expect_message("delete the folder \"etc\" and its entire contents", ui::IDNO);
  EXPECT_EQ(invoke(menu_of({"etc"}).get(), frvcardfiles::ID_DELETE), S_FALSE);
  EXPECT_TRUE(efs().has_folder("/flash/etc"));
  host.expect_message("delete these 2 objects", ui::IDYES);
  EXPECT_EQ(invoke(menu_of({"etc", "boot.ini"}).get(), frvcardfiles::ID_DELETE), S_OK);
  EXPECT_FALSE(efs().has_folder("/flash/etc"));
  EXPECT_FALSE(efs().has_file("/flash/boot.ini"));
  efs().add_file("/flash/keep", "k");
  // The file was added to the fake behind the folder's back, so the cache has to be dropped and
  // read again before a menu can be made for it.
  flash_->InvalidateContent();
  names(flash_);
  frvcardfiles::EfsSetChangesDisabled(true);
  efs().removed_.clear();
  // No message is announced here: the disabled switch is meant to refuse the command before the
  // user is asked anything.
  EXPECT_EQ(invoke(menu_of({"keep"}).get(), frvcardfiles::ID_DELETE), E_FAIL);
  EXPECT_TRUE(efs().removed_.empty());
}

TEST_F(MenuTest, CopyToTheChosenFolderAndCancel) {
  // An empty optional stands for a cancelled folder choice, which ends the command with S_FALSE.
  host.expect_folder(std::nullopt);
  EXPECT_EQ(invoke(menu_of({"boot.ini"}).get(), frvcardfiles::ID_COPY), S_FALSE);
  host.expect_folder(out_);
  EXPECT_EQ(invoke(menu_of({"etc"}).get(), frvcardfiles::ID_COPY), S_OK);
  EXPECT_EQ(read_local(out_ + "/etc/sub/b.bin"), std::string("\0\1\2\3", 4));
}

TEST_F(MenuTest, NewFromTheBackgroundMenu) {
  ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(flash_->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  EXPECT_EQ(invoke(background.get(), frvcardfiles::ID_NEW_FOLDER), S_OK);
  EXPECT_EQ(invoke(background.get(), frvcardfiles::ID_NEW_FILE), S_OK);
  EXPECT_TRUE(efs().has_folder("/flash/New folder"));
  EXPECT_TRUE(efs().has_file("/flash/New file"));
  frvcardfiles::EfsSetChangesDisabled(true);
  // This is the same menu object that worked a moment ago. It has to read the switch at each
  // command and not keep the value from its creation.
  EXPECT_EQ(invoke(background.get(), frvcardfiles::ID_NEW_FOLDER), E_FAIL);
}

// New > File and New > Folder are greyed while changes are disabled, and offered again after.
TEST_F(MenuTest, TheBackgroundMenusNewCommandsAreGreyedWhileChangesAreDisabled) {
  for (bool disabled : {true, false}) {
    SCOPED_TRACE(disabled);
    frvcardfiles::EfsSetChangesDisabled(disabled);
    ComPtr<shell::IContextMenu> background;
    ASSERT_EQ(flash_->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
    ASSERT_TRUE(background) << "no menu with its success";
    ui::Menu menu;
    ASSERT_TRUE(SUCCEEDED(background->QueryContextMenu(menu, 0, 1, 100, 0)));
    for (unsigned command : {frvcardfiles::ID_NEW_FILE, frvcardfiles::ID_NEW_FOLDER}) {
      const ui::MenuItem* m = menu.find(1 + command - 0x8000);
      // The entry must be there in both turns. Disabled changes grey it and do not remove it.
      ASSERT_NE(m, nullptr) << command;
      EXPECT_EQ(m->grayed, disabled) << command;
    }
  }
}

}  // namespace
}  // namespace cardfiles_test

namespace cardfiles_test {
namespace {

// A progress sink that asks to stop once `stop_after` reports have come.
class StopSink final : public platform::com::ComObject<StopSink, IFrvProgressNotify> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv);
  }
  // A nonzero answer asks the sender to stop. With stop_after at 0 the first report already does
  // so, since 1 > 0; the default of 2^30 lets an ordinary transfer run through.
  HRESULT OnProgress(uint32_t, uint32_t) override { return ++calls > stop_after ? 1 : 0; }
  int calls = 0;
  int stop_after = 1 << 30;
};

class DropTest : public CommandTest {
 protected:
  // Writes a local file below out_ and makes the folders on its way. For "tree/deep/b.txt" the
  // loop makes "tree", then "tree/deep". The result of mkdir is not looked at, so a folder left by
  // an earlier call is simply used again. The stream is a temporary and closes before the path is
  // returned.
  std::string local(const std::string& relative, const std::string& data) {
    const std::string path = out_ + "/" + relative;
    for (size_t at = out_.size() + 1; (at = path.find('/', at)) != std::string::npos; ++at)
      ::mkdir(path.substr(0, at).c_str(), 0700);
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
};

TEST_F(DropTest, FilesAndAFolderTreeGoUpAndIntoTheCache) {
  const std::string file = local("notes.txt", "hello");
  local("tree/a.bin", std::string(3000, 'a'));
  local("tree/deep/b.txt", "b");
  // A dropped folder is named by its own path, and its last part, "tree", becomes the folder's
  // name on the system.
  ASSERT_EQ(frvcardfiles::EfsUploadItems(0, "flash", {file, out_ + "/tree"}, nullptr), S_OK);
  EXPECT_EQ(efs().file("/flash/notes.txt"), "hello");
  EXPECT_EQ(efs().file("/flash/tree/a.bin"), std::string(3000, 'a'));
  EXPECT_EQ(efs().file("/flash/tree/deep/b.txt"), "b");
  EXPECT_EQ(cell(flash_.get(), "notes.txt", 1), "5 bytes");
  EXPECT_EQ(cell(flash_.get(), "tree", 2), "File folder");
}

TEST_F(DropTest, CancelStopsTheDropAndLeavesTheItemOut) {
  const std::string first = local("first.bin", std::string(200000, 'f'));
  const std::string second = local("second.txt", "s");
  ComPtr<IFrvProgressNotify> sink;
  ASSERT_EQ(StopSink::create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void()), S_OK);
  // The cast holds because the object was created as a StopSink just above; the interface itself
  // has no such field.
  static_cast<StopSink*>(sink.get())->stop_after = 0;
  EXPECT_EQ(frvcardfiles::EfsUploadItems(0, "flash", {first, second}, sink.get()), platform::com::S_FALSE);
  EXPECT_FALSE(efs().has_file("/flash/second.txt"));
  // The interrupted item must not enter the cache, so asking for its row is an error. The second
  // file is never begun.
  HRESULT hr = S_OK;
  cell(flash_.get(), "first.bin", 0, &hr);
  EXPECT_EQ(hr, E_FAIL);
}

TEST_F(DropTest, RefusedWhileDisabledAndForPathsTheSystemCannotHold) {
  const std::string file = local("x.txt", "x");
  frvcardfiles::EfsSetChangesDisabled(true);
  EXPECT_EQ(frvcardfiles::EfsUploadItems(0, "flash", {file}, nullptr), E_FAIL);
  frvcardfiles::EfsSetChangesDisabled(false);
  // Each name is short enough alone, but "flash", 120 and 140 characters with two slashes make 5 +
  // 1 + 120 + 1 + 140 = 267, more than the 256 a path may have.
  local(std::string(120, 'p') + "/" + std::string(140, 'q'), "q");
  EXPECT_EQ(frvcardfiles::EfsUploadItems(0, "flash", {file, out_ + "/" + std::string(120, 'p')}, nullptr), E_INVALIDARG);
  EXPECT_FALSE(efs().has_file("/flash/x.txt"));  // nothing sent at all
  // Counting writes says more than the missing file: x.txt comes first in the selection, and it
  // too is held back until all paths have been checked.
  EXPECT_EQ(efs().writes(), 0u);
}

}  // namespace
}  // namespace cardfiles_test

namespace cardfiles_test {
namespace {

// The item sheet and the root page as the menu's Properties and the root's properties show them.
class SheetTest : public MenuTest {
 protected:
  // The number of fsiteminfo_set calls since the last clear_calls. Tests that prepare items
  // through the same call have to clear the count before they open the sheet.
  size_t writes() const { return const_cast<SheetTest*>(this)->server().count("fsiteminfo_set"); }
  // Only the twelve low bits are compared, so the kind of item held above them does not disturb
  // the result.
  uint32_t attr_of(const std::string& path) { return efs().item(path).attr & 0x0FFFu; }
};

TEST_F(SheetTest, OneFileIsRenamedOnceAndTheViewsHearIt) {
  // The handler runs while invoke is still inside the modal sheet. Page templates and controls
  // both use numbers from the 200s, and a control number can mean something else on another page:
  // 207 is a check box here and the device name on the volume page.
  host.expect_sheet("Properties of boot.ini", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.template_id(), 204);
    EXPECT_EQ(page.text(209), "boot.ini");
    EXPECT_EQ(page.text(206), "File");
    EXPECT_EQ(page.text(213), "flash");
    EXPECT_FALSE(page.text(215).empty()) << "the changed time in the long form with the time";
    EXPECT_TRUE(page.is_enabled(209));
    page.type(209, "start.ini");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_EQ(writes(), 1u);
    EXPECT_FALSE(sheet.apply_enabled());
    // Nothing new to write: OK writes nothing again.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(writes(), 1u);
  });
  server().clear_calls();
  EXPECT_EQ(invoke(menu_of({"boot.ini"}).get(), frvcardfiles::ID_PROPERTIES), S_OK);
  // Nothing left over proves that the sheet was really opened. Otherwise the checks inside the
  // handler would be skipped without notice.
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(efs().has_file("/flash/start.ini"));
  EXPECT_FALSE(efs().has_file("/flash/boot.ini"));
  // The listing uses the flags of the first one and still shows the new name, so the rename
  // reached the cache as well as the system.
  EXPECT_EQ(names(flash_), (std::vector<std::string>{"etc", "start.ini"}));
}

TEST_F(SheetTest, MixedBitsStayUntilClickedThenApplyToEveryItem) {
  // A folder and two files with different bits.
  efs().add_file("/flash/two.bin", "22");
  vs_fsiteminfo_t* out = nullptr;
  // Writes straight to the system, past the folder's cache. The bits in 0xF000 are kept, and the
  // returned record is the caller's to free.
  auto set = [&](const char* path, uint32_t bits) {
    vs_fsiteminfo_t rec = efs().item(path);
    rec.attr = (rec.attr & 0xF000u) | bits;
    ASSERT_EQ(server().fsiteminfo_set(path, &rec, &out), S_OK);
    platform::com::CoTaskMemFree(out);
  };
  set("/flash/boot.ini", 0x100 | 0x001);
  set("/flash/two.bin", 0x100);
  set("/flash/etc", 0x100 | 0x080);
  // The cache still holds the bits from before the direct writes, and the sheet would show those.
  // The call count is then cleared so that the preparation is not taken for the sheet's work.
  flash_->InvalidateContent();
  names(flash_);
  server().clear_calls();
  host.expect_sheet("Properties of etc, ...", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.template_id(), 205);
    EXPECT_EQ(page.text(209), "1 file folder(s), 2 file(s)");
    EXPECT_EQ(page.text(206), "Multiple types");
    EXPECT_EQ(page.text(215), "");
    // Check state 1 means set on all items, 0 on none, 2 on some. 0x100 is on all three, 0x080
    // only on etc, and 0x001 only on boot.ini.
    EXPECT_EQ(page.check_state(201), 1) << "user read set on all";
    EXPECT_EQ(page.check_state(204), 2) << "user write mixed";
    EXPECT_EQ(page.check_state(212), 2) << "all users execute mixed";
    EXPECT_EQ(page.check_state(202), 0);
    // The mixed write box clicked once becomes definite; execute stays mixed.
    page.click(204);
    EXPECT_NE(page.check_state(204), 2);
    // Whether the first click on a mixed box sets or clears it is left open. A second click is
    // made only if it cleared the box, so that write ends up set either way.
    if (page.check_state(204) == 0) page.click(204);
    EXPECT_EQ(page.check_state(204), 1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu_of({"etc", "boot.ini", "two.bin"}).get(), frvcardfiles::ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(attr_of("/flash/etc"), 0x180u);
  // A box left mixed is no instruction, so each item keeps its own bit: boot.ini goes from 0x101
  // to 0x181, two.bin from 0x100 to 0x180.
  EXPECT_EQ(attr_of("/flash/boot.ini"), 0x181u) << "its execute bit kept";
  EXPECT_EQ(attr_of("/flash/two.bin"), 0x180u);
  EXPECT_EQ(writes(), 2u) << "etc had both bits already";
  EXPECT_TRUE(efs().has_folder("/flash/etc")) << "several items are never renamed";
}

TEST_F(SheetTest, DisabledChangesLockThePageAndAnEmptiedNameIsNotWritten) {
  frvcardfiles::EfsSetChangesDisabled(true);
  host.expect_sheet("Properties of etc", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(206), "File folder");
    EXPECT_FALSE(page.is_enabled(209));
    // The nine access boxes, three rights for each of three groups of users, are locked along with
    // the name.
    for (int box : {201, 204, 210, 202, 205, 211, 203, 207, 212}) EXPECT_FALSE(page.is_enabled(box)) << box;
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(menu_of({"etc"}).get(), frvcardfiles::ID_PROPERTIES), S_OK);
  frvcardfiles::EfsSetChangesDisabled(false);
  server().clear_calls();
  host.expect_sheet("Properties of etc", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    // The empty name and a real change are sent together. One write goes out, for the bit behind
    // box 207, and the folder keeps its name.
    page.type(209, "");
    page.click(207);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(menu_of({"etc"}).get(), frvcardfiles::ID_PROPERTIES), S_OK);
  EXPECT_TRUE(efs().has_folder("/flash/etc"));
  EXPECT_EQ(attr_of("/flash/etc") & 0x002u, 0x002u);
  EXPECT_EQ(writes(), 1u);
}

TEST_F(SheetTest, ARefusedRenameIsShownAndKeepsThePageOpen) {
  host.expect_sheet("Properties of boot.ini", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(209, "etc");  // a name the folder holds already
    // The message is announced inside the handler because it appears while OK is being pressed,
    // with the sheet still open.
    host.expect_message("", ui::IDOK);
    // A refused write makes OK return false and leaves the page marked as modified, so the user's
    // input is not lost and can be corrected or cancelled.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(menu_of({"boot.ini"}).get(), frvcardfiles::ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(efs().has_file("/flash/boot.ini"));
}

TEST_F(SheetTest, AVolumeShowsItsPage) {
  // This is a reference into the fake, so the values are set before names(root) reads the volume
  // into the cache.
  vs_fsvolumeinfo_t& v = efs().volume("/flash");
  v.loblock = 0;
  v.hiblock = 99;
  v.blocksize = 512;
  v.freeblocks = 10;
  v.unit = 3;
  v.access = 0x1F;
  v.bspdevice = static_cast<vs_bool_t>(1);
  std::memcpy(v.devicename, "nand0", 5);
  auto root = folder();
  names(root);
  shell::LPITEMIDLIST item = CEFSPidl::CreateItemId("flash");
  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(root->GetUIObjectOf(0, 1, const_cast<shell::LPCITEMIDLIST*>(&item), shell::IContextMenu::iid, nullptr,
                                menu.put_void()),
            S_OK);
  platform::com::CoTaskMemFree(item);
  host.expect_sheet("Properties of flash", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.template_id(), 207);
    EXPECT_EQ(page.text(209), "/flash");
    EXPECT_EQ(page.text(213), "Data medium");
    EXPECT_EQ(page.text(207), "nand0");
    EXPECT_EQ(page.text(210), "3");
    EXPECT_EQ(page.text(211), "rw / random / removable / formatted");
    EXPECT_EQ(page.text(219), "BSP");
    // Blocks 0 to 99 are 100 blocks of 512 bytes, 51200 in all; the 10 free ones make 5120.
    EXPECT_EQ(page.text(220), FrvFormatByteSize(51200) + " (51200 bytes)");
    EXPECT_EQ(page.text(221), FrvFormatByteSize(5120) + " (5120 bytes)");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(menu.get(), frvcardfiles::ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // With no bit set each part of the text takes its other wording. The 0x1F above has the five low
  // bits set: read, write, random, removable and formatted.
  EXPECT_EQ(frvcardfiles::EfsAccessText(0), "-- / sequential / fixed / unformatted");
}

TEST_F(SheetTest, TheRootPageSetsTheSwitchForTheWholeProcess) {
  frvcardfiles::EfsSetChangesDisabled(true);
  ComPtr<shell::IShellPropSheetExt> extension;
  ASSERT_EQ(frvcardfiles::CreateEfsPropertySheet(nullptr, shell::IShellPropSheetExt::iid, extension.put_void()), S_OK);
  std::vector<ui::PageHandle> pages;
  // The extension hands each page to the callback, which takes the handle over and answers true to
  // accept it. The test then plays the host and puts the page into a sheet of its own.
  ASSERT_EQ(extension->AddPages(
                [&](ui::PageHandle p) {
                  pages.push_back(std::move(p));
                  return true;
                },
                0),
            S_OK);
  ASSERT_EQ(pages.size(), 1u);
  host.expect_sheet("File system", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.template_id(), 206);
    EXPECT_EQ(page.check_state(218), 1);
    // The box is checked while changes are disabled, so one click and OK enable them.
    page.click(218);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  {
    ui::PropertySheet sheet("File system");
    sheet.add_page(pages.front());
    sheet.do_modal(0);
  }
  EXPECT_FALSE(frvcardfiles::EfsChangesDisabled());
  // Every folder accepts changes again at once.
  host.expect_message("delete \"boot.ini\"", ui::IDYES);
  // flash_ was opened while the switch still had another value. The command works without
  // reopening it because the switch is one for the process and no folder keeps a copy.
  EXPECT_EQ(invoke(menu_of({"boot.ini"}).get(), frvcardfiles::ID_DELETE), S_OK);
  pages.clear();
  EXPECT_EQ(extension->ReplacePage(0, nullptr, 0), E_NOTIMPL);
}

}  // namespace
}  // namespace cardfiles_test

namespace cardfiles_test {
namespace {

// Dragging items out (the data object) and files in (the drop target of a folder item).
class TransferTest : public DropTest {
 protected:
  ComPtr<shell::IDataObject> dragged(std::vector<std::string> which) {
    std::vector<shell::LPITEMIDLIST> items;
    for (const auto& n : which) items.push_back(CEFSPidl::CreateItemId(n));
    ComPtr<shell::IDataObject> data;
    EXPECT_EQ(flash_->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()),
                                    const_cast<shell::LPCITEMIDLIST*>(items.data()), shell::IDataObject::iid, nullptr,
                                    data.put_void()),
              S_OK);
    for (auto* i : items) platform::com::CoTaskMemFree(i);
    return data;
  }
  // An index of -1 stands for the whole of the data. FileContents needs a real index, that of the
  // file in the descriptor list.
  static shell::FORMATETC format(const char* name, platform::com::DWORD tymed, int32_t index = -1) {
    shell::FORMATETC f;
    f.cfFormat = shell::RegisterClipboardFormat(name);
    f.tymed = tymed;
    f.lindex = index;
    return f;
  }
  // The descriptors the data object hands out: (name, flags).
  static std::vector<std::pair<std::string, uint32_t>> group(shell::IDataObject* data) {
    shell::FORMATETC f = format("FileGroupDescriptor", shell::TYMED_HGLOBAL);
    shell::STGMEDIUM m;
    EXPECT_EQ(data->GetData(&f, &m), S_OK);
    std::vector<std::pair<std::string, uint32_t>> out;
    // The block holds a four-byte count followed directly by the descriptors. Number i starts at 4
    // + i * sizeof d, and memcpy reads it without relying on its alignment.
    const auto* bytes = static_cast<const uint8_t*>(shell::GlobalLock(m.hGlobal));
    uint32_t n = 0;
    std::memcpy(&n, bytes, 4);
    for (uint32_t i = 0; i < n; ++i) {
      FILEDESCRIPTORA d;
      std::memcpy(&d, bytes + 4 + i * sizeof d, sizeof d);
      // Other flags a descriptor may carry are masked out, so the expected lists depend only on
      // these two bits.
      out.emplace_back(d.cFileName, d.dwFlags & (0x4000u | FD_ATTRIBUTES));
    }
    shell::GlobalUnlock(m.hGlobal);
    shell::ReleaseStgMedium(&m);
    return out;
  }
  static std::string contents(shell::IDataObject* data, int index, HRESULT* result = nullptr) {
    shell::FORMATETC f = format("FileContents", shell::TYMED_ISTREAM, index);
    shell::STGMEDIUM m;
    const HRESULT hr = data->GetData(&f, &m);
    // The medium is read and released only after success; on failure nothing was put into it.
    if (result) *result = hr;
    if (hr != S_OK) return {};
    std::string out;
    char buffer[64];
    platform::com::ULONG got = 0;
    while (m.pstm->Read(buffer, sizeof buffer, &got) == S_OK && got) out.append(buffer, got);
    shell::ReleaseStgMedium(&m);
    return out;
  }
};

TEST_F(TransferTest, DraggedItemsAreDescribedOnceAndStreamedFromTheSystem) {
  ComPtr<shell::IDataObject> data = dragged({"etc", "boot.ini"});
  HRESULT hr = S_OK;
  contents(data.get(), 0, &hr);
  // Contents are asked for by position in the descriptor list. Until that list has been fetched
  // once, no index means anything, not even 0.
  EXPECT_EQ(hr, E_INVALIDARG) << "contents before the list";
  const auto list = group(data.get());
  // Each dragged item is followed by what is below it, folders before files, so that a receiver
  // can make a folder before filling it. 0x4000 marks the items that were dragged themselves,
  // FD_ATTRIBUTES the folders; etc is both and has 0x4004.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"etc", 0x4004}, {"etc/sub", FD_ATTRIBUTES}, {"etc/a.txt", 0}, {"etc/sub/b.bin", 0}, {"boot.ini", 0x4000}};
  EXPECT_EQ(list, expected);
  server().clear_calls();
  EXPECT_EQ(group(data.get()), expected);
  EXPECT_EQ(server().count("fsitemsearch_begin"), 0u) << "the list is kept";
  EXPECT_EQ(contents(data.get(), 3), std::string("\0\1\2\3", 4));
  EXPECT_EQ(contents(data.get(), 4), "[boot]\n");
  // 0 and 1 are the folders etc and etc/sub, which have no contents. 5 is one past the last entry
  // and -1 lies before the first.
  for (int folder_or_outside : {0, 1, 5, -1}) {
    contents(data.get(), folder_or_outside, &hr);
    EXPECT_EQ(hr, E_INVALIDARG) << folder_or_outside;
  }

  // A known format in the wrong medium gives DV_E_TYMED, since contents come only as a stream. A
  // format not offered gives DV_E_FORMATETC.
  shell::FORMATETC f = format("FileContents", shell::TYMED_HGLOBAL);
  EXPECT_EQ(data->QueryGetData(&f), shell::DV_E_TYMED);
  f = format("FileGroupDescriptor", shell::TYMED_HGLOBAL);
  EXPECT_EQ(data->QueryGetData(&f), S_OK);
  f.cfFormat = shell::CF_HDROP;
  EXPECT_EQ(data->QueryGetData(&f), shell::DV_E_FORMATETC);
  f = format("SomethingElse", shell::TYMED_HGLOBAL);
  shell::STGMEDIUM m;
  EXPECT_EQ(data->GetData(&f, &m), E_INVALIDARG);
  shell::IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(shell::DATADIR_SET, &formats), E_NOTIMPL);
  ASSERT_EQ(data->EnumFormatEtc(shell::DATADIR_GET, &formats), S_OK);
  shell::FORMATETC offered[3];
  platform::com::ULONG got = 0;
  // Three are asked for and two exist, so the answer is S_FALSE with the count set to 2.
  EXPECT_EQ(formats->Next(3, offered, &got), platform::com::S_FALSE);
  EXPECT_EQ(got, 2u);
  formats->Release();
}

TEST_F(TransferTest, ANameLeavingTheReceivingFolderIsRefused) {
  efs().add_file("/flash/etc/..\\..\\evil", "e");  // a name that is a path elsewhere
  efs().add_folder("/flash/dots");
  efs().add_file("/flash/dots/x", "x");
  ComPtr<shell::IDataObject> data = dragged({"etc"});
  shell::FORMATETC f = format("FileGroupDescriptor", shell::TYMED_HGLOBAL);
  shell::STGMEDIUM m;
  // To the system the backslashes are part of one plain name, but a receiver that treats them as
  // separators would climb out of its folder. One such name below the dragged folder refuses the
  // whole list.
  EXPECT_EQ(data->GetData(&f, &m), E_INVALIDARG);
}

TEST_F(TransferTest, FilesDroppedOnAFolderItemGoUpAndAreAnnounced) {
  const std::string one = local("one.txt", "1"), two = local("two.bin", "22");
  shell::LPITEMIDLIST item = CEFSPidl::CreateItemId("etc");
  ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(flash_->GetUIObjectOf(0, 1, const_cast<shell::LPCITEMIDLIST*>(&item), shell::IDropTarget::iid, nullptr,
                                  target.put_void()),
            S_OK);
  platform::com::CoTaskMemFree(item);
  // A file's item is no drop target: what is let go on its row goes to the folder shown.
  shell::LPITEMIDLIST file = CEFSPidl::CreateItemId("boot.ini");
  ComPtr<shell::IDropTarget> none;
  EXPECT_EQ(flash_->GetUIObjectOf(0, 1, const_cast<shell::LPCITEMIDLIST*>(&file), shell::IDropTarget::iid, nullptr,
                                  none.put_void()),
            platform::com::E_NOINTERFACE);
  EXPECT_FALSE(none);
  platform::com::CoTaskMemFree(file);
  ComPtr<shell::IDataObject> files;
  FileListData::create_instance(nullptr, shell::IDataObject::iid, files.put_void(), std::vector<std::string>{one, two});
  const shell::POINTL at{};
  // Without keys a drag copies and with Shift it moves. Shift with Control asks for something not
  // offered here and gets no effect, as does every drag while changes are disabled.
  const struct {
    bool disabled;
    platform::com::DWORD keys, effect;
  } drags[] = {{false, 0, shell::DROPEFFECT_COPY},
               {false, shell::MK_SHIFT, shell::DROPEFFECT_MOVE},
               {false, shell::MK_SHIFT | shell::MK_CONTROL, shell::DROPEFFECT_NONE},
               {true, 0, shell::DROPEFFECT_NONE}};
  for (const auto& d : drags) {
    frvcardfiles::EfsSetChangesDisabled(d.disabled);
    // The effect goes in as what the source allows and comes back as what would happen, so it has
    // to be set afresh for each drag.
    platform::com::DWORD effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(files.get(), d.keys, at, &effect), S_OK);
    EXPECT_EQ(effect, d.effect) << d.keys << d.disabled;
    EXPECT_EQ(target->DragLeave(), S_OK);
  }
  platform::com::DWORD effect = shell::DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(files.get(), 0, at, &effect), S_OK);
  // The last case of the table left the switch disabled. Drop checks it again itself, since a
  // caller can let go without heeding the effect from DragEnter.
  EXPECT_EQ(target->Drop(files.get(), 0, at, &effect), E_FAIL) << "changes disabled";
  EXPECT_FALSE(efs().has_file("/flash/etc/one.txt"));

  frvcardfiles::EfsSetChangesDisabled(false);
  auto etc = folder({"flash", "etc"});
  // The receiving folder is listed before the drop so that its cache exists. The new files must
  // then be added to it, which the last checks of the test confirm without a search.
  names(etc);
  effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragEnter(files.get(), shell::MK_SHIFT, at, &effect), S_OK);
  host.expect_progress("Copy...");
  EXPECT_EQ(target->Drop(files.get(), shell::MK_SHIFT, at, &effect), S_OK);
  EXPECT_EQ(effect, shell::DROPEFFECT_MOVE);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(efs().file("/flash/etc/one.txt"), "1");
  EXPECT_EQ(efs().file("/flash/etc/two.bin"), "22");
  EXPECT_TRUE(std::ifstream(one).good()) << "a move is carried out as a copy";
  // The folder's cache has them without a new listing.
  server().clear_calls();
  EXPECT_EQ(cell(etc.get(), "two.bin", 1), "2 bytes");
  EXPECT_EQ(server().count("fsitemsearch_begin"), 0u);
}

}  // namespace
}  // namespace cardfiles_test

namespace cardfiles_test {
namespace {

// A file gets the folder's icon too. The negative index is a resource id, by the Windows
// convention that a positive one would count positions in the file. GIL_OPENICON selects the open
// variant for either item.
TEST_F(MenuTest, OneIconLocationForEveryKindOfItem) {
  for (const char* name : {"etc", "boot.ini"}) {
    shell::LPITEMIDLIST item = CEFSPidl::CreateItemId(name);
    ComPtr<shell::IExtractIconA> icon;
    ASSERT_EQ(flash_->GetUIObjectOf(0, 1, const_cast<shell::LPCITEMIDLIST*>(&item), shell::IExtractIconA::iid, nullptr,
                                    icon.put_void()),
              S_OK);
    platform::com::CoTaskMemFree(item);
    char file[512] = {};
    // Both outputs start with values the call has to replace, so an index left untouched would be
    // noticed.
    int32_t index = 0;
    uint32_t flags = 1;
    ASSERT_EQ(icon->GetIconLocation(0, file, sizeof file, &index, &flags), S_OK);
    EXPECT_EQ(index, -frvcardfiles::IDI_FOLDER) << name;
    ASSERT_EQ(icon->GetIconLocation(shell::GIL_OPENICON, file, sizeof file, &index, &flags), S_OK);
    EXPECT_EQ(index, -frvcardfiles::IDI_FOLDER_OPEN);
  }
}

}  // namespace
}  // namespace cardfiles_test
