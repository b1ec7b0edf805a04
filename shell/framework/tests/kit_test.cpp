// The plug-in kit: registration from a class table (written, removed, failures and their
// events), item menus (verbs, command strings, the background menu, opening through the shell),
// formatted module strings, class-id texts, class icons and the progress window.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/registration.h"
#include "frvjournal/frvjournal.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/shell/execute.h"
#include "platform/shell/localized.h"
#include "ui/scripted_host.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
using namespace Ferovan;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::S_OK;

// Strings from 0x8000 on share their numbers with menu commands: offset 1 in a menu is command
// 0x8001 and finds its help text under the same id. The gap at 0x8002 is needed by the test that
// asks for a missing help text. String 201 takes its inserts in reverse order.
const platform::ui::StringRes kStrings[] = {
    {101, {"Test folder", "Testordner", "Dossier de test"}},
    {102, {"Holds test records.", "Enthält Testdatensätze.", "Contient des enregistrements de test."}},
    {103, {"Test archive", "Testarchiv", "Archive de test"}},
    {104, {"&Install", "&Installieren", "&Installer"}},
    {200, {"%1 (F: %2!u!/S: %3!u!)", "%1 (R: %2!u!/S: %3!u!)", "%1 (C : %2!u!/E : %3!u!)"}},
    {201, {"%2 before %1", "%2 vor %1", "%2 avant %1"}},
    {0x8000, {"Opens the folder.", "Öffnet den Ordner.", "Ouvre le dossier."}},
    {0x8001, {"Refreshes the list.", "Aktualisiert die Liste.", "Actualise la liste."}},
};
// Menu 202 is one popup with a single command inside, 0x8001. The background menu test derives its
// item id and its return value from that number.
const platform::ui::MenuItemRes kMenus[] = {
    {202, 0, 0, platform::ui::kItemPopup, {"Folder", "Ordner", "Dossier"}},
    {202, 1, 0x8001, 0, {"&Refresh", "&Aktualisieren", "A&ctualiser"}},
};
// No icon has id 4 and there is no fourth position, so references to either must fall back. Icon 1
// must exist, as it is the fallback.
const platform::ui::IconRes kIcons[] = {{1, "one.png"}, {2, "two.png"}, {7, "seven.png"}};
const platform::ui::ModuleResources kModule{"kittest", {}, {}, kMenus, kStrings, {}, kIcons};
const platform::ui::ModuleResources& module_resources() { return kModule; }

constexpr platform::com::CLSID kFolder = platform::com::make_guid("5E1F0101-0000-4000-8000-000000000001");
constexpr platform::com::CLSID kArchive = platform::com::make_guid("5E1F0102-0000-4000-8000-000000000002");
constexpr platform::com::CLSID kHandler = platform::com::make_guid("5E1F0103-0000-4000-8000-000000000003");
const platform::com::CLSID kHandlers[] = {kHandler};
// The first verb has neither title nor command and yields a bare key. The second has both:
// %Module% is filled in at registration, while %1 is kept as it stands for whoever runs the
// command.
const FileVerb kVerbs[] = {{"open"}, {"install", 104, "ostiva-run \"%Module%\" Install \"%1\""}};
const FileType kTypes[] = {{".tqz", "Test.Package.1", 103, 3, kVerbs}};
// The two spellings of the class id placeholder differ: %clsid% gives the lower-case form and
// %CLSID% the upper-case one. The first row's text becomes "Test folder at /opt/ostiva/kittest",
// the second writes the number 5.
const RegistryRow kRows[] = {
    {reg::Hive::LocalMachine, "Software\\Test\\Hooks", "%clsid%", "%TheNameOfTheGame% at %Module%"},
    {reg::Hive::LocalMachine, "Software\\Test\\Own\\%CLSID%", "Level", nullptr, 5, true},
};
// The folder fills nearly every optional field and the archive leaves most out, so one
// registration shows both what is written and what must stay absent. No test creates these
// classes, hence the null `create`.
const ModuleClass kClasses[] = {
    {.clsid = kFolder,
     .create = nullptr,
     .name = 101,
     .description = 102,
     .default_icon = 0,
     .open_icon = 1,
     .required_version = 3,
     .last_required_version = 9,
     .required_version_max = 15,
     .offline = 0,
     .online = 1,
     .attributes = 0x28000000,
     .list_key = "RootFolders\\AdtFolders",
     .sheet_handlers = kHandlers,
     .rows = kRows},
    {.clsid = kArchive,
     .create = nullptr,
     .name = 103,
     .prog_id = "Test.Archive.1",
     .version_independent = "Test.Archive",
     .file_types = kTypes},
};

// Everything the store holds, as (hive, key, value name) -> value text.
std::map<std::string, std::string> dump(reg::Store& s) {
  std::map<std::string, std::string> out;
  // A std::function and not plain `auto`, because the lambda calls itself for each subkey.
  std::function<void(reg::Hive, const std::string&)> walk = [&](reg::Hive hive, const std::string& key) {
    const std::string prefix = std::to_string(static_cast<int>(hive)) + ":" + key;
    // The key gets an entry of its own, so an empty key left behind by a removal shows up in a
    // comparison too.
    out[prefix + "\\"] = "<key>";
    for (const auto& name : s.value_names(hive, key).value_or(std::vector<std::string>{})) {
      reg::Value v = *s.get_value(hive, key, name);
      out[prefix + "|" + name] = v.type == reg::ValueType::Dword ? std::to_string(v.number) : v.text;
    }
    // Below the root of a hive the key is empty, and joining would give a name with a leading
    // backslash.
    for (const auto& sub : s.subkeys(hive, key).value_or(std::vector<std::string>{}))
      walk(hive, key.empty() ? sub : key + "\\" + sub);
  };
  for (reg::Hive h : {reg::Hive::LocalMachine, reg::Hive::CurrentUser, reg::Hive::ClassesRoot}) walk(h, "");
  return out;
}

