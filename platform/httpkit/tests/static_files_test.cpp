#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "http_client.h"
#include "httpkit/static_files.h"
#include "serving.h"

namespace fs = std::filesystem;

namespace {

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/httpkit-static.XXXXXX";
    root_ = mkdtemp(tmpl);
    write(root_ + "/web/css/halbrick.css", "body{}");
    write(root_ + "/web/images/logo.png", "png");
    write(root_ + "/web/images/.hidden.png", "hidden");
    write(root_ + "/web/secret.html", "secret");
    write(root_ + "/web/page.asp", "<% x %>");
    write(root_ + "/web/favicon.ico", "ico");
    write(root_ + "/web/help/shipped.html", "shipped");
    write(root_ + "/help/GER/index.html", "uploaded");
    write(root_ + "/outside.txt", "outside");
    fs::create_symlink("/etc/passwd", root_ + "/web/images/x");
    fs::create_directory_symlink(root_, root_ + "/web/css/up");
    fs::create_directory_symlink("../images", root_ + "/web/css/inner");
  }
  void TearDown() override { fs::remove_all(root_); }
  static size_t open_descriptors() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
  }
  static void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  std::string root_;
};

}  // namespace

TEST_F(StaticFilesTest, ServesOnlyTheStaticFoldersWithoutLinksOrDotFiles) {
  httpkit::StaticFiles files(root_ + "/web", root_ + "/help");
  struct Case {
    const char* path;
    int status;
    const char* type;
  } cases[] = {
      {"/css/halbrick.css", 200, "text/css"},
      {"/images/logo.png", 200, "image/png"},
      {"/favicon.ico", 200, "image/x-icon"},
      {"/help/GER/index.html", 200, "text/html"},  // uploaded help, outside the web root
      {"/help/shipped.html", 200, "text/html"},    // then the web root's own help
      {"/css/../secret.html", 404, nullptr},
      {"/css/%2e%2e/%2e%2e/outside.txt", 404, nullptr},
      {"/css/up/outside.txt", 404, nullptr},  // a linked folder is not followed
      {"/css/inner/logo.png", 404, nullptr},  // also one that stays inside the web root
      {"/images/x", 404, nullptr},            // nor a linked file
      {"/images/.hidden.png", 404, nullptr},
      {"/images/", 404, nullptr},
      {"/images", 404, nullptr},
      {"/secret.html", 404, nullptr},  // not a static folder
      {"/page.asp", 404, nullptr},
      {"/css/missing.css", 404, nullptr},
      {"/images//logo.png", 200, "image/png"},
  };
  for (const auto& c : cases) {
    auto request = httpkit::make_test_request("GET", c.path);
    EXPECT_EQ(files.handle(*request), 1);
    EXPECT_EQ(request->status(), c.status) << c.path;
    if (c.status == 404) {
      EXPECT_NE(request->body().find("Cannot open URL"), std::string::npos) << c.path;
    }
  }
}

// A help page that is not installed answers the "no help" page of its language's folder (the
// uploaded help's before the web root's), else the help's own top one; no help at all is 404.
TEST_F(StaticFilesTest, AMissingHelpPageAnswersItsFoldersNoHelpPage) {
  write(root_ + "/web/help/de/no-help.html", "keine Hilfe");
  write(root_ + "/web/help/no-help.html", "no help at all");
  write(root_ + "/web/help/GER/no-help.html", "shipped GER");
  write(root_ + "/help/GER/no-help.html", "uploaded GER");
  httpkit::StaticFiles files(root_ + "/web", root_ + "/help");
  const std::pair<const char*, const char*> cases[] = {
      {"/help/de/index.html", "keine Hilfe"},
      {"/help/de/um-users-view.html", "keine Hilfe"},
      {"/help/de/no-help.html", "keine Hilfe"},
      {"/help/it/index.html", "no help at all"},
      {"/help/index.html", "no help at all"},
      {"/help/GER/other.html", "uploaded GER"},
      {"/help/GER/index.html", "uploaded"},
      {"/help/shipped.html", "shipped"},
  };
  for (const auto& [path, body] : cases) {
    auto request = httpkit::make_test_request("GET", path);
    files.handle(*request);
    EXPECT_EQ(request->status(), 200) << path;
    EXPECT_EQ(request->file_size(), std::strlen(body)) << path;  // each page is told apart by its size
  }
  fs::remove(root_ + "/web/help/no-help.html");
  auto none = httpkit::make_test_request("GET", "/help/it/index.html");
  files.handle(*none);
  EXPECT_EQ(none->status(), 404);
}

