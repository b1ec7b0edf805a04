// Areas of EfsFake for the software folder: the releases and the data versions (backups) stored
// on the telephone system, each one a folder below its special path. Made with
// `efs.area<EfsReleases>()` and `efs.area<EfsDataVersions>()`.
#pragma once

#include <string>
#include <vector>

#include "frvtools/testing/efs_fake.h"

namespace frvtools::testing {

namespace efs_detail {

// Answers the release and backup calls of the telvo fake from records in memory, while the
// matching folders and files live in EfsFake. In both areas add() writes an information file and
// appends a record, and the handlers find records by label. An upload takes two steps: prepare
// makes the folder and notes the label, and a later call that runs take_uploads turns it into a
// record once the information file is there. Handlers that name a label ask failure_for about its
// folder before they change or refuse anything for it, so a prepared failure wins over the normal
// answer. The efs_detail helpers convert between standard types and the service's fixed fields and
// task memory.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  // The length is bounded by the field, since a text that fills it completely has no terminator.
  return std::string(field, ::strnlen(field, N));
}
template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  // Clears the whole field first, so that a shorter text ends in zeros. A longer one is cut: ten
  // characters in an eight-byte field keep the first eight and no terminator, which text_of can
  // read.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}
// A counted list in task memory as the service hands it out: the block and its elements.
template <class List, class T>
List* task_list(const std::vector<T>& items, u_int List::*len, T* List::*val) {
  // The member pointers len and val name the count and array fields, so one function serves list
  // types whose fields are named differently. The result is two blocks, and whoever receives the
  // list has to free both.
  auto* list = static_cast<List*>(platform::com::CoTaskMemAlloc(sizeof(List)));
  list->*len = static_cast<u_int>(items.size());
  // Room for at least one element, so an empty list asks for a real block too; its count stays 0.
  list->*val = static_cast<T*>(platform::com::CoTaskMemAlloc(std::max<size_t>(1, items.size()) * sizeof(T)));
  for (size_t i = 0; i < items.size(); ++i) (list->*val)[i] = items[i];
  return list;
}
inline HRESULT refused(const char16_t* why) {
  // Sets the reason before returning, so that a refusal leaves a text for the thread and not just
  // E_FAIL.
  set_thread_error(why, u"telvo");
  return platform::com::E_FAIL;
}

}  // namespace efs_detail

// Keeps two marks per release: active for the running one and designate for the one to load next.
// set_active moves designate, and only restart() turns it into active. Labels are the key for
// every lookup, so add() expects one that is not in the list yet.
class EfsReleases {
 public:
  explicit EfsReleases(EfsFake& efs) : efs_(efs) {
    using T = ITelvo;
    efs.telvo().on<&T::releaseinfolist_get>([this](vs_releaseinfolist_t** out) { return list(out); });
    efs.telvo().on<&T::release_remove>([this](vs_releaselabel_t* l) { return remove(efs_detail::text_of(l->releaselabel)); });
    efs.telvo().on<&T::release_set_active>(
        [this](vs_releaselabel_t* l) { return set_active(efs_detail::text_of(l->releaselabel)); });
    efs.telvo().on<&T::release_prepare_upload>([this](vs_releaselabel_t* l, vs_path_t** out) {
      return prepare(efs_detail::text_of(l->releaselabel), out);
    });
  }

