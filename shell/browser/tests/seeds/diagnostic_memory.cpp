// The online system's diagnostic memory: a ring file "/ide/var/errorlog.dat" of eight slots with
// five records written (the newest a module failure with its frame and slot), the English text
// table in the running release's folder, and the trigger severity with its default, which the
// diagnostic folder reads and sets.
#include <string>

#include "online_seeds.h"

namespace {

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::S_OK;

void word(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
}

// One record of the file: time, cause, severity, action codes, error number, tag and the first
// two words of its parameter area (or its text).
std::string record(uint32_t time, uint32_t cause, uint32_t severity, uint32_t number, uint32_t tag,
                   const std::string& area) {
  std::string r;
  for (uint32_t v : {time, cause, severity, 0u, 0u}) word(r, v);
  r += std::string("scheduler").append(32 - 9, '\0');
  r += std::string("slotctl").append(32 - 7, '\0');
  for (uint32_t v : {120u, number, tag, 0u}) word(r, v);
  r += area;
  r.append(216 - area.size(), '\0');
  word(r, 0);
  return r;
}

std::string words(uint32_t a, uint32_t b) {
  std::string s;
  word(s, a);
  word(s, b);
  return s;
}

vs_errorlogsev_t g_trigger = VS_ERRORLOGSEV_ERROR;

}  // namespace

ONLINE_SEED(diagnostic_memory) {
  std::string log;
  for (uint32_t v : {0u, 0u, 8u, 0u, 5u}) word(log, v);
  log += record(1765000000, 2, 3, 1, 4, words(1, 3));           // Warning: board in frame 1, slot 3
  log += record(1765000600, 4, 5, 2, 1, "$1=35;");              // Fatal: limit, temperature 35
  log += record(1765001200, 1, 4, 0, 1, "stack low");           // software: only in expert mode
  log += record(1765001800, 5, 6, 3, 0, "");                    // Journal entry
  log += record(1765002400, 3, 4, 1, 4, words(2, 5));           // Error: board in frame 2, slot 5
  log.append(3 * 320, '\0');
  efs.add_file("/ide/var/errorlog.dat", log);
  efs.add_file("/flash/releases/R6.2.4210/ss_errornumber_en.csv",
               "Number;Text;Explanation\r\n"
               "0x0001;Board in frame $1, slot $2 failed;Check the board;;;;;;;\r\n"
               "0x0002;Temperature limit reached: $1 degrees;Check the fans;;;;;;;\r\n"
               "0x0003;System restarted;;;;;;;;\r\n");
  telvo.on<&ITelvo::errormsgseverity_get>([](vs_errorlogsev_t** out) {
    *out = task_zeroed<vs_errorlogsev_t>();
    **out = g_trigger;
    return S_OK;
  });
  telvo.on<&ITelvo::errormsgseverity_set>([](vs_errorlogsev_t* in, vs_bool_t** out) {
    g_trigger = *in;
    *out = task_zeroed<vs_bool_t>();
    **out = vs_bool_true;
    return S_OK;
  });
  telvo.on<&ITelvo::errormsgdefault_get>([](vs_errormsgdefault_t** out) {
    *out = task_zeroed<vs_errormsgdefault_t>();
    (*out)->severity = VS_ERRORLOGSEV_WARNING;
    return S_OK;
  });
}
