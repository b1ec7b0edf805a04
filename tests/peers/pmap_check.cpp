// Asks a port mapper on 127.0.0.1 as the desktop does (version 2, GETPORT over UDP) where a
// program's versions are served, so that a script can tell whether a registration held:
//
//   pmap_check PORT PROGRAM LOW HIGH [EXPECTED]
//
// prints "version V port P" for each version and ends with 0 when every version answered a port
// (the EXPECTED one when given), 1 when one did not, 2 on bad arguments.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>
#include <rpc/pmap_prot.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "platform/usage.h"

namespace {

bool number(const char* text, unsigned long max, unsigned long& out) {
  char* end = nullptr;
  out = std::strtoul(text, &end, 10);
  return *text && end && !*end && out <= max;
}

// The TCP port GETPORT answers for `program` `version`; 0 when the mapper has none or does
// not answer within a second.
unsigned long getport(uint16_t mapper, unsigned long program, unsigned long version) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(mapper);
  int fd = RPC_ANYSOCK;
  timeval wait{0, 250000};
  CLIENT* client = clntudp_create(&address, PMAPPROG, PMAPVERS, wait, &fd);
  if (!client) return 0;
  pmap query{program, version, IPPROTO_TCP, 0};
  u_long port = 0;
  timeval total{1, 0};
  const clnt_stat status = clnt_call(client, PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap),
                                     reinterpret_cast<caddr_t>(&query), reinterpret_cast<xdrproc_t>(xdr_u_long),
                                     reinterpret_cast<caddr_t>(&port), total);
  clnt_destroy(client);
  return status == RPC_SUCCESS ? port : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: pmap_check PORT PROGRAM LOW HIGH [EXPECTED]\n  asks the port mapper at PORT for each version of PROGRAM\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "pmap_check", kUsageText))
    return *end;
  unsigned long mapper = 0, program = 0, low = 0, high = 0, expected = 0;
  if ((argc != 5 && argc != 6) || !number(argv[1], 65535, mapper) || !number(argv[2], 0xFFFFFFFFul, program) ||
      !number(argv[3], 0xFFFFFFFFul, low) || !number(argv[4], 0xFFFFFFFFul, high) || low > high ||
      (argc == 6 && !number(argv[5], 65535, expected))) {
    std::fprintf(stderr, "usage: pmap_check PORT PROGRAM LOW HIGH [EXPECTED]\n");
    return 2;
  }
  bool all = true;
  for (unsigned long v = low; v <= high; ++v) {
    const unsigned long port = getport(static_cast<uint16_t>(mapper), program, v);
    std::printf("version %lu port %lu\n", v, port);
    all = all && port != 0 && (expected == 0 || port == expected);
  }
  return all ? 0 : 1;
}
