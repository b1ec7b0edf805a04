// The options sheet: what it reads and writes back, the QRV page's URL checks, failing writes,
// "Restore default", and the QRV service test against a SOAP peer on 127.0.0.1.
#include "frvtop/options_sheet.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "frvtools/options.h"
#include "frvtools/test_support.h"
#include "frvtop/qrv_soap.h"
#include "peers/transfer_peers.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::com::S_OK;

// The tests seed the registry, queue a script that plays the user on the sheet, let
// ShowOptionsSheet run it, and then read the registry back. Settings pass through an options
// cache, so it is dropped whenever the store is exchanged or a stored value is to be seen afresh.
// The sheet has three pages, addressed by index: 0 for QRV, 1 for Kelmora and 2 for the general
// options. For the QRV service test, a small HTTP peer gives a canned answer and keeps the request
// for checking.
const std::string kQrv = reg::join(reg::kRoot, "QRV");
const std::string kKelmora = reg::join(reg::kRoot, "Kelmora");

// Answers every POST with one canned HTTP status and body, and keeps the bodies it received.
class SoapPeer : public peers::TcpPeer {
 public:
  // The peer starts in the constructor's body, when status_, body_ and the mutex exist, because
  // serve() may run as soon as it is started.
  SoapPeer(int status, std::string body) : TcpPeer(""), status_(status), body_(std::move(body)) { start(); }
  // Stopping here, and not only in the base class, keeps serve() from running on members that are
  // already destroyed.
  ~SoapPeer() override { stop(); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port()) + "/qrv/WebServices/qrv.asmx"; }
  // Returns a copy made under the lock, so the caller can read it while the peer goes on.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 protected:
  // Reads one request and answers it. Bytes received beyond the current line collect in pending,
  // which after the head therefore may hold the start of the body.
  void serve(int fd) override {
    std::string pending, line;
    size_t length = 0;
    if (!read_line(fd, &line, &pending)) return;
    std::string head = line;
    while (read_line(fd, &line, &pending) && !line.empty()) {
      head += "\n" + line;
      // 15 is the length of "Content-Length:", and stoul skips the space after it. Without this
      // header the length stays 0 and no body is waited for.
      if (line.rfind("Content-Length:", 0) == 0) length = std::stoul(line.substr(15));
    }
    char buf[4096];
    while (pending.size() < length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // A connection that ends before the whole body has come is neither recorded nor answered.
      if (n <= 0) return;
      pending.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is stored before the answer goes out, so a client that has its answer can
      // count on finding its request here. Head and body form one string, which a test can search
      // for either.
      requests_.push_back(head + "\n\n" + pending);
    }
    send_all(fd, "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: text/xml\r\nContent-Length: " +
                     std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
  }

 private:
  int status_;
  std::string body_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// The inner text goes in as markup, unescaped, so the caller has to pass well-formed XML.
std::string envelope(const std::string& inner) {
  return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
         inner + "</soap:Body></soap:Envelope>";
}

class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    // The expected texts are the English ones.
    ui::set_language(ui::Lang::En);
  }
  void TearDown() override {
    frvtools::testing::reset_options_cache();
    ui::set_language(std::nullopt);
    // A test may have put in a file store or a refusing one, which must not reach the next test.
    reg::set_store(nullptr);
    reg::testing::use_memory_store();
  }
  static void set(const std::string& key, const char* name, const reg::Value& v) {
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_EQ(reg::store().set_value(reg::Hive::CurrentUser, key, name, v), reg::Status::Ok);
  }
  // Runs the sheet with `script`; `message`, when given, is the box the script makes appear.
  int run(ui::ScriptedHost::SheetScript script, const char* message = nullptr) {
    // Both expectations are queued before the sheet opens, since the script runs while
    // ShowOptionsSheet is still busy.
    host_.expect_sheet("ZLT options", std::move(script));
    if (message) host_.expect_message(message, ui::IDOK);
    return frvtop::ShowOptionsSheet(0);
  }

  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
};

