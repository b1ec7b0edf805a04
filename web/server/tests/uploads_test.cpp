#include <gtest/gtest.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "package_builder.h"
#include "web/uploads.h"

namespace fs = std::filesystem;
using web::Upload;

namespace {

// The next random words this process draws, when a test names them: each 8-byte draw takes the
// next one while any are left; all other draws are the kernel's.
constexpr int kScriptedMax = 4;
uint64_t scripted_words[kScriptedMax];
std::atomic<int> scripted_next{0}, scripted_count{0};

void script_random_words(std::initializer_list<uint64_t> words) {
  scripted_count = 0;
  int n = 0;
  for (uint64_t w : words) scripted_words[n++] = w;
  scripted_next = 0;
  scripted_count = n;
}

}  // namespace

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  if (length == sizeof(uint64_t)) {
    for (int at = scripted_next.load(); at < scripted_count.load();) {
      if (scripted_next.compare_exchange_weak(at, at + 1)) {
        std::memcpy(buffer, &scripted_words[at], sizeof(uint64_t));
        return static_cast<ssize_t>(length);
      }
    }
  }
  return ::syscall(SYS_getrandom, buffer, length, flags);
}

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zuzo-upload.XXXXXX";
    root_ = mkdtemp(tmpl);
    settings_.spool_dir = root_ + "/spool";
    settings_.help_dir = root_ + "/help";
    const auto may_store = [this](httpkit::Request&) { return may_store_; };
    settings_.destinations = {{"_ide_music_", {root_ + "/music", "/ivm/", may_store, 1 << 20, false}},
                              {"_aatt_", {root_ + "/aatt", "/ivm/", may_store, 1 << 20, true}}};
    settings_.voice_mail_folder = [this](const std::string& id) { return root_ + "/ivm/" + id; };
    settings_.ivm_lock = [this](const std::string& id, int mode) {
      locks_ += id + ":" + std::to_string(mode) + ";";
      return 1;
    };
    settings_.may_upload = [this](httpkit::Request&, web::UploadKind, bool package) {
      return package ? allow_packages_ : true;
    };
  }
  void TearDown() override { fs::remove_all(root_); }

  // Sends one file part through a fresh Upload in pieces of at most 2,048 bytes.
  int send(const std::string& field, const std::string& filename, const std::string& data,
           const std::string& target = "/ivm/properties/view.html", bool complete = true,
           std::unique_ptr<Upload>* keep = nullptr) {
    request_ = httpkit::make_test_request("POST", target);
    auto upload = std::make_unique<Upload>(settings_);
    upload->file_begin(*request_, field, filename);
    for (size_t at = 0; at < data.size(); at += 2048)
      upload->file_data(*request_, data.data() + at, std::min<size_t>(2048, data.size() - at));
    if (complete) upload->file_end(*request_);
    upload->finish(*request_, complete);
    int result = upload->result();
    if (keep) *keep = std::move(upload);
    return result;
  }
  size_t files_below(const std::string& folder) {
    size_t n = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         ++it)
      n += it->is_regular_file();
    return n;
  }

  std::string root_, locks_;
  bool allow_packages_ = true, may_store_ = true;
  web::UploadSettings settings_;
  std::unique_ptr<httpkit::Request> request_;
};

}  // namespace

TEST_F(UploadTest, PlainFilesGoOnlyToTheirTableFolderUnderAReducedName) {
  EXPECT_EQ(send("__file_upload_ide_music_", "C:\\Temp\\a.txt", "music"), 1);
  EXPECT_EQ(slurp(root_ + "/music/a.txt"), "music");
  EXPECT_EQ(send("__file_upload_ide_music_", "../../my song?.wav", "x"), 1);
  EXPECT_TRUE(fs::exists(root_ + "/music/my_song_.wav"));
  EXPECT_EQ(send("__file_upload_ide_music_", ".bashrc", "x"), 1);
  EXPECT_TRUE(fs::exists(root_ + "/music/bashrc"));
  // Folders the table does not hold, and names that reduce to nothing.
  EXPECT_EQ(send("__file_upload_etc_", "passwd", "root::0:0"), 7);
  EXPECT_EQ(send("__file_upload_.._.._", "x", "x"), 7);
  EXPECT_EQ(send("__file_upload_ide_music_", "...", "x"), 7);
  EXPECT_EQ(send("__file_upload_ide_music_", "", "x"), 7);
  EXPECT_FALSE(fs::exists(root_ + "/etc"));
  EXPECT_EQ(files_below(root_ + "/music"), 3u);
}

