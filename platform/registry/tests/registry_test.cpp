/*
 * Exercises the registry store through its public interface and, in the last test, through the
 * command-line tool run as a separate process. The StoreTest cases run once over a memory store
 * and once over a file store, so both must answer alike. The FileStore cases look at what reaches
 * the disk: sharing between stores, skipped writes, damaged text, file modes, a killed writer and
 * open descriptors. Files go into a temporary directory made for the test. ProcessStore also
 * changes the environment and the process-wide store, which later tests in the same process
 * inherit.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace reg = platform::registry;
using reg::Hive;
using reg::Status;
using reg::Value;

namespace {

// The parameter picks the backend: true is the file store, false the memory store. GoogleTest
// builds a new fixture for each case, so no values carry over from one to the next.
class StoreTest : public ::testing::TestWithParam<bool> {
 protected:
  // The folders /u and /m are not made here, so the file store has to create them itself on its
  // first write.
  void SetUp() override {
    dir_ = platform::make_temp_dir("regtest");
    s_ = GetParam() ? reg::make_file_store(dir_ + "/u/hkcu.reg", dir_ + "/m/hklm.reg", dir_ + "/m/hkcr.reg")
                    : reg::make_memory_store();
  }
  // GoogleTest calls this also after a failed ASSERT has left the test body, so the directory goes
  // then too.
  void TearDown() override { platform::remove_tree(dir_); }
  std::string dir_;
  std::shared_ptr<reg::Store> s_;
};

TEST_P(StoreTest, TypedValuesRoundTripAndKeysAreCaseInsensitive) {
  const std::string k = std::string(reg::kRoot) + "\\TELVO";
  // A quote, a newline, a backslash and a two-byte UTF-8 letter: a hive kept as text has to carry
  // each of them unchanged.
  ASSERT_EQ(s_->set_value(Hive::LocalMachine, k, "Text", Value::string("a \"q\"\n\\ \xc3\xa4")), Status::Ok);
  ASSERT_EQ(s_->set_value(Hive::LocalMachine, k, "Num", Value::dword(0xFFFFFFFF)), Status::Ok);
  // Bit 40 lies outside 32 bits, so a number cut to a dword on the way would read back as 0.
  ASSERT_EQ(s_->set_value(Hive::LocalMachine, k, "Big", Value::qword(1ull << 40)), Status::Ok);
  ASSERT_EQ(s_->set_value(Hive::LocalMachine, k, "Bin", Value::binary({0, 1, 0xff})), Status::Ok);
  // The empty string in the middle must not end the list; otherwise "y z" would be lost.
  ASSERT_EQ(s_->set_value(Hive::LocalMachine, k, "Multi", Value::multi({"x", "", "y z"})), Status::Ok);
  // The empty name is the key's default value. The text would look the same as a plain string, so
  // the check below is on the type.
  ASSERT_EQ(s_->set_value(Hive::LocalMachine, k, "", Value::string("def", reg::ValueType::ExpandString)), Status::Ok);

  // Setting a value far below has created the keys above it as well, and only in the hive it was
  // set in.
  EXPECT_TRUE(s_->key_exists(Hive::LocalMachine, "software\\HALBRICK"));
  EXPECT_FALSE(s_->key_exists(Hive::CurrentUser, "Software\\Halbrick"));
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, "SOFTWARE\\halbrick\\Ostiva Configure\\CurrentVersion\\telvo", "text")->text,
            "a \"q\"\n\\ \xc3\xa4");
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, k, "Num")->number, 0xFFFFFFFFu);
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, k, "Big")->number, 1ull << 40);
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, k, "Bin")->bytes, (std::vector<uint8_t>{0, 1, 0xff}));
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, k, "Multi")->strings, (std::vector<std::string>{"x", "", "y z"}));
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, k, "")->type, reg::ValueType::ExpandString);
  // A missing value and a missing key both come back as an empty result, with no separate error.
  EXPECT_FALSE(s_->get_value(Hive::LocalMachine, k, "missing"));
  EXPECT_FALSE(s_->get_value(Hive::LocalMachine, k + "\\none", "Num"));
}

TEST_P(StoreTest, ValuesKeepOrderOfFirstSetAndSubkeysSortByName) {
  for (const char* n : {"{B}", "{A}", "zzz", "{C}"}) s_->set_value(Hive::LocalMachine, "K", n, Value::string(""));
  s_->set_value(Hive::LocalMachine, "K", "{a}", Value::dword(1));  // same value, other case
  s_->delete_value(Hive::LocalMachine, "K", "zzz");
  // Setting "{a}" changed "{A}" in place: it kept its position and its first spelling. Deleting
  // "zzz" closes the gap, so {B}, {A}, zzz, {C} becomes {B}, {A}, {C}.
  EXPECT_EQ(*s_->value_names(Hive::LocalMachine, "K"), (std::vector<std::string>{"{B}", "{A}", "{C}"}));
  EXPECT_EQ(s_->get_value(Hive::LocalMachine, "K", "{A}")->number, 1u);

  for (const char* n : {"beta", "Alpha", "gamma"}) s_->create_key(Hive::ClassesRoot, std::string("CLSID\\") + n);
  // Created as beta, Alpha, gamma: subkeys come back by name, unlike values, which keep the order
  // they were set in.
  EXPECT_EQ(*s_->subkeys(Hive::ClassesRoot, "CLSID"), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // A key that does not exist gives no list at all, which a caller can tell from an empty list.
  EXPECT_FALSE(s_->subkeys(Hive::ClassesRoot, "nothing"));
}

TEST_P(StoreTest, DeleteTreeRemovesEverythingBelow) {
  // This creates {X} only as a step on the path; it has a subkey but no value of its own.
  s_->set_value(Hive::ClassesRoot, "CLSID\\{X}\\InprocServer32", "", Value::string("/lib/x.so"));
  s_->set_value(Hive::ClassesRoot, "CLSID\\{Y}", "", Value::string("y"));
  EXPECT_EQ(s_->delete_tree(Hive::ClassesRoot, "clsid\\{x}"), Status::Ok);
  EXPECT_FALSE(s_->key_exists(Hive::ClassesRoot, "CLSID\\{X}\\InprocServer32"));
  EXPECT_TRUE(s_->key_exists(Hive::ClassesRoot, "CLSID\\{Y}"));
  // Deleting what is already gone reports NotFound rather than Ok, and the same holds for a value.
  EXPECT_EQ(s_->delete_tree(Hive::ClassesRoot, "CLSID\\{X}"), Status::NotFound);
  EXPECT_EQ(s_->delete_value(Hive::ClassesRoot, "CLSID\\{Y}", "nope"), Status::NotFound);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StoreTest, ::testing::Values(false, true));

TEST(FileStore, ChangesAreSeenByASecondStoreAndSurviveReopen) {
  std::string dir = platform::make_temp_dir("regtest");
  auto a = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  // Both stores are opened before anything is written, so neither can have picked up the other's
  // values at opening.
  auto b = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  ASSERT_EQ(a->set_value(Hive::CurrentUser, "S\\T", "v", Value::dword(7)), Status::Ok);
  // A store that read its hive once and kept answering from that copy would miss this value.
  EXPECT_EQ(b->get_value(Hive::CurrentUser, "S\\T", "v")->number, 7u);
  ASSERT_EQ(b->set_value(Hive::CurrentUser, "S\\T", "w", Value::dword(8)), Status::Ok);
  // The write through b had to start from what a had saved; from an older view it would have
  // dropped "v".
  EXPECT_EQ(*a->value_names(Hive::CurrentUser, "S\\T"), (std::vector<std::string>{"v", "w"}));
  EXPECT_FALSE(a->key_exists(Hive::LocalMachine, "S"));  // hives are separate files
  platform::remove_tree(dir);
}

// A value set as it stands already leaves the file as it is (no new file, no sync); a changed
// value, a new one and one of another type are written.
TEST(FileStore, AValueSetAsItStandsIsNotWrittenAgain) {
  std::string dir = platform::make_temp_dir("regtest");
  auto s = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  // The inode number shows whether the hive was replaced. This rests on a save putting a new file
  // in place, since rewriting the old file would keep its number. 0 means there is no file.
  auto file_id = [&] {
    struct stat st {};
    return ::stat((dir + "/cu.reg").c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  ASSERT_EQ(s->set_value(Hive::CurrentUser, "View", "width", Value::dword(120)), Status::Ok);
  const ino_t written = file_id();
  ASSERT_NE(written, ino_t{0});
  // "Width" differs from "width" only in case, so it must be matched to the existing value before
  // the comparison.
  EXPECT_EQ(s->set_value(Hive::CurrentUser, "View", "Width", Value::dword(120)), Status::Ok);
  EXPECT_EQ(file_id(), written) << "the same value was written again";
  // In turn: a new number for an old name (120 to 121), a new name, and the same name with another
  // type. The last pair, 121 and "121", reads alike as text and must still count as a change.
  const struct {
    const char* name;
    Value value;
  } changes[] = {{"width", Value::dword(121)}, {"order", Value::dword(121)}, {"order", Value::string("121")}};
  for (const auto& c : changes) {
    // Taken anew in each round, because the previous change has itself replaced the file.
    const ino_t before = file_id();
    EXPECT_EQ(s->set_value(Hive::CurrentUser, "View", c.name, c.value), Status::Ok);
    EXPECT_NE(file_id(), before) << c.name;
  }
  auto again = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  EXPECT_EQ(again->get_value(Hive::CurrentUser, "View", "width")->number, 121u);
  EXPECT_EQ(again->get_value(Hive::CurrentUser, "View", "order")->text, "121");
  platform::remove_tree(dir);
}

TEST(FileStore, UnreadableFileIsAnErrorAndIsNeverOverwritten) {
  std::string dir = platform::make_temp_dir("regtest");
  { std::ofstream(dir + "/lm.reg") << "garbage\n"; }
  auto s = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  // A hive that cannot be understood must not be taken for an empty one: the save would then
  // replace it with a file holding only this value, and the old contents would be lost.
  EXPECT_EQ(s->set_value(Hive::LocalMachine, "A", "b", Value::dword(1)), Status::IoError);
  // A reader gets no error here; the key simply counts as absent.
  EXPECT_FALSE(s->key_exists(Hive::LocalMachine, "A"));
  std::ifstream in(dir + "/lm.reg");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "garbage");
  platform::remove_tree(dir);
}

// Under umask 022: missing hive folders are made 0700, a 0755 one of the user's own is tightened,
// a hive and its lock are 0600, also when a killed writer left its temporary file 0644.
TEST(FileStore, HivesAndTheirFoldersAreTheUsersAlone) {
  // The umask belongs to the whole process, so it is put back at the end. Under 022 a plain create
  // would give 0644 and 0755, so the stricter modes checked below have to come from the store.
  const mode_t mask = ::umask(022);
  std::string dir = platform::make_temp_dir("regtest");
  ::mkdir((dir + "/m").c_str(), 0755);
  { std::ofstream(dir + "/m/hklm.reg.tmp") << "left over\n"; }
  ::chmod((dir + "/m/hklm.reg.tmp").c_str(), 0644);
  // The user's hive lies two missing folders deep, so both /u and /u/v have to be created with the
  // right mode.
  auto s = reg::make_file_store(dir + "/u/v/hkcu.reg", dir + "/m/hklm.reg", dir + "/m/hkcr.reg");
  ASSERT_EQ(s->set_value(Hive::CurrentUser, "K", "v", Value::dword(1)), Status::Ok);
  ASSERT_EQ(s->set_value(Hive::LocalMachine, "K", "v", Value::dword(1)), Status::Ok);
  auto mode = [&](const std::string& name) {
    struct stat st {};
    // If stat fails, 07777 is returned, which matches no expected mode, so a missing file fails
    // the check. The mask drops the file type and keeps the permission and special bits.
    return ::stat((dir + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  for (const char* folder : {"/u", "/u/v", "/m"}) EXPECT_EQ(mode(folder), 0700u) << folder;
  for (const char* file : {"/u/v/hkcu.reg", "/u/v/hkcu.reg.lock", "/m/hklm.reg", "/m/hklm.reg.lock"})
    EXPECT_EQ(mode(file), 0600u) << file;
  ::umask(mask);
  platform::remove_tree(dir);
}

// The user's hive and its folder left 0644/0755 by an earlier release are closed by a reader;
// the machine's hives (an installation's, readable by all) are left as they are.
TEST(FileStore, AReaderClosesTheUsersLooseHiveAndLeavesTheMachines) {
  std::string dir = platform::make_temp_dir("regtest");
  for (const char* folder : {"/u", "/m"}) ::mkdir((dir + folder).c_str(), 0755);
  for (const char* file : {"/u/hkcu.reg", "/m/hklm.reg"}) {
    // The hive holds this one line and no key, so both reads below find nothing.
    std::ofstream(dir + file) << "OSTIVA-REGISTRY 1\n";
    ::chmod((dir + file).c_str(), 0644);
  }
  // The mode given to mkdir is cut by the umask, that of chmod is not. Without this a strict umask
  // could leave /u at 0700 from the start, and the check would prove nothing.
  for (const char* folder : {"/u", "/m"}) ::chmod((dir + folder).c_str(), 0755);
  auto s = reg::make_file_store(dir + "/u/hkcu.reg", dir + "/m/hklm.reg", dir + "/m/hkcr.reg");
  // Only reads are made here, so the tightened modes cannot come from a save.
  EXPECT_FALSE(s->get_value(Hive::CurrentUser, "K", "v"));
  EXPECT_FALSE(s->get_value(Hive::LocalMachine, "K", "v"));
  auto mode = [&](const std::string& name) {
    struct stat st {};
    return ::stat((dir + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  EXPECT_EQ(mode("/u"), 0700u);
  EXPECT_EQ(mode("/u/hkcu.reg"), 0600u);
  EXPECT_EQ(mode("/m"), 0755u);
  EXPECT_EQ(mode("/m/hklm.reg"), 0644u);
  platform::remove_tree(dir);
}

TEST(ProcessStore, DefaultLivesInTheDataDirectoryOfTheEnvironment) {
  std::string dir = platform::make_temp_dir("regtest");
  // The environment has to be in place before store() is next used, since the default store takes
  // its paths from it.
  setenv("OSTIVA_DATA_DIR", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
  // With no store set, the next call of store() falls back to the default one.
  reg::set_store(nullptr);
  ASSERT_EQ(reg::store().set_value(Hive::LocalMachine, reg::kRoot, "x", Value::string("1")), Status::Ok);
  ASSERT_EQ(reg::store().set_value(Hive::CurrentUser, reg::kRoot, "y", Value::dword(2)), Status::Ok);
  EXPECT_EQ(reg::get_string(Hive::LocalMachine, reg::kRoot, "x"), "1");
  EXPECT_EQ(reg::get_dword(Hive::CurrentUser, reg::kRoot, "y"), 2u);
  EXPECT_FALSE(reg::get_dword(Hive::LocalMachine, reg::kRoot, "x"));  // wrong type
  // The machine's hive lies directly in the data directory, the user's in the folder ostiva below
  // the configuration directory.
  EXPECT_TRUE(std::ifstream(dir + "/hklm.reg").good());
  EXPECT_TRUE(std::ifstream(dir + "/cfg/ostiva/hkcu.reg").good());
  // A memory store is put in before the directory goes, so later users of the process-wide store
  // do not write into a removed folder.
  reg::set_store(reg::make_memory_store());
  platform::remove_tree(dir);
}

}  // namespace

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FileStore, KilledWriterLeavesAWholeHive) {
  std::string dir = platform::make_temp_dir("regtest");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must never return into the test runner, or the remaining tests would run twice. Its
  // loop ends only by _exit or by the signal.
  if (child == 0) {
    auto s = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
    for (uint32_t i = 0;; ++i) {
      if (s->set_value(Hive::LocalMachine, "K", "v" + std::to_string(i), Value::dword(i)) != Status::Ok) _exit(2);
      // Sent once v0 to v20 are saved, while the loop goes on writing, so the signal can arrive at
      // any point of a later save.
      if (i == 20) (void)!write(ready[1], "x", 1);
    }
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // SIGKILL cannot be caught, so nothing in the child gets to tidy up a half-written file or
  // release a lock.
  kill(child, SIGKILL);
  int status = 0;
  // Waiting makes sure that the child is gone, and with it the locks the kernel held for it,
  // before the hive is opened again.
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);

  auto s = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  auto names = s->value_names(Hive::LocalMachine, "K");
  ASSERT_TRUE(names);
  // The byte was sent after i == 20, so at least the 21 values v0 to v20 must be there; how many
  // more depends on timing.
  ASSERT_GE(names->size(), 21u);
  for (uint32_t i = 0; i < names->size(); ++i) {  // every finished write, in order, nothing torn
    // Names come back in the order of first set, so a lost write would shift the later ones and
    // show up as a mismatch.
    ASSERT_EQ((*names)[i], "v" + std::to_string(i));
    ASSERT_EQ(s->get_value(Hive::LocalMachine, "K", (*names)[i])->number, i);
  }
  EXPECT_EQ(s->set_value(Hive::LocalMachine, "K", "after", Value::dword(1)), Status::Ok);  // lock was dropped
  platform::remove_tree(dir);
}

// A save whose temporary file cannot be made the user's alone (here a link left in its place to a
// file whose mode no one may change) fails without holding its descriptor, and the next save,
// the link gone, succeeds.
TEST(FileStore, ASaveThatCannotMakeItsFilePrivateFailsAndKeepsNoDescriptor) {
  std::string dir = platform::make_temp_dir("regtest");
  auto s = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  ASSERT_EQ(s->set_value(Hive::CurrentUser, "K", "kept", Value::dword(1)), Status::Ok);
  ASSERT_EQ(::symlink("/proc/thread-self/comm", (dir + "/cu.reg.tmp").c_str()), 0);
  auto open_descriptors = [] {
    size_t n = 0;
    // The descriptor that the iteration itself opens is counted too, but in both counts, so it
    // cancels out. The condition holds for each entry and serves to use the variable.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += !entry.path().empty();
    return n;
  };
  const size_t before = open_descriptors();
  EXPECT_EQ(s->set_value(Hive::CurrentUser, "K", "v", Value::dword(2)), Status::IoError);
  EXPECT_EQ(open_descriptors(), before);
  // The test does not remove the link itself, so this succeeds only if saving clears it away.
  EXPECT_EQ(s->set_value(Hive::CurrentUser, "K", "v", Value::dword(3)), Status::Ok);
  auto again = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  // The value from before the failed save is still there, and "v" holds 3, not the refused 2.
  EXPECT_EQ(again->get_value(Hive::CurrentUser, "K", "kept")->number, 1u);
  EXPECT_EQ(again->get_value(Hive::CurrentUser, "K", "v")->number, 3u);
  platform::remove_tree(dir);
}

TEST(FileStore, DamagedHiveTextsAreRefusedWithoutHarm) {
  std::string dir = platform::make_temp_dir("regtest");
  auto s = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
  // Text with a character below space, a list, bytes and a number, on two levels of keys, so that
  // the damage below falls into each kind of entry.
  s->set_value(Hive::LocalMachine, "A\\B", "t", Value::string("x\ty"));
  s->set_value(Hive::LocalMachine, "A\\B", "m", Value::multi({"1", "2"}));
  s->set_value(Hive::LocalMachine, "A", "h", Value::binary({1, 2, 3}));
  s->set_value(Hive::LocalMachine, "A", "d", Value::dword(5));
  std::string good;
  {
    std::ifstream in(dir + "/lm.reg");
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every byte replaced in turn by a few troublesome values: the store answers, never crashes.
  for (size_t i = 0; i < good.size(); ++i) {
    // Where the replacement equals the byte already there, the hive stays whole, which does no
    // harm to the loop.
    for (char repl : {'\0', '"', '\\', '\n', 'x', '9'}) {
      std::string bad = good;
      bad[i] = repl;
      { std::ofstream(dir + "/lm.reg", std::ios::trunc) << bad; }
      // A new store in each round, so nothing read from the previous text can hide the damage.
      auto fresh = reg::make_file_store(dir + "/cu.reg", dir + "/lm.reg", dir + "/cr.reg");
      // The results are not checked, because some changes leave a readable hive: another letter
      // inside a string is just another string.
      fresh->get_value(Hive::LocalMachine, "A\\B", "t");
      fresh->value_names(Hive::LocalMachine, "A");
    }
  }
  platform::remove_tree(dir);
}

}  // namespace

namespace {

// Runs the settings tool with the user's hive in `config`: its status and what it printed.
std::pair<int, std::string> run_reg(const std::string& config, const std::vector<std::string>& args) {
  // The variables are set for this one command only, so the test's own environment does not
  // matter. REG_PATH has to be a string literal, since it is joined to the literal before it.
  std::string command = "XDG_CONFIG_HOME='" + config + "' OSTIVA_DATA_DIR='" + config + "/machine' " REG_PATH;
  // Single quotes keep backslashes and spaces from the shell. The arguments themselves must
  // therefore contain no single quote.
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  // pclose waits for the tool to end, so its writes are finished when this returns. An end by
  // signal gives -1, which no test expects.
  const int status = ::pclose(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

}  // namespace

// The two settings a person makes to use the simulator online, made by the tool as the README
// names it and read back as the desktop reads them; bad input refused with nothing written.
TEST(RegTool, SetsTheUsersSettingsThatTheProgramsReadBack) {
  std::string dir = platform::make_temp_dir("regtool");
  // The same three files that the tool derives from the variables set in run_reg, so each side
  // sees what the other wrote.
  auto s = reg::make_file_store(dir + "/ostiva/hkcu.reg", dir + "/machine/hklm.reg", dir + "/machine/hkcr.reg");
  const std::string transfer = reg::join(reg::kRoot, "NUV\\FileTransfer");
  const std::string hosts = reg::join(reg::kRoot, "TELVO\\SfkHosts");
  EXPECT_EQ(run_reg(dir, {"set", "HKCU\\...\\NUV\\FileTransfer", "Method", "telvo"}).first, 0);
  EXPECT_EQ(run_reg(dir, {"set", "HKCU\\...\\TELVO\\SfkHosts", "simulator", "127.0.0.1"}).first, 0);
  auto method = s->get_value(Hive::CurrentUser, transfer, "Method");
  ASSERT_TRUE(method);
  EXPECT_EQ(method->type, reg::ValueType::String);
  EXPECT_EQ(method->text, "telvo");
  auto host = s->get_value(Hive::CurrentUser, hosts, "simulator");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->type, reg::ValueType::String);
  EXPECT_EQ(host->text, "127.0.0.1");
  // The key written in full is the same key; a number; both read back by the tool.
  EXPECT_EQ(run_reg(dir, {"set", "HKCU\\" + transfer, "MaxSilentRetries", "--dword", "0x10"}).first, 0);
  // Hive name, key and "..." are given in lower case here and still lead to the key set above.
  EXPECT_EQ(run_reg(dir, {"get", "hkcu\\...\\nuv\\filetransfer", "Method"}), std::make_pair(0, std::string("telvo\n")));
  EXPECT_EQ(run_reg(dir, {"get", "HKCU\\...\\NUV\\FileTransfer"}),
            std::make_pair(0, std::string("Method = telvo\nMaxSilentRetries = 16\n")));
  EXPECT_EQ(run_reg(dir, {"delete", "HKCU\\...\\NUV\\FileTransfer", "MaxSilentRetries"}).first, 0);
  EXPECT_FALSE(s->get_value(Hive::CurrentUser, transfer, "MaxSilentRetries"));
  // Each hive by its short and its long name: the value goes into that hive and no other.
  struct Named {
    const char* name;
    Hive hive;
  };
  for (const Named& n : {Named{"HKCU", Hive::CurrentUser}, Named{"HKEY_CURRENT_USER", Hive::CurrentUser},
                         Named{"HKLM", Hive::LocalMachine}, Named{"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
                         Named{"HKCR", Hive::ClassesRoot}, Named{"HKEY_CLASSES_ROOT", Hive::ClassesRoot}}) {
    SCOPED_TRACE(n.name);
    // Each spelling gets a key of its own, so what the HKCU round wrote cannot make the
    // HKEY_CURRENT_USER round pass.
    const std::string key = std::string("Hives\\") + n.name;
    EXPECT_EQ(run_reg(dir, {"set", std::string(n.name) + "\\" + key, "Name", n.name}).first, 0);
    for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine, Hive::ClassesRoot}) {
      auto value = s->get_value(hive, key, "Name");
      EXPECT_EQ(value.has_value(), hive == n.hive) << static_cast<int>(hive);
      if (value) EXPECT_EQ(value->text, n.name);
    }
  }

  struct Bad {
    std::vector<std::string> args;
    int status;
    const char* words;
  };
  // Status 2 is a command line that cannot be understood, 1 something that does not exist.
  // 4294967296 is 2 to the power of 32, the first number too large for a dword.
  for (const Bad& bad : std::vector<Bad>{
           {{"set", "HKXX\\a", "v", "x"}, 2, "is no key"},
           {{"set", "HKCU\\...\\NUV\\FileTransfer", "Method", "--dword", "lots"}, 2, "is no 32-bit number"},
           {{"set", "HKCU\\...\\NUV\\FileTransfer", "Method", "--dword", "4294967296"}, 2, "is no 32-bit number"},
           {{"get", "HKCU\\...\\NUV\\FileTransfer", "Missing"}, 1, "has no value \"Missing\""},
           {{"get", "HKCU\\...\\Nowhere"}, 1, "there is no key"},
           {{"frob", "HKCU\\...\\NUV"}, 2, "usage: reg"},
           {{"--bogus"}, 2, "reg: unknown option --bogus"},
           // Its usage, asked for: status 0.
           {{"--help"}, 0, "usage: reg set"},
           {{"-h", "get"}, 0, "usage: reg set"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(bad.args));
    const auto [status, text] = run_reg(dir, bad.args);
    EXPECT_EQ(status, bad.status);
    EXPECT_NE(text.find(bad.words), std::string::npos) << text;
  }
  // The two refused --dword calls named this very value; it is still the string set at the start.
  method = s->get_value(Hive::CurrentUser, transfer, "Method");
  ASSERT_TRUE(method);
  EXPECT_EQ(method->text, "telvo");
  platform::remove_tree(dir);
}
