/*
 * Checks Md5Crypt against reference hashes, from several threads at once, and with a key that
 * Windows-1252 cannot express. Keys come in as UTF-8 and are converted before hashing. The last
 * test turns tracing on through the environment to see that neither a refused nor an accepted key
 * reaches the trace file.
 */
#include "frvtools/md5crypt.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "frvtools/error.h"
#include "platform/trace.h"

namespace {

// Expected values from `openssl passwd -1 -salt plumoa -stdin` over the key's Windows-1252 bytes.
struct Vector {
  const char* key;  // UTF-8
  const char* hash;
};
// One literal is split after \x9F because a hex escape takes in every hex digit that follows, and
// the next letter, e, is one.
const Vector kVectors[] = {
    {"", "$1$plumoa$yolqoScMSKIQIJR8dwTdO1"},
    {"secret", "$1$plumoa$ltCuLY.XPxF9XaDMqTWO.."},
    {"plumoa", "$1$plumoa$HDRhHIIaff90XqJ7CBckI/"},
    {"a-key-longer-than-sixteen-bytes-for-the-loop", "$1$plumoa$s5RZetu9Xk5CyAidE1jl1/"},
    {"Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC", "$1$plumoa$uiR96urMPe8QhPdAsxT9s/"},  // "Grüße€": bytes FC DF 80
    {"caf\xC3\xA9", "$1$plumoa$j.vuWSNVyevnlI/Nbyypm/"},
};

TEST(Md5Crypt, MatchesTheReferenceOverWindows1252Keys) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.key);
    std::string hash = Md5Crypt(v.key);
    EXPECT_EQ(hash, v.hash);
    // The parts add up to 32: three characters for $1$, six of salt, one more $ and 22 of hash.
    EXPECT_EQ(hash.size(), 32u);
  }
  // the key ends at its first zero byte
  EXPECT_EQ(Md5Crypt(std::string_view("secret\0tail", 11)), "$1$plumoa$ltCuLY.XPxF9XaDMqTWO..");
}

TEST(Md5Crypt, ResultsOfParallelCallsAreTheCallersOwn) {
  // Six keys four times over make 24 threads. The vector has its full size before they start, so
  // each thread writes only its own element and nothing is moved.
  std::vector<std::string> results(std::size(kVectors) * 4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] { results[i] = Md5Crypt(kVectors[i % std::size(kVectors)].key); });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], kVectors[i % std::size(kVectors)].hash) << i;
}

TEST(Md5Crypt, KeyOutsideWindows1252IsRefusedWithoutShowingIt) {
  char dir[] = "/tmp/frvmd5XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string trace_file = std::string(dir) + "/trace.log";
  setenv("FRV_TRACE", "*:3", 1);
  setenv("FRV_TRACE_FILE", trace_file.c_str(), 1);
  platform::trace_reload_settings();
  const char* key = "pass\xE2\x86\x92word";  // U+2192 has no Windows-1252 byte
  try {
    Md5Crypt(key);
    ADD_FAILURE() << "no exception";
  } catch (const FrvComError& e) {
    EXPECT_EQ(e.error(), platform::com::E_INVALIDARG);
    EXPECT_EQ(e.Description(), "The password contains a character that cannot be used in a password.");
  }
  // An accepted key runs under the same trace settings, so the file covers the normal path as well
  // as the refusal.
  Md5Crypt("secret");
  unsetenv("FRV_TRACE");
  unsetenv("FRV_TRACE_FILE");
  platform::trace_reload_settings();
  std::ifstream in(trace_file);
  std::stringstream text;
  text << in.rdbuf();
  // "word" is the plain ASCII end of the refused key. It is also part of "password", so writing
  // the error description to the trace would fail this check too.
  EXPECT_EQ(text.str().find("word"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("secret"), std::string::npos) << text.str();
  std::remove(trace_file.c_str());
  rmdir(dir);
}

}  // namespace
