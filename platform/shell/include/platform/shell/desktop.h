// The desktop folder of this host and the two kinds of item it names itself: junctions (the
// namespace roots registered under HKLM NameSpace) and file items (absolute paths).
//
//   junction item:  cb u16 = 22, "JNC", version 1, CLSID (16 bytes)
//   file item:      cb u16, "FSO", version 1, UTF-8 absolute path, NUL
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/shell/folder.h"

namespace platform::shell {

// Where the namespace roots are registered (HKLM): one sub-key "{clsid}" per junction.
inline constexpr const char* kNameSpaceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";

inline constexpr uint16_t kJunctionItemSize = 22;

// ---- Lists in task memory (the receiver frees them with CoTaskMemFree or the allocator).

// A copy of `pidl` (a bare terminator for the empty list); null when memory ran out.
LPITEMIDLIST clone_list(LPCITEMIDLIST pidl);
// `first` followed by `second`; null when memory ran out.
LPITEMIDLIST combine_lists(LPCITEMIDLIST first, LPCITEMIDLIST second);
// A copy of `pidl` without its last item (the empty list for one item); null when out of memory.
LPITEMIDLIST parent_list(LPCITEMIDLIST pidl);
// The last item of `pidl`; null for the empty list.
LPCITEMIDLIST last_item(LPCITEMIDLIST pidl);
// True when both lists hold the same bytes.
bool lists_equal(LPCITEMIDLIST a, LPCITEMIDLIST b);
// Frees a list of the shell allocator (null does nothing).
void free_list(LPITEMIDLIST pidl);

// ---- Junction and file items.

// A one-item list naming the junction `clsid`; E_OUTOFMEMORY when memory ran out.
HRESULT make_junction_item(const CLSID& clsid, LPITEMIDLIST* out);
// The CLSID of the first item of `pidl` when it is a junction item.
std::optional<CLSID> junction_of(LPCITEMIDLIST pidl);
// A one-item list naming the file `path`. E_INVALIDARG unless the path is absolute, shorter
// than MAX_PATH bytes and holds no NUL; E_OUTOFMEMORY when memory ran out.
HRESULT make_file_item(const std::string& path, LPITEMIDLIST* out);
// The path of the first item of `pidl` when it is a file item.
std::optional<std::string> file_path_of(LPCITEMIDLIST pidl);

// The file path of an absolute list whose only item is a file item, into `path` (MAX_PATH
// bytes); false (and an empty `path`) for any other list.
bool SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* path);

// The CLSID HKCR binds files with the extension of `path` to (<ext> -> ProgID -> CLSID);
// REGDB_E_CLASSNOTREG when any step is missing.
HRESULT class_for_file(const std::string& path, CLSID* clsid);

// Makes a new desktop folder: children are the registered junctions (folders); BindToObject on
// a junction creates its class in process and initialises it with the absolute list (then binds
// any further items through it); BindToObject on a file item creates the class HKCR names for
// the file's extension. Install it with set_desktop_folder.
HRESULT create_desktop_folder(IShellFolder** out);

}  // namespace platform::shell
