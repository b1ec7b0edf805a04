// SOAP calls over libcurl with the answer read by libxml2.
#include "remote/soap.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xmlstring.h>

#include <charconv>
#include <cstring>
#include <mutex>
#include <new>

namespace remote {
namespace {

constexpr size_t kMaxPart = 200;
constexpr size_t kMaxResponse = 4u << 20;
constexpr const char* kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::mutex& ca_mutex() {
  static std::mutex m;
  return m;
}
std::string& ca_file() {
  static std::string path;
  return path;
}
testing::Transport& transport() {
  static testing::Transport t;
  return t;
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    xmlInitParser();
  });
}

void append_escaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

bool is_named(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

std::string content(const xmlNode* n) {
  if (!n) return {};
  xmlChar* text = xmlNodeGetContent(n);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (out->size() + n > kMaxResponse) return 0;  // an oversized answer is not read
  out->append(data, n);
  return n;
}

SoapState transfer_state(CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_OUT_OF_MEMORY: return SoapState::OutOfMemory;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return SoapState::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
      return connected > 0 ? SoapState::ResponseNotRead : SoapState::ConnectFailed;
    }
    case CURLE_RECV_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return SoapState::ResponseNotRead;
    default: return SoapState::SendFailed;
  }
}

std::string envelope(const SoapCall& call, const Params& params) {
  static constexpr const char* kHead =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body><";
  std::string body;
  // One buffer large enough from the start, so no copy of a password is left in memory given back.
  body.reserve(std::strlen(kHead) + 2 * call.operation.size() + call.ns.size() + params.xml().size() + 64);
  body += kHead;
  body += call.operation;
  body += " xmlns=\"";
  append_escaped(body, call.ns);
  body += "\">";
  body += params.xml();
  body += "</";
  body += call.operation;
  body += "></soap:Body></soap:Envelope>";
  return body;
}

}  // namespace

SoapError::SoapError(SoapState state, std::string fault)
    : std::runtime_error(fault.empty() ? "SOAP call failed" : fault), state_(state), fault_(std::move(fault)) {}

Params::~Params() { wipe(xml_); }

Params& Params::text(const char* name, const std::string& value) {
  if (xmlCheckUTF8(BAD_CAST value.c_str()) == 0 || value.find('\0') != std::string::npos)
    throw SoapError(SoapState::RequestNotGenerated);
  // Grows in place once, so that an earlier copy of a secret is not left behind.
  const size_t need = xml_.size() + 2 * std::strlen(name) + 5 + 6 * value.size();
  if (xml_.capacity() < need) {
    std::string bigger;
    bigger.reserve(need * 2);
    bigger = xml_;
    wipe(xml_);
    xml_.swap(bigger);
  }
  xml_ += '<';
  xml_ += name;
  xml_ += '>';
  append_escaped(xml_, value);
  xml_ += "</";
  xml_ += name;
  xml_ += '>';
  return *this;
}

Params& Params::nullable(const char* name, const std::optional<std::string>& value) {
  if (value) return text(name, *value);
  xml_ += '<';
  xml_ += name;
  xml_ += " xsi:nil=\"1\"/>";
  return *this;
}

Params& Params::integer(const char* name, int64_t value) { return text(name, std::to_string(value)); }

Params& Params::boolean(const char* name, bool value) { return text(name, value ? "true" : "false"); }

Params& Params::open(const char* name) {
  xml_ += '<';
  xml_ += name;
  xml_ += '>';
  return *this;
}

Params& Params::close(const char* name) {
  xml_ += "</";
  xml_ += name;
  xml_ += '>';
  return *this;
}

SoapResponse::SoapResponse(xmlDoc* doc, const xmlNode* element) : doc_(doc), element_(element) {}

UrlParts split_url(const std::string& url) {
  UrlParts out;
  // "scheme:///path" has an empty host; curl would take the path's first segment for one.
  if (const size_t sep = url.find("://"); sep != std::string::npos && sep > 0) {
    const size_t authority = sep + 3;
    if (authority == url.size() || url[authority] == '/' || url[authority] == '?' || url[authority] == '#') {
      out.scheme = url.substr(0, sep);
      out.path = url.substr(authority);
      out.valid = out.scheme.size() <= kMaxPart && out.path.size() <= kMaxPart;
      return out;
    }
  }
  std::unique_ptr<CURLU, CurlUrlFree> handle(curl_url());
  if (!handle) return out;
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc == CURLUE_BAD_SCHEME || rc == CURLUE_MALFORMED_INPUT) {
    // Without a scheme the text may still be a host and path: it then lacks only its protocol.
    if (url.find("://") == std::string::npos &&
        curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) == CURLUE_OK) {
      out.host = part(handle.get(), CURLUPART_HOST).value_or("");
      out.path = part(handle.get(), CURLUPART_PATH).value_or("");
      out.valid = out.host.size() <= kMaxPart && out.path.size() <= kMaxPart;
      return out;
    }
    return out;
  }
  if (rc != CURLUE_OK) return out;
  out.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
  out.host = part(handle.get(), CURLUPART_HOST).value_or("");
  out.path = part(handle.get(), CURLUPART_PATH).value_or("");
  out.valid = out.scheme.size() <= kMaxPart && out.host.size() <= kMaxPart && out.path.size() <= kMaxPart;
  return out;
}

