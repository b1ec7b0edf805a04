// Library start and stop, the trace channels and the window-to-view lookup.
//
// Start runs when the library is loaded and stop when it is unloaded (or the process ends),
// through one static object of this file. The state released at stop belongs to other files
// of the library; they hand their release functions to add_stop_release.
#include <array>
#include <cstdio>
#include <mutex>
#include <strings.h>

#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/startup.h"
#include "library_classes.h"
#include "session_state.h"
#include "ui/window.h"

namespace com = platform::com;
using com::HRESULT;

namespace {

constexpr const char* kChannelNames[] = {"frvtools",      "frvtools.ftp",  "frvtools.login", "frvtools.whatsthis",
                                         "frvtools.menu", "frvtools.zip", "frvtools.unzip"};

const std::array<platform::TraceChannel, 7>& channels() {
  static const std::array<platform::TraceChannel, 7> c = [] {
    std::array<platform::TraceChannel, 7> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = platform::trace_register(kChannelNames[i]);
    return out;
  }();
  return c;
}

const com::ClassInfo kClasses[] = {
    {CLSID_FrvErrorReport, nullptr, nullptr, "FrvErrorReport Class", "Both",
     &frvtools::detail::create_error_report, nullptr},
};

// Release functions by stage. Plain arrays, so that other files may add theirs from static
// initialisers that run before this file's.
constexpr size_t kStages = 2;
constexpr size_t kMaxReleases = 16;
std::mutex g_release_mu;
void (*g_releases[kStages][kMaxReleases])() = {};
size_t g_release_count[kStages] = {};
bool g_classes_registered = false;

void stop(bool release_objects);

// Start at load; at process end the library withdraws its classes but releases no objects:
// the calling thread's stack is gone with its thread-local storage by then, and the objects'
// own modules may have been torn down before this one.
struct Lifetime {
  Lifetime() {
    frvtools::add_stop_release(frvtools::StopStage::CurrentSystem, &frvtools::detail::release_current_systems);
    frvtools::library_start();
  }
  ~Lifetime() { stop(false); }
};
const Lifetime g_lifetime;

}  // namespace

namespace frvtools {

platform::TraceChannel trace_channel(TraceArea area) { return channels()[static_cast<size_t>(area)]; }

void add_stop_release(StopStage stage, void (*release)()) {
  if (!release) return;
  std::lock_guard g(g_release_mu);
  size_t s = static_cast<size_t>(stage);
  if (g_release_count[s] == kMaxReleases) {
    // A fixed table: more than this many holders of process state is a build mistake.
    std::fprintf(stderr, "frvtools: too many stop releases\n");
    return;
  }
  g_releases[s][g_release_count[s]++] = release;
}

void library_start() {
  channels();
  platform::trace(trace_channel(), 3, "InitInstance");
  std::lock_guard g(g_release_mu);
  if (!g_classes_registered) {
    com::register_classes(kClasses, std::size(kClasses));
    g_classes_registered = true;
  }
}

void library_stop() { stop(true); }

}  // namespace frvtools

namespace {

void stop(bool release_objects) {
  using namespace frvtools;
  platform::trace(trace_channel(), 3, "ExitInstance");
  void (*releases[kStages][kMaxReleases])() = {};
  size_t counts[kStages] = {};
  {
    std::lock_guard g(g_release_mu);
    for (size_t s = 0; s < kStages; ++s) {
      counts[s] = g_release_count[s];
      for (size_t i = 0; i < counts[s]; ++i) releases[s][i] = g_releases[s][i];
    }
  }
  if (release_objects)
    for (size_t s = 0; s < kStages; ++s)
      for (size_t i = 0; i < counts[s]; ++i) releases[s][i]();
  std::lock_guard g(g_release_mu);
  if (g_classes_registered) {
    com::unregister_classes(kClasses, std::size(kClasses));
    g_classes_registered = false;
  }
}

}  // namespace

HRESULT FrvGetUnknownFromWindowHandle(platform::ui::Handle window, com::IUnknown** object) {
  if (!object) return com::E_POINTER;
  platform::ui::Window* w = platform::ui::Window::from_handle(window);
  if (!w || strcasecmp(w->class_name().c_str(), "NUV View") != 0) return com::E_FAIL;
  auto* unknown = reinterpret_cast<com::IUnknown*>(w->user_data);
  *object = unknown;
  if (!unknown) return com::E_FAIL;
  unknown->AddRef();
  return com::S_OK;
}
