// The folder of folders over the registry: names cut on a character boundary, a strict order
// answered through the clamp, the children's attributes, icons and menus, and binding a child
// with the folder's system current; the junctions' order of two lists below one item.
#include "ferovan/registered_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ferovan/junction.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "junction_rules.h"
#include "platform/com/test_support.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "ui/menu.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell = platform::shell;
using namespace frvtools::testing;

const platform::ui::StringRes kStrings[] = {{101, {"Name", "Name", "Nom"}}, {102, {"Description", "Beschreibung", "Description"}}};
const platform::ui::MenuItemRes kMenus[] = {
    {203, 0, 0, platform::ui::kItemPopup, {"Folder", "Ordner", "Dossier"}},
    {203, 1, 32768, 0, {"&Explorer", "&Explorer", "E&xplorateur"}},
    {203, 1, 32769, 0, {"&Open", "Ö&ffnen", "&Ouvrir"}},
};
const platform::ui::ModuleResources kModule{"testgroups", {}, {}, kMenus, kStrings, {}, {}};

struct Traits {
  static constexpr com::CLSID kClsid = com::make_guid("5E1F0071-0000-4000-8000-000000000001");
  static const char* class_name() { return "CTestGroups"; }
  static const platform::ui::ModuleResources& module_resources() { return kModule; }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::TeamFolders;
  static constexpr std::string_view kTag{"Tst\x01", 4};
  static constexpr int kNameColumn = 101;
  static constexpr int kDescriptionColumn = 102;
  static constexpr int kItemMenu = 203;
  static constexpr unsigned kExplore = 32768;
  static constexpr unsigned kOpen = 32769;
  static constexpr int kIcon = 212;
  static constexpr int kOpenIcon = 213;
  static constexpr uint32_t kDefaultAttributes = 0x28000000;
};

// The desktop as the registered folder's parent: it names every item "Parent".
struct NamingParent : com::ComObject<NamingParent, shell::IShellFolder> {
  using LPCITEMIDLIST = shell::LPCITEMIDLIST;
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellFolder>(this)}, riid, ppv);
  }
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const com::WCHAR*, com::ULONG*, shell::LPITEMIDLIST*,
                           com::ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, com::DWORD, shell::IEnumIDList**) override { return com::E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST, shell::IBindCtx*, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT BindToStorage(LPCITEMIDLIST, shell::IBindCtx*, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT CompareIDs(shell::LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return com::E_NOTIMPL; }
  HRESULT CreateViewObject(shell::HWND, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT GetAttributesOf(com::ULONG, LPCITEMIDLIST*, com::ULONG*) override { return com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(shell::HWND, com::ULONG, LPCITEMIDLIST*, com::REFIID, com::ULONG*, void**) override {
    return com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, com::DWORD, shell::STRRET* out) override {
    out->uType = shell::STRRET_CSTR;
    std::snprintf(out->cStr, sizeof out->cStr, "Parent");
    return com::S_OK;
  }
  HRESULT SetNameOf(shell::HWND, LPCITEMIDLIST, const com::WCHAR*, com::DWORD, shell::LPITEMIDLIST*) override {
    return com::E_NOTIMPL;
  }
};

com::CLSID child(uint32_t n) { return com::GUID{n, 0x7E57, 0x4D00, {0x8A, 0, 0, 0, 0, 0, 0, 0x71}}; }

class RegisteredFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    system_ = make_fake<FakeSystem>(make_system_info(com::make_guid("5E1F0071-0000-4000-8000-0000000000AA"), u"Offline", true));
    FrvSetCurrentSystem(system_.get());
    ASSERT_EQ(Ferovan::CreateRegisteredFolder<Traits>(nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), com::S_OK);
    folder_->InvalidateContent();
  }
  void TearDown() override {
    for (auto* i : items_) com::CoTaskMemFree(i);
    folder_.reset();
    reset_current_systems();
    reg::set_store(nullptr);
    com::testing::reset_com_state();
  }
  static void add(const com::CLSID& c, const std::string& name, std::optional<uint32_t> attributes = {}) {
    auto& s = reg::store();
    const std::string key = "CLSID\\" + com::guid_to_string(c);
    s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(name));
    s.set_value(reg::Hive::ClassesRoot, key, "Description", reg::Value::string("About " + name));
    if (attributes) s.set_value(reg::Hive::ClassesRoot, key, "Attributes", reg::Value::dword(*attributes));
    s.set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\GrpFolders\\TeamFolders",
                com::guid_to_string(c), reg::Value::string(name));
  }
  void list() {
    com::ComPtr<shell::IEnumIDList> e;
    ASSERT_EQ(folder_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), com::S_OK);
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == com::S_OK) items_.push_back(item);
  }
  std::string name_of(shell::LPCITEMIDLIST item, com::DWORD flags = shell::SHGDN_INFOLDER) {
    shell::STRRET s;
    EXPECT_EQ(folder_->GetDisplayNameOf(item, flags, &s), com::S_OK);
    char text[600] = {};
    EXPECT_EQ(shell::StrRetToBufA(&s, item, text, sizeof text), com::S_OK);
    return text;
  }

  com::ComPtr<FakeSystem> system_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  std::vector<shell::LPITEMIDLIST> items_;
};

