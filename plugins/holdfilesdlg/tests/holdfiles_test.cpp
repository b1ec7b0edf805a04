// The music-file dialog over a file system in memory: what the pages list and refuse, and what
// OK and Apply delete and upload.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "holdfiles_fixture.h"

namespace holdfiles_test {
namespace {

using Names = std::vector<std::string>;

// The files in the test's temporary folder whose names start with `prefix`.
Names temp_files(const std::string& dir, const std::string& prefix) {
  // Entries come in the order of the directory, unsorted. A folder that cannot be opened gives an
  // empty list as well.
  Names out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// Each case spoils one property of an otherwise good header, so that an earlier check cannot
// answer in place of the one meant. The 35 bytes of the second case are one short of the 36
// needed.
TEST(HoldFilesWaveHeader, EachCheckRefusesWithItsOwnText) {
  const std::string dir = platform::make_temp_dir("holdfiles-wave");
  struct Case {
    std::string data;
    int refusal;
  } cases[] = {
      {wave(), 0},
      {wave().substr(0, 35), IDS_NO_HEADER},
      {"RIFX" + wave().substr(4), IDS_NO_RIFF},
      {wave().replace(8, 4, "AVI "), IDS_NO_WAVE},
      {wave().replace(12, 4, "list"), IDS_NO_FMT},
      {wave(8, 3), IDS_NOT_PCM},
      {wave(8, 1, 2), IDS_STEREO},
      {wave(8, 1, 1, 44100), IDS_RATE},
      {wave(8, 1, 1, 8000, 8), IDS_BITS},
  };
  for (const Case& c : cases) {
    // One path serves all cases, since opening the stream for writing empties the file first.
    const std::string path = dir + "/x.wav";
    std::ofstream(path, std::ios::binary) << c.data;
    EXPECT_EQ(CheckWaveHeader(path), c.refusal) << c.refusal;
  }
  EXPECT_EQ(CheckWaveHeader(dir + "/none.wav"), IDS_NOT_OPENED);
  platform::remove_tree(dir);
}

TEST(HoldFilesNames, BlanksBecomeUnderscoresAndPathsTakeOneSlash) {
  // Both separators have to count when the base name is cut out, because a path in Windows form
  // can arrive as well.
  EXPECT_EQ(SystemName("/home/u/my song.wav"), "my_song.726");
  EXPECT_EQ(SystemName("C:\\music\\intro.726"), "intro.726");
  EXPECT_EQ(JoinSystemPath("/hd/moh\\music", "a.726"), "/hd/moh/music/a.726");
  EXPECT_EQ(JoinSystemPath("/hd/moh/music/", "a.726"), "/hd/moh/music/a.726");
}

TEST(HoldFilesFreeSpace, TheProductOfBlocksAndBlockSizeDoesNotWrap) {
  vs_fsvolumeinfo_t v{};
  v.freeblocks = 4194304;  // 4 GiB in blocks of 1024 bytes: 0 in 32 bits
  v.blocksize = 1024;
  EXPECT_TRUE(EnoughSpace(v, 1 << 20));
  // 100 blocks of 1024 bytes are 102400. With the margin of 10240, a total of 92160 just fits and
  // 92161 does not.
  v.freeblocks = 100;
  EXPECT_TRUE(EnoughSpace(v, 102400 - 10240));
  EXPECT_FALSE(EnoughSpace(v, 102400 - 10239));
}

TEST_F(HoldFilesTest, OnlyG726FilesAreListedAndAMissingFolderIsNoError) {
  files().add_music("default.726");
  files().add_music("Jingle.726");
  files().add_music("raw.wav");
  files().add_music("notes.ini");
  // Takes away the whole folder, not just its files; the page must then come up empty with Add
  // still enabled.
  efs().remove_tree(files().announcement_dir());
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    // Capitals sort ahead of small letters, so "Jingle.726" comes before "default.726".
    EXPECT_EQ(names(sheet.page(0)), (Names{"Jingle.726", "default.726"}));
    EXPECT_EQ(list(sheet.page(0)).item_text(0, 1), "4 Byte");
    sheet.select_page(1);
    EXPECT_EQ(names(sheet.page(1)), Names{});
    EXPECT_TRUE(sheet.page(1).is_enabled(IDC_ADD));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(run(), S_FALSE);
  EXPECT_EQ(efs().removed_, Names{});
}

TEST_F(HoldFilesTest, WithoutLimitsFourMusicFilesFillThePageAndRemovingOneFreesAdd) {
  // The failing query brings up a message first, then the dialog falls back on its defaults, where
  // four music files are the maximum.
  fail_limits = true;
  for (const char* n : {"a.726", "b.726", "c.726", "d.726"}) files().add_music(n);
  host.expect_message("cannot be read", ui::IDOK);
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(page.is_enabled(IDC_ADD));
    // Row 1 is "b.726". Cancel follows later, so the file must still be on the system at the end
    // although its row is gone.
    list(page).user_select(1);
    EXPECT_TRUE(page.is_enabled(IDC_REMOVE));
    page.click(IDC_REMOVE);
    EXPECT_EQ(names(page), (Names{"a.726", "c.726", "d.726"}));
    EXPECT_TRUE(page.is_enabled(IDC_ADD));
    // 30720 bytes is the default limit of an announcement text
    sheet.select_page(1);
    sheet.page(1).click(IDC_ADD);
    sheet.press(ui::SheetButton::Cancel);
  });
  // Expected calls are scripted before run(), though this file dialog opens only while the sheet's
  // callback clicks Add. The 30721 bytes are one above the limit, and 30721 / 1024 gives the 30 kB
  // in the message.
  host.expect_file_dialog(local("big.726", std::string(30721, 'x')));
  host.expect_message("with size 30 kB is to big", ui::IDOK);
  EXPECT_EQ(run(), S_FALSE);
  EXPECT_TRUE(efs().has_file(files().music_dir() + "/b.726"));
}

TEST_F(HoldFilesTest, RemovingTwoAndAddingOneAsksOnceThenDeletesConvertsAndUploads) {
  files().add_music("old1.726");
  files().add_music("old2.726");
  const std::string song = local("my song.wav", wave(100));
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    select(page, "old1.726");
    select(page, "old2.726");
    page.click(IDC_REMOVE);
    page.click(IDC_ADD);
    EXPECT_EQ(names(page), Names{song});  // not yet installed: the local path
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  host.expect_file_dialog(song);
  // One question covers both deletions; it is scripted a single time.
  host.expect_message("delete or overwrite these existing files with music", ui::IDYES);
  EXPECT_EQ(run(), S_OK);
  // Both files go in the order of the list, and under their full paths.
  EXPECT_EQ(efs().removed_, (Names{files().music_dir() + "/old1.726", files().music_dir() + "/old2.726"}));
  ASSERT_TRUE(efs().has_file(files().music_dir() + "/my_song.726"));
  EXPECT_EQ(efs().file(files().music_dir() + "/my_song.726").size(), 50u);  // 100 samples, two per byte
  // The conversion works through a temporary file, which must be gone once the upload is done.
  EXPECT_EQ(temp_files(dir_, "ZLTwave"), Names{});
}

// The size has to be judged before anything is deleted. If the old file went first, a refused
// replacement would leave the system with neither version.
TEST_F(HoldFilesTest, ARefusedReplacementKeepsTheInstalledFile) {
  files().add_music("song.726", "old");
  limits[VS_SYSPARAM_MAX_G726MUSICDATEI_SIZE] = 2048;
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.click(IDC_ADD);
    EXPECT_EQ(names(page), Names{"song.726"});
    sheet.press(ui::SheetButton::Ok);
  });
  // One byte above the limit of 2048. The refusal comes after the yes to overwriting, so that yes
  // alone must not mark the old file for deletion.
  host.expect_file_dialog(local("song.726", std::string(2049, 'n')));
  host.expect_message("should it be overwritten", ui::IDYES);
  host.expect_message("is to big", ui::IDOK);
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(efs().removed_, Names{});
  EXPECT_EQ(efs().file(files().music_dir() + "/song.726"), "old");
}

