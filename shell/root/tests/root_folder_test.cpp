// The root folder over a fake catalogue: listing order, sorting, attributes, the objects it hands
// out for its items, renaming, cells and binding to groups and systems.
#include <gtest/gtest.h>

#include <cstring>

#include "ferovan/folder_interfaces.h"
#include "frvtop/system_folder_init.h"
#include "frvtop_res.h"
#include "platform/shell/constants.h"
#include "platform/shell/data_object.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "root_fixture.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"

namespace frvtop_test {
namespace {

namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::E_NOTIMPL;
using platform::shell::LPARAM;

constexpr HRESULT E_INVALIDARG = platform::com::E_INVALIDARG;
constexpr HRESULT E_NOINTERFACE = platform::com::E_NOINTERFACE;

TEST_F(RootTest, ListsGroupsBeforeSystemsAndEachGroupItsOwnChildren) {
  add_system(1, u"Alpha", true);
  store_->add_group(test_id(10), u"Zeta");
  add_system(2, u"Beta", false);
  store_->add_group(test_id(11), u"Eta");
  add_system(3, u"Inner", true, test_id(10));

  auto items = children(root_.get());
  ASSERT_EQ(items.size(), 4u);
  const bool groups[] = {true, true, false, false};
  for (size_t i = 0; i < items.size(); ++i) {
    const CSystemGroupPidl item(items[i].get());
    ASSERT_TRUE(item.IsValidFormat());
    EXPECT_EQ(item.IsGroup(), groups[i]) << i;
  }
  EXPECT_EQ(CSystemGroupPidl(items[2].get()).Id(), test_id(1));

  // Binding to a group gives the same kind of folder, listing that group only.
  ComPtr<IShellFolder> zeta;
  auto zeta_item = group_item(test_id(10));
  ASSERT_EQ(root_->BindToObject(zeta_item.get(), nullptr, IShellFolder::iid, zeta.put_void()), S_OK);
  auto inner = children(zeta.get());
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(CSystemGroupPidl(inner[0].get()).Id(), test_id(3));

  // An empty group lists nothing, successfully.
  ComPtr<IShellFolder> eta;
  auto eta_item = group_item(test_id(11));
  ASSERT_EQ(root_->BindToObject(eta_item.get(), nullptr, IShellFolder::iid, eta.put_void()), S_OK);
  EXPECT_TRUE(children(eta.get()).empty());
}

TEST_F(RootTest, ACatalogueThatCannotBeCreatedIsShownAndReturned) {
  store_class_.reset();
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_message("", ui::IDOK);
  ComPtr<platform::shell::IEnumIDList> items;
  const HRESULT hr = root_->EnumObjects(0, platform::shell::SHCONTF_FOLDERS, items.put());
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(items);
}

TEST_F(RootTest, ComparesByKindThenNameThenDepth) {
  add_system(1, u"Same", true);
  store_->add_group(test_id(10), u"Same");
  add_system(2, u"alpha", true);
  add_system(3, u"ALPHA", false);
  add_system(4, u"Beta", true);
  auto sys_same = system_item(test_id(1)), grp_same = group_item(test_id(10));
  auto alpha = system_item(test_id(2)), ALPHA = system_item(test_id(3)), beta = system_item(test_id(4));
  auto deep = join(grp_same.get(), alpha.get());  // a group item with one more item below it
  auto unknown = system_item(test_id(99));

  struct Case {
    const char* what;
    LPARAM column;
    LPCITEMIDLIST a, b;
    int order;  // the short in the low 16 bits
  } cases[] = {
      {"system before a group of the same name", 0, sys_same.get(), grp_same.get(), -1},
      {"group after a system of the same name", 0, grp_same.get(), sys_same.get(), 1},
      {"names compare without case", 0, alpha.get(), ALPHA.get(), 0},
      {"by name", 0, alpha.get(), beta.get(), -1},
      {"by name, reversed", 0, beta.get(), alpha.get(), 1},
      {"by connection type: Ethernet before Offline", 1, ALPHA.get(), alpha.get(), -1},
      {"equal names: the single item first", 0, grp_same.get(), deep.get(), -1},
      {"equal names: the longer list after", 0, deep.get(), grp_same.get(), 1},
      {"both longer: compared inside the group", 0, deep.get(), deep.get(), 0},
  };
  for (const Case& c : cases) {
    HRESULT hr = root_->CompareIDs(c.column, c.a, c.b);
    ASSERT_TRUE(SUCCEEDED(hr)) << c.what;
    EXPECT_EQ(shell::compare_result(hr), c.order) << c.what;
  }
  EXPECT_EQ(root_->CompareIDs(3, alpha.get(), beta.get()), E_INVALIDARG);
  EXPECT_EQ(root_->CompareIDs(0, alpha.get(), unknown.get()), E_INVALIDARG);
}

TEST_F(RootTest, AttributesOfferDeletingOnlyForOnlineSystemsNotConnected) {
  add_system(1, u"Offline", true);
  auto online = add_system(2, u"Online", false);
  store_->add_group(test_id(10), u"Group");
  auto offline_item = system_item(test_id(1)), online_item = system_item(test_id(2));
  auto group = group_item(test_id(10)), unknown = system_item(test_id(99));
  constexpr ULONG kBase = 0x28000112;

  LPCITEMIDLIST both[] = {online_item.get(), offline_item.get()};
  ULONG attributes = 0;
  ASSERT_EQ(root_->GetAttributesOf(2, both, &attributes), S_OK);
  EXPECT_EQ(attributes, kBase | shell::SFGAO_CANDELETE);

  online->logged_in = true;
  attributes = 0;
  ASSERT_EQ(root_->GetAttributesOf(2, both, &attributes), S_OK);
  EXPECT_EQ(attributes, kBase | shell::SFGAO_HASSUBFOLDER);

  // Logged on with options of the user's choosing (not the default ones): still connected, so
  // still not offered for deleting.
  online->logged_in_options = 2;
  attributes = 0;
  ASSERT_EQ(root_->GetAttributesOf(2, both, &attributes), S_OK);
  EXPECT_EQ(attributes, kBase | shell::SFGAO_HASSUBFOLDER);

  LPCITEMIDLIST with_unknown[] = {group.get(), unknown.get()};
  EXPECT_EQ(root_->GetAttributesOf(2, with_unknown, &attributes), E_INVALIDARG);
}

TEST_F(RootTest, HandsOutObjectsForItsItems) {
  add_system(1, u"System", true);
  store_->add_group(test_id(10), u"Group");
  store_->add_group(test_id(11), u"Other");
  auto system = system_item(test_id(1)), group = group_item(test_id(10)), other = group_item(test_id(11));
  LPCITEMIDLIST one_system[] = {system.get()};
  LPCITEMIDLIST one_group[] = {group.get()};
  LPCITEMIDLIST two_groups[] = {group.get(), other.get()};

  ComPtr<platform::com::IUnknown> object;
  // Systems are no drop targets; groups are, one at a time.
  EXPECT_EQ(root_->GetUIObjectOf(0, 1, one_system, shell::IDropTarget::iid, nullptr, object.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(object);
  EXPECT_EQ(root_->GetUIObjectOf(0, 2, two_groups, shell::IDropTarget::iid, nullptr, object.put_void()), E_INVALIDARG);
  EXPECT_EQ(root_->GetUIObjectOf(0, 1, one_group, shell::IDropTarget::iid, nullptr, object.put_void()), S_OK);
  EXPECT_TRUE(object);

  EXPECT_EQ(root_->GetUIObjectOf(0, 0, nullptr, shell::IDataObject::iid, nullptr, object.put_void()), E_INVALIDARG);
  EXPECT_EQ(root_->GetUIObjectOf(0, 2, two_groups, shell::IDataObject::iid, nullptr, object.put_void()), S_OK);
  // Item menus come from the module's menu code.
  EXPECT_EQ(root_->GetUIObjectOf(0, 1, one_group, shell::IContextMenu::iid, nullptr, object.put_void()), S_OK);
  EXPECT_TRUE(object);
  EXPECT_EQ(root_->GetUIObjectOf(0, 1, one_group, IShellFolder::iid, nullptr, object.put_void()), E_NOINTERFACE);

  // Icons: the module's own resources by state (negative index = resource id).
  ComPtr<shell::IExtractIconA> icon;
  ASSERT_EQ(root_->GetUIObjectOf(0, 1, one_system, shell::IExtractIconA::iid, nullptr, icon.put_void()), S_OK);
  char file[512];
  int32_t index = 0;
  uint32_t flags = 1;
  ASSERT_EQ(icon->GetIconLocation(0, file, sizeof file, &index, &flags), S_OK);
  EXPECT_EQ(index, -243);  // offline system
  ASSERT_EQ(icon->GetIconLocation(shell::GIL_OPENICON, file, sizeof file, &index, &flags), S_OK);
  EXPECT_EQ(index, -242);
  EXPECT_EQ(flags, 0u);
  EXPECT_NE(file[0], '\0');
}

TEST_F(RootTest, RenamingRefusesNamesLongerThanTheRecordHolds) {
  auto system = add_system(1, u"Old", true);
  store_->add_group(test_id(10), u"Group");
  auto item = system_item(test_id(1));
  const std::u16string too_long(64, u'x'), longest(63, u'y');

  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_message_id(ui::ResourceRef{&frvtop_resources()}, frvtop::IDS_NAME_TOO_LONG, ui::IDOK);
  LPITEMIDLIST out = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_EQ(root_->SetNameOf(0, item.get(), too_long.c_str(), 0, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(store_->saves, 0);
  EXPECT_EQ(std::u16string(system->info.szName), u"Old");

  ASSERT_EQ(root_->SetNameOf(0, item.get(), longest.c_str(), 0, &out), S_OK);
  List renamed(out);
  EXPECT_EQ(store_->saves, 1);
  EXPECT_EQ(std::u16string(system->info.szName), longest);
  EXPECT_EQ(CSystemGroupPidl(renamed.get()).Id(), test_id(1));

  auto group = group_item(test_id(10));
  ASSERT_EQ(root_->SetNameOf(0, group.get(), u"Branch office", 0, nullptr), S_OK);
  EXPECT_EQ(std::u16string(store_->groups[guid_to_string(test_id(10))].info.szName), u"Branch office");
}

TEST_F(RootTest, CellsAndImagesFollowTheRecord) {
  SYSTEMINFO lan = make_system_info(test_id(2), u"Lan", false);
  std::memcpy(lan.ethernetparam.szIpAddr, u"10.0.0.7", sizeof(u"10.0.0.7"));
  SYSTEMINFO qrv = make_system_info(test_id(3), u"Remote", false);
  qrv.attributes |= SYSTEM_ATTRIBUTE_QRV;
  SYSTEMINFO isdn = make_system_info(test_id(4), u"Dial", false);
  isdn.conntype = CONNTYPE_ISDN;
  std::memcpy(isdn.isdnparam.szCallNum, u"0301234", sizeof(u"0301234"));
  add_system(1, u"Desk", true);
  store_->add_system(lan)->logged_in = true;
  store_->add_system(qrv);
  store_->add_system(isdn);
  store_->add_group(test_id(10), u"Group");

  auto cell = [&](const List& item, int column, int* image = nullptr) {
    char text[64] = "untouched";
    Ferovan::LVITEMA request;
    request.mask = Ferovan::LVIF_TEXT | Ferovan::LVIF_IMAGE;
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = sizeof text;
    EXPECT_EQ(root_.as<Ferovan::IFrvShellFolder>()->GetListViewItem(item.get(), &request, 0), S_OK);
    if (image) *image = request.iImage;
    return std::string(text);
  };
  struct Case {
    List item;
    std::string connection;
    int image;
  } cases[] = {
      {system_item(test_id(1)), "Offline", 6}, {system_item(test_id(2)), "Ethernet 10.0.0.7", 4},
      {system_item(test_id(3)), "QRV", 2},     {system_item(test_id(4)), "ISDN 0301234", 2},
      {group_item(test_id(10)), "", 0},
  };
  for (const Case& c : cases) {
    int image = -1;
    EXPECT_EQ(cell(c.item, 1, &image), c.connection);
    EXPECT_EQ(image, c.image) << c.connection;
  }
  EXPECT_EQ(cell(cases[1].item, 0), "Lan");

  shell::STRRET name;
  ASSERT_EQ(root_->GetDisplayNameOf(cases[3].item.get(), shell::SHGDN_INFOLDER, &name), S_OK);
  char text[64];
  ASSERT_EQ(shell::StrRetToBufA(&name, cases[3].item.get(), text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Dial");

  auto gone = system_item(test_id(99));
  Ferovan::LVITEMA request;
  EXPECT_EQ(root_.as<Ferovan::IFrvShellFolder>()->GetListViewItem(gone.get(), &request, 0), E_INVALIDARG);
  // The image list holds the states in image-index order.
  Ferovan::HIMAGELIST images = nullptr;
  ASSERT_EQ(root_.as<Ferovan::IFrvShellFolder>()->CreateImageList(&images, Ferovan::kImageListSmall), S_OK);
  std::unique_ptr<ui::ImageList> owned(images);
  const int expected_icons[] = {211, 103, 104, 105, 241, 240, 243, 242};
  ASSERT_EQ(owned->count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(owned->at(i).id, expected_icons[i]) << i;
    EXPECT_EQ(owned->at(i).size, 16);
  }
  EXPECT_EQ(root_.as<Ferovan::IFrvShellFolder>()->CreateImageList(&images, 2), E_INVALIDARG);
  Ferovan::LVCOLUMNA column;
  EXPECT_EQ(root_.as<Ferovan::IFrvShellFolder>()->GetListViewColumn(3, &column), platform::com::S_FALSE);
}

TEST_F(RootTest, FullNamesStartWithTheJunctionsName) {
  add_system(1, u"Desk", true);
  auto desktop = make_fake<FakeDesktop>(root_.get());
  shell::set_desktop_folder(desktop.get());
  auto item = system_item(test_id(1));
  auto full_name = [&] {
    shell::STRRET name;
    EXPECT_EQ(root_->GetDisplayNameOf(item.get(), shell::SHGDN_FORPARSING, &name), S_OK);
    char text[300] = "";
    EXPECT_EQ(shell::StrRetToBufA(&name, item.get(), text, sizeof text), S_OK);
    return std::string(text);
  };
  // A class-id name of the junction reads as the root's own name.
  EXPECT_EQ(full_name(), "My PABX systems\\Desk");
  desktop->name = "Systems";
  EXPECT_EQ(full_name(), "Systems\\Desk");
  shell::set_desktop_folder(nullptr);
}

// A system folder class as the root sees it: it records its list and the system it is given.
class FakeSystemFolder final
    : public platform::com::ComObject<FakeSystemFolder, platform::shell::IPersistFolder, frvtop::ISystemFolderInit> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    using platform::com::qi_entry;
    return platform::com::qi_lookup(
        {qi_entry<platform::shell::IPersistFolder>(this),
         {&platform::shell::IPersist::iid, static_cast<platform::shell::IPersistFolder*>(this)},
         qi_entry<frvtop::ISystemFolderInit>(this)},
        riid, ppv);
  }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = frvtop::CLSID_SystemFolder;
    return S_OK;
  }
  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    list.Assign(pidl);
    return S_OK;
  }
  HRESULT SetSystem(systems::ISystem* given) override {
    system = given;
    return S_OK;
  }
  Ferovan::CPidl list;
  systems::ISystem* system = nullptr;
};

TEST_F(RootTest, BindingToASystemCreatesTheSystemFolderWithThatSystem) {
  auto desk = add_system(1, u"Desk", true);
  auto folder = make_fake<FakeSystemFolder>();
  FakeClassRegistration registration(frvtop::CLSID_SystemFolder,
                                     static_cast<platform::shell::IPersistFolder*>(folder.get()));
  auto item = system_item(test_id(1));
  ComPtr<platform::shell::IPersistFolder> bound;
  ASSERT_EQ(root_->BindToObject(item.get(), nullptr, platform::shell::IPersistFolder::iid, bound.put_void()), S_OK);
  EXPECT_EQ(bound.get(), static_cast<platform::shell::IPersistFolder*>(folder.get()));
  EXPECT_EQ(folder->system, static_cast<systems::ISystem*>(desk.get()));
  auto expected = join(own_.get(), item.get());
  EXPECT_TRUE(folder->list.IsEqual(expected.get()));
}

}  // namespace
}  // namespace frvtop_test
