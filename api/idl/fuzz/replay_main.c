/* Runs files or folders of inputs through the fuzz target once each, for
 * builds without libFuzzer. */
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* The target in fuzz_results.c reports a finding through abort(), so the return value is not
   looked at here. */
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int run_file(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    size_t cap = 4096, len = 0;
    uint8_t* buf = malloc(cap);
    size_t n;
    while ((n = fread(buf + len, 1, cap - len, f)) > 0) {
        len += n;
        /* A full buffer is doubled at once, because fread asked for zero bytes returns 0, which
           would look like the end of the file: a 4096-byte input grows the buffer to 8192 before
           the read that ends the loop. */
        if (len == cap) buf = realloc(buf, cap *= 2);
    }
    fclose(f);
    LLVMFuzzerTestOneInput(buf, len);
    free(buf);
    return 0;
}

int main(int argc, char** argv) {
  /* The usage asked for, or an option: no input is read. */
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      printf("usage: %s <input file or folder>...\n  runs each input through the fuzz target once\n", argv[0]);
      return 0;
    }
    if (argv[i][0] == '-') {
      fprintf(stderr, "%s: unknown option %s (--help says how it is used)\n", argv[0], argv[i]);
      return 2;
    }
  }
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        /* A path that stat refuses ends the whole run, while a file that does not open only adds
           to the failures. */
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(st.st_mode)) {
            failures += run_file(argv[i]);
            ++count;
            continue;
        }
        DIR* d = opendir(argv[i]);
        struct dirent* e;
        while (d && (e = readdir(d)) != NULL) {
            /* Leaves out "." and ".." along with hidden files. */
            if (e->d_name[0] == '.') continue;
            char path[4096];
            snprintf(path, sizeof path, "%s/%s", argv[i], e->d_name);
            failures += run_file(path);
            ++count;
        }
        if (d) closedir(d);
    }
    printf("%d inputs\n", count);
    /* The status is also 1 when nothing was run, so an empty folder does not pass for a success. */
    return failures ? 1 : count == 0;
}
