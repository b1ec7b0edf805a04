// The software plug-in over a fake server with its file system: the progress sink, the upload of
// the install wizard (free space, names from the package, cancel and rollback) and the drop of
// package files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cstring>

#include "software_fixture.h"
#include "platform/language.h"
#include "ferovan/folder_interfaces.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "ui/menu.h"
#include "systems/interfaces.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "ui/tree_control.h"

namespace software_test {
namespace {

namespace com = platform::com;
namespace shell = platform::shell;
using frvsoftware::CProgress;
using frvsoftware::UploadJob;
using frvsoftware::UploadNotices;

// The record starts zeroed and the copy stops one byte short of the field, so the name always ends
// in a NUL; a longer name is cut. Fields other than name and size stay zero.
FRVZIPENTRY entry(const std::string& name, uint32_t size) {
  FRVZIPENTRY e{};
  std::memcpy(e.szName, name.data(), std::min(name.size(), sizeof e.szName - 1));
  e.dwSize = size;
  return e;
}

// Both texts must fit their fields, because the copies take their full length; the zeroed record
// supplies the NUL behind a shorter text. Without a directory the record stands for a release that
// is not on the system yet.
vs_releaseinfo_t release_record(const std::string& label, const std::string& directory = {}) {
  vs_releaseinfo_t r{};
  std::memcpy(r.releaselabel.releaselabel, label.data(), label.size());
  std::memcpy(r.directory.path, directory.data(), directory.size());
  return r;
}

ComPtr<CProgress> make_sink() {
  ComPtr<CProgress> sink;
  CProgress::create_instance(nullptr, IFrvProgressNotify3::iid, sink.put_void());
  return sink;
}

// Messages of an upload, kept for the test.
struct Notices {
  // The callbacks returned by bind() hold a pointer to this object, so it must stay in place and
  // outlive the upload. Errors and the too-little-space box are kept apart, which lets a test tell
  // which of the two the user would have seen.
  std::vector<std::string> errors, stops;
  UploadNotices bind() {
    return {[this](const std::string& t) { errors.push_back(t); }, [this](const std::string& t) { stops.push_back(t); }};
  }
};

TEST(ProgressSink, CancelStatusAndCut) {
  ComPtr<CProgress> sink = make_sink();
  ASSERT_TRUE(sink);
  sink->Start(500);
  // The maximum passed here is 0, yet the total read below stays 500: the total comes from Start()
  // alone.
  EXPECT_EQ(sink->OnProgress(120, 0), S_OK);
  EXPECT_EQ(sink->OnStatusText(1, u"voice/a.bin", 1), S_OK);
  EXPECT_EQ(sink->OnStatusText(2, u"received.bin", 1), S_OK);  // another kind keeps the text
  CProgress::State s = sink->Read();
  EXPECT_EQ(s.current, 120u);
  EXPECT_EQ(s.total, 500u);
  EXPECT_EQ(s.status, "voice/a.bin");

  // 300 characters go in and 259 come out, the limit kStatusChars.
  std::u16string longer(300, u'x');
  sink->OnStatusText(1, longer.c_str(), 1);
  EXPECT_EQ(sink->Read().status.size(), CProgress::kStatusChars);

  EXPECT_EQ(sink->IsCancelled(), 0);
  sink->Cancel();
  EXPECT_EQ(sink->OnProgress(120, 0), S_FALSE);  // the same value after Cancel still stops
  EXPECT_EQ(sink->IsCancelled(), 1);
}

// Base of the upload tests: builds jobs from real archives and looks into the fake's file system
// afterwards. It has no set-up of its own, so a test calls online() before it uses efs(),
// releases() or server().
class UploadTest : public SoftwareTest {
 protected:
  // A new release "R2.4100" whose package holds `entries`.
  UploadJob new_release(const std::string& archive) {
    // The job gets no parts and no directory, and release_installed stays false. RunUpload takes
    // that as a new release and sends the whole archive; tests of an existing release fill in the
    // rest themselves.
    UploadJob job;
    job.archive = archive;
    job.release = release_record("R2.4100");
    IFrvEnumZipEntry* list = nullptr;
    EXPECT_EQ(FrvEnumZipEntries(archive.c_str(), &list), S_OK);
    FRVZIPENTRY batch[20];
    com::ULONG got = 0;
    // A batch is copied before the loop looks at the result again, because by the enumerator
    // convention the last, partly filled batch arrives together with S_FALSE. An archive of 3
    // entries gives got = 3 in the first round, and these must still be stored before the loop
    // ends. A null list skips the loop.
    for (HRESULT hr = S_OK; list && hr == S_OK;) {
      hr = list->Next(20, batch, &got);
      for (com::ULONG i = 0; i < got; ++i) job.entries[batch[i].szName] = batch[i];
    }
    // The enumerator is held by a plain pointer, so its reference has to be given back by hand.
    if (list) list->Release();
    return job;
  }
  std::string folder(const std::string& label) { return std::string(kReleaseDir) + "/" + label; }
  // The slash added to the prefix keeps the match inside that folder: "R2.4100" does not match a
  // file below "R2.41001".
  bool any_below(const std::string& prefix) {
    for (const auto& [path, data] : efs().files())
      if (path.rfind(prefix + "/", 0) == 0) return true;
    return false;
  }
};

// 12,000 bytes go up with room for them and the 10,240 spare bytes, not with one byte less.
TEST_F(UploadTest, FreeSpaceBoundary) {
  // 12,000 + 10,240 (kSpareBytes) = 22,240 bytes is the smallest free space that is accepted;
  // 22,239 is refused.
  const struct {
    unsigned free;
    bool sent;
  } cases[] = {{22240, true}, {22239, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    // online() builds a new server and file system in each round, so the second case does not find
    // the folder stored by the first. The volume has blocks of one byte, which makes the boundary
    // exact to the byte.
    online(10, c.free);
    const std::string archive = package("space", {{"release.ini", release_ini("R2.4100")}, {"a.bin", std::string(12000 - 60, 'a')}});
    UploadJob job = new_release(archive);
    uint64_t total = 0;
    // The sum runs over all entries, release.ini included, since the upload counts that file as
    // well.
    for (const auto& [n, e] : job.entries) total += e.dwSize;
    // The correction works in both directions because unsigned arithmetic wraps. The release.ini
    // written here has 70 bytes, so with plain file sizes the total is 12,010; the difference of
    // -10 wraps in 32 bits and the addition brings a.bin from 11,940 down to 11,930.
    job.entries["a.bin"].dwSize += static_cast<uint32_t>(12000 - total);  // exactly 12,000 bytes counted
    Notices n;
    ComPtr<CProgress> sink = make_sink();
    frvsoftware::UploadResult r = frvsoftware::RunUpload(job, *sink.get(), n.bind());
    EXPECT_EQ(r.hr == S_OK, c.sent) << std::hex << r.hr << " " << (n.errors.empty() ? "" : n.errors[0]);
    EXPECT_EQ(efs().has_file(folder("R2.4100") + "/a.bin"), c.sent);
    // Too little space is reported through the stop callback, not through the error callback.
    EXPECT_EQ(n.stops.size(), c.sent ? 0u : 1u);
    if (!c.sent) {
      EXPECT_EQ(n.stops[0], "Not enough space on Tessavo-Disk.");
      // The flag tells the caller that the user has already seen a message, so that it is not
      // shown twice.
      EXPECT_TRUE(r.transfer_failed);
      EXPECT_FALSE(efs().has_folder(folder("R2.4100")));  // the prepared folder went again
    }
  }
}

// Sizes are summed and multiplied in 64 bits: a card of 8 GiB holds two files of 3.75 GiB.
TEST_F(UploadTest, LargeSumsDoNotWrap) {
  online(10);
  // Replaces the volume set by online(): 0x80000000 free blocks of 4 bytes are 0x200000000 bytes
  // (8 GiB). Multiplied in 32 bits this would be 0, and each upload would be refused.
  efs().add_volume("/flash", 4, 0x80000000u, 0x80000000u);
  ComPtr<CProgress> sink = make_sink();
  UploadJob job;
  job.archive = dir_ + "/none.qys";
  job.release = release_record("R3.4100");
  // Each size still fits in 32 bits, but the sum does not: 0xF0000000 twice is 0x1E0000000, and a
  // 32-bit sum would leave 0xE0000000. The entries exist only in the job, so no large file is
  // needed.
  job.entries["a.bin"] = entry("a.bin", 0xF0000000u);
  job.entries["b.bin"] = entry("b.bin", 0xF0000000u);
  Notices n;
  frvsoftware::RunUpload(job, *sink.get(), n.bind());
  // The total is set before the transfer starts, so it can be read although the transfer itself
  // fails.
  EXPECT_EQ(sink->Read().total, 0x1E0000000ull);
  EXPECT_TRUE(n.stops.empty());  // room enough: the transfer itself fails on the missing archive
  vs_path_t at{};
  std::strcpy(at.path, kReleaseDir);
  // The same limit asked directly: 0x1E0000000 bytes leave 512 MiB free, while a total equal to
  // the whole free space is refused because the spare bytes no longer fit.
  EXPECT_TRUE(frvsoftware::EnoughSpace(at, 0x1E0000000ull));
  EXPECT_FALSE(frvsoftware::EnoughSpace(at, 0x200000000ull));
}

// A part naming a file outside the release folder: nothing is removed or sent, and the user is
// told, for the deselected parts and for the chosen ones.
TEST_F(UploadTest, NamesLeavingTheReleaseFolderAreRefused) {
  online(10);
  releases().add("R2.4100");
  // The file that the bad name would reach: from /flash/releases/R2.4100, three steps up lead to
  // the root, and "etc/x" below it is this file.
  efs().add_file("/etc/x", "system file");
  efs().add_file(folder("R2.4100") + "/voice.bin", "old voice");
  // The first round names the part for removal, the second for installation. Since nothing may be
  // touched, both rounds can work on the same server and files.
  for (bool removing : {true, false}) {
    SCOPED_TRACE(removing);
    UploadJob job;
    job.archive = dir_ + "/none.qys";
    job.release = release_record("R2.4100", folder("R2.4100"));
    job.release_installed = true;
    frvsoftware::PackagePart part;
    part.name = "voice";
    // The harmless name stands first on purpose. Code that checked each name just before using it
    // would already have removed or sent voice.bin when it met the second one, so the names have
    // to be checked as a whole beforehand.
    part.files = {"voice.bin", "../../../etc/x"};
    job.parts["voice"] = part;
    job.entries["voice.bin"] = entry("voice.bin", 9);
    job.entries["../../../etc/x"] = entry("../../../etc/x", 11);
    (removing ? job.to_remove : job.to_install).insert("voice");
    // The set-up and the previous round may have left calls behind; the counts below must belong
    // to this upload only.
    server().clear_calls();
    efs().removed_.clear();
    Notices n;
    ComPtr<CProgress> sink = make_sink();
    frvsoftware::UploadResult r = frvsoftware::RunUpload(job, *sink.get(), n.bind());
    EXPECT_EQ(r.hr, com::E_INVALIDARG);
    EXPECT_TRUE(r.transfer_failed);
    ASSERT_EQ(n.errors.size(), 1u);
    // The message has to name the offending entry, which also tells this refusal from an error
    // about the archive, as none.qys does not exist.
    EXPECT_NE(n.errors[0].find("../../../etc/x"), std::string::npos);
    EXPECT_TRUE(efs().removed_.empty());
    // Zero for the sum means zero for each: no removal, no opened file and no prepared release
    // folder.
    EXPECT_EQ(server().count("fsitem_remove") + server().count("file_open") + server().count("release_prepare_upload"), 0u);
    EXPECT_TRUE(efs().has_file("/etc/x"));
    EXPECT_TRUE(efs().has_file(folder("R2.4100") + "/voice.bin"));
  }
}

// Cancel: a new release leaves no folder behind; in an existing release only the files of this
// upload go, the others stay.
TEST_F(UploadTest, CancelRollsBack) {
  online(10);
  const std::string archive =
      package("cancel", {{"release.ini", release_ini("R2.4100")}, {"a.bin", "aaaa"}, {"b.bin", "bbbb"}});
  {
    UploadJob job = new_release(archive);
    ComPtr<CProgress> sink = make_sink();
    // The cancel is set before the upload begins, so no timing is involved. It works only as long
    // as Start() leaves the cancel flag alone when it resets the total, the current value and the
    // text.
    sink->Cancel();
    Notices n;
    frvsoftware::UploadResult r = frvsoftware::RunUpload(job, *sink.get(), n.bind());
    // A cancel is not a failure: the result is a success code, nothing is reported, and only the
    // cancelled flag tells it from a finished upload.
    EXPECT_FALSE(com::FAILED(r.hr));
    EXPECT_FALSE(r.transfer_failed);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(n.errors.empty());
    EXPECT_FALSE(efs().has_folder(folder("R2.4100")));
    EXPECT_FALSE(any_below(folder("R2.4100")));
  }
  {
    // The same label now exists on the system with files of its own, so removing the whole folder,
    // right in the block above, would destroy the release.
    releases().add("R2.4100");
    efs().add_file(folder("R2.4100") + "/a.bin", "earlier a");
    efs().add_file(folder("R2.4100") + "/keep.bin", "not of this upload");
    UploadJob job = new_release(archive);
    job.release = release_record("R2.4100", folder("R2.4100"));
    job.release_installed = true;
    frvsoftware::PackagePart part;
    part.name = "all";
    // For a release on the system the files come from the chosen parts. release.ini is in the
    // archive but in no part, so it is not of this upload and must survive the rollback.
    part.files = {"a.bin", "b.bin"};
    job.parts["all"] = part;
    job.to_install = {"all"};
    ComPtr<CProgress> sink = make_sink();
    sink->Cancel();
    Notices n;
    frvtools::testing::EfsFake& fs = efs();
    // Forgets the removals of the first block, since the comparison below is with the complete
    // list.
    fs.removed_.clear();
    frvsoftware::RunUpload(job, *sink.get(), n.bind());
    // The rollback deletes and does not restore: a.bin was there before with other contents and is
    // gone afterwards. b.bin belongs to the part too but is not removed, as the cancel came before
    // it was on the system.
    EXPECT_EQ(fs.removed_, std::vector<std::string>{folder("R2.4100") + "/a.bin"});
    EXPECT_TRUE(fs.has_file(folder("R2.4100") + "/keep.bin"));
    EXPECT_TRUE(fs.has_file(folder("R2.4100") + "/release.ini"));
  }
}

// Cancel in the transfer's retry box is a cancel: the new release's folder goes again.
TEST_F(UploadTest, CancelInTheRetryBoxRollsBack) {
  online(10);
  const std::string key = std::string(platform::registry::kRoot) + "\\NUV\\FileTransfer";
  // With no silent retries the first failure brings up the box at once, so one expected message is
  // enough.
  platform::registry::store().set_value(platform::registry::Hive::CurrentUser, key, "MaxSilentRetries",
                                        platform::registry::Value::string("0"));
  const std::string archive =
      package("retry", {{"release.ini", release_ini("R2.4100")}, {"a.bin", "aaaa"}, {"b.bin", "bbbb"}});
  // a.bin sorts before b.bin in the job, and only b.bin fails. The failure can thus come after a
  // file has been stored, which gives the rollback something to remove.
  efs().fail_on(folder("R2.4100") + "/b.bin");
  host.expect_message("A problem was encountered while transferring b.bin", ui::IDCANCEL);
  UploadJob job = new_release(archive);
  ComPtr<CProgress> sink = make_sink();
  Notices n;
  frvsoftware::UploadResult r = frvsoftware::RunUpload(job, *sink.get(), n.bind());
  EXPECT_FALSE(r.transfer_failed);
  // The answer in the box reaches the sink as if the user had pressed Cancel on the page, so one
  // flag covers both ways of stopping.
  EXPECT_TRUE(sink->Cancelled());
  EXPECT_FALSE(efs().has_folder(folder("R2.4100")));
}

// A failing removal during the rollback is shown; the cancel stays a cancel.
TEST_F(UploadTest, RollbackErrorIsShown) {
  online(10);
  const std::string archive = package("rollback", {{"release.ini", release_ini("R2.4100")}, {"a.bin", "aaaa"}});
  // Takes the place of the removal served by the file-system fake. It has to come after online(),
  // which creates the server and its answers anew. The thread error supplies the text that the
  // message must show.
  server().on<&ITelvo::fsitem_remove>([](const char*) {
    set_thread_error(u"The disk is write-protected.", u"telvo");
    return com::E_FAIL;
  });
  UploadJob job = new_release(archive);
  ComPtr<CProgress> sink = make_sink();
  sink->Cancel();
  Notices n;
  frvsoftware::UploadResult r = frvsoftware::RunUpload(job, *sink.get(), n.bind());
  // The error of the clean-up is shown but does not turn the cancel into a failed transfer.
  EXPECT_FALSE(r.transfer_failed);
  ASSERT_EQ(n.errors.size(), 1u);
  EXPECT_NE(n.errors[0].find("The disk is write-protected."), std::string::npos);
  EXPECT_TRUE(efs().has_folder(folder("R2.4100")));  // what could not be removed stays
}

// A package without parts for a new release sends every file of the archive; for a release on
// the system it sends nothing.
TEST_F(UploadTest, WholePackageOrNothing) {
  online(10);
  const std::string archive =
      package("whole", {{"release.ini", release_ini("R2.4100")}, {"sub/a.bin", "aaaa"}, {"b.bin", "bb"}});
  // One entry lies in a subfolder, so the upload must also create "sub" below the release's
  // folder.
  UploadJob job = new_release(archive);
  Notices n;
  ComPtr<CProgress> sink = make_sink();
  EXPECT_EQ(frvsoftware::RunUpload(job, *sink.get(), n.bind()).hr, S_OK);
  EXPECT_EQ(efs().file(folder("R2.4100") + "/sub/a.bin"), "aaaa");
  EXPECT_EQ(efs().file(folder("R2.4100") + "/b.bin"), "bb");
  // The fake's list of releases is not changed by storing files; it still holds just the release
  // added by online().
  EXPECT_EQ(releases().labels(), (std::vector<std::string>{"R1.4100"}));
  server().clear_calls();
  // The same job with only this flag changed. Without parts there is no choice of files for an
  // existing release, so neither the folder is prepared nor a file opened, and the result is still
  // S_OK.
  job.release_installed = true;
  EXPECT_EQ(frvsoftware::RunUpload(job, *sink.get(), n.bind()).hr, S_OK);
  EXPECT_EQ(server().count("release_prepare_upload") + server().count("file_open"), 0u);
  EXPECT_TRUE(n.errors.empty());
}

// Dropped packages: the space check counts all of them at each package (a refusal ends the
// drop); on interface version 1
// there is none.
TEST_F(UploadTest, DropNeedsRoomForAllPackages) {
  const struct {
    int version;
    unsigned free;
    size_t stored;
    int refusals;
  } cases[] = {{10, 5010240, 2, 0}, {10, 5010239, 0, 1}, {1, 1000, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    online(c.version, c.free);
    // The filler is reduced by the length of the release.ini, so that the files of the package add
    // up to exactly 3,000,000 bytes; the second package is made up to 2,000,000 in the same way.
    const std::string big = package("big", {{"release.ini", release_ini("R2.4100")}, {"a.bin", std::string(3000000 - release_ini("R2.4100").size(), 'a')}});
    const std::string small = package("small", {{"release.ini", release_ini("R3.4100")}, {"b.bin", std::string(2000000 - release_ini("R3.4100").size(), 'b')}});
    uint32_t s1 = 0, s2 = 0;
    FrvCalcZipSize(big.c_str(), &s1);
    FrvCalcZipSize(small.c_str(), &s2);
    // Guards the numbers of the table: if the packages had another size, the cases would no longer
    // test the boundary.
    ASSERT_EQ(s1 + s2, 5000000u);
    host.expect_progress("Copy...");
    // A single message is expected in the refused case, although two packages were dropped: the
    // drop ends there and does not ask again for the second one.
    for (int i = 0; i < c.refusals; ++i) host.expect_message("Not enough space on Tessavo-Disk.", ui::IDOK);
    HRESULT hr = frvsoftware::UploadPackages({big, small}, 0);
    EXPECT_EQ(hr == S_OK, c.refusals == 0);
    // Each test for a file counts as 0 or 1, so the sum is the number of packages that arrived.
    size_t stored = efs().has_file(folder("R2.4100") + "/a.bin") + efs().has_file(folder("R3.4100") + "/b.bin");
    EXPECT_EQ(stored, c.stored);
    if (c.refusals) {
      EXPECT_FALSE(efs().has_folder(folder("R2.4100")));
      EXPECT_FALSE(efs().has_folder(folder("R3.4100")));
    }
  }
}

// Cancel during the first of two dropped packages removes both folders; the drop answers 1.
TEST_F(UploadTest, CancelledDropRemovesEveryPackage) {
  online(10);
  const std::string one = package("one", {{"release.ini", release_ini("R2.4100")}, {"a.bin", "aaaa"}});
  const std::string two = package("two", {{"release.ini", release_ini("R3.4100")}, {"b.bin", "bbbb"}});
  host.expect_progress("Copy...", 1);
  // S_FALSE is a success code, so the caller must compare with S_OK to notice the cancel.
  EXPECT_EQ(frvsoftware::UploadPackages({one, two}, 0), S_FALSE);
  EXPECT_FALSE(efs().has_folder(folder("R2.4100")));
  EXPECT_FALSE(efs().has_folder(folder("R3.4100")));

  // Abbrechen in the transfer's Retry/Cancel box stops the drop as it says: the first package
  // goes again and the second is not sent.
  const std::string key = std::string(platform::registry::kRoot) + "\\NUV\\FileTransfer";
  // Set only now, so that the first half runs with the default number of retries. The same
  // packages and server serve again, which is possible because both release folders are gone.
  platform::registry::store().set_value(platform::registry::Hive::CurrentUser, key, "MaxSilentRetries",
                                        platform::registry::Value::string("0"));
  efs().fail_on(folder("R2.4100") + "/a.bin");
  host.expect_progress("Copy...");
  host.expect_message("A problem was encountered while transferring a.bin", ui::IDCANCEL);
  EXPECT_EQ(frvsoftware::UploadPackages({one, two}, 0), S_FALSE);
  EXPECT_FALSE(efs().has_folder(folder("R2.4100")));
  EXPECT_FALSE(efs().has_file(folder("R3.4100") + "/b.bin"));
}

// The wizard as a user meets it: the package, its information, the SW parts (a mandatory one
// cannot be deselected), the upload ending on the page's 100 ms tick, and Finish with the change
// of release designating the new release.
class WizardTest : public UploadTest {
 protected:
  std::string parts_package() {
    // "install=always" makes Base mandatory and "install=user" leaves Voice to the user. Voice
    // also lists missing.bin, which is not in the archive, to bring up the message about it. Voice
    // has no description, which must not stop the reading.
    return package("parts", {{"release.ini", release_ini("R2.4100")},
                             {"pkgmgr/base.pkg", "[ger]\ndisplayname=Base\ndescription=The base\n[files]\nfile1=base.bin\nfile2=release.ini\n[general]\ninstall=always\n"},
                             {"pkgmgr/voice.pkg", "[ger]\ndisplayname=Voice\n[files]\nfile1=voice.bin\nfile2=missing.bin\n[general]\ninstall=user\n"},
                             {"base.bin", "base"},
                             {"voice.bin", "voice"}});
  }
};

TEST_F(WizardTest, InstallsTheChosenParts) {
  online(10);
  const std::string archive = parts_package();
  // The script is only stored here and runs inside RunInstallWizard below, so what it captures
  // must live until that call returns.
  host.expect_sheet("Installation Wizard", [&](ui::PropertySheet& w) {
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_NEXT);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK);  // no file name yet
    w.page(1).type(212, dir_ + "/nothing.qys");
    // A message has to be announced before the press that causes it, because the host answers the
    // box during the press.
    host.expect_message("does not exist", ui::IDOK);
    // A refused Next leaves the wizard on the same page, so the name can be typed again.
    EXPECT_FALSE(w.press(ui::SheetButton::Next));
    w.page(1).type(212, archive);
    host.expect_message("File missing.bin is not included in the container.", ui::IDOK);
    // Unlike a missing package, a missing file of a part is only a notice: the wizard goes on
    // after OK.
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(2).text(208), "R2.4100");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.active_index(), 4);  // one release on the system: no tidy-up
    ui::TreeControl& tree = *w.page(4).ctl(226).tree;
    const ui::TreeItem root = tree.root();
    ASSERT_EQ(tree.children(root).size(), 2u);
    const ui::TreeItem base = tree.children(root)[0], voice = tree.children(root)[1];
    EXPECT_EQ(tree.text(base), "Base");
    EXPECT_FALSE(tree.click_check(base));  // mandatory
    // The state images read 1 for not chosen, 2 for chosen and 3 for a parent whose children
    // differ. The refused click leaves Base at 2, one click takes Voice to 1, and the root
    // therefore shows 3.
    EXPECT_EQ(tree.state_image(base), 2);
    tree.click_check(voice);
    EXPECT_EQ(tree.state_image(voice), 1);
    EXPECT_EQ(tree.state_image(root), 3);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    // No button is enabled while the upload is under way; Next returns after its end has been
    // shown.
    EXPECT_EQ(w.wizard_buttons(), 0u);
    host.advance(100);  // the job runs on the first tick and its end is shown on the next
    host.advance(100);
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_NEXT);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    // This choice is what sets restart in the outcome and makes Finish designate the new release.
    w.page(6).click(211);
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  // With an empty file name the wizard starts without a package, which is why Next was disabled on
  // its second page.
  frvsoftware::InstallOutcome out = frvsoftware::RunInstallWizard(0, "", nullptr);
  EXPECT_TRUE(out.finished);
  EXPECT_TRUE(out.restart);
  EXPECT_FALSE(out.failed || out.cancelled);
  EXPECT_TRUE(efs().has_file(folder("R2.4100") + "/base.bin"));
  // The deselected part was not sent, while the mandatory one was.
  EXPECT_FALSE(efs().has_file(folder("R2.4100") + "/voice.bin"));
  EXPECT_EQ(releases().designated(), "R2.4100");  // loaded at the next restart
}

// Cancel on the upload page only asks the transfer to stop; the completion page then says so.
TEST_F(WizardTest, CancelDuringTheUploadKeepsTheWizardOpen) {
  online(10);
  const std::string archive = package("plain", {{"release.ini", release_ini("R2.4100")}, {"a.bin", "aaaa"}});
  host.expect_sheet("Installation Wizard", [&](ui::PropertySheet& w) {
    w.press(ui::SheetButton::Next);
    w.page(1).type(212, archive);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.active_index(), 5);  // no parts: straight to the upload
    // The press answers false because the wizard stays open. The job starts only on the next tick,
    // so the request is already waiting when the upload begins.
    EXPECT_FALSE(w.press(ui::SheetButton::Cancel));
    host.advance(100);
    host.advance(100);
    EXPECT_EQ(w.page(5).text(214), "The upload has been interrupted. Press Next to proceed.");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(6).text(217), "The upload has not been completed successfully.");
    // The wizard can still be finished after an interrupted upload; the outcome then reports the
    // cancel and no restart, even though Finish was pressed.
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  frvsoftware::InstallOutcome out = frvsoftware::RunInstallWizard(0, "", nullptr);
  EXPECT_TRUE(out.cancelled);
  EXPECT_FALSE(out.restart);
  EXPECT_FALSE(efs().has_folder(folder("R2.4100")));
}

// The folder over the system's releases: rows, marks and tool tips, then the release menu.
class FolderTest : public UploadTest {
 protected:
  // Row 0 is the running release, row 1 a spare one and row 2 the designated one. The releases are
  // added before the folder lists them, since the items are read once here and the tests address
  // them by row.
  void SetUp() override {
    UploadTest::SetUp();
    online(10);
    releases().add("R2.4100", "spare");
    releases().add("R3.3999", "next");
    set_designated("R3.3999");
    ASSERT_EQ(frvsoftware::CreateSoftwareFolder(nullptr, Ferovan::IFrvShellFolder4::iid, folder_.put_void()), S_OK);
    // Two zero bytes are an item list holding only its terminator, which places the folder at the
    // root.
    static const uint8_t empty[2] = {0, 0};
    com::ComPtr<shell::IPersistFolder> persist;
    ASSERT_EQ(folder_->QueryInterface(shell::IPersistFolder::iid, persist.put_void()), S_OK);
    ASSERT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty)), S_OK);
    com::ComPtr<shell::IEnumIDList> list;
    ASSERT_EQ(folder_->EnumObjects(0, shell::SHCONTF_NONFOLDERS, list.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    while (list->Next(1, &item, nullptr) == S_OK) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(item);
      // Copies the item together with the two-byte terminator behind it, so that each entry is a
      // complete item list by itself. The enumerator's memory belongs to the caller and is freed
      // right after the copy.
      items_.emplace_back(bytes, bytes + shell::item_cb(item) + 2);
      com::CoTaskMemFree(item);
    }
  }
  void TearDown() override {
    // The folder goes first, while the server and the system it works on still exist.
    folder_.reset();
    UploadTest::TearDown();
  }
  void set_designated(const std::string& label) {
    vs_releaselabel_t l = frvsoftware::LabelRecord(label);
    ASSERT_EQ(static_cast<ITelvo&>(server()).release_set_active(&l), S_OK);
  }
  std::string cell(size_t row, int column) {
    char text[100] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(folder_->GetListViewItem(item(row), &it, 0), S_OK);
    return text;
  }
  // The pointer refers to the bytes kept in items_ and is valid while that vector is unchanged; a
  // row that does not exist throws.
  shell::LPCITEMIDLIST item(size_t row) { return reinterpret_cast<shell::LPCITEMIDLIST>(items_.at(row).data()); }
  std::vector<std::vector<uint8_t>> items_;
  com::ComPtr<Ferovan::IFrvShellFolder4> folder_;
};