// A server started with its standard input closed has descriptor 0 free: the web root or a file
// opened as descriptor 0 is served like any other.
TEST_F(StaticFilesTest, AFolderOrFileOpenedAsDescriptorZeroIsServed) {
  // The test's own standard input is set aside and put back (none when it runs without one).
  const int input = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  for (const bool root_open_before : {false, true}) {
    SCOPED_TRACE(root_open_before ? "the file as descriptor 0" : "the web root as descriptor 0");
    if (::fcntl(0, F_GETFD) == -1) ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);  // held until the case frees it
    bool zero_taken = false;
    int status = 0;
    uint64_t size = 0;
    {
      httpkit::StaticFiles files(root_ + "/web", root_ + "/help");
      auto first = httpkit::make_test_request("GET", "/favicon.ico");
      if (root_open_before) files.handle(*first);
      ::close(0);
      auto request = httpkit::make_test_request("GET", "/css/halbrick.css");
      files.handle(*request);
      zero_taken = ::fcntl(0, F_GETFD) != -1;
      status = request->status();
      size = request->file_size();
    }  // the files and the requests close what they opened, descriptor 0 among them
    EXPECT_TRUE(zero_taken) << "descriptor 0 was not used";
    EXPECT_EQ(status, 200);
    EXPECT_EQ(size, std::strlen("body{}"));
  }
  if (input >= 0) {
    EXPECT_EQ(::dup2(input, 0), 0);
    ::close(input);
  }
}

TEST_F(StaticFilesTest, OpenBelowCreatesInsideAndRefusesEscapes) {
  int base = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(base, 0);
  int fd = httpkit::open_below(base, "new/deeper/file.txt", O_WRONLY | O_CREAT | O_EXCL, true);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::exists(root_ + "/new/deeper/file.txt"));
  for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "", "a//b", "./x", "web/css/up/x.txt", ".x"}) {
    errno = 0;
    EXPECT_LT(httpkit::open_below(base, bad, O_WRONLY | O_CREAT, true), 0) << bad;
  }
  // A name with a step out, an empty or a dot component is refused as not allowed, for a read too
  // (the caller tells the reason from errno).
  for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "", "a//b", "./x", ".x", "new/.deeper/file.txt"}) {
    errno = 0;
    EXPECT_LT(httpkit::open_below(base, bad, O_RDONLY, false), 0) << bad;
    EXPECT_EQ(errno, EACCES) << bad;
  }
  // A link as the last component is not followed when creating either.
  EXPECT_LT(httpkit::open_below(base, "web/images/x", O_WRONLY | O_CREAT | O_TRUNC, true), 0);
  EXPECT_FALSE(fs::exists(root_ + "/x.txt"));
  ::close(base);
}

TEST_F(StaticFilesTest, AReadBelowTheBaseLeavesOpenOnlyTheFileItHandsBack) {
  int base = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(base, 0);
  const size_t before = open_descriptors();
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"web/css/halbrick.css", "web/help/shipped.html", "web/css/missing.css", "web/images/x"}) {
      const int fd = httpkit::open_below(base, name, O_RDONLY, false);
      if (fd >= 0) {
        char text[16] = {};
        EXPECT_GT(::read(fd, text, sizeof text), 0) << name;
        ::close(fd);
      }
      EXPECT_EQ(open_descriptors(), before) << name << ": a descriptor besides the one handed back stayed open";
    }
  }
  ::close(base);
}

// With every descriptor of the process taken, a static file that is there is answered 503 with
// Retry-After on a connection already open, as a server at its limit answers, never 404 as if the
// file were gone; once descriptors are free again it is served.
TEST_F(StaticFilesTest, AFileThereIsAnsweredBusyNotMissingWhileNoDescriptorIsLeft) {
  httpkit::StaticFiles files(root_ + "/web", root_ + "/help");
  httpkit::Scheduler scheduler;
  httpkit::Server server(scheduler);
  server.chain().define("/css/", [&files](httpkit::Request& r, const std::string&) { return files.handle(r); });
  httptest::Serving serving;
  const unsigned port = serving.start(server, httpkit::ServerSettings{});
  ASSERT_GT(port, 0u);
  const int kept = httptest::connect_to(port);
  ASSERT_GE(kept, 0);
  const std::string ask = "GET /css/halbrick.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  auto answer = [&] {
    EXPECT_EQ(::send(kept, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
    return httptest::read_one(kept);
  };
  EXPECT_EQ(answer().status, 200);
  // The file of that answer is closed by the library a moment after it was sent: then the soft
  // limit a few above what is open, and those few taken.
  const auto file_open = [this] {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(entry.path(), error) == fs::path(root_ + "/web/css/halbrick.css")) return true;
    }
    return false;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (file_open()) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the answer's file stays open";
    ::poll(nullptr, 0, 1);
  }
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = open_descriptors() + 8;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const int error = errno;
  const httptest::Response busy = answer();
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(error, EMFILE);
  EXPECT_EQ(busy.status, 503) << busy.raw.substr(0, 300);
  EXPECT_EQ(busy.headers.count("retry-after"), 1u) << busy.raw.substr(0, 300);
  EXPECT_EQ(answer().status, 200);
  ::close(kept);
  serving.stop();
}
