// The desktop folder over the registry's junctions, file items, shell execution of lists, the
// namespace windows and the in-process drag loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "platform/shell/drag_drop.h"
#include "platform/shell/execute.h"
#include "platform/shell/localized.h"
#include "platform/shell/strret.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
using platform::com::ComPtr;
using platform::com::E_INVALIDARG;
using platform::com::GUID;
using platform::com::HRESULT;
using platform::com::REFIID;
using platform::com::S_FALSE;
using platform::com::S_OK;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

constexpr GUID kFolderClass = platform::com::make_guid("5A170001-0000-4000-8000-00000000A001");
constexpr GUID kOtherClass = platform::com::make_guid("5A170002-0000-4000-8000-00000000A002");
constexpr GUID kFileClass = platform::com::make_guid("5A170003-0000-4000-8000-00000000A003");

std::vector<uint8_t> bytes(LPCITEMIDLIST p) {
  auto* b = reinterpret_cast<const uint8_t*>(p);
  return {b, b + shell::idlist_size(p)};
}

// A folder that records the list it was initialised with and binds any child to itself.
class RecordingFolder final : public platform::com::ComObject<RecordingFolder, shell::IShellFolder,
                                                              shell::IPersistFolder> {
 public:
  static inline std::vector<std::vector<uint8_t>> initialised;
  static inline std::vector<std::vector<uint8_t>> bound;
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup(
        {platform::com::qi_entry<shell::IShellFolder>(this), platform::com::qi_entry<shell::IPersistFolder>(this)}, riid,
        ppv);
  }
  static HRESULT create(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
  HRESULT GetClassID(platform::com::CLSID* c) override {
    *c = kFolderClass;
    return S_OK;
  }
  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    initialised.push_back(bytes(pidl));
    return S_OK;
  }
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const platform::com::WCHAR*, platform::com::ULONG*,
                           LPITEMIDLIST*, platform::com::ULONG*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, platform::com::DWORD, shell::IEnumIDList**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT BindToObject(LPCITEMIDLIST pidl, shell::IBindCtx*, REFIID riid, void** ppv) override {
    bound.push_back(bytes(pidl));
    return QueryInterface(riid, ppv);
  }
  HRESULT BindToStorage(LPCITEMIDLIST, shell::IBindCtx*, REFIID, void**) override { return platform::com::E_NOTIMPL; }
  HRESULT CompareIDs(shell::LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return platform::com::E_NOTIMPL; }
  HRESULT CreateViewObject(shell::HWND, REFIID, void**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetAttributesOf(platform::com::ULONG, LPCITEMIDLIST*, platform::com::ULONG*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetUIObjectOf(shell::HWND, platform::com::ULONG, LPCITEMIDLIST*, REFIID, platform::com::ULONG*,
                        void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, platform::com::DWORD, shell::STRRET*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT SetNameOf(shell::HWND, LPCITEMIDLIST, const platform::com::WCHAR*, platform::com::DWORD,
                    LPITEMIDLIST*) override {
    return platform::com::E_NOTIMPL;
  }

 private:
  friend class platform::com::ComObject<RecordingFolder, shell::IShellFolder, shell::IPersistFolder>;
  RecordingFolder() = default;
};

const platform::com::ClassInfo kClasses[] = {
    {kFolderClass, "Test.Folder.1", "Test.Folder", "Test Folder", "Apartment", &RecordingFolder::create, nullptr},
    {kFileClass, "Test.File.1", "Test.File", "Test File", "Apartment", &RecordingFolder::create, nullptr},
};

// An owned list.
struct List {
  LPITEMIDLIST p = nullptr;
  List() = default;
  explicit List(LPITEMIDLIST list) : p(list) {}
  ~List() { shell::free_list(p); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
};

std::string name_of(shell::IShellFolder* folder, LPCITEMIDLIST item, uint32_t flags) {
  shell::STRRET s;
  if (folder->GetDisplayNameOf(item, flags, &s) != S_OK) return "<fail>";
  char buffer[shell::MAX_PATH];
  shell::StrRetToBufA(&s, item, buffer, sizeof buffer);
  return buffer;
}

class DesktopTest : public ::testing::Test {
 protected:
  ComPtr<shell::IShellFolder> desktop;
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    platform::com::register_classes(kClasses, 2);
    RecordingFolder::initialised.clear();
    RecordingFolder::bound.clear();
    ASSERT_EQ(shell::create_desktop_folder(desktop.put()), S_OK);
  }
  void TearDown() override {
    platform::com::unregister_classes(kClasses, 2);
    reg::set_store(nullptr);
  }
  void add_junction(const GUID& clsid, const std::string& class_name) {
    const std::string id = platform::com::guid_to_string(clsid);
    reg::store().create_key(reg::Hive::LocalMachine, reg::join(shell::kNameSpaceKey, id));
    if (!class_name.empty())
      reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + id, "", reg::Value::string(class_name));
  }
  std::vector<std::vector<uint8_t>> children(uint32_t flags) {
    ComPtr<shell::IEnumIDList> e;
    EXPECT_EQ(desktop->EnumObjects(0, flags, e.put()), S_OK);
    std::vector<std::vector<uint8_t>> out;
    LPITEMIDLIST item = nullptr;
    platform::com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) {
      out.push_back(bytes(item));
      shell::free_list(item);
    }
    return out;
  }
};

