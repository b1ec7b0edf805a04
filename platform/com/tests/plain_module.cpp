// A loadable module without registration entry points.
extern "C" __attribute__((visibility("default"))) int plain_module_answer() { return 1; }
