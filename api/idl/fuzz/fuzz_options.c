/* The usage of the libFuzzer program (--help, -h) and the refusal of an option libFuzzer would
   pass over (it takes -name=value flags and ignores those with two dashes, fuzzing on). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* name = strrchr((*argv)[0], '/') ? strrchr((*argv)[0], '/') + 1 : (*argv)[0];
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      printf(
          "usage: %s [-<libFuzzer flag>=<value>...] [<corpus folder or input>...]\n"
          "  fuzzes the target from the corpus; -help=1 lists libFuzzer's flags\n",
          name);
      exit(0);
    }
    if (strncmp(arg, "--", 2) == 0) {
      fprintf(stderr, "%s: unknown option %s (--help says how it is used)\n", name, arg);
      exit(2);
    }
  }
  return 0;
}
