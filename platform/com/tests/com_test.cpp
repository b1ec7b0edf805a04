/*
 * Tests the COM runtime and the registry stream with a small class, Local, registered in this
 * process and a second class loaded from a shared module. The ComTest fixture resets the runtime
 * and installs a new in-memory registry before each test, so no test sees registry entries of
 * another. One module counter is shared by all of them, so a check that the module can unload
 * holds only when earlier objects and locks are gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/com/runtime.h"
#include "platform/com/test_support.h"
#include "platform/registry/registry.h"
#include "test_module_iface.h"

using namespace platform::com;
using namespace comtest;
namespace reg = platform::registry;

namespace {

ModuleCounter g_module;

// A class of "our own module": aggregatable like the service classes.
class Local final : public ComObject<Local, ICounter2, ISupportErrorInfo> {
 public:
  Local() { g_module.object_created(); }
  ~Local() override { g_module.object_destroyed(); }
  HRESULT query(REFIID riid, void** ppv) {
    // ICounter comes first and thus doubles as the object's IUnknown. Its pointer equals that of
    // ICounter2, which the identity checks below rely on.
    return qi_lookup({qi_entry<ICounter>(this), qi_entry<ICounter2>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT Answer(int* out) override {
    *out = 7;
    return S_OK;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == ICounter::iid ? S_OK : S_FALSE; }
};

constexpr CLSID kLocalClass = make_guid("5E1D0100-0000-4000-8000-0000000000AA");
// Has static storage because register_classes keeps pointers to these entries. The lambda passes
// outer on, which the aggregation test needs.
const ClassInfo kLocalClasses[] = {
    {kLocalClass, "ComTest.Local.1", "ComTest.Local", "Local Class", "Apartment",
     [](IUnknown* outer, REFIID riid, void** ppv) { return Local::create_instance(outer, riid, ppv); }, &g_module},
};

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::com::testing::reset_com_state();
    reg::set_store(reg::make_memory_store());
    // Repeating this for each test is harmless: the same keys are overwritten with the same
    // pointers, since reset_com_state does not remove classes.
    register_classes(kLocalClasses, 1);
  }
  void TearDown() override { platform::com::testing::reset_com_state(); }
};

TEST(Guid, ParsesAndPrintsTheRegistryForm) {
  constexpr GUID g = make_guid("{A3071471-06BD-11D3-AD86-00E02935D8C8}");
  EXPECT_EQ(g.Data1, 0xA3071471u);
  EXPECT_EQ(g.Data4[7], 0xC8);
  EXPECT_EQ(guid_to_string(g), "{A3071471-06BD-11D3-AD86-00E02935D8C8}");
  EXPECT_EQ(guid_to_lower_string(g), "{a3071471-06bd-11d3-ad86-00e02935d8c8}");
  // In order: empty, last group one digit short, 'x' in place of a hyphen, 'G' as a digit, and a
  // missing closing brace.
  for (const char* bad : {"", "{A3071471-06BD-11D3-AD86-00E02935D8C}", "A3071471x06BD-11D3-AD86-00E02935D8C8",
                          "{A3071471-06BD-11D3-AD86-00E02935D8CG}", "{A3071471-06BD-11D3-AD86-00E02935D8C8"})
    EXPECT_FALSE(parse_guid(bad)) << bad;
  CLSID c;
  EXPECT_EQ(CLSIDFromString(u"{a3071471-06bd-11d3-ad86-00e02935d8c8}", &c), S_OK);
  EXPECT_EQ(c, g);
  // A valid GUID, but without braces it has 36 characters, so CLSIDFromString refuses it by
  // length.
  EXPECT_EQ(CLSIDFromString(u"A3071471-06BD-11D3-AD86-00E02935D8C8", &c), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"NotAClsid", &c), CO_E_CLASSSTRING);
}

TEST(Text, Utf16ConversionKeepsEveryCharacter) {
  // Characters of one, two, three and four UTF-8 bytes; the last needs a surrogate pair in UTF-16.
  std::string s = "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(utf8_to_utf16(s), u"a\u00e4\u20ac\U0001F600");
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(s)), s);
  EXPECT_EQ(utf8_to_utf16("x\xff"), u"x\uFFFD");
  // A sequence cut short gives one replacement character for each of its two bytes.
  EXPECT_EQ(utf8_to_utf16("\xe2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(cp1252_to_utf8("B\xfcndel \x80 \x9f"), "B\xc3\xbcndel \xe2\x82\xac \xc5\xb8");
}

TEST_F(ComTest, QueryInterfaceAnswersFromTheTableAndSharesThePointerOfTheChain) {
  ComPtr<ICounter2> obj;
  ASSERT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_ALL, ICounter2::iid, obj.put_void()), S_OK);
  ComPtr<ICounter> base = obj.as<ICounter>();
  ASSERT_TRUE(base);
  EXPECT_EQ(static_cast<void*>(base.get()), static_cast<void*>(obj.get()));
  ComPtr<IUnknown> unk = obj.as<IUnknown>();
  EXPECT_EQ(static_cast<void*>(unk.get()), static_cast<void*>(base.get()));  // IUnknown = first row
  // Starts as a non-null value so that the check below proves the failed query cleared it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(obj->QueryInterface(IEnumString::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(obj->QueryInterface(ICounter::iid, nullptr), E_POINTER);
  EXPECT_EQ(obj.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(ICounter2::iid), S_FALSE);
}

TEST_F(ComTest, ReferencesAreCountedAtomicallyAndTheModuleKnowsItsObjects) {
  ComPtr<ICounter> obj;
  ASSERT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, obj.put_void()), S_OK);
  EXPECT_FALSE(g_module.can_unload());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        obj->AddRef();
        obj->Release();
      }
    });
  for (auto& t : threads) t.join();
  // The 4 times 10000 pairs balance out, so obj holds the single reference left and AddRef must
  // return exactly 2. A lost update in the threads would shift this number.
  EXPECT_EQ(obj->AddRef(), 2u);
  EXPECT_EQ(obj->Release(), 1u);
  obj.reset();
  EXPECT_TRUE(g_module.can_unload());

  ComPtr<IClassFactory> cf;
  ASSERT_EQ(CoGetClassObject(kLocalClass, CLSCTX_ALL, IClassFactory::iid, cf.put_void()), S_OK);
  // The lock is counted in the module, not in the factory: it outlasts cf.reset(), and a second
  // factory can undo it.
  cf->LockServer(1);
  cf.reset();
  EXPECT_FALSE(g_module.can_unload());
  ASSERT_EQ(CoGetClassObject(kLocalClass, CLSCTX_ALL, IClassFactory::iid, cf.put_void()), S_OK);
  cf->LockServer(0);
  cf.reset();
  EXPECT_TRUE(g_module.can_unload());
}

// An outer object that owns an aggregated inner object.
class Outer final : public ComObject<Outer, IEnumString> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    // Hands the request to the inner object, so inner must be set before anyone asks for ICounter.
    if (riid == ICounter::iid) return inner->QueryInterface(riid, ppv);
    return qi_lookup({qi_entry<IEnumString>(this)}, riid, ppv);
  }
  HRESULT Next(ULONG, WCHAR**, ULONG*) override { return S_FALSE; }
  HRESULT Skip(ULONG) override { return S_FALSE; }
  HRESULT Reset() override { return S_OK; }
  HRESULT Clone(IEnumString**) override { return E_NOTIMPL; }
  void final_release() { inner.reset(); }
  ComPtr<IUnknown> inner;
};

TEST_F(ComTest, AggregationAllowsOnlyIUnknownAndDelegatesToTheOuterObject) {
  ComPtr<IEnumString> outer;
  ASSERT_EQ(Outer::create_instance(nullptr, IEnumString::iid, outer.put_void()), S_OK);
  Outer* o = static_cast<Outer*>(outer.get());
  void* p = nullptr;
  // An aggregated object may be created only as IUnknown, because the outer object needs the inner
  // one's own IUnknown to control its lifetime.
  EXPECT_EQ(CoCreateInstance(kLocalClass, outer.get(), CLSCTX_ALL, ICounter::iid, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(CoCreateInstance(kLocalClass, outer.get(), CLSCTX_ALL, IUnknown::iid, o->inner.put_void()), S_OK);

  ComPtr<ICounter> counter = outer.as<ICounter>();  // through the outer object
  ASSERT_TRUE(counter);
  int v = 0;
  counter->Answer(&v);
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(counter.as<IEnumString>());  // the inner interface's QI reaches the outer object
  // This reference counts on the outer object, so it has to go first; otherwise outer.reset()
  // would not be the last release.
  counter.reset();
  outer.reset();
  EXPECT_TRUE(g_module.can_unload());  // the inner object went with the outer one
}

TEST_F(ComTest, ClassesUnknownToTheProcessAreLoadedFromTheModuleTheRegistryNames) {
  // The folder of the test module has to be the module directory, because resolve_module_path
  // refuses files outside it.
  const std::string module_dir = std::string(COM_TEST_MODULE_PATH).substr(0, std::string(COM_TEST_MODULE_PATH).rfind('/'));
  ::setenv("OSTIVA_MODULE_DIR", module_dir.c_str(), 1);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(kModuleClass, nullptr, CLSCTX_ALL, ICounter::iid, &p), REGDB_E_CLASSNOTREG);
  const std::string key = "CLSID\\" + guid_to_string(kModuleClass);
  reg::store().set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", reg::Value::string("/nonexistent/x.so"));
  // The registry names a file that does not exist and the loaded tables do not know the class, so
  // the module's error comes through instead of REGDB_E_CLASSNOTREG.
  EXPECT_EQ(CoCreateInstance(kModuleClass, nullptr, CLSCTX_ALL, ICounter::iid, &p), CO_E_DLLNOTFOUND);

  reg::store().set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", reg::Value::string(COM_TEST_MODULE_PATH));
  reg::store().set_value(reg::Hive::ClassesRoot, key + "\\ProgID", "", reg::Value::string("ComTest.Module.1"));
  reg::store().set_value(reg::Hive::ClassesRoot, "ComTest.Module.1\\CLSID", "", reg::Value::string(guid_to_string(kModuleClass)));
  ComPtr<ICounter> obj;
  ASSERT_EQ(CoCreateInstance(kModuleClass, nullptr, CLSCTX_ALL, ICounter::iid, obj.put_void()), S_OK);
  int v = 0;
  obj->Answer(&v);
  EXPECT_EQ(v, 42);

  std::string progid;
  // This name comes from the registry, the one for kLocalClass below from the loaded table, so
  // both sources are covered.
  EXPECT_EQ(ProgIDFromCLSID(kModuleClass, &progid), S_OK);
  EXPECT_EQ(progid, "ComTest.Module.1");
  EXPECT_EQ(ProgIDFromCLSID(kLocalClass, &progid), S_OK);
  EXPECT_EQ(progid, "ComTest.Local.1");
  CLSID c;
  EXPECT_EQ(CLSIDFromProgID("ComTest.Module.1", &c), S_OK);
  EXPECT_EQ(c, kModuleClass);
  EXPECT_EQ(CLSIDFromProgID("ComTest.Local", &c), S_OK);
  EXPECT_EQ(c, kLocalClass);
  EXPECT_EQ(CLSIDFromProgID("Nobody.Here", &c), REGDB_E_CLASSNOTREG);
}

TEST_F(ComTest, ErrorObjectsBelongToTheirThreadAndAreTakenOnce) {
  ComPtr<ICreateErrorInfo> cei;
  ASSERT_EQ(CreateErrorInfo(cei.put()), S_OK);
  cei->SetGUID(ICounter::iid);
  cei->SetSource(u"ComTest.Local.1");
  cei->SetDescription(u"broken");
  // The temporary ComPtr dies at the end of this statement; the object lives on because
  // SetErrorInfo takes a reference of its own.
  SetErrorInfo(0, cei.as<IErrorInfo>().get());

  // A new thread has its own empty slot, so the error set above is invisible there and remains for
  // the main thread.
  std::thread([] {
    ComPtr<IErrorInfo> none;
    EXPECT_EQ(GetErrorInfo(0, none.put()), S_FALSE);
  }).join();

  ComPtr<IErrorInfo> ei;
  ASSERT_EQ(GetErrorInfo(0, ei.put()), S_OK);
  GUID g;
  std::u16string src, desc;
  ei->GetGUID(&g);
  ei->GetSource(&src);
  ei->GetDescription(&desc);
  EXPECT_EQ(g, ICounter::iid);
  EXPECT_EQ(src, u"ComTest.Local.1");
  EXPECT_EQ(desc, u"broken");
  ComPtr<IErrorInfo> again;
  EXPECT_EQ(GetErrorInfo(0, again.put()), S_FALSE);
}

TEST_F(ComTest, TaskMemoryNeverReturnsNullForZeroBytesAndFailuresCanBeInjected) {
  void* p = CoTaskMemAlloc(0);
  EXPECT_NE(p, nullptr);
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
  platform::com::testing::fail_next_task_allocs(1);
  EXPECT_EQ(CoTaskMemAlloc(16), nullptr);
  p = CoTaskMemAlloc(16);
  EXPECT_NE(p, nullptr);
  CoTaskMemFree(p);
}

TEST_F(ComTest, EnumStringHandsOutCopiesInTaskMemory) {
  ComPtr<IEnumString> e;
  ASSERT_EQ(CreateEnumString({u"eins", u"zwei", u"drei"}, e.put()), S_OK);
  WCHAR* s[4] = {};
  ULONG n = 0;
  EXPECT_EQ(e->Next(2, s, &n), S_OK);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(std::u16string(s[1]), u"zwei");
  for (ULONG i = 0; i < n; ++i) CoTaskMemFree(s[i]);

  ComPtr<IEnumString> c;
  // Two strings are consumed, so the clone starts at position 2, and reading from e afterwards
  // must not move it.
  ASSERT_EQ(e->Clone(c.put()), S_OK);
  EXPECT_EQ(e->Next(4, s, &n), S_FALSE);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(std::u16string(s[0]), u"drei");
  CoTaskMemFree(s[0]);
  EXPECT_EQ(c->Next(1, s, nullptr), S_OK);  // the clone kept its own position
  EXPECT_EQ(std::u16string(s[0]), u"drei");
  CoTaskMemFree(s[0]);
  // Nothing is left to skip here. After Reset all three strings are, so Skip(3) succeeds in full.
  EXPECT_EQ(e->Skip(1), S_FALSE);
  e->Reset();
  EXPECT_EQ(e->Skip(3), S_OK);
  EXPECT_EQ(e->Next(2, s, nullptr), E_POINTER);

  e->Reset();
  platform::com::testing::fail_next_task_allocs(1);
  // The first copy fails, so the position stays at 0 and the retry below still gets "eins".
  EXPECT_EQ(e->Next(1, s, &n), E_OUTOFMEMORY);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(e->Next(1, s, &n), S_OK);  // nothing was lost
  EXPECT_EQ(std::u16string(s[0]), u"eins");
  CoTaskMemFree(s[0]);
}

TEST(ComErrorTest, CheckThrowsOnFailureOnly) {
  // S_FALSE is a success code, so check returns it instead of throwing.
  EXPECT_EQ(check(S_FALSE), S_FALSE);
  try {
    check(E_NOINTERFACE);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), E_NOINTERFACE);
  }
}

}  // namespace

#include "platform/com/stream.h"

namespace {

TEST_F(ComTest, RegistryStreamReadsTheBinaryValueAndStoresItWhenReleased) {
  const std::string streams = std::string(reg::kRoot) + "\\TELVO\\Streams";
  ComPtr<IStream> s;
  EXPECT_EQ(OpenRegistryStream(reg::Hive::CurrentUser, streams, "Cache", "tlnname", StreamMode::Read, s.put()), E_FAIL);

  ASSERT_EQ(OpenRegistryStream(reg::Hive::CurrentUser, streams, "Cache", "tlnname", StreamMode::Write, s.put()), S_OK);
  // SetSize leaves the position at 0, so the 8 header bytes overwrite the reserved space and the
  // 16 bytes of the name extend the stream to 24.
  ASSERT_EQ(s->SetSize(8), S_OK);
  uint32_t head[2] = {1, 16};
  ULONG done = 0;
  ASSERT_EQ(s->Write(head, sizeof head, &done), S_OK);
  EXPECT_EQ(done, 8u);
  ASSERT_EQ(s->Write("Anna Muster     ", 16, nullptr), S_OK);
  EXPECT_FALSE(reg::store().get_value(reg::Hive::CurrentUser, streams + "\\Cache", "tlnname"));  // not yet
  s.reset();
  auto v = reg::store().get_value(reg::Hive::CurrentUser, streams + "\\Cache", "tlnname");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, reg::ValueType::Binary);
  EXPECT_EQ(v->bytes.size(), 24u);

  ASSERT_EQ(OpenRegistryStream(reg::Hive::CurrentUser, streams, "Cache", "tlnname", StreamMode::Read, s.put()), S_OK);
  uint64_t size = 0, pos = 0;
  s->Stat(&size);
  EXPECT_EQ(size, 24u);
  // One zero byte more than is read, so the text ends with a terminator for EXPECT_STREQ.
  char name[17] = {};
  s->Seek(8, STREAM_SEEK_SET, &pos);
  ASSERT_EQ(s->Read(name, 16, &done), S_OK);
  EXPECT_STREQ(name, "Anna Muster     ");
  EXPECT_EQ(s->Read(name, 16, &done), S_OK);  // at the end: nothing more
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(s->Write("x", 1, &done), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
}

}  // namespace
