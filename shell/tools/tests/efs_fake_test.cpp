// The shared telephone-system file system of the tests: item records, volumes and special paths,
// and its areas (releases, data versions, announcement files, the clock), reached as the plug-ins
// reach them, through the service interface of a FakeTelvo.
#include "frvtools/testing/efs_fake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frvtools/testing/efs_announcements.h"
#include "frvtools/testing/efs_software.h"

namespace com = platform::com;
using com::ComPtr;
using com::E_FAIL;
using com::S_FALSE;
using com::S_OK;
using frvtools::testing::EfsAnnouncements;
using frvtools::testing::EfsClock;
using frvtools::testing::EfsDataVersions;
using frvtools::testing::EfsFake;
using frvtools::testing::EfsReleases;
using frvtools::testing::FakeTelvo;
using frvtools::testing::make_fake;

namespace {

// Taking the field as an array reference gives N its true size. A full field has no terminating
// zero, so the search for one must stop at N.
template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}
// Builds a label record from a text: zeroed first, so short texts are padded, and cut at the size
// of the record. It copies raw bytes, so T must be a plain structure that begins with its
// characters.
template <class T>
T label(const std::string& s) {
  T l{};
  std::memcpy(&l, s.data(), std::min(s.size(), sizeof l));
  return l;
}

// Calls go through the service interface of t(), and their effect is checked directly on fs_. The
// order of the two members matters: fs_ is built from *telvo_, so telvo_ must be declared first,
// and it is destroyed last.
class EfsFakeTest : public ::testing::Test {
 protected:
  FakeTelvo& t() { return *telvo_.get(); }
  ComPtr<FakeTelvo> telvo_ = make_fake<FakeTelvo>();
  EfsFake fs_{*telvo_.get()};
};

TEST_F(EfsFakeTest, ItemRecordsKeepTheirTimesButNotTheirKindOrSize) {
  fs_.add_file("/hd/var/log.txt", "12345");
  vs_fsiteminfo_t* got = nullptr;
  ASSERT_EQ(t().fsiteminfo_get("/hd/var/log.txt", &got), S_OK);
  EXPECT_EQ(text(got->name), "log.txt");
  // The top four bits hold the kind of the item, with the POSIX values: 0x8000 is a file, 0x4000 a
  // folder.
  EXPECT_EQ(got->attr & 0xF000u, 0x8000u);
  EXPECT_EQ(got->size, 5u);
  // The record belongs to the caller and is released in the next step, so the changes are made on
  // a copy.
  vs_fsiteminfo_t change = *got;
  com::CoTaskMemFree(got);
  change.mtime = 42;
  change.attr = 0x4000 | 0644;  // a file cannot be made a folder
  change.size = 99;
  ASSERT_EQ(t().fsiteminfo_set("/hd/var/log.txt", &change, &got), S_OK);
  com::CoTaskMemFree(got);
  vs_fsiteminfo_t now = fs_.item("/hd/var/log.txt");
  EXPECT_EQ(now.mtime, 42u);
  // The permission bits 0644 are taken from the record while the kind stays that of a file.
  EXPECT_EQ(now.attr, 0x8000u | 0644u);
  EXPECT_EQ(now.size, 5u);
  // Adding the file also made the folders above it.
  EXPECT_EQ(fs_.item("/hd/var").attr & 0xF000u, 0x4000u);

  // a missing item, and a failure arranged for a path, answer a failure and no record
  fs_.fail_on("/hd/var/log.txt");
  for (const char* path : {"/hd/none", "/hd/var/log.txt"}) {
    SCOPED_TRACE(path);
    // The pointer still holds the record released above; it must be null here for the check that a
    // failure hands out nothing.
    got = nullptr;
    EXPECT_EQ(t().fsiteminfo_get(path, &got), E_FAIL);
    EXPECT_EQ(t().fsiteminfo_set(path, &change, &got), E_FAIL);
    EXPECT_EQ(got, nullptr);
  }
}