// Counterpart of the refusal above: exactly 2048 bytes are still allowed. Two questions come up,
// one when the file is added and one before OK touches the system.
TEST_F(HoldFilesTest, AReplacementOfTheLimitsSizeDeletesTheOldFileAndUploadsTheNew) {
  files().add_music("song.726", "old");
  limits[VS_SYSPARAM_MAX_G726MUSICDATEI_SIZE] = 2048;
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(IDC_ADD);
    sheet.press(ui::SheetButton::Ok);
  });
  host.expect_file_dialog(local("song.726", std::string(2048, 'n')));
  host.expect_message("should it be overwritten", ui::IDYES);
  host.expect_message("delete or overwrite these existing files with music", ui::IDYES);
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(efs().removed_, Names{files().music_dir() + "/song.726"});
  EXPECT_EQ(efs().file(files().music_dir() + "/song.726"), std::string(2048, 'n'));
}

TEST_F(HoldFilesTest, TheDefaultFileStaysWhateverItsCaseAndANewEntryCanGo) {
  files().add_announcement("DEFAULT.726");
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    sheet.select_page(1);
    ui::PropertyPage& page = sheet.page(1);
    page.click(IDC_ADD);
    // Both rows are selected for a single Remove. The protected one is refused with a message, and
    // the other still has to go; it was never uploaded, so it is listed under its local path.
    select(page, "DEFAULT.726");
    select(page, dir_ + "/hello.726");
    page.click(IDC_REMOVE);
    EXPECT_EQ(names(page), Names{"DEFAULT.726"});
    sheet.press(ui::SheetButton::Ok);
  });
  host.expect_file_dialog(local("hello.726", "g726"));
  host.expect_message("not possible to delete the default file DEFAULT.726", ui::IDOK);
  // OK answers S_OK even though there was nothing left to carry over.
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(efs().removed_, Names{});
}

