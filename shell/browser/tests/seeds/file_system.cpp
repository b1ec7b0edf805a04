// The online system's file system beside its releases and backups: the volume "/data" with a
// few settings files and a folder of them, for the file-system folder to list, copy and change.
#include "online_seeds.h"

ONLINE_SEED(file_system) {
  efs.add_volume("/data", 4096, 0x00FFFFFF, 0x00800000);
  efs.add_file("/data/etc/setup.ini", "[setup]\nlanguage=de\n");
  efs.add_file("/data/etc/hosts", "127.0.0.1 localhost\n");
  efs.add_file("/data/readme.txt", "Files of the telephone system.\n");
  efs.add_folder("/data/var");
}