// A record with another name renames the item in its folder; a taken name is refused.
TEST_F(EfsFakeTest, ARecordWithAnotherNameRenamesTheItem) {
  fs_.add_file("/ide/dect.ini", "old");
  fs_.add_file("/ide/dect1.bak", "older");
  // Starting from the current record leaves the name as the only difference.
  vs_fsiteminfo_t change = fs_.item("/ide/dect.ini");
  // Clearing the whole field first keeps a zero behind the nine characters copied next.
  std::memset(change.name, 0, sizeof change.name);
  std::memcpy(change.name, "dect1.bak", 9);
  vs_fsiteminfo_t* got = nullptr;
  // The name is already used in the same folder, so the call fails and both files stay as they
  // were.
  EXPECT_EQ(t().fsiteminfo_set("/ide/dect.ini", &change, &got), E_FAIL);
  EXPECT_EQ(got, nullptr);
  std::memcpy(change.name, "dect2.bak", 9);
  ASSERT_EQ(t().fsiteminfo_set("/ide/dect.ini", &change, &got), S_OK);
  EXPECT_EQ(text(got->name), "dect2.bak");
  com::CoTaskMemFree(got);
  EXPECT_FALSE(fs_.has_file("/ide/dect.ini"));
  // The content moves along with the name, and the file whose name was asked for first is
  // unchanged.
  EXPECT_EQ(fs_.file("/ide/dect2.bak"), "old");
  EXPECT_EQ(fs_.file("/ide/dect1.bak"), "older");
}

TEST_F(EfsFakeTest, VolumesAndSpecialPaths) {
  fs_.add_volume("/hd", 4096, 1000, 250);
  vs_fsvolumeinfo_t* v = nullptr;
  // The slash at the end is ignored: "/hd/" finds the volume added as "/hd".
  ASSERT_EQ(t().fsvolumeinfo_get("/hd/", &v), S_OK);
  EXPECT_EQ(v->blocksize, 4096u);
  EXPECT_EQ(v->freeblocks, 250u);
  EXPECT_EQ(text(v->volumename), "/hd");
  com::CoTaskMemFree(v);
  v = nullptr;
  // No volume was added under this name, and the pointer was set to null so that the released
  // record is not used again.
  EXPECT_EQ(t().fsvolumeinfo_get("/rd", &v), E_FAIL);
  // Adding a volume also creates its folder.
  EXPECT_TRUE(fs_.has_folder("/hd"));

  fs_.set_special_path(VS_FSITEMSPECIAL_ERRORLOG_FILE, "/hd/log/errors.dat");
  vs_path_t* p = nullptr;
  ASSERT_EQ(t().fsitemspecial_get_path(VS_FSITEMSPECIAL_ERRORLOG_FILE, &p), S_OK);
  EXPECT_EQ(text(p->path), "/hd/log/errors.dat");
  com::CoTaskMemFree(p);
  // This path was not set here: a special path has a preset value, and the service and
  // special_path() must agree on it.
  ASSERT_EQ(t().fsitemspecial_get_path(VS_FSITEMSPECIAL_RELEASE_DIR, &p), S_OK);
  EXPECT_EQ(text(p->path), fs_.special_path(VS_FSITEMSPECIAL_RELEASE_DIR));
  com::CoTaskMemFree(p);
  p = nullptr;
  // An unknown kind of path is an invalid argument, a different answer from the E_FAIL of a
  // missing item.
  EXPECT_EQ(t().fsitemspecial_get_path(static_cast<vs_fsitemspecial_t>(99), &p), com::E_INVALIDARG);
  EXPECT_EQ(p, nullptr);
}