TEST_F(DesktopTest, ItemLayoutsAndTheirChecks) {
  List j;
  ASSERT_EQ(shell::make_junction_item(kFolderClass, &j.p), S_OK);
  auto b = bytes(j.p);
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 6)), (std::vector<uint8_t>{22, 0, 'J', 'N', 'C', 1}));
  EXPECT_EQ(shell::junction_of(j.p), kFolderClass);
  EXPECT_FALSE(shell::file_path_of(j.p));

  List f;
  ASSERT_EQ(shell::make_file_item("/data/site.qyb", &f.p), S_OK);
  EXPECT_EQ(shell::item_cb(f.p), 6 + 15);
  EXPECT_EQ(shell::file_path_of(f.p), "/data/site.qyb");
  char path[shell::MAX_PATH] = "x";
  EXPECT_TRUE(shell::SHGetPathFromIDListA(f.p, path));
  EXPECT_STREQ(path, "/data/site.qyb");
  EXPECT_FALSE(shell::SHGetPathFromIDListA(j.p, path));
  EXPECT_STREQ(path, "");

  // Refused paths: relative, empty, too long, with an embedded NUL.
  for (const std::string& bad : {std::string("site.qyb"), std::string(), "/" + std::string(300, 'a'),
                                 std::string("/a\0b", 4)}) {
    LPITEMIDLIST out = nullptr;
    EXPECT_EQ(shell::make_file_item(bad, &out), E_INVALIDARG) << bad.size();
    EXPECT_EQ(out, nullptr);
  }
  // A file item whose text runs to its end without a terminator is no file item.
  uint8_t unterminated[] = {9, 0, 'F', 'S', 'O', 1, '/', 'a', 'b', 0, 0};
  EXPECT_FALSE(shell::file_path_of(reinterpret_cast<LPCITEMIDLIST>(unterminated)));
  // A junction tag with the wrong size or version is no junction.
  b[5] = 2;
  EXPECT_FALSE(shell::junction_of(reinterpret_cast<LPCITEMIDLIST>(b.data())));
}

TEST_F(DesktopTest, ListHelpers) {
  List a, f;
  shell::make_junction_item(kFolderClass, &a.p);
  shell::make_file_item("/x", &f.p);
  List both(shell::combine_lists(a.p, f.p));
  EXPECT_EQ(shell::item_count(both.p), 2u);
  EXPECT_EQ(shell::file_path_of(shell::last_item(both.p)), "/x");
  List parent(shell::parent_list(both.p));
  EXPECT_TRUE(shell::lists_equal(parent.p, a.p));
  List root(shell::parent_list(a.p));
  EXPECT_EQ(shell::item_count(root.p), 0u);
  EXPECT_EQ(shell::last_item(root.p), nullptr);
  List copy(shell::clone_list(nullptr));
  ASSERT_NE(copy.p, nullptr);
  EXPECT_TRUE(shell::lists_equal(copy.p, root.p));
}