// A store whose writes below one key fail.
class FailingStore : public reg::Store {
 public:
  // The inner store does the real work; this class decides which writes reach it. `failing` is the
  // start of a key path, in whatever hive.
  FailingStore(std::shared_ptr<reg::Store> inner, std::string failing) : inner_(std::move(inner)), failing_(failing) {}
  bool key_exists(reg::Hive h, const std::string& p) override { return inner_->key_exists(h, p); }
  reg::Status create_key(reg::Hive h, const std::string& p) override {
    // Creating a key fails just when all values are to fail. With one value named, the key must
    // come into being, or the failure would happen before that value is reached.
    return fails(p) && value_.empty() ? reg::Status::IoError : inner_->create_key(h, p);
  }
  // Removal is passed on, like reading, so a registration that fails can still take back what it
  // has written.
  reg::Status delete_tree(reg::Hive h, const std::string& p) override { return inner_->delete_tree(h, p); }
  std::optional<std::vector<std::string>> subkeys(reg::Hive h, const std::string& p) override {
    return inner_->subkeys(h, p);
  }
  std::optional<std::vector<std::string>> value_names(reg::Hive h, const std::string& p) override {
    return inner_->value_names(h, p);
  }
  std::optional<reg::Value> get_value(reg::Hive h, const std::string& p, const std::string& n) override {
    return inner_->get_value(h, p, n);
  }
  reg::Status set_value(reg::Hive h, const std::string& p, const std::string& n, const reg::Value& v) override {
    // With "Attributes" named, a write of that value below the key fails and its neighbours
    // succeed; with no name given, each write below the key fails.
    return fails(p) && (n == value_ || value_.empty()) ? reg::Status::IoError : inner_->set_value(h, p, n, v);
  }
  reg::Status delete_value(reg::Hive h, const std::string& p, const std::string& n) override {
    return inner_->delete_value(h, p, n);
  }
  std::string value_;  // only this value fails ("" every value)

 private:
  // Compares the start of the path exactly, case included: "CLSID\{5E1F0101" covers the class key
  // and everything under it.
  bool fails(const std::string& p) const { return p.rfind(failing_, 0) == 0; }
  std::shared_ptr<reg::Store> inner_;
  std::string failing_;
};

// Gives each test an empty registry and an event log in memory. Both are set for the whole
// process, so TearDown must put them back or the next test would see this one's state.
class KitTest : public ::testing::Test {
 protected:
  // Made anew for each test, as the test framework builds a new fixture object every time. It is
  // also kept here so tests can change the registry behind the module's back.
  std::shared_ptr<reg::Store> store = reg::make_memory_store();
  void SetUp() override {
    // The event logger's module comes with this program, so events reach the memory log.
    (void)frvjournal::event_message_text(0);
    reg::set_store(store);
    platform::eventlog::testing::use_memory_log();
  }
  void TearDown() override {
    reg::set_store(nullptr);
    platform::eventlog::testing::reset_eventlog_state();
  }
  std::vector<platform::eventlog::Event> events() {
    std::vector<platform::eventlog::Event> out;
    platform::eventlog::log().read_all(&out);
    return out;
  }
  // Without a name it reads the key's default value. An absent value comes back as no value, which
  // differs from an empty text.
  static std::optional<std::string> text(reg::Hive h, const std::string& key, const std::string& name = "") {
    return reg::get_string(h, key, name);
  }
};