// The view asks for the image list before it lists the children: the list is made from the
// children read first, each child without a registered icon shows the folder icon of the
// traits, and every row keeps its image when the children are read again.
TEST_F(RegisteredFolderTest, TheImageListCoversTheChildrenAndTheRowsKeepTheirImages) {
  add(child(1), "First");
  add(child(2), "Second");
  Ferovan::HIMAGELIST images = nullptr;
  ASSERT_EQ(folder_->CreateImageList(&images, Ferovan::kImageListSmall), com::S_OK);
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(images->at(i).module.module, &kModule);
    EXPECT_EQ(images->at(i).id, 212);
  }
  delete images;
  com::ComPtr<shell::IEnumIDList> e;
  ASSERT_EQ(folder_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), com::S_OK);  // as the tree: read again
  std::vector<int> shown;
  shell::LPITEMIDLIST item = nullptr;
  com::ULONG got = 0;
  while (e->Next(1, &item, &got) == com::S_OK) {
    items_.push_back(item);
    Ferovan::LVITEMA request;
    request.mask = Ferovan::LVIF_IMAGE;
    request.iImage = -5;
    ASSERT_EQ(folder_->GetListViewItem(item, &request, 0), com::S_OK);
    shown.push_back(request.iImage);
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<int>{0, 1}));
}

