// The system folder: which feature folders it lists from the registry, how it binds, orders and
// names them, how it logs on to an online system, and the feature folders' item menu.
#include "frvtop/system_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core_fixture.h"
#include "frvjournal/frvjournal.h"
#include "frvtools/permissions.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtop/items.h"
#include "frvtop/root_folder.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace evl = platform::eventlog;
using frvtop::CSystemPidl;
using frvtop::ISystemFolderInit;

// Feature classes of the permission table: with the session words 0x0F the first four are
// allowed, the fifth is not.
const CLSID kShown = telvo_class(0xA3071452);
// Stands in the RootFolders list of one test without a class key, so that reading its key fails.
// There it is passed over with one error event, while the rest of the listing goes on.
const CLSID kMissingKey = telvo_class(0xA3071344);
// Used with opposite settings: "Online" 0 hides it from an online system, and "Offline" 0 with
// "Online" 1 hides it from an offline one.
const CLSID kOnlineHidden = telvo_class(0xA3071390);
const CLSID kVersionEqual = telvo_class(0xA3071366);
// Registered like an ordinary feature in the online test, so that the session's rights, and no
// fault in the registry, are what keep it out of the list.
const CLSID kUnauthorised = telvo_class(0xA3071363);
const CLSID kTooNew = telvo_class(0xA307145B);  // needs 0x140: allowed only with full rights

// A one-item list the test owns.
class CPidlHolder {
 public:
  // Takes over the list. It must come from the task allocator, because the destructor gives it
  // back with CoTaskMemFree.
  explicit CPidlHolder(shell::LPITEMIDLIST p) : p_(p) {}
  ~CPidlHolder() { platform::com::CoTaskMemFree(p_); }
  // A copy would free the same list a second time.
  CPidlHolder(const CPidlHolder&) = delete;
  CPidlHolder& operator=(const CPidlHolder&) = delete;
  shell::LPITEMIDLIST get() const { return p_; }

 private:
  shell::LPITEMIDLIST p_;
};

// Path below the ClassesRoot hive. Registration, faults, icons and handlers build on this one
// form, so the keys a test writes match one another.
std::string class_key(const CLSID& c) { return "CLSID\\" + guid_to_string(c); }

// A feature folder class as a plug-in registers it.
void register_feature(const CLSID& c, const std::string& name, const std::string& description,
                      std::vector<std::pair<std::string, uint32_t>> dwords = {}) {
  // The name goes into the key's default value, and the pairs become DWORD values such as
  // "Online", "Offline" and "RequiredTelvoVersion". This does not put the class into the folder's
  // list; a test also calls list_root_folder, and may call that alone to get a class without a
  // key.
  auto& s = reg::store();
  s.create_key(reg::Hive::ClassesRoot, class_key(c));
  s.set_value(reg::Hive::ClassesRoot, class_key(c), "", reg::Value::string(name));
  s.set_value(reg::Hive::ClassesRoot, class_key(c), "Description", reg::Value::string(description));
  for (const auto& [value, number] : dwords)
    s.set_value(reg::Hive::ClassesRoot, class_key(c), value, reg::Value::dword(number));
}

// The value's name carries the class id. Its data is a filler word, which shows that the listing
// does not read meaning from it.
void list_root_folder(const CLSID& c) {
  reg::store().set_value(reg::Hive::LocalMachine, frvtop::RootFoldersKey(), guid_to_string(c),
                         reg::Value::string("ignored"));
}

// A plug-in's folder: notes the current system when it is made and the list it is given.
class FeatureFolder : public platform::com::ComObject<FeatureFolder, shell::IPersistFolder> {
 public:
  // IPersist is a base of IPersistFolder, so the second entry answers a request for it with the
  // same interface pointer.
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IPersistFolder>(this),
                                     {&shell::IPersist::iid, static_cast<shell::IPersistFolder*>(this)}},
                                    riid, ppv);
  }
  HRESULT GetClassID(CLSID*) override { return platform::com::E_NOTIMPL; }
  // Runs while the system folder binds. What is current at this moment is what a real plug-in
  // would work on, so it is noted here and compared by the test afterwards. Without a current
  // system the pointer stays null.
  HRESULT Initialize(shell::LPCITEMIDLIST pidl) override {
    ComPtr<systems::ISystem> current;
    if (SUCCEEDED(FrvGetCurrentSystem(current.put()))) system_at_init = current.get();
    list_size = shell::idlist_size(pidl);
    return platform::com::S_OK;
  }
  // Plain pointer without a reference: it serves for comparing identities and must not be called
  // through.
  systems::ISystem* system_at_init = nullptr;
  // Size in bytes with the two-byte terminator, so it tells how many items the list holds.
  size_t list_size = 0;
};

// A property-sheet handler that offers one page.
class PageHandler : public platform::com::ComObject<PageHandler, shell::IShellPropSheetExt> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IShellPropSheetExt>(this)}, riid, ppv);
  }
  // Hands over a single page titled "Extra". The menu test counts it next to the "General" page,
  // which proves that the handler was asked.
  HRESULT AddPages(const shell::AddPropSheetPageProc& add, shell::LPARAM) override {
    frvtop::SubFolderInfo info{};
    std::strcpy(info.name, "Extra");
    add(frvtop::MakeSubFolderPage(info));
    return platform::com::S_OK;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override {
    return platform::com::E_NOTIMPL;
  }
};

