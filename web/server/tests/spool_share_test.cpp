// The private spool shared per user over real sockets: a session's trickled upload holds at most
// its user's share (a small one without the page's right), so other users' imports are stored
// meanwhile; where a file truly cannot be taken, the page it was posted to says so in words.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "http_client.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/personal_book.h"
#include "kfgr/system.h"
#include "kfgr/web_later.h"
#include "web/phonebook_pages.h"
#include "web/uploads.h"
#include "web_fixture.h"

namespace {

using namespace webtest;

constexpr char kBoundary[] = "----zuzo";

class SpoolShares : public WebPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("spool"));
    admin_ = session_of(find_uid("admin"));
    // bob and alice keep their own books; nobody may only look at pages.
    const uint32_t own = group("Own", 3), view = group("View", 2);
    ASSERT_TRUE(own && view);
    bob_ = session_of(user("bob", own));
    alice_ = session_of(user("alice", own));
    nobody_ = session_of(user("nobody", view));
    ASSERT_NO_FATAL_FAILURE(serve());
  }
  void TearDown() override {
    for (int fd : trickles_) ::close(fd);
    WebPagesTest::TearDown();
  }

  uint32_t user(const char* login, uint32_t gid) {
    kfgr_web_userinfo_t u{};
    std::memcpy(u.loginname, login, std::strlen(login));
    u.gid = gid;
    u.language = 2;
    auto created = kfgr__vs_user_create3(admin_.uid, u);
    EXPECT_TRUE(created.ok) << login << " " << created.errorinfo.code;
    return created.value.uid;
  }
  uint32_t group(const char* name, int32_t um_level) {
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, name, std::strlen(name));
    g.kind = 1;
    g.konf_allg = um_level;
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 2;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = g.konf_rsa = 2;
    g.max_pers_tbuch = 20;
    auto created = kfgr__vs_usergrp3_create(g);
    EXPECT_TRUE(created.ok) << created.errorinfo.code;
    return created.ok ? created.value.gid : 0;
  }

  std::string file_body(const Login& who, const std::string& content) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + who.csrf +
           "\r\n--" + kBoundary +
           "\r\nContent-Disposition: form-data; name=\"__file_upload_\"; filename=\"a.csv\"\r\n"
           "Content-Type: text/csv\r\n\r\n" +
           content + "\r\n--" + kBoundary + "--\r\n";
  }
  httptest::Response post_file(const Login& who, const std::string& target, const std::string& content) {
    return httptest::request(port_, "POST", target,
                             who.cookie + "Content-Type: multipart/form-data; boundary=" + kBoundary + "\r\n",
                             file_body(who, content));
  }
  std::string book_import(const Login& who) {
    return "/um/users/tbload.html?userid=" + std::to_string(who.uid) + "&Action=Import";
  }
  // A file part of `declared` bytes posted to `target`, of which 16 MiB are sent and the rest
  // never: the connection stays open as a slow client's would. Once the send has returned, the
  // server has read far into the file part (the sockets hold a few MiB at most).
  void trickle(const Login& who, const std::string& target, uint64_t declared) {
    const std::string head_of_body = std::string("--") + kBoundary +
                                     "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + who.csrf + "\r\n--" +
                                     kBoundary +
                                     "\r\nContent-Disposition: form-data; name=\"__file_upload_\"; "
                                     "filename=\"big.csv\"\r\nContent-Type: text/csv\r\n\r\n";
    const std::string head = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" +
                             who.cookie + "Content-Type: multipart/form-data; boundary=" + kBoundary +
                             "\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" + head_of_body;
    const int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0);
    trickles_.push_back(fd);
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    const std::string piece(1 << 20, 'x');
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL), static_cast<ssize_t>(piece.size()));
  }
  std::vector<std::string> surnames(uint32_t uid) {
    return with_db([&] {
      std::vector<std::string> out;
      kfgr_perstbfilter_t f{};
      f.uid = uid;
      auto begun = kfgr__vs_perstbentrysearch_begin(f);
      if (!begun.ok) return out;
      std::string cookie(begun.value.cookie.cookie_val, begun.value.cookie.cookie_len);
      for (;;) {
        vs_cookie_t c{};
        c.cookie.cookie_len = static_cast<u_int>(cookie.size());
        c.cookie.cookie_val = cookie.data();
        auto next = kfgr__vs_perstbentrysearch_next(c, 20);
        if (!next.ok || next.value.count == 0) break;
        cookie.assign(next.value.cookie.cookie.cookie_val, next.value.cookie.cookie.cookie_len);
        for (uint32_t i = 0; i < next.value.count; ++i) out.push_back(next.value.entries[i].firstname);
      }
      return out;
    });
  }
  std::vector<std::string> addresses() {
    return with_db([&] {
      std::vector<std::string> out;
      auto b = kfgr__vs_rsaipadrsearch_begin();
      auto n = kfgr__vs_rsaipadrsearch_next(b.value, 20);
      for (uint32_t i = 0; i < n.value.count; ++i) out.push_back(n.value.list[i].ipaddr);
      kfgr__vs_rsaipadrsearch_end(n.value.cookie);
      return out;
    });
  }

  Login bob_, alice_, nobody_;
  std::vector<int> trickles_;
};

