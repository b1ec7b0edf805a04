// The QRV and Kelmora clients on the wire, against the SOAP peer: the SOAPAction, the envelope
// and the request elements of every operation sent, the answers read back (absent strings,
// arrays, enumerations) and the failure states; the QRV calls also over HTTPS.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "peers/soap_peer.h"
#include "remote/kelmora.h"
#include "remote/qrv.h"

namespace {

using peers::SoapPeer;
using remote::SoapError;
using remote::SoapState;

// What set_login("svc & co", "pa<ss") must look like in a request: & is sent as &amp; and < as
// &lt;. It has to change together with the login in client().
const std::string kCreds = "<credentials><UserName>svc &amp; co</UserName><Password>pa&lt;ss</Password></credentials>";

// The inner text goes in as raw markup without escaping, so it must already be well-formed XML. An
// empty inner gives an empty response element, which is how CloseConnection is answered.
std::string answer(const std::string& op, const std::string& ns, const std::string& inner) {
  return SoapPeer::envelope("<" + op + "Response xmlns=\"" + ns + "\">" + inner + "</" + op + "Response>");
}

// Answers each operation with its canned body.
SoapPeer::Handler canned(std::map<std::string, std::string> bodies) {
  // The map is captured by value because the handler outlives the call that built it.
  return [bodies](const SoapPeer::Request& r) -> SoapPeer::Answer {
    auto it = bodies.find(r.operation);
    // An operation without a canned body gets a 404, which the client throws as ServerError, so a
    // forgotten entry ends the test instead of yielding default values.
    if (it == bodies.end()) return {404, ""};
    return {200, it->second};
  };
}

// The parameter chooses the transport: true runs the peer over HTTPS, false over plain HTTP. Each
// TEST_P below therefore runs once for either.
class QrvWireTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The peer starts without a handler; a test installs one with set_handler before its first
    // call.
    peer_ = std::make_unique<SoapPeer>(nullptr, GetParam());
    // The peer has to exist first, since it supplies the certificate file that lets the client
    // accept it.
    remote::testing::set_ca_file(GetParam() ? peer_->certificate_file() : "");
  }
  // The CA file is set through a free function and not on a client, so it is cleared here to keep
  // it from reaching the next test.
  void TearDown() override { remote::testing::set_ca_file(""); }
  remote::qrv::Client client() {
    remote::qrv::Client c(peer_->url("/qrv/WebServices/qrv.asmx"));
    // Both values hold a character that XML reserves, so a client that skipped the escaping would
    // not match kCreds.
    c.set_login("svc & co", "pa<ss");
    return c;
  }
  std::unique_ptr<SoapPeer> peer_;
};

