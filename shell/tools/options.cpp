// User options: one process-wide copy of the five flags, read from the user's registry stream
// on first use and written back by FrvSetOptions.
//
// Stored form: HKCU "<root>\NUV\Streams", sub-key "Options", binary value "Advanced", 9 bytes:
// a 32-bit little-endian length word (9 when written, not checked when read), then the five
// flag bytes. A shorter value fills the length word first and then as many flags as it
// reaches; the flags it does not reach keep their values.
//
// The copy is shared by every thread of the process (each desktop window runs its own), so it
// is kept under a lock; a read or write of the registry happens under the same lock.
#include <cstring>
#include <mutex>

#include "frvtools/options.h"
#include "frvtools/test_support.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "frvtools/startup.h"

namespace com = platform::com;
namespace reg = platform::registry;
using com::FAILED;
using com::HRESULT;

namespace {

constexpr size_t kStreamSize = 9;
constexpr const char* kSubKey = "Options";
constexpr const char* kValue = "Advanced";

struct OptionsCache {
  uint32_t length = 0;
  CFrvOptions flags;
  bool read = false;
};

std::mutex g_mu;
OptionsCache g_cache;

const std::string& streams_key() {
  static const std::string key = reg::join(reg::kRoot, "NUV\\Streams");
  return key;
}

void pack(const OptionsCache& c, uint8_t (&bytes)[kStreamSize]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(c.length >> (8 * i));
  std::memcpy(bytes + 4, &c.flags, sizeof c.flags);
}

void unpack(const uint8_t (&bytes)[kStreamSize], OptionsCache& c) {
  c.length = 0;
  for (int i = 0; i < 4; ++i) c.length |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  std::memcpy(&c.flags, bytes + 4, sizeof c.flags);
}

// Reads the stored stream over the cache; leaves the cache unmarked when there is none.
void read_stored_options() {
  if (!reg::store().key_exists(reg::Hive::CurrentUser, streams_key())) return;
  com::ComPtr<com::IStream> stream;
  if (FAILED(com::OpenRegistryStream(reg::Hive::CurrentUser, streams_key(), kSubKey, kValue,
                                     com::StreamMode::Read, stream.put())))
    return;
  // Read over the cache's own image: bytes past what the stream holds keep their values.
  uint8_t bytes[kStreamSize];
  pack(g_cache, bytes);
  if (FAILED(stream->Read(bytes, kStreamSize, nullptr))) {
    platform::trace(frvtools::trace_channel(), 1, "cannot read options");
    g_cache = OptionsCache{};
    return;
  }
  unpack(bytes, g_cache);
  g_cache.read = true;
}

}  // namespace

HRESULT FrvGetOptions(CFrvOptions* options) {
  if (!options) return com::E_POINTER;
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_cache.read) read_stored_options();
  *options = g_cache.flags;
  return com::S_OK;
}

HRESULT FrvSetOptions(const CFrvOptions* options) {
  if (!options) return com::E_POINTER;
  std::lock_guard<std::mutex> lock(g_mu);
  if (reg::store().create_key(reg::Hive::CurrentUser, streams_key()) != reg::Status::Ok) return com::E_FAIL;
  com::ComPtr<com::IStream> stream;
  if (FAILED(com::OpenRegistryStream(reg::Hive::CurrentUser, streams_key(), kSubKey, kValue,
                                     com::StreamMode::Write, stream.put()))) {
    platform::trace(frvtools::trace_channel(), 1, "cannot create registry stream");
    return com::E_FAIL;
  }
  g_cache.length = kStreamSize;
  g_cache.flags = *options;
  g_cache.read = true;  // this process now knows the options without asking the registry
  if (FAILED(stream->SetSize(kStreamSize))) {
    platform::trace(frvtools::trace_channel(), 1, "cannot change stream size");
    return com::E_FAIL;
  }
  uint8_t bytes[kStreamSize];
  pack(g_cache, bytes);
  com::ULONG done = 0;
  // The value is stored by Commit; a store that fails there is reported like a failed write
  // rather than lost when the stream is released.
  if (FAILED(stream->Write(bytes, kStreamSize, &done)) || done < kStreamSize || FAILED(stream->Commit(0))) {
    platform::trace(frvtools::trace_channel(), 1, "cannot write options");
    return com::E_FAIL;
  }
  return com::S_OK;
}

namespace frvtools::testing {

void reset_options_cache() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_cache = OptionsCache{};
}

}  // namespace frvtools::testing
