// Uploads: multipart file parts handled while the body is read. The field name's prefix gives
// the kind of upload; destinations come from a fixed table, never from the client:
//   "__ivm_upload"            3  voice-mail package (needs "IvmId"; the system is barred first)
//   "__hlp_upload"            4  help package (written below the help folder)
//   "__file_upload<folder>"   1  plain file: <folder> is looked up in the destination table;
//                                 without a folder the file stays in the private spool for the
//                                 page of the request, and is deleted when the request ends
// A folder of the table belongs to a page family: a file goes there only through a page of it,
// with that family's right, within the folder's bound, and replaces a file of its name only
// where the family's upload replaces; otherwise nothing is stored, the result is 7 and
// `refusal` says why. Each file is written to a file of its own that has no name (or a unique
// hidden one where the file system cannot make such files) and is put in place whole when the
// body has ended; two uploads of one name at once never mix. An upload reserves its declared
// size (the request's Content-Length) in its folder's bound, and in the spool's, when its file
// part starts, so that uploads under way together cannot pass the bound; the reservation and
// any part written go when the upload ends, also when its connection is cut. In the spool each
// principal (a user) has a share of its own: its uploads under way together hold at most that,
// and those of sessions without an upload right a smaller share out of a pool of their own, so
// that no user's uploads take the room another user's import needs.
//   "__aatt_upload<folder>"   5  announcement: a ".ziv" package or a ".726" file in the folder
// Result codes (published to the page through `Upload::result`):
//   1 done; 2 impossible state; 6/7/9 write failures, refusals and missing parts; 10-19 package
//   reader failures (reader 6 -> 10, 4 -> 14, other -> 16); 11 part header not ended; 12 no
//   "IvmId"; 25 bad announcement name or ending; 26 announcement name over 35 characters.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "httpkit/server.h"
#include "web/package_reader.h"

namespace web {

enum UploadKind { kUploadNone = 0, kUploadFile = 1, kUploadVoiceMail = 3, kUploadHelp = 4, kUploadAnnouncement = 5 };

struct UploadSettings {
  // Private spool folder (made 0700 when missing).
  std::string spool_dir;
  // Folder that receives help packages (served under "/help/").
  std::string help_dir;
  struct Destination {
    std::string folder;
    // The pages that own the folder (a path prefix) and the right an upload through them needs
    // (checked when the file part starts; unset refuses).
    std::string pages;
    std::function<bool(httpkit::Request&)> may_store;
    // The most the folder's files may hold together.
    uint64_t max_total = uint64_t(256) << 20;
    // Whether an upload replaces a file of the same name (else it is refused).
    bool replaces = false;
  };
  // The destination table: folder text of the field name (as "_ide_music_") -> its folder.
  std::map<std::string, Destination> destinations;
  // The voice-mail folder of the system named by "IvmId" ("" when there is none).
  std::function<std::string(const std::string& ivm_id)> voice_mail_folder;
  // Bars (mode 1) the voice-mail system; answers 1 (barred now) or 2.
  std::function<int(const std::string& ivm_id, int mode)> ivm_lock;
  // The rights check for an upload kind, made when its part starts and before any data is used:
  // packages and voice-mail uploads need the voice-mail right. Unset refuses every upload.
  std::function<bool(httpkit::Request&, UploadKind kind, bool package)> may_upload;
  // Requests whose plain files always stay in the private spool, whatever folder the field name
  // gives (unset: none).
  std::function<bool(const httpkit::Request&)> spool_only;
  // Largest plain file, largest file kept in the spool for a page (what the page can read), and
  // largest package (its SIZ).
  uint64_t max_file = uint64_t(256) << 20;
  uint64_t max_spool_file = uint64_t(256) << 20;
  uint64_t max_package = uint64_t(1) << 30;
  // The most the files in the spool may hold together (the uploads under way included).
  uint64_t max_spool_total = uint64_t(256) << 20;
  // Whom a spool upload counts against: the principal (a user) and whether the request carries
  // an upload right. Unset: one principal with the right for every request.
  struct SpoolPrincipal {
    std::string name;
    bool upload_right = true;
  };
  std::function<SpoolPrincipal(httpkit::Request&)> spool_principal;
  // A principal's share of the spool (its uploads under way together), the smaller share of a
  // principal without an upload right, and the pool all those without one share together.
  uint64_t spool_share = uint64_t(256) << 20;
  uint64_t spool_share_no_right = uint64_t(1) << 20;
  uint64_t spool_pool_no_right = uint64_t(4) << 20;
  // The pages that read an upload (path prefixes): a file part posted to any other page is
  // refused before its body is read.
  std::vector<std::string> pages;
};

// Why a file was not stored in its folder, or not taken into the spool for its page.
enum UploadRefusal { kUploadStoredOrNone = 0,
                     kUploadNameTaken,
                     kUploadFolderFull,
                     kUploadNotAllowed,
                     kUploadFailed,
                     // The spool's: other principals' uploads hold its room; the principal's own
                     // uploads under way hold its share; the file is larger than the page reads
                     // (or than the share of a session without an upload right); no file came.
                     kUploadSpoolBusy,
                     kUploadShareInUse,
                     kUploadTooLarge,
                     kUploadNoFile };

// The upload of one request: an upload sink for the kit.
class Upload : public httpkit::UploadSink {
 public:
  explicit Upload(const UploadSettings& settings);
  ~Upload() override;

