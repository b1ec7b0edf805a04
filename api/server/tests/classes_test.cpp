/*
 * Checks the COM classes from a client's side: creation through CoCreateInstance, the interfaces
 * each class answers, aggregation, unloading, event hooks, registration, and a backup and restore
 * through the version-15 classes. Most tests use the Classes fixture and follow one path: create
 * an object, ask it for interfaces, compare pointers or result codes. The hook tests enter
 * RecordingHook classes in the class table and the registry store, then read what the hooks wrote
 * into g_journal. That journal is global, so it has to be emptied between uses.
 * OlderClassesOffline works on folders under its base directory instead.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "fixture.h"
#include "offline_fixture.h"
#include "telvo/server.h"
#include "telvo_classes.h"
#include "telvo_served_levels.h"

namespace telvo_test {
namespace {

// Hooks that write what they see into one journal.
std::vector<std::string> g_journal;

// The template letter marks the lines of one hook, so the journal shows which hook ran and in
// which order. Each letter makes a class of its own, which kHooks ties to its own class id.
template <char Name>
class RecordingHook final : public ComObject<RecordingHook<Name>, ITelvoHook> {
 public:
  // Destruction is journalled as well, which lets a test see the moment the last reference to a
  // hook goes.
  ~RecordingHook() override { g_journal.push_back(std::string(1, Name) + " released"); }
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<ITelvoHook>(this)}, riid, ppv); }
  HRESULT OnTelvoEvent(TELVOEVENT* ev) override {
    void* chain = nullptr;
    // QueryInterface adds a reference on success, so it is given back at once and just the pointer
    // value is kept. Equal to punkTelvo, it gives "chain": the event carries the very pointer the
    // object answers for ITelvo10.
    if (ev->punkTelvo) {
      ev->punkTelvo->QueryInterface(ITelvo10::iid, &chain);
      ev->punkTelvo->Release();
    }
    // The tests compare whole lines such as "A 3 kfgr__vs_customerinfo_get off=1 s=0 chain", so a
    // change of order or spacing here breaks their expected texts.
    g_journal.push_back(std::string(1, Name) + " " + std::to_string(ev->eventtype) + " " +
                        utf16_to_utf8(ev->szFuncName) + " off=" + std::to_string(ev->bOffline) +
                        " s=" + std::to_string(ev->dwSessionID) + (chain == ev->punkTelvo ? " chain" : " other"));
    // Returning a failure lets the tests show that the next hook is called all the same: B's line
    // follows A's for each event.
    return E_FAIL;  // ignored
  }
};

constexpr CLSID kHookA = make_guid("5E1D0A01-0000-4000-8000-0000000000BB");
constexpr CLSID kHookB = make_guid("5E1D0A02-0000-4000-8000-0000000000BB");
// Not entered in kHooks, so creating it finds no class; the hook test uses it as a registry entry
// that leads nowhere.
constexpr CLSID kNobody = make_guid("5E1D0A03-0000-4000-8000-0000000000BB");
// Order matters: tests that need a single hook register just the first entry, A. Both creators
// drop the outer object they are given and pass nullptr on, so hooks are made without aggregation.
const ClassInfo kHooks[] = {
    {kHookA, "Test.HookA.1", "Test.HookA", "", "Both",
     [](IUnknown*, REFIID riid, void** ppv) { return RecordingHook<'A'>::create_instance(nullptr, riid, ppv); },
     nullptr},
    {kHookB, "Test.HookB.1", "Test.HookB", "", "Both",
     [](IUnknown*, REFIID riid, void** ppv) { return RecordingHook<'B'>::create_instance(nullptr, riid, ppv); },
     nullptr},
};

class Classes : public ServerTest {
 protected:
  // Cleared for each test because the journal outlives them and hooks of an earlier test may have
  // left lines in it.
  void SetUp() override {
    ServerTest::SetUp();
    g_journal.clear();
  }
  // The check is an EXPECT because GoogleTest's ASSERT macros need a function that returns void. A
  // failed creation is therefore reported and the caller gets an empty pointer.
  template <class I>
  ComPtr<I> create(const CLSID& clsid) {
    ComPtr<I> p;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid, p.put_void()), S_OK);
    return p;
  }
};

TEST_F(Classes, ServiceChainAnswersWithOnePointerAndStopsAtITelvo10) {
  auto offline = create<ITelvo10>(CLSID_Telvo10Offline);
  ComPtr<ITelvo3> v3 = offline.as<ITelvo3>();
  ComPtr<ITelvo10> v10 = offline.as<ITelvo10>();
  ASSERT_TRUE(v3 && v10);
  // Both sides are cast to void* so that the addresses themselves are compared. Without the casts
  // the compiler would convert the derived pointer to its base first, which could hide a
  // difference.
  EXPECT_EQ(static_cast<void*>(v3.get()), static_cast<void*>(v10.get()));
  EXPECT_EQ(static_cast<void*>(offline.as<IUnknown>().get()), static_cast<void*>(offline.as<ITelvo>().get()));
  void* p = nullptr;
  const IID itelvo11_like = make_guid("A3071477-06BD-11D3-AD86-00E02935D8C8");
  EXPECT_EQ(offline->QueryInterface(itelvo11_like, &p), E_NOINTERFACE);
  EXPECT_TRUE(offline.as<ITelvoInit>());

  auto sei = offline.as<ISupportErrorInfo>();
  // Error info is promised for the ITelvo chain but not for ITelvoInit, though the object answers
  // both. S_FALSE tells a caller not to expect an error object from an ITelvoInit call.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(ITelvo5::iid), S_OK);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(ITelvoInit::iid), S_FALSE);

  auto online = create<ITelvo10>(CLSID_Telvo10Online);
  // ITelvoInit, which sets a local database folder, is answered by the offline and database
  // classes; the online class refuses it.
  EXPECT_EQ(online->QueryInterface(ITelvoInit::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(static_cast<void*>(online.as<ITelvo>().get()), static_cast<void*>(online.get()));

  auto cache = create<ITelvoCache2>(CLSID_Telvo10Cache);
  EXPECT_EQ(static_cast<void*>(cache.as<ITelvoCache>().get()), static_cast<void*>(cache.get()));
  // Callers of the cache class have result codes alone to go by.
  EXPECT_FALSE(cache.as<ISupportErrorInfo>());

  auto db = create<ITelvoDatabase>(CLSID_Telvo10Database);
  EXPECT_TRUE(db.as<ITelvoInit>());  // answered although the type library does not list it
  EXPECT_EQ(db.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(ITelvoDatabase::iid), S_OK);
  EXPECT_EQ(db.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(ITelvoInit::iid), S_FALSE);

  auto rpc = create<ITelvoRpcInfo>(CLSID_Telvo10RpcInfo);
  EXPECT_EQ(rpc.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(ITelvoRpcInfo::iid), S_OK);
}

// The online class answers the whole chain with one pointer; the offline class stops at its
// served level without handing out anything.
TEST_F(Classes, LaterInterfacesAreAnsweredUpToTheServedLevel) {
  // kTelvoClassIds is indexed by version minus one, so entry 14 holds the version-15 classes.
  auto online = create<ITelvo10>(kTelvoClassIds[14].online);
  ComPtr<ITelvo15> v15 = online.as<ITelvo15>();
  ASSERT_TRUE(v15);
  EXPECT_EQ(static_cast<void*>(v15.get()), static_cast<void*>(online.get()));
  EXPECT_EQ(online.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(ITelvo13::iid), S_OK);
  // A session record whose port no port can have is refused before anything is counted.
  TELVOSESSION3 s{};
  // Ten bytes are nine characters plus the terminator.
  std::memcpy(s.szHostName, "127.0.0.1", 10);
  // Ports end at 65535, so 70000 fits the field without being a port. CloseSession still answers
  // S_OK after the refused open.
  s.uPortmapperPort = 70000;
  EXPECT_EQ(v15->OpenSession3(&s), E_INVALIDARG);
  EXPECT_EQ(v15->CloseSession(), S_OK);

  auto offline = create<ITelvo10>(kTelvoClassIds[14].offline);
  // level runs beside the list of ids, 11 for ITelvo11 up to 15 for ITelvo15, and is raised by the
  // comparison itself. With a served level of 12, the first two ids would have to answer and the
  // last three be refused. A new id in the list must keep its place in that order.
  unsigned level = 11;
  for (const IID* iid : {&ITelvo11::iid, &ITelvo12::iid, &ITelvo13::iid, &ITelvo14::iid, &ITelvo15::iid}) {
    // Starting from a value other than null gives the check below its meaning: a refused query has
    // to write null, not just leave the variable alone.
    void* p = reinterpret_cast<void*>(1);
    if (level++ <= telvo::kServedLevel_CTelvoOffline) {
      // ASSERT rather than EXPECT, because after a failed query the Release below would run on a
      // pointer that is no object.
      ASSERT_EQ(offline->QueryInterface(*iid, &p), S_OK);
      static_cast<IUnknown*>(p)->Release();
      continue;
    }
    EXPECT_EQ(offline->QueryInterface(*iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
}

TEST_F(Classes, AggregationOnlyForTheServiceClassesAndOnlyAsIUnknown) {
  auto outer = create<ITelvoCache2>(CLSID_Telvo10Cache);
  void* p = nullptr;
  // These three refuse an outer object even when asked for IUnknown, so the refusal comes from the
  // class and not from the requested interface.
  for (const CLSID* c : {&CLSID_Telvo10Cache, &CLSID_Telvo10Database, &CLSID_Telvo10RpcInfo})
    EXPECT_EQ(CoCreateInstance(*c, outer.get(), CLSCTX_ALL, IUnknown::iid, &p), CLASS_E_NOAGGREGATION);
  // COM creates an aggregated object through IUnknown only, since the outer object needs the inner
  // one's own unknown. The offline class therefore refuses ITelvo here, while the online class
  // below accepts IUnknown.
  EXPECT_EQ(CoCreateInstance(CLSID_Telvo10Offline, outer.get(), CLSCTX_ALL, ITelvo::iid, &p), CLASS_E_NOAGGREGATION);
  // Declared after outer and so destroyed before it: the inner object must not outlive the one it
  // was aggregated into.
  ComPtr<IUnknown> inner;
  EXPECT_EQ(CoCreateInstance(CLSID_Telvo10Online, outer.get(), CLSCTX_ALL, IUnknown::iid, inner.put_void()), S_OK);
}

TEST_F(Classes, ModuleStaysWhileAnyObjectLives) {
  // Holds only if no object of an earlier test in this process is still alive; one leaked
  // reference there would turn it into S_FALSE.
  EXPECT_EQ(CanUnloadNow(), S_OK);
  auto db = create<ITelvoDatabase>(CLSID_Telvo10Database);
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  db.reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(Classes, HooksFromTheRegistryAreCalledInOrderAndReleasedWithTheLastObject) {
  register_classes(kHooks, 2);
  const std::string key = std::string(reg::kRoot) + "\\TELVO\\Hooks";
  // A hook's class id is the name of the registry value. Between the two usable names stand one
  // that is no class id, one without a class and one of 120 characters, so a bad entry must
  // neither stop the loading nor hide the hook behind it.
  for (const std::string& name : {guid_to_string(kHookA), std::string("NotAClsid"), guid_to_string(kNobody),
                                  std::string(120, 'x'), guid_to_string(kHookB)})
    reg::store().set_value(reg::Hive::LocalMachine, key, name, reg::Value::string("ignored"));

  // Three objects exist, yet each notification below writes one line per hook, so the hooks are
  // shared and not loaded once for each object.
  auto offline = create<ITelvo10>(CLSID_Telvo10Offline);
  auto online = create<ITelvo10>(CLSID_Telvo10Online);
  auto second = create<ITelvo10>(CLSID_Telvo10Offline);
  static_cast<CTelvoOffline*>(offline.get())->NotifyHooks(TELVOEVENT_PRECALL, "kfgr__vs_customerinfo_get");
  static_cast<CTelvoOnline*>(online.get())->NotifyHooks(TELVOEVENT_POSTCALL, "vs_customerinfo_get_10");
  // A null call name arrives as an empty one, which is why the lines of event 1 have two blanks
  // before "off".
  static_cast<CTelvoOffline*>(offline.get())->NotifyHooks(TELVOEVENT_OPENSESSION, nullptr);
  EXPECT_EQ(g_journal, (std::vector<std::string>{
                           "A 3 kfgr__vs_customerinfo_get off=1 s=0 chain",
                           "B 3 kfgr__vs_customerinfo_get off=1 s=0 chain",
                           "A 4 vs_customerinfo_get_10 off=0 s=0 chain",
                           "B 4 vs_customerinfo_get_10 off=0 s=0 chain",
                           "A 1  off=1 s=0 chain",
                           "B 1  off=1 s=0 chain",
                       }));
  // Emptied so that what follows shows releases only. Dropping two of the three objects must add
  // nothing; dropping second, the last one, releases A and then B.
  g_journal.clear();
  offline.reset();
  online.reset();
  EXPECT_TRUE(g_journal.empty());
  second.reset();
  EXPECT_EQ(g_journal, (std::vector<std::string>{"A released", "B released"}));
  // The registration was made outside any object, so it is taken back here to keep the hook
  // classes from later tests.
  unregister_classes(kHooks, 2);
}

TEST_F(Classes, CallNamesAreCutTo59Characters) {
  register_classes(kHooks, 1);
  reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\TELVO\\Hooks", guid_to_string(kHookA),
                         reg::Value::string(""));
  auto offline = create<ITelvo10>(CLSID_Telvo10Offline);
  static_cast<CTelvoOffline*>(offline.get())->NotifyHooks(TELVOEVENT_PRECALL, std::string(80, 'n').c_str());
  ASSERT_EQ(g_journal.size(), 1u);
  EXPECT_EQ(g_journal[0], "A 3 " + std::string(59, 'n') + " off=1 s=0 chain");
  offline.reset();
  unregister_classes(kHooks, 1);
}

// The event's name is the call name's first 59 UTF-16 units, wherever its ASCII ends: a
// character of two bytes or an invalid byte before, at and after the cut.
TEST_F(Classes, CallNamesOutsideAsciiAreCutAsTheirUtf16) {
  register_classes(kHooks, 1);
  reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\TELVO\\Hooks", guid_to_string(kHookA),
                         reg::Value::string(""));
  auto offline = create<ITelvo10>(CLSID_Telvo10Offline);
  // The two-byte character is a single UTF-16 unit. After 57 n the cut name still holds it and the
  // x; after 58 it is the last unit; after 59 it falls away. The last name is one character of
  // three bytes and needs no cut.
  for (const std::string& name : {std::string("\xc3\xa4") + std::string(80, 'n'), std::string(57, 'n') + "\xc3\xa4xyz",
                                  std::string(58, 'n') + "\xc3\xa4xyz", std::string(59, 'n') + "\xc3\xa4",
                                  std::string(10, 'n') + "\xff" + std::string(60, 'n'), std::string("\xe2\x82\xac")}) {
    g_journal.clear();
    static_cast<CTelvoOffline*>(offline.get())->NotifyHooks(TELVOEVENT_PRECALL, name.c_str());
    ASSERT_EQ(g_journal.size(), 1u);
    // Converted first and cut afterwards: cutting the UTF-8 text instead could split a character.
    // The invalid byte is expected in whatever form utf8_to_utf16 gives it.
    EXPECT_EQ(g_journal[0], "A 3 " + utf16_to_utf8(utf8_to_utf16(name).substr(0, 59)) + " off=1 s=0 chain") << name;
  }
  offline.reset();
  unregister_classes(kHooks, 1);
}

TEST_F(Classes, DatabasePathIsStoredWhenItFits) {
  auto offline = create<ITelvoInit>(CLSID_Telvo10Offline);
  auto* obj = static_cast<CTelvoOffline*>(offline.get());
  EXPECT_STREQ(obj->database_directory(), "");
  EXPECT_EQ(offline->SetDatabasePath(u"/home/anna/Datenbank \u00e4"), S_OK);
  EXPECT_STREQ(obj->database_directory(), "/home/anna/Datenbank \xc3\xa4");
  // The last character takes two bytes, so 260 UTF-16 units become 261 bytes. The refusal must
  // leave the path set earlier in place, while 259 one-byte characters further down fit.
  std::u16string too_long(259, u'a');
  too_long += u"\u00e4";  // 261 bytes in UTF-8
  EXPECT_EQ(offline->SetDatabasePath(too_long.c_str()), E_INVALIDARG);
  EXPECT_STREQ(obj->database_directory(), "/home/anna/Datenbank \xc3\xa4");
  EXPECT_EQ(offline->SetDatabasePath(std::u16string(259, u'b').c_str()), S_OK);
  EXPECT_EQ(offline->SetDatabasePath(nullptr), E_POINTER);
}

TEST_F(Classes, RegistrationWritesEveryClassWithItsSurrogateAppId) {
  ASSERT_EQ(RegisterServer(), S_OK);
  // The checks follow the links a client follows: the class id leads to names, server and type
  // library, the ProgID leads back to the class id, and the version-independent name finds the
  // current ProgID through CurVer.
  auto& s = reg::store();
  const auto hkcr = reg::Hive::ClassesRoot;
  const std::string offline = "CLSID\\{A3071471-06BD-11D3-AD86-00E02935D8C8}";
  EXPECT_EQ(s.get_value(hkcr, offline, "")->text, "Telvo10Offline Class");
  EXPECT_EQ(s.get_value(hkcr, offline, "AppID")->text, "{A3071471-06BD-11D3-AD86-00E02935D8C8}");
  EXPECT_EQ(s.get_value(hkcr, offline + "\\ProgID", "")->text, "Telvo10.TelvoOffline.1");
  EXPECT_EQ(s.get_value(hkcr, offline + "\\VersionIndependentProgID", "")->text, "Telvo10.TelvoOffline");
  EXPECT_TRUE(s.key_exists(hkcr, offline + "\\Programmable"));
  EXPECT_TRUE(s.get_value(hkcr, offline + "\\InprocServer32", "")->text.ends_with("libtelvo3.so"));
  EXPECT_EQ(s.get_value(hkcr, offline + "\\TypeLib", "")->text, "{A3071476-06BD-11D3-AD86-00E02935D8C8}");
  EXPECT_EQ(s.get_value(hkcr, "AppID\\{A3071471-06BD-11D3-AD86-00E02935D8C8}", "DllSurrogate")->text, "");
  EXPECT_EQ(s.get_value(hkcr, "Telvo10.TelvoOffline\\CurVer", "")->text, "Telvo10.TelvoOffline.1");
  EXPECT_EQ(s.get_value(hkcr, "Telvo10.TelvoOffline.1\\CLSID", "")->text, "{A3071471-06BD-11D3-AD86-00E02935D8C8}");

  const std::string cache = "CLSID\\{A3071474-06BD-11D3-AD86-00E02935D8C8}";
  // The cache class has no Programmable key, unlike the offline class above; the same difference
  // is checked for later versions below.
  EXPECT_FALSE(s.key_exists(hkcr, cache + "\\Programmable"));
  EXPECT_EQ(s.get_value(hkcr, cache + "\\InprocServer32", "ThreadingModel")->text, "Both");
  EXPECT_EQ(s.get_value(hkcr, "CLSID\\{A3071473-06BD-11D3-AD86-00E02935D8C8}\\InprocServer32", "ThreadingModel")->text,
            "Apartment");

  // The classes of the older and later versions, named after their version; versions 3 and 5 to
  // 9 have no server here.
  const std::string v2_database = "CLSID\\{A30713D4-06BD-11D3-AD86-00E02935D8C8}";
  EXPECT_EQ(s.get_value(hkcr, v2_database, "")->text, "Telvo2Database Class");
  EXPECT_EQ(s.get_value(hkcr, v2_database + "\\ProgID", "")->text, "Telvo2.TelvoDatabase.1");
  EXPECT_TRUE(s.get_value(hkcr, v2_database + "\\InprocServer32", "")->text.ends_with("libtelvo3.so"));
  EXPECT_EQ(s.get_value(hkcr, "Telvo2.TelvoDatabase\\CurVer", "")->text, "Telvo2.TelvoDatabase.1");
  // Version 1 carries no number in its names: Telvo.TelvoOffline.1, where version 2 has Telvo2.
  // The final .1 belongs to the ProgID and does not follow the interface version.
  EXPECT_EQ(s.get_value(hkcr, "Telvo.TelvoOffline.1\\CLSID", "")->text, "{A3071334-06BD-11D3-AD86-00E02935D8C8}");
  EXPECT_EQ(s.get_value(hkcr, "CLSID\\{A3071336-06BD-11D3-AD86-00E02935D8C8}\\VersionIndependentProgID", "")->text,
            "Telvo.TelvoOnline");
  EXPECT_EQ(s.get_value(hkcr, "Telvo15.TelvoOffline.1\\CLSID", "")->text, "{A30714B7-06BD-11D3-AD86-00E02935D8C8}");
  EXPECT_EQ(s.get_value(hkcr, "CLSID\\{A30714A2-06BD-11D3-AD86-00E02935D8C8}\\ProgID", "")->text,
            "Telvo13.TelvoOnline.1");
  EXPECT_FALSE(s.key_exists(hkcr, "CLSID\\{A30714B8-06BD-11D3-AD86-00E02935D8C8}\\Programmable"));
  EXPECT_TRUE(s.key_exists(hkcr, "CLSID\\{A3071486-06BD-11D3-AD86-00E02935D8C8}\\Programmable"));
  EXPECT_EQ(s.get_value(hkcr, cache + "\\ProgID", "")->text, "Telvo10.TelvoCache.1");
  EXPECT_EQ(s.get_value(hkcr, "Telvo4.TelvoDatabase.1\\CLSID", "")->text, "{A3071400-06BD-11D3-AD86-00E02935D8C8}");
  // The ids are the offline classes of versions 3 and 9, so unserved versions are looked for both
  // by class id and by ProgID.
  for (const char* none : {"CLSID\\{A30713E3-06BD-11D3-AD86-00E02935D8C8}", "CLSID\\{A3071461-06BD-11D3-AD86-00E02935D8C8}",
                           "Telvo5.TelvoOffline.1", "Telvo9.TelvoDatabase.1"})
    EXPECT_FALSE(s.key_exists(hkcr, none)) << none;

  ASSERT_EQ(UnregisterServer(), S_OK);
  // Unregistering has to take away class ids, ProgIDs and the AppID alike, for version 10 and for
  // the other versions; a key left behind would lead clients to a class that is no longer
  // registered.
  EXPECT_FALSE(s.key_exists(hkcr, v2_database));
  EXPECT_FALSE(s.key_exists(hkcr, "Telvo2.TelvoDatabase.1"));
  EXPECT_FALSE(s.key_exists(hkcr, "Telvo15.TelvoOffline.1"));
  EXPECT_FALSE(s.key_exists(hkcr, "CLSID\\{A30714B6-06BD-11D3-AD86-00E02935D8C8}"));
  EXPECT_FALSE(s.key_exists(hkcr, offline));
  EXPECT_FALSE(s.key_exists(hkcr, "AppID\\{A3071471-06BD-11D3-AD86-00E02935D8C8}"));
  EXPECT_FALSE(s.key_exists(hkcr, "Telvo10.TelvoCache.1"));
}

// Clients of a release create that release's classes and ask for its interface: a class answers
// the chain up to its own version and no further; the classes of versions 3 and 5 to 9 have no
// server.
TEST_F(Classes, EveryInterfaceVersionsClassesAnswerThatVersion) {
  struct Row {
    const char *offline, *online, *database, *cache;
    bool served;
  };
  // The row at index 3 is version 4. The ids are written out rather than read from kTelvoClassIds,
  // so a wrong entry in that table is noticed. Versions 9 and 10 share the cache id A3071474, so
  // the cache of version 9 can be created although that version is not served; the loop tests
  // unserved versions by their offline and online classes.
  const Row rows[] = {
      {"A3071334", "A3071336", "A30713A0", "A3071368", true},  {"A30713D0", "A30713D1", "A30713D4", "A30713D3", true},
      {"A30713E3", "A30713E4", "A30713E0", "A30713E6", false}, {"A30713FC", "A30713FD", "A3071400", "A30713FE", true},
      {"A3071404", "A3071405", "A3071403", "A3071402", false}, {"A307143A", "A307143B", "A3071439", "A3071438", false},
      {"A3071441", "A3071442", "A307143F", "A3071444", false}, {"A3071449", "A307144A", "A307144D", "A307144C", false},
      {"A3071461", "A3071462", "A3071465", "A3071474", false}, {"A3071471", "A3071472", "A3071470", "A3071474", true},
      {"A3071486", "A3071487", "A3071485", "A3071489", true},  {"A3071499", "A307149A", "A3071498", "A307149C", true},
      {"A30714A3", "A30714A2", "A30714A5", "A30714A4", true},  {"A30714B0", "A30714AF", "A30714B2", "A30714B1", true},
      {"A30714B7", "A30714B6", "A30714B9", "A30714B8", true},
  };
  const IID* const chain[] = {&ITelvo::iid,   &ITelvo2::iid,  &ITelvo3::iid,  &ITelvo4::iid,  &ITelvo5::iid,
                              &ITelvo6::iid,  &ITelvo7::iid,  &ITelvo8::iid,  &ITelvo9::iid,  &ITelvo10::iid,
                              &ITelvo11::iid, &ITelvo12::iid, &ITelvo13::iid, &ITelvo14::iid, &ITelvo15::iid};
  auto id = [](const char* first) { return make_guid((std::string(first) + "-06BD-11D3-AD86-00E02935D8C8").c_str()); };
  // A version added to the table without a row here stops the build.
  static_assert(std::size(rows) == std::size(kTelvoClassIds));
  for (unsigned version = 1; version <= 15; ++version) {
    SCOPED_TRACE("interface version " + std::to_string(version));
    const Row& r = rows[version - 1];
    const TelvoClassIds& ids = kTelvoClassIds[version - 1];
    EXPECT_EQ(ids.offline, id(r.offline));
    EXPECT_EQ(ids.online, id(r.online));
    EXPECT_EQ(ids.database, id(r.database));
    EXPECT_EQ(ids.cache, id(r.cache));
    // Counting instead of searching also catches a version entered twice in kServedTelvoVersions.
    EXPECT_EQ(std::count(std::begin(kServedTelvoVersions), std::end(kServedTelvoVersions), version), r.served ? 1 : 0);

    ComPtr<IUnknown> offline, online, database, cache;
    const HRESULT made = CoCreateInstance(id(r.offline), nullptr, CLSCTX_ALL, *chain[version - 1], offline.put_void());
    if (!r.served) {
      EXPECT_TRUE(FAILED(made));
      // Asks for ITelvo, the first interface of the chain, so the failure is due to the class and
      // not to a version it lacks.
      EXPECT_TRUE(FAILED(CoCreateInstance(id(r.online), nullptr, CLSCTX_ALL, ITelvo::iid, online.put_void())));
      continue;
    }
    ASSERT_EQ(made, S_OK);
    EXPECT_TRUE(offline.as<ITelvoInit>());
    ASSERT_EQ(CoCreateInstance(id(r.online), nullptr, CLSCTX_ALL, *chain[version - 1], online.put_void()), S_OK);
    for (unsigned n = 1; n <= 15; ++n) {
      void* p = nullptr;
      // For version 4, ITelvo to ITelvo4 must answer and ITelvo5 to ITelvo15 be refused. ITelvo3
      // answers there too, although version 3 has no class of its own.
      const HRESULT expected = n <= version ? S_OK : E_NOINTERFACE;
      EXPECT_EQ(offline->QueryInterface(*chain[n - 1], &p), expected) << "ITelvo" << n;
      // Each successful query added a reference. Without this release the object would stay alive
      // and CanUnloadNow would keep answering S_FALSE in later tests.
      if (p) static_cast<IUnknown*>(p)->Release();
      p = nullptr;
      EXPECT_EQ(online->QueryInterface(*chain[n - 1], &p), expected) << "ITelvo" << n;
      if (p) static_cast<IUnknown*>(p)->Release();
    }
    ASSERT_EQ(CoCreateInstance(id(r.database), nullptr, CLSCTX_ALL, ITelvoDatabase::iid, database.put_void()), S_OK);
    EXPECT_TRUE(database.as<ITelvoInit>());
    ASSERT_EQ(CoCreateInstance(id(r.cache), nullptr, CLSCTX_ALL, ITelvoCache::iid, cache.put_void()), S_OK);
    void* p = nullptr;
    EXPECT_EQ(cache->QueryInterface(ITelvo::iid, &p), E_NOINTERFACE);
    EXPECT_EQ(database->QueryInterface(*chain[version - 1], &p), E_NOINTERFACE);
  }
}

// The small interfaces answer through their own vtables; what is not built yet says E_NOTIMPL.
TEST_F(Classes, SmallInterfacesAnswerThroughTheirVtables) {
  auto db = create<ITelvoDatabase>(CLSID_Telvo10Database);
  ASSERT_TRUE(db);
  vs_backupinfo_t* info = nullptr;
  // A file that is not there is an ordinary failure, and the out pointer stays null, so there is
  // nothing to free.
  EXPECT_EQ(db->ParseBackupIni(u"/nonexistent/backup.ini", &info), E_FAIL);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(db.as<ITelvoInit>()->SetDatabasePath(u"/tmp/db"), S_OK);

  auto rpc = create<ITelvoRpcInfo>(CLSID_Telvo10RpcInfo);
  ASSERT_TRUE(rpc);
  ULONG lo = 0, hi = 0;
  EXPECT_EQ(rpc->GetVersions(nullptr, &lo, &hi), E_POINTER);  // the probe itself: api/rpc tests

  auto cache = create<ITelvoCache2>(CLSID_Telvo10Cache);
  ASSERT_TRUE(cache);
  vs_id_t none{};
  vs_eginfo_t* eg = nullptr;
  vs_fpinfo_t* fp = nullptr;
  vs_xltginfo_t* xl = nullptr;
  vs_eginfo2_t* eg2 = nullptr;
  vs_rpportinfo_t* rp = nullptr;
  // Nothing was put into this cache, so each lookup answers S_FALSE. That is a success code: a
  // caller that tests with FAILED alone would take the miss for a hit and use a null pointer.
  EXPECT_EQ(cache->eginfo_get(none, &eg), S_FALSE);
  EXPECT_EQ(cache->fpinfo_get(none, &fp), S_FALSE);
  EXPECT_EQ(cache->xltginfo_get(none, &xl), S_FALSE);
  EXPECT_EQ(cache->eginfo2_get(none, &eg2), S_FALSE);
  EXPECT_EQ(cache->rpportinfo_get(none, &rp), S_FALSE);
  ComPtr<IEnumString> names;
  EXPECT_EQ(cache->GetTlnNameEnumerator(nullptr, names.put()), S_OK);
}

// A client of release 6.2 works through the version-15 classes: an offline session on a new
// database, its frames, and a backup restored into another folder that reads back the same.
class OlderClassesOffline : public OfflineTest {
 protected:
  using Frames = std::vector<std::pair<uint32_t, uint32_t>>;
  // Session and database objects both take their ids from this one entry, so backup and restore
  // run through the same release.
  const TelvoClassIds& v15 = kTelvoClassIds[14];

  // The path has to be set before OpenSession, which opens the database in that folder. If
  // creation fails, the empty pointer is returned and the caller's ASSERT ends the test.
  ComPtr<ITelvo15> open_v15(const std::string& dir) {
    ComPtr<ITelvo15> session;
    EXPECT_EQ(CoCreateInstance(v15.offline, nullptr, CLSCTX_ALL, ITelvo15::iid, session.put_void()), S_OK);
    if (!session) return session;
    EXPECT_EQ(session.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(dir).c_str()), S_OK);
    TELVOSESSION record{};
    record.uCountry = 49;
    record.uLanguage = 1;
    // Copies two characters without a terminator; the braces zeroed the record, so the rest of the
    // field ends the text.
    std::memcpy(record.szBaseNum, "10", 2);
    EXPECT_EQ(session->OpenSession(&record), S_OK);
    return session;
  }
  // Copies ranr and ratyp out of the list before freeing it, so results from two sessions can be
  // compared after both lists are gone. A null list gives an empty result.
  static Frames frames_of(ITelvo15* session) {
    Frames out;
    vs_rainfo2list_t* list = nullptr;
    EXPECT_EQ(session->rainfo2list_get(&list), S_OK);
    for (u_int i = 0; list && i < list->vs_rainfo2list_t_len; ++i)
      out.emplace_back(list->vs_rainfo2list_t_val[i].ranr, list->vs_rainfo2list_t_val[i].ratyp);
    free_copy_vs_rainfo2list_t(list);
    return out;
  }
  // CreateBackup reads from the folder set here and RestoreBackup writes into it, so one helper
  // serves both ends.
  ComPtr<ITelvoDatabase> database_v15(const std::string& dir) {
    ComPtr<ITelvoDatabase> db;
    EXPECT_EQ(CoCreateInstance(v15.database, nullptr, CLSCTX_ALL, ITelvoDatabase::iid, db.put_void()), S_OK);
    if (db) {
      EXPECT_EQ(db.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(dir).c_str()), S_OK);
    }
    return db;
  }
};

TEST_F(OlderClassesOffline, SessionBackupAndRestoreReadTheSameFrames) {
  const std::string source = base_ + "/source", unpacked = base_ + "/unpacked", restored = base_ + "/restored";
  // Outlives the block below, which closes and releases the session before the backup starts with
  // one of its own.
  Frames frames;
  {
    auto session = open_v15(source);
    ASSERT_TRUE(session);
    // ra_default2 only proposes a frame and ra_create2 makes it; both results belong to the caller
    // and are freed here.
    vs_rainfo2_t* proposal = nullptr;
    vs_rainfo2_t* made = nullptr;
    ASSERT_EQ(session->ra_default2(&proposal), S_OK);
    EXPECT_EQ(session->ra_create2(proposal, &made), S_OK);
    free_copy_vs_rainfo2_t(proposal);
    free_copy_vs_rainfo2_t(made);
    frames = frames_of(session.get());
    ASSERT_EQ(session->CloseSession(), S_OK);
  }
  // Two empty lists would compare equal, so the last comparison says something only if there were
  // frames to begin with.
  ASSERT_FALSE(frames.empty());

  fs::create_directories(unpacked);
  ASSERT_EQ(database_v15(source)->CreateBackup(utf8_to_utf16(unpacked).c_str(), 1, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(database_v15(restored)->RestoreBackup(utf8_to_utf16(unpacked).c_str()), S_OK);

  auto session = open_v15(restored);
  ASSERT_TRUE(session);
  EXPECT_EQ(frames_of(session.get()), frames);
  EXPECT_EQ(session->CloseSession(), S_OK);
}

}  // namespace
}  // namespace telvo_test
