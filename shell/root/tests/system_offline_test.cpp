// An offline system in the system folder, on a new configuration database through the real
// offline server class: the folder lists the offline features, and the feature folder it binds
// to reads the system's own database in a service session.
#include <gtest/gtest.h>

#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtop/items.h"
#include "frvtop/system_folder.h"
#include "offline_fixture.h"
#include "platform/shell/constants.h"

namespace {

using namespace telvo_test;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;
using frvtop::CSystemPidl;
namespace shell = platform::shell;

const CLSID kFrames = make_guid("A3071452-06BD-11D3-AD86-00E02935D8C8");
const CLSID kOnlineOnly = make_guid("A3071344-06BD-11D3-AD86-00E02935D8C8");

// What the feature folder read when it was given its list.
int g_frames = -1;
HRESULT g_session = E_FAIL;

// A plug-in's folder that reads the frames of its system when it is initialised.
class FramesFolder : public ComObject<FramesFolder, shell::IPersistFolder> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<shell::IPersistFolder>(this)}, riid, ppv);
  }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kFrames;
    return S_OK;
  }
  HRESULT Initialize(shell::LPCITEMIDLIST) override {
    ComPtr<IUnknown> server;
    g_session = CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), IUnknown::iid, server.put_void());
    if (FAILED(g_session)) return g_session;
    g_session = FrvBeginTelvoSession(server.get(), 0);
    vs_rainfo2list_t* frames = nullptr;
    if (server.as<ITelvo10>()->rainfo2list_get(&frames) == S_OK && frames) {
      g_frames = static_cast<int>(frames->vs_rainfo2list_t_len);
      free_copy_vs_rainfo2list_t(frames);
    }
    FrvEndTelvoSession(server.get());
    return S_OK;
  }
};

const ClassInfo kFeatureClasses[] = {
    {kFrames, "Test.Frames.1", "Test.Frames", "", "Apartment",
     [](IUnknown*, REFIID riid, void** ppv) { return FramesFolder::create_instance(nullptr, riid, ppv); }, nullptr},
};

class SystemFolderOffline : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    register_classes(kFeatureClasses, 1);
    g_frames = -1;
    g_session = E_FAIL;
  }
  void TearDown() override {
    unregister_classes(kFeatureClasses, 1);
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }
  static void register_feature(const CLSID& c, const char* name, uint32_t offline) {
    const std::string key = "CLSID\\" + guid_to_string(c);
    reg::store().set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(name));
    reg::store().set_value(reg::Hive::ClassesRoot, key, "Description", reg::Value::string(name));
    reg::store().set_value(reg::Hive::ClassesRoot, key, "Offline", reg::Value::dword(offline));
    reg::store().set_value(reg::Hive::LocalMachine, frvtop::RootFoldersKey(), guid_to_string(c), reg::Value::string(""));
  }
};

TEST_F(SystemFolderOffline, ListsItsFoldersAndBindsOnTheSystemsDatabase) {
  const GUID id{0x0FF11E00, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 2}};
  auto system = make_fake<FakeSystem>(make_system_info(id, u"Offline", true, 4, 0));
  register_feature(kFrames, "Frames", 1);
  register_feature(kOnlineOnly, "Online only", 0);

  ComPtr<Ferovan::IFrvShellFolder> folder;
  ASSERT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
  ASSERT_EQ(folder.as<frvtop::ISystemFolderInit>()->SetSystem(system.get()), S_OK);
  folder->InvalidateContent();

  ComPtr<shell::IEnumIDList> items;
  ASSERT_EQ(folder->EnumObjects(0, shell::SHCONTF_FOLDERS, items.put()), S_OK);
  shell::LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  ASSERT_EQ(items->Next(1, &item, &fetched), S_OK);
  EXPECT_EQ(CSystemPidl(item).Clsid(), kFrames);
  EXPECT_EQ(CSystemPidl(item).Name(), "Frames");
  shell::LPITEMIDLIST more = nullptr;
  EXPECT_EQ(items->Next(1, &more, &fetched), S_FALSE);
  EXPECT_EQ(system->count("Connect"), 0u);

  ComPtr<shell::IPersistFolder> bound;
  EXPECT_EQ(folder->BindToObject(item, nullptr, shell::IPersistFolder::iid, bound.put_void()), S_OK);
  CoTaskMemFree(item);
  EXPECT_EQ(g_session, S_OK);
  EXPECT_GE(g_frames, 1);
  std::string expected = base_ + "/data/Halbrick/Tessavo/{0FF11E00-1234-4567-89AB-000000000002}";
  EXPECT_EQ(g_backend.opened_path.rfind(expected, 0), 0u) << g_backend.opened_path;
  EXPECT_EQ(g_backend.closes, 1);
}

}  // namespace
