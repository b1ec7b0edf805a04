// The catalogue through its COM objects on a real store file: loading, saving safely, the tree
// rules, import and export, and the objects' answers.
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "store_fixture.h"
#include "ui/scripted_host.h"

namespace systems_test {
namespace {

const std::string kZero = "_00000000-0000-0000-0000-000000000000";

std::string store_text(const std::string& body) {
  std::string full = FormatStoreDocument({});
  return full.substr(0, full.find("<systemstore")) + "<systemstore id=\"" + kZero + "\">" + body + "</systemstore>\n";
}

std::string group_element(const std::string& id, const std::string& parent, const std::string& name) {
  return "<systemgroup id=\"" + id + "\" parent=\"" + parent + "\"><name>" + name + "</name></systemgroup>";
}
std::string system_element(const std::string& id, const std::string& parent, const std::string& name) {
  return "<system id=\"" + id + "\" parent=\"" + parent + "\" conntype=\"offline\"><name>" + name +
         "</name><offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum>"
         "<systemtype>1</systemtype><version><major>6</major><minor>2</minor></version></offlineparam></system>";
}

const std::string kG1 = "_AAAAAAAA-0000-4000-8000-000000000001";
const std::string kG2 = "_AAAAAAAA-0000-4000-8000-000000000002";
const std::string kS1 = "_BBBBBBBB-0000-4000-8000-000000000001";

// Files of the store's folder besides the lock file that saves share with other programs.
size_t files_in(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.is_regular_file() && e.path().filename() != "systems.xml.lock";
  return n;
}

TEST_F(StoreTest, AFreshCatalogueHoldsTheTopLevelGroupAndSavesWhatWasMade) {
  GUID zero{};
  ComPtr<ISystemGroup> top;
  ASSERT_EQ(store_->GetSystemGroup(&zero, top.put()), S_OK);
  SYSTEMGROUPINFO info{};
  ASSERT_EQ(top->GetSystemGroupInfo(&info), S_OK);
  EXPECT_EQ(N(info.szName), "ZLT");
  EXPECT_TRUE(names_below().empty());
  EXPECT_FALSE(std::filesystem::exists(store_path()));

  const GUID branch = add_group("Branch");
  const GUID inner = add_group("Inner", branch);
  add_system("Head office");
  add_system("Shop", inner, CONNTYPE_OFFLINE);
  // The ids are random version-4 UUIDs.
  EXPECT_EQ(branch.Data3 >> 12, 4);
  EXPECT_EQ(branch.Data4[0] >> 6, 2);
  ASSERT_EQ(store_->Save(), S_OK);
  EXPECT_EQ(files_in(dir_ + "/Halbrick/Tessavo/ZLT"), 1u);  // no temporary file left over

  reload();
  EXPECT_EQ(names_below(), (std::vector<std::string>{"Head office", "[Branch]"}));
  EXPECT_EQ(names_below(branch), (std::vector<std::string>{"[Inner]"}));
  EXPECT_EQ(names_below(inner), (std::vector<std::string>{"Shop"}));
}

// Under umask 022 the catalogue and its folders are the user's alone: folders made 0700, a 0755
// one of the user's own tightened, the file and its lock 0600; another user's folder is refused
// in words and nothing is written to it.
TEST_F(StoreTest, TheCatalogueIsTheUsersAloneWhateverTheUmask) {
  const mode_t mask = ::umask(022);
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  add_system("Head office");
  ASSERT_EQ(store_->Save(), S_OK);
  const std::string zlt = dir_ + "/Halbrick/Tessavo/ZLT";
  for (const std::string& folder : {dir_ + "/Halbrick", dir_ + "/Halbrick/Tessavo", zlt}) EXPECT_EQ(mode(folder), 0700u) << folder;
  for (const auto& entry : std::filesystem::directory_iterator(zlt))
    EXPECT_EQ(mode(entry.path()) & 077, 0u) << entry.path();
  EXPECT_EQ(mode(store_path()), 0600u);

  ::chmod(zlt.c_str(), 0755);
  add_system("Shop");
  ASSERT_EQ(store_->Save(), S_OK);
  EXPECT_EQ(mode(zlt), 0700u);

  // Left open by an earlier release and only read: folder and file are closed all the same.
  ::chmod(zlt.c_str(), 0755);
  ::chmod(store_path().c_str(), 0644);
  reload();
  EXPECT_EQ(names_below(), (std::vector<std::string>{"Head office", "Shop"}));
  EXPECT_EQ(mode(zlt), 0700u);
  EXPECT_EQ(mode(store_path()), 0600u);

  if (::geteuid() == 0) {
    const std::string before = read_file(store_path());
    ::chmod(zlt.c_str(), 0755);
    ASSERT_EQ(::chown(zlt.c_str(), 65534, 65534), 0);
    add_system("Refused");
    EXPECT_EQ(store_->Save(), E_FAIL);
    EXPECT_NE(error_text().find("belongs to another user"), std::string::npos) << error_text();
    EXPECT_EQ(read_file(store_path()), before);
    EXPECT_EQ(mode(zlt), 0755u);
    ASSERT_EQ(::chown(zlt.c_str(), 0, 0), 0);
    // Another account's folder further up could swap the catalogue's folder: refused too.
    const std::string tessavo = dir_ + "/Halbrick/Tessavo";
    ASSERT_EQ(::chown(tessavo.c_str(), 65534, 65534), 0);
    EXPECT_EQ(store_->Save(), E_FAIL);
    EXPECT_NE(error_text().find(tessavo), std::string::npos) << error_text();
    EXPECT_EQ(read_file(store_path()), before);
    ASSERT_EQ(::chown(tessavo.c_str(), 0, 0), 0);
  }
  ::umask(mask);
}

TEST_F(StoreTest, SystemsWithAttributesAndRemoteGroupsAreNotSaved) {
  const GUID kept = add_system("Kept");
  for (uint32_t attribute : {SYSTEM_ATTRIBUTE_TEMPORARY, SYSTEM_ATTRIBUTE_KELMORA, SYSTEM_ATTRIBUTE_QRV,
                             SYSTEM_ATTRIBUTE_QRV_CONNECTION}) {
    const GUID id = add_system("Attribute " + std::to_string(attribute));
    std::lock_guard guard(store::Lock());
    store::FindSystemRecord(id).info.attributes = attribute;
  }
  const GUID mirrored = add_group("Mirrored");
  {
    std::lock_guard guard(store::Lock());
    store::FindGroupRecord(mirrored).qrv_level = 0;
  }
  // A temporary system is found but never enumerated.
  EXPECT_EQ(names_below().size(), 5u);  // Kept, three remote ones and the group
  ASSERT_EQ(store_->Save(), S_OK);
  reload();
  EXPECT_EQ(names_below(), (std::vector<std::string>{"Kept"}));
  GUID id = kept;
  EXPECT_EQ(store_->IsSystem(&id), S_OK);
}

TEST_F(StoreTest, FailedWritesLeaveTheOldStoreWhole) {
  add_system("Old");
  ASSERT_EQ(store_->Save(), S_OK);
  const std::string before = read_file(store_path());
  add_system("New");
  for (auto fault : {systems::testing::WriteFault::Open, systems::testing::WriteFault::Write, systems::testing::WriteFault::Sync,
                     systems::testing::WriteFault::Rename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    systems::testing::SetWriteFault(fault);
    EXPECT_TRUE(platform::com::FAILED(store_->Save()));
    EXPECT_NE(error_text().find("systems.xml"), std::string::npos);
    EXPECT_EQ(read_file(store_path()), before);
    EXPECT_EQ(files_in(dir_ + "/Halbrick/Tessavo/ZLT"), 1u);
  }
  systems::testing::SetWriteFault(systems::testing::WriteFault::None);
  ASSERT_EQ(store_->Save(), S_OK);
  reload();
  EXPECT_EQ(names_below(), (std::vector<std::string>{"New", "Old"}));
}

TEST_F(StoreTest, AStoreThatFailsToLoadIsNeverReplaced) {
  const std::string garbage = "<systemstore>\x01\x02 not a store at all";
  write_file(store_path(), garbage);
  ComPtr<IEnumSYSTEMINFO> all;
  EXPECT_EQ(store_->EnumSYSTEMINFO(all.put()), E_FAIL);
  EXPECT_NE(error_text().find("Error while parsing"), std::string::npos);
  // The catalogue counts as loaded (top-level group only); a system made now is not saved over
  // the user's file.
  add_system("Made after the failure");
  EXPECT_EQ(store_->Save(), E_FAIL);
  EXPECT_NE(error_text().find("Error while parsing"), std::string::npos);
  EXPECT_EQ(read_file(store_path()), garbage);
  // Reset reads the file again.
  reload();
  EXPECT_EQ(store_->Save(), E_FAIL);
  EXPECT_EQ(read_file(store_path()), garbage);
}

TEST_F(StoreTest, GroupsThatAreEachOthersParentFailToLoadWithAMessage) {
  write_file(store_path(), store_text(group_element(kG1, kG2, "One") + group_element(kG2, kG1, "Two") +
                                      system_element(kS1, kG1, "Inside")));
  const auto start = std::chrono::steady_clock::now();
  GUID zero{};
  ComPtr<ISystemGroup> top;
  EXPECT_EQ(store_->GetSystemGroup(&zero, top.put()), E_INVALIDARG);
  EXPECT_NE(error_text().find("cycle"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(store_->Save(), E_INVALIDARG);

  // Repair keeps the systems at the top level and drops the groups.
  EXPECT_EQ(store_->Repair(), S_OK);
  systems::testing::ResetCatalogueState();
  EXPECT_EQ(names_below(), (std::vector<std::string>{"Inside"}));
}

TEST_F(StoreTest, AChainOf60000GroupsLoadsInLinearTime) {
  // Ids that differ in their first digits, as random ones do.
  auto id = [](size_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "_%08X-0000-4000-8000-%012zX", static_cast<unsigned>(n * 2654435761u), n);
    return std::string(text);
  };
  auto chain = [&](size_t groups) {
    std::string body;
    body.reserve(groups * 140);
    for (size_t i = 1; i <= groups; ++i)
      body += group_element(id(i), i == 1 ? kZero : id(i - 1), "G" + std::to_string(i));
    return body + system_element(kS1, id(groups), "Deepest");
  };
  // This thread's processor time for loading the store down to its deepest system.
  auto load_seconds = [&](const std::string& body) {
    systems::testing::ResetCatalogueState();
    write_file(store_path(), store_text(body));
    auto cpu_seconds = [] {
      timespec t{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const double start = cpu_seconds();
    GUID deepest = *XmlIdToGuid(kS1);
    EXPECT_EQ(store_->IsSystem(&deepest), S_OK);
    return cpu_seconds() - start;
  };
  // Against a tenth of the chain loaded in the same run, so that neither the build nor the
  // machine's other work moves the bound: ten times the groups take about ten times as long,
  // a walk up the chain for each group a hundred times.
  constexpr size_t kGroups = 60000;
  const double tenth = load_seconds(chain(kGroups / 10));
  std::string body = chain(kGroups);
  const double whole = load_seconds(body);
  EXPECT_LT(whole, 30 * std::max(tenth, 0.001)) << whole << " s against " << tenth << " s for a tenth";

  // The same chain closed into a ring at its far end is refused, naming a group of the ring.
  systems::testing::ResetCatalogueState();
  const std::string first = group_element(id(1), kZero, "G1");
  body.replace(0, first.size(), group_element(id(1), id(kGroups), "G1"));
  write_file(store_path(), store_text(body));
  ComPtr<IEnumSYSTEMINFO> all;
  EXPECT_TRUE(platform::com::FAILED(store_->EnumSYSTEMINFO(all.put())));
  EXPECT_NE(error_text().find("its parent groups form a cycle"), std::string::npos);
}

// A group's members come from an index by parent: listing 20,000 groups of one group, each asked
// whether it has members (as a folder view marks the ones that can open), grows linearly.
TEST_F(StoreTest, TwentyThousandChildGroupsListWithinHalfASecond) {
#if defined(PROJECT_SANITIZED_ADDRESS)
  constexpr double kSlower = 5;
#else
  constexpr double kSlower = 1;
#endif
  auto cpu_seconds = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  auto id = [](size_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "_%08X-0000-4000-8000-%012zX", static_cast<unsigned>(n * 2654435761u), n);
    return std::string(text);
  };
  for (size_t count : {5000u, 20000u}) {
    systems::testing::ResetCatalogueState();
    std::string body;
    body.reserve(count * 140);
    for (size_t i = 1; i <= count; ++i) body += group_element(id(i), kZero, "G" + std::to_string(i));
    body += system_element(kS1, id(count), "Inside");
    write_file(store_path(), store_text(body));
    ASSERT_EQ(store_->Reset(), S_OK);
    GUID zero{};
    ComPtr<ISystemGroup> top;
    ASSERT_EQ(store_->GetSystemGroup(&zero, top.put()), S_OK);  // loads the store
    const double start = cpu_seconds();
    ComPtr<IEnumSYSTEMGROUPINFO> groups;
    ASSERT_EQ(top->EnumSYSTEMGROUPINFO(groups.put()), S_OK);
    SYSTEMGROUPINFO info{};
    size_t listed = 0, with_members = 0;
    ULONG got = 0;
    while (groups->Next(1, &info, &got) == S_OK && got == 1) {
      ++listed;
      ComPtr<ISystemGroup> child;
      ASSERT_EQ(store_->GetSystemGroup(&info.id, child.put()), S_OK);
      if (child->HasChildren() == S_OK) ++with_members;
    }
    const double seconds = cpu_seconds() - start;
    std::printf("[ figure   ] %zu child groups listed in %.3f s\n", count, seconds);
    EXPECT_EQ(listed, count);
    EXPECT_EQ(with_members, 1u);
    if (count == 20000) {
      EXPECT_LT(seconds, 0.5 * kSlower);
    }
  }
}

// A save at the edges of the shared store: what a killed save left beside it is removed, and a
// lock that another program holds is waited for a bounded time on the host's clock, then the
// save is refused naming that program, and nothing is written.
TEST_F(StoreTest, StaleTemporariesGoAndAHeldLockIsWaitedForABoundedTime) {
  const std::string folder = dir_ + "/Halbrick/Tessavo/ZLT";
  const struct {
    const char* name;
    bool hold_lock;
    HRESULT answer;
    std::vector<std::string> gone, kept;
  } cases[] = {
      {"a killed save's temporaries", false, S_OK, {".systems.xml.Ab12Cd", ".systems.xml.000000"},
       {".systems.xml.short", "systems.xml.Ab12Cd", "notes.txt"}},
      {"a lock held by another program", true, E_FAIL, {}, {".systems.xml.Ab12Cd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::remove_tree(folder);
    for (const auto& names : {c.gone, c.kept})
      for (const std::string& name : names) write_file(folder + "/" + name, std::string(1024, 'x'));
    systems::testing::ResetCatalogueState();
    add_system("Shop");
    platform::ui::ScriptedHost host;
    platform::ui::HostScope scope(host);
    int held = -1;
    if (c.hold_lock) {
      // The lock as another program holds it: a description of its own, with its process id.
      held = ::open((store_path() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
      const std::string pid = std::to_string(::getpid()) + "\n";
      ASSERT_EQ(::write(held, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
    }
    const int64_t start = host.clock().now_ms();
    EXPECT_EQ(store_->Save(), c.answer);
    if (c.hold_lock) {
      const std::string text = error_text();
      EXPECT_NE(text.find("another program (process " + std::to_string(::getpid()) + " ("), std::string::npos) << text;
      EXPECT_GE(host.clock().now_ms() - start, 5000);
      EXPECT_LT(host.clock().now_ms() - start, 6000);
      EXPECT_FALSE(std::filesystem::exists(store_path()));
      ::close(held);
      EXPECT_EQ(store_->Save(), S_OK) << "once the lock is free";
    } else {
      EXPECT_EQ(host.clock().now_ms(), start) << "a free lock is taken at once";
    }
    for (const std::string& name : c.gone) EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    for (const std::string& name : c.kept) {
      EXPECT_TRUE(std::filesystem::exists(folder + "/" + name) || c.hold_lock) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(store_path()));
  }
}

TEST_F(StoreTest, LoadedDocumentsKeepTheTree) {
  struct Case {
    const char* what;
    std::string body;
    std::string message;
  };
  const std::string bad_id = "<system id=\"_not-a-guid\" parent=\"" + kZero + "\" conntype=\"v24\"><name>X</name></system>";
  const Case cases[] = {
      {"an id that is no GUID", bad_id, "'id' invalid"},
      {"a group below itself", group_element(kG1, kG1, "Self"), "cycle"},
      {"two elements with one id", group_element(kG1, kZero, "One") + group_element(kG1, kZero, "Two"),
       "ID " + kG1 + " already defined"},
      {"a parent that names nothing", system_element(kS1, kG2, "Lost"),
       "Description: IDREF attribute parent references an unknown ID \"" + kG2 + "\""},
      {"an id that is no name", group_element("-AAAAAAAA-0000-4000-8000-000000000001", kZero, "Dash"),
       "Syntax of value for attribute id of systemgroup is not valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    systems::testing::ResetCatalogueState();
    write_file(store_path(), store_text(c.body));
    ComPtr<IEnumSYSTEMINFO> all;
    EXPECT_TRUE(platform::com::FAILED(store_->EnumSYSTEMINFO(all.put())));
    EXPECT_NE(error_text().find(c.message), std::string::npos);
  }
  // A parent that names nothing fails validation; a repair still brings the system back.
  systems::testing::ResetCatalogueState();
  write_file(store_path(), store_text(system_element(kS1, kG2, "Lost")));
  EXPECT_EQ(store_->Repair(), S_OK);  // everything to the top level, no group left until Reset
  EXPECT_TRUE(names_below().empty());
  reload();
  EXPECT_EQ(names_below(), (std::vector<std::string>{"Lost"}));
}

TEST_F(StoreTest, ParentsMustExistAndNeverFormACycle) {
  const GUID a = add_group("A");
  const GUID b = add_group("B", a);
  const GUID c = add_group("C", b);
  const GUID s = add_system("S", c);
  ComPtr<ISystemGroup> group_a;
  GUID id = a;
  ASSERT_EQ(store_->GetSystemGroup(&id, group_a.put()), S_OK);
  GUID target = c;
  EXPECT_EQ(group_a->SetParent(&target), E_INVALIDARG);  // below its own grandchild
  target = a;
  EXPECT_EQ(group_a->SetParent(&target), E_INVALIDARG);  // below itself
  GUID nowhere = platform::com::make_guid("12345678-0000-4000-8000-000000000000");
  EXPECT_EQ(group_a->SetParent(&nowhere), E_INVALIDARG);
  ComPtr<ISystem> system;
  id = s;
  ASSERT_EQ(store_->GetSystem(&id, system.put()), S_OK);
  EXPECT_EQ(system->SetParent(&nowhere), E_INVALIDARG);
  // Ancestors.
  target = a;
  EXPECT_EQ(system->IsChild(&target), S_OK);
  GUID zero{};
  EXPECT_EQ(system->IsChild(&zero), S_OK);
  const GUID other = add_group("Other");
  target = other;
  EXPECT_EQ(system->IsChild(&target), S_FALSE);
  // A legal move works.
  EXPECT_EQ(system->SetParent(&target), S_OK);
  EXPECT_EQ(names_below(other), (std::vector<std::string>{"S"}));
  // A group with children stays; an empty one goes.
  id = c;
  EXPECT_EQ(store_->RemoveSystemGroup(&id), S_OK);
  id = a;
  EXPECT_EQ(store_->RemoveSystemGroup(&id), E_UNEXPECTED);
  EXPECT_EQ(group_a->HasChildren(), S_OK);
}

TEST_F(StoreTest, ObjectsHoldOnlyTheirIdAndEnumeratorsAreSnapshots) {
  const GUID id = add_system("One");
  GUID key = id;
  ComPtr<ISystem> system;
  ASSERT_EQ(store_->GetSystem(&key, system.put()), S_OK);
  ComPtr<IEnumSYSTEMINFO> before;
  ASSERT_EQ(store_->EnumSYSTEMINFO(before.put()), S_OK);
  add_system("Two");
  ComPtr<IEnumSYSTEMINFO> after;
  ASSERT_EQ(store_->EnumSYSTEMINFO(after.put()), S_OK);
  SYSTEMINFO info{};
  ULONG n = 0;
  int count_before = 0, count_after = 0;
  while (before->Next(1, &info, &n) == S_OK) ++count_before;
  while (after->Next(1, &info, &n) == S_OK) ++count_after;
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(count_before + 1, count_after);

  // SetSystemInfo merges by flags and never clears one.
  ASSERT_EQ(system->GetSystemInfo(&info), S_OK);
  SYSTEMINFO change = info;
  change.flags = SIF_REMARK;
  change.conntype = CONNTYPE_ISDN;
  SetTextField(change.szRemark, u"remark");
  SetTextField(change.szName, u"ignored");
  ASSERT_EQ(system->SetSystemInfo(&change), S_OK);
  ASSERT_EQ(system->GetSystemInfo(&info), S_OK);
  EXPECT_EQ(N(info.szName), "One");
  EXPECT_EQ(N(info.szRemark), "remark");
  EXPECT_EQ(info.flags, uint32_t(SIF_NAME | SIF_ETHERNETPARAM | SIF_REMARK));
  EXPECT_EQ(info.conntype, CONNTYPE_ISDN);

  EXPECT_EQ(store_->RemoveSystem(&key), S_OK);
  EXPECT_EQ(system->GetSystemInfo(&info), E_INVALIDARG);
  ComPtr<ISystem> gone;
  EXPECT_EQ(store_->GetSystem(&key, gone.put()), E_INVALIDARG);
  EXPECT_EQ(store_->IsSystem(&key), S_FALSE);

  // The top-level group refuses changes with a description.
  GUID zero{};
  ComPtr<ISystemGroup> top;
  ASSERT_EQ(store_->GetSystemGroup(&zero, top.put()), S_OK);
  SYSTEMGROUPINFO g{};
  g.flags = SGIF_NAME;
  EXPECT_EQ(top->SetSystemGroupInfo(&g), E_FAIL);
  EXPECT_EQ(error_text(), "Cannot change top-level system group");
  EXPECT_EQ(top->IsChild(&zero), S_FALSE);
}

// The sheets are the desktop's: a process without its root module has no class to show them.
TEST_F(StoreTest, EditingWithoutTheDesktopsSheetsFailsByClassAndAnUnknownIdFirst) {
  GUID system = add_system("One"), group = add_group("Branch"), unknown = add_group("Gone");
  ASSERT_EQ(store_->RemoveSystemGroup(&unknown), S_OK);
  EXPECT_EQ(store_->EditSystem(&system), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(store_->EditSystemGroup(&group), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(store_->EditSystem(&unknown), E_INVALIDARG);
  EXPECT_EQ(store_->EditSystemGroup(&unknown), E_INVALIDARG);
}

TEST_F(StoreTest, OfflineVersionsAndPorts) {
  GUID id = add_system("Offline", {}, CONNTYPE_OFFLINE);
  ComPtr<ISystem> system;
  ASSERT_EQ(store_->GetSystem(&id, system.put()), S_OK);
  auto s3 = system.as<ISystem3>();
  ASSERT_TRUE(s3);
  ULONG version = 0;
  EXPECT_EQ(s3->GetOzkVersion(&version), S_OK);
  EXPECT_EQ(version, 0x06020000u);
  EXPECT_EQ(system->IsOfflineSystem(), S_OK);
  uint32_t port = 7;
  EXPECT_EQ(s3->GetPort(HttpPort, &port), S_OK);
  EXPECT_EQ(port, 0u);
  EXPECT_EQ(s3->SetPort(HttpPort, 8080), S_OK);
  EXPECT_EQ(s3->GetPort(HttpPort, &port), S_OK);
  EXPECT_EQ(port, 8080u);
  EXPECT_EQ(store_->HasConnectedSystems(), S_FALSE);
}

TEST_F(StoreTest, ImportsAndExports) {
  const GUID target = add_group("Target");
  GUID parent = target;
  const std::string ini = dir_ + "/list.INI";
  write_file(ini, "[1]\nKunde=Ini one\n[Info]\n[2]\nKunde=Ini two\n");
  EXPECT_EQ(store_->Import(U(ini).data(), &parent), S_OK);
  const std::string csv = dir_ + "/list.csv";
  write_file(csv, "Csv one,,,,,,,,,,10.0.0.9,\nCsv two\n");
  EXPECT_EQ(store_->Import(U(csv).data(), &parent), S_OK);
  EXPECT_EQ(names_below(target), (std::vector<std::string>{"Csv one", "Csv two", "Ini one", "Ini two"}));

  // Missing files fail with a description and import nothing.
  for (const char* missing : {"/missing.ini", "/missing.csv", "/missing.xml"}) {
    SCOPED_TRACE(missing);
    const std::u16string path = U(dir_ + missing);
    EXPECT_EQ(store_->Import(const_cast<WCHAR*>(path.c_str()), &parent), E_FAIL);
    EXPECT_NE(error_text().find("Cannot open"), std::string::npos);
  }
  // Unknown export formats fail with a description and write nothing.
  const std::u16string txt = U(dir_ + "/out.txt");
  EXPECT_EQ(store_->Export(const_cast<WCHAR*>(txt.c_str()), &parent, 1), E_INVALIDARG);
  EXPECT_NE(error_text().find(".csv or .xml"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.txt"));
  // An import into a group that does not exist is refused.
  GUID nowhere = platform::com::make_guid("12345678-0000-4000-8000-000000000000");
  EXPECT_EQ(store_->Import(U(ini).data(), &nowhere), E_INVALIDARG);

  // The group's sub-tree as XML, imported below another group with new ids.
  const GUID sub = add_group("Sub", target);
  add_system("Deep", sub, CONNTYPE_OFFLINE);
  add_system("Elsewhere");
  const std::u16string xml = U(dir_ + "/tree.xml");
  ASSERT_EQ(store_->Export(const_cast<WCHAR*>(xml.c_str()), &parent, 0), S_OK);
  const std::string text = read_file(dir_ + "/tree.xml");
  EXPECT_EQ(text.find("Elsewhere"), std::string::npos);
  EXPECT_EQ(text.find(">Target<"), std::string::npos);
  const GUID copy = add_group("Copy");
  GUID copy_key = copy;
  ASSERT_EQ(store_->Import(const_cast<WCHAR*>(xml.c_str()), &copy_key), S_OK);
  EXPECT_EQ(names_below(copy), (std::vector<std::string>{"Csv one", "Csv two", "Ini one", "Ini two", "[Sub]"}));

  // CSV export: offline systems are left out; without recursion only the group's own systems.
  const std::u16string out = U(dir_ + "/out.csv");
  ASSERT_EQ(store_->Export(const_cast<WCHAR*>(out.c_str()), &parent, 0), S_OK);
  std::string rows = read_file(dir_ + "/out.csv");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4);
  EXPECT_NE(rows.find("Csv one,,,,,,,,,,10.0.0.9,\n"), std::string::npos);
  EXPECT_EQ(rows.find("Deep"), std::string::npos);
}

TEST_F(StoreTest, TheStoreFileCanBeValidatedAndReadAgain) {
  const GUID g = add_group("G & <co>");
  add_system("S \"quoted\"", g);
  ASSERT_EQ(store_->Save(), S_OK);
  const std::string text = read_file(store_path());
  EXPECT_NE(text.find("<!DOCTYPE systemstore"), std::string::npos);
  EXPECT_NO_THROW(ParseStoreDocument(text, "systems.xml", true));
  reload();
  EXPECT_EQ(names_below(g), (std::vector<std::string>{"S \"quoted\""}));
}

}  // namespace
}  // namespace systems_test

namespace systems_test {
namespace {

// The port mapper's port given to a system is kept with the system's settings: a new program
// (the catalogue loaded again) asks it, 0 gives the standard port back. The other ports of an
// ordinary system live as long as the program.
TEST_F(StoreTest, ASystemsPortMapperPortIsKeptBeyondTheProgram) {
  GUID id = add_system("Branch");
  auto system = [&] {
    ComPtr<ISystem> s;
    EXPECT_EQ(store_->GetSystem(&id, s.put()), S_OK);
    return s ? s.as<ISystem3>() : ComPtr<ISystem3>();
  };
  ASSERT_EQ(system()->SetPort(RpcPortmapperPort, 4111), S_OK);
  ASSERT_EQ(system()->SetPort(LoginPort, 3200), S_OK);
  ASSERT_EQ(store_->Save(), S_OK);
  systems::testing::ResetCatalogueState();
  uint32_t port = 0;
  ASSERT_EQ(system()->GetPort(RpcPortmapperPort, &port), S_OK);
  EXPECT_EQ(port, 4111u);
  ASSERT_EQ(system()->GetPort(LoginPort, &port), S_OK);
  EXPECT_EQ(port, 0u);
  ASSERT_EQ(system()->SetPort(RpcPortmapperPort, 0), S_OK);
  systems::testing::ResetCatalogueState();
  ASSERT_EQ(system()->GetPort(RpcPortmapperPort, &port), S_OK);
  EXPECT_EQ(port, 0u);
}

// The whole port range comes back from the settings, its ends included.
TEST_F(StoreTest, APortMapperPortAtTheRangesEndsIsKept) {
  GUID id = add_system("Branch");
  auto system = [&] {
    ComPtr<ISystem> s;
    EXPECT_EQ(store_->GetSystem(&id, s.put()), S_OK);
    return s ? s.as<ISystem3>() : ComPtr<ISystem3>();
  };
  for (uint32_t given : {1u, 65535u}) {
    ASSERT_EQ(system()->SetPort(RpcPortmapperPort, given), S_OK);
    ASSERT_EQ(store_->Save(), S_OK);
    systems::testing::ResetCatalogueState();
    uint32_t port = 0;
    ASSERT_EQ(system()->GetPort(RpcPortmapperPort, &port), S_OK);
    EXPECT_EQ(port, given);
  }
}

}  // namespace
}  // namespace systems_test