// Calls each operation once and checks what comes back, then compares the recorded requests with a
// table by position. A call added here needs its row at the same place in that table.
TEST_P(QrvWireTest, EveryOperationSentCarriesItsNamespaceActionAndElements) {
  const std::string n1 = remote::qrv::ns("/2010/01/qrv"), n2 = remote::qrv::ns("/2010/02/qrv"),
                    n9 = remote::qrv::ns("/2010/09/qrv"), n12 = remote::qrv::ns("/2012/06/qrv");
  // The other expectations use ns() on both sides and would agree even on a wrong host, so one
  // result is pinned as a literal.
  EXPECT_EQ(n1, "http://qrv.halbrick.net/2010/01/qrv");
  peer_->set_handler(canned({
      {"GetSystems", answer("GetSystems", n1,
                            "<GetSystemsResult><SystemInfo><Id>7</Id><Parent>3</Parent><SystemType>Tessavo400</SystemType>"
                            "<Name>Werk Nord</Name><Remark xsi:nil=\"1\"/><Customer><Name>Hoffmann</Name></Customer>"
                            "</SystemInfo><SystemInfo><Id>8</Id><Parent>0</Parent><SystemType>Tessavo400</SystemType>"
                            "</SystemInfo></GetSystemsResult>")},
      {"GetGroupInfo2", answer("GetGroupInfo2", n9,
                               "<GetGroupInfo2Result><Id>3</Id><Parent>1</Parent><Name xsi:nil=\"true\"/>"
                               "<Remark>Nord</Remark></GetGroupInfo2Result>")},
      {"GetServerInfo2", answer("GetServerInfo2", n12,
                                "<GetServerInfo2Result><ConnectionManagerHost>cm.example</ConnectionManagerHost>"
                                "<ConnectionManagerPort>2222</ConnectionManagerPort></GetServerInfo2Result>")},
      {"GetServerInfo", answer("GetServerInfo", n2,
                               "<GetServerInfoResult><ConnectionManagerPort>22</ConnectionManagerPort>"
                               "<WebApplicationVersion>2.5</WebApplicationVersion></GetServerInfoResult>")},
      {"GetPorts", answer("GetPorts", n1,
                          "<GetPortsResult><PortInfo><Port>LoginPort</Port><PortNumber>40001</PortNumber></PortInfo>"
                          "<PortInfo><Port>DrovikSPort</Port><PortNumber>40020</PortNumber></PortInfo></GetPortsResult>")},
      {"IsOpenConnection", answer("IsOpenConnection", n1, "<IsOpenConnectionResult>true</IsOpenConnectionResult>")},
      {"GetConnectionInfo", answer("GetConnectionInfo", n2,
                                   "<GetConnectionInfoResult><ConnectionId>55</ConnectionId>"
                                   "<PreSharedKey>k3y</PreSharedKey></GetConnectionInfoResult>")},
      {"CreateConnection", answer("CreateConnection", n1, "<CreateConnectionResult>55</CreateConnectionResult>")},
      {"CloseConnection", answer("CloseConnection", n1, "")},
      {"FindOpenConnection", answer("FindOpenConnection", n1,
                                    "<FindOpenConnectionResult>true</FindOpenConnectionResult>"
                                    "<connectionId>54</connectionId>")},
  }));
  auto c = client();
  const auto systems = c.GetSystems(remote::qrv::SystemType::Tessavo400);
  ASSERT_EQ(systems.size(), 2u);
  EXPECT_EQ(systems[0].Id, 7);
  EXPECT_EQ(systems[0].Parent, 3);
  EXPECT_EQ(systems[0].Name, "Werk Nord");
  // The element is there but marked xsi:nil="1", which reads as absent and not as an empty string.
  EXPECT_FALSE(systems[0].Remark);
  // The name nested in Customer must not be confused with the system's own Name, which stays "Werk
  // Nord".
  EXPECT_EQ(systems[0].CustomerName, "Hoffmann");
  // The second system has no Name element at all, which gives the same absent value as a nil one.
  EXPECT_FALSE(systems[1].Name);
  EXPECT_FALSE(systems[1].CustomerName);
  const auto group = c.GetGroupInfo2(3, 0);
  EXPECT_EQ(group.Parent, 1);
  // Here nil is spelled "true" instead of "1"; both spellings count.
  EXPECT_FALSE(group.Name);
  EXPECT_EQ(group.Remark, "Nord");
  const auto server = c.GetServerInfo2();
  EXPECT_EQ(server.ConnectionManagerHost, "cm.example");
  EXPECT_EQ(server.ConnectionManagerPort, 2222);
  EXPECT_EQ(c.GetServerInfo().WebApplicationVersion, "2.5");
  const auto ports = c.GetPorts(55);
  ASSERT_EQ(ports.size(), 2u);
  // The answer carries the port kind as a name, and the client turns it into its number: LoginPort
  // becomes 0.
  EXPECT_EQ(ports[0].Port, 0);
  EXPECT_EQ(ports[0].PortNumber, 40001);
  EXPECT_EQ(ports[1].Port, 20);  // kinds above 12 reach the caller unchanged
  EXPECT_TRUE(c.IsOpenConnection(55));
  EXPECT_EQ(c.GetConnectionInfo(55).PreSharedKey, "k3y");
  EXPECT_EQ(c.CreateConnection(7), 55);
  // Nothing is returned to compare; the call passes when the empty response element raises no
  // SoapError.
  c.CloseConnection(55, true);
  // The answer holds a flag and a separate connectionId, and the caller gets the id. 54 differs
  // from the 55 used elsewhere, so a mix-up would show.
  EXPECT_EQ(c.FindOpenConnection(7), 54);

  // The expected requests in the order of the calls above; params is the exact markup that follows
  // the credentials.
  struct Sent {
    const char* op;
    std::string ns;
    std::string params;
  } sent[] = {
      {"GetSystems", n1, "<systemType>Tessavo400</systemType>"},
      {"GetGroupInfo2", n9, "<groupId>3</groupId><level>0</level>"},
      {"GetServerInfo2", n12, ""},
      {"GetServerInfo", n2, ""},
      {"GetPorts", n1, "<connectionId>55</connectionId>"},
      {"IsOpenConnection", n1, "<connectionId>55</connectionId>"},
      {"GetConnectionInfo", n2, "<connectionId>55</connectionId>"},
      {"CreateConnection", n1, "<systemId>7</systemId>"},
      {"CloseConnection", n1, "<connectionId>55</connectionId><force>true</force>"},
      {"FindOpenConnection", n1, "<systemId>7</systemId>"},
  };
  const auto requests = peer_->requests();
  // Stops the test on a missing or an extra request, because the loop indexes both lists with the
  // same i.
  ASSERT_EQ(requests.size(), std::size(sent));
  for (size_t i = 0; i < std::size(sent); ++i) {
    SCOPED_TRACE(sent[i].op);
    const auto& r = requests[i];
    EXPECT_EQ(r.path, "/qrv/WebServices/qrv.asmx");
    // The quotation marks belong to the header value, and a slash joins namespace and operation.
    EXPECT_EQ(r.action, "\"" + sent[i].ns + "/" + sent[i].op + "\"");
    EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");
    // This compares text, not XML: a changed prefix, attribute order or space fails even where the
    // meaning is the same.
    EXPECT_NE(r.body.find("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"),
              std::string::npos)
        << r.body;
    // Credentials come first, the parameters directly after them, and then the closing tags with
    // nothing in between.
    EXPECT_NE(r.body.find("<" + std::string(sent[i].op) + " xmlns=\"" + sent[i].ns + "\">" + kCreds + sent[i].params +
                          "</" + sent[i].op + "></soap:Body></soap:Envelope>"),
              std::string::npos)
        << r.body;
  }
  EXPECT_EQ(requests[0].action, "\"http://qrv.halbrick.net/2010/01/qrv/GetSystems\"");
}

