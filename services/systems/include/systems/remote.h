// The systems of the two remote-management services: importing their lists into the catalogue
// groups, the Kelmora connection parameters, opening and closing QRV connections (with the
// progress window and the wait on the host's clock), the port list of a QRV connection and the
// SSH tunnel to it. Every operation takes the catalogue lock for its whole run; failures are
// thrown as CatalogueError (with the description for the user) or ComError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "systems/catalogue.h"

namespace systems::remote_service {

struct QrvSettings {
  bool enabled = false;
  bool tunnel = true;
  std::string url;
};

// Read once per process from the user's QRV key.
const QrvSettings& ReadQrvSettings();
// The Kelmora endpoint setting, read once per process ("" when absent).
const std::string& ReadKelmoraUrl();
// The dotted IPv4 address of the QRV server (looked up once per process).
std::string GetQrvServerAddress();

void ImportKelmoraSystems();
void ImportQrvSystems();
GUID FindOrAddKelmoraGroup(int32_t group);
GUID FindOrAddQrvGroup(int32_t group, int32_t level);

// Fills the connection type and address of a Kelmora system on first use; `info.id` names it.
void GetKelmoraConnectionParams(SYSTEMINFO& info, std::string& user, std::string& password);

bool IsQrvConnectionOpen(const GUID& id);
// Opens (or reuses) the system's QRV connection; `info.id` names it, the whole record comes back.
bool OpenQrvConnection(SYSTEMINFO& info, bool take_over);
void CloseQrvConnection(const GUID& id);

uint32_t GetSystemPort(const GUID& id, port_t kind);
void SetSystemPort(const GUID& id, port_t kind, uint32_t number);

// A TCP port of 127.0.0.1 free at this moment.
uint16_t GetFreeLocalPort();

struct Tunnel {
  int pid = 0;
  int messages_fd = -1;  // the SSH client's standard error, kept in an unlinked file
};
// Starts the SSH client that forwards a free local port to each of `ports` (replaced by the
// local ports) at the QRV connection-manager host; the password reaches the client only through
// the askpass helper.
Tunnel StartSshTunnel(const std::string& host, int32_t ssh_port, int32_t connection, const std::string& password,
                      std::vector<int32_t>& ports);
// Ends the record's SSH client (if any): up to one second to end, then it is terminated.
void StopTunnel(SystemRecord& record);

}  // namespace systems::remote_service

namespace systems::testing {
// Forgets the cached QRV and Kelmora settings and the server address.
void ResetRemoteSettings();
// The askpass helper the tunnel names (default: "frvaskpass" beside the running module).
void SetAskpassProgram(std::string path);
}  // namespace systems::testing