// Joins the system folder with a memory registry, a memory event log, fake services and a scripted
// user interface. A test first writes its registry entries, then makes folder_ with make_folder,
// and reads the result through list or the folder's own interfaces. Online tests call serve_online
// before that, since make_folder needs the system.
class SystemFolderTest : public CoreTest {
 protected:
  // The registry and the log are replaced before a test writes to them, so entries and event
  // counts start empty for each test. The language is fixed because tests compare English texts.
  void SetUp() override {
    CoreTest::SetUp();
    reg::set_store(reg::make_memory_store());
    evl::testing::use_memory_log();
    ui::set_language(ui::Lang::En);
    // The offline systems' service of release 4.0: the folder only makes sure it can be made.
    offline_server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
    // Separate from the registration that serve_online makes, and held for the whole test, so
    // offline tests need no service set-up of their own.
    offline_registration_ = std::make_unique<FakeClassRegistration>(telvo_class(0xA3071471), offline_server_->unknown());
  }
  // The folder goes first, while the services, the registry and the log it may use are still in
  // place. The registrations follow, then the global settings are put back, and the base class
  // cleans up last.
  void TearDown() override {
    folder_.reset();
    registration_.reset();
    offline_registration_.reset();
    offline_server_ = nullptr;
    ui::set_language(std::nullopt);
    evl::testing::reset_eventlog_state();
    reg::set_store(nullptr);
    CoreTest::TearDown();
  }

  // An online system of release 4.0 (version 10) whose session words are `perm1`.
  void serve_online(unsigned perm1, bool logged_in = true) {
    // The system is made before its service is registered below. Release 4.0 goes with interface
    // version 10, the same version the fake server answers up to.
    system_ = make_online(4, 0, 7);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    // Echoes the user and application it was asked about and puts perm1 in the first permission
    // word, with 0 in the second. perm1 is captured by value because the handler runs long after
    // serve_online has returned.
    server_->on<&ITelvo8::sessionperminfo_get>([perm1](vs_id_t uid, vs_apptyp_t app, vs_sessionperminfo_t** out) {
      *out = task_new(vs_sessionperminfo_t{uid, app, perm1, 0});
      return S_OK;
    });
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // With false, the listing has to log on before it can read anything, which the logon tests
    // rely on.
    system_->logged_in = logged_in;
  }

  // Makes a folder in the order its users need: create, hand over the system, then invalidate, so
  // that the next listing reads the registry as the test has set it up. Tests that change the
  // registry later call InvalidateContent again themselves.
  ComPtr<Ferovan::IFrvShellFolder> make_folder(systems::ISystem* system) {
    ComPtr<Ferovan::IFrvShellFolder> folder;
    EXPECT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
    EXPECT_EQ(folder.as<ISystemFolderInit>()->SetSystem(system), S_OK);
    folder->InvalidateContent();
    return folder;
  }