// A folder of the table takes a file only through its own pages and with their right, within its
// bound, and keeps a file of the same name unless its pages replace; a refusal stores nothing.
TEST_F(UploadTest, AFolderTakesFilesByItsPagesRightWithinItsBound) {
  const std::string music = "__file_upload_ide_music_";
  EXPECT_EQ(send(music, "a.wav", "one"), 1);
  EXPECT_EQ(send(music, "a.wav", "two"), 7);  // no replacement
  EXPECT_EQ(slurp(root_ + "/music/a.wav"), "one");
  EXPECT_EQ(send(music, "b.wav", "x", "/acd/groups/view.html"), 7);  // not one of the folder's pages
  may_store_ = false;
  EXPECT_EQ(send(music, "b.wav", "x"), 7);
  may_store_ = true;
  settings_.destinations["_ide_music_"].max_total = 10;
  EXPECT_EQ(send(music, "b.wav", std::string(8, 'b')), 7);  // 3 + 8 bytes
  EXPECT_EQ(send(music, "c.wav", std::string(7, 'c')), 1);  // 3 + 7
  EXPECT_EQ(send(music, "d.wav", "d"), 7);
  EXPECT_EQ(files_below(root_ + "/music"), 2u);
  // A folder whose pages replace takes the same name again.
  EXPECT_EQ(send("__aatt_upload_aatt_", "greeting.726", "one"), 1);
  EXPECT_EQ(send("__aatt_upload_aatt_", "greeting.726", "two"), 1);
  EXPECT_EQ(slurp(root_ + "/aatt/greeting.726"), "two");
}