TEST_F(FolderTest, RowsMarksAndTips) {
  ASSERT_EQ(items_.size(), 3u);
  EXPECT_EQ(cell(0, 0), "R1.4100");
  EXPECT_EQ(cell(2, 2), "next");
  const struct {
    size_t row;
    int32_t weight;
    bool italic;
    const char* tip;
  } rows[] = {{0, Ferovan::FW_BOLD, false, "being loaded just now"},
              {1, 0, false, "invalid"},
              {2, 0, true, "loaded by the next PABX system restart"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    Ferovan::NMLVCUSTOMDRAW draw{};
    draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
    // A start value that is no expected answer shows that the call really sets the result.
    intptr_t result = -1;
    ASSERT_EQ(folder_->OnCustomDraw(&draw, item(r.row), &result), S_OK);
    EXPECT_EQ(draw.lfWeight, r.weight);
    EXPECT_EQ(draw.lfItalic, r.italic);
    // The new-font answer is due exactly when weight or italic was changed; without it the list
    // would not take over the font.
    EXPECT_EQ(result, r.weight || r.italic ? Ferovan::CDRF_NEWFONT : Ferovan::CDRF_DODEFAULT);
    char tip[200] = {};
    ASSERT_EQ(folder_->GetInfoTip(item(r.row), tip, sizeof tip), S_OK);
    EXPECT_NE(std::string(tip).find(r.tip), std::string::npos);
    // A buffer as long as the text has no room for the closing NUL. The tip must then fail rather
    // than come back cut.
    EXPECT_EQ(folder_->GetInfoTip(item(r.row), tip, static_cast<uint32_t>(std::strlen(tip))), com::E_FAIL);
  }
}

// Delete keeps the designated release and the running one while nothing else is designated; a
// spare release goes from the system and the folder.
TEST_F(FolderTest, MenuStatesAndDelete) {
  // Builds the menu for a selection of rows. A new menu object is made on each call, so the
  // selection is fixed per object.
  auto menu_of = [&](std::vector<size_t> rows) {
    std::vector<shell::LPCITEMIDLIST> chosen;
    for (size_t r : rows) chosen.push_back(item(r));
    com::ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(folder_->GetUIObjectOf(0, static_cast<com::ULONG>(chosen.size()), chosen.data(), shell::IContextMenu::iid,
                                     nullptr, menu.put_void()),
              S_OK);
    return menu;
  };
  const struct {
    std::vector<size_t> rows;
    bool activate, deactivate, remove;
  } cases[] = {{{1}, true, false, true}, {{2}, false, true, false}, {{0}, true, false, true}, {{0, 1}, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.size() * 10 + c.rows[0]);
    ui::Menu menu;
    ASSERT_TRUE(com::SUCCEEDED(menu_of(c.rows)->QueryContextMenu(menu, 0, 1, 100, 0)));
    auto enabled = [&](unsigned id) {
      // The menu was filled with 1 as its first identifier, and a command's offset is its number
      // less 0x8000. ID_ACTIVATE, 32769, has offset 1 and appears as 2; ID_DELETE, 32777, appears
      // as 10. A command that is absent counts as disabled.
      const ui::MenuItem* m = menu.find(1 + id - 0x8000);
      return m && !m->grayed;
    };
    EXPECT_EQ(enabled(frvsoftware::ID_ACTIVATE), c.activate);
    EXPECT_EQ(enabled(frvsoftware::ID_DEACTIVATE), c.deactivate);
    EXPECT_EQ(enabled(frvsoftware::ID_DELETE), c.remove);
  }

  host.expect_message("delete the software issue \"R2.4100\"", ui::IDYES);
  shell::CMINVOKECOMMANDINFO invoke;
  invoke.lpVerb = "delete";
  EXPECT_EQ(menu_of({1})->InvokeCommand(&invoke), S_OK);
  EXPECT_EQ(releases().labels(), (std::vector<std::string>{"R1.4100", "R3.3999"}));

  // The selection holds the designated release and the running one. The running one could go by
  // itself, but the designated one stops the whole command, so both remain. Rows still follow the
  // list read in SetUp, although row 1 has been deleted.
  host.expect_message("these 2 software issues", ui::IDYES);
  host.expect_message("The active system software cannot be deleted.", ui::IDOK);
  EXPECT_EQ(menu_of({2, 0})->InvokeCommand(&invoke), com::E_FAIL);
  EXPECT_EQ(releases().labels(), (std::vector<std::string>{"R1.4100", "R3.3999"}));
}

// The change of release asked in each language: its buttons with their access letters, what no
// restart means, OK taking the restart chosen and Cancel ending it without one.
TEST_F(FolderTest, TheChangeOfReleaseIsAskedWithOkAndCancel) {
  // Gives the process its language back at the end, also when an assertion leaves the test early;
  // later tests compare English texts.
  const platform::ProcessLanguageReset restore;
  const struct {
    platform::Language language;
    const char *buttons, *no_restart, *restart;
  } cases[] = {{platform::Language::English, "&OK &Cancel",
                "Activates the marked system software and does not restart the PABX system.", "Restart system"},
               {platform::Language::German, "&OK &Abbrechen",
                "Aktiviert die markierte Systemsoftware, ohne die TK-Anlage neu zu starten.", "Anlage neu starten"},
               {platform::Language::French, "&OK &Annuler", "Active le logiciel système marqué sans redémarrer le PABX.",
                "Redémarrer le système"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restart);
    platform::set_process_language(c.language);
    for (const int button : {ui::IDOK, ui::IDCANCEL}) {
      std::string buttons, no_restart, chosen;
      host.expect_dialog(frvsoftware::IDD_SWITCH_RELEASE, [&](ui::Dialog& d) {
        buttons = d.ctl(ui::IDOK).text + " " + d.ctl(ui::IDCANCEL).text;
        // Read before the selection changes, so the text belongs to the initial entry, no restart.
        no_restart = d.text(frvsoftware::IDC_RESTART_INFO);
        d.select(frvsoftware::IDC_RESTART, 1);
        chosen = d.text(frvsoftware::IDC_RESTART);
        // The texts are copied out because the dialog is gone when they are compared.
        d.click(button);
      });
      int restart = 0;
      EXPECT_EQ(frvsoftware::AskReleaseChange(0, restart), button);
      EXPECT_EQ(host.pending(), 0u);
      EXPECT_EQ(buttons, c.buttons);
      EXPECT_EQ(no_restart, c.no_restart);
      EXPECT_EQ(chosen, c.restart);
      // The entry is checked only after OK; after Cancel the return value alone tells the caller
      // to do nothing.
      if (button == ui::IDOK) EXPECT_EQ(restart, 1);
    }
  }
}

// The install entry point: the log-on first, then the wizard for the file named by the whole
// command line; a cancelled log-on starts nothing, a failing one is shown.
TEST_F(WizardTest, InstallEntryPoint) {
  online(10);
  ComPtr<FakeSystemStore> store = make_fake<FakeSystemStore>();
  store->systems[platform::com::guid_to_string(test_id(2))] = system_ptr();
  store->login_id = test_id(2);
  // While this object lives, creating a system store yields the fake one, so it must be there
  // before the first call of the entry point.
  FakeClassRegistration store_class(systems::CLSID_SystemStore, store->unknown());
  const std::string file = package("my package", {{"release.ini", release_ini("R2.4100")}, {"a.bin", "a"}});

  // S_FALSE is a success code, so a test for failure alone would go on to open the system. No box
  // is expected either, as the user ended it himself.
  store->login_result = S_FALSE;  // the user cancelled
  frvsoftware::InstallFromCommandLine(0, file.c_str());
  EXPECT_EQ(store->count("GetSystem"), 0u);

  store->login_result = com::E_FAIL;
  // No error text was set with the failure, so the box shows the system's text for the code.
  host.expect_message("Unspecified error", ui::IDOK);
  frvsoftware::InstallFromCommandLine(0, file.c_str());

  store->login_result = S_OK;
  host.expect_sheet("Installation Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(1).text(212), file);  // blanks and all
    EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
  });
  frvsoftware::InstallFromCommandLine(0, file.c_str());
  // The log-on made a connection that has to be ended even though the wizard was cancelled. The
  // count is 1 because the two earlier calls never got as far as a system.
  EXPECT_EQ(system().count("Disconnect2"), 1u);
}

