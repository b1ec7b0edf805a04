// The telephone book through a fake server: the name and speed-dial searches five at a time with
// their end mark, the record that names an entry to clearing, and the access codes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "record_values.h"
#include "service.h"

namespace {

using namespace frvtools_test;
using namespace frvdirectory;

vs_tbeinfo_t Named(unsigned n) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000F;
  std::memcpy(e.tbeid.id, &n, 4);
  const std::string name = "N" + std::to_string(n);
  std::memcpy(e.tbename.tbename, name.data(), name.size());
  return e;
}
template <class Record>
unsigned IdOf(const Record& e) {
  unsigned n;
  std::memcpy(&n, e.tbeid.id, 4);
  return n;
}

class DirectoryServiceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    server = make_fake<FakeTelvo>();
    server->answer<&ITelvo::OpenSession>(S_OK);
    server->answer<&ITelvo5::OpenSession2>(S_OK);
    server->answer<&ITelvo::CloseSession>(S_OK);
    // The name search answers from `batches` in turn (none once they are used up).
    server->on<&ITelvo::tbesearchbyname>([this](vs_tbesearchbyname_arg_t* arg, vs_tbenamelist_t** out) {
      name_args.push_back(*arg);
      vs_tbenamelist_t list{};
      if (next < batches.size()) {
        const auto& batch = batches[next++];
        list.tbenamelistcount = static_cast<unsigned>(batch.size());
        std::copy(batch.begin(), batch.end(), list.tbeinfo);
      }
      *out = task_copy(list);
      return S_OK;
    });
    server->on<&ITelvo::tbesearchbykw>([this](vs_tbesearchbykw_arg_t* arg, vs_tbeinfolist_t** out) {
      kw_args.push_back(*arg);
      vs_tbeinfolist_t list{};
      if (kw_args.size() == 1) {
        list.tbeinfolistcount = 1;
        list.tbeinfo[0] = Named(100);
        std::memcpy(list.tbeinfo[0].tbekw.kw, "77", 2);
        list.tbeinfo[0].tbespecial = 1;
      }
      *out = task_copy(list);
      return S_OK;
    });
    system = make_online(6, 2);
    registration = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server->unknown());
  }
  void TearDown() override {
    registration.reset();
    server.reset();
    CoreTest::TearDown();
  }
  std::vector<unsigned> Read() {
    std::vector<unsigned> ids;
    ReadBook([&](const vs_tbeinfo_t& e) { ids.push_back(IdOf(e)); });
    return ids;
  }
  std::vector<vs_tbeinfo_t> Batch(unsigned from, unsigned count, bool last) {
    std::vector<vs_tbeinfo_t> b;
    for (unsigned i = 0; i < count; ++i) b.push_back(Named(from + i));
    if (last) b.back().tbespecial = 1;
    return b;
  }

  ComPtr<FakeTelvo> server;
  ComPtr<FakeSystem> system;
  std::unique_ptr<FakeClassRegistration> registration;
  std::vector<std::vector<vs_tbeinfo_t>> batches;
  size_t next = 0;
  std::vector<vs_tbesearchbyname_arg_t> name_args;
  std::vector<vs_tbesearchbykw_arg_t> kw_args;
};

TEST_F(DirectoryServiceTest, SearchesFiveAtATimeToTheEndMark) {
  batches = {Batch(1, 5, false), Batch(6, 5, false), Batch(11, 2, true)};
  EXPECT_EQ(Read(), (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100}));
  ASSERT_EQ(name_args.size(), 3u);
  EXPECT_EQ(name_args[0].tberetmask, 0x16FFu);
  EXPECT_EQ(name_args[0].tbecount, 5u);
  EXPECT_EQ(name_args[0].tbemask, 0x004Fu);
  EXPECT_EQ(name_args[0].tbetype, VS_TBETYPE_ALL);
  EXPECT_EQ(IdOf(name_args[0]), 0u);
  EXPECT_EQ(IdOf(name_args[2]), 10u);  // on from the last entry received
  EXPECT_STREQ(name_args[2].tbename.tbename, "N10");
  ASSERT_EQ(kw_args.size(), 1u);
  EXPECT_EQ(kw_args[0].tbemask, 0u);

  // Without the mark the search goes on until an answer is empty.
  batches = {Batch(1, 5, false), Batch(6, 5, false), Batch(11, 2, false)};
  next = 0;
  name_args.clear();
  kw_args.clear();
  EXPECT_EQ(Read().size(), 13u);
  EXPECT_EQ(name_args.size(), 4u);
}

