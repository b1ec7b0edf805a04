// The personal telephone-book pages over real sockets, on a real configuration database: bob and
// alice in an own-data group whose members keep at most four entries, and the administrator.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "http_client.h"
#include "dbv/views.h"
#include "kfgr/kfgr.h"
#include "kfgr/personal_book.h"
#include "kfgr/transaction.h"
#include "kfgr/web_later.h"
#include "web_fixture.h"
#include "web/bootstrap.h"
#include "web/phonebook_pages.h"
#include "web/portal.h"
#include "web/program.h"

namespace fs = std::filesystem;

namespace {

using namespace webtest;

struct Stored {
  std::string surname, given;
  uint32_t kinds[4];
  std::string values[4];
};

class PhonebookPages : public webtest::WebPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("pb"));
    char admin_name[8] = {'a', 'd', 'm', 'i', 'n'};
    admin_ = session_of(kfgr__vs_uid_get(admin_name).value);
    const uint32_t group = own_data_group("Own", 4);
    ASSERT_NE(group, 0u);
    bob_ = session_of(make_user("bob", group));
    alice_ = session_of(make_user("alice", group));
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  // A group at the own-data level whose members keep at most `most` entries; 0 when refused.
  uint32_t own_data_group(const char* name, uint16_t most) {
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, name, std::strlen(name));
    g.kind = 1;
    g.konf_allg = 3;
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 2;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = g.konf_rsa = 2;
    g.max_pers_tbuch = most;
    auto group = kfgr__vs_usergrp3_create(g);
    EXPECT_TRUE(group.ok) << group.errorinfo.code;
    return group.ok ? group.value.gid : 0;
  }

  uint32_t make_user(const char* login, uint32_t gid) {
    kfgr_web_userinfo_t u{};
    std::memcpy(u.loginname, login, std::strlen(login));
    u.gid = gid;
    u.language = 2;
    auto created = kfgr__vs_user_create3(admin_.uid, u);
    EXPECT_TRUE(created.ok) << login << " " << created.errorinfo.code;
    return created.value.uid;
  }
  // An entry made through the routines: surname, first name, office, mobile and private number.
  uint32_t add_entry(uint32_t uid, const char* surname, const char* given, const char* office, const char* mobile = "",
                     const char* home = "") {
    return with_db([&] {
      kfgr_perstbentry_t e = kfgr__vs_perstbentryinfo_default(uid).value;
      std::strcpy(e.firstname, surname);
      std::strcpy(e.secondname, given);
      std::strcpy(e.dest[0].text, office);
      std::strcpy(e.dest[1].text, mobile);
      std::strcpy(e.dest[2].text, home);
      for (auto& d : e.dest)
        if (d.type && !d.text[0]) d.type = 1;
      auto created = kfgr__vs_perstbentry_create(e);
      EXPECT_TRUE(created.ok) << surname << " " << created.errorinfo.code;
      return created.value.id;
    });
  }
  std::vector<Stored> book_of(uint32_t uid) {
    return with_db([&] {
      std::vector<Stored> out;
      kfgr_perstbfilter_t f{};
      f.uid = uid;
      auto begun = kfgr__vs_perstbentrysearch_begin(f);
      EXPECT_TRUE(begun.ok);
      std::string cookie(begun.value.cookie.cookie_val, begun.value.cookie.cookie_len);
      for (;;) {
        vs_cookie_t c{};
        c.cookie.cookie_len = static_cast<u_int>(cookie.size());
        c.cookie.cookie_val = cookie.data();
        auto next = kfgr__vs_perstbentrysearch_next(c, 20);
        if (!next.ok || next.value.count == 0) break;
        cookie.assign(next.value.cookie.cookie.cookie_val, next.value.cookie.cookie.cookie_len);
        for (uint32_t i = 0; i < next.value.count; ++i) {
          const auto& e = next.value.entries[i];
          Stored s{e.firstname, e.secondname, {}, {}};
          for (int k = 0; k < 4; ++k) s.kinds[k] = e.dest[k].type, s.values[k] = e.dest[k].text;
          out.push_back(s);
        }
      }
      return out;
    });
  }
  std::string userid(const Login& who) { return "userid=" + std::to_string(who.uid); }
  // The import form's post: the form token, then the file under `field` named `filename`.
  httptest::Response import(const Login& who, const Login& owner, const std::string& content,
                            const std::string& field = "__file_upload_", const std::string& filename = "book.csv") {
    const std::string boundary = "----zuzo";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + who.csrf +
                       "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
                       filename + "\"\r\nContent-Type: text/csv\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
    return httptest::request(port_, "POST", "/um/users/tbload.html?" + userid(owner) + "&Action=Import",
                             who.cookie + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body);
  }
  httptest::Response save(const Login& who, const Login& owner) {
    return get(who, "/um/users/tbsave.html?" + userid(owner) + "&csrf=" + who.csrf);
  }
  bool redirected_to_user_list(const httptest::Response& r) {
    return r.status == 302 && r.headers.at("location").rfind("/um/users/view.html", 0) == 0;
  }

  Login bob_, alice_;
};

