// The page library: escaping by context, records in pages, ids, actions, rights and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "web/controls.h"
#include "web/escape.h"
#include "web/texts.h"
#include "web/writer.h"

namespace {

// Runs one hostile text through the HTML and script escapers, then compares html_escape_to, which
// writes into a caller's buffer, with html_escape, which returns a string.
TEST(Escaping, EachContextNeutralisesItsSpecialCharacters) {
  const std::string attack = "x'><script>alert(\"1\")</script>&";
  EXPECT_EQ(web::html_escape(attack), "x&#39;&gt;&lt;script&gt;alert(&quot;1&quot;)&lt;/script&gt;&amp;");
  // A backslash and a line break are added because both have a meaning inside a script string,
  // though not in HTML.
  std::string js = web::js_escape(attack + "\\\n");
  for (char bad : std::string("'\"<>&\\\n()")) {
    // A backslash only starts an \xHH escape.
    if (bad == '\\') continue;
    EXPECT_EQ(js.find(bad), std::string::npos) << bad;
  }
  EXPECT_EQ(web::js_escape("a'b"), "a\\x27b");
  // In place, as the copying form escapes it, every special character at its longest.
  char room[sizeof "x'\"" * web::kHtmlEscapeGrowth];
  // Three characters are the limit here: room is sized for four at their longest form, as sizeof
  // also counts the terminator. The empty text must give length 0. The result is built from the
  // returned length, so no terminator is expected in the buffer.
  for (const std::string& text : {attack, std::string("\"\"\""), std::string(), std::string("plain")})
    EXPECT_EQ(std::string(room, web::html_escape_to(room, text.substr(0, 3))), web::html_escape(text.substr(0, 3)));
  // Texts longer than a word: each special character at every place of the first words, and
  // every byte value (the high ones included) in one text.
  std::string every;
  // The counter is an int because a char could not reach 256 to end the loop. Byte 0 is left out,
  // which makes 255 characters.
  for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
  // Seventeen characters are one more than two eight-byte words, so there is a remainder after the
  // whole words.
  std::vector<std::string> texts = {every, std::string(17, '&')};
  for (char special : std::string("&<>\"'"))
    for (size_t at = 0; at < 24; ++at) {
      // The literal is split because \xe9 would otherwise take the following a, b and c as further
      // hex digits. The text has 27 characters, so places 0 to 23 all lie inside it; at place 0
      // the special character replaces the high byte.
      std::string text =
          "\xe9"
          "abcdefghijklmnopqrstuvwxyz";
      text[at] = special;
      texts.push_back(text);
    }
  for (const std::string& text : texts) {
    // The buffer has exactly the size a caller must provide, the text's length times
    // kHtmlEscapeGrowth, with nothing to spare.
    std::vector<char> wide(text.size() * web::kHtmlEscapeGrowth);
    EXPECT_EQ(std::string(wide.data(), web::html_escape_to(wide.data(), text)), web::html_escape(text)) << text;
  }
  // A space becomes %20 and not a plus sign, the byte 0xE9 is encoded as it stands, and the tilde
  // is left alone.
  EXPECT_EQ(web::url_component("a b/&<=\xe9~"), "a%20b%2F%26%3C%3D%E9~");
}

// Covers the text form of binary records: two lower-case hex digits for a byte and a short form
// for a run of zero bytes.
TEST(RecordText, EncodesZeroRunsAndDecodesOnlyItsOwnForm) {
  const uint8_t ten[10] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  // Reads as byte 01, three zeros (z3), byte 02, five zeros (z5).
  EXPECT_EQ(web::record_hex_encode(ten, sizeof ten), "01z302z5");
  uint8_t twenty[22] = {};
  twenty[0] = 0xab;
  twenty[21] = 0x10;
  // The array has 22 bytes: ab, twenty zeros, 10. A run of twenty is too long for one digit, so it
  // is written as Z and three hex digits, 014.
  EXPECT_EQ(web::record_hex_encode(twenty, sizeof twenty), "abZ01410");

  uint8_t out[32];
  // An ASSERT, since comparing the bytes makes sense only when ten were decoded.
  ASSERT_EQ(web::record_hex_decode("01z302z5", out, sizeof out), 10u);
  EXPECT_EQ(std::memcmp(out, ten, 10), 0);
  // In turn: an empty run in the short and in the long form, an upper-case digit, an odd number of
  // digits, a run length that is no digit, a long run length cut short, and characters that are
  // not hex. All give 0, which therefore means refusal.
  for (const char* bad : {"z0", "Z000", "0A", "abc", "zg", "Z01", "xx"})
    EXPECT_EQ(web::record_hex_decode(bad, out, sizeof out), 0u) << bad;
  // A text that does not fit is refused, not cut.
  EXPECT_EQ(web::record_hex_decode("01z302z5", out, 9), 0u);
}

// A sealed record comes back byte for byte, while a changed, unsealed or shortened text gives 0.
TEST(RecordText, SealedRecordsRefuseAnyChange) {
  uint8_t record[144] = {};
  std::memcpy(record + 8, "alice", 5);
  std::string sealed = web::record_seal(record, sizeof record);
  uint8_t out[144];
  ASSERT_EQ(web::record_unseal(sealed, out, sizeof out), sizeof record);
  EXPECT_EQ(std::memcmp(out, record, sizeof record), 0);

  std::string flipped = sealed;
  // Picks a digit that differs from the present one, so the text really changes whatever stood
  // there, and keeps its length.
  flipped[2] = flipped[2] == '6' ? '7' : '6';
  EXPECT_EQ(web::record_unseal(flipped, out, sizeof out), 0u);
  // The plain encoding of the same record is refused too: a correct form without the seal is not
  // enough.
  EXPECT_EQ(web::record_unseal(web::record_hex_encode(record, sizeof record), out, sizeof out), 0u);
  EXPECT_EQ(web::record_unseal(sealed.substr(0, sealed.size() - 1), out, sizeof out), 0u);

  // Through a form: written as the hidden "data" field, read back from the request.
  auto page = httpkit::make_test_request("GET", "/x");
  web::page_write_record(*page, record, sizeof record);
  // The field must hold the very text made above, so sealing the same record again has to give the
  // same result.
  EXPECT_NE(page->body().find("NAME='data' VALUE='" + sealed + "'"), std::string::npos);
  auto form = httpkit::make_test_request("POST", "/x");
  form->set_var("data", sealed);
  EXPECT_EQ(web::page_read_record(*form, out, sizeof out), sizeof record);
  form->set_var("data", flipped);
  EXPECT_EQ(web::page_read_record(*form, out, sizeof out), 0u);
}

// The password digest must not reach the browser, yet the sealed record must keep its full size so
// that it can be read back into the same structure.
TEST(RecordText, UserRecordsLeaveTheirDigestOut) {
  kfgr_web_userinfo_t user{};
  user.uid = 9;
  std::memcpy(user.loginname, "admin", 5);
  std::memcpy(user.pwcrypted, "900150983cd24fb0d6963f7d28e17f72", 32);
  auto page = httpkit::make_test_request("GET", "/x");
  web::page_write_user_record(*page, user);
  EXPECT_EQ(page->body().find("3930303135"), std::string::npos);  // "90015" in hex
  const std::string marker = "VALUE='";
  // Takes what lies between the first VALUE=' and the next quote. This works because the sealed
  // text contains no quote.
  size_t at = page->body().find(marker) + marker.size();
  std::string sealed = page->body().substr(at, page->body().find('\'', at) - at);
  uint8_t out[sizeof user];
  ASSERT_EQ(web::record_unseal(sealed, out, sizeof out), sizeof user);
  // The 32 bytes from 16 on, the place of the digest, have to be zero, while the login name at
  // offset 8 must survive.
  for (size_t i = 16; i < 48; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(std::memcmp(out + 8, "admin", 5), 0);
}

// One id has one spelling: no sign, space, prefix, leading zero or trailing letter. The limit is
// 32 bits, so 4294967295 is accepted and 4294967296 is refused instead of wrapping to 0.
TEST(Ids, OneStrictDecimalForm) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t id;
  };
  const Case cases[] = {{"0", true, 0},          {"7", true, 7},          {"10", true, 10},
                        {"4294967295", true, 0xFFFFFFFF}, {"4294967296", false, 0}, {"010", false, 0},
                        {"0x10", false, 0},      {"-1", false, 0},        {"+1", false, 0},
                        {"", false, 0},          {" 1", false, 0},        {"1a", false, 0},
                        {"99999999999", false, 0}};
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so an accepted text that leaves the id unwritten
    // fails the test.
    uint32_t id = 12345;
    EXPECT_EQ(web::parse_id(c.text, &id), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

// "Create" alone gives 2, but "NewCreate" gives 6 although it contains that word, so the order of
// the comparisons matters. Words inside a longer text count ("xUploadx" gives 8), case matters
// ("set" gives 0), and 0 stands for no action.
TEST(Actions, ExactWordsFirstThenContainment) {
  const std::pair<const char*, int> cases[] = {{"Set", 1},       {"Create", 2},  {"Delete", 3}, {"NewCreate", 6},
                                               {"xUploadx", 8},  {"NewSet", 7},  {"LangDel", 5}, {"Langupl", 4},
                                               {"DoImport", 9},  {"set", 0},     {"", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(web::page_action_code(text), code) << text;
}

// The first argument is the level a user has, the second the mask that is asked for.
TEST(Rights, UserManagementLevelsAdmitTheirMasks) {
  EXPECT_TRUE(web::umuperm_admits(32766, 32766));
  EXPECT_TRUE(web::umuperm_admits(32766, 12345));
  EXPECT_TRUE(web::umuperm_admits(15018, 6144));
  EXPECT_FALSE(web::umuperm_admits(15018, 32766));
  EXPECT_FALSE(web::umuperm_admits(6144, 15018));
  // 6144 does not have bit 0 set and still admits 1, so this is not a plain bit test.
  EXPECT_TRUE(web::umuperm_admits(6144, 1));
  EXPECT_FALSE(web::umuperm_admits(1, 6144));
  EXPECT_FALSE(web::umuperm_admits(0, 1));
  // 0x3aab is 15019, one more than the level 15018. It has bit 0 set and is larger than 1, yet it
  // admits nothing here: a number that is not a known level must not pass by its bits or its size.
  EXPECT_FALSE(web::umuperm_admits(0x3aab, 1));
}

// Language 1 is German, 2 English and 3 French; an unknown code such as 12 gets the English text.
TEST(Texts, LanguagesFallBackToEnglish) {
  EXPECT_STREQ(web::page_text(2, 383), "Please log on to the system.");
  EXPECT_STREQ(web::page_text(1, 383), "Bitte melden Sie sich am System an.");
  // The texts hold one byte per accented letter, here 0xE8, so they are not UTF-8.
  EXPECT_STREQ(web::page_text(3, 383), "Veuillez vous connecter au syst\xe8me.");
  EXPECT_STREQ(web::page_text(1, 1402), "");  // empty in every language
  EXPECT_STREQ(web::page_text(12, 0), "Accept");
  EXPECT_STREQ(web::page_text(2, 1402), "");
  EXPECT_STREQ(web::page_text(2, 1412), "");  // the first number past the table
  // The refusal a person meets when he would move the last full user manager to a lesser group.
  EXPECT_STREQ(web::page_text(2, 1411),
               "The last user with full user-management rights cannot be moved to a group with lesser rights.");
  EXPECT_STREQ(web::page_text(1, 1411),
               "Der letzte Benutzer mit vollen Rechten der Benutzerverwaltung kann nicht in eine Gruppe mit geringeren "
               "Rechten verschoben werden.");
  EXPECT_STREQ(web::page_text(3, 1411),
               "Le dernier utilisateur disposant de tous les droits de gestion des utilisateurs ne peut pas \xeatre "
               "d\xe9plac\xe9 dans un groupe aux droits inf\xe9rieurs.");
  // Negative numbers are accepted as arguments and give the empty text, like numbers past the end.
  EXPECT_STREQ(web::page_text(2, -1), "");
  EXPECT_STREQ(web::portal_text(2, 9), "Logout");
  EXPECT_STREQ(web::portal_text(1, 9), "Abmelden");
  // A code without a text of its own is named in a general sentence; code 11, which user_identity
  // in routines.cpp reports, has its own text.
  EXPECT_EQ(web::config_error_text(2, 999), "Operation could not be executed (error 999).");
  EXPECT_EQ(web::config_error_text(2, 11), web::page_text(2, 744));
}

// Checks the texts shown for stored codes and the functions that read them back. Some codes are
// shown but deliberately not read back, so the two directions are not mirror images everywhere.
TEST(Texts, DisplayTextsAndTheirReadBack) {
  EXPECT_STREQ(web::terminal_type_text(2, 1), web::page_text(2, 42));
  EXPECT_STREQ(web::terminal_type_text(2, 50), web::page_text(2, 65));
  // 49 and 51 are the neighbours of the known type 50, and 22 and 0 are unknown as well, so the
  // known numbers have gaps.
  for (uint32_t unknown : {0u, 22u, 49u, 51u})
    EXPECT_STREQ(web::terminal_type_text(2, unknown), "Unknown type of hardware device") << unknown;
  EXPECT_STREQ(web::time_zone_text(2, 70), "Faroe Islands/Faeroe");
  EXPECT_STREQ(web::time_zone_text(2, 164), "");
  EXPECT_STREQ(web::feature_key_function_text(2, 134), "Function");
  EXPECT_STREQ(web::feature_key_function_text(2, 137), web::page_text(2, 1284));
  EXPECT_STREQ(web::sip_key_function_text(2, 0), "-");
  EXPECT_STREQ(web::phonebook_number_kind_text(2, 6), "?");
  EXPECT_STREQ(web::lock_state_text(2, -1), "none");
  EXPECT_STREQ(web::lock_state_text(2, 6), "");
  // The model is identified by a character code, hence the character arguments.
  EXPECT_STREQ(web::sip_phone_model_text(2, '/'), web::page_text(2, 100));
  EXPECT_STREQ(web::sip_phone_model_text(2, 'x'), "");

  EXPECT_EQ(web::language_parse(2, "german"), 1u);
  EXPECT_EQ(web::language_parse(2, "czech "), 0u);  // code 11 is not read back
  EXPECT_EQ(web::yes_no_parse(2, "Yes"), 1u);
  // Reading back compares case: "Yes" gives 1, "yes" gives 0.
  EXPECT_EQ(web::yes_no_parse(2, "yes"), 0u);
  // Here -1 means not recognised, the same value that is shown as "none".
  EXPECT_EQ(web::lock_state_parse(2, "not barred"), 1);
  EXPECT_EQ(web::lock_state_parse(2, "Pre-barring"), -1);  // state 2 is shown, never read back
  // The round trip also requires the 21 texts to differ from each other, since two equal ones
  // could not both return their own number. Function 0, shown as "-", is left out.
  for (uint32_t f = 1; f <= 21; ++f)
    EXPECT_EQ(web::sip_key_function_parse(2, web::sip_key_function_text(2, f)), f) << f;
  for (uint32_t t = 1; t <= 7; ++t) EXPECT_EQ(web::ivm_box_type_parse(2, web::ivm_box_type_text(2, t)), t) << t;
  EXPECT_EQ(web::standard_personal_parse(2, web::page_text(2, 193)), 2u);
}

// Follows texts into the three contexts of a page (attribute, script string, cell) and the form
// token from the session to its check.
TEST(Writer, EscapesWhatItIsGivenAndAddsTheFormToken) {
  auto page = httpkit::make_test_request("GET", "/x");
  web::page_write_hidden(*page, "empty", "");
  web::page_write_hidden(*page, "name", "a'><script>");
  EXPECT_NE(page->body().find("<INPUT TYPE=hidden NAME='empty'>\n"), std::string::npos);
  EXPECT_NE(page->body().find("VALUE='a&#39;&gt;&lt;script&gt;'"), std::string::npos);

  web::page_write_form_start(*page, "FormChange", "POST", "/um", "");
  EXPECT_EQ(page->body().find("NAME='csrf'"), std::string::npos);  // no session: no token
  web::PageSession session{7, 2, "00112233445566778899aabbccddeeff"};
  // The current session is kept as a pointer to this local object, so it has to be reset before
  // the test returns; otherwise later tests would see a dangling session.
  web::set_current_page_session(&session);
  web::page_write_form_start(*page, "FormChange", "POST", "/um", "");
  EXPECT_NE(page->body().find("<INPUT TYPE=hidden NAME='csrf' VALUE='00112233445566778899aabbccddeeff'>"),
            std::string::npos);
  auto post = httpkit::make_test_request("POST", "/um");
  // With a session but no token in the request the form is refused.
  EXPECT_FALSE(web::csrf_valid(*post));
  // Differs from the session's token in the last digit only, so a comparison that stopped early
  // would accept it.
  post->set_var("csrf", "00112233445566778899aabbccddeefe");
  EXPECT_FALSE(web::csrf_valid(*post));
  post->set_var("csrf", session.csrf);
  EXPECT_TRUE(web::csrf_valid(*post));
  web::set_current_page_session(nullptr);
  // The request still carries the right token, but without a session there is nothing it could
  // match.
  EXPECT_FALSE(web::csrf_valid(*post));

  auto script = httpkit::make_test_request("GET", "/x");
  web::page_write_alert(*script, "it's </script>");
  // The closing script tag must not appear in the output, since a browser ends the script there
  // even inside a string; its angle brackets become \x3C and \x3E.
  EXPECT_EQ(script->body(), "alert('it\\x27s \\x3C/script\\x3E');\n");
  // The cell writer receives the link unescaped and turns its & into &amp; itself, unlike
  // ListTextRows, which expects that done.
  web::list_write_cells(*script, "", {{"<b>", "", "/um?x=1&y=2", 10}}, false);
  EXPECT_NE(script->body().find("HREF='/um?x=1&amp;y=2'>&lt;b&gt;</A>"), std::string::npos);
}

// The rows of a long list are written as list_write_cells writes each row, also where they
// reach the answer in several pieces; the links come escaped already.
TEST(Writer, TextRowsAreTheCellRowsOfAList) {
  // A row's text and link are kept unescaped here; the loop escapes the link only for the writer
  // that needs it so.
  struct Case {
    const char* what;
    std::string colour, text, link;
  };
  const Case cases[] = {
      {"text", "EEEEEE", "Name", ""},
      {"linked text", "FFFFFF", "Name", "/um/users/tbechange.html?userid=7&tbeid=12"},
      {"escaped", "a'b", "<b>&\"it's\"</b>", "/x?a='1'&b=<2>"},
      {"no text, a link", "EEEEEE", "", "/x?a=1"},
      {"no colour", "", "0301 12345", ""},
      {"long", "EEEEEE", std::string(300, '&'), std::string(200, '\'')},
  };
  auto cells = httpkit::make_test_request("GET", "/x");
  auto texts = httpkit::make_test_request("GET", "/x");
  {
    web::ListTextRows rows(*texts);
    for (int round = 0; round < 40; ++round)
      for (const Case& c : cases) {
        // Each row has a linked cell, an empty one and a plain one, so the two writers must also
        // agree on empty cells.
        web::list_write_cells(*cells, c.colour, {{c.text, "", c.link, 0}, {"", "", "", 0}, {c.text, "", "", 0}}, false);
        // Kept in a named string because ListText holds views: the characters must live until row
        // returns.
        const std::string link = web::html_escape(c.link);
        rows.row(c.colour, {{c.text, link}, {{}, {}}, {c.text, {}}});
      }
    // The rows are in the answer as they are made.
    EXPECT_GT(texts->body().size(), 0u);
  }
  // Ensures that the answer is really long. The "long" case alone brings over 4000 bytes a row,
  // 300 ampersands written twice at five bytes each plus 200 escaped quotes, and 40 rounds of it
  // exceed 64 KiB.
  EXPECT_GT(texts->body().size(), 64u * 1024);
  EXPECT_EQ(texts->body(), cells->body());
  // Repeats each case as a single row, so that a difference is reported under the name of its case
  // and not within one huge text.
  for (const Case& c : cases) {
    auto one = httpkit::make_test_request("GET", "/x");
    auto other = httpkit::make_test_request("GET", "/x");
    web::list_write_cells(*one, c.colour, {{c.text, "", c.link, 0}}, false);
    // The temporary string from html_escape lives until the end of the statement, which is long
    // enough for the view on it.
    web::ListTextRows(*other).row(c.colour, {{c.text, web::html_escape(c.link)}});
    EXPECT_EQ(other->body(), one->body()) << c.what;
  }
}

TEST(Writer, ButtonsComeInTheBarsOrder) {
  auto page = httpkit::make_test_request("GET", "/x");
  // Cancel has the lowest bit and still comes last: the order is that of the bar, not that of the
  // flag values.
  web::page_write_buttons(*page, 0x1 | 0x8, 2);
  size_t change = page->body().find("NAME='ButtonChange' VALUE='Change'");
  size_t cancel = page->body().find("NAME='ButtonCancel' VALUE='Cancel'");
  // Both must be found before they are compared, because npos is the largest size_t and a missing
  // Cancel would count as coming later.
  ASSERT_NE(change, std::string::npos);
  ASSERT_NE(cancel, std::string::npos);
  EXPECT_LT(change, cancel);
  EXPECT_NE(page->body().find("ONCLICK='javascript:FunctionCancel()'"), std::string::npos);
}

TEST(Writer, FieldsAndFormTables) {
  auto page = httpkit::make_test_request("GET", "/x");
  web::FormField select;
  select.label = "Language";
  select.name = "uilang2";
  select.kind = 3;
  select.size = 1;
  // The empty third option is not written: the expected text below goes straight from the second
  // option to the end of the selection.
  select.options = {"english", "<b>german</b>", ""};
  select.selected = 1;
  web::FormField text;
  text.label = "Surname";
  text.name = "lastname";
  text.kind = 1;
  text.size = 16;
  text.max_length = 16;
  text.value = "O'Brien";
  // The same field as read-only: its value must appear as escaped text in a paragraph, not in an
  // input.
  web::FormField shown = text;
  shown.read_only = true;
  shown.value = "<i>x</i>";
  web::page_write_form_table(*page, "", {select, text, shown});
  const std::string& body = page->body();
  // Without option values the positions are the values; texts and values are escaped.
  EXPECT_NE(body.find("<OPTION VALUE='0'>english</OPTION>\n<OPTION SELECTED VALUE='1'>&lt;b&gt;german&lt;/b&gt;</OPTION>\n</SELECT>"),
            std::string::npos);
  EXPECT_NE(body.find("VALUE='O&#39;Brien' SIZE='16' MAXLENGTH='16'>"), std::string::npos);
  EXPECT_NE(body.find("<P>&lt;i&gt;x&lt;/i&gt;&nbsp;</P>"), std::string::npos);
  // Rows alternate their colours.
  size_t first = body.find("BGCOLOR='EEF5F8'"), second = body.find("BGCOLOR='DBECF5'"),
         third = body.find("BGCOLOR='EEF5F8'", first + 1);
  // Three rows give the colours first, second, first. The third search starts after the first hit,
  // and the explicit npos test is needed because npos would satisfy the comparison.
  EXPECT_TRUE(first < second && second < third && third != std::string::npos);
  // A field that lacks what its kind needs writes an empty cell.
  auto empty = httpkit::make_test_request("GET", "/x");
  // Only name and kind are set. The row is still closed, so the table around it stays intact.
  web::FormField broken;
  broken.name = "x";
  broken.kind = 1;
  web::page_write_field(*empty, broken, "FormChange");
  EXPECT_EQ(empty->body(), "<P>&nbsp;</P>\n</TD>\n</TR>\n");
}

TEST(Writer, UrlsAndErrorTexts) {
  auto request = httpkit::make_test_request("GET", "/x");
  request->set_var("uid", "0x00000001");
  request->set_var("AcdGrpId", "7 & 8");
  // IvmId is asked for but not in the request, so it is left out; uid takes the question mark,
  // AcdGrpId the ampersand, and the & within its value becomes %26.
  EXPECT_EQ(web::url_append_vars("/acd/view.html", *request, {"uid", "AcdGrpId", "IvmId"}),
            "/acd/view.html?uid=0x00000001&AcdGrpId=7%20%26%208");
  // A name already in the URL wins: uid stays 2 although the request has another value, and it is
  // not added twice.
  EXPECT_EQ(web::url_append_vars("/a?uid=2", *request, {"uid"}), "/a?uid=2");
  EXPECT_EQ(web::help_path(3, "x.html"), "/help/fr/x.html");
  // Unlike page_text, which falls back to English for language 12, the help falls back to German.
  EXPECT_EQ(web::help_path(12, "x.html"), "/help/de/x.html");
  web::page_write_config_error(*request, 2, 999);
  EXPECT_EQ(request->body(), "<p><strong>Operation could not be executed (error 999).</strong></p>\n");
}

TEST(Writer, ValidateScriptChecksEveryFlagInOrder) {
  web::FormField name;
  name.label = "Name 'x'";
  name.name = "GrpName";
  name.kind = 1;
  // Two flags on one field must give two checks, the lower bit first.
  name.validation = 0x1 | 0x4;
  web::FormField max;
  max.label = "TbMax";
  max.name = "TbMax";
  max.kind = 1;
  max.validation = 0x80;  // a range of 0..0 is no range: no check
  web::FormField pick;
  pick.label = "Pick";
  pick.name = "Sel";
  pick.kind = 3;
  pick.events = 1;
  auto page = httpkit::make_test_request("GET", "/x");
  web::page_write_validate_script(*page, {name, max, pick}, "", 2);
  const std::string& body = page->body();
  size_t not_empty = body.find("if(!FunctionCheckNotEmpty(document.FormChange.GrpName.value))");
  size_t alnum = body.find("if(!FunctionCheckAlphanum(document.FormChange.GrpName.value))");
  EXPECT_NE(not_empty, std::string::npos);
  EXPECT_LT(not_empty, alnum);
  // The line break is written as backslash and n for the script to interpret, and the quotes in
  // the label arrive as \x27 so that they cannot end the alert's string.
  EXPECT_NE(body.find("alert('The following value is missing:\\nName \\x27x\\x27');"), std::string::npos);
  EXPECT_EQ(body.find("FunctionCheckRange"), std::string::npos);
  EXPECT_NE(body.find("HiddenMem1.value <= 0"), std::string::npos);
  // The number is 10 plus the field's position: the first field uses HiddenMem10, and the
  // selection at position 2 would use HiddenMem12.
  EXPECT_NE(body.find("HiddenMem10.value = document.FormChange.GrpName.value;"), std::string::npos);
  EXPECT_EQ(body.find("HiddenMem12"), std::string::npos);  // the selection counts, it is not kept

  // With a maximum above 0 the range becomes real and the check appears with both limits, 0 and
  // 250.
  max.range_max = 250;
  auto ranged = httpkit::make_test_request("GET", "/x");
  web::page_write_validate_script(*ranged, {max}, "", 2);
  EXPECT_NE(ranged->body().find("if(!FunctionCheckRange(document.FormChange.TbMax.value, 0, 250))"), std::string::npos);
  auto none = httpkit::make_test_request("GET", "/x");
  // A field without a label is not checked, and with nothing to check the whole script is left
  // out, not just its body.
  web::page_write_validate_script(*none, {web::FormField{}}, "", 2);
  EXPECT_EQ(none->body(), "");
}

// Checks which menu items show for a selection, then how the page writes them.
TEST(Navigation, TheSelectedPathOpens) {
  // 0 Users, 1 Groups (1), 2 .. 4 its pages (2), 5 Lists (1), 6 .. 7 level 0, 8 a child of 7.
  std::vector<web::NavItem> items = {{0, "Users", "/um"},     {1, "Groups", "/g"},  {2, "View", "/g/v"},
                                     {2, "Change", "/g/c"},   {2, "New", "/g/n"},   {1, "Lists", "/l"},
                                     {0, "Phone book", "/tb"}, {0, "Help", "/h"},    {1, "Index", "/h/i"}};
  struct Case {
    int selected;
    std::vector<size_t> shown;
  };
  // Selecting 3 opens its parents 0 and 1, its siblings 2 and 4, and 5 beside its parent, but not
  // 8 under another item. Selecting 0 shows its children 1 and 5 without their children. 99 lies
  // past the end and acts like -1.
  const Case cases[] = {
      {-1, {0, 6, 7}},
      {3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, {0, 1, 5, 6, 7}},
      {7, {0, 6, 7, 8}},
      {99, {0, 6, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(web::nav_items_shown(items, c.selected), c.shown) << c.selected;

  auto page = httpkit::make_test_request("GET", "/um/nav.html?Item=3");
  page->set_var("Item", "3");
  page->set_var("uid", "0x00000007");
  web::page_write_nav_items(*page, "/um/nav.html", items);
  const std::string& body = page->body();
  // The selected item gets a class of its own, and its link loads the item's page into FrameBase.
  EXPECT_NE(body.find("<TR CLASS='nav_sub_sel'><TD><A HREF='/g/c' TARGET='FrameBase'"), std::string::npos);
  // The reload address keeps the uid and carries the item's position; its & is written as \x26
  // because it stands in a script string.
  EXPECT_NE(body.find("/um/nav.html?uid=0x00000007\\x26Item=3"), std::string::npos);
  EXPECT_NE(body.find("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Change&nbsp;</A>"), std::string::npos);
  // A malformed selection selects nothing.
  auto odd = httpkit::make_test_request("GET", "/um/nav.html");
  // The leading zero makes the position invalid. It must not be read as 3, which would open the
  // branch containing "Change".
  odd->set_var("Item", "03");
  web::page_write_nav_items(*odd, "/um/nav.html", items);
  EXPECT_EQ(odd->body().find("Change"), std::string::npos);
}

}  // namespace
