// The online system's file system beside its releases: the volume "/hd" with a few settings
// files and a folder of them, for the file-system folder to list, copy and change.
#include "online_seeds.h"

ONLINE_SEED(file_system) {
  efs.add_volume("/hd", 4096, 0x00FFFFFF, 0x00800000);
  efs.add_file("/hd/etc/init.ini", "[init]\nlanguage=de\n");
  efs.add_file("/hd/etc/hosts", "127.0.0.1 localhost\n");
  efs.add_file("/hd/readme.txt", "Files of the telephone system.\n");
  efs.add_folder("/hd/var");
}