TEST_F(OptionsSheetTest, ReadsUnusableValuesAsTheirDefaults) {
  set(kQrv, "Url", reg::Value::dword(7));
  set(kQrv, "Enabled", reg::Value::string("1"));
  set(kKelmora, "Url", reg::Value::string(std::string(300, 'k')));  // no room for the terminator
  // Wrong types and a text that is too long are not errors to the reader: each such value falls
  // back to its default on its own.
  auto s = frvtop::read_options_settings();
  EXPECT_EQ(s.qrv_url, frvtop::kDefaultQrvUrl);
  EXPECT_EQ(s.qrv_enabled, 0);
  EXPECT_EQ(s.kelmora_url, "");
  // With nothing stored the first option is off and the other four are on.
  EXPECT_EQ(s.options, (std::array<int, 5>{0, 1, 1, 1, 1}));

  set(kQrv, "Url", reg::Value::string("https://example.test/qrv", reg::ValueType::ExpandString));
  set(kQrv, "Enabled", reg::Value::dword(1));
  set(kKelmora, "Url", reg::Value::string(std::string(299, 'k')));
  // The expandable string type is accepted as well, and 299 characters are the longest text that
  // still leaves room for the terminator.
  s = frvtop::read_options_settings();
  EXPECT_EQ(s.qrv_url, "https://example.test/qrv");
  EXPECT_EQ(s.qrv_enabled, 1);
  EXPECT_EQ(s.kelmora_url.size(), 299u);
}

// OK on the first page alone writes every setting; Enabled stored as 2 comes back as 0, in the
// user's hive file.
TEST_F(OptionsSheetTest, OkOnTheFirstPageWritesEverySettingToTheHiveFile) {
  const std::string dir = platform::make_temp_dir("options-sheet");
  reg::set_store(reg::make_file_store(dir + "/hkcu.reg", dir + "/hklm.reg", dir + "/hkcr.reg"));
  set(kQrv, "Enabled", reg::Value::dword(2));
  set(kKelmora, "Url", reg::Value::string("http://kelmora.test/ws"));

  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              EXPECT_EQ(sheet.page(0).check_state(276), 0);
              // The URL field follows the box: cleared box, disabled field.
              EXPECT_FALSE(sheet.page(0).is_enabled(278));
              // Turning the stored 2 into 0 is not a change by the user, so Apply stays off.
              EXPECT_FALSE(sheet.apply_enabled());
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            ui::IDOK);

  std::ifstream in(dir + "/hkcu.reg");
  std::stringstream text;
  text << in.rdbuf();
  const std::string hive = text.str();
  const size_t key = hive.find("K \"Software\\\\Halbrick\\\\Ostiva Configure\\\\CurrentVersion\\\\QRV\"");
  ASSERT_NE(key, std::string::npos) << hive;
  // The search is limited to the text up to the next key, so an Enabled value elsewhere cannot
  // satisfy it. If no key follows, npos makes substr run to the end.
  const size_t next_key = hive.find("K \"", key + 1);
  const std::string qrv = hive.substr(key, next_key - key);
  EXPECT_NE(qrv.find("V \"Enabled\" dword 0"), std::string::npos) << hive;
  EXPECT_NE(qrv.find(frvtop::kDefaultQrvUrl), std::string::npos) << hive;
  // The Kelmora page was not opened in this run, so its URL must come from the settings read at
  // the start and not from an edit field.
  EXPECT_EQ(reg::get_string(reg::Hive::CurrentUser, kKelmora, "Url"), "http://kelmora.test/ws");
  frvtools::testing::reset_options_cache();
  CFrvOptions options;
  // Set to the opposite of the expected value, so the 1 checked below must come from the call.
  options.bSaveSystemData = 0;
  ASSERT_EQ(FrvGetOptions(&options), S_OK);
  EXPECT_EQ(options.bSaveSystemData, 1);
  EXPECT_EQ(options.bProcessNotifications, 0);
  // The file store is let go before its directory is removed.
  reg::set_store(nullptr);
  platform::remove_tree(dir);
}

// A URL typed on the Kelmora page offers Apply, which writes it: Cancel afterwards keeps it.
TEST_F(OptionsSheetTest, AKelmoraUrlTypedIsAppliedAndKeptAfterCancel) {
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.select_page(1));
              // Opening a page is not a change; only typing is.
              EXPECT_FALSE(sheet.apply_enabled());
              sheet.page(1).type(245, "http://kelmora.test/applied");
              ASSERT_TRUE(sheet.apply_enabled());
              EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
              // After a successful write nothing is pending, so Apply goes off again.
              EXPECT_FALSE(sheet.apply_enabled());
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            ui::IDCANCEL);
  EXPECT_EQ(reg::get_string(reg::Hive::CurrentUser, kKelmora, "Url"), "http://kelmora.test/applied");
}

