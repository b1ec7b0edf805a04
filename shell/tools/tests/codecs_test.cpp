// Codec names from the telephone system, kept per system, with the built-in names as fall-back.
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/codecs.h"
#include "frvtools/server_choice.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace com = platform::com;

struct Codec {
  int32_t value;
  std::string name;  // up to 32 bytes, not terminated at 32
};

// A server that answers ITelvo13 and lists `codecs` in batches of at most two.
ComPtr<FakeTelvo> codec_server(std::vector<Codec> codecs) {
  auto server = make_fake<FakeTelvo>(TelvoAnswers{10, true, false, false});
  server->answer<&ITelvo13::OpenSession3>(com::S_OK);
  server->answer<&ITelvo::CloseSession>(com::S_OK);
  server->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) {
    auto* c = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
    c->cookie.cookie_len = 1;
    c->cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    c->cookie.cookie_val[0] = 0;
    *out = c;
    return com::S_OK;
  });
  server->on<&ITelvo13::codecsearch_next>([codecs](vs_cookie_t* cursor, unsigned max, vs_codecsearchinfo_t** out) {
    EXPECT_EQ(max, 20u);
    const size_t from = static_cast<unsigned char>(cursor->cookie.cookie_val[0]);
    const size_t n = std::min<size_t>(2, codecs.size() - from);
    auto* info = static_cast<vs_codecsearchinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecsearchinfo_t)));
    info->cookie.cookie.cookie_len = 1;
    info->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
    info->cookie.cookie.cookie_val[0] = static_cast<char>(from + n);
    auto& list = info->codecdefinfolist;
    list.vs_codecdefinfolist_t_len = static_cast<uint32_t>(n);
    list.vs_codecdefinfolist_t_val = static_cast<vs_codecdefinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecdefinfo_t) * 2));
    std::memset(list.vs_codecdefinfolist_t_val, 0, sizeof(vs_codecdefinfo_t) * 2);
    for (size_t i = 0; i < n; ++i) {
      list.vs_codecdefinfolist_t_val[i].codec = static_cast<vs_voipcodec_t>(codecs[from + i].value);
      std::memcpy(list.vs_codecdefinfolist_t_val[i].name, codecs[from + i].name.data(), codecs[from + i].name.size());
    }
    *out = info;
    return com::S_OK;
  });
  server->answer<&ITelvo13::codecsearch_end>(com::S_OK);
  return server;
}

// The server the class registry hands out for the current system's interface version.
ComPtr<FakeTelvo> g_server;
HRESULT create_server(com::IUnknown*, com::REFIID riid, void** ppv) {
  return g_server ? g_server->QueryInterface(riid, ppv) : com::E_OUTOFMEMORY;
}

class Codecs : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::ui::set_language(platform::ui::Lang::En);
  }
  void TearDown() override {
    if (registered_) com::unregister_classes(&info_, 1);
    g_server = nullptr;
    frvtools::testing::reset_codec_cache();
    platform::ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  // Makes an offline system of release major.minor current, served by `server`.
  ComPtr<FakeSystem> system(uint32_t n, uint32_t major, uint32_t minor, ComPtr<FakeTelvo> server) {
    auto s = make_current(make_system_info(test_id(n), u"Offline", true, major, minor));
    if (registered_) com::unregister_classes(&info_, 1);
    info_ = {FrvGetBestTelvoCLSID(), nullptr, nullptr, "test server", "Both", create_server, nullptr};
    com::register_classes(&info_, 1);
    registered_ = true;
    g_server = std::move(server);
    return s;
  }
  std::string text(int codec) {
    char buf[64];
    return FrvGetStringFromVoipcodec(buf, sizeof buf, static_cast<vs_voipcodec_t>(codec));
  }
  com::ClassInfo info_{};
  bool registered_ = false;
  platform::ui::ScriptedHost host_;
  platform::ui::HostScope scope_{host_};
};

TEST_F(Codecs, BelowVersion13TheBuiltInNamesServeWithoutAServer) {
  auto server = codec_server({{4, "System G.729"}});
  auto s = system(1, 5, 1, server);  // release 5.1: interface version 12
  EXPECT_EQ(text(4), "G.729");
  EXPECT_EQ(text(17), "Unknown (17)");
  EXPECT_EQ(FrvGetVoipcodecFromString("G.729"), 4);
  EXPECT_EQ(FrvGetVoipcodecFromString("System G.729"), 0);
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(Codecs, FromVersion13TheSystemsNamesServeOnceFetched) {
  const std::string long_name(32, 'L');
  auto server = codec_server({{4, "System G.729"}, {1, "   "}, {9, "Same"}, {3, "Same"}, {8, long_name}});
  auto s = system(1, 6, 0, server);  // interface version 13
  struct Case {
    int codec;
    std::string want;
  } cases[] = {
      {4, "System G.729"},
      {1, "G.711 A-law"},  // blank system name: the built-in one
      {2, "G.723-5.3"},    // not in the system's list
      {17, "Unknown (17)"},
      {8, long_name},      // 32 bytes without a terminating zero, taken whole
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.codec), c.want) << c.codec;
  EXPECT_EQ(FrvGetVoipcodecFromString("Same"), 3);  // the smaller of two codecs with one name
  EXPECT_EQ(FrvGetVoipcodecFromString("G.729"), 4);
  EXPECT_EQ(FrvGetVoipcodecFromString("nothing"), 0);
  EXPECT_EQ(server->count("codecsearch_begin"), 1u);
  EXPECT_EQ(server->count("codecsearch_next"), 4u);  // 2 + 2 + 1, then an empty batch
  EXPECT_EQ(server->count("codecsearch_end"), 1u);
  EXPECT_EQ(server->count("CloseSession"), 1u);
}

// Each system's names stay with that system, whichever asked first.
TEST_F(Codecs, NamesAreKeptPerSystem) {
  auto first = system(1, 6, 0, codec_server({{4, "First's G.729"}}));
  EXPECT_EQ(text(4), "First's G.729");
  auto second = system(2, 6, 0, codec_server({{4, "Second's G.729"}}));
  EXPECT_EQ(text(4), "Second's G.729");
  EXPECT_EQ(FrvGetVoipcodecFromString("First's G.729"), 0);
  auto again = system(1, 6, 0, codec_server({}));
  EXPECT_EQ(text(4), "First's G.729");
  EXPECT_TRUE(g_server->calls().empty());
}

TEST_F(Codecs, AFailedFetchIsShownAndTriedAgain) {
  auto server = codec_server({{4, "System G.729"}});
  server->on<&ITelvo13::codecsearch_next>([](vs_cookie_t*, unsigned, vs_codecsearchinfo_t**) {
    frvtools::testing::set_thread_error(u"The list is locked.", u"Telvo");
    return com::E_FAIL;
  });
  auto s = system(1, 6, 0, server);
  host_.expect_message("Telvo:\r\n\r\nThe list is locked.", platform::ui::IDOK);
  EXPECT_EQ(text(4), "");
  host_.expect_message("The list is locked.", platform::ui::IDOK);
  EXPECT_EQ(FrvGetVoipcodecFromString("G.729"), 0);
  EXPECT_EQ(server->count("codecsearch_begin"), 2u);
  EXPECT_EQ(server->count("CloseSession"), 2u);  // the session is closed after the failure
  // A plug-in's own retrieval raises the failure.
  EXPECT_THROW(FrvRetrieveCodecs(static_cast<ITelvo13*>(server.get()), 12), ComError);
}

}  // namespace
}  // namespace frvtools_test