TEST(PhonebookCsv, LinesSplitIntoSixBoundedFields) {
  const std::string s16(16, 'a'), s17(17, 'a'), v67(67, '1'), v68(68, '1');
  struct Case {
    std::string line;
    bool good;
    std::string surname, sixth;
  };
  const Case cases[] = {
      {"Abel;Bea;123;;;;", true, "Abel", ""},
      {"Abel;Bea;1;2;3;sip:4711;", true, "Abel", "sip:4711"},
      {"a;b;1;2;3;4;x;", true, "a", "4"},  // a seventh field is ignored
      {s16 + ";Bea;1;;;;", true, s16, ""},
      {s17 + ";Bea;1;;;;", false, "", ""},
      {"Abel;Bea;" + v67 + ";;;;", true, "Abel", ""},
      {"Abel;Bea;" + v68 + ";;;;", false, "", ""},
      {"'-" + std::string(15, 'a') + ";Bea;1;;;;", true, "-" + std::string(15, 'a'), ""},  // the guard is not counted
      {"", false, "", ""},
      {"Abel;Bea;123;;;", false, "", ""},  // five fields
      {"'Neil;Bea;1;;;;", true, "'Neil", ""},  // an apostrophe before a plain letter stays
  };
  for (const Case& c : cases) {
    std::string fields[6];
    EXPECT_EQ(web::phonebook_csv_split(c.line, fields), c.good) << c.line;
    if (c.good) {
      EXPECT_EQ(fields[0], c.surname) << c.line;
      EXPECT_EQ(fields[5], c.sixth) << c.line;
    }
  }
  for (const char* text : {"=1+2", "+49", "-x", "@SUM(A1)", "\tx", "\rx", "plain", "", "'=x", "''x", "'x"})
    EXPECT_EQ(web::phonebook_csv_unguard(web::phonebook_csv_guard(text)), text) << text;
  EXPECT_EQ(web::phonebook_csv_guard("=HYPERLINK(\"http://x\")"), "'=HYPERLINK(\"http://x\")");
  EXPECT_EQ(web::phonebook_csv_guard("Abel"), "Abel");
}

TEST_F(PhonebookPages, ExportStreamsOnlyTheOwnersEntries) {
  add_entry(bob_.uid, "Abel", "Bea", "123");
  add_entry(bob_.uid, "Cole", "", "1", "", "3");
  add_entry(alice_.uid, "Zed", "Al", "999");
  auto r = save(bob_, bob_);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.headers["content-type"], "text/csv; charset=iso-8859-1");
  EXPECT_EQ(r.headers["content-disposition"], "attachment; filename=\"phbook.csv\"");
  EXPECT_EQ(r.body, "Abel;Bea;123;;;;\nCole;;1;;3;;\n");
  EXPECT_FALSE(fs::exists(root_ + "/web/phbook.csv"));
  EXPECT_EQ(get(bob_, "/phbook.csv").status, 404);
  EXPECT_EQ(get(bob_, "/um/users/tbsave.html?" + userid(bob_)).status, 403);  // no form token
  EXPECT_TRUE(redirected_to_user_list(save(bob_, alice_)));                  // another user's book
  auto empty = save(admin_, admin_);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
}

TEST_F(PhonebookPages, FormulaGuardRoundTrip) {
  // A surname the entry check accepts but a spreadsheet would run as a formula.
  add_entry(bob_.uid, "-Abel", "Bea", "123");
  auto exported = save(bob_, bob_);
  ASSERT_EQ(exported.body, "'-Abel;Bea;123;;;;\n");
  auto back = import(bob_, bob_, exported.body);
  EXPECT_EQ(back.status, 200);
  auto book = book_of(bob_.uid);
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].surname, "-Abel");
  // A formula as a surname is reported and left out: this one is longer than a surname may be,
  // and the entry check refuses the characters of a short one.
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\");Bea;123;;;;\n", "not stored: 1. Line number (csv): 1<"},
      {"'=HYPERLINK(\"http://x\");Bea;123;;;;\n", "not stored: 1. Line number (csv): 1<"},
      {"=1+2;Bea;123;;;;\n", "could not be written to the telephone book: 1. Line number (csv): 1<"},
      {"'@SUM(A1);Bea;123;;;;\n", "could not be written to the telephone book: 1. Line number (csv): 1<"},
  };
  for (const Case& c : cases) {
    auto refused = import(bob_, bob_, c.line + exported.body);
    EXPECT_EQ(refused.status, 200);
    EXPECT_NE(refused.body.find(c.message), std::string::npos) << c.line << refused.body;
    auto kept = book_of(bob_.uid);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].surname, "-Abel");
  }
}