// Compares the whole registry before and after instead of a list of keys, so anything that
// registration adds and removal forgets makes the test fail, wherever it lies.
TEST_F(KitTest, RegistrationWritesTheClassTableAndRemovesAllOfIt) {
  // Keys shared with other modules exist before and stay; the list key lists another class.
  store->set_value(reg::Hive::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", reg::Value::string("other"));
  const std::string list_key = std::string(reg::kRoot) + "\\RootFolders\\AdtFolders";
  store->set_value(reg::Hive::LocalMachine, list_key, "{00000000-0000-0000-0000-000000000001}", reg::Value::string("other"));
  for (const std::string& key : {std::string("Software\\Test\\Hooks"), std::string("Software\\Test\\Own")})
    store->create_key(reg::Hive::LocalMachine, key);
  // Taken after the shared keys are made: the later comparison then also proves that removal
  // leaves them, and the other class's entries, in place.
  const auto before = dump(*store);

  CFrvModule module({"kittest", "kittest.dll", &module_resources, kClasses});
  // The path given here is the one that all icon references, InprocServer32 and %Module% must
  // carry.
  ASSERT_EQ(module.RegisterServer("/opt/ostiva/kittest"), S_OK);
  const std::string folder = "CLSID\\{5E1F0101-0000-4000-8000-000000000001}";
  EXPECT_EQ(text(reg::Hive::ClassesRoot, folder), "Test folder");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, folder, "Description"), "Holds test records.");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, folder + "\\DefaultIcon"), "/opt/ostiva/kittest,0");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, folder + "\\OpenFolderIcon"), "/opt/ostiva/kittest,1");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, folder + "\\InprocServer32"), "/opt/ostiva/kittest");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, folder + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // Offline is 0 and must be written all the same: zero is a value of the class, not a field left
  // out.
  const std::pair<const char*, uint32_t> dwords[] = {{"RequiredTelvoVersion", 3}, {"LastRequiredTelvoVersion", 9}, {"RequiredTelvoVersionMax", 15}, {"Offline", 0}, {"Online", 1}, {"Attributes", 0x28000000}};
  for (const auto& [name, value] : dwords) EXPECT_EQ(reg::get_dword(reg::Hive::ClassesRoot, folder, name), value) << name;
  EXPECT_TRUE(store->key_exists(reg::Hive::ClassesRoot,
                                folder + "\\shellex\\PropertySheetHandlers\\{5E1F0103-0000-4000-8000-000000000003}"));
  // The list entry is keyed by the lower-case id, while the class key above uses the upper-case
  // one.
  EXPECT_EQ(text(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\AdtFolders",
                 "{5e1f0101-0000-4000-8000-000000000001}"),
            "Test folder");
  EXPECT_EQ(text(reg::Hive::LocalMachine, "Software\\Test\\Hooks", "{5e1f0101-0000-4000-8000-000000000001}"),
            "Test folder at /opt/ostiva/kittest");
  EXPECT_EQ(reg::get_dword(reg::Hive::LocalMachine, "Software\\Test\\Own\\{5E1F0101-0000-4000-8000-000000000001}", "Level"),
            5u);
  // The archive: no Description, no Attributes; ProgIDs and its file type with verbs.
  const std::string archive = "CLSID\\{5E1F0102-0000-4000-8000-000000000002}";
  // A field the table leaves out must leave no value, not an empty text or a zero.
  EXPECT_FALSE(text(reg::Hive::ClassesRoot, archive, "Description"));
  EXPECT_FALSE(reg::get_dword(reg::Hive::ClassesRoot, archive, "Attributes"));
  EXPECT_EQ(text(reg::Hive::ClassesRoot, archive + "\\ProgID"), "Test.Archive.1");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, "Test.Archive\\CurVer"), "Test.Archive.1");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, "Test.Archive.1\\CLSID"), "{5e1f0102-0000-4000-8000-000000000002}");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, ".tqz"), "Test.Package.1");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, "Test.Package.1"), "Test archive");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, "Test.Package.1\\DefaultIcon"), "/opt/ostiva/kittest,3");
  // The verb without title or command has nothing but its key to check.
  EXPECT_TRUE(store->key_exists(reg::Hive::ClassesRoot, "Test.Package.1\\shell\\open"));
  EXPECT_EQ(text(reg::Hive::ClassesRoot, "Test.Package.1\\shell\\install"), "&Install");
  // Just %Module% is replaced; the quoted %1 comes through unchanged.
  EXPECT_EQ(text(reg::Hive::ClassesRoot, "Test.Package.1\\shell\\install\\command"),
            "ostiva-run \"/opt/ostiva/kittest\" Install \"%1\"");
  // Success writes no event, so each event in the failure test below stems from the failure.
  EXPECT_TRUE(events().empty());

  ASSERT_EQ(module.UnregisterServer(), S_OK);
  EXPECT_EQ(dump(*store), before);
  EXPECT_EQ(module.UnregisterServer(), S_OK);  // nothing left to remove is no failure

  // A list key that registration made goes with the class's entry: nothing is left that was not
  // there before.
  store->delete_tree(reg::Hive::LocalMachine, list_key);
  // A second starting point without the list key, since in the first round the key existed
  // beforehand and had to stay.
  const auto without_list = dump(*store);
  ASSERT_EQ(module.RegisterServer("/opt/ostiva/kittest"), S_OK);
  EXPECT_TRUE(store->key_exists(reg::Hive::LocalMachine, list_key));
  ASSERT_EQ(module.UnregisterServer(), S_OK);
  EXPECT_FALSE(store->key_exists(reg::Hive::LocalMachine, list_key));
  EXPECT_EQ(dump(*store), without_list);
}

// Between registration and removal another program may claim the extension. Removal has to look at
// what .tqz names now, not at what was once written.
TEST_F(KitTest, AnExtensionTakenOverByAnotherProgramStaysTheirs) {
  CFrvModule module({"kittest", "kittest.dll", &module_resources, kClasses});
  ASSERT_EQ(module.RegisterServer("/m"), S_OK);
  store->set_value(reg::Hive::ClassesRoot, ".tqz", "", reg::Value::string("Other.Program"));
  ASSERT_EQ(module.UnregisterServer(), S_OK);
  EXPECT_EQ(text(reg::Hive::ClassesRoot, ".tqz"), "Other.Program");
  // The module's own type goes although the extension stays, because nobody else owns that key.
  EXPECT_FALSE(store->key_exists(reg::Hive::ClassesRoot, "Test.Package.1"));
}

// Each case makes a write fail at another step and expects the same result code with a different
// event: the event, not the code, tells which step failed.
TEST_F(KitTest, RegistrationFailuresAndTheirEvents) {
  const std::string folder = "CLSID\\{5E1F0101-0000-4000-8000-000000000001}";
  struct Case {
    const char* failing;
    // Empty makes all writes below the key fail; a name makes just that value fail, as in
    // FailingStore.
    const char* value;
    HRESULT expected;
    uint32_t event;
    std::vector<std::string> texts;
  } cases[] = {
      // The class registration itself: the module's file in the event.
      {"Software\\Test\\Hooks", "", SELFREG_E_CLASS, 0xC0000008, {"kittest.dll"}},
      // Only the Attributes step: the classes stay, "HKCR" and the key in the event.
      {"CLSID\\{5E1F0101", "Attributes", SELFREG_E_CLASS, 0xC0000006, {"HKCR", folder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // Starts each case with a log of its own, so exactly one event can be asked for.
    platform::eventlog::testing::use_memory_log();
    // A new store inside as well, so nothing that the earlier case wrote can help or hinder this
    // one.
    auto failing = std::make_shared<FailingStore>(reg::make_memory_store(), c.failing);
    failing->value_ = c.value;
    reg::set_store(failing);
    CFrvModule module({"kittest", "kittest.dll", &module_resources, kClasses});
    EXPECT_EQ(module.RegisterServer("/m"), c.expected);
    auto log = events();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, c.event);
    // The texts are the event's inserts, compared in order: the module's file for the first case,
    // hive and key for the second.
    EXPECT_EQ(log[0].texts, c.texts);
  }
  reg::set_store(store);
  // The cases ran on stores of their own, so the fixture's store holds no trace of the class.
  EXPECT_TRUE(reg::get_string(reg::Hive::ClassesRoot, folder, "").has_value() == false);

  // A name string the module lacks fails the registration with E_FAIL.
  platform::eventlog::testing::use_memory_log();
  // 999 is not in the string table, and the name is the first thing a class needs. All other
  // fields keep their defaults.
  const ModuleClass nameless[] = {{.clsid = kFolder, .create = nullptr, .name = 999}};
  CFrvModule module({"kittest", "kittest.dll", &module_resources, nameless});
  EXPECT_EQ(module.RegisterServer("/m"), E_FAIL);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, 0xC0000008u);
}