// Names of 257 to 260 bytes stay terminated: they are cut at 255 bytes, never inside a character.
TEST_F(RegisteredFolderTest, LongNamesAreCutAtACharacterBoundary) {
  const std::string long_name = std::string(254, 'a') + "\xC3\xA9" + "bcd";  // é spans bytes 254-255
  add(child(1), long_name);
  list();
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_EQ(name_of(items_[0]), std::string(254, 'a'));
  EXPECT_EQ(Ferovan::CutUtf8(std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(Ferovan::CutUtf8("short"), "short");
  // The composed name, behind the name the parent gives the folder, is cut as well.
  auto desktop = make_fake<NamingParent>();
  shell::set_desktop_folder(desktop.get());
  Ferovan::CPidl own;
  ASSERT_TRUE(own.Create("Own", 3));
  const com::HRESULT initialized = folder_.as<shell::IPersistFolder>()->Initialize(own.list());
  Ferovan::ShellFree(own.Detach());  // a made list is not the object's own
  ASSERT_EQ(initialized, com::S_OK);
  const std::string composed = name_of(items_[0], 0);
  EXPECT_EQ(composed, "Parent\\" + std::string(255 - 7, 'a'));
  shell::set_desktop_folder(nullptr);
  // With no parent to name the folder the composed name fails, an empty text, not "\\name".
  shell::STRRET name;
  EXPECT_TRUE(com::FAILED(folder_->GetDisplayNameOf(items_[0], 0, &name)));
  EXPECT_EQ(name.uType, shell::STRRET_CSTR);
  EXPECT_STREQ(name.cStr, "");
}

// The registered folder answers its item calls by the junctions' one rule.
TEST_F(RegisteredFolderTest, ItsItemCallsAnswerByTheJunctionsRule) {
  add(child(1), "First");
  add(child(2), "Second");
  list();
  ASSERT_EQ(items_.size(), 2u);
  junction_rules::ExpectJunctionRules({folder_.get(), items_[0], items_[1], 2});
}

// Every answer of CompareIDs is -1, 0 or 1 in the low 16 bits, and the order is strict.
TEST_F(RegisteredFolderTest, SortingAnswersThroughTheClampAndIsStrict) {
  add(child(1), "alpha");
  add(child(2), std::string(1, '\x7E') + "zulu");
  add(child(3), "ALPHA");
  list();
  ASSERT_EQ(items_.size(), 3u);
  auto order = [&](size_t a, size_t b) {
    HRESULT hr = folder_->CompareIDs(0, items_[a], items_[b]);
    EXPECT_EQ(static_cast<uint32_t>(hr) & 0xFFFF0000u, 0u);
    return static_cast<int16_t>(hr & 0xFFFF);
  };
  EXPECT_EQ(order(0, 1), -1);
  EXPECT_EQ(order(1, 0), 1);
  // Equal names without regard to case: the class ids decide, in both directions alike.
  EXPECT_EQ(order(0, 2), -order(2, 0));
  EXPECT_NE(order(0, 2), 0);
  EXPECT_EQ(folder_->CompareIDs(2, items_[0], items_[1]), com::E_INVALIDARG);
}

TEST_F(RegisteredFolderTest, AttributesMenusAndIcons) {
  add(child(1), "Plain");
  add(child(2), "Expanding", 0xA8000000);
  // Each class's icon in a module named after it.
  for (const auto& [n, name] : {std::pair{1u, "Plain"}, std::pair{2u, "Expanding"}})
    reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + com::guid_to_lower_string(child(n)) + "\\DefaultIcon", "",
                           reg::Value::string(std::string(name) + ".so,3"));
  list();
  ASSERT_EQ(items_.size(), 2u);
  com::ULONG attributes = 0xFFFFFFFF;
  shell::LPCITEMIDLIST both[] = {items_[0], items_[1]};
  ASSERT_EQ(folder_->GetAttributesOf(1, both + 1, &attributes), com::S_OK);
  EXPECT_EQ(attributes, 0xA8000000u);
  attributes = 0xFFFFFFFF;
  ASSERT_EQ(folder_->GetAttributesOf(2, both, &attributes), com::S_OK);
  EXPECT_EQ(attributes, 0x28000000u);  // the traits' default for a class without the value

  com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(folder_->GetUIObjectOf(0, 1, both, shell::IContextMenu::iid, nullptr, menu.put_void()), com::S_OK);
  platform::ui::Menu popup;
  ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(popup, 0, 10, 100, 0)));
  EXPECT_EQ(popup.default_item(), std::optional<unsigned>(11));  // "&Open"
  platform::ui::Menu tree;
  ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(tree, 0, 10, 100, shell::CMF_EXPLORE)));
  EXPECT_EQ(tree.default_item(), std::optional<unsigned>(10));  // "&Explorer"

  void* icon = nullptr;
  EXPECT_EQ(folder_->GetUIObjectOf(0, 2, both, shell::IExtractIconA::iid, nullptr, &icon), com::E_INVALIDARG);
  // The icon is the one item's named: the first of the list handed.
  for (size_t i = 0; i < 2; ++i) {
    com::ComPtr<shell::IExtractIconA> location;
    ASSERT_EQ(folder_->GetUIObjectOf(0, 1, both + i, shell::IExtractIconA::iid, nullptr, location.put_void()), com::S_OK);
    char file[64] = {};
    int32_t index = 0;
    uint32_t flags = 0;
    ASSERT_EQ(location->GetIconLocation(0, file, sizeof file, &index, &flags), com::S_OK);
    EXPECT_EQ(std::string(file), name_of(items_[i]) + ".so");
    EXPECT_EQ(index, 3);
  }

  // Changes are announced through the folder's change interface.
  auto notify = folder_.as<Ferovan::IFrvShellChangeNotify>();
  ASSERT_TRUE(notify);
  EXPECT_EQ(notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr), com::S_OK);
  EXPECT_EQ(notify->OnChange(0x4, nullptr, nullptr), com::E_INVALIDARG);

  // A child whose class cannot be made is not bound.
  void* bound = nullptr;
  EXPECT_TRUE(com::FAILED(folder_->BindToObject(items_[0], nullptr, shell::IShellFolder::iid, &bound)));
  EXPECT_EQ(bound, nullptr);
}