// A file whose bytes are all UTF-8 (what Linux programs write) is read as UTF-8 and its letters
// stored as the entries' ISO-8859-1; a line with a character that ISO-8859-1 has no place for is
// reported by its number. Any other file (Windows-1252, as the export writes) is taken as it
// stands. Either way the book shows and exports what was written.
TEST_F(PhonebookPages, ImportTakesUtf8AndSingleByteFilesAsWritten) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> kept;  // surnames as stored
    const char* report;             // "" when every line was stored
  };
  const Case cases[] = {
      {"UTF-8",
       "M\xC3\xBCller;J\xC3\xBCrgen;1;;;;\nStra\xC3\x9F"
       "e;;2;;;;\n",
       {"M\xFCller",
        "Stra\xDF"
        "e"},
       ""},
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF\xC3\x84rger;;1;;;;\n", {"\xC4rger"}, ""},
      {"UTF-8 beyond ISO-8859-1",
       "M\xC3\xBCller;;1;;;;\n\xE2\x82\xAC"
       "uro;;2;;;;\nZ\xC3\xB6ller;;3;;;;\n",
       {"M\xFCller", "Z\xF6ller"},
       "Lines with characters the telephone book cannot hold, not stored: 1. Line number (csv): 2<"},
      {"Windows-1252",
       "M\xFCller;J\xFCrgen;1;;;;\nStra\xDF"
       "e;;2;;;;\n",
       {"M\xFCller",
        "Stra\xDF"
        "e"},
       ""},
      // Each line is read on its own: a single-byte line spoils no UTF-8 line, and the report
      // names how each was read.
      {"mixed",
       "M\xC3\xBCller;;1;;;;\nStra\xDF"
       "e;;2;;;;\nJ\xC3\xBCrgens;;3;;;;\n",
       {"M\xFCller",
        "Stra\xDF"
        "e",
        "J\xFCrgens"},
       "Lines read as UTF-8 text and converted to the telephone book&#39;s characters: 2. Line number (csv): 1, 3<"},
      {"mixed, its single-byte lines named", "M\xC3\xBCller;;1;;;;\nG\xF6" "del;;2;;;;\n", {"M\xFCller", "G\xF6" "del"},
       "Lines read as single-byte text (ISO-8859-1, Windows-1252): 1. Line number (csv): 2<"},
      // A file whose last character was cut: the other lines keep their reading, the cut line is
      // named.
      {"last character cut", "M\xC3\xBCller;;1;;;;\nK\xC3\xB6nig;;2;;;;\nL\xC3", {"M\xFCller", "K\xF6nig"},
       "Corrupt lines of the import file, not stored: 1. Line number (csv): 3<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = import(bob_, bob_, c.file);
    EXPECT_EQ(r.status, 200);
    if (*c.report) {
      EXPECT_NE(r.body.find(c.report), std::string::npos) << r.body;
    }
    std::vector<std::string> names;
    for (const auto& e : book_of(bob_.uid)) names.push_back(e.surname);
    EXPECT_EQ(names, c.kept);
    auto shown = get(bob_, "/um/users/tbview.html?" + userid(bob_));
    for (const auto& name : c.kept) EXPECT_NE(shown.body.find(name), std::string::npos) << name;
    auto saved = save(bob_, bob_);
    EXPECT_EQ(saved.headers["content-type"], "text/csv; charset=iso-8859-1");
    for (const auto& name : c.kept) EXPECT_NE(saved.body.find(name + ";"), std::string::npos) << saved.body;
  }
}

// Bytes at the edges of the two readings: 0x80 never starts a UTF-8 character, so a file that
// holds it is single-byte text; a character past ISO-8859-1 spoils its line wherever it stands.
TEST_F(PhonebookPages, ImportReadsTheEdgesOfUtf8) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"0x80", "Abc\x80;;1;;;;\n", {"Abc\x80"}},
      {"a euro sign past the fields", "M\xC3\xBCller;;1;;;;\nAbel;;2;;;;5 \xE2\x82\xAC\n", {"M\xFCller"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(import(bob_, bob_, c.file).status, 200);
    std::vector<std::string> names;
    for (const auto& e : book_of(bob_.uid)) names.push_back(e.surname);
    EXPECT_EQ(names, c.kept);
  }
}

TEST_F(PhonebookPages, ImportReadsTheSpoolOnlyAndLeavesItEmpty) {
  const std::string spool = root_ + "/db/transfer/upload";
  auto r = import(bob_, bob_, "Abel;Bea;123;;;;\n", "__file_upload_home_bob_", "../../.bashrc");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("Abel"), std::string::npos);
  std::vector<std::string> written;
  for (const auto& f : fs::recursive_directory_iterator(root_))
    if (f.path().filename().string().find("bashrc") != std::string::npos) written.push_back(f.path());
  EXPECT_TRUE(written.empty()) << written[0];
  EXPECT_TRUE(fs::is_empty(spool));
  EXPECT_EQ(book_of(bob_.uid).size(), 1u);
}