// ---- menus

const MenuVerb kMenuVerbs[] = {{"explore", 0x8000}, {"open", 0x8001}, {"delete", 0x8005}};

// A verb comes either as text or as a number packed into the pointer. Text must match a table
// entry in full, case included.
TEST_F(KitTest, VerbsAreComparedExactly) {
  EXPECT_EQ(CommandOfVerb(kMenuVerbs, "open"), 0x8001u);
  // A number is an offset from 0x8000 and needs no table entry: 7 gives 0x8007, which no verb here
  // has.
  EXPECT_EQ(CommandOfVerb(kMenuVerbs, shell::make_intresource(7)), 0x8007u);
  // Covers another case, a shorter and a longer text, an empty one and one that merely begins with
  // "explore".
  for (const char* other : {"Open", "ope", "opens", "", "explorer"}) EXPECT_FALSE(CommandOfVerb(kMenuVerbs, other)) << other;
}

TEST_F(KitTest, CommandStringsAnswerByKind) {
  struct Case {
    // An empty table stands for the background menu, whose commands have help texts but no verbs.
    std::span<const MenuVerb> verbs;
    // Counts from 0x8000 for help texts: offset 1 reads string 0x8001. For verbs it finds the
    // entry by the same command, so with kMenuVerbs offset 1 gives "open" and offset 3 finds none.
    uintptr_t offset;
    uint32_t type;
    HRESULT expected;
    const char* text;
  } cases[] = {
      {{}, 0, shell::GCS_HELPTEXTA, S_OK, "Opens the folder."},
      {{}, 1, shell::GCS_HELPTEXTA, S_OK, "Refreshes the list."},
      {{}, 2, shell::GCS_HELPTEXTA, E_INVALIDARG, ""},  // no string 0x8002
      {{}, 0, shell::GCS_VALIDATEA, S_OK, ""},
      {{}, 9, shell::GCS_VALIDATEA, S_OK, ""},
      {{}, 0, shell::GCS_VERBA, E_FAIL, ""},  // the background menu names no verbs
      {kMenuVerbs, 1, shell::GCS_VERBA, S_OK, "open"},
      {kMenuVerbs, 3, shell::GCS_VERBA, E_INVALIDARG, ""},
      {{}, 0, shell::GCS_HELPTEXTW, E_INVALIDARG, ""},
      {{}, 0, shell::GCS_VERBW, E_INVALIDARG, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.type));
    // Empty at the start, so a refused request must leave or make it empty, and a validation that
    // succeeds must write no text.
    char buffer[64] = "";
    EXPECT_EQ(MenuCommandString(c.verbs, kModule, c.offset, c.type, buffer, sizeof buffer), c.expected);
    EXPECT_STREQ(buffer, c.text);
  }
  // Room for five characters and the terminator: "Opens the folder." is cut to "Opens" and still
  // counts as success, unlike the formatted strings further down.
  char small[6] = "";
  EXPECT_EQ(MenuCommandString({}, kModule, 0, shell::GCS_HELPTEXTA, small, sizeof small), S_OK);
  EXPECT_STREQ(small, "Opens");
}

// Has just what the background menu template asks of its folder: the module's resources and a
// handler for the commands. It records the commands, so the test sees what was routed to it.
struct TestFolder {
  static const platform::ui::ModuleResources& module_resources() { return kModule; }
  std::vector<unsigned> commands;
  HRESULT OnBackgroundCommand(HWND, unsigned command) {
    commands.push_back(command);
    return S_OK;
  }
};

TEST_F(KitTest, TheBackgroundMenuInstallsMenu202AndRoutesItsCommands) {
  TestFolder folder;
  platform::com::ComPtr<shell::IContextMenu> menu;
  // The folder is handed on by pointer and lives on the test's stack, declared before the menu so
  // that it is destroyed after it.
  ASSERT_EQ(CFolderBackgroundMenu<TestFolder>::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), &folder),
            S_OK);
  platform::ui::Menu none;
  // A caller that wants just the default command gets nothing from the background menu: no item is
  // added and the result counts none.
  EXPECT_EQ(menu->QueryContextMenu(none, 0, 0x1000, 0x1FFF, shell::CMF_DEFAULTONLY), S_OK);
  EXPECT_EQ(none.count(), 0u);
  platform::ui::Menu shown;
  // The result is the highest offset used plus one, not the number of items: Refresh is command
  // 0x8001, offset 1, so one item yields 2.
  EXPECT_EQ(menu->QueryContextMenu(shown, 0, 0x1000, 0x1FFF, shell::CMF_NORMAL), static_cast<HRESULT>(2));
  ASSERT_EQ(shown.count(), 1u);
  // The first id the caller allows plus the offset: 0x1000 + 1.
  EXPECT_EQ(shown.items()[0].id, 0x1001u);

  shell::CMINVOKECOMMANDINFO info;
  // The offset comes back without the caller's first id, so 1 is turned into 0x8001 again.
  info.lpVerb = shell::make_intresource(1);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  info.lpVerb = "refresh";  // no verbs
  EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
  // One entry proves that the refused text verb never reached the folder.
  EXPECT_EQ(folder.commands, std::vector<unsigned>{0x8001});
}

