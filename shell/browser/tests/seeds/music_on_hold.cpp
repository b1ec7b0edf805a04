// The online system's music on hold: four channels whose music and announcement folders are
// those of the file system's music-on-hold area, with one music file installed.
#include <array>

#include "frvtools/testing/efs_announcements.h"
#include "online_seeds.h"

using namespace catalogue_seeds;

ONLINE_SEED(music_on_hold) {
  auto& files = efs.area<frvtools::testing::EfsAnnouncements>();
  files.add_music("default.726", std::string(512, 'm'));
  static std::array<vs_musiconhold2_t, 4> channels{};
  for (uint32_t i = 0; i < 4; ++i) {
    channels[i] = vs_musiconhold2_t{};
    channels[i].fanr = i + 1;
    channels[i].select = VS_MOH_INTERN;
    std::strcpy(channels[i].music_filename.filename, "default.726");
    channels[i].music_dir = files.path(files.music_dir());
    channels[i].announce_dir = files.path(files.announcement_dir());
  }
  telvo.on<&telvo::ITelvo5::musiconhold2_get>([](unsigned int n, vs_musiconhold2_t** out) {
    if (n < 1 || n > 4) return platform::com::E_INVALIDARG;
    *out = task_zeroed<vs_musiconhold2_t>();
    **out = channels[n - 1];
    return platform::com::S_OK;
  });
}
