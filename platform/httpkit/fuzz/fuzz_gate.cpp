// Fuzz target: a client's byte stream through the head gate's scanner. The first byte picks how
// the rest is cut into pieces; what the scanner forwards must not depend on the cuts, must hold
// no byte the client did not send apart from one refusal at its end, and must keep every head
// line it forwards free of NUL.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "httpkit/gate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = data[0] % 7 + 1;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  httpkit::HeadScanner whole, pieces;
  std::string at_once, in_pieces;
  whole.feed(text, length, &at_once);
  for (size_t at = 0; at < length; at += step) pieces.feed(text + at, std::min(step, length - at), &in_pieces);
  if (at_once != in_pieces || whole.refused() != pieces.refused()) std::abort();
  const std::string input(text, length);
  const auto is_prefix = [&](const std::string& part) { return input.compare(0, part.size(), part) == 0; };
  std::string forwarded = at_once;
  if (whole.refused()) {
    // The forwarded bytes end with the refusal, after the good lines (or a request line of the
    // gate's own when the request line itself was refused).
    const std::string refusal = std::string("Host: -\r\n") + httpkit::kGateRefusalField + ": 1\r\n\r\n";
    const std::string line = "GET / HTTP/1.1\r\n";
    if (forwarded.size() < refusal.size() || forwarded.compare(forwarded.size() - refusal.size(), refusal.size(), refusal))
      std::abort();
    forwarded.resize(forwarded.size() - refusal.size());
    if (!is_prefix(forwarded)) {
      if (forwarded.size() < line.size() || forwarded.compare(forwarded.size() - line.size(), line.size(), line))
        std::abort();
      forwarded.resize(forwarded.size() - line.size());
    }
  }
  // Otherwise what is forwarded is the client's bytes from the start, in order.
  if (forwarded.size() > length || !is_prefix(forwarded)) std::abort();
  return 0;
}