TEST_F(UploadTest, ALinkInTheFolderIsReplacedNotFollowed) {
  fs::create_directories(root_ + "/music");
  std::ofstream(root_ + "/victim") << "keep";
  fs::create_symlink(root_ + "/victim", root_ + "/music/a.txt");
  settings_.destinations["_ide_music_"].replaces = true;
  EXPECT_EQ(send("__file_upload_ide_music_", "a.txt", "new"), 1);
  EXPECT_EQ(slurp(root_ + "/victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(root_ + "/music/a.txt"));
  EXPECT_EQ(slurp(root_ + "/music/a.txt"), "new");
}

TEST_F(UploadTest, FileWithoutFolderStaysInTheSpoolForTheRequestOnly) {
  std::unique_ptr<Upload> upload;
  EXPECT_EQ(send("__file_upload_", "import.csv", "a;b", "/rsa/import.html", true, &upload), 1);
  ASSERT_FALSE(upload->spool_path().empty());
  EXPECT_EQ(fs::path(upload->spool_path()).parent_path(), fs::path(root_ + "/spool"));
  EXPECT_EQ(slurp(upload->spool_path()), "a;b");
  upload.reset();
  EXPECT_EQ(files_below(root_ + "/spool"), 0u);
}

TEST_F(UploadTest, CutBodiesAndRefusedRightsLeaveNothing) {
  EXPECT_EQ(send("__file_upload_ide_music_", "a.txt", std::string(5000, 'x'), "/ivm/properties/view.html", false), 7);
  EXPECT_EQ(send("__file_upload_", "a.txt", std::string(5000, 'x'), "/x", false), 7);
  settings_.max_file = 100;
  EXPECT_EQ(send("__file_upload_ide_music_", "big.txt", std::string(5000, 'x')), 7);
  allow_packages_ = false;
  EXPECT_EQ(send("__hlp_upload", "h.pkg", pkgtest::build({}, {{"GER/a.html", "a"}})), 7);
  EXPECT_EQ(files_below(root_), 0u);
}

TEST_F(UploadTest, AnnouncementNamesAndEndings) {
  struct Case {
    const char* filename;
    int result;
    const char* written;
  } cases[] = {
      {"greeting.726", 1, "greeting.726"},
      {"C:\\x\\my greeting.726", 1, "my%20greeting.726"},
      {"abcdefghijabcdefghijabcdefghij12.726", 26, nullptr},  // 36 characters
      {"note.wav", 25, nullptr},
      {"noending", 25, nullptr},
      {"", 7, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send("__aatt_upload_aatt_", c.filename, "data"), c.result) << c.filename;
    if (c.written) {
      EXPECT_TRUE(fs::exists(root_ + "/aatt/" + c.written)) << c.filename;
    }
  }
  EXPECT_EQ(send("__aatt_upload_other_", "greeting.726", "data"), 7);
  // A package of announcements goes to the same folder, names escaped by the reader.
  std::string package = pkgtest::build({.ident = "IVMAA726"}, {{"hello you.726", "h"}});
  EXPECT_EQ(send("__aatt_upload_aatt_", "set.ziv", package), 1);
  EXPECT_TRUE(fs::exists(root_ + "/aatt/hello%20you.726"));
}

TEST_F(UploadTest, VoiceMailPackages) {
  std::string package = pkgtest::build({.ident = "IVM726", .language = "GER"},
                                       {{"help/v/GER/m1.726", std::string(7000, 'v')}});
  EXPECT_EQ(send("__ivm_upload", "v.pkg", package), 12);  // no IvmId
  EXPECT_EQ(locks_, "");
  EXPECT_EQ(send("__ivm_upload", "v.pkg", package, "/ivm/properties/view.html?IvmId=5"), 1);
  EXPECT_EQ(locks_, "5:1;");
  EXPECT_EQ(request_->get_var("language"), "GER");
  EXPECT_EQ(request_->get_var("lockinfo"), "1");
  EXPECT_EQ(slurp(root_ + "/ivm/5/help/v/GER/m1.726"), std::string(7000, 'v'));
  // Reader failures map to their upload results and leave no half-written file.
  std::string bad = pkgtest::build({.ident = "IVM726", .language = "GER"},
                                   {{.name = "help/v/GER/m2.726", .data = "x", .bad_crc = true}});
  EXPECT_EQ(send("__ivm_upload", "v.pkg", bad, "/x?IvmId=5"), 10);
  EXPECT_EQ(request_->get_var("lockinfo"), "1");  // the page releases the bar
  EXPECT_EQ(send("__ivm_upload", "v.pkg", "IVM726 but short", "/x?IvmId=5"), 14);
  EXPECT_EQ(send("__ivm_upload", "v.pkg", pkgtest::build({.ident = "IVM726", .language = "GER"}, {{"../x", "x"}}),
                 "/x?IvmId=5"), 14);
  EXPECT_EQ(files_below(root_ + "/ivm"), 1u);
}

// Whatever the umask, the folders an upload makes (the help folder made again after it was
// removed, the package's own folders) and the files it stores are their owner's alone.
TEST_F(UploadTest, HelpPackagesGoBelowTheHelpFolder) {
  std::string package = pkgtest::build({}, {{"GER/index.html", "<html>"}, {"GER/img/a.gif", "GIF"}});
  const mode_t mask = ::umask(0);
  const int stored = send("__hlp_upload", "help.pkg", package);
  ::umask(mask);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(slurp(root_ + "/help/GER/index.html"), "<html>");
  EXPECT_EQ(slurp(root_ + "/help/GER/img/a.gif"), "GIF");
  EXPECT_EQ(files_below(root_ + "/help"), 2u);
  for (const char* entry : {"/help", "/help/GER", "/help/GER/img", "/help/GER/index.html", "/help/GER/img/a.gif"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root_ + entry).c_str(), &st), 0) << entry;
    EXPECT_EQ(st.st_mode & 077, 0u) << entry << " is " << std::oct << (st.st_mode & 07777);
  }
}

TEST_F(UploadTest, BodyWithoutAFilePart) {
  request_ = httpkit::make_test_request("POST", "/x?__aatt_upload_aatt_=");
  Upload nameless(settings_);
  nameless.finish(*request_, true);
  EXPECT_EQ(nameless.result(), 25);
  request_ = httpkit::make_test_request("POST", "/x?other=1");
  Upload none(settings_);
  none.file_begin(*request_, "photo", "a.jpg");
  none.finish(*request_, true);
  EXPECT_EQ(none.result(), 7);
}

TEST(ReduceFileName, Table) {
  EXPECT_EQ(web::reduce_file_name("C:\\Temp\\a.txt"), "a.txt");
  EXPECT_EQ(web::reduce_file_name("/x/../y z.txt"), "y_z.txt");
  EXPECT_EQ(web::reduce_file_name("..hidden"), "hidden");
  EXPECT_EQ(web::reduce_file_name("a/"), "");
}