// The import replaces the book with the file's good lines and reports exactly what it stored and
// what it left out, with the limit that refused lines (bob's group keeps four entries).
TEST_F(PhonebookPages, ImportReplacesTheBookAndKeepsTheGoodLines) {
  add_entry(bob_.uid, "Old", "", "555");
  // Windows line ends and a last line without its line end are read as lines.
  auto good = import(bob_, bob_, "Abel;Bea;123;;;;\r\nCole;;1;;3;;\nDora;;7;8;9;;");
  EXPECT_EQ(good.status, 200);
  auto book = book_of(bob_.uid);
  ASSERT_EQ(book.size(), 3u);
  EXPECT_EQ(book[0].surname, "Abel");
  EXPECT_EQ(book[0].given, "Bea");
  EXPECT_EQ(book[0].values[0], "123");
  EXPECT_EQ(book[1].values[2], "3");
  EXPECT_EQ(book[2].values[1], "8");

  struct Case {
    const char* file;
    std::vector<std::string> kept;  // the book afterwards, by surname
    std::vector<const char*> report;
  };
  const Case cases[] = {
      {"Abel;Bea;1;;;;\n\nCole;;2;;;;\n", {"Abel", "Cole"},  // an empty line
       {"Entries stored in the telephone book: 2<", "Corrupt lines of the import file, not stored: 1. Line number (csv): 2<"}},
      // Lines that end in a lone CR (old Macintosh files) are lines too.
      {"Abel;Bea;1;;;;\rCole;;2;;;;\rDora;;3;;;;", {"Abel", "Cole", "Dora"}, {}},
      {"Abel;Bea;1;;;;\r\rCole;;2;;;;\r", {"Abel", "Cole"},
       {"Entries stored in the telephone book: 2<", "Corrupt lines of the import file, not stored: 1. Line number (csv): 2<"}},
      {"Abel;Bea;1;;;;\nCole;;2;;;\nDora;;3;;;;\n", {"Abel", "Dora"},  // five fields
       {"Entries stored in the telephone book: 2<", "Line number (csv): 2<"}},
      {"AbigailAbernathy1;;2;;;;\nAbel;Bea;1;;;;\n", {"Abel"}, {"Line number (csv): 1<"}},  // 17 characters
      {"Bad<x;;1;;;;\nGood;;2;;;;\n", {"Good"},  // a character the check refuses
       {"Entries stored in the telephone book: 1<", "Entries that could not be written to the telephone book: 1. Line number (csv): 1<"}},
      {"Abel;Bea;1;2;3;sip:4711;\nAbel;Bea;;;;;\n", {}, {"Entries stored in the telephone book: 0<", "Line number (csv): 1-2<"}},
      {"A;;1;;;;\nB;;1;;;;\nC;;1;;;;\nD;;1;;;;\nE;;1;;;;\nF;;1;;;;\n", {"A", "B", "C", "D"},
       {"Entries stored in the telephone book: 4<", "Entries that could not be written to the telephone book: 2. Line number (csv): 5-6<",
        "The user group&#39;s limit of telephone-book entries per user has been reached."}},
  };
  for (const Case& c : cases) {
    auto r = import(bob_, bob_, c.file);
    EXPECT_EQ(r.status, 200);
    for (const char* part : c.report) EXPECT_NE(r.body.find(part), std::string::npos) << c.file << r.body;
    EXPECT_EQ(r.body.find("system-wide"), std::string::npos) << c.file;
    std::vector<std::string> names;
    for (const auto& e : book_of(bob_.uid)) names.push_back(e.surname);
    EXPECT_EQ(names, c.kept) << c.file;
  }

  // The limit shared by all users: alice's entries leave room for two of bob's.
  add_entry(alice_.uid, "Alice", "", "1");
  with_db([&] {
    uint16_t key = 1, limit = 3;
    return dbv001__14_set_max_pers_anzahl(&key, &limit, kfgr_g1__get_dbinf_ptr(2));
  });
  auto full = import(bob_, bob_, "A;;1;;;;\nB;;1;;;;\nC;;1;;;;\n");
  EXPECT_NE(full.body.find("Entries stored in the telephone book: 2<"), std::string::npos) << full.body;
  EXPECT_NE(full.body.find("Line number (csv): 3<"), std::string::npos) << full.body;
  EXPECT_NE(full.body.find("The system-wide limit of personal telephone-book entries, shared by all users, has been reached."),
            std::string::npos);
  EXPECT_EQ(book_of(bob_.uid).size(), 2u);

  // Another user's book, and a post without the form token, change nothing.
  EXPECT_TRUE(redirected_to_user_list(import(bob_, alice_, "X;;1;;;;\n")));
  Login forged = bob_;
  forged.csrf = "0";
  EXPECT_EQ(import(forged, bob_, "X;;1;;;;\n").status, 403);
  {
    // The right token, but in the address alone.
    const std::string boundary = "----zuzo";
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"__file_upload_\"; "
                             "filename=\"book.csv\"\r\nContent-Type: text/csv\r\n\r\nX;;1;;;;\n\r\n--" + boundary + "--\r\n";
    auto in_address = httptest::request(
        port_, "POST", "/um/users/tbload.html?" + userid(bob_) + "&Action=Import&csrf=" + bob_.csrf,
        bob_.cookie + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body);
    EXPECT_EQ(in_address.status, 403);
  }
  EXPECT_EQ(book_of(alice_.uid).size(), 1u);
  EXPECT_EQ(book_of(bob_.uid).size(), 2u);
  EXPECT_TRUE(fs::is_empty(root_ + "/db/transfer/upload"));
}

