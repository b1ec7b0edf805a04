/*
 * Translates drags between platform data objects and the MIME types and file lists of the
 * desktop's own drag protocol. Going out, outside_offer lists what a data object can give and
 * reads the bytes only when a program asks; files that are merely described are then written to
 * disk and sent as addresses. Coming in, outside_data packs the dragged files and formats into a
 * BlockData object, which OutsideDrops hands to the drop target under the pointer. OutsideDrops
 * keeps the target, data object and place between calls, so each target gets its enter before any
 * over or drop.
 */
#include "outside_drag.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "ferovan/data_transfer.h"
#include "frvtools/efs.h"
#include "frvtools/record_text.h"
#include "platform/paths.h"
#include "platform/shell/constants.h"
#include "platform/shell/drag_drop.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "ui/host.h"
#include "zltbrowser/texts.h"

namespace zlt {

namespace com = platform::com;
namespace shell = platform::shell;
using com::HRESULT;

namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kDescriptorName = "FileGroupDescriptor";
constexpr const char* kContentsName = "FileContents";
constexpr uint32_t kDirectoryAttribute = 0x10;

// An index of -1 asks for the whole content; only the per-file contents streams are asked for with
// a real index.
shell::FORMATETC format_of(shell::CLIPFORMAT format, com::DWORD tymed = shell::TYMED_HGLOBAL, int32_t index = -1) {
  shell::FORMATETC f;
  f.cfFormat = format;
  f.tymed = tymed;
  f.lindex = index;
  return f;
}

// The bytes of `format` in a memory block of `data`; nothing when it does not give one.
std::optional<std::string> block_of(shell::IDataObject* data, shell::CLIPFORMAT format) {
  shell::FORMATETC f = format_of(format);
  shell::STGMEDIUM medium;
  // After a successful GetData the medium belongs to this function, so every path from here on
  // must reach ReleaseStgMedium.
  if (com::FAILED(data->GetData(&f, &medium))) return std::nullopt;
  std::optional<std::string> bytes;
  if (medium.tymed == shell::TYMED_HGLOBAL && medium.hGlobal) {
    if (const void* at = shell::GlobalLock(medium.hGlobal)) {
      // The bytes are copied while the block is locked, since the pointer means nothing after the
      // unlock. A block that cannot be locked gives nothing, which callers can tell from an empty
      // string.
      bytes.emplace(static_cast<const char*>(at), shell::GlobalSize(medium.hGlobal));
      shell::GlobalUnlock(medium.hGlobal);
    }
  }
  shell::ReleaseStgMedium(&medium);
  return bytes;
}

// The formats `data` offers: its own list, or where it keeps none, the ones this program knows.
std::vector<shell::FORMATETC> offered_formats(shell::IDataObject* data) {
  std::vector<shell::FORMATETC> formats;
  com::ComPtr<shell::IEnumFORMATETC> list;
  if (com::SUCCEEDED(data->EnumFormatEtc(shell::DATADIR_GET, list.put())) && list) {
    shell::FORMATETC f;
    com::ULONG got = 0;
    while (list->Next(1, &f, &got) == com::S_OK && got == 1) formats.push_back(f);
    // A list the object does keep is final, even when it is empty; the known formats are asked for
    // only when no enumerator came back.
    return formats;
  }
  for (shell::CLIPFORMAT known : {shell::CF_HDROP, shell::RegisterClipboardFormat(kDescriptorName),
                                  shell::RegisterClipboardFormat(Ferovan::kSystemGroupDataFormat)}) {
    shell::FORMATETC f = format_of(known);
    if (data->QueryGetData(&f) == com::S_OK) formats.push_back(f);
  }
  return formats;
}

// Compares without regard to case, as registered format names do. The length is compared first, so
// a longer name that merely starts with `b` does not match.
bool same_name(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// The name a drag's MIME type gives back for one of the program's own formats.
std::string format_name_of_type(const std::string& type) {
  // The type of an empty name is taken as the bare prefix; a type that does not start with it is
  // not one of the program's own and gives an empty name.
  const std::string prefix = platform::qtui::own_format_type("");
  if (type.compare(0, prefix.size(), prefix) != 0) return {};
  std::string name;
  for (size_t i = prefix.size(); i < type.size(); ++i) {
    if (type[i] != '.') {
      name += type[i];
      continue;
    }
    // A dot starts an escape of two hex digits: "a.20b" becomes "a b". Both digits must lie inside
    // the string, so a type that ends in "." or ".2" gives an empty name.
    if (i + 2 >= type.size()) return {};
    name += static_cast<char>(std::stoi(type.substr(i + 1, 2), nullptr, 16));
    // Steps over the two digits; the loop's own increment steps over the dot.
    i += 2;
  }
  return name;
}

// "file://" and the path with every byte that is not left as it is in an address written %XX.
std::string file_address(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first: a space, 0x20, becomes "%20". `c` is unsigned, so bytes
      // from 0x80 up shift to an index of 8 to 15 and not to a negative one.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Every address ends in CR LF, the last one too, as the text/uri-list format wants; no paths give
// an empty string.
std::string uri_list(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += file_address(p) + "\r\n";
  return out;
}

// The parts of a described file's name, as a path below the folder it is written into; nothing
// for a name that is empty or would lead outside it.
std::optional<std::vector<std::string>> name_parts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  // Runs one step past the end, so the last part is closed by the same code as those before a
  // separator. "docs\a.txt" gives {"docs", "a.txt"}.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') {
      part += name[i];
      continue;
    }
    // Also catches the empty name, where the step past the end is already i == 0.
    if (part.empty() && i == 0) return std::nullopt;  // an absolute name
    if (part == "." || part == "..") return std::nullopt;
    // Doubled or trailing separators leave an empty part, which is dropped: "a//b/" gives {"a",
    // "b"}.
    if (!part.empty()) parts.push_back(std::move(part));
    part.clear();
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// Copies what `stream` holds into a new file `path` (0600); false on any failure.
bool write_stream(com::IStream* stream, const std::string& path) {
  // O_EXCL makes the open fail when anything already has this name, a symbolic link included, so
  // no existing file is overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    com::ULONG got = 0;
    const HRESULT hr = stream->Read(buffer.data(), static_cast<com::ULONG>(buffer.size()), &got);
    if (com::FAILED(hr)) {
      ok = false;
      break;
    }
    // A write may take fewer bytes than offered; `at` moves on by what was taken and the rest is
    // offered again. An interrupted write is repeated from the same place.
    for (com::ULONG at = 0; at < got;) {
      const ssize_t put = ::write(fd, buffer.data() + at, got - at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      at += static_cast<com::ULONG>(put);
    }
    // The break above leaves only the inner loop, so `ok` is tested here too. S_FALSE marks a
    // short last read, whose bytes have been written by now.
    if (!ok || got == 0 || hr == com::S_FALSE) break;
  }
  // Closing can report a write error that came late, so its result counts as well.
  if (::close(fd) != 0) ok = false;
  return ok;
}

// A data object of memory blocks, one per format, each answered as a new copy.
class BlockData final : public com::ComObject<BlockData, shell::IDataObject> {
 public:
  explicit BlockData(std::vector<std::pair<shell::CLIPFORMAT, std::string>> blocks) : blocks_(std::move(blocks)) {}
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IDataObject>(this)}, riid, ppv);
  }
  HRESULT GetData(shell::FORMATETC* f, shell::STGMEDIUM* m) override {
    if (!m) return com::E_INVALIDARG;
    const std::string* bytes = find(f);
    if (!bytes) return f ? shell::DV_E_FORMATETC : com::E_INVALIDARG;
    m->hGlobal = shell::GlobalAlloc(shell::GMEM_MOVEABLE, bytes->size());
    void* at = shell::GlobalLock(m->hGlobal);
    // One test after the lock covers both a failed allocation and a failed lock, and `m` is left
    // without a handle.
    if (!at) {
      shell::GlobalFree(m->hGlobal);
      m->hGlobal = nullptr;
      return com::E_OUTOFMEMORY;
    }
    if (!bytes->empty()) std::memcpy(at, bytes->data(), bytes->size());
    shell::GlobalUnlock(m->hGlobal);
    m->tymed = shell::TYMED_HGLOBAL;
    // With no release object named, the block belongs to the caller, who frees it through
    // ReleaseStgMedium.
    m->pUnkForRelease = nullptr;
    return com::S_OK;
  }
  HRESULT GetDataHere(shell::FORMATETC*, shell::STGMEDIUM*) override { return com::E_NOTIMPL; }
  HRESULT QueryGetData(shell::FORMATETC* f) override {
    if (!f) return com::E_INVALIDARG;
    return find(f) ? com::S_OK : shell::DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(shell::FORMATETC*, shell::FORMATETC*) override { return com::E_NOTIMPL; }
  HRESULT SetData(shell::FORMATETC*, shell::STGMEDIUM*, com::BOOL) override { return com::E_NOTIMPL; }
  HRESULT EnumFormatEtc(com::DWORD direction, shell::IEnumFORMATETC** out) override {
    if (direction != shell::DATADIR_GET) return com::E_NOTIMPL;
    std::vector<shell::FORMATETC> formats;
    for (const auto& [format, bytes] : blocks_) formats.push_back(format_of(format));
    return Ferovan::CreateFormatEnumerator(std::move(formats), out);
  }
  HRESULT DAdvise(shell::FORMATETC*, com::DWORD, shell::IAdviseSink*, com::DWORD*) override {
    return shell::OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT DUnadvise(com::DWORD) override { return shell::OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(shell::IEnumSTATDATA**) override { return shell::OLE_E_ADVISENOTSUPPORTED; }

 private:
  const std::string* find(const shell::FORMATETC* f) const {
    // `tymed` is a set of bits, so a caller that accepts several media matches as long as a memory
    // block is among them.
    if (!f || !(f->tymed & shell::TYMED_HGLOBAL)) return nullptr;
    for (const auto& [format, bytes] : blocks_)
      if (format == f->cfFormat) return &bytes;
    return nullptr;
  }
  std::vector<std::pair<shell::CLIPFORMAT, std::string>> blocks_;
};

}  // namespace

std::vector<std::string> write_described_files(shell::IDataObject* data, const std::string& dir) {
  const shell::CLIPFORMAT descriptor = shell::RegisterClipboardFormat(kDescriptorName);
  const shell::CLIPFORMAT contents = shell::RegisterClipboardFormat(kContentsName);
  std::optional<std::string> list = block_of(data, descriptor);
  // The block starts with a 4-byte count, followed by that many FILEDESCRIPTORA records without a
  // gap.
  if (!list || list->size() < 4) return {};
  uint32_t count = 0;
  std::memcpy(&count, list->data(), 4);
  // The count comes from the other side, so it is checked against the records that fit. Dividing
  // the size, instead of multiplying the count, cannot overflow.
  if ((list->size() - 4) / sizeof(FILEDESCRIPTORA) < count) return {};
  if (!platform::make_directories(dir) || ::chmod(dir.c_str(), 0700) != 0) return {};
  std::vector<std::string> written, top;
  auto undo = [&] {
    // Goes backwards, so what lies in a folder is removed before the folder. Only paths made by
    // this call are in `written`; `dir` itself stays.
    for (auto it = written.rbegin(); it != written.rend(); ++it) platform::remove_tree(*it);
    return std::vector<std::string>{};
  };
  for (uint32_t i = 0; i < count; ++i) {
    FILEDESCRIPTORA file;
    // Records follow the 4-byte count and need not be aligned, so each is copied out before its
    // fields are read.
    std::memcpy(&file, list->data() + 4 + i * sizeof(file), sizeof(file));
    std::optional<std::vector<std::string>> parts = name_parts(frvtools::record_text(file.cFileName));
    if (!parts) return undo();
    std::string path = dir;
    for (const std::string& part : *parts) path += "/" + part;
    const std::string first = dir + "/" + parts->front();
    const bool folder = (file.dwFlags & FD_ATTRIBUTES) && (file.dwFileAttributes & kDirectoryAttribute);
    // The folders a name lies in are made as they come, whether or not the list names them.
    std::string at = dir;
    // For a file the last part is left out, for a folder it is included: "a\b" as a file makes
    // only "a", as a folder "a" and then "a/b".
    for (size_t p = 0; p + (folder ? 0 : 1) < parts->size(); ++p) {
      at += "/" + (*parts)[p];
      struct stat st;
      // lstat does not follow links, so a symbolic link in the path is not taken for a folder and
      // ends the whole write.
      if (::lstat(at.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return undo();
        continue;
      }
      if (::mkdir(at.c_str(), 0700) != 0) return undo();
      written.push_back(at);
    }
    if (!folder) {
      // The index ties a stream to its record: record 2 of the list is answered by contents index
      // 2.
      shell::FORMATETC f = format_of(contents, shell::TYMED_ISTREAM, static_cast<int32_t>(i));
      shell::STGMEDIUM medium;
      if (com::FAILED(data->GetData(&f, &medium))) return undo();
      const bool ok = medium.tymed == shell::TYMED_ISTREAM && medium.pstm && write_stream(medium.pstm, path);
      shell::ReleaseStgMedium(&medium);
      // Noted before `ok` is looked at, so that undo also removes a file that was only partly
      // written.
      written.push_back(path);
      if (!ok) return undo();
    }
    // Several records can share a first part: "a\x" and "a\y" give the one entry `dir`/a.
    if (std::find(top.begin(), top.end(), first) == top.end()) top.push_back(first);
  }
  return top;
}

platform::qtui::DragOffer outside_offer(shell::IDataObject* data, std::function<std::string()> spool) {
  platform::qtui::DragOffer offer;
  // Without a data object the offer has no types and no `bytes` function.
  if (!data) return offer;
  bool files = false, described = false, contents = false;
  std::vector<std::pair<std::string, shell::CLIPFORMAT>> own;
  for (const shell::FORMATETC& f : offered_formats(data)) {
    if (f.cfFormat == shell::CF_HDROP && (f.tymed & shell::TYMED_HGLOBAL)) {
      files = true;
      continue;
    }
    const std::string name = shell::ClipboardFormatName(f.cfFormat);
    if (same_name(name, kDescriptorName)) {
      described = true;
    } else if (same_name(name, kContentsName)) {
      contents = true;
    } else if (!name.empty() && (f.tymed & shell::TYMED_HGLOBAL)) {
      std::string type = platform::qtui::own_format_type(name);
      own.emplace_back(std::move(type), f.cfFormat);
    }
  }
  // Files only described, without their contents, are nothing another program could take.
  if (files || (described && contents)) offer.types.push_back(kUriList);
  for (const auto& [type, format] : own) offer.types.push_back(type);
  // attach takes over a reference without adding one, so it is added here first. The copy captured
  // below keeps the object alive as long as the offer's function exists.
  data->AddRef();
  com::ComPtr<shell::IDataObject> held = com::ComPtr<shell::IDataObject>::attach(data);
  offer.bytes = [held, files, own, spool](const std::string& type) -> std::string {
    if (type == kUriList) {
      // A real file list wins over described files, so nothing is written to disk when both are
      // offered.
      if (files) {
        std::optional<std::string> block = block_of(held.get(), shell::CF_HDROP);
        std::optional<std::vector<std::string>> paths =
            block ? shell::ReadHdropBytes(block->data(), block->size()) : std::nullopt;
        return paths ? uri_list(*paths) : std::string();
      }
      // Each drop gets its own folder: a second drop of the same rows never meets the first's files.
      static unsigned drops = 0;
      // The spool folder is asked for only here. An empty answer gives empty bytes, and nothing is
      // written.
      const std::string folder = spool();
      if (folder.empty()) return {};
      return uri_list(write_described_files(held.get(), folder + "/drop-" + std::to_string(++drops)));
    }
    for (const auto& [own_type, format] : own)
      if (own_type == type) return block_of(held.get(), format).value_or(std::string());
    return {};
  };
  return offer;
}

com::ComPtr<shell::IDataObject> outside_data(const platform::qtui::OutsideDrag& drag) {
  std::vector<std::pair<shell::CLIPFORMAT, std::string>> blocks;
  if (!drag.files.empty()) {
    // When no block can be built from the files, CF_HDROP is left out and the other formats are
    // still offered.
    if (std::optional<std::vector<uint8_t>> hdrop = shell::BuildHdropBytes(drag.files))
      blocks.emplace_back(shell::CF_HDROP, std::string(hdrop->begin(), hdrop->end()));
  }
  for (const auto& [type, bytes] : drag.formats) {
    const std::string name = format_name_of_type(type);
    // Types that are not the program's own decode to an empty name and are skipped.
    if (!name.empty()) blocks.emplace_back(shell::RegisterClipboardFormat(name), bytes);
  }
  com::ComPtr<shell::IDataObject> data;
  BlockData::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::move(blocks));
  return data;
}

unsigned OutsideDrops::operator()(const platform::qtui::OutsideDrag& drag) {
  using Stage = platform::qtui::OutsideDrag::Stage;
  // The drop target calls read `effect` as what the source allows and overwrite it with what they
  // choose.
  com::DWORD effect = drag.allowed;
  if (drag.stage == Stage::Leave) {
    if (target_) target_->DragLeave();
    target_.reset();
    data_.reset();
    place_ = {};
    return 0;
  }
  const Place place{drag.view, drag.row, drag.tree_row};
  // Also taken for an over or a drop at a new place, or while no target is held; the new target is
  // then entered first and the call goes on below with the real stage.
  if (drag.stage == Stage::Enter || !target_ || place != place_) {
    if (target_) target_->DragLeave();
    target_ = target_at_(drag);
    place_ = place;
    // The data object is built once per drag and reused as the pointer moves from place to place.
    if (drag.stage == Stage::Enter || !data_) data_ = outside_data(drag);
    if (!target_ || !data_) {
      target_.reset();
      return 0;
    }
    if (com::FAILED(target_->DragEnter(data_.get(), drag.keys, shell::POINTL{}, &effect))) effect = 0;
    if (drag.stage == Stage::Enter) return effect & drag.allowed;
    // DragEnter has replaced `effect` with its own choice, so the full allowance is put back for
    // the over or drop that follows.
    effect = drag.allowed;
  }
  if (drag.stage == Stage::Over) {
    if (com::FAILED(target_->DragOver(drag.keys, shell::POINTL{}, &effect))) effect = 0;
    // Masked, so a target cannot answer with an effect the source did not allow.
    return effect & drag.allowed;
  }
  // The drop: the target keeps what it was given until it ends.
  com::ComPtr<shell::IDropTarget> target = std::move(target_);
  // The members are emptied before the target or a message box runs, so a call that arrives
  // meanwhile starts from a clean state.
  com::ComPtr<shell::IDataObject> data = std::move(data_);
  target_.reset();
  data_.reset();
  place_ = {};
  // A file gone or unreadable since the drag began is refused whole, with a box that names it,
  // before the target stores anything.
  for (const std::string& file : drag.files) {
    struct stat st;
    const bool there = ::stat(file.c_str(), &st) == 0;
    // A folder needs search permission as well as read permission, because its contents must be
    // reached.
    if (there && ::access(file.c_str(), S_ISDIR(st.st_mode) ? R_OK | X_OK : R_OK) == 0) continue;
    // The target was entered and will get no Drop, so it is told that the drag has left.
    target->DragLeave();
    platform::ui::message_box(drag.view, host_text(there ? HostText::DropFileUnreadable : HostText::DropFileGone, {file}),
                              "zltbrowser", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    return 0;
  }
  if (com::FAILED(target->Drop(data.get(), drag.keys, shell::POINTL{}, &effect))) effect = 0;
  return effect & drag.allowed;
}

}  // namespace zlt