// The drop target: only package files are taken, with the copy or move cursor by the keys; the
// page of a package file is offered for exactly one package.
TEST_F(FolderTest, DropTargetAndPackagePage) {
  const std::string pkg = package("drop", {{"release.ini", release_ini("R4.4100")}, {"a.bin", "a"}});
  const std::string other = dir_ + "/notes.txt";
  std::ofstream(other) << "no package";
  com::ComPtr<shell::IShellFolder> as_folder;
  ASSERT_EQ(folder_->QueryInterface(shell::IShellFolder::iid, as_folder.put_void()), S_OK);
  com::ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(as_folder->CreateViewObject(0, shell::IDropTarget::iid, target.put_void()), S_OK);
  auto data_of = [](std::vector<std::string> files) {
    com::ComPtr<shell::IDataObject> d;
    FileListData::create_instance(nullptr, shell::IDataObject::iid, d.put_void(), std::move(files));
    return d;
  };
  const struct {
    bool package;
    com::DWORD keys, effect;
  } cases[] = {{true, 0, shell::DROPEFFECT_COPY},
               {true, shell::MK_CONTROL, shell::DROPEFFECT_COPY},
               {true, shell::MK_SHIFT, shell::DROPEFFECT_MOVE},
               {true, shell::MK_SHIFT | shell::MK_CONTROL, shell::DROPEFFECT_NONE},
               {false, 0, shell::DROPEFFECT_NONE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    auto data = data_of({c.package ? pkg : other});
    // The effect is passed in and out; 7 matches none of the expected values, so an effect left as
    // it was would be noticed.
    com::DWORD effect = 7;
    ASSERT_EQ(target->DragEnter(data.get(), c.keys, shell::POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    // Ends the drag, so the next case starts without the data of this one.
    target->DragLeave();
  }
  auto bad = data_of({other});
  com::DWORD effect = 7;
  target->DragEnter(bad.get(), 0, shell::POINTL{}, &effect);
  // The refusal holds at the drop too, and no progress window is expected for it.
  EXPECT_EQ(target->Drop(bad.get(), 0, shell::POINTL{}, &effect), com::E_FAIL);
  auto good = data_of({pkg});
  target->DragEnter(good.get(), shell::MK_SHIFT, shell::POINTL{}, &effect);
  effect = 7;
  host.expect_progress("Copy...");
  EXPECT_EQ(target->Drop(good.get(), shell::MK_SHIFT, shell::POINTL{}, &effect), S_OK);
  // The drop reports the move the user asked for, although the package on the disk is not deleted.
  EXPECT_EQ(effect, shell::DROPEFFECT_MOVE);
  EXPECT_TRUE(efs().has_file(folder("R4.4100") + "/a.bin"));
  EXPECT_TRUE(std::ifstream(pkg).good()) << "a move keeps the dropped file";

  com::ComPtr<shell::IShellExtInit> init;
  ASSERT_EQ(folder_->QueryInterface(shell::IShellExtInit::iid, init.put_void()), S_OK);
  EXPECT_EQ(init->Initialize(nullptr, data_of({pkg, pkg}).get(), nullptr), com::E_FAIL);
  EXPECT_EQ(init->Initialize(nullptr, data_of({other}).get(), nullptr), com::E_FAIL);
  // The two refused calls before must not spoil the object: it still accepts a single package, and
  // AddPages below works from that one.
  ASSERT_EQ(init->Initialize(nullptr, data_of({pkg}).get(), nullptr), S_OK);
  com::ComPtr<shell::IShellPropSheetExt> pages;
  ASSERT_EQ(folder_->QueryInterface(shell::IShellPropSheetExt::iid, pages.put_void()), S_OK);
  std::vector<ui::PageHandle> added;
  // The callback takes over the page and answers true to accept it; exactly one page may come.
  ASSERT_EQ(pages->AddPages([&](ui::PageHandle p) { added.push_back(std::move(p)); return true; }, 0), S_OK);
  ASSERT_EQ(added.size(), 1u);
  host.expect_sheet("notes", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(frvsoftware::IDC_PACKAGE_NAME), "R4.4100");
    EXPECT_EQ(sheet.page(0).text(frvsoftware::IDC_PACKAGE_COMMENT), "new issue");
    EXPECT_FALSE(sheet.page(0).text(frvsoftware::IDC_PACKAGE_DATE).empty());
    sheet.press(ui::SheetButton::Cancel);
  });
  ui::PropertySheet sheet("notes properties");
  sheet.add_page(added.front());
  // Lets go of the test's own hold on the page, so that it lives by the sheet alone while this is
  // shown.
  added.clear();
  sheet.do_modal(0);
}

}  // namespace
}  // namespace software_test
