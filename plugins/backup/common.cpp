// What the backup folder, its menu and the wizards share: the record texts, the archive names,
// the clean-up of the system's backup folder, the space check and the wait between two polls.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "backup.h"
#include "frvbackup_res.h"
#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/zip_transfer.h"

namespace com = platform::com;

namespace frvbackup {

const platform::ui::ModuleResources& module_resources() { return frvbackup_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvbackup");
  return channel;
}

std::string LabelKey(const vs_backupinfo_t& info) { return FieldText(info.backuplabel.backuplabel); }
std::string LabelOf(const vs_backupinfo_t& info) { return RecordText(info.backuplabel.backuplabel); }
std::string CommentOf(const vs_backupinfo_t& info) { return RecordText(info.backupcomment.backupcomment); }

namespace {

// Read and set by the GUI thread (the wizards' start) and by the upload's job.
std::atomic<bool> g_cleaned_up{false};
std::mutex g_wait_lock;
PollWait g_wait;

}  // namespace

std::string ReleaseOf(const vs_backupinfo_t& info) {
  const std::string release = RecordText(info.releaselabel.releaselabel);
  return release == "1.1" ? std::string("1.0") : release;
}

std::optional<std::string> OtherReleaseText(const vs_backupinfo_t& info, int id, const std::string& named) {
  unsigned major = 0, minor = 0;
  char rest = 0;
  const std::string of = FieldText(info.releaselabel.releaselabel);
  if (std::sscanf(of.c_str(), "%u.%u%c", &major, &minor, &rest) != 2) return std::nullopt;
  com::ULONG running = 0;
  try {
    if (FrvGetOzkReleaseVersion(&running) != com::S_OK) return std::nullopt;
  } catch (const com::ComError&) {
    return std::nullopt;  // a system that cannot say its release refuses such data itself
  }
  const unsigned system_major = running / 1000;
  unsigned system_minor = running % 1000 / 100;
  // Releases 1.0 and 1.1 hold one database version (exports of earlier builds named 1.0 "1.1"):
  // both are told as 1.0. Release 1.2 is a release of its own.
  if (major == 1 && minor == 1) minor = 0;
  if (system_major == 1 && system_minor == 1) system_minor = 0;
  if (major == system_major && minor == system_minor) return std::nullopt;
  std::string text = platform::ui::load_string(platform::ui::ResourceRef{&module_resources()}, id);
  const std::string inserts[] = {named, std::to_string(major) + "." + std::to_string(minor),
                                 std::to_string(system_major) + "." + std::to_string(system_minor)};
  for (int n = 2; n >= 0; --n)
    for (size_t at; (at = text.find("%" + std::to_string(n + 1))) != std::string::npos;)
      text.replace(at, 2, inserts[n]);
  return text;
}

HRESULT CleanUpBackupDirectory(telvo::ITelvo* server) {
  if (g_cleaned_up.exchange(true)) return com::S_FALSE;  // before the work: a failed clean-up is not repeated
  vs_path_t* folder = nullptr;
  frvtools::check_call(server->fsitemspecial_get_path(VS_FSITEMSPECIAL_BACKUP_DIR, &folder));
  HRESULT hr = FrvCleanUpRemoteDirectory(folder, 2, server, nullptr);
  com::CoTaskMemFree(folder);
  return hr;
}

void ResetCleanUpForTests() { g_cleaned_up = false; }

bool EnoughSpace(const vs_path_t& folder, uint64_t needed) {
  com::ULONG version = frvtools::telvo_version();
  if (version < 2) return true;
  frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
  auto telvo2 = session.as<telvo::ITelvo2>();
  vs_fsvolumeinfo_t* volume = nullptr;
  frvtools::check_call(telvo2->fsvolumeinfo_get(folder.path, &volume));
  const uint64_t free_bytes = static_cast<uint64_t>(volume->freeblocks) * volume->blocksize;
  com::CoTaskMemFree(volume);
  session.end();
  return free_bytes >= needed + kSpareBytes;
}

void SetPollWaitForTests(PollWait wait) {
  std::lock_guard hold(g_wait_lock);
  g_wait = std::move(wait);
}

void WaitBeforePoll(bool inline_job, const std::function<bool()>& stop) {
  PollWait wait;
  {
    std::lock_guard hold(g_wait_lock);
    wait = g_wait;
  }
  if (wait) {
    wait(kPollMs);
    return;
  }
  if (inline_job) return;
  // Looks at `stop` every tenth of the period, so a Cancel is taken without waiting it out.
  constexpr auto kSlice = std::chrono::milliseconds(kPollMs / 10);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMs);
  while (!(stop && stop())) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
  }
}

}  // namespace frvbackup
