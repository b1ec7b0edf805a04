// The shared view patterns at their edges: download counts beyond 16 bits, creates under an
// owner without their arguments, and answers the engine cut short.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>

#include "fake_engine.h"

// A named namespace: the sources of a compile batch share one file-local namespace, and another
// source of the batch has a Bytes of its own.
namespace pattern_test {

using platform::get_u16;
using platform::get_u32;
using test::AnswerEntry;
using test::Bytes;
using test::Client;
using test::FakeEngine;

class Patterns : public ::testing::Test {
 protected:
  FakeEngine engine;
  Client client;
};

TEST_F(Patterns, DownloadCountIsCappedAt16BitsNotWrapped) {
  engine.reply = [](const Bytes&) { return AnswerEntry(13).head_u16(28, 0).echo(2, 8).u16(0).done(); };
  struct Case {
    int32_t count;
    uint16_t sent;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {65535, 65535}, {65536, 65535}, {70000, 65535}, {INT32_MAX, 65535}};
  for (const Case& c : cases) {
    uint8_t list[12] = {12};
    uint32_t start = 0;
    ASSERT_EQ(dbv003__01_dld_feiertag(&start, list, c.count, 0, &client), 0u) << c.count;
    EXPECT_EQ(get_u16(engine.payload.data(), 42), c.sent) << c.count;
  }
}

TEST_F(Patterns, CreatesUnderAnOwnerRefuseMissingArgumentsWithoutSending) {
  engine.reply = [](const Bytes&) { return AnswerEntry(6).done(); };
  static uint8_t image[4096] = {};  // room for any record image
  uint8_t owner[4] = {1, 0, 0, 0};
  struct Case {
    const char* what;
    std::function<uint32_t()> call;
  } cases[] = {
      {"image missing", [&] { return dbv067__01_crt_aa_system_am_sas(nullptr, owner, &client); }},
      {"owner key missing", [&] { return dbv067__01_crt_aa_system_am_sas(image, nullptr, &client); }},
      {"both missing", [&] { return dbv067__05_crt_aa_routing_entry(nullptr, nullptr, &client); }},
      {"block missing", [&] { return dbv352__01_crt_router(nullptr, &client); }},
  };
  for (const Case& c : cases) {
    engine.calls = 0;
    EXPECT_EQ(c.call(), DBV_ERROR) << c.what;
    EXPECT_EQ(engine.calls, 0) << c.what;
  }
  // Without a client block nothing can be sent at all.
  EXPECT_EQ(dbv067__01_crt_aa_system_am_sas(image, owner, nullptr), DBV_NO_ANSWER);
  // With both the create goes out with its connect step.
  EXPECT_EQ(dbv067__01_crt_aa_system_am_sas(image, owner, &client), 0u);
  EXPECT_EQ(engine.calls, 1);
}

// `answer` with its last `n` bytes cut off and its entry length telling so.
Bytes cut(Bytes answer, size_t n) {
  answer.resize(answer.size() - n);
  platform::put_u16(answer.data(), 4, static_cast<uint16_t>(answer.size()));
  return answer;
}

TEST_F(Patterns, AnswersCutShortAreErrorsAndLeaveTheOutputAlone) {
  // Each view with an answer it accepts whole; cut short of the data it copies it must answer
  // 13 and leave the caller's block as it was.
  struct Case {
    const char* what;
    Bytes whole;
    std::function<uint32_t(uint8_t* out)> call;
    size_t short_by = 1;  // bytes cut off the end to reach data the view needs
  };
  auto holidays = [] {
    AnswerEntry a(13);
    a.head_u16(28, 3).echo(2, 8).u16(0);
    for (uint32_t i = 0; i < 3; ++i) a.u32(i + 1).u32(1000 + i);
    return a.done();
  };
  auto board_keys = [] {
    AnswerEntry a(13);
    a.head_u16(28, 2).echo(1, 3).u16(0);
    for (uint8_t i = 0; i < 2; ++i) a.field(38000, {i, 0, 0, 0}).field(38022, {1, 5}).field(38005, {9});
    return a.done();
  };
  auto ports = [] {
    AnswerEntry a(7);
    a.echo(3, 0).u16(0).u16(1).u32(0).u32(0).u16(3).u16(0).echo(1, 1);
    for (uint8_t i = 0; i < 3; ++i) a.field(39030, {i, i, i});
    return a.done();
  };
  auto dhcp = [] {
    AnswerEntry a(7);
    a.echo(3, 0).u16(0).u16(1).u32(0).u32(20147).u16(1).u16(0).echo(1, 1);
    return a.field(149000, {7, 0, 0, 0}).done();
  };
  auto with_owner = [] {
    AnswerEntry a(7);
    a.echo(2, 56).fill(0x4C, 56).u16(1).u32(20080).u16(1).u16(0).echo(2, 160).fill(0x42, 160);
    return a.u16(0).done();
  };
  uint8_t re[2] = {1, 2};
  uint8_t reac[4] = {1, 2, 3, 1};
  uint32_t id = 5, start = 0;
  Case cases[] = {
      {"download of images", holidays(),
       [&](uint8_t* out) { return dbv003__01_dld_feiertag(&start, out, 10, 0, &client); }},
      {"download of fields", board_keys(), [&](uint8_t* out) { return dbv012__01_dld_bg_keys1(nullptr, out, 10, 0, &client); }},
      {"member list", ports(), [&](uint8_t* out) { return dbv012__01_get_bg_ass_anschl(re, out, &client); }},
      {"member field", dhcp(), [&](uint8_t* out) { return dbv012__04_get_bg_dhcp_id(&id, out, &client); }},
      {"record with its owner", with_owner(),
       [&](uint8_t* out) { return dbv024__02_get_extltg_ass_bndl(reac, out, &client); }, 3},
  };
  for (const Case& c : cases) {
    for (size_t n : {size_t{0}, c.short_by}) {
      engine.reply = [&](const Bytes&) { return cut(c.whole, n); };
      std::array<uint8_t, 256> out;
      out.fill(0xEE);
      platform::put_u16(out.data(), 0, 240);  // the capacity of the list views
      const uint32_t result = c.call(out.data());
      if (n == 0) {
        EXPECT_EQ(result, 0u) << c.what;
        continue;
      }
      EXPECT_EQ(result, DBV_ERROR) << c.what;
      for (size_t i = 2; i < out.size(); ++i)
        if (out[i] != 0xEE) {
          ADD_FAILURE() << c.what << ": byte " << i << " written";
          break;
        }
    }
  }
}

}  // namespace pattern_test
