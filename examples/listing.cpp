/*
 * Prints a configuration's lists through the service interface and builds the session that a new
 * database is seeded from. Each service call fills a Copy, whose destructor frees the memory on
 * every return path. Output is written as the calls succeed, so a failure halfway leaves the
 * earlier sections printed and returns false.
 */
#include "listing.h"

#include <cstring>
#include <string>

#include "telvo_copies.h"

namespace examples {

namespace {

using namespace telvo;

// Any code but S_OK counts as a failure, even a COM success code such as S_FALSE, so the returned
// pointers are read only after a plain S_OK.
bool failed(const char* call, HRESULT hr) {
  if (hr == telvo::S_OK) return false;
  std::fprintf(stderr, "%s failed (0x%08x)\n", call, static_cast<unsigned>(hr));
  return true;
}

// Owns one task-memory copy handed out by the service and frees it with its deep free.
template <class T, void (*Free)(T*)>
struct Copy {
  T* p = nullptr;
  Copy() = default;
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
  ~Copy() {
    if (p) Free(p);
  }
};

// strnlen stops at the field's end, so a name that fills its field without a terminating zero is
// still read within bounds.
std::string name_of(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

}  // namespace

bool print_lists(telvo::ITelvo10* telvo, std::FILE* out) {
  Copy<vs_rainfo2list_t, free_copy_vs_rainfo2list_t> frames;
  if (failed("rainfo2list_get", telvo->rainfo2list_get(&frames.p))) return false;
  const u_int nframes = frames.p->vs_rainfo2list_t_len;
  std::fprintf(out, "frames: %u\n", nframes);
  for (u_int i = 0; i < nframes; ++i) std::fprintf(out, "  frame %u\n", frames.p->vs_rainfo2list_t_val[i].ranr);

  // The boards of every frame, frame by frame.
  std::string lines;
  // Lines are gathered first because the total is printed above them; a failure at a later frame
  // therefore prints no boards at all.
  unsigned nboards = 0;
  for (u_int i = 0; i < nframes; ++i) {
    const vs_rainfo2_t& frame = frames.p->vs_rainfo2list_t_val[i];
    Copy<vs_bginfo3list_t, free_copy_vs_bginfo3list_t> boards;
    if (failed("bginfo3list_get", telvo->bginfo3list_get(frame.raid, &boards.p))) return false;
    for (u_int k = 0; k < boards.p->vs_bginfo3list_t_len; ++k) {
      const vs_bginfo3_t& b = boards.p->vs_bginfo3list_t_val[k];
      char line[96];
      std::snprintf(line, sizeof line, "  frame %u slot %u type %u\n", frame.ranr, b.ebplnr,
                    static_cast<unsigned>(b.bgtyp));
      lines += line;
      ++nboards;
    }
  }
  std::fprintf(out, "boards: %u\n%s", nboards, lines.c_str());

  Copy<vs_firm3_t, free_copy_vs_firm3_t> firms;
  if (failed("firm3_get", telvo->firm3_get(&firms.p))) return false;
  // The tenants come in the order of their numbers, one to four.
  const auto& tenants = firms.p->firms.firmarr;
  // `tenants` is a reference to the array itself; a plain auto would decay to a pointer and spoil
  // this count.
  std::fprintf(out, "tenants: %zu\n", sizeof tenants / sizeof tenants[0]);
  for (size_t i = 0; i < sizeof tenants / sizeof tenants[0]; ++i)
    std::fprintf(out, "  %zu %s\n", i + 1, name_of(tenants[i].name, sizeof tenants[i].name).c_str());

  Copy<vs_bndlidlist_t, free_copy_vs_bndlidlist_t> trunks;
  if (failed("bndlidlist_get", telvo->bndlidlist_get(VS_XLTGTYP_NONE, &trunks.p))) return false;
  std::fprintf(out, "trunk groups: %u\n", trunks.p->vs_bndlidlist_t_len);
  for (u_int i = 0; i < trunks.p->vs_bndlidlist_t_len; ++i) {
    Copy<vs_bndlinfo2_t, free_copy_vs_bndlinfo2_t> trunk;
    if (failed("bndlinfo2_get", telvo->bndlinfo2_get(trunks.p->vs_bndlidlist_t_val[i], &trunk.p))) return false;
    std::fprintf(out, "  trunk group %u\n", trunk.p->bndlnr);
  }
  return true;
}

telvo::TELVOSESSION2 example_session(const char* host) {
  telvo::TELVOSESSION2 s{};
  std::snprintf(s.szHostName, sizeof s.szHostName, "%s", host);
  s.uTelvoVersion = 10;
  s.uCountry = 1;
  s.uLanguage = 1;
  // Copies the digits without a terminator; whatever follows them in the field is zero from the
  // initializer.
  std::memcpy(s.szBaseNum, "100", 3);
  s.uSystemType = 1;
  return s;
}

}  // namespace examples