  // The feature folders' class ids in listing order, or the failure.
  HRESULT list(std::vector<CLSID>& out, ui::Handle window = 0) {
    // A failed EnumObjects returns before anything is appended, so `out` stays as it was. On
    // success the ids are added to what is already there; a caller that lists twice clears the
    // vector in between.
    ComPtr<shell::IEnumIDList> items;
    HRESULT hr = folder_->EnumObjects(window, shell::SHCONTF_FOLDERS, items.put());
    if (FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // Takes one item per call until Next answers something other than S_OK. The class id is read
    // before the item is freed, as the enumerator's items belong to the caller.
    while (items->Next(1, &item, &fetched) == S_OK) {
      EXPECT_TRUE(CSystemPidl::IsOwnItem(item));
      out.push_back(CSystemPidl(item).Clsid());
      platform::com::CoTaskMemFree(item);
    }
    return hr;
  }

  // Counts by adding each comparison as 0 or 1. A log that cannot be read is reported as a test
  // failure instead of passing for zero events.
  static size_t events_with_id(uint32_t id) {
    std::vector<evl::Event> events;
    EXPECT_TRUE(evl::log().read_all(&events));
    size_t n = 0;
    for (const auto& e : events) n += e.id == id;
    return n;
  }

  // Declared before scope_, which holds on to it: members are destroyed in reverse order, so the
  // scope ends while the host still exists.
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
  ComPtr<FakeSystem> system_;
  ComPtr<FakeTelvo> server_, offline_server_;
  std::unique_ptr<FakeClassRegistration> registration_, offline_registration_;
  ComPtr<Ferovan::IFrvShellFolder> folder_;
};

// Six classes are listed and two remain. Each of the other four drops out for its own reason:
// rights, a missing key, "Online" 0, or needing more than this session and system offer.
TEST_F(SystemFolderTest, OnlineSystemListsOnlyTheFoldersItMayShow) {
  serve_online(0x0000000F);
  register_feature(kShown, "Subscribers", "The subscribers of the system");
  register_feature(kUnauthorised, "Trunks", "Not for this user");
  register_feature(kOnlineHidden, "Offline only", "Hidden online", {{"Online", 0}});
  // The system has version 10 and 10 is required, so equality is enough. "Offline" 0 has no effect
  // on an online system.
  register_feature(kVersionEqual, "Version ten", "Shown from version 10",
                   {{"RequiredTelvoVersion", 10}, {"Offline", 0}});
  register_feature(kTooNew, "Version eleven", "Shown from version 11", {{"RequiredTelvoVersion", 11}});
  // The order here is also the order expected from the listing: kShown comes before kVersionEqual.
  for (const CLSID& c : {kShown, kUnauthorised, kMissingKey, kOnlineHidden, kVersionEqual, kTooNew})
    list_root_folder(c);
  // A REG_SZ "RequiredTelvoVersion" is no version and is ignored.
  reg::store().set_value(reg::Hive::ClassesRoot, class_key(kShown), "RequiredTelvoVersion",
                         reg::Value::string("99"));
  // Made after all entries are written, so the first listing sees the complete set.
  folder_ = make_folder(system_.get());

  std::vector<CLSID> listed;
  ASSERT_EQ(list(listed), S_OK);
  // kTooNew is not in the session's rights (0x140), so it is passed over before its version.
  EXPECT_EQ(listed, (std::vector<CLSID>{kShown, kVersionEqual}));
  // The one event comes from kMissingKey. The classes hidden by rights, version or "Online" leave
  // no event of this kind.
  EXPECT_EQ(events_with_id(frvjournal::EVTID_REG_READ_ERROR), 1u);
  EXPECT_EQ(system_->count("Connect"), 0u);  // already logged on
}

// A system logged on by another program of the user: the listing takes a login of this program
// there (asking nothing) where the manager says this program holds none, and none where it holds
// one or where the manager does not count the programs apart.
TEST_F(SystemFolderTest, ALogonOfAnotherProgramIsTakenOnceByThisOne) {
  // 0 means this program holds no login, 1 means it holds one, and an empty value means the
  // manager does not tell. Only the first calls for a logon.
  const std::optional<uint32_t> cases[] = {0u, 1u, std::nullopt};
  for (const std::optional<uint32_t>& held : cases) {
    SCOPED_TRACE(held ? std::to_string(*held) : "not told");
    // Sets up a new fake system on each pass, so the call counts start at zero and one case cannot
    // affect the next.
    serve_online(0x0000000F);
    register_feature(kShown, "Subscribers", "x");
    list_root_folder(kShown);
    system_->connection = make_fake<FakeConnection>();
    system_->connection->details = {0x7F000001, 0, 4, 0, 7, 0};  // the system's release
    system_->connection->program_logins = held;
    system_->logged_in_options = 0;  // the logon another program made asked for no options
    folder_ = make_folder(system_.get());
    std::vector<CLSID> listed;
    EXPECT_EQ(list(listed), S_OK);
    // An empty optional is not equal to 0, so the untold case expects no connect, just like the
    // case of 1.
    EXPECT_EQ(system_->count("Connect"), held == 0u ? 1u : 0u);
  }
}

// The mirror image of the online test: "Offline" 0 now hides a folder, and "Online" 0 does not.
// The folder that needs version 11 is left out on this release 4.0 system as well.
TEST_F(SystemFolderTest, OfflineSystemHidesItsOfflineZeroFolders) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(5), u"Backup", true, 4, 0));
  register_feature(kShown, "Subscribers", "Offline too");
  register_feature(kOnlineHidden, "Online only", "Hidden offline", {{"Offline", 0}, {"Online", 1}});
  register_feature(kTooNew, "Version eleven", "Needs 11", {{"RequiredTelvoVersion", 11}});
  register_feature(kVersionEqual, "Online zero", "Shown offline", {{"Online", 0}});
  for (const CLSID& c : {kShown, kOnlineHidden, kTooNew, kVersionEqual}) list_root_folder(c);
  folder_ = make_folder(offline.get());

  std::vector<CLSID> listed;
  ASSERT_EQ(list(listed), S_OK);
  EXPECT_EQ(listed, (std::vector<CLSID>{kShown, kVersionEqual}));
  // Listing an offline system asks for no logon, even though the call had no window to ask in.
  EXPECT_EQ(offline->count("Connect"), 0u);
}

// Three faults are set up one after another in the same registry, from a missing list down to a
// class with an incomplete entry. All of them answer E_FAIL, unlike a listed class without any
// key, which the online listing passes over.
TEST_F(SystemFolderTest, RegistryFaultsFailTheListing) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(6), u"Backup", true, 4, 0));
  folder_ = make_folder(offline.get());
  std::vector<CLSID> listed;

  // No RootFolders key at all: an error event naming it.
  EXPECT_EQ(list(listed), E_FAIL);
  EXPECT_EQ(events_with_id(frvjournal::EVTID_REG_READ_ERROR), 1u);

  // A key without values.
  reg::store().create_key(reg::Hive::LocalMachine, frvtop::RootFoldersKey());
  // Without this the folder could answer from its earlier attempt, and the changed registry would
  // not be tested.
  folder_->InvalidateContent();
  EXPECT_EQ(list(listed), E_FAIL);

  // A class key without "Description" fails the whole listing.
  register_feature(kShown, "Subscribers", "x");
  // Leaves the class key and its name in place, so the missing description is the single fault of
  // this class.
  reg::store().delete_value(reg::Hive::ClassesRoot, class_key(kShown), "Description");
  list_root_folder(kShown);
  folder_->InvalidateContent();
  EXPECT_EQ(list(listed), E_FAIL);
  // `listed` was shared by all three attempts, so this shows that none of them delivered a single
  // folder.
  EXPECT_TRUE(listed.empty());
}