TEST_F(PhonebookPages, AddChangeAndDeleteKeepToTheOwnersBook) {
  const std::string tok = "&csrf=" + bob_.csrf;
  auto add = [&](const std::string& fields) {
    return post_form(bob_, "/um/users/cgi-bin/umu-tbeadd?" + userid(bob_) + tok +
                         "&tbetyp0=2&tbetyp1=4&tbetyp2=3&tbetyp3=0" + fields);
  };
  struct Case {
    std::string fields, location;
  };
  const Case refused[] = {
      {"&lastname=Abel&tbeval0=", "umuerr=8"},         // no destination
      {"&lastname=Ab%21el&tbeval0=1", "kfgrerr=12"},   // a character the check refuses
      {"&lastname=&tbeval0=1", "umuerr=5"},            // no name
  };
  for (const Case& c : refused) {
    auto r = add(c.fields);
    ASSERT_EQ(r.status, 302) << c.fields;
    EXPECT_NE(r.headers["location"].find(c.location), std::string::npos) << r.headers["location"];
    EXPECT_EQ(r.headers["location"].rfind("/um/users/tbeadd.html", 0), 0u);
  }
  auto added = add("&lastname=Abel&firstname=Bea&tbeval0=123&tbeval1=456");
  EXPECT_NE(added.headers["location"].find("tbechange=true"), std::string::npos);
  auto list = get(bob_, "/um/users/tbview.html?" + userid(bob_) + "&searchstr=ab");
  EXPECT_NE(list.body.find("Abel"), std::string::npos);
  EXPECT_NE(get(bob_, "/um/users/tbview.html?" + userid(bob_) + "&searchstr=zz").body.find("No corresponding entry found."),
            std::string::npos);
  EXPECT_NE(get(alice_, "/um/users/tbview.html?" + userid(alice_)).body.find("No entry present"), std::string::npos);
  // At the own-data level another user's book is neither shown nor changed.
  EXPECT_TRUE(redirected_to_user_list(get(alice_, "/um/users/tbview.html?" + userid(bob_))));
  uint32_t id = with_db([&] {
    kfgr_perstbfilter_t f{};
    f.uid = bob_.uid;
    auto c = kfgr__vs_perstbentrysearch_begin(f);
    return kfgr__vs_perstbentrysearch_next(c.value, 1).value.entries[0].id;
  });
  const std::string entry = "&tbeid=" + std::to_string(id);
  EXPECT_TRUE(redirected_to_user_list(post_form(alice_, "/um/users/cgi-bin/umu-tbechange?" + userid(alice_) + entry +
                                                       "&csrf=" + alice_.csrf + "&lastname=Hack&tbetyp0=2&tbeval0=1")));
  EXPECT_TRUE(redirected_to_user_list(get(alice_, "/um/users/tbechange.html?" + userid(alice_) + entry)));
  post_form(alice_, "/um/users/cgi-bin/umu-tbedelete?" + userid(alice_) + "&csrf=" + alice_.csrf + "&cnt=1&tbedest0=" +
                  std::to_string(id) + "/0");
  EXPECT_EQ(book_of(bob_.uid)[0].surname, "Abel");
  EXPECT_EQ(book_of(bob_.uid)[0].values[0], "123");
  // The owner's change, then deleting one number keeps the entry, deleting the last removes it.
  auto changed = post_form(bob_, "/um/users/cgi-bin/umu-tbechange?" + userid(bob_) + entry + tok +
                               "&lastname=Abel&firstname=Bo&tbetyp0=2&tbeval0=123&tbetyp1=4&tbeval1=456&tbetyp2=3");
  EXPECT_NE(changed.headers["location"].find("tbechange=true"), std::string::npos);
  EXPECT_EQ(book_of(bob_.uid)[0].given, "Bo");
  auto del = [&](uint32_t slot) {
    return post_form(bob_, "/um/users/cgi-bin/umu-tbedelete?" + userid(bob_) + tok + "&cnt=2&tbedest1=" + std::to_string(id) +
                         "/" + std::to_string(slot) + "&tbedest0=junk");
  };
  EXPECT_EQ(del(0).status, 302);
  ASSERT_EQ(book_of(bob_.uid).size(), 1u);
  EXPECT_EQ(book_of(bob_.uid)[0].values[1], "456");
  del(1);
  EXPECT_EQ(book_of(bob_.uid).size(), 0u);
}

TEST_F(PhonebookPages, FormsAndButtonsByLevel) {
  // The add form: three destination rows marked " #", the hidden kinds 2, 4, 3, 0 and the notes.
  auto add = get(bob_, "/um/users/tbeadd.html?" + userid(bob_));
  ASSERT_EQ(add.status, 200);
  for (const char* part : {"Name *", "Office #", "Mobile #", "Private #", "NAME='tbetyp0' VALUE='2'", "NAME='tbetyp1' VALUE='4'",
                           "NAME='tbetyp2' VALUE='3'", "NAME='tbetyp3' VALUE='0'", "* Entry is obligatory",
                           "# At least one entry is obligatory"})
    EXPECT_NE(add.body.find(part), std::string::npos) << part;
  EXPECT_EQ(add.body.find("NAME='tbeval3'"), std::string::npos);
  // A change form keeps every slot in its place.
  uint32_t id = add_entry(bob_.uid, "Abel", "Bea", "123", "", "789");
  auto change = get(bob_, "/um/users/tbechange.html?" + userid(bob_) + "&tbeid=" + std::to_string(id));
  EXPECT_NE(change.body.find("NAME='tbeval2'"), std::string::npos);
  EXPECT_NE(change.body.find("789"), std::string::npos);
  // A form given an error shows the submitted entry, and refuses a forged one.
  auto forged = get(bob_, "/um/users/tbechange.html?" + userid(bob_) + "&umuerr=8&data=z4");
  EXPECT_TRUE(redirected_to_user_list(forged));
  // Buttons at the writing levels only; at the view level the list has none.
  EXPECT_NE(get(bob_, "/um/users/tbview.html?" + userid(bob_)).body.find("NAME='ButtonCreate'"), std::string::npos);
  auto carl = session_of(with_db([&] {
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, "View", 4);
    g.kind = 1;
    g.konf_allg = 2;
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 2;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = g.konf_rsa = 2;
    return make_user("carl", kfgr__vs_usergrp3_create(g).value.gid);
  }));
  auto viewed = get(carl, "/um/users/tbview.html?" + userid(bob_));
  EXPECT_EQ(viewed.status, 200);
  EXPECT_NE(viewed.body.find("Abel"), std::string::npos);
  EXPECT_EQ(viewed.body.find("NAME='ButtonCreate'"), std::string::npos);
  EXPECT_EQ(post_form(carl, "/um/users/cgi-bin/umu-tbedelete?" + userid(bob_) + "&csrf=" + carl.csrf + "&cnt=1&tbedest0=" +
                          std::to_string(id) + "/0")
                .status,
            403);
  EXPECT_EQ(book_of(bob_.uid).size(), 1u);
}