TEST_F(DesktopTest, ChildrenAreTheRegisteredJunctionsWithTheirNamesAndAttributes) {
  add_junction(kFolderClass, "Telephone Systems");
  add_junction(kOtherClass, "");  // no class name: the NameSpace entry's name
  reg::store().set_value(reg::Hive::LocalMachine,
                         reg::join(shell::kNameSpaceKey, platform::com::guid_to_string(kOtherClass)), "",
                         reg::Value::string("Other"));
  reg::store().create_key(reg::Hive::LocalMachine, reg::join(shell::kNameSpaceKey, "NotAClsid"));
  reg::store().set_value(reg::Hive::ClassesRoot,
                         "CLSID\\" + platform::com::guid_to_string(kOtherClass) + "\\ShellFolder", "Attributes",
                         reg::Value::dword(shell::SFGAO_FOLDER));

  auto kids = children(shell::SHCONTF_FOLDERS);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_TRUE(children(shell::SHCONTF_NONFOLDERS).empty());

  std::vector<std::string> names;
  for (auto& k : kids) names.push_back(name_of(desktop.get(), reinterpret_cast<LPCITEMIDLIST>(k.data()), shell::SHGDN_INFOLDER));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "Telephone Systems"}));

  List j1, j2;
  shell::make_junction_item(kFolderClass, &j1.p);
  shell::make_junction_item(kOtherClass, &j2.p);
  EXPECT_EQ(name_of(desktop.get(), j1.p, shell::SHGDN_FORPARSING), "::" + platform::com::guid_to_string(kFolderClass));
  LPCITEMIDLIST items[] = {j1.p};
  platform::com::ULONG attrs = shell::SFGAO_HASSUBFOLDER | shell::SFGAO_FOLDER | shell::SFGAO_CANDELETE;
  EXPECT_EQ(desktop->GetAttributesOf(1, items, &attrs), S_OK);
  EXPECT_EQ(attrs, shell::SFGAO_HASSUBFOLDER | shell::SFGAO_FOLDER);
  items[0] = j2.p;
  attrs = shell::SFGAO_HASSUBFOLDER | shell::SFGAO_FOLDER;
  EXPECT_EQ(desktop->GetAttributesOf(1, items, &attrs), S_OK);
  EXPECT_EQ(attrs, shell::SFGAO_FOLDER);  // the registered attributes
  // Junctions sort by name: "Other" before "Telephone Systems".
  EXPECT_EQ(shell::compare_result(desktop->CompareIDs(0, j2.p, j1.p)), -1);
  EXPECT_EQ(shell::compare_result(desktop->CompareIDs(0, j1.p, j1.p)), 0);
}

