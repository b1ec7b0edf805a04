// Areas of EfsFake for music on hold and the timed settings: the music, announcement and
// time-announcement files in their folders with the upload folder, and the telephone system's
// clock. Made with `efs.area<EfsAnnouncements>()` and `efs.area<EfsClock>()`.
#pragma once

#include <string>
#include <vector>

#include "frvtools/testing/efs_fake.h"

namespace frvtools::testing {

// The folders the music-on-hold records name (their `music_dir`, `announce_dir`, `dir1`), and
// the files in them. Everything is an ordinary file of the fake, so the file calls reach it.
class EfsAnnouncements {
 public:
  explicit EfsAnnouncements(EfsFake& efs) : efs_(efs) {
    for (const std::string& f : {music_dir(), announcement_dir(), time_dir(), upload_dir()}) efs_.add_folder(f);
    // the system-wide settings of interface 4 and earlier name the two announcement folders
    dir1_ = announcement_dir() + "/1";
    dir2_ = announcement_dir() + "/2";
    efs.telvo().on<&ITelvo::musiconhold_get>([this](vs_musiconhold_t** out) {
      vs_musiconhold_t r{};
      r.dir1 = path(dir1_);
      r.dir2 = path(dir2_);
      *out = EfsFake::task_copy(r);
      return platform::com::S_OK;
    });
  }
  // The folders musiconhold_get names for announcement texts 1 and 2 (not made here).
  void set_moh_dirs(const std::string& dir1, const std::string& dir2) {
    dir1_ = dir1;
    dir2_ = dir2;
  }

  std::string music_dir() const { return root() + "/music"; }
  std::string announcement_dir() const { return root() + "/announce"; }
  // One folder per language of the time announcement ("de", "en", ...).
  std::string time_dir() const { return root() + "/time"; }
  std::string upload_dir() const { return root() + "/upload"; }

  void add_music(const std::string& name, const std::string& data = "RIFF") { efs_.add_file(music_dir() + "/" + name, data); }
  void add_announcement(const std::string& name, const std::string& data = "RIFF") {
    efs_.add_file(announcement_dir() + "/" + name, data);
  }
  void add_time_language(const std::string& language, const std::vector<std::string>& files = {"00.wav"}) {
    efs_.add_folder(time_dir() + "/" + language);
    for (const std::string& f : files) efs_.add_file(time_dir() + "/" + language + "/" + f, "RIFF");
  }
  // The path as the service records carry it (vs_path_t).
  static vs_path_t path(const std::string& folder) { return EfsFake::path_record(folder); }

