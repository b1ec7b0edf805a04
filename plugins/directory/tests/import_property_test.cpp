// The book import's promise, as a property over a real offline database of release 6.2: "after
// the import the book is what the log says, line by line, and every line of the file is told".
// The generator makes a book (external entries and speed dials) and a file whose lines share
// speed dials, numbers and names with each other and with the book's own entries, now and then a
// line the loader refuses. The model is small: the book by key before, every loaded line's log
// line applied to it (added and changed: the line's entry under its key; "already": the key held
// those fields; refused: the key as it was), and "changed" must name the entry it replaced. The
// book read back after the import must be the model, key by key. It reaches: lines added,
// already held, changed over a book entry, refused by the system, refused at loading for a key an
// earlier line took, and refused at loading for a field.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "book_file.h"
#include "book_import.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "service.h"
#include "book_session.h"
#include "telvo_classes.h"

namespace {

using namespace telvo;
using namespace frvdirectory;
namespace fs = std::filesystem;

std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

using frvdirectory::testing::open_offline;

// What a person reads of an entry: name, the number as dialled (the book may keep its access
// code apart) and, for a speed dial, its number.
std::string Shown(const vs_tbeinfo_t& e) {
  const std::string code = (e.tbemask & 0x0080) ? Text(e.tbebelkz.tlnrnr, sizeof e.tbebelkz.tlnrnr) : std::string{};
  std::string shown = Text(e.tbename.tbename, sizeof e.tbename.tbename) + "=" + code +
                      Text(e.tbedialnr.tbedialnr, sizeof e.tbedialnr.tbedialnr);
  if (e.tbetype == VS_TBETYPE_EXTERN) shown += "#" + Text(e.tbekw.kw, sizeof e.tbekw.kw);
  return shown;
}

std::map<std::string, std::string> BookByKey(ITelvo* t) {
  std::map<std::string, std::string> book;
  ReadBookBatches(t, [&](std::span<const vs_tbeinfo_t> batch) {
    for (const vs_tbeinfo_t& e : batch) book[BookKey(e)] = Shown(e);
  });
  return book;
}

// A line of the file as generated, and the entry it stands for.
struct Line {
  bool speed_dial;
  std::string name, number, kw;
  bool bad;  // without its number: refused at loading
  std::string text() const {
    if (bad) return name + ";;other";
    return speed_dial ? name + ";" + number + ";extern;0;;" + kw : name + ";" + number + ";other";
  }
};

rc::Gen<Line> GenLine() {
  return rc::gen::exec([] {
    Line l;
    l.speed_dial = *rc::gen::weightedElement<bool>({{2, false}, {1, true}});
    l.name = *rc::gen::element<std::string>("Ann", "Bob", "Kantine", "Pforte", "Neuname");
    l.number = *rc::gen::element<std::string>("0301", "0302", "0303", "4811");
    l.kw = *rc::gen::element<std::string>("11", "12");
    l.bad = *rc::gen::weightedElement<bool>({{9, false}, {1, true}});
    return l;
  });
}

vs_tbeinfo_t EntryOf(const Line& l) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000E;
  e.tbetype = l.speed_dial ? VS_TBETYPE_EXTERN : VS_TBETYPE_OTHER;
  std::memcpy(e.tbename.tbename, l.name.data(), l.name.size());
  std::memcpy(e.tbedialnr.tbedialnr, l.number.data(), l.number.size());
  if (l.speed_dial) {
    e.tbemask |= 0x00A0;
    e.tbebelkz.tlnrnr[0] = '0';
    std::memcpy(e.tbekw.kw, l.kw.data(), l.kw.size());
  }
  return e;
}

std::vector<std::string> LinesOf(const std::string& log) {
  std::vector<std::string> out;
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(log.substr(at, end - at));
  return out;
}

class ImportProperty : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = platform::make_temp_dir("frvdirectory-import-property");
    platform::registry::testing::use_memory_store();
    ComPtr<ITelvo15> t = open_offline(root_ + "/template");
    ASSERT_TRUE(t) << "a new offline database";
    EXPECT_EQ(t->CloseSession(), S_OK);
  }
  static void TearDownTestSuite() { platform::remove_tree(root_); }
  static std::string root_;
};
std::string ImportProperty::root_;

