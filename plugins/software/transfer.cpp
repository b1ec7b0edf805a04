// The transfers of the software plug-in: the progress sink, the upload of a package into a
// release's folder (deselected parts deleted first, free-space check, rollback) and the upload
// of dropped packages as new releases.
#include <cstdio>
#include <cstring>
#include <memory>

#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/file_names.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/zip_transfer.h"
#include "platform/com/runtime.h"
#include "software.h"
#include "ui/host.h"

namespace frvsoftware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_FALSE;
using com::S_OK;

namespace {

std::string bounded(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

std::string path_text(const vs_path_t& p) { return bounded(p.path, sizeof p.path); }

// "folder/name" as the system's paths are joined.
std::string joined(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

std::string LabelOf(const vs_releaseinfo_t& r) { return bounded(r.releaselabel.releaselabel, sizeof r.releaselabel.releaselabel); }
std::string CommentOf(const vs_releaseinfo_t& r) {
  return bounded(r.releasecomment.releasecomment, sizeof r.releasecomment.releasecomment);
}
vs_releaselabel_t LabelRecord(const std::string& label) {
  vs_releaselabel_t l{};
  std::memcpy(l.releaselabel, label.data(), std::min(label.size(), sizeof l.releaselabel));
  return l;
}

std::string ErrorReportText(const ComError& error) {
  if (const auto* frv = dynamic_cast<const FrvComError*>(&error)) {
    std::string description = frv->Description();
    if (!description.empty()) {
      std::string source = frv->Source();
      return source.empty() || FrvSourceIsProgramId(source) ? description : source + ":\r\n\r\n" + description;
    }
  }
  return FrvErrorMessage(error.error());
}

HRESULT CleanUpReleaseDirectory(telvo::ITelvo* server) {
  frvtools::TaskBlock<vs_path_t> folder;
  frvtools::check_call(server->fsitemspecial_get_path(VS_FSITEMSPECIAL_RELEASE_DIR, folder.out()));
  return FrvCleanUpRemoteDirectory(folder.ptr(), 2, server, nullptr);
}

bool EnoughSpace(const vs_path_t& folder, uint64_t total) {
  com::ULONG version = frvtools::telvo_version();
  if (version <= 1) return true;
  frvtools::TelvoSession second(0, telvo::ITelvo2::iid);
  auto telvo2 = second.as<telvo::ITelvo2>();
  frvtools::TaskBlock<vs_fsvolumeinfo_t> volume;
  const std::string path = path_text(folder);
  frvtools::check_call(telvo2->fsvolumeinfo_get(path.c_str(), volume.out()));
  // Blocks times their size can pass 32 bits on a large card: counted in 64 bits.
  const uint64_t free_bytes = uint64_t{volume.get().freeblocks} * uint64_t{volume.get().blocksize};
  return free_bytes >= total + kSpareBytes;
}

// ---- the progress sink

CProgress::CProgress() = default;
CProgress::~CProgress() = default;

HRESULT CProgress::query(com::REFIID riid, void** ppv) {
  IFrvProgressNotify3* self = this;
  return com::qi_lookup({{&IFrvProgressNotify::iid, static_cast<IFrvProgressNotify*>(self)},
                         {&IFrvProgressNotify2::iid, static_cast<IFrvProgressNotify2*>(self)},
                         {&IFrvProgressNotify3::iid, self}},
                        riid, ppv);
}

HRESULT CProgress::OnProgress(uint32_t current, uint32_t) {
  auto call = EnterCall();
  std::lock_guard hold(lock_);
  state_.current = current;
  return state_.cancel ? S_FALSE : S_OK;
}

HRESULT CProgress::OnStatusText(int kind, const com::WCHAR* text, int) {
  auto call = EnterCall();
  if (kind != 1) return S_OK;
  std::string narrow;
  if (text)
    for (const com::WCHAR* p = text; *p && narrow.size() < kStatusChars; ++p)
      narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
  std::lock_guard hold(lock_);
  state_.status = narrow;
  return S_OK;
}

com::BOOL CProgress::IsCancelled() {
  auto call = EnterCall();
  std::lock_guard hold(lock_);
  return state_.cancel ? 1 : 0;
}

void CProgress::Start(uint64_t total) {
  std::lock_guard hold(lock_);
  state_.total = total;
  state_.current = 0;
  state_.status.clear();
}
CProgress::State CProgress::Read() const {
  std::lock_guard hold(lock_);
  return state_;
}
void CProgress::Cancel() {
  std::lock_guard hold(lock_);
  state_.cancel = true;
}
bool CProgress::Cancelled() const {
  std::lock_guard hold(lock_);
  return state_.cancel;
}

// ---- the upload of the install wizard

namespace {

// The first name of `names` that would leave the release folder, or null.
const std::string* unconfined(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (!frvtools::is_confined_name(n)) return &n;
  return nullptr;
}

[[noreturn]] void refuse_name(const std::string& name) {
  FrvError(com::E_INVALIDARG, ("The package names a file outside the release folder: " + name).c_str());
  throw ComError(com::E_INVALIDARG);
}

}  // namespace

HRESULT RemoveParts(const UploadJob& job, const UploadNotices& notices, bool& failed) {
  std::vector<std::string> names;
  for (const auto& [name, part] : job.parts)
    if (job.to_remove.count(name)) names.insert(names.end(), part.files.begin(), part.files.end());
  if (names.empty()) return S_OK;
  try {
    if (const std::string* bad = unconfined(names)) refuse_name(*bad);
    const std::string folder = path_text(job.release.directory);
    frvtools::TelvoSession session;
    for (const std::string& n : names) frvtools::check_call(session.telvo()->fsitem_remove(joined(folder, n).c_str()));
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    notices.error(ErrorReportText(e));
    failed = true;
    return e.error();
  }
}

HRESULT UploadParts(const UploadJob& job, CProgress& sink, const UploadNotices& notices, bool& failed) {
  // The entries to send, each once, in the order of their names.
  std::map<std::string, FRVZIPENTRY> chosen;
  for (const auto& [name, part] : job.parts) {
    if (!job.to_install.count(name)) continue;
    for (const std::string& f : part.files)
      if (auto it = job.entries.find(f); it != job.entries.end()) chosen.emplace(f, it->second);
  }
  if (chosen.empty() && !job.release_installed)
    for (const auto& [name, entry] : job.entries)
      if (!name.empty() && name.back() != '/') chosen.emplace(name, entry);
  if (chosen.empty()) return S_OK;

  std::vector<FRVZIPENTRY> entries;
  std::vector<std::string> names;
  uint64_t total = 0;  // 64 bits: many large files pass 4 GiB together
  for (const auto& [name, entry] : chosen) {
    entries.push_back(entry);
    names.push_back(name);
    total += entry.dwSize;
  }
  sink.Start(total);

  try {
    // Names that would leave the release folder are refused before anything is asked.
    if (const std::string* bad = unconfined(names)) refuse_name(*bad);
    frvtools::TelvoSession session;
    telvo::ITelvo* server = session.telvo();
    CleanUpReleaseDirectory(server);

    vs_path_t target{};
    if (job.release_installed) {
      target = job.release.directory;
    } else {
      vs_releaselabel_t label = job.release.releaselabel;
      frvtools::TaskBlock<vs_path_t> prepared;
      frvtools::check_call(server->release_prepare_upload(&label, prepared.out()));
      target = prepared.get();
    }

    HRESULT hr = S_OK;
    if (!EnoughSpace(target, total)) {
      notices.stop(ui::load_string(ui::ResourceRef{&module_resources()}, IDS_NO_SPACE));
      hr = com::E_FAIL;
    } else {
      hr = FrvZipUpload3(job.archive.c_str(), entries.data(), static_cast<uint32_t>(entries.size()), &target, server,
                         &sink, false);
    }

    // Cancel in the transfer's own retry box stops it as the Cancel button does. Whether the
    // upload counts as cancelled is decided here, once: a Cancel after this point comes too late
    // and leaves the release installed.
    if (hr == S_FALSE) sink.Cancel();
    const bool stopped = hr == S_FALSE || (hr == S_OK && sink.Cancelled());
    if (stopped) hr = S_FALSE;
    if (com::FAILED(hr) || stopped) {
      // Rollback: only this upload's files of an existing release, the whole folder of a new one.
      try {
        const std::string folder = path_text(target);
        if (job.release_installed) {
          for (const std::string& n : names) {
            const std::string p = joined(folder, n);
            HRESULT there = server->fsitem_exists(p.c_str());
            frvtools::check_call(there);
            if (there == S_OK) frvtools::check_call(server->fsitem_remove(p.c_str()));
          }
        } else {
          frvtools::check_call(server->fsitem_remove(folder.c_str()));
        }
      } catch (const ComError& e) {
        // What the rollback could not remove stays on the system: the user is told.
        notices.error(ErrorReportText(e));
      }
      if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
    }
    session.end();
    return hr;
  } catch (const ComError& e) {
    notices.error(ErrorReportText(e));
    failed = true;
    return e.error();
  }
}

UploadResult RunUpload(const UploadJob& job, CProgress& sink, const UploadNotices& notices) {
  UploadResult r;
  r.hr = RemoveParts(job, notices, r.transfer_failed);
  if (!com::FAILED(r.hr)) r.hr = UploadParts(job, sink, notices, r.transfer_failed);
  r.cancelled = r.hr == S_FALSE;
  return r;
}

// ---- dropped packages

HRESULT UploadPackages(const std::vector<std::string>& files, ui::Handle owner) {
  const ui::ResourceRef module{&module_resources()};
  std::unique_ptr<ui::Progress> progress = ui::host().progress(ui::load_string(module, IDS_COPY), 0);

  // The unpacked bytes of every package together, counted in 64 bits.
  uint64_t total = 0;
  for (const std::string& f : files) {
    uint32_t size = 0;
    HRESULT hr = FrvCalcZipSize(f.c_str(), &size);
    if (com::FAILED(hr)) return hr;
    total += size;
  }

  // The transfer's sink: reports of the current package on top of the finished ones.
  struct DropSink final : com::ComObject<DropSink, IFrvProgressNotify> {
    HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv); }
    HRESULT OnProgress(uint32_t current, uint32_t) override {
      if (!progress) return S_OK;
      progress->set_progress(base + current, total);
      return progress->cancelled() ? S_FALSE : S_OK;
    }
    ui::Progress* progress = nullptr;
    uint64_t base = 0, total = 0;
  };
  com::ComPtr<DropSink> sink;
  DropSink::create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void());
  if (!sink) return com::E_OUTOFMEMORY;
  sink->progress = progress.get();
  sink->total = total;