// An item menu that opens its items.
class OpenMenu final : public CItemMenu<OpenMenu> {
 public:
  static std::span<const MenuVerb> verbs() { return kMenuVerbs; }
  static const platform::ui::ModuleResources& module_resources() { return kModule; }
  // Nothing is shown, as these tests invoke commands directly.
  HRESULT QueryContextMenu(platform::ui::Menu&, uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    // Both commands open the items; "explore", 0x8000, asks for a new window and "open" does not.
    if (command == 0x8000 || command == 0x8001) return OpenItems(invoking, command == 0x8000);
    return E_INVALIDARG;
  }
};

TEST_F(KitTest, ItemMenusOpenCopiesOfTheirItemsThroughTheShell) {
  std::vector<std::pair<size_t, bool>> opened;  // (items in the list, new window)
  std::vector<HWND> owners;
  // Stands in for the shell's opening and records each call. It holds the two vectors by
  // reference, so it must be taken out before they go.
  shell::set_execute_handler([&](HWND owner, LPCITEMIDLIST list, bool new_window) {
    // The list counts two items when the menu has joined the folder's list and the item's: one
    // from each.
    opened.emplace_back(shell::item_count(list), new_window);
    owners.push_back(owner);
    return S_OK;
  });
  CPidl folder_list, a, b;
  ASSERT_TRUE(folder_list.Create("fold", 4));
  ASSERT_TRUE(a.Create("a", 1));
  ASSERT_TRUE(b.Create("b", 1));
  LPCITEMIDLIST items[] = {a.list(), b.list()};
  platform::com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(OpenMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void()), S_OK);
  // Valid because create_instance above made this very class; SetFolder and SetItems are not
  // reachable through the interface.
  auto* impl = static_cast<OpenMenu*>(menu.get());
  impl->SetFolder(nullptr, folder_list.list());
  impl->SetItems(2, items);
  // Freed before the first command runs, so a menu that kept the caller's pointers would work on
  // released memory here.
  ShellFree(folder_list.Detach());
  ShellFree(a.Detach());
  ShellFree(b.Detach());  // the menu keeps its own copies

  shell::CMINVOKECOMMANDINFO info;
  info.hwnd = 77;  // a window no frame knows: the owner handed on as it is
  info.lpVerb = "open";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  // Offset 0 is command 0x8000, "explore", so the same two items are now opened in new windows.
  info.lpVerb = shell::make_intresource(0);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  // Two commands over two items make four calls, in order: "open" for both items, then "explore"
  // for both.
  EXPECT_EQ(opened, (std::vector<std::pair<size_t, bool>>{{2, false}, {2, false}, {2, true}, {2, true}}));
  // Two items are opened with no window to browse in place: each gets a window of its own.
  EXPECT_EQ(owners, (std::vector<HWND>(4, 0)));
  // One item is opened in its owner's window.
  LPCITEMIDLIST one[] = {impl->Items()[0].list()};
  // The item is held in a list of the test's own, because SetItems replaces the very items that
  // Items() refers to.
  CPidl kept;
  kept.Assign(one[0]);
  LPCITEMIDLIST first[] = {kept.list()};
  impl->SetItems(1, first);
  owners.clear();
  info.lpVerb = "open";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  // The same "open" now hands on 77, so the owner depends on the number of items and not on the
  // command.
  EXPECT_EQ(owners, (std::vector<HWND>{77}));
  // A count of 0 with no list is allowed and empties the menu.
  impl->SetItems(0, nullptr);
  EXPECT_TRUE(impl->Items().empty());
  // The handler refers to locals of this test and is set for the whole process, so it must not
  // outlive them.
  shell::set_execute_handler(nullptr);
}

// An item menu of the verb table `Tag` gives, that shows and runs nothing.
template <class Self, class Tag>
class TableMenu : public CItemMenu<Self> {
 public:
  // The table comes from the tag, so one menu class can be tried with several tables without being
  // written again.
  static std::span<const MenuVerb> verbs() { return Tag::verbs(); }
  static const platform::ui::ModuleResources& module_resources() { return kModule; }
  HRESULT QueryContextMenu(platform::ui::Menu&, uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnCommand(HWND, unsigned) { return S_OK; }
};

// A menu of class `Menu` made, as the interface `I` (null where it answers none).
template <class I, class Menu>
platform::com::ComPtr<I> made_menu(Menu*) {
  // The pointer parameter just carries the type for the compiler to deduce; callers pass null and
  // it is never followed.
  platform::com::ComPtr<shell::IContextMenu> menu;
  EXPECT_EQ(Menu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void()), S_OK);
  platform::com::ComPtr<I> out;
  // Asks the made object for the second interface, as a caller that knows just the context menu
  // would.
  if (menu) EXPECT_EQ(menu->QueryInterface(I::iid, out.put_void()), S_OK);
  return out;
}

