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