// A book longer than the routine's batches is listed whole, in the order stored: a row per
// number, the names and the change link on an entry's first row only, the stripes running on
// from one batch to the next.
TEST_F(PhonebookPages, TheListShowsALongBookWhole) {
  const Login dora = session_of(with_db([&] { return make_user("dora", own_data_group("Many", 50)); }));
  std::vector<uint32_t> ids;
  for (int i = 0; i < 45; ++i) {
    const std::string name = "N" + std::to_string(100 + i);
    ids.push_back(add_entry(dora.uid, name.c_str(), "G", "100", i % 3 ? "" : "200"));
  }
  auto page = get(dora, "/um/users/tbview.html?" + userid(dora));
  ASSERT_EQ(page.status, 200);
  std::vector<std::string> rows;
  const std::string start = "<TR BGCOLOR='";
  for (size_t at = page.body.find(start, page.body.find("<TR class='header'>")); at != std::string::npos;) {
    const size_t next = page.body.find(start, at + 1);
    rows.push_back(page.body.substr(at + start.size(), next == std::string::npos ? next : next - at - start.size()));
    at = next;
  }
  ASSERT_EQ(rows.size(), 45u + 15u);
  size_t row = 0;
  for (int i = 0; i < 45; ++i) {
    SCOPED_TRACE(i);
    const std::string link = "&amp;tbeid=" + std::to_string(ids[i]) + "&amp;";
    EXPECT_EQ(rows[row].rfind(row % 2 ? "EEEEEE'" : "FFFFFF'", 0), 0u) << rows[row];
    EXPECT_NE(rows[row].find(link), std::string::npos) << rows[row];
    EXPECT_NE(rows[row].find(">N" + std::to_string(100 + i) + "</A>"), std::string::npos) << rows[row];
    EXPECT_NE(rows[row].find(">100&nbsp;"), std::string::npos);
    ++row;
    if (i % 3) continue;
    EXPECT_EQ(rows[row].rfind(row % 2 ? "EEEEEE'>\n<TD><P>&nbsp;</P></TD>\n<TD><P>&nbsp;</P></TD>\n"
                                      : "FFFFFF'>\n<TD><P>&nbsp;</P></TD>\n<TD><P>&nbsp;</P></TD>\n",
                              0),
              0u)
        << rows[row];
    EXPECT_NE(rows[row].find(">200&nbsp;"), std::string::npos);
    ++row;
  }
}

// A book of 1,000 entries and a small style sheet, each fetched 50 times on one kept-alive
// connection as a browser does: the answers do not wait for the client's delayed acknowledgement
// (some 40 ms): three in four take less than 20 ms (a loaded machine holds a few back).
TEST_F(PhonebookPages, ABookOfAThousandAndAStyleSheetAreAnsweredWithoutStalls) {
  std::filesystem::create_directories(root_ + "/web/css");
  std::ofstream(root_ + "/web/css/halbrick.css") << std::string(2277, 'a');
  const Login dora = session_of(with_db([&] { return make_user("dora", own_data_group("Many", 2000)); }));
  const int stored = with_db([&] {
    dbv_client_t* client = kfgr_g1__get_dbinf_ptr(2);
    uint16_t key = 1, limit = 2000;
    if (dbv001__14_set_max_pers_anzahl(&key, &limit, client) != 0) return -1;
    kfgr_transaction tx;
    int made = 0;
    for (int i = 0; i < 1000; ++i) {
      kfgr_perstbentry_t e = kfgr__vs_perstbentryinfo_default(dora.uid).value;
      std::snprintf(e.firstname, sizeof e.firstname, "Name%04d", i);
      std::snprintf(e.dest[0].text, sizeof e.dest[0].text, "0301%06d", i);
      std::snprintf(e.dest[1].text, sizeof e.dest[1].text, "0171%06d", i);
      std::snprintf(e.secondname, sizeof e.secondname, "Given");
      e.dest[2].type = 1;
      const auto created = kfgr__vs_perstbentry_create(e);
      EXPECT_TRUE(created.ok) << i << " " << created.errorinfo.code;
      made += created.ok;
    }
    return tx.commit() == 0 ? made : -2;
  });
  ASSERT_EQ(stored, 1000);
  // The sanitizers make the page itself slow: there three in four take less than 20 ms longer
  // than the usual one.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  constexpr bool kOverUsual = true;
#else
  constexpr bool kOverUsual = false;
#endif
  constexpr auto kMost = std::chrono::milliseconds(20);
  const int fd = httptest::connect_to(port_);
  ASSERT_GE(fd, 0);
  for (const std::string& target : {std::string("/css/halbrick.css"), "/um/users/tbview.html?" + userid(dora)}) {
    SCOPED_TRACE(target);
    const std::string ask = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + dora.cookie + "\r\n";
    std::vector<std::chrono::steady_clock::duration> took;
    // The first request after the set-up's writes backs them up (once), as after any change.
    ASSERT_EQ(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
    ASSERT_EQ(httptest::read_one(fd).status, 200);
    for (int i = 0; i < 50; ++i) {
      const auto asked = std::chrono::steady_clock::now();
      ASSERT_EQ(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), static_cast<ssize_t>(ask.size()));
      const httptest::Response r = httptest::read_one(fd);
      took.push_back(std::chrono::steady_clock::now() - asked);
      ASSERT_EQ(r.status, 200) << i;
      if (target[1] == 'u') ASSERT_NE(r.body.find("Name0999"), std::string::npos);
    }
    // A loaded machine may hold some answers back for a moment (on two busy cores, a few of the
    // fifty); a stall holds back every answer it comes with.
    std::sort(took.begin(), took.end());
    const auto most = took[took.size() * 3 / 4];
    EXPECT_LT(most - (kOverUsual ? took[took.size() / 2] : std::chrono::steady_clock::duration{}), kMost)
        << "median " << std::chrono::duration<double, std::milli>(took[took.size() / 2]).count() << " ms";
  }
  ::close(fd);
}