TEST_F(DesktopTest, BindingAJunctionInitialisesItsClassWithTheAbsoluteListAndBindsTheRest) {
  List j, child;
  shell::make_junction_item(kFolderClass, &j.p);
  shell::make_file_item("/child", &child.p);
  List path(shell::combine_lists(j.p, child.p));

  ComPtr<shell::IShellFolder> folder;
  ASSERT_EQ(desktop->BindToObject(j.p, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
  ASSERT_EQ(RecordingFolder::initialised.size(), 1u);
  EXPECT_EQ(RecordingFolder::initialised[0], bytes(j.p));

  ASSERT_EQ(desktop->BindToObject(path.p, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
  EXPECT_EQ(RecordingFolder::initialised.back(), bytes(j.p));  // the first item only
  ASSERT_EQ(RecordingFolder::bound.size(), 1u);
  EXPECT_EQ(RecordingFolder::bound[0], bytes(child.p));

  // An unregistered junction, a foreign item and the empty list are refused.
  List other;
  shell::make_junction_item(kOtherClass, &other.p);
  EXPECT_EQ(desktop->BindToObject(other.p, nullptr, shell::IShellFolder::iid, folder.put_void()),
            platform::com::REGDB_E_CLASSNOTREG);
  uint8_t foreign[] = {6, 0, 'Z', 'L', 'T', 1, 0, 0};
  EXPECT_EQ(desktop->BindToObject(reinterpret_cast<LPCITEMIDLIST>(foreign), nullptr, shell::IShellFolder::iid,
                                  folder.put_void()),
            E_INVALIDARG);
  uint8_t empty[] = {0, 0};
  EXPECT_EQ(desktop->BindToObject(reinterpret_cast<LPCITEMIDLIST>(empty), nullptr, shell::IShellFolder::iid,
                                  folder.put_void()),
            E_INVALIDARG);
  EXPECT_FALSE(folder);
}

TEST_F(DesktopTest, FileItemsBindThroughTheirExtensionsClass) {
  List f;
  shell::make_file_item("/home/u/site.qyb", &f.p);
  ComPtr<shell::IShellFolder> folder;
  // No association yet; then an extension without a class; then the whole chain.
  EXPECT_EQ(desktop->BindToObject(f.p, nullptr, shell::IShellFolder::iid, folder.put_void()),
            platform::com::REGDB_E_CLASSNOTREG);
  reg::store().set_value(reg::Hive::ClassesRoot, ".qyb", "", reg::Value::string("Zlt.Backup"));
  EXPECT_EQ(desktop->BindToObject(f.p, nullptr, shell::IShellFolder::iid, folder.put_void()),
            platform::com::REGDB_E_CLASSNOTREG);
  reg::store().set_value(reg::Hive::ClassesRoot, "Zlt.Backup\\CLSID", "",
                         reg::Value::string(platform::com::guid_to_string(kFileClass)));
  ASSERT_EQ(desktop->BindToObject(f.p, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
  EXPECT_EQ(RecordingFolder::initialised.back(), bytes(f.p));
  EXPECT_EQ(name_of(desktop.get(), f.p, shell::SHGDN_INFOLDER), "site.qyb");
  EXPECT_EQ(name_of(desktop.get(), f.p, shell::SHGDN_NORMAL), "/home/u/site.qyb");
  // A name without an extension has no class.
  List bare;
  shell::make_file_item("/home/u/README", &bare.p);
  EXPECT_EQ(desktop->BindToObject(bare.p, nullptr, shell::IShellFolder::iid, folder.put_void()),
            platform::com::REGDB_E_CLASSNOTREG);
}

TEST_F(DesktopTest, ListsFromOutsideNeverReadPastTheirItems) {
  // Random buffers that pass the list check, with the desktop's tags planted at the front, go
  // through every reader of the desktop; ASan reports any read past an item.
  add_junction(kFolderClass, "Telephone Systems");
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
  for (int round = 0; round < 3000; ++round) {
    const size_t size = 2 + next() % 40;
    std::vector<uint8_t> buffer(size);
    for (auto& b : buffer) b = next();
    const size_t first = std::min<size_t>(size - 2, 4 + next() % 30);
    buffer[0] = static_cast<uint8_t>(first);
    buffer[1] = 0;
    if (first >= 6) std::memcpy(buffer.data() + 2, (round & 1) ? "JNC\x01" : "FSO\x01", 4);
    if (first >= 8 && (round & 2)) buffer[6] = '/';
    size_t list_size = 0;
    if (!shell::pidl_check(buffer.data(), buffer.size(), &list_size)) continue;
    auto* pidl = reinterpret_cast<LPCITEMIDLIST>(buffer.data());
    (void)shell::junction_of(pidl);
    (void)shell::file_path_of(pidl);
    char path[shell::MAX_PATH];
    (void)shell::SHGetPathFromIDListA(pidl, path);
    (void)name_of(desktop.get(), pidl, shell::SHGDN_INFOLDER);
    LPCITEMIDLIST items[] = {pidl};
    platform::com::ULONG attributes = ~0u;
    (void)desktop->GetAttributesOf(1, items, &attributes);
    (void)desktop->CompareIDs(0, pidl, pidl);
  }
}

TEST(ShellExecute, ListsGoToTheBrowserOpenNavigatesExploreOpensANewWindow) {
  struct Call {
    shell::HWND owner;
    size_t items;
    bool new_window;
  };
  std::vector<Call> calls;
  HRESULT answer = S_OK;
  shell::set_execute_handler([&](shell::HWND owner, LPCITEMIDLIST list, bool new_window) {
    calls.push_back({owner, shell::item_count(list), new_window});
    return answer;
  });
  List j;
  shell::make_junction_item(kFolderClass, &j.p);

  struct Case {
    uint32_t mask;
    const char* verb;
    bool with_list;
    bool ok;
    intptr_t code;
  };
  const Case cases[] = {
      {shell::SEE_MASK_IDLIST, "open", true, true, shell::SE_OK},
      {shell::SEE_MASK_IDLIST, nullptr, true, true, shell::SE_OK},
      {shell::SEE_MASK_IDLIST | shell::SEE_MASK_CLASSNAME, "explore", true, true, shell::SE_OK},
      {shell::SEE_MASK_IDLIST, "print", true, false, shell::SE_ERR_NOASSOC},
      {0, "open", true, false, shell::SE_ERR_NOASSOC},
      {shell::SEE_MASK_IDLIST, "open", false, false, shell::SE_ERR_NOASSOC},
  };
  for (const auto& c : cases) {
    shell::SHELLEXECUTEINFOA info;
    info.fMask = c.mask;
    info.hwnd = 7;
    info.lpVerb = c.verb;
    info.lpClass = "folder";
    info.lpIDList = c.with_list ? j.p : nullptr;
    EXPECT_EQ(shell::ShellExecuteExA(&info), c.ok) << (c.verb ? c.verb : "(null)");
    EXPECT_EQ(info.hInstApp, c.code) << (c.verb ? c.verb : "(null)");
  }
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[0].new_window);
  EXPECT_FALSE(calls[1].new_window);
  EXPECT_TRUE(calls[2].new_window);
  EXPECT_EQ(calls[2].owner, 7u);
  EXPECT_EQ(calls[2].items, 1u);

  // The browser failing to show the list is a failure; so is a call without a browser.
  answer = platform::com::E_FAIL;
  shell::SHELLEXECUTEINFOA info;
  info.fMask = shell::SEE_MASK_IDLIST;
  info.lpIDList = j.p;
  EXPECT_FALSE(shell::ShellExecuteExA(&info));
  EXPECT_EQ(info.hInstApp, shell::SE_ERR_ACCESSDENIED);
  shell::set_execute_handler({});
  EXPECT_FALSE(shell::ShellExecuteExA(&info));
  EXPECT_EQ(info.hInstApp, shell::SE_ERR_NOASSOC);
  info.cbSize = 12;
  EXPECT_FALSE(shell::ShellExecuteExA(&info));
  EXPECT_FALSE(shell::ShellExecuteExA(nullptr));
}

TEST(NamespaceWindows, ClosingReachesEachWindowOnceAndHonoursRefusalsAndTheFilter) {
  std::vector<std::string> closed;
  bool busy = true;  // the second window has a modal step open
  uint32_t second = 0;
  uint32_t first = shell::add_namespace_window({[] { return std::string("Systems"); }, [&](bool) {
                                                  closed.push_back("first");
                                                  shell::remove_namespace_window(second);  // closes its child too
                                                  return true;
                                                }});
  second = shell::add_namespace_window({[] { return std::string("Systems - child"); }, [&](bool force) {
                                          closed.push_back("second");
                                          return force || !busy;
                                        }});
  uint32_t third = shell::add_namespace_window({[] { return std::string("Editor"); }, [&](bool force) {
                                                  closed.push_back("third");
                                                  return force || !busy;
                                                }});
  auto systems_only = [](const std::string& t) { return t.rfind("Systems", 0) == 0; };
  EXPECT_EQ(shell::close_namespace_windows(false, systems_only), 1u);
  EXPECT_EQ(closed, std::vector<std::string>{"first"});  // the removed child is not asked
  closed.clear();
  EXPECT_EQ(shell::close_namespace_windows(false), 1u);  // first (still registered) closes, third refuses
  EXPECT_EQ(closed, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(shell::close_namespace_windows(true), 2u);
  EXPECT_TRUE(shell::remove_namespace_window(first));
  EXPECT_TRUE(shell::remove_namespace_window(third));
  EXPECT_FALSE(shell::remove_namespace_window(third));
  EXPECT_EQ(shell::namespace_window_count(), 0u);
}

// A drag source that lets the drag go on while the button is held and drops on release.
struct Source final : platform::com::ComObject<Source, shell::IDropSource> {
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IDropSource>(this)}, riid, ppv);
  }
  bool cancel = false;
  std::vector<platform::com::DWORD> feedback;
  HRESULT QueryContinueDrag(platform::com::BOOL, platform::com::DWORD keys) override {
    if (cancel) return shell::DRAGDROP_S_CANCEL;
    return (keys & shell::MK_LBUTTON) ? S_OK : shell::DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(platform::com::DWORD effect) override {
    feedback.push_back(effect);
    return shell::DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

// A target that moves, or copies with the control key, and records its calls.
struct Target final : platform::com::ComObject<Target, shell::IDropTarget> {
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IDropTarget>(this)}, riid, ppv);
  }
  std::vector<std::string> calls;
  static platform::com::DWORD pick(platform::com::DWORD keys, platform::com::DWORD* effect) {
    return *effect &= (keys & shell::MK_CONTROL) ? shell::DROPEFFECT_COPY : shell::DROPEFFECT_MOVE;
  }
  HRESULT DragEnter(shell::IDataObject*, platform::com::DWORD keys, shell::POINTL, platform::com::DWORD* e) override {
    calls.push_back("enter");
    pick(keys, e);
    return S_OK;
  }
  HRESULT DragOver(platform::com::DWORD keys, shell::POINTL, platform::com::DWORD* e) override {
    calls.push_back("over");
    pick(keys, e);
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(shell::IDataObject*, platform::com::DWORD keys, shell::POINTL, platform::com::DWORD* e) override {
    calls.push_back((keys & shell::MK_LBUTTON) ? "drop with button" : "drop");
    pick(keys, e);
    return S_OK;
  }
};

// Any object will do as the dragged data: the loop only passes it on.
struct Data final : platform::com::ComObject<Data, shell::IDataObject> {
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IDataObject>(this)}, riid, ppv);
  }
  HRESULT GetData(shell::FORMATETC*, shell::STGMEDIUM*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetDataHere(shell::FORMATETC*, shell::STGMEDIUM*) override { return platform::com::E_NOTIMPL; }
  HRESULT QueryGetData(shell::FORMATETC*) override { return S_FALSE; }
  HRESULT GetCanonicalFormatEtc(shell::FORMATETC*, shell::FORMATETC*) override { return platform::com::E_NOTIMPL; }
  HRESULT SetData(shell::FORMATETC*, shell::STGMEDIUM*, platform::com::BOOL) override { return platform::com::E_NOTIMPL; }
  HRESULT EnumFormatEtc(platform::com::DWORD, shell::IEnumFORMATETC**) override { return platform::com::E_NOTIMPL; }
  HRESULT DAdvise(shell::FORMATETC*, platform::com::DWORD, shell::IAdviseSink*, platform::com::DWORD*) override {
    return shell::OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT DUnadvise(platform::com::DWORD) override { return shell::OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(shell::IEnumSTATDATA**) override { return shell::OLE_E_ADVISENOTSUPPORTED; }
};

template <class T>
ComPtr<T> make() {
  ComPtr<T> p;
  T::create_instance(nullptr, platform::com::IUnknown::iid, reinterpret_cast<void**>(p.put()));
  return p;
}

TEST(DragDrop, RegistrationsAndTheScriptedDragLoop) {
  platform::ui::Window window("Pane");
  platform::ui::Window other("Other");
  auto target = make<Target>();
  auto source = make<Source>();
  auto data = make<Data>();

  EXPECT_EQ(shell::RegisterDragDrop(9999, target.get()), shell::DRAGDROP_E_INVALIDHWND);
  ASSERT_EQ(shell::RegisterDragDrop(window.handle(), target.get()), S_OK);
  EXPECT_EQ(shell::RegisterDragDrop(window.handle(), target.get()), shell::DRAGDROP_E_ALREADYREGISTERED);

  platform::com::DWORD effect = 99;
  // Without a loop every drag is cancelled.
  shell::set_drag_loop({});
  EXPECT_EQ(shell::DoDragDrop(data.get(), source.get(), shell::DROPEFFECT_COPY, &effect), shell::DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, shell::DROPEFFECT_NONE);
  EXPECT_EQ(shell::DoDragDrop(data.get(), source.get(), shell::DROPEFFECT_NONE, &effect), E_INVALIDARG);

  struct Case {
    platform::com::DWORD keys, allowed;
    HRESULT result;
    platform::com::DWORD effect;
  };
  const Case cases[] = {
      {0, shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE, shell::DRAGDROP_S_DROP, shell::DROPEFFECT_MOVE},
      {shell::MK_CONTROL, shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE, shell::DRAGDROP_S_DROP,
       shell::DROPEFFECT_COPY},
      {0, shell::DROPEFFECT_COPY, shell::DRAGDROP_S_CANCEL, shell::DROPEFFECT_NONE},  // target refuses a copy
  };
  for (const auto& c : cases) {
    target->calls.clear();
    shell::set_drag_loop(shell::scripted_drag_loop(window.handle(), c.keys));
    EXPECT_EQ(shell::DoDragDrop(data.get(), source.get(), c.allowed, &effect), c.result);
    EXPECT_EQ(effect, c.effect);
    const std::vector<std::string> expected =
        c.result == shell::DRAGDROP_S_DROP ? std::vector<std::string>{"enter", "over", "drop"}
                                           : std::vector<std::string>{"enter", "over", "leave"};
    EXPECT_EQ(target->calls, expected);
  }

  // A drag over a window without a target, and a drag the source cancels, drop nothing.
  shell::set_drag_loop(shell::scripted_drag_loop(other.handle(), 0));
  EXPECT_EQ(shell::DoDragDrop(data.get(), source.get(), shell::DROPEFFECT_MOVE, &effect), shell::DRAGDROP_S_CANCEL);
  source->cancel = true;
  target->calls.clear();
  shell::set_drag_loop(shell::scripted_drag_loop(window.handle(), 0));
  EXPECT_EQ(shell::DoDragDrop(data.get(), source.get(), shell::DROPEFFECT_MOVE, &effect), shell::DRAGDROP_S_CANCEL);
  EXPECT_TRUE(target->calls.empty());
  shell::set_drag_loop({});

  EXPECT_EQ(shell::RevokeDragDrop(window.handle()), S_OK);
  EXPECT_EQ(shell::RevokeDragDrop(window.handle()), shell::DRAGDROP_E_NOTREGISTERED);
  EXPECT_FALSE(shell::drop_target_of(window.handle()));
}

// A class's registered name and description are read in the reader's language from the module's
// strings they refer to; other values have no localized form.
TEST(LocalizedTexts, NameAndDescriptionAreReadInEachLanguage) {
  auto store = reg::make_memory_store();
  reg::set_store(store);
  const std::string module = TEXTS_MODULE_PATH;
  ::setenv("OSTIVA_MODULE_DIR", module.substr(0, module.rfind('/')).c_str(), 1);
  const std::string key = "CLSID\\{5A170004-0000-4000-8000-00000000A004}";
  store->set_value(reg::Hive::ClassesRoot, key, shell::kLocalizedName,
                   reg::Value::string(shell::indirect_string(module, 100)));
  store->set_value(reg::Hive::ClassesRoot, key, shell::kLocalizedDescription,
                   reg::Value::string(shell::indirect_string(module, 101)));
  struct Case {
    platform::ui::Lang lang;
    const char* name;
    const char* description;
  } cases[] = {
      {platform::ui::Lang::En, "Things", "Things to try"},
      {platform::ui::Lang::De, "Dinge", "Dinge zum Ausprobieren"},
      {platform::ui::Lang::Fr, "Choses", "Choses \u00e0 essayer"},
  };
  for (const Case& c : cases) {
    platform::ui::set_language(c.lang);
    EXPECT_EQ(shell::localized_class_text(key, ""), c.name);
    EXPECT_EQ(shell::localized_class_text(key, "Description"), c.description);
    EXPECT_EQ(shell::localized_class_text(key, "InfoTip"), std::nullopt);
  }
  platform::ui::set_language(std::nullopt);
  ::unsetenv("OSTIVA_MODULE_DIR");
  reg::set_store(nullptr);
}

}  // namespace