// A junction and its sub-folders for the order of two lists below one item: the sub-folder
// bound for the first item orders what follows it; `bound` says whether binding gives one.
struct Junction : com::ComObject<Junction, shell::IShellFolder> {
  using LPCITEMIDLIST = shell::LPCITEMIDLIST;
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellFolder>(this)}, riid, ppv);
  }
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const com::WCHAR*, com::ULONG*, shell::LPITEMIDLIST*,
                           com::ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, com::DWORD, shell::IEnumIDList**) override { return com::E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST item, shell::IBindCtx*, com::REFIID, void** ppv) override {
    bound_for = name_of(item);
    *ppv = nullptr;
    if (!sub) return bind_answer;
    sub->AddRef();
    *ppv = static_cast<shell::IShellFolder*>(sub);
    return com::S_OK;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, shell::IBindCtx*, com::REFIID, void**) override { return com::E_NOTIMPL; }
  // The sub-folder's order: by the items' names.
  HRESULT CompareIDs(shell::LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    compared = name_of(a) + "/" + name_of(b);
    const int order = name_of(a).compare(name_of(b));
    return shell::make_compare_result((order > 0) - (order < 0));
  }
  HRESULT CreateViewObject(shell::HWND, com::REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT GetAttributesOf(com::ULONG, LPCITEMIDLIST*, com::ULONG*) override { return com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(shell::HWND, com::ULONG, LPCITEMIDLIST*, com::REFIID, com::ULONG*, void**) override {
    return com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, com::DWORD, shell::STRRET*) override { return com::E_NOTIMPL; }
  HRESULT SetNameOf(shell::HWND, LPCITEMIDLIST, const com::WCHAR*, com::DWORD, shell::LPITEMIDLIST*) override {
    return com::E_NOTIMPL;
  }
  static std::string name_of(LPCITEMIDLIST item) {
    return std::string(reinterpret_cast<const char*>(item->mkid.abID), shell::item_cb(item) - 2u);
  }

  Junction* sub = nullptr;
  HRESULT bind_answer = com::S_OK;
  std::string bound_for, compared;
};

// Two lists below one item are ordered by the sub-folder the junction binds for that item, with
// the rest of each list; a bind that fails, or answers no folder, fails the order.
TEST(JunctionOrder, TwoListsBelowOneItemGoByItsSubFolder) {
  auto junction = make_fake<Junction>();
  auto below = make_fake<Junction>();
  auto fill = [](Ferovan::CPidl& p, std::initializer_list<const char*> names) {
    p.Assign(nullptr);
    for (const char* n : names) {
      Ferovan::CPidl one;
      ASSERT_TRUE(one.Create(n, static_cast<uint16_t>(std::strlen(n))));
      p.Append(one.list());
      Ferovan::ShellFree(one.Detach());
    }
  };
  Ferovan::CPidl a, b;
  fill(a, {"Group", "Beta"});
  fill(b, {"Group", "Alpha"});
  auto compare = [&] {
    return Ferovan::JunctionCompareIDs(
        junction.get(), 0, a.list(), b.list(), 1, platform::TraceChannel{}, [](shell::LPCITEMIDLIST) { return true; },
        [](int, shell::LPCITEMIDLIST x, shell::LPCITEMIDLIST y) { return Junction::name_of(x).compare(Junction::name_of(y)); });
  };
  junction->sub = below.get();
  EXPECT_EQ(compare(), shell::make_compare_result(1));
  EXPECT_EQ(junction->bound_for, "Group");
  EXPECT_EQ(below->compared, "Beta/Alpha");

  junction->sub = nullptr;  // bound with S_OK, but no folder
  EXPECT_EQ(compare(), com::E_FAIL);
  junction->bind_answer = com::E_OUTOFMEMORY;
  EXPECT_EQ(compare(), com::E_OUTOFMEMORY);
  Ferovan::ShellFree(a.Detach());
  Ferovan::ShellFree(b.Detach());
}

}  // namespace
