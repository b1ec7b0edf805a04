// The Kelmora client's operations (note the lower-case element names of this service).
#include "remote/kelmora.h"

namespace remote::kelmora {

void Client::set_login(std::string user, std::string password) {
  wipe(password_);
  user_ = std::move(user);
  password_ = std::move(password);
}

Client::~Client() { wipe(password_); }

Params& Client::begin(Params& params) const {
  params.open("credentials").text("userName", user_).text("password", password_).close("credentials");
  return params;
}

SoapResponse Client::call(const char* operation, Params& params) {
  SoapCall c;
  c.url = url_;
  c.ns = kNamespace;
  c.operation = operation;
  c.action = std::string(kNamespace) + operation;
  c.accept_xml = true;
  c.connect_timeout_s = 10;
  c.stall_timeout_s = 10;
  return soap_call(c, params);
}

std::vector<SystemInfo> Client::GetSystems() {
  Params p;
  begin(p);
  SoapResponse r = call("GetSystems", p);
  std::vector<SystemInfo> out;
  for (const xmlNode* item : children(child(r.element(), "GetSystemsResult"), "SystemInfo")) {
    SystemInfo s;
    s.id = int_of(required(item, "id"));
    s.parent = int_of(required(item, "parent"));
    s.name = text_of(child(item, "name"));
    s.remark = text_of(child(item, "remark"));
    s.customer_name = text_of(child(child(item, "customer"), "name"));
    out.push_back(std::move(s));
  }
  return out;
}

GroupInfo Client::GetGroupInfo(int32_t group) {
  Params p;
  begin(p).integer("id", group);
  SoapResponse r = call("GetGroupInfo", p);
  const xmlNode* g = required(r.element(), "GetGroupInfoResult");
  GroupInfo out;
  out.id = int_of(required(g, "id"));
  out.parent = int_of(required(g, "parent"));
  out.name = text_of(child(g, "name"));
  out.remark = text_of(child(g, "remark"));
  return out;
}

ConnectionInfo Client::GetConnectionInfo(int32_t system) {
  Params p;
  begin(p).integer("id", system);
  SoapResponse r = call("GetConnectionInfo", p);
  const xmlNode* c = required(r.element(), "GetConnectionInfoResult");
  ConnectionInfo out;
  const std::string type = text_of(required(c, "connectionType")).value_or("");
  if (type == "S0") out.connectionType = ConnectionType::S0;
  else if (type == "ISDN") out.connectionType = ConnectionType::ISDN;
  else if (type == "Ethernet") out.connectionType = ConnectionType::Ethernet;
  else throw SoapError(SoapState::ResponseNotParsed);
  out.info = text_of(child(c, "info"));
  out.loginName = text_of(child(c, "loginName"));
  out.password = text_of(child(c, "password"));
  return out;
}

}  // namespace remote::kelmora
