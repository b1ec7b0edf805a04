// A second program on an offline system's database, for the screenshot test: creates an H.323
// domain through the offline service when asked, then prints the domains the service lists.
//
//   gatekeeper-domains <database folder> [<name> <prefix>]
// prints one line "domain <name>" per domain; exit status 1 on any failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "listing.h"
#include "telvo/server.h"
#include "platform/usage.h"

using namespace telvo;

namespace {

bool create(ITelvo10* server, const char* name, const char* prefix) {
  vs_h323dominfo_default_arg_t arg{};
  vs_h323dominfo_t* proposal = nullptr;
  if (server->h323dominfo_default(&arg, &proposal) != S_OK || !proposal) return false;
  std::memset(proposal->name.h323domname, 0, sizeof proposal->name.h323domname);
  std::strncpy(proposal->name.h323domname, name, sizeof proposal->name.h323domname);
  std::memset(proposal->h323domprefixinfo.prefix.tlnrnr, 0, sizeof proposal->h323domprefixinfo.prefix.tlnrnr);
  std::strncpy(proposal->h323domprefixinfo.prefix.tlnrnr, prefix, sizeof proposal->h323domprefixinfo.prefix.tlnrnr);
  vs_h323dominfo_t* made = nullptr;
  const HRESULT hr = server->h323dom_create(proposal, &made);
  CoTaskMemFree(proposal);
  CoTaskMemFree(made);
  return hr == S_OK;
}

bool print(ITelvo10* server) {
  vs_h323domsearchfilter_t filter{};
  filter.h323domsearch = VS_H323DOMSEARCH_ALL;
  vs_cookie_t* cookie = nullptr;
  if (server->h323domsearch_begin(&filter, &cookie) != S_OK || !cookie) return false;
  vs_h323domsearch_next_arg_t arg{*cookie, 50};
  bool ok = true;
  char* owned = nullptr;  // the cursor bytes of the last batch
  for (;;) {
    vs_h323domsearchinfolistinfo_t* batch = nullptr;
    if (server->h323domsearch_next(&arg, &batch) != S_OK || !batch) {
      ok = false;
      break;
    }
    const u_int n = batch->h323dominfolist.vs_h323dominfolist_t_len;
    for (u_int i = 0; i < n; ++i) {
      const auto& name = batch->h323dominfolist.vs_h323dominfolist_t_val[i].name.h323domname;
      std::printf("domain %.*s\n", static_cast<int>(strnlen(name, sizeof name)), name);
    }
    CoTaskMemFree(owned);
    owned = batch->cookie.cookie.cookie_val;
    arg.cookie = batch->cookie;
    CoTaskMemFree(batch->h323dominfolist.vs_h323dominfolist_t_val);
    CoTaskMemFree(batch);
    if (n == 0) break;
  }
  vs_bool_t* done = nullptr;
  if (server->h323domsearch_end(arg.cookie, &done) != S_OK) ok = false;
  CoTaskMemFree(done);
  CoTaskMemFree(owned);
  CoTaskMemFree(cookie->cookie.cookie_val);
  CoTaskMemFree(cookie);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: gatekeeper-domains <database folder> [<name> <prefix>]\n  lists the gatekeeper domains of an offline database (and adds one)\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "gatekeeper-domains", kUsageText))
    return *end;
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: gatekeeper-domains <database folder> [<name> <prefix>]\n");
    return 1;
  }
  int rc = 1;
  {
    ComPtr<ITelvo10> offline;
    HRESULT hr = CoCreateInstance(CLSID_Telvo10Offline, nullptr, CLSCTX_ALL, ITelvo10::iid, offline.put_void());
    if (hr == S_OK) hr = offline.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(argv[1]).c_str());
    TELVOSESSION2 session = examples::example_session("");
    if (hr == S_OK) hr = offline->OpenSession2(&session);
    if (hr != S_OK) {
      std::fprintf(stderr, "gatekeeper-domains: cannot open %s (0x%08x)\n", argv[1], static_cast<unsigned>(hr));
      return 1;
    }
    if ((argc == 2 || create(offline.get(), argv[2], argv[3])) && print(offline.get())) rc = 0;
    if (offline->CloseSession() != S_OK) rc = 1;
  }
  ShutdownModule();
  return rc;
}
