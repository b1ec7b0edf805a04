// Dragging systems and groups between groups: the block the data object serves, the checks a
// dropped block must pass, and the moves a drop makes in the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ferovan/data_transfer.h"
#include "ferovan/folder_interfaces.h"
#include "platform/shell/constants.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/notify.h"
#include "root_fixture.h"

namespace frvtop_test {
namespace {

namespace shell = platform::shell;
using shell::DROPEFFECT_MOVE;
using shell::DROPEFFECT_NONE;
using shell::FORMATETC;
using shell::HWND;
using shell::LPARAM;
using shell::STGMEDIUM;

// Passes data objects through the folder's drop targets and reads the outcome from a fake store
// that counts its saves. block_of and BytesDataObject are the two ends of the private format: one
// copies out the bytes a data object serves, the other serves chosen bytes back, so a good block
// can be taken, damaged and dropped again. TransferTest supplies the groups and the drop helper,
// which calls DragEnter and then Drop. The last test stands apart and checks where feature items
// get their icons.
constexpr HRESULT E_INVALIDARG = platform::com::E_INVALIDARG;

// Copies the bytes out before the memory is unlocked and released, so the result stays valid
// without the medium. A medium of another type gives an empty vector.
std::vector<uint8_t> block_of(shell::IDataObject* data) {
  FORMATETC format;
  format.cfFormat = Ferovan::SystemGroupDataFormat();
  STGMEDIUM medium;
  EXPECT_EQ(data->GetData(&format, &medium), S_OK);
  std::vector<uint8_t> out;
  if (medium.tymed != shell::TYMED_HGLOBAL) return out;
  const auto* bytes = static_cast<const uint8_t*>(shell::GlobalLock(medium.hGlobal));
  // The length is what GlobalSize reports; the exact size check in the first test rests on it.
  out.assign(bytes, bytes + shell::GlobalSize(medium.hGlobal));
  shell::GlobalUnlock(medium.hGlobal);
  shell::ReleaseStgMedium(&medium);
  return out;
}

// A data object that serves fixed bytes in the private format.
class BytesDataObject final : public platform::com::ComObject<BytesDataObject, shell::IDataObject> {
 public:
  explicit BytesDataObject(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IDataObject>(this)}, riid, ppv);
  }
  // Pays no heed to the format asked for, and each call allocates a new block for the caller to
  // release.
  HRESULT GetData(FORMATETC*, STGMEDIUM* medium) override {
    medium->tymed = shell::TYMED_HGLOBAL;
    medium->hGlobal = shell::GlobalAlloc(shell::GMEM_MOVEABLE, bytes_.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes_.empty()) std::memcpy(shell::GlobalLock(medium->hGlobal), bytes_.data(), bytes_.size());
    shell::GlobalUnlock(medium->hGlobal);
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return platform::com::E_NOTIMPL; }
  // Only the format number counts here, so a drop target that asks first is told yes and goes on
  // to fetch the bytes.
  HRESULT QueryGetData(FORMATETC* f) override {
    return f->cfFormat == Ferovan::SystemGroupDataFormat() ? S_OK : shell::DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return platform::com::E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, platform::com::BOOL) override { return platform::com::E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, shell::IEnumFORMATETC**) override { return platform::com::E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, shell::IAdviseSink*, DWORD*) override { return platform::com::E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return platform::com::E_NOTIMPL; }
  HRESULT EnumDAdvise(shell::IEnumSTATDATA**) override { return platform::com::E_NOTIMPL; }

 private:
  std::vector<uint8_t> bytes_;
};

