// The QRV web-service client: URL splitting with curl_url, GetServerInfo as SOAP 1.1 over curl,
// the answer read with libxml2 (no network access, no entity substitution).
#include "frvtop/qrv_soap.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "frvtop_res.h"
#include "ui/resources.h"

namespace frvtop::qrv {
namespace {

namespace ui = platform::ui;

constexpr size_t kMaxPart = 200;
constexpr size_t kMaxResponse = 1 << 20;

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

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

// Appends `text` with the XML specials escaped.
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

// The first element named `name` below `from` (depth first), ignoring namespaces.
const xmlNode* find(const xmlNode* from, const char* name) {
  for (const xmlNode* n = from ? from->children : nullptr; n; n = n->next) {
    if (is_named(n, name)) return n;
    if (const xmlNode* hit = find(n, name)) return hit;
  }
  return nullptr;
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

// The request, built in one buffer large enough from the start, so that no copy of the password
// is left behind in memory given back on the way.
std::string request_body(const std::string& user, const std::string& password) {
  static constexpr const char* kHead =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><GetServerInfo xmlns=\"";
  static constexpr const char* kTail = "</Password></Credentials></GetServerInfo></soap:Body></soap:Envelope>";
  std::string body;
  body.reserve(std::strlen(kHead) + std::strlen(kNamespace) + std::strlen(kTail) + 64 + 6 * (user.size() + password.size()));
  body += kHead;
  body += kNamespace;
  body += "\"><Credentials><UserName>";
  append_escaped(body, user);
  body += "</UserName><Password>";
  append_escaped(body, password);
  body += kTail;
  return body;
}

[[noreturn]] void raise(State state, const std::string& fault = {}) { throw QrvException(state, state_text(state, fault)); }

State transfer_state(CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_OUT_OF_MEMORY: return State::OutOfMemory;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return State::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
      return connected > 0 ? State::ResponseNotRead : State::ConnectFailed;
    }
    case CURLE_RECV_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return State::ResponseNotRead;
    default: return State::SendFailed;
  }
}

xmlDoc* read_xml(const std::string& text) {
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

}  // namespace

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

std::string state_text(State state, const std::string& fault) {
  const ui::ResourceRef module{&frvtop_resources()};
  int id = 0;
  switch (state) {
    case State::Success: id = 156; break;
    case State::InitFailed: id = 153; break;
    case State::OutOfMemory: id = 154; break;
    case State::RequestNotGenerated: id = 152; break;
    case State::ConnectFailed: id = 210; break;
    case State::SendFailed: id = 155; break;
    case State::ServerError: id = 211; break;
    case State::SoapFault: id = 215; break;
    case State::FaultNotParsed: id = 212; break;
    case State::ResponseNotRead: id = 213; break;
    case State::ResponseNotParsed: id = 214; break;
  }
  std::string text = ui::load_string(module, id);
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, fault);
  return text;
}

ServerInfo QRV::GetServerInfo(const std::string& user_name, const std::string& password) {
  global_init();
  if (xmlCheckUTF8(BAD_CAST user_name.c_str()) == 0 || xmlCheckUTF8(BAD_CAST password.c_str()) == 0)
    raise(State::RequestNotGenerated);
  std::string body, response;
  std::unique_ptr<CURL, CurlFree> curl;
  std::unique_ptr<curl_slist, SlistFree> headers;
  try {
    body = request_body(user_name, password);
    curl.reset(curl_easy_init());
    if (!curl) raise(State::InitFailed);
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    if (list) headers.reset(list);
    const std::string action = std::string("SOAPAction: \"") + kNamespace + "/GetServerInfo\"";
    if (list) list = curl_slist_append(list, action.c_str());
    if (list) list = curl_slist_append(list, "Expect:");
    if (!list) raise(State::OutOfMemory);
  } catch (const std::bad_alloc&) {
    raise(State::OutOfMemory);
  }
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_timeout_);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout_);
  const CURLcode code = curl_easy_perform(c);
  // The request held the password: it is blanked before its memory goes back.
  std::memset(body.data(), ' ', body.size());
  if (code != CURLE_OK) raise(transfer_state(code, c));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  std::unique_ptr<xmlDoc, DocFree> doc(response.empty() ? nullptr : read_xml(response));
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const xmlNode* envelope = is_named(root, "Envelope") ? root : nullptr;
  const xmlNode* body_node = envelope ? find(envelope, "Body") : nullptr;
  if (const xmlNode* fault = body_node ? find(body_node, "Fault") : nullptr) {
    const xmlNode* text = find(fault, "faultstring");
    if (!text) text = find(fault, "Text");  // SOAP 1.2 answers
    if (!text) raise(State::FaultNotParsed);
    raise(State::SoapFault, content(text));
  }
  if (status == 500) raise(State::FaultNotParsed);
  if (status != 200) raise(State::ServerError);
  if (response.empty()) raise(State::ResponseNotRead);
  const xmlNode* answer = body_node ? find(body_node, "GetServerInfoResponse") : nullptr;
  const xmlNode* info = answer ? find(answer, "ServerInfo") : nullptr;
  if (!info) raise(State::ResponseNotParsed);
  ServerInfo out;
  const std::string port = content(find(info, "ConnectionManagerPort"));
  if (!port.empty()) {
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), out.ConnectionManagerPort);
    if (ec != std::errc() || end != port.data() + port.size()) raise(State::ResponseNotParsed);
  }
  out.ConnectionManagerVersion = content(find(info, "ConnectionManagerVersion"));
  out.WebApplicationVersion = content(find(info, "WebApplicationVersion"));
  return out;
}

}  // namespace frvtop::qrv
