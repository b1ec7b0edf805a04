// Collecting systems on the network against a responder on the loopback addresses: which
// replies become catalogue entries, that a second search adds none, and the limits.
#include "frvtop/lan_search.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "core_fixture.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;

int bound_socket(const char* address, uint16_t port = 0) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Listens on 127.0.0.1 on a port the system chooses. For each request it receives it sends the
// scripted replies, each from a socket bound to its own loopback address.
class Responder {
 public:
  struct Reply {
    std::string from;
    std::string text;
  };
  explicit Responder(std::vector<Reply> replies) : replies_(std::move(replies)) {
    fd_ = bound_socket("127.0.0.1");
    sockaddr_in a{};
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    for (const auto& r : replies_) senders_.push_back(r.from == "127.0.0.1" ? fd_ : bound_socket(r.from.c_str()));
  }
  ~Responder() {
    for (int s : senders_)
      if (s != fd_ && s >= 0) ::close(s);
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // Answers the next request in a thread (waiting at most 10 s for it).
  std::thread answer_once() {
    // The thread uses this object and fills requests_ without a lock, so the Responder must
    // outlive it and requests() is to be read after the join.
    return std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      // If no request comes, the thread gives up and ends, so that joining it cannot hang the test
      // run.
      if (::poll(&p, 1, 10000) != 1) return;
      char buffer[512];
      sockaddr_in client{};
      socklen_t size = sizeof client;
      ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client), &size);
      if (n <= 0) return;
      requests_.emplace_back(buffer, static_cast<size_t>(n));
      for (size_t i = 0; i < replies_.size(); ++i)
        ::sendto(senders_[i], replies_[i].text.data(), replies_[i].text.size(), 0,
                 reinterpret_cast<sockaddr*>(&client), size);
    });
  }
  // True when a request is waiting unread.
  bool request_pending() const {
    pollfd p{fd_, POLLIN, 0};
    // A timeout of 0 makes poll return at once, and the datagram is left in the socket.
    return ::poll(&p, 1, 0) == 1;
  }
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  std::vector<Reply> replies_;
  std::vector<int> senders_;
  std::vector<std::string> requests_;
  int fd_ = -1;
  uint16_t port_ = 0;
};

using Replies = std::vector<Responder::Reply>;

class LanSearchTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
  }
  // Runs one search against `responder`; returns the ids reported as created. The socket is
  // watched 50 ms per step, so a responder thread slowed by a busy machine still answers within
  // the quiet time.
  static frvtop::LanSearchLimits patient() {
    frvtop::LanSearchLimits limits;
    limits.poll_ms = 50;
    return limits;
  }
  std::vector<GUID> search(Responder& responder, const frvtop::LanSearchLimits& limits = patient()) {
    std::vector<GUID> ids;
    // SearchLan returns when the search is over, so the answering thread has to be started before
    // it. The responder's socket is bound in its constructor, so a request sent before the thread
    // gets going waits there.
    std::thread t = responder.answer_once();
    try {
      frvtop::SearchLan(store_.get(), GUID{}, "127.0.0.1", responder.port(),
                        [&](const GUID& id) { ids.push_back(id); }, limits);
    } catch (...) {
      // Destroying a thread that has not been joined ends the program, so it is joined on the way
      // out of an exception too.
      t.join();
      throw;
    }
    t.join();
    return ids;
  }
  std::vector<std::pair<std::string, std::string>> entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, s] : store_->systems) {
      EXPECT_EQ(s->info.conntype, systems::CONNTYPE_ETHERNET);
      // A found system carries a name and Ethernet parameters and no other flags; this is checked
      // for each entry whenever a test lists them.
      EXPECT_EQ(s->info.flags, systems::SIF_NAME | systems::SIF_ETHERNETPARAM);
      out.emplace_back(platform::com::utf16_to_utf8(s->info.szName),
                       platform::com::utf16_to_utf8(s->info.ethernetparam.szIpAddr));
    }
    // The store is keyed by id, so its order says nothing about the order of the replies; sorting
    // by name makes the lists comparable.
    std::sort(out.begin(), out.end());
    return out;
  }

  ui::ScriptedHost host_;
  // Built from host_, so it must be declared after it.
  ui::HostScope scope_{host_};
  ComPtr<FakeSystemStore> store_ = make_fake<FakeSystemStore>();
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_F(LanSearchTest, AnAnswerBecomesOneSystemAndASecondSearchAddsNone) {
  Responder responder(Replies{{"127.0.0.1", "SystemID=PBX-Main \n"}});
  auto first = search(responder);
  ASSERT_EQ(responder.requests(), std::vector<std::string>{"service:pbx.Tessavo;whois"});
  // The prefix, the trailing space and the line end are all gone from the name; the address is the
  // sender's.
  EXPECT_EQ(entries(), (Entries{{"PBX-Main", "127.0.0.1"}}));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(store_->saves, 1);
  EXPECT_EQ(store_->systems.count(platform::com::guid_to_string(first[0])), 1u);

  EXPECT_TRUE(search(responder).empty());
  EXPECT_EQ(store_->systems.size(), 1u);
  EXPECT_EQ(store_->saves, 1);
}

