/*
 * Lists the names in one directory of the telvo server that contain ".726" after their first
 * character, reading them batch by batch through a server-side search; a path the server does not
 * confirm gives an empty list.
 */
#include "ferovan/audio_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ferovan/search.h"
#include "frvtools/efs.h"
#include "frvtools/service_session.h"

using namespace telvo;

std::vector<std::string> FrvListG726Files(const std::string& directory) {
  vs_path_t path{};
  // Input as long as the field or longer fills it without a terminator, hence the bounded strnlen
  // when it is read back.
  std::memcpy(path.path, directory.data(), std::min(directory.size(), sizeof path.path));
  if (directory.size() == 2 && std::isalpha(static_cast<unsigned char>(directory[0])) && directory[1] == ':')
    FrvEfsAppendSlash(&path);
  const std::string text(path.path, strnlen(path.path, sizeof path.path));
  std::vector<std::string> names;
  frvtools::TelvoSession session;
  ITelvo* server = session.telvo();
  if (server->fsitem_exists(text.c_str()) != platform::com::S_OK) return names;
  Ferovan::SearchRange<vs_fsitemsearchinfo_t> search(
      [&](vs_cookie_t** out) { return server->fsitemsearch_begin(text.c_str(), out); },
      [server](vs_cookie_t* cursor, vs_fsitemsearchinfo_t** out) { return server->fsitemsearch_next(cursor, 4, out); },
      [server](vs_cookie_t* cursor) { return server->fsitemsearch_end(cursor); });
  for (auto batch : search)
    for (const vs_fsiteminfo_t& item : batch) {
      const char* name = reinterpret_cast<const char*>(item.name);
      const std::string file(name, strnlen(name, sizeof item.name));
      // The search starts at index 1: "a.726" and "a.726.bak" match, a bare ".726" does not.
      if (file.find(".726", 1) != std::string::npos) names.push_back(file);
    }
  frvtools::check_call(search.finish());
  return names;
}