// The name has 254 + 2 + 40 = 296 bytes. Cutting at 255 would keep the first byte of "é" and leave
// broken UTF-8, so the cut falls back to 254. The description is plain ASCII and uses all 255
// bytes.
TEST_F(SystemFolderTest, LongNamesAreCutToTheirFieldsOnACharacterBoundary) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(7), u"Backup", true, 4, 0));
  // 254 ASCII bytes and then "é" (2 bytes): the 255-byte field cannot hold the "é".
  std::string name = std::string(254, 'n') + "\xC3\xA9" + std::string(40, 'x');
  std::string description(400, 'd');
  register_feature(kShown, name, description);
  list_root_folder(kShown);
  folder_ = make_folder(offline.get());

  std::vector<CLSID> listed;
  ASSERT_EQ(list(listed), S_OK);
  // The item carries an empty name and description, so the texts found below must come from the
  // folder's own row for the class and not from the item.
  shell::LPITEMIDLIST item = CSystemPidl::Make(kShown, "", "");
  // Much larger than the fields, so any shortening seen is the folder's and not caused by this
  // buffer.
  char text[600] = {};
  Ferovan::LVITEMA request;
  request.mask = Ferovan::LVIF_TEXT;
  request.pszText = text;
  request.cchTextMax = sizeof text;
  ASSERT_EQ(folder_->GetListViewItem(item, &request, 0), S_OK);
  EXPECT_EQ(std::string(text), std::string(254, 'n'));
  // Column 1 is the description; the request before it read the name.
  request.iSubItem = 1;
  ASSERT_EQ(folder_->GetListViewItem(item, &request, 0), S_OK);
  EXPECT_EQ(std::string(text), std::string(255, 'd'));
  platform::com::CoTaskMemFree(item);
}

// The list pane makes the image list and then lists folders and other items; the second read
// keeps every row's image (else the rows of the view draw no icon).
TEST_F(SystemFolderTest, RowsKeepTheirImagesWhenTheViewListsThemAgain) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(7), u"Backup", true, 4, 0));
  register_feature(kShown, "Shown", "A folder");
  list_root_folder(kShown);
  folder_ = make_folder(offline.get());
  Ferovan::HIMAGELIST images = nullptr;
  // Made before the rows are listed, in the order the list pane uses, because the listing that
  // follows is what could lose the image numbers.
  ASSERT_EQ(folder_->CreateImageList(&images, Ferovan::kImageListSmall), S_OK);
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->count(), 1);
  // The class has no DefaultIcon here, so its image is the module's folder icon.
  EXPECT_EQ(images->at(0).id, 212);
  // CreateImageList hands the list over to the caller, who has to delete it.
  delete images;
  ComPtr<shell::IEnumIDList> items;
  // The enumerated items are not looked at. The call matters for what it does to the rows the
  // folder already holds.
  ASSERT_EQ(folder_->EnumObjects(0, shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS, items.put()), S_OK);
  shell::LPITEMIDLIST item = CSystemPidl::Make(kShown, "", "");
  Ferovan::LVITEMA request;
  request.mask = Ferovan::LVIF_IMAGE;
  // A value no row can have. Finding 0 afterwards proves that the folder filled the field in.
  request.iImage = -5;
  ASSERT_EQ(folder_->GetListViewItem(item, &request, 0), S_OK);
  EXPECT_EQ(request.iImage, 0);
  platform::com::CoTaskMemFree(item);
}

// Binding has to make the folder's system current before it initialises the plug-in's folder, and
// has to pass it the full list: the folder's own item followed by the chosen one.
TEST_F(SystemFolderTest, BindsToTheFeatureClassWithTheSystemCurrent) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(8), u"Backup", true, 4, 0));
  auto feature = make_fake<FeatureFolder>();
  FakeClassRegistration registered(kShown, static_cast<shell::IPersistFolder*>(feature.get()));
  folder_ = make_folder(offline.get());
  CPidlHolder own(CSystemPidl::Make(kVersionEqual, "own", ""));
  // Gives the folder its own place. BindToObject puts this list in front of the item, which the
  // size check below depends on.
  ASSERT_EQ(folder_.as<shell::IPersistFolder>()->Initialize(own.get()), S_OK);

  CPidlHolder item(CSystemPidl::Make(kShown, "Subscribers", ""));
  ComPtr<shell::IPersistFolder> bound;
  ASSERT_EQ(folder_->BindToObject(item.get(), nullptr, shell::IPersistFolder::iid, bound.put_void()), S_OK);
  // Compared as ISystem pointers, the type the feature folder noted during Initialize.
  EXPECT_EQ(feature->system_at_init, static_cast<systems::ISystem*>(offline.get()));
  EXPECT_EQ(feature->list_size, 2u * CSystemPidl::kSize + 2);  // both items and the terminator

  // A class nobody serves.
  CPidlHolder unknown(CSystemPidl::Make(kTooNew, "None", ""));
  // No class is registered for this item, and the folder answers E_NOINTERFACE for that.
  EXPECT_EQ(folder_->BindToObject(unknown.get(), nullptr, shell::IPersistFolder::iid, bound.put_void()),
            platform::com::E_NOINTERFACE);
}

