// The interface records over a FakeTelvo of each record generation: what each version's server
// receives, what callers get back, and a server lacking the interface of its version.
#include <gtest/gtest.h>

#include <cstring>

#include "frvtools/testing/fake_telvo.h"
#include "ifpar.h"

namespace {

using namespace frvtools::testing;
using frvifpar::Record;
namespace com = platform::com;

template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}

TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

// The leading fields of a record of any generation.
template <class R>
auto& head(R& r) {
  if constexpr (requires { r.ifpar3; }) return r.ifpar3;
  else return r;
}

// What a server received: the size of the record type of the method called and its bytes.
struct Received {
  std::string method;
  size_t size = 0;
  Record bytes{};
};

// A fake of one version answering the six operations of every generation from `stored`,
// recording what it receives.
struct Server {
  explicit Server(int version) : fake(make_fake<FakeTelvo>(answers_of(version))) {
    script<&ITelvo::ifparlist_get, &ITelvo::ifpar_get, &ITelvo::ifpar_set, &ITelvo::ifpar_create,
           &ITelvo::ifpar_delete, &ITelvo::ifpar_default, vs_ifpar_t, vs_ifparlist_t>();
    script<&ITelvo2::ifparlist2_get, &ITelvo2::ifpar2_get, &ITelvo2::ifpar2_set, &ITelvo2::ifpar2_create,
           &ITelvo2::ifpar2_delete, &ITelvo2::ifpar2_default, vs_ifpar2_t, vs_ifparlist2_t>();
    script<&ITelvo3::ifparlist3_get, &ITelvo3::ifpar3_get, &ITelvo3::ifpar3_set, &ITelvo3::ifpar3_create,
           &ITelvo3::ifpar3_delete, &ITelvo3::ifpar3_default, vs_ifpar3_t, vs_ifparlist3_t>();
    script<&ITelvo13::ifparlist4_get, &ITelvo13::ifpar4_get, &ITelvo13::ifpar4_set, &ITelvo13::ifpar4_create,
           &ITelvo13::ifpar4_delete, &ITelvo13::ifpar4_default, vs_ifpar4_t, vs_ifparlist4_t>();
  }
  ITelvo* telvo() { return static_cast<ITelvo*>(fake->unknown()); }

