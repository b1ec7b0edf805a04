/*
 * Provides IStream over a byte vector, either purely in memory or loaded from a binary registry
 * value. OpenRegistryStream reads the value up front and, for writing, binds the stream to its
 * key; writes then change the vector alone until Commit or the last release stores the whole
 * value.
 */
#include "platform/com/stream.h"

#include <algorithm>
#include <cstring>

namespace platform::com {
namespace {

namespace reg = platform::registry;

class MemoryStream final : public ComObject<MemoryStream, IStream> {
 public:
  MemoryStream(std::vector<uint8_t> bytes, bool writable) : bytes_(std::move(bytes)), writable_(writable) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IStream>(this), qi_entry<ISequentialStream>(this)}, riid, ppv);
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* done) override {
    if (!buffer && count) return E_POINTER;
    // Seek may leave pos_ beyond the end, so that is tested before subtracting. At or past the end
    // the call succeeds with 0 bytes.
    size_t n = pos_ < bytes_.size() ? std::min<size_t>(count, bytes_.size() - pos_) : 0;
    if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    if (done) *done = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* done) override {
    if (done) *done = 0;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (!buffer && count) return E_POINTER;
    // A write past the end grows the vector and zero-fills the gap: with 4 bytes and pos_ 10,
    // writing 2 gives 12 bytes, of which 4 to 9 are zero.
    if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
    if (count) std::memcpy(bytes_.data() + pos_, buffer, count);
    pos_ += count;
    dirty_ = true;
    if (done) *done = count;
    return S_OK;
  }
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* new_position) override {
    int64_t base = origin == STREAM_SEEK_SET ? 0
                   : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(pos_)
                   : origin == STREAM_SEEK_END ? static_cast<int64_t>(bytes_.size())
                                               : -1;
    // An unknown origin yields base -1 and fails like a target before the start. With 24 bytes,
    // STREAM_SEEK_END and -8 lead to 16.
    if (base < 0 || base + move < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<size_t>(base + move);
    if (new_position) *new_position = pos_;
    return S_OK;
  }
  HRESULT SetSize(uint64_t size) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    bytes_.resize(static_cast<size_t>(size));
    dirty_ = true;
    return S_OK;
  }
  HRESULT Commit(DWORD) override { return store(); }
  HRESULT Stat(uint64_t* size) override {
    if (!size) return E_POINTER;
    *size = bytes_.size();
    return S_OK;
  }
  void final_release() { store(); }

  // Where a registry stream stores its bytes.
  void bind(reg::Hive hive, std::string key, std::string value) {
    bound_ = true;
    hive_ = hive;
    key_ = std::move(key);
    value_ = std::move(value);
    dirty_ = true;  // a stream opened for writing exists afterwards, even when left empty
  }

 private:
  HRESULT store() {
    // Unbound streams, in memory or opened for reading, have nowhere to store and succeed here.
    if (!bound_ || !dirty_) return S_OK;
    if (reg::store().set_value(hive_, key_, value_, reg::Value::binary(bytes_)) != reg::Status::Ok) return E_FAIL;
    // Cleared only after success, so a failed store is tried again by the next Commit or by the
    // final release.
    dirty_ = false;
    return S_OK;
  }

  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool writable_;
  bool dirty_ = false;
  bool bound_ = false;
  reg::Hive hive_ = reg::Hive::CurrentUser;
  std::string key_, value_;
};

}  // namespace

HRESULT CreateMemoryStream(IStream** out) {
  return MemoryStream::create_instance(nullptr, IStream::iid, reinterpret_cast<void**>(out),
                                       std::vector<uint8_t>{}, true);
}

HRESULT OpenRegistryStream(registry::Hive hive, const std::string& path, const std::string& subkey,
                           const std::string& value, StreamMode mode, IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::string key = registry::join(path, subkey);
  auto current = registry::store().get_value(hive, key, value);
  std::vector<uint8_t> bytes;
  // For writing, a missing or non-binary value means starting empty. An existing binary value is
  // kept and overwritten from position 0, so 8 bytes written over 24 still leave 24.
  if (current && current->type == registry::ValueType::Binary) {
    bytes = current->bytes;
  } else if (mode == StreamMode::Read) {
    return E_FAIL;
  }
  if (mode == StreamMode::Write && registry::store().create_key(hive, key) != registry::Status::Ok) return E_FAIL;
  ComPtr<IStream> s;
  HRESULT hr = MemoryStream::create_instance(nullptr, IStream::iid, s.put_void(), std::move(bytes),
                                             mode == StreamMode::Write);
  if (FAILED(hr)) return hr;
  // The downcast holds because create_instance above made this very MemoryStream.
  if (mode == StreamMode::Write) static_cast<MemoryStream*>(s.get())->bind(hive, key, value);
  *out = s.detach();
  return S_OK;
}

}  // namespace platform::com