// Column 0 compares names without regard to case and lets the depth decide between equal names;
// column 1 compares descriptions.
TEST_F(SystemFolderTest, ComparesByNameThenDepthAndByDescription) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(9), u"Backup", true, 4, 0));
  folder_ = make_folder(offline.get());
  // Name and description sort in opposite directions against `b`: "Alpha" comes before "beta", but
  // "zeta" after "alpha". A mix-up of the columns would therefore turn the result around.
  CPidlHolder a(CSystemPidl::Make(kShown, "Alpha", "zeta"));
  // Differs from `a` in class, description and letter case, yet must compare equal by name.
  CPidlHolder a_upper(CSystemPidl::Make(kVersionEqual, "ALPHA", "eta"));
  CPidlHolder b(CSystemPidl::Make(kShown, "beta", "alpha"));
  // Two levels, `a` and then `b`. Its first name equals that of `a`, so the extra level makes it
  // the greater one.
  Ferovan::CPidl deep(a.get());
  deep.Append(b.get());
  struct Case {
    shell::LPARAM column;
    shell::LPCITEMIDLIST first, second;
    int order;
  } cases[] = {
      {0, a.get(), b.get(), -1},         {0, b.get(), a.get(), 1},
      {0, a.get(), a_upper.get(), 0},    {0, a.get(), deep.list(), -1},
      {0, deep.list(), a.get(), 1},      {1, a.get(), b.get(), 1},
      {0x10000, a.get(), b.get(), -1},  // only the low 16 bits name the column
  };
  // CompareIDs returns the order inside a success code, so the code is checked first and
  // compare_result then takes the order out. For 0x10000 the low 16 bits are 0, which gives the
  // name order -1 and not the 1 of the description column.
  for (const Case& c : cases) {
    HRESULT hr = folder_->CompareIDs(c.column, c.first, c.second);
    ASSERT_TRUE(SUCCEEDED(hr));
    EXPECT_EQ(shell::compare_result(hr), c.order) << c.column;
  }
  // There are two columns, 0 and 1, so column 2 is refused.
  EXPECT_EQ(folder_->CompareIDs(2, a.get(), b.get()), platform::com::E_INVALIDARG);
  // An item of the root's system list is not one of this folder's items. It is refused instead of
  // being read with the wrong layout.
  CPidlHolder foreign(frvtop::CSystemGroupPidl::Make(true, test_id(1)));
  EXPECT_EQ(folder_->CompareIDs(0, a.get(), foreign.get()), platform::com::E_INVALIDARG);
}

TEST_F(SystemFolderTest, LogsOnAndShowsQuickInfoOnceForAnOnlineSystem) {
  // Full rights but not logged on, so the listing itself has to make the logon.
  serve_online(0xFFFFFFFF, false);
  register_feature(kShown, "Subscribers", "x");
  list_root_folder(kShown);
  server_->on<&ITelvo10::quickinfo_get>([](vs_quickinfo_t** out) {
    // The value 7 has its three lowest bits set, and these give the three fixed texts of the
    // dialog. failedmodules supplies the number in "2 failed modules".
    vs_quickinfo_t q{};
    q.systemrestrictions = 7;
    q.failedmodules = 2;
    q.lastmaintenanceloginfo.date = 0xFFFFFFFF;
    *out = task_new(q);
    return S_OK;
  });
  folder_ = make_folder(system_.get());
  std::vector<std::string> lines;
  // The script must be in place before the listing, since the dialog is opened and closed inside
  // that call. The texts are copied out because the dialog is gone afterwards.
  host_.expect_dialog(260, [&](ui::Dialog& d) {
    for (int id : {252, 253, 254, 255}) lines.push_back(d.text(id));
    d.click(ui::IDOK);
  });

  std::vector<CLSID> listed;
  ASSERT_EQ(list(listed, 77), S_OK);
  EXPECT_EQ(listed, std::vector<CLSID>{kShown});
  // One logon, with its options and id fields marked as set. The window given to the listing is
  // passed on to it, so that any prompt has an owner.
  ASSERT_EQ(system_->logins.size(), 1u);
  EXPECT_EQ(system_->logins[0].dwFlags, systems::LIF_OPTIONS | systems::LIF_ID);
  EXPECT_EQ(system_->logins[0].dwOptions, 3u);
  EXPECT_EQ(system_->logins[0].dwID, 1u);
  EXPECT_EQ(system_->login_windows, std::vector<int32_t>{77});
  EXPECT_EQ(lines, (std::vector<std::string>{"Active redundancy mode", "Passive redundancy mode", "2 failed modules",
                                             "Flash card read-only"}));

  // Connected now: the next listing neither logs on nor shows anything.
  folder_->InvalidateContent();
  // list appends, so the ids of the first listing have to go before the second.
  listed.clear();
  ASSERT_EQ(list(listed, 77), S_OK);
  EXPECT_EQ(system_->logins.size(), 1u);
}

TEST_F(SystemFolderTest, QuickInfoSwitchedOffWarnsOfRedundancyInstead) {
  serve_online(0xFFFFFFFF, false);
  register_feature(kShown, "Subscribers", "x");
  list_root_folder(kShown);
  // The switch is kept per system, under a key that ends in the system's id, and it is a string
  // value, not a DWORD.
  reg::store().set_value(reg::Hive::CurrentUser,
                         std::string(reg::kRoot) + "\\SystemManager\\Systems\\" + guid_to_string(test_id(2)),
                         "QuickInfo", reg::Value::string("0"));
  // The restriction word comes from this smaller call when the quick info is off. The 4 here leads
  // to the warning about active redundancy mode.
  server_->on<&ITelvo3::sysrestrictions_get>([](unsigned int** out) {
    *out = task_new(4u);
    return S_OK;
  });
  folder_ = make_folder(system_.get());
  host_.expect_message("The system is running in active redundancy mode.", ui::IDOK);

  std::vector<CLSID> listed;
  ASSERT_EQ(list(listed, 5), S_OK);
  EXPECT_EQ(host_.transcript().back().caption, "Active redundancy mode");
  // The switch must save the call to the server as well as hide the dialog.
  EXPECT_EQ(server_->count("quickinfo_get"), 0u);
}