  // A release in its folder with its information file; the first one added is the active one
  // unless another is made active.
  void add(const std::string& label, const std::string& comment = {}, unsigned date = EfsFake::kStartTime,
           unsigned data_version = 1) {
    vs_releaseinfo_t r{};
    efs_detail::put_text(r.releaselabel.releaselabel, label);
    efs_detail::put_text(r.releasecomment.releasecomment, comment);
    r.releasedate = date;
    r.recstorever = data_version;
    // Only a release added to an empty list starts as active; later ones, uploads included, wait
    // for set_active and restart().
    r.active = releases_.empty() ? vs_bool_true : vs_bool_false;
    r.directory = EfsFake::path_record(folder(label));
    r.infofile = EfsFake::path_record(folder(label) + "/release.ini");
    efs_.add_file(folder(label) + "/release.ini", "[Release]\nLabel=" + label + "\n");
    releases_.push_back(r);
  }
  std::string active() const {
    for (const auto& r : releases_)
      if (r.active) return efs_detail::text_of(r.releaselabel.releaselabel);
    // Empty also after the running release was removed in favour of a designated one, until
    // restart() is called.
    return {};
  }
  // The release marked to be loaded at the next restart (release_set_active), or empty.
  std::string designated() const {
    for (const auto& r : releases_)
      if (r.designate) return efs_detail::text_of(r.releaselabel.releaselabel);
    return {};
  }
  // The system restarts: the designated release becomes the running one.
  void restart() {
    // Taken as a copy before the loop, because the loop clears the designate marks as it goes.
    // With A running and B designated, B ends up active and no mark is left; without a designated
    // release nothing changes.
    const std::string next = designated();
    if (next.empty()) return;
    for (auto& r : releases_) {
      r.active = efs_detail::text_of(r.releaselabel.releaselabel) == next ? vs_bool_true : vs_bool_false;
      r.designate = vs_bool_false;
    }
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& r : releases_) out.push_back(efs_detail::text_of(r.releaselabel.releaselabel));
    return out;
  }
  std::string folder(const std::string& label) { return efs_.special_path(VS_FSITEMSPECIAL_RELEASE_DIR) + "/" + label; }

 private:
  // The pointer leads into releases_ and is good only until a record is added or erased.
  vs_releaseinfo_t* find(const std::string& label) {
    for (auto& r : releases_)
      if (efs_detail::text_of(r.releaselabel.releaselabel) == label) return &r;
    return nullptr;
  }
  // An uploaded release is on the system once its folder holds its information file.
  void take_uploads() {
    // Labels are never taken off uploading_. The find() check keeps a release from being added
    // twice, and a removed one stays out as long as its folder has no release.ini.
    for (const std::string& label : uploading_)
      if (!find(label) && efs_.has_file(folder(label) + "/release.ini")) add(label);
  }
  HRESULT list(vs_releaseinfolist_t** out) {
    // Uploads are noticed here and in set_active, not in labels() or remove(). A release just
    // uploaded is therefore unknown to those two until one of these calls has run.
    take_uploads();
    *out = efs_detail::task_list(releases_, &vs_releaseinfolist_t::vs_releaseinfolist_t_len,
                                 &vs_releaseinfolist_t::vs_releaseinfolist_t_val);
    return platform::com::S_OK;
  }
  HRESULT remove(const std::string& label) {
    // Any code other than zero counts as a prepared failure and is returned as it is, with the
    // release left untouched.
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    vs_releaseinfo_t* r = find(label);
    // Nothing to remove is S_FALSE, a success code, unlike the E_FAIL of a refusal.
    if (!r) return platform::com::S_FALSE;
    // The release loaded at the next restart stays, and so does the running one unless another
    // is designated to replace it.
    if (r->designate || (r->active && designated().empty()))
      return efs_detail::refused(u"The active release cannot be removed.");
    efs_.remove_tree(folder(label));
    // The pointer's distance from the start of the vector gives the index to erase. From here on r
    // no longer points to the removed release.
    releases_.erase(releases_.begin() + (r - releases_.data()));
    return platform::com::S_OK;
  }
  HRESULT set_active(const std::string& label) {
    // Lets a caller designate a release right after uploading it, without asking for the list in
    // between.
    take_uploads();
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    if (!find(label)) return efs_detail::refused(u"No such release.");
    // Marks the release for the next restart; the running release runs on until then (naming it
    // withdraws another mark).
    for (auto& r : releases_)
      r.designate = !r.active && efs_detail::text_of(r.releaselabel.releaselabel) == label ? vs_bool_true : vs_bool_false;
    return platform::com::S_OK;
  }
  HRESULT prepare(const std::string& label, vs_path_t** out) {
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    // An empty label is refused as well, since its folder would be the release directory itself. A
    // label prepared earlier but not yet taken in passes again.
    if (label.empty() || find(label)) return efs_detail::refused(u"A release of that label exists.");
    efs_.add_folder(folder(label));
    // Only noted here: the release gets its record when release.ini has arrived, so an upload
    // broken off never shows in the list.
    uploading_.push_back(label);
    *out = EfsFake::task_copy(EfsFake::path_record(folder(label)));
    return platform::com::S_OK;
  }

  EfsFake& efs_;
  std::vector<vs_releaseinfo_t> releases_;
  std::vector<std::string> uploading_;
};

// Works like EfsReleases but without a running or designated entry, so any stored version can be
// removed. Restores and cancels are merely recorded for a test to read; they change neither the
// stored versions nor the progress.
class EfsDataVersions {
 public:
  explicit EfsDataVersions(EfsFake& efs) : efs_(efs) {
    using T = ITelvo;
    auto& t = efs.telvo();
    t.on<&T::backupinfolist_get>([this](vs_backupinfolist_t** out) { return list(out); });
    t.on<&T::backup_create>([this](unsigned mask, vs_backuplabel_t* l, vs_backupcomment_t* c, vs_userinfo_t* u,
                                   vs_backupinfo_t** out) { return create(mask, l, c, u, out); });
    t.on<&T::backup_remove>([this](vs_backuplabel_t* l) { return remove(efs_detail::text_of(l->backuplabel)); });
    t.on<&T::backup_restore>(
        [this](vs_backuplabel_t* l, unsigned mask) { return restore(efs_detail::text_of(l->backuplabel), mask); });
    t.on<&T::backup_prepare_upload>(
        [this](vs_backuplabel_t* l, vs_path_t** out) { return prepare(efs_detail::text_of(l->backuplabel), out); });
    t.on<&T::backup_get_progressinfo>([this](vs_progressinfo_t** out) {
      *out = EfsFake::task_copy(progress_);
      return platform::com::S_OK;
    });
    t.on<&ITelvo3::backup_cancel>([this]() {
      // Leaves progress_ alone, so a test that wants the job to look stopped sets that itself.
      ++cancels_;
      return platform::com::S_OK;
    });
  }

