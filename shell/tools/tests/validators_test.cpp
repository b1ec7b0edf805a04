#include "frvtools/validators.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "frvtools/record_text.h"
#include "ui/host.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

namespace ui = platform::ui;

namespace {

TEST(IpeiCheck, CheckDigitAndZeroPadding) {
  struct Case {
    const char* text;
    bool zero_padded;
    bool valid;
  };
  const Case cases[] = {
      {"1234567890121", false, true},   // weighted sum 320, remainder 1
      {"1234567890127", false, false},
      {"05*", false, true},             // remainder 10 needs "*"
      {"050", false, false},
      {"0000000000017", true, true},    // zeros but for the last four: no check
      {"0000000000017", false, false},
      {"0000000010017", true, false},   // a non-zero before the last four is checked
      {"000000000A017", true, false},
      {"12a4", false, false},
      {"1", false, false},              // nothing to weigh: the check digit is 0
      {"0", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(frvtools::ipei_valid(c.text, c.zero_padded), c.valid) << c.text;
}

TEST(PathCheck, ForbiddenCharactersAndWildcards) {
  struct Case {
    const char* path;
    int message;  // 0: acceptable
    char character;
  };
  const Case cases[] = {
      {"/home/user/backup.qyb", 0, 0}, {"relative/dir/file name.txt", 0, 0}, {"C:\\names:with colons", 0, 0},
      {"a?b", 164, '?'},               {"dir/*.txt", 164, '*'},              {"a|b", 163, '|'},
      {"\"quoted\"", 163, '"'},        {"x<y", 163, '<'},                    {"x>y", 163, '>'},
      {"tab\there", 163, '\t'},        {"del\x7f", 163, '\x7f'},             {"a|b?c", 163, '|'},
  };
  for (const Case& c : cases) {
    const auto fault = frvtools::path_fault(c.path);
    if (c.message == 0) {
      EXPECT_FALSE(fault) << c.path;
    } else {
      ASSERT_TRUE(fault) << c.path;
      EXPECT_EQ(fault->message, c.message) << c.path;
      EXPECT_EQ(fault->character, c.character) << c.path;
    }
  }
}

// A page with one edit field (id 10) and a validator run right after its exchange.
class Page : public ui::Window {
 public:
  explicit Page(std::function<void(ui::DataExchange&, const std::string&)> validate)
      : validate_(std::move(validate)) {
    add(9, ui::Kind::Edit);
    add(10, ui::Kind::Edit);
  }
  std::string other = "x";
  std::string value;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(9, other);
    dx.text(10, value);
    validate_(dx, value);
  }

 private:
  std::function<void(ui::DataExchange&, const std::string&)> validate_;
};

class PageTest : public ::testing::Test {
 protected:
  PageTest() { ui::set_language(ui::Lang::En); }
  ~PageTest() override { ui::set_language(std::nullopt); }

  // Saves `text` through a page running `validate`; true when the exchange passed.
  bool save(const std::string& text, const std::function<void(ui::DataExchange&, const std::string&)>& validate) {
    page_ = std::make_unique<Page>(validate);
    page_->set_text(10, text);
    page_->set_focus(9);
    return page_->update_data(true);
  }
  int focus() const { return page_->focus(); }

  ui::ScriptedHost host;
  ui::HostScope scope{host};
  std::unique_ptr<Page> page_;
};

TEST_F(PageTest, MinCharsMessages) {
  auto min = [](int m) { return [m](ui::DataExchange& dx, const std::string& v) { FRV_DDV_MinChars(&dx, v, m); }; };
  EXPECT_TRUE(save("abc", min(3)));
  host.expect_message("You must enter a value.", ui::IDOK);
  EXPECT_FALSE(save("", min(1)));
  EXPECT_EQ(focus(), 10);
  host.expect_message("Enter no fewer than 3 character(s).", ui::IDOK);
  EXPECT_FALSE(save("ab", min(3)));
  EXPECT_EQ(host.transcript().back().style, ui::MB_OK | ui::MB_ICONWARNING);
  // Characters, not bytes.
  EXPECT_TRUE(save("äöü", min(3)));
  // Loading never complains.
  Page page(min(5));
  EXPECT_TRUE(page.update_data(false));
  EXPECT_EQ(host.pending(), 0u);
}

// Names as a technician types them, into a 16-byte record text field: stored whole in the
// system's code page and read back as typed, or refused with a message that says why.
// A text too long for its field names the room left with the singular for one character and the
// plural otherwise, in each language.
TEST_F(PageTest, RecordTextTooLongNamesRoomForOneInTheSingular) {
  struct Case {
    ui::Lang lang;
    size_t width;
    const char* said;
  } cases[] = {
      {ui::Lang::En, 1, "Enter no more than 1 character."},
      {ui::Lang::En, 2, "Enter no more than 2 characters."},
      {ui::Lang::De, 1, "Geben Sie nicht mehr als 1 Zeichen ein."},
      {ui::Lang::De, 2, "Geben Sie nicht mehr als 2 Zeichen ein."},
      {ui::Lang::Fr, 1, "N'entrez pas plus d'un caractère."},
      {ui::Lang::Fr, 2, "N'entrez pas plus de 2 caractères."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ui::set_language(c.lang);
    EXPECT_EQ(frvtools::record_text_message(frvtools::check_record_text("abc", c.width)), c.said);
    ui::set_language(std::nullopt);
  }
}

TEST_F(PageTest, RecordTextIsStoredWholeInTheSystemsCodePageOrRefused) {
  struct Case {
    const char* typed;
    const char* stored;   // the field's bytes; null when refused
    const char* message;  // the refusal
  };
  const Case cases[] = {
      {"Reception", "Reception", nullptr},
      {"\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCl", "\xC4rzte-Z\xFCrich-M\xFCl", nullptr},  // 16 characters, 19 bytes of UTF-8
      {"Stra\xC3\x9F" "e \xE2\x82\xAC 5", "Stra\xDF" "e \x80 5", nullptr},                // the euro sign has a place
      {"0123456789abcdef", "0123456789abcdef", nullptr},
      {"0123456789abcdefg", nullptr, "Enter no more than 16 characters."},
      {"\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCll", nullptr, "Enter no more than 16 characters."},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", nullptr, "The character \"\xC5\x81\" cannot be stored"},  // Polish L with stroke
      {"Snow \xE2\x98\x83", nullptr, "The character \"\xE2\x98\x83\" cannot be stored"},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    char field[16];
    std::memset(field, 'x', sizeof field);
    const bool stored = frvtools::put_record_text(field, c.typed);
    EXPECT_EQ(stored, c.stored != nullptr);
    if (c.stored) {
      EXPECT_EQ(std::string(field, strnlen(field, sizeof field)), c.stored);
      EXPECT_EQ(frvtools::record_text(field), c.typed) << "read back as typed";
    } else {
      EXPECT_EQ(std::string(field, sizeof field), std::string(16, 'x')) << "a refusal leaves the field";
    }
    // The dialog's check says the same, with the message.
    if (c.message) host.expect_message(c.message, ui::IDOK);
    EXPECT_EQ(save(c.typed, [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_RecordText(&dx, v, 16); }),
              c.message == nullptr);
    EXPECT_EQ(host.pending(), 0u);
  }
  // Names written as UTF-8 by earlier desktop versions read as they were typed.
  const char earlier[16] = "M\xC3\xBCller";
  EXPECT_EQ(frvtools::record_text(earlier), "M\xC3\xBCller");
  const char plain[16] = "M\xFCller";
  EXPECT_EQ(frvtools::record_text(plain), "M\xC3\xBCller");
}

class PathTest : public PageTest {
 protected:
  PathTest() {
    dir_ = std::filesystem::temp_directory_path() / ("frv_path_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    existing_ = (dir_ / "there.qyb").string();
    std::FILE* f = std::fopen(existing_.c_str(), "w");
    std::fclose(f);
  }
  ~PathTest() override { std::filesystem::remove_all(dir_); }

  static std::function<void(ui::DataExchange&, const std::string&)> path(bool must_exist, bool overwrite,
                                                                        bool folder) {
    return [=](ui::DataExchange& dx, const std::string& v) { FRV_DDV_Path(&dx, v, must_exist, overwrite, folder); };
  }

  std::filesystem::path dir_;
  std::string existing_;
};

TEST_F(PathTest, CharacterRules) {
  host.expect_message("Enter a valid file name.", ui::IDOK);
  EXPECT_FALSE(save((dir_ / "a?.qyb").string(), path(false, false, false)));
  host.expect_message("The character \"|\" is not permissible in a file name.", ui::IDOK);
  EXPECT_FALSE(save((dir_ / "a|b.qyb").string(), path(false, false, false)));
  EXPECT_EQ(focus(), 10);
  EXPECT_TRUE(save((dir_ / "sub dir/a:b.qyb").string(), path(false, false, false)));
  EXPECT_TRUE(save("", path(false, false, false)));
}

TEST_F(PathTest, ExistenceOverwriteAndFolder) {
  EXPECT_TRUE(save(existing_, path(true, false, true)));
  const std::string missing = (dir_ / "missing.qyb").string();
  host.expect_message("The file \"" + missing + "\" does not exist.", ui::IDOK);
  EXPECT_FALSE(save(missing, path(true, false, false)));

  host.expect_message("already exists. If you continue", ui::IDOK);
  EXPECT_TRUE(save(existing_, path(false, true, false)));
  // A question, captioned as one.
  EXPECT_EQ(host.transcript().back().style, ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
  EXPECT_EQ(host.transcript().back().caption, "Replace file");
  host.expect_message("already exists. If you continue", ui::IDCANCEL);
  EXPECT_FALSE(save(existing_, path(false, true, false)));
  EXPECT_EQ(focus(), 10);
  EXPECT_TRUE(save(missing, path(false, true, true)));

  // A folder is never taken for the file: neither offered to be replaced nor read.
  for (bool must_exist : {false, true}) {
    host.expect_message("\"" + dir_.string() + "\" is a folder. Enter the name of a file.", ui::IDOK);
    EXPECT_FALSE(save(dir_.string(), path(must_exist, !must_exist, true)));
  }
  // A file whose folder is missing, or is a file, is refused with the reason, in the window's
  // language, as the exports' writes give it.
  const std::string nowhere = (dir_ / "no such folder" / "x.qyb").string();
  host.expect_message("The file \"" + nowhere + "\" cannot be created: its folder does not exist.", ui::IDOK);
  EXPECT_FALSE(save(nowhere, path(false, false, true)));
  const std::string below_file = existing_ + "/x.qyb";
  host.expect_message("The file \"" + below_file + "\" cannot be created: a part of its path is no folder.", ui::IDOK);
  EXPECT_FALSE(save(below_file, path(false, false, true)));
  struct Restore {
    ~Restore() { ui::set_language(std::nullopt); }
  } restore;
  ui::set_language(ui::Lang::De);
  host.expect_message("Die Datei „" + nowhere + "“ kann nicht erstellt werden: der Ordner existiert nicht.", ui::IDOK);
  EXPECT_FALSE(save(nowhere, path(false, false, true)));
  ui::set_language(ui::Lang::Fr);
  host.expect_message("Le fichier « " + nowhere + " » ne peut pas être créé : son dossier n'existe pas.", ui::IDOK);
  EXPECT_FALSE(save(nowhere, path(false, false, true)));

  // The question to replace a file, read whole in each language.
  const std::pair<ui::Lang, std::string> questions[] = {
      {ui::Lang::En, "The file \"" + existing_ + "\" already exists. If you continue, the file will be overwritten."},
      {ui::Lang::De, "Die Datei „" + existing_ + "“ existiert bereits. Wenn Sie fortfahren, dann wird die Datei überschrieben."},
      {ui::Lang::Fr, "Le fichier « " + existing_ + " » existe déjà. Si vous continuez, le fichier existant va être écrasé."},
  };
  for (const auto& [lang, question] : questions) {
    ui::set_language(lang);
    host.expect_message(question, ui::IDCANCEL);
    EXPECT_FALSE(save(existing_, path(false, true, false)));
    ASSERT_FALSE(host.transcript().empty());
    EXPECT_EQ(host.transcript().back().text, question);
  }
}

// The question whether to replace a file reports no error: it is titled as the question it
// asks, in the wizard around the page, not as an error.
TEST_F(PathTest, TheQuestionToReplaceAFileIsTitledAsAQuestion) {
  ui::Window wizard;
  wizard.set_title("Export Wizard");
  Page page(path(false, true, false));
  page.set_parent(&wizard);
  page.set_text(10, existing_);
  host.expect_message("already exists. If you continue", ui::IDCANCEL);
  EXPECT_FALSE(page.update_data(true));
  ASSERT_FALSE(host.transcript().empty());
  EXPECT_EQ(host.transcript().back().caption, "Replace file");
  // A refusal stays an error's box.
  host.expect_message("does not exist", ui::IDOK);
  Page must(path(true, false, false));
  must.set_parent(&wizard);
  must.set_text(10, (dir_ / "missing.qyb").string());
  EXPECT_FALSE(must.update_data(true));
  EXPECT_EQ(host.transcript().back().caption, "");
}

}  // namespace