// Covers two ways to end up without a logon. With window 0 none is attempted; with a window the
// attempt is made but brings no connection. Both give the same code.
TEST_F(SystemFolderTest, CancelledLogonFailsTheListingWithoutAWindowNoLogonIsTried) {
  serve_online(0xFFFFFFFF, false);
  register_feature(kShown, "Subscribers", "x");
  list_root_folder(kShown);
  folder_ = make_folder(system_.get());
  std::vector<CLSID> listed;
  // No logon made says so (the window tells it as the cancelled logon it is, not as a failure).
  EXPECT_EQ(list(listed, 0), FRV_E_LOGON_CANCELLED);
  EXPECT_TRUE(system_->logins.empty());
  // S_FALSE counts as success for the usual macros, so the folder has to tell it apart from S_OK
  // to answer with the cancelled logon.
  system_->connect_result = S_FALSE;
  EXPECT_EQ(list(listed, 9), FRV_E_LOGON_CANCELLED);
  // The second listing did try, although the content was not invalidated in between: a cancelled
  // logon is not remembered as the answer.
  EXPECT_EQ(system_->logins.size(), 1u);
}

TEST_F(SystemFolderTest, BackupFilesThatCannotBeReadAreRefusedOnce) {
  // A folder opened on a file item, without a system: the catalogue must exist.
  auto store = make_fake<FakeSystemStore>();
  FakeClassRegistration catalogue(systems::CLSID_SystemStore, store->unknown());
  std::string path = dir_ + "/site.QYB";
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the folder opens the file.
  std::ofstream(path) << "not a backup";
  // A file item consists of a four-byte tag and the path. The explicit length takes exactly those
  // four bytes.
  std::string payload = std::string("FSO\x01", 4) + path;
  Ferovan::CPidl file;
  // The added 1 takes in the string's terminating zero, so the path in the item ends properly.
  ASSERT_TRUE(file.Create(payload.data(), static_cast<uint16_t>(payload.size() + 1)));
  // The holder becomes the owner that frees the list. `file` is then given the list again, as the
  // folders below get it through file.list().
  CPidlHolder file_owner(file.Detach());
  file.Assign(file_owner.get());

  ComPtr<Ferovan::IFrvShellFolder> folder;
  ASSERT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
  ASSERT_EQ(folder.as<shell::IPersistFolder>()->Initialize(file.list()), S_OK);
  // One message is scripted for two attempts, so the second one has to pass without a dialog.
  host_.expect_message("No valid backup data.", ui::IDOK);
  ComPtr<shell::IEnumIDList> items;
  EXPECT_EQ(folder->EnumObjects(3, shell::SHCONTF_FOLDERS, items.put()), E_FAIL);
  // The same file again in this process: refused at once, without a message.
  ComPtr<Ferovan::IFrvShellFolder> again;
  // A new folder object, so the refusal cannot come from the first folder's own state; it has to
  // be remembered beyond the object.
  ASSERT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, again.put_void()), S_OK);
  ASSERT_EQ(again.as<shell::IPersistFolder>()->Initialize(file.list()), S_OK);
  EXPECT_EQ(again->EnumObjects(3, shell::SHCONTF_FOLDERS, items.put()), E_FAIL);
  EXPECT_EQ(host_.transcript().size(), 1u);

  // Not a backup file by its name.
  std::string other = dir_ + "/notes.txt";
  std::ofstream(other) << "x";
  payload = std::string("FSO\x01", 4) + other;
  Ferovan::CPidl text_file;
  ASSERT_TRUE(text_file.Create(payload.data(), static_cast<uint16_t>(payload.size() + 1)));
  CPidlHolder text_owner(text_file.Detach());
  ComPtr<Ferovan::IFrvShellFolder> third;
  ASSERT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, third.put_void()), S_OK);
  ASSERT_EQ(third.as<shell::IPersistFolder>()->Initialize(text_owner.get()), S_OK);
  // A wrong file name gives E_INVALIDARG, which sets it apart from the E_FAIL of a backup file
  // with unreadable content.
  EXPECT_EQ(third->EnumObjects(3, shell::SHCONTF_FOLDERS, items.put()), platform::com::E_INVALIDARG);
}

// The Startup key is used up by the first folder. Later folders must find the system it described
// without the key, and must not make a second one.
TEST_F(SystemFolderTest, StartupSystemIsMadeOnceFromItsKeyAndRemembered) {
  auto store = make_fake<FakeSystemStore>();
  FakeClassRegistration catalogue(systems::CLSID_SystemStore, store->unknown());
  const std::string startup = std::string(reg::kRoot) + "\\NUV\\Startup";
  reg::store().set_value(reg::Hive::CurrentUser, startup, "conntype", reg::Value::dword(systems::CONNTYPE_ISDN));
  // This text has 17 characters, while the longest dotted IPv4 address has 15.
  reg::store().set_value(reg::Hive::CurrentUser, startup, "ipaddr", reg::Value::string("192.168.100.200.1"));
  reg::store().set_value(reg::Hive::CurrentUser, startup, "callnum", reg::Value::string("0301234"));
  // The folder gets neither an item list nor a system, which is the case in which it turns to the
  // Startup key. Each call makes a new folder that is released at the end of the statement using
  // it.
  auto folder_without_list = [] {
    ComPtr<Ferovan::IFrvShellFolder> folder;
    EXPECT_EQ(frvtop::CreateSystemFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder.put_void()), S_OK);
    return folder;
  };

  // Without a window the new online system cannot log on, but it exists and the key is gone.
  ComPtr<shell::IEnumIDList> items;
  // The failure concerns the logon alone. The checks below show that the system was created and
  // the key removed before it.
  EXPECT_EQ(folder_without_list()->EnumObjects(0, shell::SHCONTF_FOLDERS, items.put()), FRV_E_LOGON_CANCELLED);
  ASSERT_EQ(store->systems.size(), 1u);
  const SYSTEMINFO& made = store->systems.begin()->second->info;
  EXPECT_EQ(made.attributes, systems::SYSTEM_ATTRIBUTE_TEMPORARY);
  EXPECT_EQ(made.conntype, systems::CONNTYPE_ISDN);
  EXPECT_EQ(std::u16string(made.isdnparam.szCallNum), u"0301234");
  // An address longer than its field is left out rather than cut.
  EXPECT_EQ(made.flags & systems::SIF_ETHERNETPARAM, 0u);
  // Only the parts with usable values are marked as present: the call number is there, the refused
  // address is not.
  EXPECT_EQ(made.flags & systems::SIF_ISDNPARAM, systems::SIF_ISDNPARAM);
  EXPECT_FALSE(reg::store().key_exists(reg::Hive::CurrentUser, startup));

  // A second folder finds the remembered system instead of making another.
  EXPECT_EQ(folder_without_list()->EnumObjects(0, shell::SHCONTF_FOLDERS, items.put()), FRV_E_LOGON_CANCELLED);
  // The store's size alone would not show a system that was made and removed again, so the number
  // of CreateSystem calls is checked too.
  EXPECT_EQ(store->systems.size(), 1u);
  EXPECT_EQ(store->count("CreateSystem"), 1u);
}

