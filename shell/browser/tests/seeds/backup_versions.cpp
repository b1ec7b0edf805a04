// The online system's backups: two data versions below "/hd/backups" on a data disk with room,
// a voice-mail module and an auto-attendant module with their files, and the limits of labels
// and comments, so that the backup folder and its wizards have a system to work on.
#include <map>

#include "frvtools/testing/efs_modules.h"
#include "frvtools/testing/efs_software.h"
#include "online_seeds.h"

namespace {

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::S_OK;

}  // namespace

ONLINE_SEED(backup_versions) {
  efs.add_volume("/hd", 512, 1000000, 400000);
  efs.add_folder("/hd/backups");
  efs.add_folder("/hd/ivm");
  efs.add_folder("/hd/aatt");
  auto& versions = efs.area<frvtools::testing::EfsDataVersions>();
  versions.add("Monday", 3, "Weekly backup", 1765000000);
  efs.add_file(versions.folder("Monday") + "/dbm.d01", std::string(3000, 'm'));
  versions.add("Before update", 1, "Kept for the update", 1760000000);
  auto& modules = efs.area<frvtools::testing::EfsModules>();
  modules.add_voice_mail(1, "Voice box", {{"greeting.726", std::string(800, 'g')}});
  modules.add_attendant(2, 1, 3, {{"menu.726", std::string(400, 'a')}});
  // Labels of 1 to 60 characters, comments of up to 60, and the music-file limits of the
  // music-on-hold folders (other parameters stay unanswered).
  telvo.on<&ITelvo::sysparam_get>([](vs_sysparam_t which, unsigned** out) {
    const std::map<vs_sysparam_t, unsigned> music = {
        {VS_SYSPARAM_MAX_G726TEXTDATEI_NUM, 8}, {VS_SYSPARAM_MAX_G726MUSICDATEI_NUM, 4}, {VS_SYSPARAM_MAX_AWAKE_IVM_LANGUGES_NUM, 4},
        {VS_SYSPARAM_MAX_G726TEXTDATEI_SIZE, 30720}, {VS_SYSPARAM_MAX_G726MUSICDATEI_SIZE, 102400}};
    if (auto it = music.find(which); it != music.end()) {
      *out = task_zeroed<unsigned>();
      **out = it->second;
      return S_OK;
    }
    if (which < VS_SYSPARAM_MIN_BACKUPLABEL_LEN || which > VS_SYSPARAM_MAX_BACKUPCOMMENT_LEN)
      return platform::com::E_NOTIMPL;
    *out = task_zeroed<unsigned>();
    **out = which == VS_SYSPARAM_MIN_BACKUPLABEL_LEN ? 1u : which == VS_SYSPARAM_MIN_BACKUPCOMMENT_LEN ? 0u : 60u;
    return S_OK;
  });
}