// The import form names its book once: in its action's query, with no field of the same name
// that would be joined to it.
TEST_F(PhonebookPages, ImportFormNamesTheBookOnce) {
  auto form = get(bob_, "/um/users/tbimport.html?" + userid(bob_));
  ASSERT_EQ(form.status, 200);
  size_t start = form.body.find("<FORM NAME='userForm'");
  ASSERT_NE(start, std::string::npos);
  std::string html = form.body.substr(start, form.body.find("</FORM>", start) - start);
  EXPECT_EQ(count_of(html, "userid="), 1u);
  EXPECT_EQ(count_of(html, "NAME='userid'"), 0u);
}

// Every answer of an import, taken or refused, is a page of the book: it carries the book's title
// in the browser's tab and history, as the list does, and a Back button: to the import form for a
// file that was not taken, to the book for one that was.
TEST_F(PhonebookPages, EveryImportAnswerCarriesTheBooksTitleAndWayBack) {
  const auto title_of = [](const std::string& body) {
    const size_t start = body.find("<TITLE>"), end = body.find("</TITLE>");
    return start == std::string::npos || end == std::string::npos ? std::string("(none)")
                                                                  : body.substr(start + 7, end - start - 7);
  };
  const std::string book_title = title_of(get(bob_, "/um/users/tbview.html?" + userid(bob_)).body);
  ASSERT_NE(book_title, "(none)");
  program_->upload_settings().max_spool_file = 100;
  struct Case {
    const char* what;
    httptest::Response answer;
    const char* back_to;
  };
  const Case cases[] = {
      {"no file", import(bob_, bob_, "Abel;;1;;;;\n", "other_field"), "/um/users/tbimport.html?"},
      {"too large", import(bob_, bob_, std::string(200, 'x')), "/um/users/tbimport.html?"},
      {"lines left out", import(bob_, bob_, "Bad<x;;1;;;;\n"), "/um/users/tbview.html?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title_of(c.answer.body), book_title) << c.what;
    EXPECT_NE(c.answer.body.find("NAME='ButtonBack' VALUE='Back' STYLE='WIDTH:90px' ONCLICK='javascript:FunctionBack()'"),
              std::string::npos)
        << c.what << c.answer.body;
    const size_t back = c.answer.body.find("function FunctionBack()");
    ASSERT_NE(back, std::string::npos) << c.what;
    const std::string target = c.answer.body.substr(back, c.answer.body.find('}', back) - back);
    EXPECT_NE(target.find(c.back_to), std::string::npos) << c.what << target;
    EXPECT_NE(target.find(userid(bob_)), std::string::npos) << c.what << target;
  }
}

// A file larger than any book is refused: by its length before the body is read, or while it
// arrives; the book stays. A file whose lines go far past the book's limit fills it and
// reports the rest quickly.
TEST_F(PhonebookPages, ImportsAreBoundedAndQuick) {
  add_entry(bob_.uid, "Old", "", "555");
  program_->upload_settings().max_spool_file = 1000;
  std::string lines;
  while (lines.size() <= 1000) lines += "Abel;Bea;123;;;;\n";
  auto too_large = import(bob_, bob_, lines);
  EXPECT_EQ(too_large.status, 413);
  EXPECT_NE(too_large.body.find("larger than this page can read"), std::string::npos) << too_large.body;
  EXPECT_EQ(book_of(bob_.uid).size(), 1u);
  while (lines.size() <= 80 * 1024) lines += "Abel;Bea;123;;;;\n";
  EXPECT_EQ(import(bob_, bob_, lines).status, 403);
  EXPECT_EQ(book_of(bob_.uid).size(), 1u);
  EXPECT_TRUE(fs::is_empty(root_ + "/db/transfer/upload"));

  program_->upload_settings().max_spool_file = web::kPhonebookFileMax;
  std::string big;
  for (int i = 0; big.size() < 5 * 1024 * 1024; ++i) big += "Name" + std::to_string(i) + ";Given;030123456;;;;\n";
  auto started = std::chrono::steady_clock::now();
  auto refused = import(bob_, bob_, big);
  auto took = std::chrono::steady_clock::now() - started;
  const size_t lines_in_big = static_cast<size_t>(std::count(big.begin(), big.end(), '\n'));
  EXPECT_NE(refused.body.find("Line number (csv): 5-" + std::to_string(lines_in_big) + "<"), std::string::npos);
  EXPECT_EQ(book_of(bob_.uid).size(), 4u);
  // The bound is the release build's; the sanitizers make every step several times slower.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  constexpr int kSlower = 5;
#else
  constexpr int kSlower = 1;
#endif
  EXPECT_LT(took, std::chrono::seconds(5 * kSlower));
}

// The actions that change data are posted, their form token in the body: a link (GET) to any of
// them answers 405 and changes nothing, and a post from another site or from an opaque origin
// ("null") is refused.
TEST_F(PhonebookPages, ActionsArePostedFromOurOwnPagesOnly) {
  const uint32_t id = add_entry(bob_.uid, "Abel", "", "123");
  const std::string remove = "/um/users/cgi-bin/umu-tbedelete?" + userid(bob_) + "&csrf=" + bob_.csrf +
                             "&cnt=1&tbedest0=" + std::to_string(id) + "/0";
  const std::string book = "?" + userid(bob_) + "&csrf=" + bob_.csrf;
  const std::pair<const Login*, std::string> links[] = {
      {&bob_, remove},
      {&bob_, "/um/users/cgi-bin/umu-tbeadd" + book + "&lastname=X&tbetyp0=2&tbeval0=1"},
      {&bob_, "/um/users/cgi-bin/umu-tbechange" + book},
      {&bob_, "/um/users/cgi-bin/umu-keyview" + book},
      {&bob_, "/um/users/cgi-bin/umu-keyadd" + book},
      {&bob_, "/um/users/cgi-bin/umu-keychange" + book},
      {&bob_, "/um/users/cgi-bin/umu-keydelete" + book},
      {&bob_, "/um/users/cgi-bin/umu-egchange" + book},
      {&admin_, "/um/users/cgi-bin/umu-remove?cnt=1&userid0=" + std::to_string(bob_.uid) + "&csrf=" + admin_.csrf},
      {&admin_, "/um/users/cgi-bin/umu-assign?start=201&group=1&csrf=" + admin_.csrf},
      {&admin_, "/acd/agents/cgi-bin/acdag-remove?acdagcnt=1&acdagtid1=" + std::to_string(bob_.uid) + "&csrf=" +
                    admin_.csrf},
  };
  for (const auto& [who, link] : links) EXPECT_EQ(get(*who, link).status, 405) << link;
  EXPECT_EQ(book_of(bob_.uid).size(), 1u);

  const size_t query = remove.find('?');
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  for (const char* origin : {"Origin: null\r\n", "Origin: http://elsewhere.example\r\n"})
    EXPECT_EQ(httptest::request(port_, "POST", remove.substr(0, query), bob_.cookie + form + origin,
                                remove.substr(query + 1))
                  .status,
              403)
        << origin;
  EXPECT_EQ(book_of(bob_.uid).size(), 1u);
  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n";
  EXPECT_EQ(httptest::request(port_, "POST", remove.substr(0, query), bob_.cookie + form + own, remove.substr(query + 1))
                .status,
            302);
  EXPECT_TRUE(book_of(bob_.uid).empty());

  // The pages post them.
  auto page = get(bob_, "/um/users/tbedelete.html?" + userid(bob_));
  EXPECT_NE(page.body.find("ACTION='/um/users/cgi-bin/umu-tbedelete'"), std::string::npos);
  EXPECT_NE(page.body.find("METHOD='POST'"), std::string::npos);
}

// A long import holds up nobody: while its body arrives, and while its lines are written, the login
// page answers at once. The import writes a book of 1000 entries from a 5 MB file and refuses the
// lines past them.
TEST_F(PhonebookPages, OtherRequestsAreAnsweredDuringALongImport) {
  // The bounds are the release build's; the sanitizers make every step several times slower.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  constexpr int kSlower = 5;
#else
  constexpr int kSlower = 1;
#endif
  with_db([&] {
    dbv_client_t* client = kfgr_g1__get_dbinf_ptr(2);
    uint16_t key = 1, limit = 1000;
    EXPECT_EQ(dbv001__14_set_max_pers_anzahl(&key, &limit, client), 0u);
    uint32_t gid = kfgr__vs_userinfo3_get(bob_.uid).value.gid;
    return dbv240__17_set_max_pers_tbuch(&gid, &limit, client);
  });
  std::string lines;
  for (int i = 0; lines.size() < 5 * 1024 * 1024; ++i) lines += "Name" + std::to_string(i) + ";Given;030123456;;;;\n";
  const std::string boundary = "----zuzo";
  const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + bob_.csrf +
                           "\r\n--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"__file_upload_\"; filename=\"book.csv\"\r\n"
                           "Content-Type: text/csv\r\n\r\n" +
                           lines + "\r\n--" + boundary + "--\r\n";
  const std::string head = "POST /um/users/tbload.html?" + userid(bob_) + "&Action=Import HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(port_) + "\r\nConnection: close\r\n" + bob_.cookie +
                           "Content-Type: multipart/form-data; boundary=" + boundary +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  auto send_all = [](int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  };
  using Clock = std::chrono::steady_clock;
  auto login_page_time = [&] {
    auto start = Clock::now();
    auto page = httptest::request(port_, "GET", "/login.html");
    EXPECT_EQ(page.status, 200);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  };
  const int fd = httptest::connect_to(port_);
  ASSERT_GE(fd, 0);
  timeval patience{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);

  // Half the file has arrived.
  ASSERT_TRUE(send_all(fd, head + body.substr(0, body.size() / 2)));
  EXPECT_LT(login_page_time().count(), 200 * kSlower);

  // The rest arrives and the import runs: the login page is asked for until the import answers,
  // and at least once before that.
  const auto sent = Clock::now();
  ASSERT_TRUE(send_all(fd, body.substr(body.size() / 2)));
  std::vector<std::chrono::milliseconds> meanwhile;
  for (;;) {
    // The import's answer is awaited a little between two askings, so that the asking does not
    // take the machine from the import.
    pollfd answer{fd, POLLIN, 0};
    if (::poll(&answer, 1, meanwhile.empty() ? 0 : 20) == 1) break;
    meanwhile.push_back(login_page_time());
  }
  auto imported = httptest::read_response(fd);
  const auto took = Clock::now() - sent;
  ::close(fd);
  EXPECT_EQ(imported.status, 200);
  // The typical answer counts: on a busy machine a single one may come late.
  ASSERT_FALSE(meanwhile.empty());
  std::sort(meanwhile.begin(), meanwhile.end());
  EXPECT_LT(meanwhile[meanwhile.size() / 2].count(), 200 * kSlower);
  EXPECT_LT(took, std::chrono::seconds(5 * kSlower));
  std::printf("import of %zu bytes: %lld ms; login page asked %zu times meanwhile, median %lld ms, slowest %lld ms\n",
              body.size(), static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
              meanwhile.size(), static_cast<long long>(meanwhile[meanwhile.size() / 2].count()),
              static_cast<long long>(meanwhile.back().count()));
}

}  // namespace
