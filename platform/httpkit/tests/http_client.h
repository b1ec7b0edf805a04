// A small blocking HTTP client for the tests: raw requests over 127.0.0.1, one per connection.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace httptest {

struct Response {
  int status = 0;  // 0: the connection closed without a response
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string raw;
  bool ended = false;  // (read_all_ends) the peer ended the connection within the bound
};

// The reads below wait 10 s for the server; once one of them has waited so in vain within a
// test case begun with begin_case() (the kit's tests begin one with each server they start), the
// case has failed, and its further reads wait 0.2 s each, so that a case of many requests
// ends in seconds, not minutes. A read that waited in vain says so on stderr.
void begin_case();

// Connects to 127.0.0.1:port (or `address`); -1 on failure. Reads time out after 10 s.
int connect_to(unsigned port, const char* address = "127.0.0.1");
// Connects to 127.0.0.1:port from the local address `source` (another 127.x address stands for
// another client); -1 on failure.
int connect_from(unsigned port, const char* source);
// Reads one answer of a kept-alive connection (its head and Content-Length bytes); status 0 when
// the connection ended first.
Response read_one(int fd);
// Sends `bytes` on a fresh connection and reads the answer to the end of the connection.
Response send_raw(unsigned port, const std::string& bytes);
// Reads what the peer sends until it closes the connection, and parses it.
Response read_response(int fd);
// Reads every one of `fds` to its end at once, each until its peer ends it or `bound` has passed
// from the call (whichever comes first), so that a test waiting for many answers or closes waits
// the bound at most, not a time-out for each.
std::vector<Response> read_all_ends(const std::vector<int>& fds, std::chrono::milliseconds bound);
// A GET (or other method) with Host 127.0.0.1:port, Connection: close and `extra` header lines.
Response request(unsigned port, const std::string& method, const std::string& target, const std::string& extra = "",
                 const std::string& body = "");

// Lets this process open at least `descriptors` files (both ends of a test's connections are
// in it): raises the soft limit, and the hard one where the process may. False when it cannot.
bool raise_descriptor_limit(unsigned long descriptors);

}  // namespace httptest