// Goes the way a user does, from the root folder to a system's folder, in place of handing the
// system over through make_folder.
TEST_F(SystemFolderTest, OpeningASystemOfTheRootListsItsFolders) {
  auto store = make_fake<FakeSystemStore>();
  FakeClassRegistration catalogue(systems::CLSID_SystemStore, store->unknown());
  auto desk = store->add_system(make_system_info(test_id(11), u"Desk", true, 4, 0));
  register_feature(kShown, "Subscribers", "x");
  list_root_folder(kShown);

  ComPtr<shell::IShellFolder> root;
  ASSERT_EQ(platform::com::CoCreateInstance(frvtop::CLSID_OstivaConfigure2, nullptr, platform::com::CLSCTX_ALL,
                                            shell::IShellFolder::iid, root.put_void()),
            S_OK);
  // The escape ends before "root" because "r" is no hexadecimal digit. sizeof also counts the
  // terminating zero, which gives an item of nine bytes.
  const char junction[] = "JNC\x01root";
  Ferovan::CPidl own;
  ASSERT_TRUE(own.Create(junction, sizeof junction));
  CPidlHolder own_list(own.Detach());
  ASSERT_EQ(root.as<shell::IPersistFolder>()->Initialize(own_list.get()), S_OK);

  CPidlHolder item(frvtop::CSystemGroupPidl::Make(false, test_id(11)));
  // The root looks the system up by the id in the item and returns a folder that already has its
  // system.
  ASSERT_EQ(root->BindToObject(item.get(), nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), S_OK);
  folder_->InvalidateContent();
  std::vector<CLSID> listed;
  ASSERT_EQ(list(listed), S_OK);
  EXPECT_EQ(listed, std::vector<CLSID>{kShown});
  CLSID clsid{};
  ASSERT_EQ(folder_.as<shell::IPersistFolder>()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, frvtop::CLSID_SystemFolder);
  // The system was handed over once; it is never replaced.
  EXPECT_EQ(folder_.as<frvtop::ISystemFolderInit>()->SetSystem(desk.get()), platform::com::E_UNEXPECTED);
}