// Starts from "Desk" at the top level, the group "Sales" beside it and "Sales north" inside
// "Sales". The nesting is what the test of a group dropped into its own child needs.
class TransferTest : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    desk_ = add_system(1, u"Desk", true);
    store_->add_group(test_id(10), u"Sales");
    store_->add_group(test_id(11), u"Sales north", test_id(10));
    desktop_ = make_fake<FakeDesktop>(root_.get());
    shell::set_desktop_folder(desktop_.get());
  }
  void TearDown() override {
    // The shell's desktop folder is cleared before the fixture gives up its reference, so the
    // shell is not left with a folder that has gone.
    shell::set_desktop_folder(nullptr);
    desktop_ = nullptr;
    desk_ = nullptr;
    RootTest::TearDown();
  }
  // The pointers are borrowed: the caller's lists must live until GetUIObjectOf returns.
  ComPtr<shell::IDataObject> data_of(std::vector<LPCITEMIDLIST> items) {
    ComPtr<shell::IDataObject> data;
    EXPECT_EQ(root_->GetUIObjectOf(0, static_cast<ULONG>(items.size()), items.data(), shell::IDataObject::iid, nullptr,
                                   data.put_void()),
              S_OK);
    return data;
  }
  // Asked of the root folder even for a nested group such as "Sales north", because the group's
  // item carries its id.
  ComPtr<shell::IDropTarget> target_of(const List& group) {
    ComPtr<shell::IDropTarget> target;
    LPCITEMIDLIST items[] = {group.get()};
    EXPECT_EQ(root_->GetUIObjectOf(0, 1, items, shell::IDropTarget::iid, nullptr, target.put_void()), S_OK);
    return target;
  }
  // DragEnter and Drop with `keys`; the drop's result and final effect.
  static HRESULT drop(shell::IDropTarget* target, shell::IDataObject* data, DWORD keys = 0,
                      DWORD* effect_out = nullptr) {
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(data, keys, {}, &effect), S_OK);
    // DragEnter may have lowered the effect, so it is set again. A DROPEFFECT_NONE seen after Drop
    // was therefore put there by Drop itself.
    effect = DROPEFFECT_MOVE;
    HRESULT hr = target->Drop(data, keys, {}, &effect);
    if (effect_out) *effect_out = effect;
    return hr;
  }

  ComPtr<FakeSystem> desk_;
  ComPtr<FakeDesktop> desktop_;
};

TEST_F(TransferTest, TheDataObjectServesTheFolderAndItemsInOneBlock) {
  auto desk = system_item(test_id(1)), sales = group_item(test_id(10));
  auto data = data_of({desk.get(), sales.get()});
  const std::vector<uint8_t> bytes = block_of(data.get());
  // n = 3 lists; the folder list right after the header.
  ASSERT_GE(bytes.size(), 16u);
  uint32_t n, first;
  // The count stands at offset 0 and one offset per list follows, the folder's first. Three lists
  // give a header of 4 + 3 * 4 = 16 bytes, which is where the folder list must begin.
  std::memcpy(&n, bytes.data(), 4);
  std::memcpy(&first, bytes.data() + 4, 4);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(first, 16u);
  // Exactly the header and the lists: folder (its item + terminator), two items (24 + 2 each).
  EXPECT_EQ(bytes.size(), 16u + platform::shell::idlist_size(own_.get()) + 2 * 26u);

  auto block = Ferovan::ParseSystemGroupBlock(bytes.data(), bytes.size());
  ASSERT_TRUE(block);
  EXPECT_TRUE(Ferovan::CPidl(block->folder).IsEqual(own_.get()));
  // The count in the block includes the folder, so 3 lists give 2 items, in the order they were
  // passed in.
  ASSERT_EQ(block->items.size(), 2u);
  EXPECT_TRUE(Ferovan::CPidl(block->items[1]).IsEqual(sales.get()));

  FORMATETC format;
  format.cfFormat = 15;  // CF_HDROP
  EXPECT_EQ(data->QueryGetData(&format), shell::DV_E_FORMATETC);
  format.cfFormat = Ferovan::SystemGroupDataFormat();
  format.tymed = shell::TYMED_ISTREAM;
  // The right format on the wrong medium gets its own error code, distinct from that of an unknown
  // format above.
  EXPECT_EQ(data->QueryGetData(&format), shell::DV_E_TYMED);
  format.tymed = shell::TYMED_HGLOBAL;
  EXPECT_EQ(data->QueryGetData(&format), S_OK);
}

TEST_F(TransferTest, ADropIntoTheGroupItCameFromChangesNothing) {
  auto desk = system_item(test_id(1));
  auto data = data_of({desk.get()});
  ComPtr<shell::IDropTarget> here;
  // The view object's target stands for the folder itself, here the top level, where "Desk"
  // already is.
  ASSERT_EQ(root_->CreateViewObject(0, shell::IDropTarget::iid, here.put_void()), S_OK);
  // S_FALSE is a success code that says nothing was done, so there is no save either.
  EXPECT_EQ(drop(here.get(), data.get()), S_FALSE);
  EXPECT_EQ(store_->saves, 0);
  EXPECT_EQ(desk_->parent, GUID{});
}