  template <auto List, auto Get, auto Set, auto Create, auto Delete, auto Default, class R, class L>
  void script() {
    auto keep = [this](const char* method, const R* in) {
      received.push_back({method, sizeof *in, frvifpar::Widen(in, sizeof *in)});
    };
    // A stored record in this layout: its own bytes, everything later left out.
    auto answer = [this]() {
      R r;
      std::memcpy(static_cast<void*>(&r), &stored, sizeof r);
      return r;
    };
    fake->on<List>([this, answer](L** out) {
      auto* list = task_copy(L{});
      auto& [count, items] = *list;
      count = 2;
      items = static_cast<R*>(com::CoTaskMemAlloc(2 * sizeof(R)));
      items[0] = answer();
      items[1] = answer();
      head(items[1]).ifid = stored.ifpar3.ifid + 1;
      *out = list;
      return S_OK;
    });
    fake->on<Get>([keep, answer](R* in, R** out) {
      keep("get", in);
      *out = task_copy(answer());
      return S_OK;
    });
    fake->on<Set>([keep](R* in, vs_bool_t** out) {
      keep("set", in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    fake->on<Create>([keep, answer](R* in, R** out) {
      keep("create", in);
      R r = answer();
      head(r).ifid = 7;
      *out = task_copy(r);
      return S_OK;
    });
    fake->on<Delete>([keep](R* in, vs_bool_t** out) {
      keep("delete", in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    fake->on<Default>([keep, answer](R* in, R** out) {
      keep("default", in);
      R r = answer();
      head(r).art = head(*in).art;
      head(r).typ = head(*in).typ;
      *out = task_copy(r);
      return S_OK;
    });
  }

  com::ComPtr<FakeTelvo> fake;
  Record stored{};
  std::vector<Received> received;
};

// A record with every byte set, so that a prefix shows where it ends.
Record Full() {
  Record r;
  std::memset(static_cast<void*>(&r), 0x5a, sizeof r);
  r.ifpar3.ifid = 3;
  r.ifpar3.applikationen = 0x1201;
  std::memcpy(r.ifname.ifname, "frame one", 10);
  return r;
}

bool ZeroFrom(const Record& r, size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  for (size_t i = from; i < sizeof r; ++i)
    if (p[i] != 0) return false;
  return true;
}

struct VersionCase {
  int version;
  size_t size;
  const char* list;
};
const VersionCase kVersions[] = {
    {1, 132, "ifparlist_get"}, {2, 140, "ifparlist2_get"}, {5, 180, "ifparlist3_get"}, {13, 244, "ifparlist4_get"}};

TEST(InterfaceRecords, EachVersionReceivesItsPrefixAndAnswersAreWidened) {
  for (const VersionCase& c : kVersions) {
    SCOPED_TRACE(c.version);
    Server server(c.version);
    server.stored = Full();
    EXPECT_EQ(frvifpar::RecordSize(c.version), c.size);

    const Record record = Full();
    frvifpar::Set(server.telvo(), c.version, record);
    const Record got = frvifpar::Get(server.telvo(), c.version, record);
    const Record made = frvifpar::Create(server.telvo(), c.version, record);
    ASSERT_EQ(server.received.size(), 3u);
    for (const Received& r : server.received) {
      EXPECT_EQ(r.size, c.size) << r.method;
      EXPECT_EQ(std::memcmp(&r.bytes, &record, c.size), 0) << r.method << ": the prefix is the caller's record";
    }
    // What an older server answers ends where its layout ends.
    EXPECT_TRUE(ZeroFrom(got, c.size));
    EXPECT_EQ(std::memcmp(&got, &server.stored, c.size), 0);
    EXPECT_EQ(made.ifpar3.ifid, 7u);
    EXPECT_TRUE(ZeroFrom(made, c.size));

    const std::vector<Record> list = frvifpar::List(server.telvo(), c.version);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].ifpar3.ifid, 4u);
    EXPECT_TRUE(ZeroFrom(list[0], c.size));
    EXPECT_EQ(server.fake->count(c.list), 1u);
    EXPECT_EQ(server.fake->calls().size(), 4u) << "one call per operation, on the version's interface only";
  }
}

TEST(InterfaceRecords, ANewestCreateCarriesTheNameAtOffset180) {
  Server server(13);
  Record record{};
  record.ifpar3.ifid = 0;
  record.ifpar3.typ = VS_IFTYP_V24_1;
  std::memcpy(record.ifname.ifname, "Printer hall", 12);
  frvifpar::Create(server.telvo(), 13, record);
  ASSERT_EQ(server.received.size(), 1u);
  const auto* bytes = reinterpret_cast<const char*>(&server.received[0].bytes);
  EXPECT_EQ(std::string(bytes + 180, 12), "Printer hall");
}

TEST(InterfaceRecords, DeleteCarriesOnlyTheNumberAndThePurposes) {
  for (const VersionCase& c : kVersions) {
    SCOPED_TRACE(c.version);
    Server server(c.version);
    frvifpar::Delete(server.telvo(), c.version, 9, frvifpar::kPurposeCharges);
    ASSERT_EQ(server.received.size(), 1u);
    const Received& r = server.received[0];
    EXPECT_EQ(r.size, c.size);
    Record expected{};
    expected.ifpar3.ifid = 9;
    expected.ifpar3.applikationen = 0x1001;
    EXPECT_EQ(std::memcmp(&r.bytes, &expected, sizeof expected), 0);
  }
}

TEST(InterfaceRecords, DefaultsAreAskedForTheKindAndType) {
  Server server(5);
  server.stored.ifpar3.baudrate = static_cast<vs_baudrate_t>(4);
  const Record r = frvifpar::Default(server.telvo(), 5, VS_IFART_DRUCKER, VS_IFTYP_V24_2);
  ASSERT_EQ(server.received.size(), 1u);
  Record expected{};
  expected.ifpar3.art = VS_IFART_DRUCKER;
  expected.ifpar3.typ = VS_IFTYP_V24_2;
  EXPECT_EQ(std::memcmp(&server.received[0].bytes, &expected, sizeof expected), 0);
  EXPECT_EQ(r.ifpar3.baudrate, 4);
  EXPECT_EQ(r.ifpar3.typ, VS_IFTYP_V24_2);
}

// A version 0 report takes the newest road; a server that does not answer that interface
// gives E_NOINTERFACE and is never called.
TEST(InterfaceRecords, AMissingInterfaceIsAnErrorNotACall) {
  for (int version : {0, 13, 3}) {
    SCOPED_TRACE(version);
    Server server(version == 3 ? 2 : 10);
    try {
      frvifpar::List(server.telvo(), version);
      ADD_FAILURE() << "no error";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.error(), com::E_NOINTERFACE);
    }
    EXPECT_TRUE(server.fake->calls().empty());
  }
}

TEST(InterfaceRecords, FixedFieldsAreReadBounded) {
  Record r;
  std::memset(static_cast<void*>(&r), 'x', sizeof r);
  std::memcpy(r.ifpar3.egrnr.tlnrnr, "1234", 4);
  std::memcpy(r.ifpar3.egname.tlnname, "Reception desk 1", 16);
  EXPECT_EQ(frvifpar::CallNumber(r), "1234");
  EXPECT_EQ(frvifpar::TerminalName(r), "Reception desk 1");
  EXPECT_EQ(frvifpar::IpAddress(r).size(), 16u);
  frvifpar::SetCallNumber(r, "123456");
  EXPECT_EQ(frvifpar::CallNumber(r), "1234");
  frvifpar::SetCallNumber(r, "12");
  EXPECT_EQ(std::string(r.ifpar3.egrnr.tlnrnr, 4), std::string("12\0\0", 4));
}

}  // namespace