TEST_F(SystemFolderTest, ItemMenuOpensAndShowsThePropertiesOfTheFirstItem) {
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(10), u"Backup", true, 4, 0));
  register_feature(kShown, "Subscribers", "All subscribers");
  register_feature(kVersionEqual, "Trunks", "All trunks");
  // A negative number in such an entry names an icon by its resource id, here 212 of the module.
  reg::store().set_value(reg::Hive::ClassesRoot, class_key(kShown) + "\\DefaultIcon", "",
                         reg::Value::string("frvtop,-212"));
  const CLSID handler_class = make_guid("5F2D6B1E-0000-4E0A-9B1D-7A51C0E4F201");
  auto handler = make_fake<PageHandler>();
  FakeClassRegistration handler_registered(handler_class, static_cast<shell::IShellPropSheetExt*>(handler.get()));
  const std::string handlers = class_key(kShown) + "\\shellex\\PropertySheetHandlers";
  // Three entries of which one works: a key name that is no class id, a class nobody serves, and
  // the registered handler. The first two must be skipped without spoiling the property sheet.
  reg::store().create_key(reg::Hive::ClassesRoot, handlers + "\\not a class");
  reg::store().create_key(reg::Hive::ClassesRoot, handlers + "\\" + guid_to_string(telvo_class(0xA3079999)));
  reg::store().create_key(reg::Hive::ClassesRoot, handlers + "\\" + guid_to_string(handler_class));
  list_root_folder(kShown);
  list_root_folder(kVersionEqual);
  folder_ = make_folder(offline.get());
  CPidlHolder own(CSystemPidl::Make(kTooNew, "own", ""));
  // The folder's own item becomes the start of the lists the menu opens, which is why two items
  // are counted further down.
  ASSERT_EQ(folder_.as<shell::IPersistFolder>()->Initialize(own.get()), S_OK);

  CPidlHolder first(CSystemPidl::Make(kShown, "Subscribers", "All subscribers"));
  CPidlHolder second(CSystemPidl::Make(kVersionEqual, "Trunks", "All trunks"));
  shell::LPCITEMIDLIST both[] = {first.get(), second.get()};
  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(folder_->GetUIObjectOf(0, 2, both, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  EXPECT_EQ(folder_->GetUIObjectOf(0, 0, both, shell::IContextMenu::iid, nullptr, menu.put_void()),
            platform::com::E_INVALIDARG);
  // Asked for again because the refused call above was given the same pointer to fill.
  ASSERT_EQ(folder_->GetUIObjectOf(0, 2, both, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  // The background menu carries the system commands: Export and Properties for an offline system.
  ComPtr<shell::IContextMenu> background_menu;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IContextMenu::iid, background_menu.put_void()), S_OK);
  ui::Menu background;
  EXPECT_TRUE(SUCCEEDED(background_menu->QueryContextMenu(background, 0, 1, 0x7FFF, 0)));
  // The command's resource id less 0x8000 is its offset, and the first menu id, 1, is added: 32775
  // gives 7 + 1 = 8, and 33002 gives 234 + 1 = 235.
  EXPECT_TRUE(background.find(32775 - 0x8000 + 1));
  EXPECT_TRUE(background.find(33002 - 0x8000 + 1));

  // Icons: the class's own DefaultIcon, else the module's folder icon; one item only.
  reg::store().set_value(reg::Hive::ClassesRoot, class_key(kVersionEqual) + "\\DefaultIcon", "",
                         reg::Value::string("plugins/trunks.so,-7"));
  ComPtr<shell::IExtractIconA> icon_of;
  // An icon belongs to a single item, so a selection of two is refused.
  EXPECT_EQ(folder_->GetUIObjectOf(0, 2, both, shell::IExtractIconA::iid, nullptr, icon_of.put_void()),
            platform::com::E_INVALIDARG);
  for (auto [item, file_part, index] : {std::tuple{second.get(), "plugins/trunks.so", -7},
                                        std::tuple{first.get(), "frvtop", -212}}) {
    shell::LPCITEMIDLIST one = item;
    ASSERT_EQ(folder_->GetUIObjectOf(0, 1, &one, shell::IExtractIconA::iid, nullptr, icon_of.put_void()), S_OK);
    char file[256] = {};
    int32_t at = 0;
    uint32_t out_flags = 0;
    ASSERT_EQ(icon_of->GetIconLocation(0, file, sizeof file, &at, &out_flags), S_OK);
    // Looks for a part of the name, so the folder is free to return a longer path for the same
    // file.
    EXPECT_NE(std::string(file).find(file_part), std::string::npos) << file;
    EXPECT_EQ(at, index);
  }

  // Default item: "Explorer" in an explorer window, else "Open".
  for (uint32_t flags : {0u, shell::CMF_EXPLORE}) {
    // With 100 as the first id, 101 is offset 1, "explore", and 102 is offset 2, "open".
    ui::Menu popup;
    ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, 100, 200, flags)));
    EXPECT_EQ(popup.default_item(), std::optional<unsigned>(flags ? 101u : 102u));
  }
  char text[64] = {};
  // The command is named by its offset alone, without the first id used when the menu was filled.
  EXPECT_EQ(menu->GetCommandString(15, shell::GCS_VERBA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "properties");
  EXPECT_EQ(menu->GetCommandString(15, shell::GCS_HELPTEXTA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Displays the selected object properties.");
  // No command stands at offset 3, so there is no text to return.
  EXPECT_EQ(menu->GetCommandString(3, shell::GCS_VERBA, nullptr, text, sizeof text), platform::com::E_INVALIDARG);

  // "open" opens every selected folder; an unknown verb is refused.
  std::vector<std::pair<std::string, size_t>> opened;
  // Records verb and list size in place of opening windows. The opener is a global setting and
  // refers to the local `opened`, so it is taken back below before the test ends.
  frvtop::SetFolderOpener([&](shell::HWND, const char* verb, shell::LPCITEMIDLIST list) {
    opened.emplace_back(verb, shell::idlist_size(list));
  });
  shell::CMINVOKECOMMANDINFO invoke;
  invoke.lpVerb = "open";
  EXPECT_EQ(menu->InvokeCommand(&invoke), S_OK);
  // A verb can also be given as a number; 1 is the offset of "explore" in this menu.
  invoke.lpVerb = shell::make_intresource(1);
  EXPECT_EQ(menu->InvokeCommand(&invoke), S_OK);
  frvtop::SetFolderOpener(nullptr);
  // Each opened list holds the folder's own item, one selected item and the two-byte terminator.
  const size_t both_items = 2u * CSystemPidl::kSize + 2;
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, size_t>>{
                        {"open", both_items}, {"open", both_items}, {"explore", both_items}, {"explore", both_items}}));
  invoke.lpVerb = "delete";
  EXPECT_EQ(menu->InvokeCommand(&invoke), platform::com::E_INVALIDARG);

  // Properties: the first item's "General" page, then its one working handler's page.
  int pages = 0;
  std::string name, description;
  int icon = -1;
  // The sheet bears the first item's name though two items are selected. Its values are copied
  // inside the callback because the sheet closes before InvokeCommand returns.
  host_.expect_sheet("Subscribers", [&](ui::PropertySheet& sheet) {
    pages = sheet.page_count();
    name = sheet.page(0).text(224);
    description = sheet.page(0).text(209);
    icon = sheet.page(0).ctl(225).icon;
    sheet.press(ui::SheetButton::Cancel);
  });
  invoke.lpVerb = "properties";
  EXPECT_EQ(menu->InvokeCommand(&invoke), S_OK);
  // "General" and the handler's "Extra"; the two unusable handler entries add no page.
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(name, "Subscribers");
  EXPECT_EQ(description, "All subscribers");
  EXPECT_EQ(icon, 212);  // the module's own icon, named as "module,-id"
}

}  // namespace
}  // namespace frvtools_test