TEST_F(LanSearchTest, OnlyWellFormedRepliesFromNewAddressesCount) {
  // In order: a blank name and one of control characters are dropped, and 5000 bytes are too long.
  // The tab falls out of the middle of the fourth, its address then blocks the fifth, and 4096
  // bytes are still accepted, with the name cut to 63 characters.
  Responder responder(Replies{{"127.0.0.2", "SystemID= \r\n"},
                       {"127.0.0.3", std::string("\x01\x02\x7f\n", 4)},
                       {"127.0.0.4", std::string(5000, 'A')},
                       {"127.0.0.5", "Anlage\tWest\n"},
                       {"127.0.0.5", "SystemID=Again\n"},
                       {"127.0.0.6", std::string(4096, 'B')}});
  search(responder);
  EXPECT_EQ(entries(), (Entries{{"AnlageWest", "127.0.0.5"}, {std::string(63, 'B'), "127.0.0.6"}}));
}

TEST_F(LanSearchTest, TheSearchStopsAtSixtyFourEntries) {
  std::vector<Responder::Reply> replies;
  for (int i = 0; i < 70; ++i) replies.push_back({"127.0.1." + std::to_string(i + 1), "S" + std::to_string(i)});
  Responder responder(replies);
  EXPECT_EQ(search(responder).size(), 64u);
  EXPECT_EQ(store_->systems.size(), 64u);
}

TEST_F(LanSearchTest, WithoutAnswerTheSearchEndsAfterTheWaitAndThePause) {
  Responder responder(Replies{});
  // Time is taken from the scripted host's clock, on which the search does its waiting, not from
  // the system's.
  int64_t start = host_.clock().now_ms();
  EXPECT_TRUE(search(responder).empty());
  int64_t took = host_.clock().now_ms() - start;
  EXPECT_GE(took, 5000);
  EXPECT_LT(took, 5500);
  EXPECT_EQ(store_->saves, 0);

  // The whole search has its own limit, shorter here than the quiet time.
  frvtop::LanSearchLimits limits = patient();
  limits.total_ms = 1000;
  limits.pause_ms = 0;
  start = host_.clock().now_ms();
  search(responder, limits);
  // 1000 ms are 20 steps of 50 ms, and with the pause set to 0 nothing is added after them, so the
  // time can be compared exactly.
  EXPECT_EQ(host_.clock().now_ms() - start, 1000);
}

TEST_F(LanSearchTest, AnInvalidAddressFailsBeforeAnythingIsSent) {
  Responder responder(Replies{});
  try {
    // 300 does not fit in one part of an IPv4 address, so the text cannot be converted.
    frvtop::SearchLan(store_.get(), GUID{}, "10.0.300.255", responder.port(), nullptr);
    FAIL() << "no error";
  } catch (const platform::com::ComError& e) {
    EXPECT_EQ(e.error(), E_FAIL);
  }
  // No answering thread runs in this test, so a request that had reached the responder would still
  // be waiting.
  EXPECT_FALSE(responder.request_pending());
}

TEST_F(LanSearchTest, RepliesAreReadAsNames) {
  struct Case {
    std::string reply;
    // No value means that the reply gives no entry.
    std::optional<std::u16string> name;
  } cases[] = {
      {"SystemID=PBX-Main \n", u"PBX-Main"},
      {"PBX-Main", u"PBX-Main"},
      {"systemid=x", u"systemid=x"},
      {std::string(100, 'x'), std::u16string(63, u'x')},
      {"SystemID=M\xfcnchen", u"M\u00fcnchen"},
      {"SystemID=", std::nullopt},
      {"\n\n", std::nullopt},
  };
  // The prefix is matched with its exact case, so "systemid=x" is a name as it stands. A reply
  // without the prefix is taken whole, the byte FC is read as a single-byte character and not as
  // UTF-8, and 100 characters are cut to 63.
  for (const auto& c : cases) EXPECT_EQ(frvtop::ParseLanReply(c.reply), c.name) << c.reply;
}

TEST_F(LanSearchTest, TheCommandAsksForTheAddressAndUsesThePortSetting) {
  Responder responder(Replies{{"127.0.0.1", "SystemID=PBX-Main\n"}});
  reg::store().create_key(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\NUV\\CollectSystems");
  // The responder's port is chosen by the system at run time, so the command can find it through
  // this setting alone.
  reg::store().set_value(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\NUV\\CollectSystems", "Port",
                         reg::Value::dword(responder.port()));
  host_.expect_dialog(263, [](ui::Dialog& d) {
    d.set_ip(269, {127, 0, 0, 1});
    d.click(ui::IDOK);
  });
  std::thread t = responder.answer_once();
  std::vector<GUID> ids;
  frvtop::CollectSystems(0, store_.get(), GUID{}, [&](const GUID& id) { ids.push_back(id); });
  t.join();
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(entries(), (Entries{{"PBX-Main", "127.0.0.1"}}));

  // Cancelling the address dialog must end the command before any search. No answering thread is
  // started for it, and the store keeps its one system.
  host_.expect_dialog(263, ui::IDCANCEL);
  frvtop::CollectSystems(0, store_.get(), GUID{}, nullptr);
  EXPECT_EQ(store_->systems.size(), 1u);
}

}  // namespace
}  // namespace frvtools_test
