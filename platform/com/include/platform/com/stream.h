// Byte streams: IStream with the calls the system makes, over memory or over a binary registry
// value (a registry stream: read whole at open, stored back when the last reference goes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/registry/registry.h"

namespace platform::com {

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr HRESULT STG_E_INVALIDFUNCTION = make_hresult(0x80030001);
constexpr HRESULT STG_E_ACCESSDENIED = make_hresult(0x80030005);

struct ISequentialStream : IUnknown {
  static constexpr IID iid = make_guid("0C733A30-2A1C-11CE-ADE5-00AA0044773D");
  // Reads up to `count` bytes into `buffer`; *done (may be null) gets the number read. S_OK,
  // also at the end (fewer bytes then).
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* done) = 0;
  // Writes `count` bytes at the position, growing the stream; *done (may be null) gets the
  // number written. STG_E_ACCESSDENIED on a read-only stream.
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* done) = 0;
};

struct IStream : ISequentialStream {
  static constexpr IID iid = make_guid("0000000C-0000-0000-C000-000000000046");
  // Moves the position; STG_E_INVALIDFUNCTION for an unknown origin or a position below 0.
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* new_position) = 0;
  // Sets the size, cutting or zero-filling. STG_E_ACCESSDENIED on a read-only stream.
  virtual HRESULT SetSize(uint64_t size) = 0;
  // Stores pending changes where the stream keeps them (registry streams: the value).
  virtual HRESULT Commit(DWORD flags) = 0;
  // The stream's size.
  virtual HRESULT Stat(uint64_t* size) = 0;
};

// An empty, writable stream in memory.
HRESULT CreateMemoryStream(IStream** out);

enum class StreamMode { Read, Write };

// Opens the registry stream `value` of the key `path`\`subkey` in `hive`. Read: the binary
// value's bytes (E_FAIL when the key or value is missing, or the value is not binary). Write:
// starts from the current bytes (or empty); the key is created when missing and the bytes are
// stored as a binary value on Commit and when the last reference goes.
HRESULT OpenRegistryStream(registry::Hive hive, const std::string& path, const std::string& subkey,
                           const std::string& value, StreamMode mode, IStream** out);

}  // namespace platform::com
