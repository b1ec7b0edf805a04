/*
 * Saves a list pane's folder flags, view mode and column layout to a stream and restores them. All
 * numbers are little-endian, in the order length (2 bytes), signature (4), flags (4), mode (2),
 * column count (2), then a 2-byte width per column and a 4-byte order entry per column.
 * WriteViewState fixes that layout, and the readers must follow it step by step because they only
 * move forward through the stream. ReadColumnState starts with ReadViewStateHeader and hands back
 * plain vectors, which ApplyColumnState then checks against the live control. OpenViewStateStream
 * finds the stream itself.
 */
#include "frvlistpane/view_state.h"

#include <array>
#include <cstring>

#include "ferovan/folder_interfaces.h"
#include "frvlistpane/module.h"

namespace frvlistpane {
namespace {

using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::FAILED;
using platform::com::IStream;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::com::SUCCEEDED;
using platform::com::ULONG;

// Compared as a whole, so a record whose four bytes differ in any place, the final 3 included, is
// refused.
constexpr std::array<uint8_t, 4> kSignature = {'L', 'V', 'S', 3};

// Stores the low N bytes of the value, lowest first, and drops the rest: with N = 2, the value 258
// (0x0102) becomes the bytes 02 01. A write that succeeds but takes fewer than N bytes counts as a
// failure.
template <size_t N>
HRESULT write_le(IStream* stream, uint64_t value) {
  uint8_t bytes[N];
  for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  ULONG done = 0;
  HRESULT hr = stream->Write(bytes, N, &done);
  if (FAILED(hr)) return hr;
  return done == N ? S_OK : E_FAIL;
}

// Reads exactly `size` bytes; a failed read is returned as is, a short one gives E_FAIL. Either
// traces "cannot read view state<what>".
HRESULT read_exact(IStream* stream, void* buffer, ULONG size, const char* what) {
  ULONG done = 0;
  HRESULT hr = stream->Read(buffer, size, &done);
  if (FAILED(hr) || done != size) {
    platform::trace(ListPaneTrace(), 1, "cannot read view state%s", what);
    return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

// Reverses write_le for N up to 4, the width of the result. `*value` is assigned only after all N
// bytes have arrived, so a failure leaves the caller's variable as it was.
template <size_t N>
HRESULT read_le(IStream* stream, uint32_t* value, const char* what) {
  uint8_t bytes[N];
  HRESULT hr = read_exact(stream, bytes, N, what);
  if (FAILED(hr)) return hr;
  uint32_t v = 0;
  for (size_t i = 0; i < N; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  *value = v;
  return S_OK;
}

}  // namespace

HRESULT WriteViewState(IStream* stream, uint32_t flags, uint32_t mode, const platform::ui::ListControl& list) {
  if (!stream) return platform::com::E_POINTER;
  const int n = list.column_count();
  // The fixed part is 2 + 4 + 4 + 2 + 2 = 14 bytes, and each column adds 2 for its width and 4 for
  // its order entry. Three columns give 14 + 18 = 32.
  const uint64_t length = 14 + 6 * static_cast<uint64_t>(n);
  stream->SetSize(length);

  uint8_t header[6] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  std::memcpy(header + 2, kSignature.data(), kSignature.size());
  ULONG done = 0;
  HRESULT hr = stream->Write(header, sizeof header, &done);
  if (FAILED(hr)) return hr;
  if (done != sizeof header) return E_FAIL;
  if (FAILED(hr = write_le<4>(stream, flags))) return hr;
  if (FAILED(hr = write_le<2>(stream, mode & 0xFFFF))) return hr;
  if (FAILED(hr = write_le<2>(stream, static_cast<uint32_t>(n) & 0xFFFF))) return hr;
  // All widths come before all order entries. ReadColumnState relies on this grouping, so the two
  // loops cannot be merged into one.
  for (int i = 0; i < n; ++i)
    if (FAILED(hr = write_le<2>(stream, static_cast<uint32_t>(list.column(i).width) & 0xFFFF))) return hr;
  const std::vector<int> order = list.column_order();
  for (int i = 0; i < n; ++i) {
    // The control keeps one entry per column; an index stands in should it ever hold fewer.
    const int entry = i < static_cast<int>(order.size()) ? order[static_cast<size_t>(i)] : i;
    if (FAILED(hr = write_le<4>(stream, static_cast<uint32_t>(entry)))) return hr;
  }
  return S_OK;
}

// The outputs are set only when both fields have been read. On success the stream stands at byte
// 12, directly before the column count, which is where ReadColumnState goes on reading.
HRESULT ReadViewStateHeader(IStream* stream, uint32_t* flags, uint32_t* mode) {
  if (!stream || !flags || !mode) return platform::com::E_POINTER;
  uint8_t header[6];
  HRESULT hr = read_exact(stream, header, sizeof header, " header");
  if (FAILED(hr)) return hr;
  // The comparison begins at byte 2 because the record's length takes up the first two bytes.
  if (std::memcmp(header + 2, kSignature.data(), kSignature.size()) != 0) {
    platform::trace(ListPaneTrace(), 1, "cannot read view state header");
    return E_FAIL;
  }
  uint32_t stored_flags = 0, stored_mode = 0;
  if (FAILED(hr = read_le<4>(stream, &stored_flags, " (folder flags)"))) return hr;
  if (FAILED(hr = read_le<2>(stream, &stored_mode, " (view mode)"))) return hr;
  *flags = stored_flags;
  *mode = stored_mode;
  return S_OK;
}

// Values are appended to both vectors without clearing them, so the caller passes empty ones. When
// a read fails part way, `*count` and the entries read so far stay set; use them only after S_OK.
HRESULT ReadColumnState(IStream* stream, int* count, std::vector<int>& widths, std::vector<int>& order) {
  if (!count) return platform::com::E_POINTER;
  uint32_t flags = 0, mode = 0;
  HRESULT hr = ReadViewStateHeader(stream, &flags, &mode);
  if (FAILED(hr)) return hr;
  // Columns are restored for the details mode alone. S_FALSE passes FAILED() as a success, so
  // callers have to tell it from S_OK; count and vectors are untouched then.
  if (mode != kViewModeDetails) return S_FALSE;
  uint32_t n = 0;
  if (FAILED(hr = read_le<2>(stream, &n, " (column count)"))) return hr;
  *count = static_cast<int>(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t w = 0;
    if (FAILED(hr = read_le<2>(stream, &w, " (column widths)"))) return hr;
    widths.push_back(static_cast<int>(w));
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t o = 0;
    if (FAILED(hr = read_le<4>(stream, &o, " (column order)"))) return hr;
    // The cast to a signed 32-bit value undoes the unsigned cast in WriteViewState, so a negative
    // entry comes back as the same number.
    order.push_back(static_cast<int32_t>(o));
  }
  return S_OK;
}

// Returns true only if the column order was taken as well. Widths are applied first and stay
// applied when the order is not: with 3 stored and 4 present columns, the first three widths are
// set, the order is left alone and the result is false.
bool ApplyColumnState(platform::ui::ListControl& list, int count, const std::vector<int>& widths,
                      const std::vector<int>& order) {
  const int columns = list.column_count();
  for (int i = 0; i < columns && i < count && i < static_cast<int>(widths.size()); ++i)
    list.column(i).width = widths[static_cast<size_t>(i)];
  if (count != columns || static_cast<int>(order.size()) != columns) return false;
  // A damaged record may name a column twice or one that does not exist; the control takes
  // only a permutation of its column indexes, so such an order leaves the current one.
  if (!list.set_column_order(order)) {
    platform::trace(ListPaneTrace(), 1, "stored column order ignored: not an order of the %d columns", columns);
    return false;
  }
  return true;
}

// Asks the folder first and turns to the browser only if the folder lacks the interface, fails or
// yields no stream. On S_OK the caller owns the reference that detach() hands over; on every
// failure past the null check `*out` is null.
HRESULT OpenViewStateStream(platform::com::IUnknown* folder, platform::shell::IShellBrowser* browser, uint32_t mode,
                            IStream** out) {
  if (!out) return platform::com::E_POINTER;
  *out = nullptr;
  if (folder) {
    ComPtr<Ferovan::IFrvShellFolder2> folder2;
    if (SUCCEEDED(folder->QueryInterface(Ferovan::IFrvShellFolder2::iid, folder2.put_void())) && folder2) {
      ComPtr<IStream> stream;
      if (SUCCEEDED(folder2->GetViewStateStream(mode, stream.put())) && stream) {
        *out = stream.detach();
        return S_OK;
      }
    }
  }
  if (browser) {
    ComPtr<IStream> stream;
    if (SUCCEEDED(browser->GetViewStateStream(mode, stream.put())) && stream) {
      *out = stream.detach();
      return S_OK;
    }
  }
  return E_FAIL;
}

}  // namespace frvlistpane