SoapResponse soap_call(const SoapCall& call, const Params& params) {
  global_init();
  std::string body, response;
  std::unique_ptr<CURL, CurlFree> curl;
  std::unique_ptr<curl_slist, SlistFree> headers;
  try {
    body = envelope(call, params);
    curl.reset(curl_easy_init());
    if (!curl) throw SoapError(SoapState::InitFailed);
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    if (list) headers.reset(list);
    const std::string action = "SOAPAction: \"" + call.action + "\"";
    if (list) list = curl_slist_append(list, action.c_str());
    if (list && call.accept_xml) list = curl_slist_append(list, "Accept: text/xml");
    if (list) list = curl_slist_append(list, "Expect:");
    if (!list) throw SoapError(SoapState::OutOfMemory);
  } catch (const std::bad_alloc&) {
    wipe(body);
    throw SoapError(SoapState::OutOfMemory);
  }
  long status = 0;
  CURL* c = curl.get();
  if (transport()) {
    auto [code, text] = transport()(call, body);
    wipe(body);
    status = code;
    response = std::move(text);
  } else {
    curl_easy_setopt(c, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, call.connect_timeout_s);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, call.timeout_s);
    if (call.stall_timeout_s > 0) {
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, call.stall_timeout_s);
    }
    std::string ca;
    {
      std::lock_guard guard(ca_mutex());
      ca = ca_file();
    }
    if (!ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    const CURLcode code = curl_easy_perform(c);
    wipe(body);
    if (code != CURLE_OK) throw SoapError(transfer_state(code, c));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  }

  xmlDoc* raw = response.empty() ? nullptr
                                 : xmlReadMemory(response.data(), static_cast<int>(response.size()), nullptr, nullptr,
                                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  SoapResponse out(raw, nullptr);  // owns the document from here on
  const xmlNode* root = raw ? xmlDocGetRootElement(raw) : nullptr;
  const xmlNode* body_node = is_named(root, "Envelope") ? child(root, "Body") : nullptr;
  if (const xmlNode* fault = body_node ? child(body_node, "Fault") : nullptr) {
    const xmlNode* text = child(fault, "faultstring");
    if (!text) throw SoapError(SoapState::FaultNotParsed);
    throw SoapError(SoapState::SoapFault, content(text));
  }
  if (status == 500) throw SoapError(SoapState::FaultNotParsed);
  if (status != 200) throw SoapError(SoapState::ServerError);
  if (response.empty()) throw SoapError(SoapState::ResponseNotRead);
  const std::string answer_name = call.operation + "Response";
  const xmlNode* answer = body_node ? child(body_node, answer_name.c_str()) : nullptr;
  if (!answer) throw SoapError(SoapState::ResponseNotParsed);
  out.set_element(answer);
  return out;
}

const xmlNode* child(const xmlNode* parent, const char* name) {
  for (const xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
    if (is_named(n, name)) return n;
  return nullptr;
}

std::vector<const xmlNode*> children(const xmlNode* parent, const char* name) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
    if (is_named(n, name)) out.push_back(n);
  return out;
}

std::optional<std::string> text_of(const xmlNode* element) {
  if (!element) return std::nullopt;
  xmlChar* nil = xmlGetNsProp(element, BAD_CAST "nil", BAD_CAST kXsiNs);
  const bool is_nil = nil && (xmlStrcmp(nil, BAD_CAST "1") == 0 || xmlStrcmp(nil, BAD_CAST "true") == 0);
  xmlFree(nil);
  if (is_nil) return std::nullopt;
  return content(element);
}

int32_t int_of(const xmlNode* element) {
  const std::string text = text_of(element).value_or("");
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\n' || *begin == '\r' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r' || end[-1] == '\t')) --end;
  if (begin < end && *begin == '+') ++begin;
  int32_t value = 0;
  auto [at, ec] = std::from_chars(begin, end, value);
  if (begin == end || ec != std::errc() || at != end) throw SoapError(SoapState::ResponseNotParsed);
  return value;
}

bool bool_of(const xmlNode* element) {
  const std::string text = text_of(element).value_or("");
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  throw SoapError(SoapState::ResponseNotParsed);
}

const xmlNode* required(const xmlNode* parent, const char* name) {
  const xmlNode* n = child(parent, name);
  if (!n) throw SoapError(SoapState::ResponseNotParsed);
  return n;
}

void wipe(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = ' ';
  text.clear();
}

namespace testing {
void set_transport(Transport t) { transport() = std::move(t); }

void set_ca_file(std::string path) {
  std::lock_guard guard(ca_mutex());
  ca_file() = std::move(path);
}
}  // namespace testing

}  // namespace remote