// The removal on the music page and the new text on the other page hang together: a No to the
// deletion question must also hold back the upload.
TEST_F(HoldFilesTest, NoToTheQuestionChangesNothingAndCancelAfterAWritingApplyAnswersOk) {
  files().add_music("a.726");
  files().add_announcement("t.726");
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    select(page, "a.726");
    page.click(IDC_REMOVE);
    sheet.select_page(1);
    sheet.page(1).click(IDC_ADD);
    // Apply reports success despite the No, so the return value does not tell whether the system
    // was changed.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(efs().has_file(files().announcement_dir() + "/new.726"));
    // the pages kept their edits: the next Apply carries them over with the new one
    sheet.page(1).click(IDC_ADD);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    sheet.press(ui::SheetButton::Cancel);
  });
  // The answers are scripted in the order they are needed: first file, No, second file, Yes.
  // Swapping the two messages would let the first Apply write.
  host.expect_file_dialog(local("new.726", "g726"));
  host.expect_message("with music files", ui::IDNO);
  host.expect_file_dialog(local("new2.726", "g726"));
  host.expect_message("with music files", ui::IDYES);
  // The sheet was closed with Cancel, yet the second Apply had already changed the system, hence
  // S_OK.
  EXPECT_EQ(run(), S_OK);
  EXPECT_FALSE(efs().has_file(files().music_dir() + "/a.726"));
  EXPECT_TRUE(efs().has_file(files().announcement_dir() + "/new.726"));
  EXPECT_TRUE(efs().has_file(files().announcement_dir() + "/new2.726"));
}

// Removing a row is only an edit of the page; without OK or Apply the installed file must stay.
TEST_F(HoldFilesTest, CancelWithoutApplyChangesNothing) {
  files().add_music("a.726");
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    select(sheet.page(0), "a.726");
    sheet.page(0).click(IDC_REMOVE);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(run(), S_FALSE);
  EXPECT_TRUE(efs().has_file(files().music_dir() + "/a.726"));
}

TEST_F(HoldFilesTest, AConvertedFileAboveTheLimitIsRefusedAndItsTemporaryFileGoes) {
  limits[VS_SYSPARAM_MAX_G726MUSICDATEI_SIZE] = 1000;
  // The recording itself has 44 + 4004 = 4048 bytes, which would read as 3 kB. The 0 kB expected
  // below, from 1001 / 1024, shows that the converted size is what counts.
  const std::string song = local("long.wav", wave(2002));  // 1001 bytes once converted
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(IDC_ADD);
    sheet.press(ui::SheetButton::Ok);
  });
  host.expect_file_dialog(song);
  host.expect_message("with size 0 kB is to big", ui::IDOK);
  EXPECT_EQ(run(), S_OK);
  EXPECT_FALSE(efs().has_file(files().music_dir() + "/long.726"));
  // The refusal leaves by another path than a finished upload, and the temporary file has to be
  // removed there too.
  EXPECT_EQ(temp_files(dir_, "ZLTwave"), Names{});
}

TEST_F(HoldFilesTest, AMissingFolderIsMadeLevelByLevelBeforeTheUpload) {
  // Only the top level exists. The missing ones must be created parent first, and "/a" itself must
  // not be created again.
  efs().add_folder("/a");
  music_dir = "/a/b/c";
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(IDC_ADD);
    sheet.press(ui::SheetButton::Ok);
  });
  host.expect_file_dialog(local("x.726", "g726"));
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(efs().created_, (Names{"/a/b", "/a/b/c"}));
  // A file that is already ".726" is uploaded byte for byte, without conversion.
  EXPECT_EQ(efs().file("/a/b/c/x.726"), "g726");
}

TEST_F(HoldFilesTest, ATargetPathTooLongIsRefusedNotCut) {
  // The folder has 241 characters; the slash and the 22 characters of the file name bring the
  // target to 264.
  music_dir = "/" + std::string(240, 'm');
  // The folder exists beforehand, so the refusal concerns the file's path and not the making of
  // the folder.
  efs().add_folder(music_dir);
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    sheet.page(0).click(IDC_ADD);
    sheet.press(ui::SheetButton::Ok);
  });
  host.expect_file_dialog(local("a_rather_long_name.726", "g726"));
  host.expect_message("is too long for the telephone system", ui::IDOK);
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(efs().files().count(music_dir + "/a_rather_long_n"), 0u);
  // Looks for any file below the folder, so that a name cut at some other length would be noticed
  // too.
  for (const auto& [path, data] : efs().files()) EXPECT_EQ(path.rfind(music_dir, 0), std::string::npos) << path;
}

}  // namespace
}  // namespace holdfiles_test
