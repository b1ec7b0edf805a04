/*
 * Builds and reads item lists and implements the desktop, the root folder whose children are the
 * junctions registered in the registry. A list is a run of items, each starting with its 16-bit
 * size cb, closed by a size of zero. Two kinds of item are made here, told apart by a tag: a
 * junction carries a CLSID, a file an absolute path. BindToObject turns the first item into a COM
 * object and passes the remaining items on to it. Lists given to callers are task memory and are
 * released with free_list.
 */
#include "platform/shell/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/localized.h"
#include "platform/shell/context_menu.h"

namespace platform::shell {

namespace reg = platform::registry;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOINTERFACE;
using platform::com::E_NOTIMPL;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::FAILED;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::com::SUCCEEDED;

namespace {

// Three bytes without a terminating NUL, so they are compared with memcmp and not as strings.
constexpr char kJunctionTag[3] = {'J', 'N', 'C'};
constexpr char kFileTag[3] = {'F', 'S', 'O'};
// An item with another version fails has_tag and so counts as neither junction nor file.
constexpr uint8_t kItemVersion = 1;

const uint8_t* bytes_of(LPCITEMIDLIST p) { return reinterpret_cast<const uint8_t*>(p); }

// The header takes six bytes: cb in 0 and 1, the tag in 2 to 4, the version in 5. The size is
// tested first so that a shorter item is not read past its end.
bool has_tag(LPCITEMIDLIST p, const char (&tag)[3]) {
  const uint16_t cb = item_cb(p);
  return cb >= 6 && std::memcmp(bytes_of(p) + 2, tag, 3) == 0 && bytes_of(p)[5] == kItemVersion;
}

// One item of `size` bytes (cb included) with `tag`, version 1 and `payload`, then the terminator.
LPITEMIDLIST make_item(const char (&tag)[3], const void* payload, size_t payload_size) {
  // A CLSID of 16 bytes gives cb = 22 and an allocation of 24: the closing zero size is not
  // counted in cb.
  const size_t cb = 6 + payload_size;
  // cb has to fit 16 bits. Callers see the same null as for failed allocation and report
  // E_OUTOFMEMORY for both.
  if (cb > 0xFFFF) return nullptr;
  auto* p = static_cast<uint8_t*>(platform::com::CoTaskMemAlloc(cb + 2));
  if (!p) return nullptr;
  set_item_cb(p, static_cast<uint16_t>(cb));
  std::memcpy(p + 2, tag, 3);
  p[5] = kItemVersion;
  if (payload_size) std::memcpy(p + 6, payload, payload_size);
  p[cb] = p[cb + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(p);
}

std::string class_key(const CLSID& clsid) { return "CLSID\\" + platform::com::guid_to_string(clsid); }

// The junction's name: its class's default value (in the reader's language where the
// registration left a reference), else the NameSpace entry's, else the CLSID.
std::string junction_name(const CLSID& clsid) {
  const std::string id = platform::com::guid_to_string(clsid);
  // The plain value decides whether the class has a name at all; the localized text only replaces
  // it where there is one. An empty name counts as none and leads on to the next source.
  if (auto name = reg::get_string(reg::Hive::ClassesRoot, class_key(clsid), ""); name && !name->empty())
    return localized_class_text(class_key(clsid), "").value_or(*name);
  if (auto name = reg::get_string(reg::Hive::LocalMachine, reg::join(kNameSpaceKey, id), ""); name && !name->empty())
    return *name;
  return id;
}

// The junction's attributes: the class's ShellFolder "Attributes" when registered, else those of
// a browsable folder with sub-folders.
uint32_t junction_attributes(const CLSID& clsid) {
  // A registered number replaces the default as a whole and is not merged with it, so a registered
  // 0 means no attributes.
  if (auto a = reg::get_dword(reg::Hive::ClassesRoot, class_key(clsid) + "\\ShellFolder", "Attributes")) return *a;
  return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_BROWSABLE;
}

// "/a/b.txt" gives "b.txt"; a path that ends in a slash gives an empty name.
std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text is a new task-memory copy that the caller has to free.
HRESULT set_strret(const std::string& text, STRRET* out) {
  out->uType = STRRET_WSTR;
  out->pOleStr = platform::com::CoTaskMemDupWide(platform::com::utf8_to_utf16(text));
  return out->pOleStr ? S_OK : E_OUTOFMEMORY;
}

// The enumerator over the desktop's children, each handed out as a new list.
// The icon location of a junction: its class's DefaultIcon ("<file>,<index>"), for the open
// state its OpenFolderIcon when it has one. E_FAIL when the class registers none.
class JunctionIcon final : public platform::com::ComObject<JunctionIcon, IExtractIconA> {
 public:
  explicit JunctionIcon(const CLSID& clsid) : clsid_(clsid) {}
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IExtractIconA>(this)}, riid, ppv);
  }
  HRESULT GetIconLocation(uint32_t flags, char* file, uint32_t size, int32_t* index, uint32_t* out_flags) override {
    if (!file || size == 0 || !index || !out_flags) return E_POINTER;
    std::optional<std::string> value;
    if (flags & GIL_OPENICON) value = reg::get_string(reg::Hive::ClassesRoot, class_key(clsid_) + "\\OpenFolderIcon", "");
    // DefaultIcon is read only when OpenFolderIcon gave no value. An OpenFolderIcon without a
    // comma does not fall back; it ends in E_FAIL below.
    if (!value) value = reg::get_string(reg::Hive::ClassesRoot, class_key(clsid_) + "\\DefaultIcon", "");
    // The last comma splits, so a file name may contain commas: "/a,b.ico,3" gives "/a,b.ico" and
    // index 3. Text after the comma that is no number gives index 0.
    const size_t comma = value ? value->rfind(',') : std::string::npos;
    // The file name needs `comma` bytes and one for the NUL, so a buffer of 10 takes a name of up
    // to 9. The first test also covers a class with no icon value.
    if (comma == std::string::npos || comma + 1 > size) return E_FAIL;
    std::memcpy(file, value->data(), comma);
    file[comma] = '\0';
    *index = std::atoi(value->c_str() + comma + 1);
    *out_flags = 0;
    return S_OK;
  }
  // S_FALSE tells the caller to load the icon itself from the location given by GetIconLocation.
  HRESULT Extract(const char*, uint32_t, HICON*, HICON*, uint32_t) override { return S_FALSE; }