TEST_F(TransferTest, MovesSystemsAndGroupsButNoGroupIntoItself) {
  auto desk = system_item(test_id(1)), sales = group_item(test_id(10)), north = group_item(test_id(11));
  auto target = target_of(north);
  std::vector<std::string> changes;
  // The listener writes to a local vector by reference and must be removed before the test
  // returns.
  uint32_t cookie = shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) {
    changes.push_back(event == static_cast<int32_t>(shell::SHCNE_RMDIR)   ? "rmdir"
                      : event == static_cast<int32_t>(shell::SHCNE_MKDIR) ? "mkdir"
                                                                          : "other");
  });
  // "Sales" holds the target "Sales north": it stays; the system moves.
  DWORD effect = 0;
  // "Sales" comes first on purpose: skipping it must not stop the system after it from moving.
  EXPECT_EQ(drop(target.get(), data_of({sales.get(), desk.get()}).get(), 0, &effect), S_OK);
  shell::remove_change_listener(cookie);
  // The effect is a move although only one of the two items moved.
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(desk_->parent, test_id(11));
  EXPECT_EQ(store_->groups[guid_to_string(test_id(10))].parent, GUID{});
  EXPECT_EQ(store_->saves, 1);
  // The system is announced as a folder that leaves one place and appears in another, in that
  // order. The skipped group announces nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"rmdir", "mkdir"}));
}

TEST_F(TransferTest, HoldingCtrlOffersNoDrop) {
  auto desk = system_item(test_id(1)), sales = group_item(test_id(10));
  auto target = target_of(sales);
  DWORD effect = DROPEFFECT_MOVE;
  // The control key turns the move down at the drop too, even though the helper offers
  // DROPEFFECT_MOVE again just before it.
  EXPECT_EQ(drop(target.get(), data_of({desk.get()}).get(), shell::MK_CONTROL, &effect), platform::com::E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(store_->saves, 0);
}

TEST_F(TransferTest, ADamagedBlockIsRefusedWithoutMovingAnything) {
  auto desk = system_item(test_id(1)), sales = group_item(test_id(10));
  const std::vector<uint8_t> good = block_of(data_of({desk.get()}).get());
  // The untouched block must parse, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(Ferovan::ParseSystemGroupBlock(good.data(), good.size()));
  const size_t item_offset = good.size() - 26;  // the one item list comes last

  // Overwrites four bytes in a copy of the good block. Offset 0 is the count, 4 the folder's
  // offset and 8 that of the first item.
  auto patched = [&](size_t at, uint32_t value) {
    auto b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  auto truncated = [&](size_t by) { return std::vector<uint8_t>(good.begin(), good.end() - static_cast<long>(by)); };
  std::vector<uint8_t> two_items = good;  // the item list holding two items
  {
    // Cuts the two-byte terminator, repeats the 24-byte item and ends the list again, so the block
    // grows by 24 bytes and stays well formed except for the second item.
    two_items.resize(good.size() - 2);
    two_items.insert(two_items.end(), good.begin() + static_cast<long>(item_offset),
                     good.begin() + static_cast<long>(item_offset) + 24);
    two_items.push_back(0);
    two_items.push_back(0);
  }
  std::vector<uint8_t> foreign = good;  // an item of another folder's format
  // Offset 2 skips the item's two-byte size and hits its first data byte, so the sizes stay right
  // and only the content is foreign.
  foreign[item_offset + 2] = 'X';

  // With one item there are two lists and the header is 4 + 2 * 4 = 12 bytes, so a folder offset
  // of 16 is wrong here though right for three lists. The count 0x40000000 times 4 is 2^32, which
  // becomes 0 in 32 bits, so a size check done in 32 bits would let it through.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"no lists", patched(0, 0)},
      {"more lists than the block holds", patched(0, 0x40000000)},
      {"folder list not after the header", patched(4, 16)},
      {"item offset past the end", patched(8, static_cast<uint32_t>(good.size()))},
      {"item offset inside the header", patched(8, 4)},
      {"item without terminator", truncated(1)},
      {"item cut short", truncated(10)},
      {"item list of two items", two_items},
      {"foreign item", foreign},
  };
  auto target = target_of(sales);
  for (const Case& c : cases) {
    // The foreign item leaves every size and offset intact, so nothing is asked of the parser
    // here; the drop must still refuse it.
    if (c.what != std::string("foreign item")) {
      EXPECT_FALSE(Ferovan::ParseSystemGroupBlock(c.bytes.data(), c.bytes.size())) << c.what;
    }
    auto data = make_fake<BytesDataObject>(c.bytes);
    // The helper expects DragEnter to succeed even for damaged bytes, so the content is judged
    // only at the drop. One target serves all the cases, and a refusal must not spoil it for the
    // next.
    EXPECT_EQ(drop(target.get(), data.get()), E_INVALIDARG) << c.what;
  }
  EXPECT_EQ(store_->saves, 0);
  EXPECT_EQ(desk_->parent, GUID{});
}

}  // namespace
}  // namespace frvtop_test

