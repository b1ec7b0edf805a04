// uishot --module frvsystems --fixture catalogue: the login dialogs of the store on a catalogue of
// their own (scratch_catalogue.h) with one customer's system. The progress window "connecting" is
// the one of opening a QRV connection, against a QRV server of the fixture's own that opens the
// connection at the first poll. The system and group sheets are drawn with the root module's
// pictures (shell/root, uishot --module frvtop --fixture catalogue).
#include "peers/soap_peer.h"
#include "remote/qrv.h"
#include "scratch_catalogue.h"
#include "systems/connect.h"
#include "systems/remote.h"
#include "uishot_modules.h"

namespace {

using namespace systems;
using platform::com::ComPtr;
using systems_uishot::Catalogue;

// A QRV server on 127.0.0.1 that makes connection 55 and reports it open at once.
class QrvServer {
 public:
  QrvServer()
      : peer_([](const peers::SoapPeer::Request& r) -> peers::SoapPeer::Answer {
          const auto answer = [&](const std::string& inner) {
            return peers::SoapPeer::Answer{
                200, peers::SoapPeer::envelope("<" + r.operation + "Response xmlns=\"" + remote::qrv::ns("/2010/01/qrv") +
                                               "\">" + inner + "</" + r.operation + "Response>")};
          };
          if (r.operation == "FindOpenConnection") return answer("<FindOpenConnectionResult>false</FindOpenConnectionResult>");
          if (r.operation == "CreateConnection") return answer("<CreateConnectionResult>55</CreateConnectionResult>");
          if (r.operation == "IsOpenConnection") return answer("<IsOpenConnectionResult>true</IsOpenConnectionResult>");
          if (r.operation == "CloseConnection") return answer("");
          return peers::SoapPeer::fault("unexpected " + r.operation);
        }) {}
  // Makes the catalogue use this server (plain HTTP, no tunnel).
  void use() {
    namespace reg = platform::registry;
    const std::string key = reg::join(reg::kRoot, "QRV");
    reg::store().set_value(reg::Hive::CurrentUser, key, "Enabled", reg::Value::dword(1));
    reg::store().set_value(reg::Hive::CurrentUser, key, "UseSshTunnel", reg::Value::dword(0));
    reg::store().set_value(reg::Hive::CurrentUser, key, "Url", reg::Value::string(peer_.url("/qrv/WebServices/qrv.asmx")));
    systems::testing::ResetRemoteSettings();
  }
  ~QrvServer() { systems::testing::ResetRemoteSettings(); }

 private:
  peers::SoapPeer peer_;
};

bool open_progress(UishotOpen& open) {
  if (open.progress != "connecting") return false;
  QrvServer server;
  Catalogue catalogue;
  server.use();
  SYSTEMINFO info{};
  info.id = catalogue.system(SYSTEM_ATTRIBUTE_QRV);
  {
    std::lock_guard guard(systems::store::Lock());
    systems::store::FindSystemRecord(info.id).qrv_system = 7;
  }
  remote_service::OpenQrvConnection(info, false);
  remote_service::CloseQrvConnection(info.id);
  return true;
}

bool open_catalogue(UishotOpen& open) {
  if (!open.progress.empty()) return open_progress(open);
  Catalogue catalogue;
  switch (open.template_id) {
    case 202: {
      // The login dialog of the store over one online system (drawn, then cancelled).
      catalogue.system(0);
      GUID none{};
      ComPtr<platform::com::IUnknown> connection;
      catalogue.store()->LoginDialog(&none, nullptr, connection.put());
      return true;
    }
    case 204: case 205: {
      std::string name, password;
      RunNameAndPasswordDialog(open.template_id, name, password);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvsystems", &systems::SystemsResources) &&
                                         uishot_register_fixture("frvsystems", "catalogue", open_catalogue);

}  // namespace
