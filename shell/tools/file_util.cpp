// Helpers shared by the archive and transfer code: error words, name confinement, error
// information and the temporary folder.
#include "file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace com = platform::com;

namespace frvtools::files {

com::HRESULT hresult_from_errno(int err) {
  uint32_t win32 = 0;
  switch (err) {
    case ENOENT: win32 = 2; break;          // ERROR_FILE_NOT_FOUND
    case ENOTDIR: win32 = 3; break;         // ERROR_PATH_NOT_FOUND
    case EMFILE: case ENFILE: win32 = 4; break;
    case EACCES: case EPERM: case EROFS: win32 = 5; break;  // ERROR_ACCESS_DENIED
    case ENOMEM: win32 = 8; break;
    case EBUSY: win32 = 32; break;          // ERROR_SHARING_VIOLATION
    case ENOSPC: win32 = 112; break;        // ERROR_DISK_FULL
    case ENAMETOOLONG: win32 = 206; break;  // ERROR_FILENAME_EXCED_RANGE
    case ENOTEMPTY: win32 = 145; break;     // ERROR_DIR_NOT_EMPTY
    case EEXIST: win32 = 183; break;        // ERROR_ALREADY_EXISTS
    case EINVAL: return com::E_INVALIDARG;
    default: return com::E_FAIL;
  }
  return com::make_hresult(0x80070000u | win32);
}


bool copy_out(std::string_view text, char* buffer, size_t size) {
  if (!buffer || text.size() + 1 > size) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

com::HRESULT set_error(com::HRESULT hr, const std::string& description) {
  com::ICreateErrorInfo* create = nullptr;
  if (com::SUCCEEDED(com::CreateErrorInfo(&create)) && create) {
    std::u16string wide = com::utf8_to_utf16(description);
    create->SetDescription(wide.c_str());
    create->SetSource(u"frvtools");
    com::IErrorInfo* info = nullptr;
    if (com::SUCCEEDED(create->QueryInterface(com::IErrorInfo::iid, reinterpret_cast<void**>(&info))) && info) {
      com::SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return hr;
}

void raise_error(com::HRESULT hr, const std::string& description) {
  set_error(hr, description);
  throw com::ComError(hr);
}

std::string take_error_description() {
  com::IErrorInfo* info = nullptr;
  if (com::GetErrorInfo(0, &info) != com::S_OK || !info) return {};
  std::u16string text;
  info->GetDescription(&text);
  info->Release();
  return com::utf16_to_utf8(text);
}

namespace {
bool usable_folder(const char* path) {
  struct stat st{};
  return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK) == 0;
}
}  // namespace

std::string temp_folder() {
  const char* env = std::getenv("TMPDIR");
  if (usable_folder(env)) return env;
  if (usable_folder("/tmp")) return "/tmp";
  return {};
}

}  // namespace frvtools::files

namespace frvtools {

bool is_confined_name(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  bool any = false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") any = true;
    start = end + 1;
  }
  return any;
}

}  // namespace frvtools