// Menus that tell their properties command: by the verb table's "properties", by their own
// command where the table names none, or not at all.
template <class Tag, unsigned Properties>
class PropertiesMenu final : public TableMenu<PropertiesMenu<Tag, Properties>, Tag> {
 public:
  // Consulted when the verb table has no "properties"; 0 means that the menu has no such command.
  static constexpr unsigned kPropertiesCommand = Properties;
};
// Its "properties" is 0x8004, unlike the 0x8007 the menu class is given below, so the answer shows
// which source won.
struct NamedProperties {
  static std::span<const MenuVerb> verbs() {
    static const MenuVerb table[] = {{"open", 0x8001}, {"properties", 0x8004}};
    return table;
  }
};
// The shared table knows "delete" but no "properties", so it serves for the missing name here and
// for the delete tests below.
struct UnnamedProperties {
  static std::span<const MenuVerb> verbs() { return kMenuVerbs; }
};

TEST_F(KitTest, ItemMenusTellTheirPropertiesCommand) {
  // Turns the three ways of answering into one value: the offset when told, none when the
  // interface is absent or the call says S_FALSE.
  auto told = [](auto* made) -> std::optional<uint32_t> {
    const auto commands = made_menu<IFrvMenuCommands>(made);
    if (!commands) return std::nullopt;
    // A missing out pointer is refused before anything else, even by menus that have no properties
    // command.
    EXPECT_EQ(commands->GetPropertiesCommand(nullptr), platform::com::E_POINTER);
    uint32_t offset = 99;
    const HRESULT hr = commands->GetPropertiesCommand(&offset);
    if (hr == platform::com::S_FALSE) return std::nullopt;
    EXPECT_EQ(hr, S_OK);
    return offset;
  };
  EXPECT_EQ(told(static_cast<PropertiesMenu<NamedProperties, 0x8007>*>(nullptr)), 4u);  // the verb's command first
  // No verb in the table, so the menu's own 0x8007 counts, told as offset 7.
  EXPECT_EQ(told(static_cast<PropertiesMenu<UnnamedProperties, 0x8007>*>(nullptr)), 7u);
  EXPECT_EQ(told(static_cast<PropertiesMenu<UnnamedProperties, 0>*>(nullptr)), std::nullopt);
}

// Menus that delete by the verb "delete" without an entry, or not (as a menu that does not say):
// only the first tell the verb's command; another verb, a table without "delete" and a command
// below the menus' first tell none.
template <class Tag, bool Deletes>
class DeletingMenu final : public TableMenu<DeletingMenu<Tag, Deletes>, Tag> {
 public:
  // A menu without this member is treated like one that sets it to false, which the PropertiesMenu
  // case below checks.
  static constexpr bool kDeletesWithoutEntry = Deletes;
};
// The verb is there, but 0x10 lies below 0x8000, the base of menu offsets, so it cannot be told as
// an offset.
struct LowDelete {
  static std::span<const MenuVerb> verbs() {
    static const MenuVerb table[] = {{"delete", 0x10}};
    return table;
  }
};

TEST_F(KitTest, ItemMenusTellTheirDeleteVerbOnlyWhereTheyDeleteWithoutAnEntry) {
  // Checks both null arguments on the way, then gives the offset or none, like the helper of the
  // properties test.
  auto told = [](auto* made, const char* verb) -> std::optional<uint32_t> {
    const auto verbs = made_menu<IFrvMenuVerbs>(made);
    if (!verbs) return std::nullopt;
    uint32_t offset = 99;
    EXPECT_EQ(verbs->GetVerbCommand(verb, nullptr), platform::com::E_POINTER);
    EXPECT_EQ(verbs->GetVerbCommand(nullptr, &offset), platform::com::E_POINTER);
    const HRESULT hr = verbs->GetVerbCommand(verb, &offset);
    if (hr == platform::com::S_FALSE) {
      // S_FALSE must leave the caller's number alone; 99 is an offset that none of the tables
      // could produce.
      EXPECT_EQ(offset, 99u) << verb;
      return std::nullopt;
    }
    EXPECT_EQ(hr, S_OK) << verb;
    return offset;
  };
  // "delete" is 0x8005 in the shared table, so its offset is 5.
  EXPECT_EQ(told(static_cast<DeletingMenu<UnnamedProperties, true>*>(nullptr), "delete"), 5u);
  EXPECT_EQ(told(static_cast<DeletingMenu<UnnamedProperties, true>*>(nullptr), "open"), std::nullopt);
  EXPECT_EQ(told(static_cast<DeletingMenu<UnnamedProperties, false>*>(nullptr), "delete"), std::nullopt);
  // A menu that says nothing of it shows its Delete where it deletes.
  EXPECT_EQ(told(static_cast<PropertiesMenu<UnnamedProperties, 0>*>(nullptr), "delete"), std::nullopt);
  // The menu says it deletes without an entry, but its table has no "delete": both conditions must
  // hold.
  EXPECT_EQ(told(static_cast<DeletingMenu<NamedProperties, true>*>(nullptr), "delete"), std::nullopt);
  EXPECT_EQ(told(static_cast<DeletingMenu<LowDelete, true>*>(nullptr), "delete"), std::nullopt);
}

// ---- strings, class ids, icons, progress

