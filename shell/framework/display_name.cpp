// Display names of folder items.
#include "ferovan/display_name.h"

#include <cstring>

#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"

namespace Ferovan {

namespace com = platform::com;
namespace shell = platform::shell;

std::string ParentGivenName(shell::LPCITEMIDLIST folder, com::DWORD flags) {
  com::ComPtr<shell::IShellFolder> parent;
  shell::LPCITEMIDLIST last = nullptr;
  if (com::FAILED(FrvSHBindToParent(folder, shell::IShellFolder::iid, parent.put_void(), &last)) || !parent)
    return {};
  shell::STRRET name;
  if (com::FAILED(parent->GetDisplayNameOf(last, flags, &name))) return {};
  char buffer[shell::MAX_PATH] = {};
  if (com::FAILED(shell::StrRetToBufA(&name, last, buffer, sizeof buffer))) return {};
  return buffer;
}

std::string ItemDisplayText(shell::LPCITEMIDLIST folder, com::DWORD flags, const std::string& item_name) {
  if (flags & shell::SHGDN_INFOLDER) return item_name;
  return ParentGivenName(folder, flags) + "\\" + item_name;
}

com::HRESULT WideStrRet(const std::string& text, shell::STRRET* out) {
  const std::u16string wide = com::utf8_to_utf16(text);
  const size_t bytes = (wide.size() + 1) * sizeof(com::WCHAR);
  void* block = com::CoTaskMemAlloc(bytes);
  if (!block) {
    FrvReportOutOfMemoryEvent(bytes);
    return com::E_OUTOFMEMORY;
  }
  std::memcpy(block, wide.c_str(), bytes);
  out->uType = shell::STRRET_WSTR;
  out->pOleStr = static_cast<com::WCHAR*>(block);
  return com::S_OK;
}

}  // namespace Ferovan