TEST_F(EfsFakeTest, ReleasesLiveInTheirFoldersAndTheActiveOneStays) {
  EfsReleases& releases = fs_.area<EfsReleases>();
  EXPECT_EQ(&releases, &fs_.area<EfsReleases>());  // one area per fake
  releases.add("R6.2", "current");
  releases.add("R6.1");
  vs_releaseinfolist_t* list = nullptr;
  ASSERT_EQ(t().releaseinfolist_get(&list), S_OK);
  ASSERT_EQ(list->vs_releaseinfolist_t_len, 2u);
  // The list keeps the order of adding, and the release added first is the active one.
  EXPECT_EQ(text(list->vs_releaseinfolist_t_val[0].releasecomment.releasecomment), "current");
  EXPECT_EQ(list->vs_releaseinfolist_t_val[0].active, vs_bool_true);
  EXPECT_TRUE(fs_.has_file(text(list->vs_releaseinfolist_t_val[1].infofile.path)));
  // The list is two allocations. The array goes first, because its address is stored in the list
  // structure.
  com::CoTaskMemFree(list->vs_releaseinfolist_t_val);
  com::CoTaskMemFree(list);

  auto r62 = label<vs_releaselabel_t>("R6.2"), r61 = label<vs_releaselabel_t>("R6.1"), r70 = label<vs_releaselabel_t>("R7.0");
  // At this point R6.2 is both the running release and the one for the next start, so it cannot be
  // removed.
  EXPECT_EQ(t().release_remove(&r62), E_FAIL);  // the active one
  EXPECT_EQ(t().release_set_active(&r70), E_FAIL);
  // Setting a release active only designates it: active() stays R6.2, while designated() turns to
  // R6.1.
  ASSERT_EQ(t().release_set_active(&r61), S_OK);
  EXPECT_EQ(releases.designated(), "R6.1");  // loaded at the next restart
  EXPECT_EQ(releases.active(), "R6.2");
  EXPECT_EQ(t().release_remove(&r61), E_FAIL);  // the designated one
  ASSERT_EQ(t().release_remove(&r62), S_OK);  // the running one, now that another replaces it
  EXPECT_FALSE(fs_.has_folder(releases.folder("R6.2")));
  // Removing what is already gone answers S_FALSE, which is a success code; a check with FAILED()
  // would not notice it.
  EXPECT_EQ(t().release_remove(&r62), S_FALSE);

  // an upload: the prepared folder is listed once the release's files are in it
  vs_path_t* folder = nullptr;
  ASSERT_EQ(t().release_prepare_upload(&r70, &folder), S_OK);
  std::string where = text(folder->path);
  com::CoTaskMemFree(folder);
  // A label that already exists cannot be prepared for another upload.
  EXPECT_EQ(t().release_prepare_upload(&r61, &folder), E_FAIL);
  // The folder for R7.0 exists by now, but it holds no files, so the release is not listed yet.
  EXPECT_EQ(releases.labels(), std::vector<std::string>{"R6.1"});
  // This file is enough to make the release appear, and the list grows from one entry to two.
  fs_.add_file(where + "/release.ini", "[Release]");
  ASSERT_EQ(t().releaseinfolist_get(&list), S_OK);
  EXPECT_EQ(list->vs_releaseinfolist_t_len, 2u);
  com::CoTaskMemFree(list->vs_releaseinfolist_t_val);
  com::CoTaskMemFree(list);
}

