// The VPN destination file: an XML document in the program's namespace whose element vpn:vpn
// holds one vpn:ziel per destination with the children vpn:id, vpn:wahl, vpn:name, vpn:belegung,
// vpn:rnr and vpn:dw1. Read without network access and without entities; the texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frvtunnels {

// The VPN namespace of the file.
inline constexpr const char* kVpnNamespace = "http://www.halbrick.de/zlt/vpn/";

struct VpnFileEntry {
  std::string id, wahl, name, belegung, rnr, dw1;
};

struct VpnFileRead {
  bool ok = false;
  std::string error;  // why the file was refused
  std::vector<VpnFileEntry> entries;
};

// Reads the whole file; a document that is not well formed, declares a document type (and with
// it entities), or lacks zlt:zlt/vpn:vpn is refused. Children are taken by element name, so
// comments and blanks between them change nothing; a missing child gives an empty text.
VpnFileRead ReadVpnFile(std::string_view bytes);

}  // namespace frvtunnels
