// SOAP 1.1 (document/literal, wrapped parameters) over HTTP or HTTPS for the clients of the two
// remote-management services: the request envelope is written here, carried by libcurl and the
// answer read with libxml2 (no network access, no entity substitution). HTTPS peers are verified
// against the system's certificate authorities.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace remote {

// The parts of a URL. `valid` is false when the text cannot be split at all (or a part is longer
// than 200 characters); a missing part is empty.
struct UrlParts {
  bool valid = false;
  std::string scheme, host, path;
};
UrlParts split_url(const std::string& url);

// Where a call failed; each module shows its own text for a state.
enum class SoapState {
  Success,
  InitFailed,
  OutOfMemory,
  RequestNotGenerated,
  ConnectFailed,
  SendFailed,
  ServerError,
  SoapFault,
  FaultNotParsed,
  ResponseNotRead,
  ResponseNotParsed,
};

// A failed call: the state, and for a SOAP fault the fault's text.
class SoapError : public std::runtime_error {
 public:
  SoapError(SoapState state, std::string fault = {});
  SoapState state() const { return state_; }
  const std::string& fault() const { return fault_; }

 private:
  SoapState state_;
  std::string fault_;
};

// The children of the operation's element, written in order with the XML specials escaped. The
// text is blanked when the object goes (it may hold a password).
class Params {
 public:
  Params() = default;
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;
  ~Params();
  Params& text(const char* name, const std::string& value);
  // A string that may be absent: written as an empty element with xsi:nil="1".
  Params& nullable(const char* name, const std::optional<std::string>& value);
  Params& integer(const char* name, int64_t value);
  Params& boolean(const char* name, bool value);
  Params& open(const char* name);
  Params& close(const char* name);
  const std::string& xml() const { return xml_; }

 private:
  std::string xml_;
};

struct SoapCall {
  std::string url;
  std::string ns;         // the operation's namespace, the default namespace of its element
  std::string operation;  // the element's name; the answer is named operation + "Response"
  std::string action;     // the SOAPAction header's value, without the quotes
  bool accept_xml = false;        // sends "Accept: text/xml"
  long connect_timeout_s = 30;    // connecting (name resolution included)
  long timeout_s = 0;             // whole call; 0: none
  long stall_timeout_s = 0;       // fails when nothing moves for this long; 0: off
};

// An answer: the document and the operation's response element inside it.
class SoapResponse {
 public:
  SoapResponse() = default;
  SoapResponse(xmlDoc* doc, const xmlNode* element);
  SoapResponse(SoapResponse&&) = default;
  SoapResponse& operator=(SoapResponse&&) = default;
  const xmlNode* element() const { return element_; }
  void set_element(const xmlNode* element) { element_ = element; }

 private:
  struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
  };
  std::unique_ptr<xmlDoc, DocFree> doc_;
  const xmlNode* element_ = nullptr;
};

// Sends the request and reads the answer; throws SoapError with the state of the failure.
SoapResponse soap_call(const SoapCall& call, const Params& params);

// Reading an answer (elements are matched by their local name). A missing or nil element is
// absent; int and boolean texts that do not parse throw SoapError(ResponseNotParsed).
const xmlNode* child(const xmlNode* parent, const char* name);
std::vector<const xmlNode*> children(const xmlNode* parent, const char* name);
std::optional<std::string> text_of(const xmlNode* element);
int32_t int_of(const xmlNode* element);
bool bool_of(const xmlNode* element);
// The element `name` below `parent` that must be there (ResponseNotParsed otherwise).
const xmlNode* required(const xmlNode* parent, const char* name);

// Wipes a text that held a secret before its memory goes back.
void wipe(std::string& text);

namespace testing {
// Replaces the HTTP transport: answers (status, body) for a call and its request body; null
// restores libcurl. For the fuzz target of the answer readers.
using Transport = std::function<std::pair<long, std::string>(const SoapCall& call, const std::string& request)>;
void set_transport(Transport transport);
// Certificate authorities (a PEM file) trusted in place of the system's (tests); empty: the system's.
void set_ca_file(std::string path);
}  // namespace testing

}  // namespace remote