// The Kelmora page opened shows the stored URL, and OK after looking at it keeps that URL.
TEST_F(OptionsSheetTest, TheKelmoraPageShowsTheStoredUrlAndOkKeepsIt) {
  set(kKelmora, "Url", reg::Value::string("http://kelmora.test/stored"));
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              // Once the page is open its field takes part in OK, so it must have been filled from
              // the registry or the stored URL would be overwritten.
              ASSERT_TRUE(sheet.select_page(1));
              EXPECT_EQ(sheet.page(1).text(245), "http://kelmora.test/stored");
              EXPECT_FALSE(sheet.apply_enabled());
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            ui::IDOK);
  EXPECT_EQ(reg::get_string(reg::Hive::CurrentUser, kKelmora, "Url"), "http://kelmora.test/stored");
}

TEST_F(OptionsSheetTest, QrvUrlChecksStopOnTheFirstFailingRule) {
  struct Case {
    const char* url;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"", "URL is empty."},
      {"http://exa mple/x", "Not a valid URL."},
      {"www.example.test/qrv", "Missing network protocol."},
      {"ftp://example.test/qrv", "Invalid network protocol. Only HTTP and HTTPS are supported."},
      {"http:///qrv", "Missing host name."},
      {"https://example.test", "No URL path."},
      {"https://example.test/", "No URL path."},
      {"HTTPS://example.test/qrv/WebServices/qrv.asmx", nullptr},
  };
  // Every refused case ends with the box cleared, which the next round's click relies on to tick
  // it. The accepted case leaves Enabled at 1 and therefore has to stay last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    run(
        [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& qrv = sheet.page(0);
      qrv.click(276);
      EXPECT_TRUE(qrv.is_enabled(279));
      qrv.type(278, c.url);
      const bool closed = sheet.press(ui::SheetButton::Ok);
      EXPECT_EQ(closed, c.message == nullptr);
      if (!closed) {
        // The focus goes to the field at fault, so the user can correct it at once.
        EXPECT_EQ(qrv.focus(), 278);
        // With the box cleared any text passes and is written.
        qrv.click(276);
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
        },
        c.message);
    // The text is stored as typed in both kinds of case: for refused URLs it is the second OK,
    // with the box cleared, that writes it.
    EXPECT_EQ(reg::get_string(reg::Hive::CurrentUser, kQrv, "Url"), c.url);
  }
}

TEST_F(OptionsSheetTest, FailingWritesAreShownAndTheSheetStaysOpen) {
  for (bool refuse_keys : {false, true}) {
    auto store = std::make_shared<reg::testing::RefusingStore>();
    store->refuse_keys = refuse_keys;
    reg::set_store(store);
    // Values cached from the store used before must not hide the new one.
    frvtools::testing::reset_options_cache();
    run(
        [](ui::PropertySheet& sheet) {
          EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
          EXPECT_FALSE(sheet.ended());
          // The refused OK left the sheet open, so the script has to end it itself.
          sheet.press(ui::SheetButton::Cancel);
        },
        "The settings could not be saved.");
  }
}