// An upload of unknown length grows its reservation as its data arrives; one whose folder has
// reached or passed its bound meanwhile (another upload, or a file another program put there) is
// refused at its next piece, before anything more is written.
TEST_F(UploadTest, AnUploadIntoAFolderAtItsBoundIsRefusedBeforeWriting) {
  settings_.destinations["_ide_music_"].max_total = 10;
  for (const size_t put_there : {10, 25}) {
    SCOPED_TRACE(put_there);
    fs::remove_all(root_ + "/music");
    auto request = httpkit::make_test_request("POST", "/ivm/properties/view.html");
    Upload late(settings_);
    late.file_begin(*request, "__file_upload_ide_music_", "late.wav");
    std::ofstream(root_ + "/music/other.wav") << std::string(put_there, 'f');
    late.file_data(*request, "x", 1);
    EXPECT_EQ(late.result(), 7);
    EXPECT_EQ(late.refusal(), web::kUploadFolderFull);
    EXPECT_EQ(web::upload_reserved(root_ + "/music"), 0u);
    late.finish(*request, true);
    EXPECT_EQ(files_below(root_ + "/music"), 1u);
  }
}

// A spool name another file already holds is passed over for a fresh one: that file stays as it
// was and the upload is stored under the next name.
TEST_F(UploadTest, ASpoolNameAnotherFileHoldsIsPassedOverForAFreshOne) {
  ASSERT_TRUE(web::prepare_spool(settings_.spool_dir).empty());
  const std::string taken = settings_.spool_dir + "/.~upload.00000000000000aa";
  std::ofstream(taken) << "someone else's";
  script_random_words({0xaa, 0xbb});
  std::unique_ptr<Upload> upload;
  EXPECT_EQ(send("__file_upload_", "import.csv", "a;b", "/rsa/import.html", true, &upload), 1);
  script_random_words({});
  EXPECT_EQ(upload->spool_path(), settings_.spool_dir + "/.~upload.00000000000000bb");
  EXPECT_EQ(slurp(upload->spool_path()), "a;b");
  EXPECT_EQ(slurp(taken), "someone else's");
}

// The spool's room per principal: each has its share, those without an upload right a smaller
// one out of a pool of their own; a refusal says which bound had no room.
TEST_F(UploadTest, TheSpoolIsSharedPerPrincipal) {
  constexpr uint64_t M = 1 << 20, K = 1 << 10;
  settings_.max_spool_total = 10 * M;
  settings_.spool_share = 6 * M;
  settings_.spool_share_no_right = M;
  settings_.spool_pool_no_right = 1536 * K;
  std::string who;
  bool right = true;
  settings_.spool_principal = [&](httpkit::Request&) { return web::UploadSettings::SpoolPrincipal{who, right}; };
  // An upload that has begun and holds its declared size until it ends.
  struct Begun {
    std::unique_ptr<httpkit::Request> request;
    std::unique_ptr<Upload> upload;
  };
  auto begin = [&](const std::string& name, bool has_right, uint64_t declared) {
    who = name;
    right = has_right;
    Begun b{httpkit::make_test_request("POST", "/rsa/ipaddr/view.html"), std::make_unique<Upload>(settings_)};
    b.request->set_test_header("Content-Length", std::to_string(declared));
    b.upload->file_begin(*b.request, "__file_upload_", "a.csv");
    return b;
  };
  auto refusal = [&](const std::string& name, bool has_right, uint64_t declared) {
    return begin(name, has_right, declared).upload->spool_refusal();
  };
  const Begun ann = begin("ann", true, 5 * M);
  EXPECT_EQ(ann.upload->result(), 0);
  EXPECT_EQ(refusal("ann", true, 2 * M), web::kUploadShareInUse);
  EXPECT_EQ(refusal("bob", true, 7 * M), web::kUploadTooLarge);
  Begun bob = begin("bob", true, 4 * M);
  EXPECT_EQ(bob.upload->result(), 0);
  EXPECT_EQ(refusal("cy", true, 3 * M), web::kUploadSpoolBusy);
  bob.upload.reset();
  EXPECT_EQ(refusal("nora", false, 3 * M), web::kUploadTooLarge);
  const Begun nora = begin("nora", false, 900 * K), olaf = begin("olaf", false, 600 * K);
  EXPECT_EQ(nora.upload->result(), 0);
  EXPECT_EQ(olaf.upload->result(), 0);
  EXPECT_EQ(refusal("pia", false, 200 * K), web::kUploadSpoolBusy);  // the pool is spent
  EXPECT_EQ(refusal("cy", true, 2 * M), web::kUploadStoredOrNone);   // beside it, room remains
  EXPECT_EQ(web::upload_reserved(settings_.spool_dir), 5 * M + 1500 * K);
}
