// The English texts of our tables whose German (or French) differs, for tests that look at a
// window in that language: any text the window shows that equals one of them was left English
// (a text a table gives in that language somewhere, as "Hardware" or "Name", is no finding).
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zlt::testing {

class EnglishTexts {
 public:
  // Reads every resource table (*.res.tsv) below `source_dir`'s platform, shell and plugins, and
  // the message catalogue, for `language` "de" or "fr".
  explicit EnglishTexts(const std::string& source_dir, const std::string& language = "de") : language_(language) {
    const size_t column = language == "fr" ? 7 : 6;
    namespace fs = std::filesystem;
    for (const char* top : {"platform", "shell", "plugins"})
      for (const auto& e : fs::recursive_directory_iterator(fs::path(source_dir) / top)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 8 && name.ends_with(".res.tsv")) read_table(e.path(), 5, column);
      }
    read_catalogue(fs::path(source_dir) / "config/messages/messages.tsv");
    for (const std::string& de : german_) english_.erase(de);
  }

  // Those of `shown` that are English texts of ours whose German differs.
  std::vector<std::string> english_in(const std::vector<std::string>& shown) const {
    std::vector<std::string> out;
    for (const std::string& s : shown)
      if (english_.count(plain(s))) out.push_back(s);
    return out;
  }
  size_t size() const { return english_.size(); }

  // A text as compared: mnemonic marks and what follows a tab dropped, blanks trimmed.
  static std::string plain(const std::string& text) {
    std::string t = text.substr(0, text.find('\t'));
    std::string out;
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] != '&' || (i + 1 < t.size() && t[i + 1] == '&')) out += t[i];
    const size_t a = out.find_first_not_of(' '), b = out.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
  }

 private:
  void add(const std::string& en, const std::string& de) {
    const std::string e = plain(en), d = plain(de);
    // Texts with inserts never show as they stand; one letter is no text.
    if (e.size() < 2 || e.find('%') != std::string::npos) return;
    if (!d.empty()) german_.insert(d);
    if (!d.empty() && d != e) english_.insert(e);
  }
  static std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) out.push_back(line.substr(at, tab - at));
    out.push_back(line.substr(at));
    return out;
  }
  void read_table(const std::filesystem::path& file, size_t en, size_t de) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      const auto f = fields(line);
      if (f.size() > de) add(f[en], f[de]);
    }
  }
  void read_catalogue(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string code, english;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      const auto f = fields(line);
      if (f.size() < 3) continue;
      if (f[1] == "en") code = f[0], english = f[2];
      if (f[1] == language_ && f[0] == code) add(english, f[2]);
    }
  }

  std::string language_;
  std::set<std::string> english_, german_;  // german_: the texts of `language_`
};

}  // namespace zlt::testing