 private:
  std::string root() const { return efs_.special_path(VS_FSITEMSPECIAL_HD_ROOT) + "/moh"; }
  EfsFake& efs_;
  std::string dir1_, dir2_;
};

// The languages of the time announcement as the system keeps them (awakeivm*): each created
// language gets its folder below the time folder, named by its number; deleting a language
// removes its folder with everything in it. sysstr2language_get knows the three-letter codes in
// capitals. The upload folder "/ide" is a volume of its own (add_volume changes its room).
class EfsTimeLanguages {
 public:
  explicit EfsTimeLanguages(EfsFake& efs) : efs_(efs) {
    auto& t = efs.telvo();
    efs.add_volume("/ide", 1024, 1u << 20, 1u << 20);
    t.on<&ITelvo5::awakeivmlist_get>([this](vs_awakeivmlist_t** out) {
      if (failing_) return refuse();
      auto* list = static_cast<vs_awakeivmlist_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_awakeivmlist_t)));
      list->vs_awakeivmlist_t_len = static_cast<u_int>(records_.size());
      list->vs_awakeivmlist_t_val =
          static_cast<vs_awakeivm_t*>(platform::com::CoTaskMemAlloc(records_.size() * sizeof(vs_awakeivm_t) + 1));
      for (size_t i = 0; i < records_.size(); ++i) list->vs_awakeivmlist_t_val[i] = records_[i];
      *out = list;
      return platform::com::S_OK;
    });
    t.on<&ITelvo5::awakeivm_create>([this](vs_awakeivm_t* in, vs_awakeivm_t** out) {
      if (failing_ || failing_create_) return refuse();
      std::erase_if(records_, [&](const vs_awakeivm_t& r) { return r.language == in->language; });
      vs_awakeivm_t r = *in;
      const std::string dir = folder(in->language);
      efs_.add_folder(dir);
      r.dir = EfsFake::path_record(dir);
      records_.push_back(r);
      ++creates_;
      *out = EfsFake::task_copy(r);
      return platform::com::S_OK;
    });
    t.on<&ITelvo5::awakeivm_delete>([this](vs_language_t* language, vs_bool_t** out) {
      if (failing_) return refuse();
      std::erase_if(records_, [&](const vs_awakeivm_t& r) { return r.language == *language; });
      efs_.remove_tree(folder(*language));
      deleted_.push_back(*language);
      *out = EfsFake::task_copy(vs_bool_true);
      return platform::com::S_OK;
    });
    t.on<&ITelvo5::sysstr2language_get>([this](vs_languageisostr_t* iso, vs_language_t** out) {
      if (failing_) return refuse();
      static const char* const kCodes[] = {"", "GER", "ENG", "FRA", "ITA", "SPA", "DAN", "DUT", "FIN", "RUS", "SWE"};
      const std::string code(iso->iso, strnlen(iso->iso, sizeof iso->iso));
      vs_language_t found = VS_LANGUAGE_NONE;
      for (int i = 1; i <= 10; ++i)
        if (code == kCodes[i]) found = static_cast<vs_language_t>(i);
      *out = EfsFake::task_copy(found);
      return platform::com::S_OK;
    });
  }

  // A language the system holds (installed 1 for the time announcement, 2 by the voice mail),
  // with its folder and a file in it unless `faulty`.
  void add(vs_language_t language, vs_installed_t installed = VS_INSTALLED_AWAKE, bool faulty = false) {
    vs_awakeivm_t r{};
    r.language = language;
    r.installed = installed;
    if (!faulty) {
      efs_.add_file(folder(language) + "/00.726", "clock");
      r.dir = EfsFake::path_record(folder(language));
    }
    records_.push_back(r);
  }
  std::string folder(vs_language_t language) const {
    return efs_.special_path(VS_FSITEMSPECIAL_HD_ROOT) + "/moh/time/" + std::to_string(static_cast<int>(language));
  }
  const std::vector<vs_awakeivm_t>& records() const { return records_; }
  const std::vector<vs_language_t>& deleted() const { return deleted_; }
  unsigned creates() const { return creates_; }
  // Every language call fails with an error description while set; or only the creation.
  void fail(bool failing = true) { failing_ = failing; }
  void fail_create(bool failing = true) { failing_create_ = failing; }

 private:
  static HRESULT refuse() {
    set_thread_error(u"The telephone system refused the language.", u"telvo");
    return platform::com::E_FAIL;
  }
  EfsFake& efs_;
  std::vector<vs_awakeivm_t> records_;
  std::vector<vs_language_t> deleted_;
  unsigned creates_ = 0;
  bool failing_ = false, failing_create_ = false;
};

// The telephone system's clock: time_get/time_set (seconds since 1970 in the system's wall-clock
// time) and the later timeinfo_get/timeinfo_set over the same clock.
class EfsClock {
 public:
  explicit EfsClock(EfsFake& efs) {
    auto& t = efs.telvo();
    t.on<&ITelvo::time_get>([this](unsigned** out) {
      if (failing_) return refuse();
      *out = EfsFake::task_copy(info_.time);
      return platform::com::S_OK;
    });
    t.on<&ITelvo::time_set>([this](unsigned* value) {
      if (failing_) return refuse();
      info_.time = *value;
      ++sets_;
      return platform::com::S_OK;
    });
    t.on<&ITelvo13::timeinfo_get>([this](vs_timeinfo_t** out) {
      if (failing_) return refuse();
      *out = EfsFake::task_copy(info_);
      return platform::com::S_OK;
    });
    // time, zone and server settings are stored; the synchronisation times stay the system's
    t.on<&ITelvo13::timeinfo_set>([this](unsigned word, vs_timeinfo_t* in, vs_timeinfo_t** out) {
      if (failing_) return refuse();
      info_.time = in->time;
      info_.timezone = in->timezone;
      info_.timeserver = in->timeserver;
      std::memcpy(info_.servername, in->servername, sizeof info_.servername);
      last_word_ = word;
      ++sets_;
      *out = EfsFake::task_copy(info_);
      return platform::com::S_OK;
    });
    info_.time = EfsFake::kStartTime;
  }

  unsigned now() const { return info_.time; }
  void set_now(unsigned seconds) { info_.time = seconds; }
  vs_timeinfo_t& info() { return info_; }
  unsigned sets() const { return sets_; }
  unsigned last_word() const { return last_word_; }
  // Every clock call fails with an error description while set.
  void fail(bool failing = true) { failing_ = failing; }

 private:
  static HRESULT refuse() {
    set_thread_error(u"The telephone system does not answer.", u"telvo");
    return platform::com::E_FAIL;
  }
  vs_timeinfo_t info_{};
  unsigned sets_ = 0;
  unsigned last_word_ = 0;
  bool failing_ = false;
};

}  // namespace frvtools::testing
