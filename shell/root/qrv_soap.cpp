// The texts of the QRV client's failure states, from the root module's string table.
#include "frvtop/qrv_soap.h"

#include "frvtop_res.h"
#include "ui/resources.h"

namespace frvtop::qrv {

std::string state_text(remote::SoapState state, const std::string& fault) {
  namespace ui = platform::ui;
  using remote::SoapState;
  const ui::ResourceRef module{&frvtop_resources()};
  int id = 0;
  switch (state) {
    case SoapState::Success: id = 156; break;
    case SoapState::InitFailed: id = 153; break;
    case SoapState::OutOfMemory: id = 154; break;
    case SoapState::RequestNotGenerated: id = 152; break;
    case SoapState::ConnectFailed: id = 210; break;
    case SoapState::SendFailed: id = 155; break;
    case SoapState::ServerError: id = 211; break;
    case SoapState::SoapFault: id = 215; break;
    case SoapState::FaultNotParsed: id = 212; break;
    case SoapState::ResponseNotRead: id = 213; break;
    case SoapState::ResponseNotParsed: id = 214; break;
  }
  std::string text = ui::load_string(module, id);
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, fault);
  return text;
}

}  // namespace frvtop::qrv