namespace frvtop_test {
namespace {

// Icon locations of feature-folder items: the class's registered icon, else the module's own.
TEST_F(RootTest, IconLocationsComeFromTheClassElseFromTheModule) {
  namespace reg = platform::registry;
  // One class has both icon values, one has a value without an index, and one has no key at all.
  const CLSID with_icon = test_id(50), without_comma = test_id(51), without_key = test_id(52);
  auto key = [](const CLSID& c, const char* sub) {
    return "CLSID\\" + platform::com::guid_to_lower_string(c) + "\\" + sub;
  };
  reg::store().set_value(reg::Hive::ClassesRoot, key(with_icon, "DefaultIcon"), "",
                         reg::Value::string("feature.png,3"));
  reg::store().set_value(reg::Hive::ClassesRoot, key(with_icon, "OpenFolderIcon"), "",
                         reg::Value::string("feature_open.png,-7"));
  reg::store().set_value(reg::Hive::ClassesRoot, key(without_comma, "DefaultIcon"), "",
                         reg::Value::string("feature.png"));

  // For a file's icons an index of 0 or more counts positions, while a negative one names a
  // resource id. The module's own icons are therefore expected as -212 and -213.
  struct Case {
    const char* what;
    CLSID clsid;
    uint32_t flags;
    bool module_file;
    int32_t index;
  } cases[] = {
      {"registered icon", with_icon, 0, false, 3},
      {"registered open icon", with_icon, platform::shell::GIL_OPENICON, false, -7},
      {"value without a comma", without_comma, 0, true, -212},
      {"no icon key", without_key, platform::shell::GIL_OPENICON, true, -213},
      {"no class", GUID{}, 0, true, -212},
  };
  for (const Case& c : cases) {
    ComPtr<platform::shell::IExtractIconA> icon;
    // 212 and 213 are the ids to fall back on, the second when the open icon is asked for.
    ASSERT_EQ(Ferovan::CreateExtractIcon(c.clsid, 212, 213, platform::shell::IExtractIconA::iid, icon.put_void()),
              S_OK);
    char file[256] = "";
    int32_t index = 0;
    // Starts at 9 so that the 0 checked below must have been written by the call.
    uint32_t out_flags = 9;
    ASSERT_EQ(icon->GetIconLocation(c.flags, file, sizeof file, &index, &out_flags), S_OK) << c.what;
    EXPECT_EQ(index, c.index) << c.what;
    EXPECT_EQ(out_flags, 0u) << c.what;
    const std::string name = file;
    if (c.module_file) {
      // The module's file name depends on the build, so the test only rules out the registered
      // one.
      EXPECT_EQ(name.find("feature"), std::string::npos) << c.what << ": " << name;
    } else {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(name.rfind("feature", 0), 0u) << c.what << ": " << name;
    }
  }
  // A buffer too small for the name is filled and terminated, not overrun.
  ComPtr<platform::shell::IExtractIconA> icon;
  ASSERT_EQ(Ferovan::CreateExtractIcon(with_icon, 212, 213, platform::shell::IExtractIconA::iid, icon.put_void()),
            S_OK);
  // Five bytes leave room for four characters and the closing zero, so "feature.png" becomes
  // "feat", and the call still succeeds.
  char small[5];
  int32_t index = 0;
  uint32_t out_flags = 0;
  ASSERT_EQ(icon->GetIconLocation(0, small, sizeof small, &index, &out_flags), S_OK);
  EXPECT_STREQ(small, "feat");
}

}  // namespace
}  // namespace frvtop_test
