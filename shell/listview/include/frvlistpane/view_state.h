// The list view's view-state record: folder flags, view mode and, for details mode, the width
// and order of the columns, kept per folder in a stream the folder or the browser provides.
//
// Layout (little-endian, packed): u16 total length 14 + 6·n, "LVS", version 3, u32 folder flags,
// u16 view mode, u16 column count n, n × u16 widths (column-index order), n × i32 column order
// (the column index shown at each display position).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/stream.h"
#include "platform/shell/view.h"
#include "ui/list_control.h"

namespace frvlistpane {

using platform::com::HRESULT;

inline constexpr uint32_t kViewModeDetails = 4;
inline constexpr uint32_t kStgmRead = 0;
inline constexpr uint32_t kStgmWrite = 1;

// Writes the whole record for `list` with the given folder flags and view mode. Sets the
// stream's size first (its result is not used). A failing Write returns its HRESULT; a short
// Write gives E_FAIL.
HRESULT WriteViewState(platform::com::IStream* stream, uint32_t flags, uint32_t mode,
                       const platform::ui::ListControl& list);

// Reads the header, the folder flags and the view mode. A failed read returns its HRESULT,
// a short read or a wrong signature or version E_FAIL; each traces which field failed.
// `flags` and `mode` are stored only on S_OK.
HRESULT ReadViewStateHeader(platform::com::IStream* stream, uint32_t* flags, uint32_t* mode);

// Reads the header and, when the stored mode is details, the column count, widths and order
// (appended to `widths` and `order`). S_FALSE when the stored mode is not details (nothing more
// is read); errors as for the header.
HRESULT ReadColumnState(platform::com::IStream* stream, int* count, std::vector<int>& widths,
                        std::vector<int>& order);

// Gives `list` the stored state read by ReadColumnState: column i takes the stored width when i
// is below `count`; the stored order is applied only when `count` equals the list's column count
// and the order is a permutation of the column indexes (else it is ignored and traced). Returns
// whether the order was applied.
bool ApplyColumnState(platform::ui::ListControl& list, int count, const std::vector<int>& widths,
                      const std::vector<int>& order);

// Opens the view-state stream: the folder's own (IFrvShellFolder2::GetViewStateStream) when the
// folder has that interface and the call succeeds, else the browser's. `mode` is kStgmRead or
// kStgmWrite. E_FAIL and null when neither gives one.
HRESULT OpenViewStateStream(platform::com::IUnknown* folder, platform::shell::IShellBrowser* browser, uint32_t mode,
                            platform::com::IStream** out);

}  // namespace frvlistpane