  HRESULT result = S_OK;
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* server = session.telvo();
    for (const std::string& f : files) {
      if (com::FAILED(result)) break;
      vs_releaseinfo_t info{};
      result = FrvParseReleaseIni(f.c_str(), &info);
      if (com::FAILED(result)) break;
      CleanUpReleaseDirectory(server);
      vs_releaselabel_t label = info.releaselabel;
      frvtools::TaskBlock<vs_path_t> target;
      frvtools::check_call(server->release_prepare_upload(&label, target.out()));
      result = S_OK;
      // The check asks for room for every dropped package at each package.
      if (!EnoughSpace(target.get(), total)) {
        ui::message_box(owner, ui::load_string(module, IDS_NO_SPACE), ui::load_string(module, IDS_APP_TITLE),
                        ui::MB_ICONERROR);
        result = com::E_FAIL;
      }
      uint32_t size = 0;
      FrvCalcZipSize(f.c_str(), &size);
      if (result == S_OK) result = FrvZipUpload(f.c_str(), target.ptr(), server, sink.get());
      if (result != S_OK) frvtools::check_call(server->fsitem_remove(path_text(target.get()).c_str()));
      sink->base += size;
      // A cancel (the progress window's, or Abbrechen in the transfer's Retry/Cancel box, which
      // says it stops the operation) ends the drop: the packages after it are not sent.
      if (result == S_FALSE) break;
    }
  } catch (const ComError& e) {
    FrvReportError(owner, e);
    result = e.error();
  }
  return result;
}

}  // namespace frvsoftware