 private:
  CLSID clsid_;
};

// Walks a fixed set of lists handed over at creation, so registry changes made during an
// enumeration do not show in it.
class ListEnum final : public platform::com::ComObject<ListEnum, IEnumIDList> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IEnumIDList>(this)}, riid, ppv);
  }
  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override {
    // As COM has it, the count may be left out only when a single item is asked for.
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && next_ < lists_.size()) {
      const auto& bytes = lists_[next_];
      // The caller gets a copy of its own and must free it; the enumerator keeps its bytes for
      // Reset and Clone.
      auto* copy = static_cast<uint8_t*>(platform::com::CoTaskMemAlloc(bytes.size()));
      if (!copy) {
        for (ULONG i = 0; i < n; ++i) free_list(items[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      std::memcpy(copy, bytes.data(), bytes.size());
      items[n++] = reinterpret_cast<LPITEMIDLIST>(copy);
      ++next_;
    }
    if (fetched) *fetched = n;
    // S_FALSE means fewer than asked for. With three lists, Next(2) gives two and S_OK, and the
    // following Next(2) gives one and S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = lists_.size() - next_;
    // Held at the end, so next_ never exceeds the size and the subtraction above cannot wrap. With
    // three lists and next_ at 1, Skip(5) sets 3 and returns S_FALSE.
    next_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** out) override {
    if (!out) return E_POINTER;
    HRESULT hr = create_instance(nullptr, IEnumIDList::iid, reinterpret_cast<void**>(out), lists_);
    // The constructor takes only the lists, so the position is copied afterwards. The cast holds
    // because create_instance has just made a ListEnum. From here on the two advance
    // independently.
    if (SUCCEEDED(hr)) static_cast<ListEnum*>(*out)->next_ = next_;
    return hr;
  }

 private:
  // Lets the base's create_instance reach the private constructor.
  friend class platform::com::ComObject<ListEnum, IEnumIDList>;
  explicit ListEnum(std::vector<std::vector<uint8_t>> lists) : lists_(std::move(lists)) {}
  std::vector<std::vector<uint8_t>> lists_;
  size_t next_ = 0;
};

// Keeps no state of its own: answers come from the lists passed in and from the registry at the
// time of the call.
class DesktopFolder final : public platform::com::ComObject<DesktopFolder, IShellFolder, IPersistFolder> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    // IPersist is a base of IPersistFolder, so it is answered with that same pointer.
    return platform::com::qi_lookup({platform::com::qi_entry<IShellFolder>(this),
                                     platform::com::qi_entry<IPersistFolder>(this),
                                     {&IPersist::iid, static_cast<IPersistFolder*>(this)}},
                                    riid, ppv);
  }

  // The desktop has no parsing names of its own.
  HRESULT ParseDisplayName(HWND, IBindCtx*, const WCHAR*, ULONG*, LPITEMIDLIST* pidl, ULONG*) override {
    if (pidl) *pidl = nullptr;
    return E_NOTIMPL;
  }

  HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<std::vector<uint8_t>> lists;
    // Junctions are the only children and count as folders. Without this flag the caller still
    // gets a valid enumerator, just an empty one.
    if (flags & SHCONTF_FOLDERS) {
      // A missing NameSpace key is treated like one without entries.
      for (const std::string& name : reg::store().subkeys(reg::Hive::LocalMachine, kNameSpaceKey).value_or(
               std::vector<std::string>{})) {
        auto clsid = platform::com::parse_guid(name);
        if (!clsid || name.front() != '{') continue;  // not a junction entry
        LPITEMIDLIST item = nullptr;
        if (FAILED(make_junction_item(*clsid, &item))) return E_OUTOFMEMORY;
        const auto* b = bytes_of(item);
        // The two extra bytes are the terminator, so each element is a complete list of one item.
        // kJunctionItemSize must match the cb from make_item, 6 + 16 = 22.
        lists.emplace_back(b, b + kJunctionItemSize + 2);
        free_list(item);
      }
    }
    return ListEnum::create_instance(nullptr, IEnumIDList::iid, reinterpret_cast<void**>(out), std::move(lists));
  }

  HRESULT BindToObject(LPCITEMIDLIST pidl, IBindCtx* bind, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An empty list means the desktop itself, which is not a child to bind to.
    if (item_cb(pidl) == 0) return E_INVALIDARG;
    CLSID clsid{};
    if (auto junction = junction_of(pidl)) {
      clsid = *junction;
    } else if (auto path = file_path_of(pidl)) {
      // A file has no class in its item; the class is looked up by the file's extension.
      HRESULT hr = class_for_file(*path, &clsid);
      if (FAILED(hr)) return hr;
    } else {
      return E_INVALIDARG;
    }
    ComPtr<IUnknown> object;
    HRESULT hr = platform::com::CoCreateInstance(clsid, nullptr, platform::com::CLSCTX_INPROC_SERVER, IUnknown::iid,
                                                 object.put_void());
    if (FAILED(hr)) return hr;
    // The object learns its absolute list: the first item (the desktop's child).
    const uint16_t cb = item_cb(pidl);
    // pidl may go on after its first item, so that item is copied and given a terminator of its
    // own. The copy lives only until this call returns.
    std::vector<uint8_t> first(bytes_of(pidl), bytes_of(pidl) + cb);
    first.push_back(0);
    first.push_back(0);
    auto first_list = reinterpret_cast<LPCITEMIDLIST>(first.data());
    // Initialize has to come before any further use of the object. One made for a file may do
    // without IPersistFolder and then does not learn its list.
    if (auto persist = object.as<IPersistFolder>()) {
      hr = persist->Initialize(first_list);
      if (FAILED(hr)) return hr;
    } else if (junction_of(pidl)) {
      return E_NOINTERFACE;  // a junction must be a folder
    }
    LPCITEMIDLIST rest = next_item(pidl);
    // With no items left, the object itself is what was asked for. Otherwise the rest is relative
    // to it, and it must be a folder to bind further down.
    if (!rest) return object->QueryInterface(riid, ppv);
    auto folder = object.as<IShellFolder>();
    if (!folder) return E_NOINTERFACE;
    return folder->BindToObject(rest, bind, riid, ppv);
  }

  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  // Junctions by name, then files by path, then by bytes; the short in the low 16 bits.
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    if (item_cb(a) == 0 || item_cb(b) == 0) return E_INVALIDARG;
    // The number puts junctions before files and both before unknown items. Unknown items share an
    // empty text, so only their bytes order them.
    auto key = [](LPCITEMIDLIST p) -> std::pair<int, std::string> {
      if (auto j = junction_of(p)) return {0, junction_name(*j)};
      if (auto f = file_path_of(p)) return {1, *f};
      return {2, {}};
    };
    auto ka = key(a), kb = key(b);
    int order = ka.first - kb.first;
    if (order == 0) order = ka.second.compare(kb.second);
    if (order == 0) {
      // Two junctions may have the same name and different CLSIDs; comparing bytes keeps them
      // apart, so 0 means identical items. Only the first item of each list takes part.
      const uint16_t ca = item_cb(a), cbb = item_cb(b);
      order = std::memcmp(a, b, std::min(ca, cbb));
      if (order == 0) order = static_cast<int>(ca) - static_cast<int>(cbb);
    }
    return make_compare_result(order < 0 ? -1 : order > 0 ? 1 : 0);
  }

  HRESULT CreateViewObject(HWND, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT GetAttributesOf(ULONG count, LPCITEMIDLIST* pidls, ULONG* in_out) override {
    if (!in_out || (count && !pidls)) return E_POINTER;
    // Starts with all bits set, and each item clears those it lacks, leaving what all have in
    // common. The result then masks the bits the caller asked about. An unknown item fails the
    // call and leaves in_out as it was.
    ULONG common = ~0u;
    for (ULONG i = 0; i < count; ++i) {
      if (auto j = junction_of(pidls[i]))
        common &= junction_attributes(*j);
      else if (file_path_of(pidls[i]))
        common &= SFGAO_FILESYSTEM | SFGAO_STREAM;
      else
        return E_INVALIDARG;
    }
    *in_out &= common;
    return S_OK;
  }

  // Junctions give their registered icon; nothing else is offered.
  HRESULT GetUIObjectOf(HWND, ULONG count, LPCITEMIDLIST* pidls, REFIID riid, ULONG*, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The interface is tested before the items, so a request for anything but an icon gets
    // E_NOTIMPL whatever is selected.
    if (riid != IExtractIconA::iid) return E_NOTIMPL;
    if (count != 1 || !pidls) return E_INVALIDARG;
    auto junction = junction_of(pidls[0]);
    if (!junction) return E_NOTIMPL;
    return JunctionIcon::create_instance(nullptr, riid, ppv, *junction);
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* name) override {
    if (!name) return E_POINTER;
    // The empty list stands for the desktop, so it has a name here although BindToObject refuses
    // it.
    if (item_cb(pidl) == 0) return set_strret("Desktop", name);
    if (auto j = junction_of(pidl))
      return set_strret((flags & SHGDN_FORPARSING) ? "::" + platform::com::guid_to_string(*j) : junction_name(*j),
                        name);
    // SHGDN_INFOLDER wins over the other flags for a file: "/a/b.txt" is shown as "b.txt" with it
    // and as the full path without it.
    if (auto f = file_path_of(pidl)) return set_strret((flags & SHGDN_INFOLDER) ? base_name(*f) : *f, name);
    return E_INVALIDARG;
  }

  HRESULT SetNameOf(HWND, LPCITEMIDLIST, const WCHAR*, DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  // ---- IPersist / IPersistFolder: the desktop is the root; its list is always empty.
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = platform::com::make_guid("00021400-0000-0000-C000-000000000046");
    return S_OK;
  }
  // The root has nothing above it, so a list with an item in it is refused.
  HRESULT Initialize(LPCITEMIDLIST pidl) override { return item_cb(pidl) == 0 ? S_OK : E_INVALIDARG; }

 private:
  friend class platform::com::ComObject<DesktopFolder, IShellFolder, IPersistFolder>;
  DesktopFolder() = default;
};

}  // namespace