// A session without the phone-book right trickles a file of the spool's whole size: it holds
// nothing of the spool, and bob's import and the administrator's IP address import are stored.
TEST_F(SpoolShares, ATricklingSessionWithoutTheRightHoldsNoOtherUsersRoom) {
  const std::string& spool = program_->spool_dir();
  program_->upload_settings().max_spool_total = web::kPhonebookFileMax;  // one whole share
  ASSERT_NO_FATAL_FAILURE(trickle(nobody_, book_import(nobody_), web::kPhonebookFileMax));
  EXPECT_LE(web::upload_reserved(spool), program_->upload_settings().spool_share_no_right);

  auto imported = post_file(bob_, book_import(bob_), "M\xC3\xBCller;Bea;123;;;;\n");
  EXPECT_EQ(imported.status, 200) << imported.body;
  EXPECT_EQ(surnames(bob_.uid), std::vector<std::string>{"M\xFCller"});
  auto ips = post_file(admin_, "/rsa/ipaddr/view.html?Action=Import", "10.0.0.7;Service;x\n");
  EXPECT_EQ(ips.status, 302) << ips.body;
  EXPECT_EQ(addresses(), std::vector<std::string>{"10.0.0.7"});
}

// A file posted to a voice-mail page without a folder is read by no page there: even a session
// with every right has only the small share of the spool for it, so a trickle of the spool's
// whole size holds none of it and bob's import is stored.
TEST_F(SpoolShares, AFileToAPageThatReadsNoneHoldsOnlyTheSmallShare) {
  const std::string& spool = program_->spool_dir();
  program_->upload_settings().max_spool_total = web::kPhonebookFileMax;  // one whole share
  ASSERT_NO_FATAL_FAILURE(trickle(admin_, "/ivm/index.html", web::kPhonebookFileMax));
  EXPECT_LE(web::upload_reserved(spool), program_->upload_settings().spool_share_no_right);
  auto imported = post_file(bob_, book_import(bob_), "M\xC3\xBCller;Bea;123;;;;\n");
  EXPECT_EQ(imported.status, 200) << imported.body;
  EXPECT_EQ(surnames(bob_.uid), std::vector<std::string>{"M\xFCller"});
}

// A user with the right holds at most his own share; when the spool truly has no room left, the
// import page and the IP address import page say so in words, store nothing, and take the file
// again once the room is free.
TEST_F(SpoolShares, WhenNoRoomIsLeftThePageSaysSo) {
  const std::string& spool = program_->spool_dir();
  auto& settings = program_->upload_settings();
  settings.max_spool_total = 24 << 20;
  // alice's own share is the bound: what she declares past it is refused on her own page.
  settings.spool_share = 24 << 20;
  ASSERT_NO_FATAL_FAILURE(trickle(alice_, book_import(alice_), 24 << 20));
  EXPECT_GE(web::upload_reserved(spool), uint64_t(20) << 20);

  auto refused = post_file(bob_, book_import(bob_), "Abel;Bea;123;;;;\n");
  EXPECT_EQ(refused.status, 503);
  EXPECT_TRUE(has(refused.body, "The file was not taken: the room for uploads is held by other uploads")) << refused.body;
  EXPECT_TRUE(surnames(bob_.uid).empty());
  auto ips = post_file(admin_, "/rsa/ipaddr/view.html?Action=Import", "10.0.0.8;Service;x\n");
  EXPECT_EQ(ips.status, 503);
  EXPECT_TRUE(has(ips.body, "The file was not taken: the room for uploads is held by other uploads")) << ips.body;
  EXPECT_TRUE(has(ips.body, "__file_upload_")) << "the import form is offered again";
  EXPECT_TRUE(addresses().empty());
  // alice's second upload meets her own share.
  auto own = post_file(alice_, book_import(alice_), "Abel;Bea;123;;;;\n");
  EXPECT_EQ(own.status, 503);
  EXPECT_TRUE(has(own.body, "your other uploads under way hold your share")) << own.body;
  // However small bob's share, none of it is in use: he is told that others hold the room.
  settings.spool_share = 1;
  auto small_share = post_file(bob_, book_import(bob_), "Abel;Bea;123;;;;\n");
  EXPECT_EQ(small_share.status, 503);
  EXPECT_TRUE(has(small_share.body, "the room for uploads is held by other uploads")) << small_share.body;
  settings.spool_share = 24 << 20;

  // The trickle ends: its room is free again.
  ::shutdown(trickles_.back(), SHUT_RDWR);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (web::upload_reserved(spool) != 0 && std::chrono::steady_clock::now() < until) {
    // Each asking is a request of its own: the server's threads let the upload go meanwhile.
    get(bob_, "/um/users/tbview.html?userid=" + std::to_string(bob_.uid));
  }
  ASSERT_EQ(web::upload_reserved(spool), 0u);
  EXPECT_EQ(post_file(bob_, book_import(bob_), "Abel;Bea;123;;;;\n").status, 200);
  EXPECT_EQ(surnames(bob_.uid), std::vector<std::string>{"Abel"});
}

// A file no share could hold, and a post without a file, are told on the import page too.
TEST_F(SpoolShares, RefusedImportsAreToldInWords) {
  auto& settings = program_->upload_settings();
  settings.spool_share = 4096;
  auto big = post_file(bob_, book_import(bob_), std::string(200 * 1024, 'a'));
  EXPECT_EQ(big.status, 413);
  EXPECT_TRUE(has(big.body, "larger than this page can read")) << big.body;
  auto none = httptest::request(port_, "POST", book_import(bob_),
                                bob_.cookie + "Content-Type: multipart/form-data; boundary=" + kBoundary + "\r\n",
                                std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" +
                                    bob_.csrf + "\r\n--" + kBoundary + "--\r\n");
  EXPECT_EQ(none.status, 400);
  EXPECT_TRUE(has(none.body, "No file was received")) << none.body;
  EXPECT_TRUE(surnames(bob_.uid).empty());
}

}  // namespace