TEST_F(KitTest, FormatResourceStringFillsItsInserts) {
  // Strings are looked up in the module in scope, so the calls below name ids alone; the scope
  // must last as long as they do.
  platform::ui::ModuleScope scope(kModule);
  char buffer[64];
  // The result is the length without the terminator: "Module 4 (F: 1/S: 7)" has 20 characters. The
  // !u! inserts take numbers, the plain one a text.
  EXPECT_EQ(FormatResourceString(buffer, sizeof buffer, 200, "Module 4", 1u, 7), 20);
  EXPECT_STREQ(buffer, "Module 4 (F: 1/S: 7)");
  // The inserts are picked by number and not by place, so a translation may turn their order
  // round.
  EXPECT_EQ(FormatResourceString(buffer, sizeof buffer, 201, "one", "two"), 14);
  EXPECT_STREQ(buffer, "two before one");
  // A missing string, a missing insert and a buffer too small give 0 and an empty text.
  EXPECT_EQ(FormatResourceString(buffer, sizeof buffer, 999, "x"), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(FormatResourceString(buffer, sizeof buffer, 201, "one"), 0);
  char small[8];
  // The 14 characters and the terminator do not fit into 8 bytes. The text is given up as a whole
  // and not cut.
  EXPECT_EQ(FormatResourceString(small, sizeof small, 201, "one", "two"), 0);
  EXPECT_STREQ(small, "");
}

TEST_F(KitTest, IIDToStringAGivesTheBracedUpperCaseForm) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39.
  char buffer[39];
  EXPECT_EQ(IIDToStringA(platform::com::make_guid("a3071337-06bd-11d3-ad86-00e02935d8c8"), buffer), buffer);
  EXPECT_STREQ(buffer, "{A3071337-06BD-11D3-AD86-00E02935D8C8}");
  // No buffer is answered with null, not with a crash.
  EXPECT_EQ(IIDToStringA(kFolder, nullptr), nullptr);
}

TEST_F(KitTest, AClassWithoutAnIconOfALoadedModuleShowsIconOne) {
  const std::string key = "CLSID\\{5e1f0101-0000-4000-8000-000000000001}\\DefaultIcon";
  for (const char* value : {"", "/no/such/module,0", "no comma"}) {
    SCOPED_TRACE(value);
    // The empty case writes nothing and so tests a class without any icon entry. It must come
    // first, as the later values stay in the store.
    if (*value) store->set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(value));
    const platform::ui::IconRef icon = ClassIcon(kFolder, 16, kModule);
    // Compared by address: the fallback must be the caller's own module and not some other one
    // with an icon 1.
    EXPECT_EQ(icon.module.module, &kModule);
    EXPECT_EQ(icon.id, 1);
    EXPECT_EQ(icon.size, 16);
  }
}

