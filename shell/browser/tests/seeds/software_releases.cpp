// The online system's software: three releases on its disk below "/flash/releases" (the running
// one, one loaded at the next restart, a spare one), the flash card of its quick information and
// a master module, so that the software folder and its install wizard have a system to work on.
#include "frvtools/testing/efs_software.h"
#include "online_seeds.h"

namespace {

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::S_OK;

}  // namespace

ONLINE_SEED(software_releases) {
  efs.set_special_path(VS_FSITEMSPECIAL_RELEASE_DIR, "/flash/releases");
  efs.add_volume("/flash", 512, 1000000, 400000);
  efs.add_folder("/flash/releases");
  auto& releases = efs.area<frvtools::testing::EfsReleases>();
  releases.add("R6.2.4210", "Running issue", 1760000000);
  releases.add("R6.2.4300", "Next issue", 1765000000);
  releases.add("R6.1.4100", "Spare issue", 1750000000);
  vs_releaselabel_t next{};
  std::memcpy(next.releaselabel, "R6.2.4300", 9);
  static_cast<ITelvo&>(telvo).release_set_active(&next);
  telvo.on<&ITelvo15::quickinfo3_get>([](vs_quickinfo3_t** out) {
    *out = task_zeroed<vs_quickinfo3_t>();
    (*out)->quickinfo2.quickinfo.flashcardused = 60000000;
    (*out)->quickinfo2.quickinfo.flashcardcap = 268435456;
    return S_OK;
  });
  telvo.on<&ITelvo5::rainfo2list_get>([](vs_rainfo2list_t** out) {
    *out = task_zeroed<vs_rainfo2list_t>();
    return S_OK;
  });
  telvo.on<&ITelvo6::bglist_get2>([](vs_bgmask2_t, vs_bglist_t** out) {
    *out = task_zeroed<vs_bglist_t>();
    (*out)->vs_bglist_t_val = task_zeroed<vs_bg_t>();
    (*out)->vs_bglist_t_val->master = true;
    (*out)->vs_bglist_t_len = 1;
    return S_OK;
  });
}