TEST_F(DirectoryServiceTest, AServerAnsweringTheSameEntriesAgainEndsTheSearch) {
  batches.assign(50, Batch(1, 5, false));
  EXPECT_EQ(Read().size(), 11u);  // the first batch, its repetition, and the speed-dial entry
  EXPECT_EQ(name_args.size(), 2u);
}

TEST_F(DirectoryServiceTest, AFailedSearchIsThrown) {
  server->answer<&ITelvo::tbesearchbyname>(E_FAIL);
  EXPECT_THROW(Read(), platform::com::ComError);
}

TEST_F(DirectoryServiceTest, AccessCodesOfDialingSeizureCodes) {
  server->on<&ITelvo::bndlidlist_get>([](vs_xltgtyp_t, vs_bndlidlist_t** out) {
    auto* list = task_copy(vs_bndlidlist_t{});
    list->vs_bndlidlist_t_len = 1;
    list->vs_bndlidlist_t_val = static_cast<vs_id_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_id_t)));
    list->vs_bndlidlist_t_val[0] = Named(7).tbeid;
    *out = list;
    return S_OK;
  });
  server->on<&ITelvo::bndlinfo_get>([](vs_id_t, vs_bndlinfo_t** out) { return *out = task_copy(vs_bndlinfo_t{}), S_OK; });
  server->on<&ITelvo::belkzinfolist_get>([](vs_id_t id, vs_belkzinfolist_t** out) {
    auto* list = task_copy(vs_belkzinfolist_t{});
    list->vs_belkzinfolist_t_len = 3;
    auto* codes = static_cast<vs_belkzinfo_t*>(platform::com::CoTaskMemAlloc(3 * sizeof(vs_belkzinfo_t)));
    std::memset(static_cast<void*>(codes), 0, 3 * sizeof(vs_belkzinfo_t));
    codes[0].bndlid = id;
    std::memcpy(codes[0].belkz.tlnrnr, "0", 1);
    codes[0].wahlbewmask = 1;
    codes[1].bndlid = id;
    std::memcpy(codes[1].belkz.tlnrnr, "81", 2);  // does not dial out
    codes[1].wahlbewmask = 2;
    std::memcpy(codes[2].belkz.tlnrnr, "82", 2);  // another trunk group's
    codes[2].wahlbewmask = 1;
    list->vs_belkzinfolist_t_val = codes;
    *out = list;
    return S_OK;
  });
  server->on<&ITelvo::bndlinfo_default>([](vs_xltgtyp_t type, vs_bndlinfo_t** out) {
    vs_bndlinfo_t d{};
    if (type == VS_XLTGTYP_S2MAS) {
      d.anzbelkz = 1;
      std::memcpy(d.arrbelkz[0].tlnrnr, "0000", 4);  // four characters, no terminator
    }
    return *out = task_copy(d), S_OK;
  });
  const AccessCodes codes = ReadAccessCodes();
  EXPECT_EQ(codes.codes, std::vector<std::string>{"0"});
  EXPECT_EQ(codes.default_code, "0000");
}

TEST(DirectoryDeleteKey, NamesTheEntryByItsKind) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x16FF;
  std::memcpy(e.tbedialnr.tbedialnr, "123", 3);
  std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
  std::memcpy(e.tbename.tbename, "Name", 4);
  struct Case {
    vs_tbetype_t type;
    const char* kw;
    unsigned mask;
  } cases[] = {{VS_TBETYPE_INTERN, "5", 0x000A}, {VS_TBETYPE_TEXT, "", 0x000A}, {VS_TBETYPE_EXTERN, "5", 0x0022},
               {VS_TBETYPE_EXTERN, "", 0x008A},  {VS_TBETYPE_OTHER, "", 0x008A}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    e.tbetype = c.type;
    std::memset(e.tbekw.kw, 0, 7);
    std::memcpy(e.tbekw.kw, c.kw, std::strlen(c.kw));
    const vs_tbeinfo_t key = DeleteKeyOf(e);
    EXPECT_EQ(key.tbemask, c.mask);
    EXPECT_EQ(key.tbetype, c.type);
    EXPECT_EQ(key.tbename.tbename[0], 0);  // only the named fields
    EXPECT_EQ(std::string(key.tbedialnr.tbedialnr), (c.mask & 0x0008) ? "123" : "");
    EXPECT_EQ(std::string(key.tbebelkz.tlnrnr, strnlen(key.tbebelkz.tlnrnr, 4)), c.mask == 0x008A ? "0" : "");
  }
}

}  // namespace