TEST_F(EfsFakeTest, DataVersionsAreMadeRestoredAndRemoved) {
  EfsDataVersions& versions = fs_.area<EfsDataVersions>();
  versions.add("Monday", 3);
  auto monday = label<vs_backuplabel_t>("Monday"), friday = label<vs_backuplabel_t>("Friday");
  auto comment = label<vs_backupcomment_t>("before the move");
  vs_userinfo_t user{};
  vs_backupinfo_t* made = nullptr;
  EXPECT_EQ(t().backup_create(1, &monday, &comment, &user, &made), E_FAIL);  // the label is taken
  // A refused call hands out no record, so there is nothing to release.
  EXPECT_EQ(made, nullptr);
  ASSERT_EQ(t().backup_create(5, &friday, &comment, &user, &made), S_OK);
  EXPECT_EQ(made->backuptype, 5u);
  EXPECT_EQ(text(made->backupcomment.backupcomment), "before the move");
  com::CoTaskMemFree(made);
  vs_progressinfo_t* progress = nullptr;
  ASSERT_EQ(t().backup_get_progressinfo(&progress), S_OK);
  // The backup is finished when backup_create returns, so the progress is complete at the first
  // question.
  EXPECT_EQ(progress->completed, progress->total);
  com::CoTaskMemFree(progress);
  EXPECT_EQ(versions.labels(), (std::vector<std::string>{"Monday", "Friday"}));

  ASSERT_EQ(t().backup_restore(&monday, 2), S_OK);
  // A restore is recorded as the label together with the second argument of the call, here 2.
  EXPECT_EQ(versions.restored(), (std::vector<std::pair<std::string, unsigned>>{{"Monday", 2}}));
  ASSERT_EQ(t().backup_remove(&monday), S_OK);
  EXPECT_EQ(t().backup_remove(&monday), S_FALSE);
  // A removed version cannot be restored; unlike a second removal, this is a real failure.
  EXPECT_EQ(t().backup_restore(&monday, 1), E_FAIL);
  EXPECT_FALSE(fs_.has_folder(versions.folder("Monday")));
  // An error arranged for the version's folder makes the removal fail, and the version must then
  // stay in the list.
  fs_.fail_on(versions.folder("Friday"));
  EXPECT_EQ(t().backup_remove(&friday), E_FAIL);
  EXPECT_EQ(versions.labels(), std::vector<std::string>{"Friday"});
}

TEST_F(EfsFakeTest, AnnouncementFilesAndTheClock) {
  EfsAnnouncements& moh = fs_.area<EfsAnnouncements>();
  moh.add_music("hold.wav");
  moh.add_announcement("welcome.wav", "RIFFdata");
  moh.add_time_language("de", {"00.wav", "01.wav"});
  EXPECT_TRUE(fs_.has_file(moh.music_dir() + "/hold.wav"));
  // The size follows from the content: "RIFFdata" has eight characters.
  EXPECT_EQ(fs_.item(moh.announcement_dir() + "/welcome.wav").size, 8u);
  // The files of a language lie in a subfolder named after it.
  EXPECT_TRUE(fs_.has_file(moh.time_dir() + "/de/01.wav"));
  EXPECT_TRUE(fs_.has_folder(moh.upload_dir()));
  EXPECT_EQ(text(EfsAnnouncements::path(moh.music_dir()).path), moh.music_dir());

  EfsClock& clock = fs_.area<EfsClock>();
  unsigned* now = nullptr;
  ASSERT_EQ(t().time_get(&now), S_OK);
  // The clock starts at a fixed value, so the results do not depend on the time of the machine.
  EXPECT_EQ(*now, EfsFake::kStartTime);
  com::CoTaskMemFree(now);
  unsigned later = EfsFake::kStartTime + 3600;
  ASSERT_EQ(t().time_set(&later), S_OK);
  vs_timeinfo_t* info = nullptr;
  ASSERT_EQ(t().timeinfo_get(&info), S_OK);
  // time_set and timeinfo_get work on the same clock: a time set through one is seen through the
  // other.
  EXPECT_EQ(info->time, later);
  vs_timeinfo_t change = *info;
  com::CoTaskMemFree(info);
  change.time = 5;
  change.timezone.bias = -60;
  change.lastsync = 77;  // the system's own
  ASSERT_EQ(t().timeinfo_set(1, &change, &info), S_OK);
  EXPECT_EQ(info->time, 5u);
  EXPECT_EQ(info->timezone.bias, -60);
  // The 77 sent by the caller is ignored and the answer still says 0, while time and time zone
  // were taken over.
  EXPECT_EQ(info->lastsync, 0u);
  com::CoTaskMemFree(info);
  // The first argument of timeinfo_set is kept, so a test can see what its caller passed.
  EXPECT_EQ(clock.last_word(), 1u);
  clock.fail();
  // The value read earlier was released; without this null the last check would compare an old
  // address.
  now = nullptr;
  EXPECT_EQ(t().time_get(&now), E_FAIL);
  EXPECT_EQ(now, nullptr);
}

}  // namespace