TEST_P(QrvWireTest, FailuresReportTheirState) {
  // A 500 without a readable fault is FaultNotParsed, while a 404 is ServerError. With status 200,
  // an empty body is ResponseNotRead, and both broken XML and a boolean such as "perhaps" are
  // ResponseNotParsed.
  struct Case {
    SoapPeer::Answer reply;
    SoapState state;
    // Empty except for a fault with text. A fault may itself have no text, so the state is what
    // tells the cases apart.
    std::string fault;
  } cases[] = {
      {SoapPeer::fault("No such connection"), SoapState::SoapFault, "No such connection"},
      {SoapPeer::fault(""), SoapState::SoapFault, ""},
      {{500, "<html/>"}, SoapState::FaultNotParsed, ""},
      {{404, ""}, SoapState::ServerError, ""},
      {{200, "garbage"}, SoapState::ResponseNotParsed, ""},
      {{200, answer("IsOpenConnection", "x", "<IsOpenConnectionResult>perhaps</IsOpenConnectionResult>")},
       SoapState::ResponseNotParsed, ""},
      {{200, ""}, SoapState::ResponseNotRead, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    peer_->set_handler([&](const SoapPeer::Request&) { return c.reply; });
    try {
      client().IsOpenConnection(1);
      // Reached only if the call returns normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const SoapError& e) {
      EXPECT_EQ(e.state(), c.state);
      EXPECT_EQ(e.fault(), c.fault);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, QrvWireTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST(QrvWire, AnUntrustedCertificateOrNoServerIsNotReachable) {
  // The handler would answer with an empty 200, so a client that accepted the certificate would
  // report ResponseNotRead instead of ConnectFailed.
  SoapPeer peer([](const SoapPeer::Request&) { return SoapPeer::Answer{200, ""}; }, true);
  remote::testing::set_ca_file("");
  remote::qrv::Client c(peer.url("/qrv"));
  try {
    c.IsOpenConnection(1);
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_EQ(e.state(), SoapState::ConnectFailed);
  }
  EXPECT_TRUE(peer.requests().empty());  // nothing, the password included, went to the untrusted peer
  std::string gone;
  {
    // Lives just long enough to yield a URL; when the block ends the peer is gone and the address
    // no longer answers.
    SoapPeer closed(nullptr);
    gone = closed.url("/qrv");
  }
  try {
    remote::qrv::Client(gone).IsOpenConnection(1);
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_EQ(e.state(), SoapState::ConnectFailed);
  }
}

TEST(KelmoraWire, EveryOperationUsesTheOneNamespaceAndLowerCaseElements) {
  const std::string ns = remote::kelmora::kNamespace;
  SoapPeer peer(canned({
      {"GetSystems", answer("GetSystems", ns,
                            "<GetSystemsResult><SystemInfo><id>4</id><parent>2</parent><name>Filiale</name>"
                            "<customer><name>Meier</name></customer></SystemInfo></GetSystemsResult>")},
      {"GetGroupInfo", answer("GetGroupInfo", ns,
                              "<GetGroupInfoResult><id>2</id><parent>0</parent><name>Süd</name></GetGroupInfoResult>")},
      {"GetConnectionInfo", answer("GetConnectionInfo", ns,
                                   "<GetConnectionInfoResult><connectionType>ISDN</connectionType>"
                                   "<loginName>admin</loginName><password>pw</password></GetConnectionInfoResult>")},
  }));
  remote::kelmora::Client c(peer.url("/axis/services/KelmoraApiSoap"));
  c.set_login("k", "p&");
  const auto systems = c.GetSystems();
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(systems[0].parent, 2);
  EXPECT_EQ(systems[0].customer_name, "Meier");
  // The answer has no remark element, so the field is absent.
  EXPECT_FALSE(systems[0].remark);
  EXPECT_EQ(c.GetGroupInfo(2).name, "Süd");
  const auto info = c.GetConnectionInfo(4);
  EXPECT_EQ(info.connectionType, remote::kelmora::ConnectionType::ISDN);
  EXPECT_FALSE(info.info);  // absent: an empty call number for the caller
  EXPECT_EQ(info.loginName, "admin");

  // ops and params run in parallel with the order of the calls above; GetSystems sends nothing
  // beyond the credentials.
  const char* ops[] = {"GetSystems", "GetGroupInfo", "GetConnectionInfo"};
  const char* params[] = {"", "<id>2</id>", "<id>4</id>"};
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(ops[i]);
    // Unlike the QRV action, no slash is added here: the operation follows kNamespace directly.
    EXPECT_EQ(requests[i].action, "\"" + ns + ops[i] + "\"");
    EXPECT_EQ(requests[i].accept, "text/xml");
    // The credentials use userName and password, where QRV has UserName and Password. The & of the
    // password arrives as &amp;.
    EXPECT_NE(requests[i].body.find("<" + std::string(ops[i]) + " xmlns=\"" + ns +
                                    "\"><credentials><userName>k</userName><password>p&amp;</password></credentials>" +
                                    params[i] + "</" + ops[i] + ">"),
              std::string::npos)
        << requests[i].body;
  }
}

}  // namespace