TEST_F(OptionsSheetTest, RestoreDefaultClearsTheFirstBoxAndSetsTheOthers) {
  // The exact opposite of the defaults, so each of the five boxes has to change when 207 is
  // clicked.
  CFrvOptions stored{1, 0, 0, 0, 0};
  ASSERT_EQ(FrvSetOptions(&stored), S_OK);
  frvtools::testing::reset_options_cache();
  run([](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& page = sheet.page(2);
    EXPECT_EQ(page.check_state(206), 1);
    EXPECT_EQ(page.check_state(227), 0);
    EXPECT_FALSE(sheet.apply_enabled());
    page.click(207);
    // The button only changes the boxes; the registry is written by Apply below.
    EXPECT_TRUE(sheet.apply_enabled());
    for (int id : {227, 229, 208, 209}) EXPECT_EQ(page.check_state(id), 1) << id;
    EXPECT_EQ(page.check_state(206), 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(sheet.apply_enabled());
    // Cancel after Apply does not take the written values back.
    sheet.press(ui::SheetButton::Cancel);
  });
  frvtools::testing::reset_options_cache();
  // The nines are neither of the valid values, so a field the call leaves alone would show up.
  CFrvOptions options{9, 9, 9, 9, 9};
  ASSERT_EQ(FrvGetOptions(&options), S_OK);
  EXPECT_EQ(std::vector<int>({options.bProcessNotifications, options.bSaveSystemData, options.bMaintenanceRecords,
                              options.bAutoRefresh, options.bCallNumberHelp}),
            std::vector<int>({0, 1, 1, 1, 1}));
}

// The test button: the login dialog's credentials go to the service; each outcome's text lands
// in the result field and the sheet stays as it was.
TEST_F(OptionsSheetTest, QrvTestShowsTheServersAnswer) {
  const std::string ok = envelope(
      "<GetServerInfoResponse xmlns=\"http://qrv.halbrick.net/2010/02/qrv\"><GetServerInfoResult>"
      "<ConnectionManagerPort>4711</ConnectionManagerPort><ConnectionManagerVersion>1.2</ConnectionManagerVersion>"
      "<WebApplicationVersion>2.5.1</WebApplicationVersion></GetServerInfoResult></GetServerInfoResponse>");
  struct Case {
    int status;
    std::string body;
    std::string shown;
  } cases[] = {
      {200, ok, "QRV version 2.5.1"},
      {500, envelope("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Login refused</faultstring></soap:Fault>"),
       "The QRV server responded with an error message:\n\nLogin refused"},
      {500, "<html>oops</html>", "The QRV error message could not be processed."},
      {404, "", "QRV server error."},
      {200, "not xml at all", "The QRV response could not be processed."},
      {200, envelope("<Other/>"), "The QRV response could not be processed."},
  };
  // A 500 is read as a SOAP fault and its faultstring shown; a 404 gives a general text without a
  // look at the body. A 200 has to contain the expected result, so both plain text and a
  // well-formed envelope around another element are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // A new peer for each case means its list holds the requests of that case alone.
    SoapPeer peer(c.status, c.body);
    set(kQrv, "Url", reg::Value::string(peer.url()));
    set(kQrv, "Enabled", reg::Value::dword(1));
    host_.expect_sheet("ZLT options", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& qrv = sheet.page(0);
      // The click opens the login dialog queued below and returns when the call is over, so the
      // result can be read on the next line.
      qrv.click(279);
      EXPECT_EQ(qrv.text(280), c.shown);
      sheet.press(ui::SheetButton::Cancel);
    });
    host_.expect_dialog(205, [](ui::Dialog& login) {
      // Name and password contain characters that XML reserves, to show that they are escaped in
      // the request: "&" must arrive as "&amp;" and "<>" as "&lt;&gt;".
      login.type(217, "service & co");
      login.type(212, "s3cret<>");
      login.click(ui::IDOK);
    });
    frvtop::ShowOptionsSheet(0);
    const auto requests = peer.requests();
    // This one must be an ASSERT, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("POST /qrv/WebServices/qrv.asmx"), std::string::npos);
    // GetServerInfo belongs to the service's namespace of February 2010.
    EXPECT_NE(requests[0].find("SOAPAction: \"http://qrv.halbrick.net/2010/02/qrv/GetServerInfo\""), std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("<GetServerInfo xmlns=\"http://qrv.halbrick.net/2010/02/qrv\"><credentials>"),
              std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("<UserName>service &amp; co</UserName><Password>s3cret&lt;&gt;</Password>"),
              std::string::npos)
        << requests[0];
  }
}

TEST_F(OptionsSheetTest, QrvTestWithoutAServerOrWithoutLoginSendsNothing) {
  std::string url;
  {
    // The peer lives only long enough to lend its port; after this block nothing of the test
    // listens there.
    SoapPeer gone(200, "");
    url = gone.url();
  }
  set(kQrv, "Url", reg::Value::string(url));
  set(kQrv, "Enabled", reg::Value::dword(1));
  host_.expect_sheet("ZLT options", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& qrv = sheet.page(0);
    qrv.click(279);
    // The first click meets the cancelled login, so no call is made and the result field stays
    // empty.
    EXPECT_EQ(qrv.text(280), "");
    qrv.click(279);
    EXPECT_EQ(qrv.text(280), "The QRV server is not reachable.");
    // The wait cursor must be taken back after a failed call too.
    EXPECT_EQ(host_.wait_cursor_depth(), 0);
    sheet.press(ui::SheetButton::Cancel);
  });
  // The two answers are used in this order, one for each click.
  host_.expect_dialog(205, ui::IDCANCEL);
  host_.expect_dialog(205, [](ui::Dialog& login) { login.click(ui::IDOK); });
  frvtop::ShowOptionsSheet(0);
}

}  // namespace