// A line under the number of a book entry renames it, and the log says which entry it was.
TEST_F(ImportProperty, ALineUnderABookEntrysNumberRenamesItAndTheLogNamesTheEntry) {
  const std::string dir = root_ + "/rename";
  fs::copy(root_ + "/template", dir, fs::copy_options::recursive);
  ComPtr<ITelvo15> t = open_offline(dir);
  ASSERT_TRUE(t);
  for (const Line& l : {Line{false, "Kantine", "4811", "", false}, Line{false, "Pforte", "4812", "", false}}) {
    vs_tbeinfo_t e = EntryOf(l);
    vs_bool_t* done = nullptr;
    ASSERT_EQ(t->tbeinfo_add(&e, &done), S_OK) << l.name;
    platform::com::CoTaskMemFree(done);
  }
  BookLoader loader("Neuname;4811;other\nPforte;4812;other\n", ';', BookTexts{});
  while (!loader.Step(3)) {
  }
  BookImport job(t.get(), nullptr, loader.entries(), [](HRESULT) { return std::string("failed"); });
  job.read_book = [](ITelvo* telvo, const std::function<void(std::span<const vs_tbeinfo_t>)>& take) {
    ReadBookBatches(telvo, take);
  };
  while (!job.Step(std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) {
  }
  const std::vector<std::string> told = LinesOf(job.log());
  ASSERT_GE(told.size(), 2u) << job.log();
  EXPECT_EQ(told[0], "Neuname: changed (was Kantine, 4811)");
  EXPECT_EQ(told[1], "Pforte: already in the book");
  std::vector<std::string> held;
  for (const auto& [key, shown] : BookByKey(t.get())) held.push_back(shown);
  EXPECT_EQ(held, (std::vector<std::string>{"Neuname=4811", "Pforte=4812"}));
  EXPECT_EQ(t->CloseSession(), S_OK);
  t = nullptr;
  platform::remove_tree(dir);
}

TEST_F(ImportProperty, TheBookIsWhatTheLogSaysLineByLineAndEveryLineIsTold) {
  unsigned round = 0;
  const bool held = rc::check("the book is what the log says", [&] {
    const auto book_lines = *rc::gen::container<std::vector<Line>>(*rc::gen::inRange(0, 4), GenLine());
    const auto file_lines = *rc::gen::container<std::vector<Line>>(*rc::gen::inRange(1, 9), GenLine());
    const bool grouped = *rc::gen::arbitrary<bool>();

    const std::string dir = root_ + "/case" + std::to_string(++round);
    fs::copy(root_ + "/template", dir, fs::copy_options::recursive);
    ComPtr<ITelvo15> t = open_offline(dir);
    RC_ASSERT(t);
    for (const Line& l : book_lines) {
      if (l.bad) continue;
      vs_tbeinfo_t e = EntryOf(l);
      vs_bool_t* done = nullptr;
      t->tbeinfo_add(&e, &done);  // the book holds what the system took
      platform::com::CoTaskMemFree(done);
    }
    const std::map<std::string, std::string> before = BookByKey(t.get());

    std::string text;
    for (const Line& l : file_lines) text += l.text() + "\n";
    BookLoader loader(text, ';', BookTexts{});
    while (!loader.Step(3)) {
    }
    ComPtr<ITelvoWriteGroup> group;
    if (grouped) t->QueryInterface(ITelvoWriteGroup::iid, group.put_void());
    BookImport job(t.get(), group.get(), loader.entries(), [](HRESULT) { return std::string("failed"); });
    job.read_book = [](ITelvo* telvo, const std::function<void(std::span<const vs_tbeinfo_t>)>& take) {
      ReadBookBatches(telvo, take);
    };
    while (!job.Step(std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) {
    }
    const std::map<std::string, std::string> after = BookByKey(t.get());
    EXPECT_EQ(t->CloseSession(), S_OK);
    t = nullptr;
    platform::remove_tree(dir);

    // Every line of the file is told: at loading as refused or by its name, and each loaded one
    // again by the import, in the file's order.
    const std::vector<std::string> loading = LinesOf(loader.log());
    RC_ASSERT(loading.size() == file_lines.size());
    std::vector<std::string> told = LinesOf(job.log());
    RC_ASSERT(told.size() >= loader.entries().size());
    std::map<std::string, std::string> model = before;
    size_t next = 0;
    bool key_taken = false, bad_field = false, added = false, already = false, changed = false, refused = false;
    for (size_t i = 0; i < file_lines.size(); ++i) {
      const std::string& said = loading[i];
      if (said.starts_with("Error in line " + std::to_string(i + 1) + ": ")) {
        (said.find("is already given in line") != std::string::npos ? key_taken : bad_field) = true;
        continue;
      }
      RC_ASSERT(said == file_lines[i].name);
      const vs_tbeinfo_t& entry = loader.entries()[next];
      const std::string& outcome = told[next++];
      const std::string key = BookKey(entry), name = file_lines[i].name;
      const auto was = model.find(key);
      if (outcome == name + ": added") {
        added = true;
        RC_ASSERT(was == model.end());
        model[key] = Shown(entry);
      } else if (outcome == name + ": already in the book") {
        already = true;
        RC_ASSERT(was != model.end());
        RC_ASSERT(was->second == Shown(entry));
      } else if (outcome.starts_with(name + ": changed (was ")) {
        changed = true;
        RC_ASSERT(was != model.end());
        const std::string old = was->second.substr(0, was->second.find('#'));
        const std::string named = outcome.substr(name.size() + 15, outcome.size() - name.size() - 16);
        RC_ASSERT(named == old.substr(0, old.find('=')) + ", " + old.substr(old.find('=') + 1));
        model[key] = Shown(entry);
      } else {
        refused = true;
        RC_ASSERT(outcome.starts_with(name + ": refused: "));
      }
    }
    // The states the generator reaches, printed with the run's distribution.
    RC_CLASSIFY(added, "added");
    RC_CLASSIFY(already, "already");
    RC_CLASSIFY(changed, "changed");
    RC_CLASSIFY(refused, "refused by the system");
    RC_CLASSIFY(key_taken, "key of an earlier line");
    RC_CLASSIFY(bad_field, "bad field");
    RC_ASSERT(told.size() > next && told[next] == "Import finished:");
    RC_ASSERT(after == model);
  });
  EXPECT_TRUE(held) << "RapidCheck printed its seed and the shrunk case above";
}

}  // namespace