// The window has to close however its block is left, so the stop is tied to a guard and not to a
// call at the end.
TEST_F(KitTest, TheProgressWindowStopsOnEveryWayOut) {
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope(host);
  // Scripts one window whose title holds "Copying" and which is cancelled at the second question:
  // the first HasUserCancelled below says no, the second yes.
  host.expect_progress("Copying", 2);
  CStopProgress progress;
  {
    // Declared in a block of its own, so it stops the window at the closing brace while `progress`
    // lives on to be examined.
    CAutoDestroy<CStopProgress*, StopProgressDialog_> guard(&progress);
    ASSERT_TRUE(progress.StartProgressDialog("Copying files", 0));
    // A window that runs refuses a second start and keeps running.
    EXPECT_FALSE(progress.StartProgressDialog("again", 0));
    progress.SetLine(1, "a.txt");
    EXPECT_FALSE(progress.HasUserCancelled());
    EXPECT_TRUE(progress.HasUserCancelled());
  }
  EXPECT_FALSE(progress.running());
  // Once stopped it reports no cancel, although the user had cancelled: the answer belongs to the
  // running window.
  EXPECT_FALSE(progress.HasUserCancelled());
  // Nothing scripted is left over, so the window was really shown.
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace

namespace {

// ---- a module on the skeleton, loaded as the component runtime loads it

using HresultFn = HRESULT (*)();
using GetClassObjectFn = HRESULT (*)(platform::com::REFCLSID, platform::com::REFIID, void**);
// The id of the class in kit_module.cpp, which is loaded at run time and shares no header with
// this test; the two must agree.
constexpr platform::com::CLSID kThing = platform::com::make_guid("5E1F0201-0000-4000-8000-000000000001");

void* kit_module() {
  // Loaded at the first call and kept until the process ends, so all tests share one instance and
  // its entry points stay valid. RTLD_NOW makes an unresolved symbol fail here and not in the
  // middle of a test.
  static void* handle = ::dlopen(KIT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle;
}
template <class Fn>
Fn entry(const char* name) {
  // A name the module does not export gives null, and the cast is unchecked: Fn must match the
  // real signature.
  return reinterpret_cast<Fn>(::dlsym(kit_module(), name));
}

TEST_F(KitTest, TheSkeletonsEntryPointsServeTheClassTable) {
  ASSERT_NE(kit_module(), nullptr) << ::dlerror();
  auto get_class_object = entry<GetClassObjectFn>("DllGetClassObject");
  auto can_unload = entry<HresultFn>("DllCanUnloadNow");
  ASSERT_TRUE(get_class_object && can_unload);
  // Not null at first, so that null afterwards shows the entry point cleared it on failure.
  void* none = reinterpret_cast<void*>(1);
  // kFolder belongs to the table in this file and not to the loaded module's, so the module must
  // not know it.
  EXPECT_EQ(get_class_object(kFolder, platform::com::IClassFactory::iid, &none), platform::com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(can_unload(), S_OK);
  platform::com::ComPtr<platform::com::IClassFactory> factory;
  ASSERT_EQ(get_class_object(kThing, platform::com::IClassFactory::iid, factory.put_void()), S_OK);
  EXPECT_EQ(can_unload(), platform::com::S_FALSE);  // the factory is alive
  platform::com::ComPtr<shell::IPersist> thing;
  ASSERT_EQ(factory->CreateInstance(nullptr, shell::IPersist::iid, thing.put_void()), S_OK);
  platform::com::CLSID clsid{};
  EXPECT_EQ(thing->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kThing);
  // Taken before the factory goes, so that the lock alone can answer for the module afterwards.
  factory->LockServer(1);
  factory.reset();
  EXPECT_EQ(can_unload(), platform::com::S_FALSE);  // the lock holds it
  platform::com::ComPtr<platform::com::IClassFactory> again;
  ASSERT_EQ(get_class_object(kThing, platform::com::IClassFactory::iid, again.put_void()), S_OK);
  // Released through another factory than the one that locked: the lock counts for the module, not
  // for a single factory.
  again->LockServer(0);
  again.reset();
  EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(KitTest, AClassShowsTheIconItsLoadedModuleRegisters) {
  ASSERT_NE(kit_module(), nullptr) << ::dlerror();
  // The loaded module writes to the fixture's store, which the lookups below read directly.
  ASSERT_EQ(entry<HresultFn>("DllRegisterServer")(), S_OK);
  // Asked of the module itself, so that the icon's module can be compared by address.
  const auto* resources = entry<const platform::ui::ModuleResources* (*)()>("FrvModuleResources")();
  ASSERT_NE(resources, nullptr);
  const std::string key = "CLSID\\{5E1F0201-0000-4000-8000-000000000001}";
  EXPECT_EQ(text(reg::Hive::ClassesRoot, key), "Kit thing");
  // The path is read back from the registration, since the icon entry must name the module exactly
  // as it was loaded.
  const std::string path = *text(reg::Hive::ClassesRoot, key + "\\InprocServer32");

  // A number from 0 up is a position in the module's icon table and a negative one a resource id.
  // With the ids 1, 5 and 9, ",1" gives 5 and ",-9" gives 9; whatever finds no icon gives icon 1
  // of the caller's module.
  struct Case {
    std::string location;
    const platform::ui::ModuleResources* module;
    int id;
  } cases[] = {
      {path + ",1", resources, 5},   // as registered: the module's second icon
      {path + ",-9", resources, 9},  // a resource id
      {path + ",3", &kModule, 1},    // no fourth icon: icon 1 of the caller
      {path + ",-4", &kModule, 1},   // no icon 4
      {"/elsewhere/kitmodule,0", &kModule, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // Overwrites what registration wrote, so each case stands on its own value.
    store->set_value(reg::Hive::ClassesRoot, key + "\\DefaultIcon", "", reg::Value::string(c.location));
    const platform::ui::IconRef icon = ClassIcon(kThing, 32, kModule);
    EXPECT_EQ(icon.module.module, c.module);
    EXPECT_EQ(icon.id, c.id);
    EXPECT_EQ(icon.size, 32);
  }
  ASSERT_EQ(entry<HresultFn>("DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(store->key_exists(reg::Hive::ClassesRoot, key));
}

// The module registered in one language is read in another: the class key keeps the registering
// language's name and refers to the module's string, which readers resolve in their own language;
// a reference that cannot be resolved leaves the name as stored.
TEST_F(KitTest, ARegisteredNameIsReadInTheReadersLanguage) {
  ASSERT_NE(kit_module(), nullptr) << ::dlerror();
  // Fixes the language before registering, since the name is stored in the language of that
  // moment.
  platform::ui::set_language(platform::ui::Lang::En);
  ASSERT_EQ(entry<HresultFn>("DllRegisterServer")(), S_OK);
  const std::string key = "CLSID\\{5E1F0201-0000-4000-8000-000000000001}";
  const std::string path = *text(reg::Hive::ClassesRoot, key + "\\InprocServer32");
  EXPECT_EQ(text(reg::Hive::ClassesRoot, key), "Kit thing");
  // The reference is "@", the module's path and the negated string id, here 100 for the name.
  EXPECT_EQ(text(reg::Hive::ClassesRoot, key, platform::shell::kLocalizedName), "@" + path + ",-100");
  // Modules are loaded from the installation's module folder only.
  const std::string folder = path.substr(0, path.rfind('/'));
  ::setenv("OSTIVA_MODULE_DIR", folder.c_str(), 1);
  EXPECT_FALSE(text(reg::Hive::ClassesRoot, key, platform::shell::kLocalizedDescription));  // the class has none

  struct Case {
    platform::ui::Lang lang;
    std::string reference;
    // None means that the reference led to no string, so the reader keeps the stored name.
    std::optional<std::string> read;
  } cases[] = {
      {platform::ui::Lang::De, "@" + path + ",-100", "Kit-Objekt"},
      {platform::ui::Lang::Fr, "@" + path + ",-100", "Objet du kit"},
      {platform::ui::Lang::En, "@" + path + ",-100", "Kit thing"},
      {platform::ui::Lang::De, "@" + path + ",-101", std::nullopt},          // no such string
      {platform::ui::Lang::De, "@/elsewhere/kitmodule,-100", std::nullopt},  // not a module of ours
      {platform::ui::Lang::De, path + ",-100", std::nullopt},                // no reference
      {platform::ui::Lang::De, "@" + path + ",100", std::nullopt},
      {platform::ui::Lang::De, "@" + path + ",-1x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    // Set per case and after registration, so the text read can come from no other place than the
    // module's string table.
    platform::ui::set_language(c.lang);
    store->set_value(reg::Hive::ClassesRoot, key, platform::shell::kLocalizedName, reg::Value::string(c.reference));
    EXPECT_EQ(platform::shell::localized_class_text(key, ""), c.read);
  }
  ::unsetenv("OSTIVA_MODULE_DIR");
  // Language and module folder are settings of the whole process; both are put back so that later
  // tests do not inherit them.
  platform::ui::set_language(std::nullopt);
  ASSERT_EQ(entry<HresultFn>("DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(store->key_exists(reg::Hive::ClassesRoot, key));
}

}  // namespace