  // A stored data version (mask: 1 system data, 2 call charges, 4 VDL data, 8 telephone files).
  void add(const std::string& label, unsigned mask = 1, const std::string& comment = {},
           unsigned date = EfsFake::kStartTime) {
    vs_backupinfo_t b{};
    // The bits add up: a mask of 5 stands for system data and VDL data together.
    b.backuptype = mask;
    efs_detail::put_text(b.backuplabel.backuplabel, label);
    efs_detail::put_text(b.backupcomment.backupcomment, comment);
    b.backupdate = date;
    b.recstorever = 1;
    b.directory = EfsFake::path_record(folder(label));
    efs_.add_file(folder(label) + "/backup.ini", "[Backup]\nLabel=" + label + "\n");
    versions_.push_back(b);
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& b : versions_) out.push_back(efs_detail::text_of(b.backuplabel.backuplabel));
    return out;
  }
  // (label, mask) of every restore asked for, in order.
  const std::vector<std::pair<std::string, unsigned>>& restored() const { return restored_; }
  unsigned cancels() const { return cancels_; }
  // What backup_get_progressinfo answers (a finished job by default).
  void set_progress(unsigned completed, unsigned total, unsigned remaining) { progress_ = {completed, total, remaining}; }
  std::string folder(const std::string& label) { return efs_.special_path(VS_FSITEMSPECIAL_BACKUP_DIR) + "/" + label; }

 private:
  // As in EfsReleases, the pointer holds only until versions_ gains or loses a record.
  vs_backupinfo_t* find(const std::string& label) {
    for (auto& b : versions_)
      if (efs_detail::text_of(b.backuplabel.backuplabel) == label) return &b;
    return nullptr;
  }
  // An uploaded data version is on the system once its folder holds its description file.
  void take_uploads() {
    // An uploaded version gets the defaults of add(), so its mask is 1 whatever the uploaded
    // folder contains.
    for (const std::string& label : uploading_)
      if (!find(label) && efs_.has_file(folder(label) + "/backup.ini")) add(label);
  }
  HRESULT list(vs_backupinfolist_t** out) {
    take_uploads();
    *out = efs_detail::task_list(versions_, &vs_backupinfolist_t::vs_backupinfolist_t_len,
                                 &vs_backupinfolist_t::vs_backupinfolist_t_val);
    return platform::com::S_OK;
  }
  HRESULT create(unsigned mask, vs_backuplabel_t* l, vs_backupcomment_t* c, vs_userinfo_t* user,
                 vs_backupinfo_t** out) {
    std::string label = efs_detail::text_of(l->backuplabel);
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    // Checked before add(), which would append a second record under the same label without
    // complaint.
    if (label.empty() || find(label)) return efs_detail::refused(u"A data version of that label exists.");
    add(label, mask, efs_detail::text_of(c->backupcomment));
    // The user is optional; without one the creator stays zeroed. back() is the record that add()
    // has just appended.
    if (user) versions_.back().creator = *user;
    // The backup is complete as soon as the call returns. This overwrites earlier set_progress
    // values, so a test that wants a running job has to set them after the create.
    progress_ = {100, 100, 0};
    *out = EfsFake::task_copy(versions_.back());
    return platform::com::S_OK;
  }
  HRESULT remove(const std::string& label) {
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    vs_backupinfo_t* b = find(label);
    if (!b) return platform::com::S_FALSE;
    efs_.remove_tree(folder(label));
    // Erases by index, as the release list does; the folder goes first, so take_uploads finds no
    // backup.ini to bring the version back.
    versions_.erase(versions_.begin() + (b - versions_.data()));
    return platform::com::S_OK;
  }
  HRESULT restore(const std::string& label, unsigned mask) {
    // Allows a restore straight after an upload, before any listing.
    take_uploads();
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    if (!find(label)) return efs_detail::refused(u"No such data version.");
    // Reached only by accepted restores: a prepared failure or an unknown label leaves no entry.
    // The mask is kept as passed and not compared with what the version holds.
    restored_.emplace_back(label, mask);
    return platform::com::S_OK;
  }
  HRESULT prepare(const std::string& label, vs_path_t** out) {
    if (HRESULT hr = efs_.failure_for(folder(label))) return hr;
    // Refuses an empty label too, which would name the backup directory itself.
    if (label.empty() || find(label)) return efs_detail::refused(u"A data version of that label exists.");
    efs_.add_folder(folder(label));
    uploading_.push_back(label);
    *out = EfsFake::task_copy(EfsFake::path_record(folder(label)));
    return platform::com::S_OK;
  }

  EfsFake& efs_;
  std::vector<vs_backupinfo_t> versions_;
  // Labels handed to prepare, kept for good; take_uploads goes through them again each time it
  // runs.
  std::vector<std::string> uploading_;
  std::vector<std::pair<std::string, unsigned>> restored_;
  vs_progressinfo_t progress_{100, 100, 0};
  unsigned cancels_ = 0;
};

}  // namespace frvtools::testing