  void file_begin(httpkit::Request& request, const std::string& field, const std::string& filename) override;
  void file_data(httpkit::Request& request, const char* data, size_t size) override;
  void file_end(httpkit::Request& request) override;
  void finish(httpkit::Request& request, bool complete) override;

  int result() const { return result_; }
  UploadKind kind() const { return kind_; }
  // A plain file left in the spool for the page ("" when none); deleted with the Upload.
  const std::string& spool_path() const { return spool_path_; }
  // Where a plain file was put ("" when it stayed in the spool).
  const std::string& stored_path() const { return stored_path_; }
  // The lock answer of a voice-mail upload (0 when none was taken).
  int lock_info() const { return lock_info_; }
  // A plain file or announcement meant for a folder of the table that was not stored there, and
  // why (kUploadStoredOrNone otherwise).
  UploadRefusal refusal() const { return refusal_; }
  // A plain file meant for the page of the request (the spool) that was not taken, and why
  // (kUploadStoredOrNone when it was taken or the body held no spool file part).
  UploadRefusal spool_refusal() const { return spool_refusal_; }

 private:
  enum State { kLooking, kInData, kDataDone, kFinished };
  void stop(int result, UploadRefusal why = kUploadFailed);
  // Reserves the declared size of the body (at most `cap`) in `folder`'s bound `bound`, beside
  // the files in `dir` (-1: none are counted, as in the spool) and the other uploads under way;
  // false when it would pass it.
  bool reserve(const std::string& folder, int dir, uint64_t bound, uint64_t cap, httpkit::Request& request);
  // Reserves in the spool: its whole bound, the principal's share and, for a principal without
  // an upload right, the pool of those; the refusal when one of them has no room.
  UploadRefusal reserve_spool(httpkit::Request& request);
  // Reserves `more` bytes beyond the declared size (a body without one); false past the bound.
  bool reserve_more(uint64_t more);
  void release();
  // Puts the written file in place under final_name_ (replacing where `replace`).
  bool put_in_place(bool replace);
  void begin_plain(httpkit::Request& request, const std::string& folder_text, const std::string& name);
  // The table's row for a folder text when the request may store there; null otherwise.
  const UploadSettings::Destination* destination(httpkit::Request& request, const std::string& folder_text) const;
  void begin_package(httpkit::Request& request, UploadKind kind, const std::string& folder);
  PackageOutput* output_for(package::Kind kind);

  const UploadSettings& settings_;
  State state_ = kLooking;
  UploadKind kind_ = kUploadNone;
  int result_ = 0;
  // Plain file: written to a file without a name (temp_name_ empty) or to temp_name_.
  int file_fd_ = -1;
  int dest_dir_fd_ = -1;
  std::string temp_name_, final_name_, spool_path_, stored_path_;
  bool to_folder_ = false;
  UploadRefusal refusal_ = kUploadStoredOrNone, spool_refusal_ = kUploadStoredOrNone;
  // The reservation in a folder's bound: the folder, its bound and what its files held at the start.
  std::string reserved_folder_;
  uint64_t reserved_ = 0, reserved_bound_ = 0, reserved_held_ = 0;
  // Further accounts the same reservation counts against (the spool's share and pool): their
  // keys and bounds.
  std::vector<std::pair<std::string, uint64_t>> accounts_;
  // Whether the file's cap is the room left (not the largest file the page reads).
  bool capped_by_room_ = false;
  const UploadSettings::Destination* destination_ = nullptr;
  uint64_t file_bytes_ = 0;
  uint64_t file_cap_ = settings_.max_file;
  // Packages
  std::unique_ptr<PackageOutput> output_;  // outlives the reader that writes to it
  std::unique_ptr<PackageReader> reader_;
  std::string ivm_id_, announcement_dir_;
  int lock_info_ = 0;
};

// Answers a file that was not stored in its folder with the page's error in the answer's
// language: 409 for a name taken, 413 for a full folder, 403 for a folder the page or right does
// not reach, 500 otherwise.
void answer_upload_refusal(httpkit::Request& request, UploadRefusal refusal);
// The words for a refusal in `language` (portal texts), and the status a page answers it with:
// 503 for room held by other uploads, 413 for a file too large, 400 for none, else 500.
const char* upload_refusal_text(uint32_t language, UploadRefusal refusal);
int upload_refusal_status(UploadRefusal refusal);

// Makes the private spool folder (0700, a looser one of the user's own tightened); "" when it
// is ready, else why not in words.
std::string prepare_spool(const std::string& dir);

// What the uploads under way have reserved in `folder`'s bound (for tests).
uint64_t upload_reserved(const std::string& folder);

// A package output that writes below one folder: names confined below it, no link followed,
// each file written to a temporary name and renamed into place when it is complete.
std::unique_ptr<PackageOutput> make_folder_output(const std::string& folder, uint64_t max_total);

// The file name a client gave, reduced for writing: the path before the last '/' or '\' is
// dropped, bytes other than letters, digits, '_', '.' and '-' become '_', leading dots go.
std::string reduce_file_name(const std::string& client_name);

}  // namespace web