// A null second list adds no items, which makes this a plain copy.
LPITEMIDLIST clone_list(LPCITEMIDLIST pidl) { return combine_lists(pidl, nullptr); }

LPITEMIDLIST combine_lists(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  const size_t a = idlist_size(first), b = idlist_size(second);
  // idlist_size counts the terminator, so each body is two bytes shorter, and one new terminator
  // is written. Two lists of one junction each take 22 + 22 + 2 = 46 bytes. Two empty ones give an
  // empty list, so null means only that memory ran out.
  const size_t body_a = a ? a - 2 : 0, body_b = b ? b - 2 : 0;
  auto* p = static_cast<uint8_t*>(platform::com::CoTaskMemAlloc(body_a + body_b + 2));
  if (!p) return nullptr;
  if (body_a) std::memcpy(p, first, body_a);
  if (body_b) std::memcpy(p + body_a, second, body_b);
  p[body_a + body_b] = p[body_a + body_b + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(p);
}

// The result points into pidl: it must not be freed, and it is valid only as long as pidl is.
LPCITEMIDLIST last_item(LPCITEMIDLIST pidl) {
  if (item_cb(pidl) == 0) return nullptr;
  LPCITEMIDLIST last = pidl;
  for (LPCITEMIDLIST p = next_item(pidl); p; p = next_item(p)) last = p;
  return last;
}

LPITEMIDLIST parent_list(LPCITEMIDLIST pidl) {
  LPCITEMIDLIST last = last_item(pidl);
  // The distance to the last item is the length of all items before it. A list of one item, like
  // an empty one, therefore has the empty list as parent.
  const size_t body = last ? static_cast<size_t>(bytes_of(last) - bytes_of(pidl)) : 0;
  auto* p = static_cast<uint8_t*>(platform::com::CoTaskMemAlloc(body + 2));
  if (!p) return nullptr;
  if (body) std::memcpy(p, pidl, body);
  p[body] = p[body + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(p);
}

// Compares whole lists byte by byte, unlike CompareIDs, which looks at the first items and orders
// them by name.
bool lists_equal(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  const size_t sa = idlist_size(a), sb = idlist_size(b);
  return sa == sb && (sa == 0 || std::memcmp(a, b, sa) == 0);
}

void free_list(LPITEMIDLIST pidl) { platform::com::CoTaskMemFree(pidl); }

HRESULT make_junction_item(const CLSID& clsid, LPITEMIDLIST* out) {
  if (!out) return E_POINTER;
  static_assert(sizeof(CLSID) == 16);
  *out = make_item(kJunctionTag, &clsid, sizeof clsid);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::optional<CLSID> junction_of(LPCITEMIDLIST pidl) {
  // The exact size is required, so an item with the junction tag but a longer or shorter payload
  // is not read as a CLSID.
  if (item_cb(pidl) != kJunctionItemSize || !has_tag(pidl, kJunctionTag)) return std::nullopt;
  CLSID clsid;
  // Copied out because a CLSID at offset 6 of a list need not be aligned.
  std::memcpy(&clsid, bytes_of(pidl) + 6, sizeof clsid);
  return clsid;
}

HRESULT make_file_item(const std::string& path, LPITEMIDLIST* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The path must be absolute and leave room for its NUL within MAX_PATH. A NUL inside it would
  // make an item that file_path_of refuses.
  if (path.empty() || path.front() != '/' || path.size() >= MAX_PATH || path.find('\0') != std::string::npos)
    return E_INVALIDARG;
  *out = make_item(kFileTag, path.c_str(), path.size() + 1);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::optional<std::string> file_path_of(LPCITEMIDLIST pidl) {
  const uint16_t cb = item_cb(pidl);
  // The smallest file item is the six header bytes, a "/" and the NUL.
  if (cb < 8 || !has_tag(pidl, kFileTag)) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(bytes_of(pidl) + 6);
  const size_t room = cb - 6u;
  const void* nul = std::memchr(text, '\0', room);
  // The first NUL must be the very last byte, which rules out both a missing one and one inside
  // the path. For "/a", cb is 9, room is 3 and the NUL sits at index 2, so two characters are
  // returned.
  if (!nul || static_cast<const char*>(nul) != text + room - 1 || text[0] != '/') return std::nullopt;
  return std::string(text, room - 1);
}

bool SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* path) {
  if (!path) return false;
  // Cleared first, so a failed call leaves an empty string. The buffer must hold MAX_PATH bytes.
  path[0] = '\0';
  auto file = file_path_of(pidl);
  // Only a list of exactly one file item has a path; with further items after it the answer is
  // false.
  if (!file || next_item(pidl) || file->size() >= MAX_PATH) return false;
  std::memcpy(path, file->c_str(), file->size() + 1);
  return true;
}

HRESULT class_for_file(const std::string& path, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  const std::string name = base_name(path);
  const size_t dot = name.find_last_of('.');
  // ".profile" and "name." count as having no extension, while "a.tar.gz" is looked up as ".gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return platform::com::REGDB_E_CLASSNOTREG;
  // Two steps: the default value of the extension's key names a second key, and the CLSID below
  // that one gives the class. A gap at either step is reported as an unregistered class, with
  // *clsid left unset.
  auto prog_id = reg::get_string(reg::Hive::ClassesRoot, name.substr(dot), "");
  if (!prog_id || prog_id->empty()) return platform::com::REGDB_E_CLASSNOTREG;
  auto text = reg::get_string(reg::Hive::ClassesRoot, *prog_id + "\\CLSID", "");
  auto parsed = text ? platform::com::parse_guid(*text) : std::nullopt;
  if (!parsed) return platform::com::REGDB_E_CLASSNOTREG;
  *clsid = *parsed;
  return S_OK;
}

// The caller receives a reference and has to release it.
HRESULT create_desktop_folder(IShellFolder** out) {
  if (!out) return E_POINTER;
  return DesktopFolder::create_instance(nullptr, IShellFolder::iid, reinterpret_cast<void**>(out));
}

}  // namespace platform::shell
