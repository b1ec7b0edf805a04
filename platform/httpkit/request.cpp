// Request: variables, response writing and the error and redirect pages; and the check that the
// library read a head's lines as they were sent.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "httpkit/server.h"
#include "server_parts.h"

namespace httpkit {

namespace {

// Texts of the error page by status.
const char* reason_text(int status) {
  switch (status) {
    case 200: return "Data follows";
    case 204: return "No Content";
    case 301: return "Redirect";
    case 302: return "Redirect";
    case 304: return "Use local copy";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Site or Page Not Found";
    case 405: return "Access Denied";
    case 413: return "Request Entity Too Large";
    case 417: return "Expectation Failed";
    case 500: return "Web Error";
    case 501: return "Not Implemented";
    case 503: return "Site Temporarily Unavailable. Try again.";
    default: return "Web Error";
  }
}

std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

// A Location that stays on this server: the path (and query) of an absolute URL, a leading
// '/' added, control characters dropped so nothing can be added to the header.
std::string relative_location(const std::string& url) {
  std::string target = url;
  size_t scheme = target.find("://");
  if (scheme != std::string::npos) {
    size_t slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  // "//host" would be read as another host.
  while (target.size() > 1 && target[0] == '/' && (target[1] == '/' || target[1] == '\\')) target.erase(0, 1);
  if (target.empty() || target[0] != '/') target.insert(0, "/");
  std::string out;
  for (char c : target)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
  return out;
}

// An IPv4 address in dotted form, as inet_ntop writes it, without formatting it for each request.
void dotted(in_addr address, char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  for (int i = 0; i < 4; ++i) {
    const unsigned byte = bytes[i];
    if (byte >= 100) *text++ = static_cast<char>('0' + byte / 100);
    if (byte >= 10) *text++ = static_cast<char>('0' + byte / 10 % 10);
    *text++ = static_cast<char>('0' + byte % 10);
    *text++ = i < 3 ? '.' : '\0';
  }
}

}  // namespace

namespace {

// A thread's free piece of the first size (see AnswerBody::Free). Plain values, valid to the
// thread's end; the end object frees the piece and closes the slot before they go.
thread_local char* t_spare_piece = nullptr;
thread_local bool t_spare_closed = false;
struct SparePieceEnd {
  ~SparePieceEnd() {
    delete[] std::exchange(t_spare_piece, nullptr);
    t_spare_closed = true;
  }
};

}  // namespace

namespace detail {

// The library parses a head in place, in its read buffer from the method on: each line's end
// becomes NULs (two for CR LF, one for the bare LF it takes too), and the name of a field
// continued on a folded line is joined to the folded text in a copy elsewhere (so a folded
// Content-Length is no such field for it). The head's lines were as sent when, from the version
// on, each line ends in two NULs, each field begins where the line before it ended, and the
// head ends after one empty line (a NUL inside a value, where the library ends it, fails too);
// only the head's bytes are read.
bool head_lines_as_sent(MHD_Connection* connection, const char* method, const char* version) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  if (!info || !method || !version || version < method || version >= method + info->header_size) return false;
  struct Walk {
    const char* end;
    const char* line;  // where the next line begins
    bool as_sent = true;
    // The line ending at `at` ended in CR LF: the next begins after it.
    bool ends(const char* at) {
      if (at < line || at + 2 > end || at[0] != '\0' || at[1] != '\0') return false;
      line = at + 2;
      return true;
    }
  } walk{method + info->header_size, version};
  if (!walk.ends(version + std::strlen(version))) return false;
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value, size_t value_size) -> MHD_Result {
        auto* walk = static_cast<Walk*>(cls);
        if (key != walk->line || !value || value <= key + key_size || value + value_size > walk->end ||
            key[key_size] != '\0' || !walk->ends(value + value_size))
          walk->as_sent = false;
        return walk->as_sent ? MHD_YES : MHD_NO;
      },
      &walk);
  return walk.as_sent && walk.ends(walk.line) && walk.line == walk.end;
}

bool split_absolute_target(const std::string& target, std::string* authority, std::string* origin) {
  // (Most targets begin with '/': told by their first byte, an empty one's being its NUL.)
  if ((target[0] != 'h' && target[0] != 'H') || strncasecmp(target.c_str(), "http://", 7) != 0) return false;
  const size_t path = target.find_first_of("/?", 7);
  // Both made before either is set: `origin` may be the target itself.
  std::string named = target.substr(7, path == std::string::npos ? std::string::npos : path - 7);
  std::string rest = path == std::string::npos ? "/" : (target[path] == '?' ? "/" : "") + target.substr(path);
  *authority = std::move(named);
  *origin = std::move(rest);
  return true;
}

}  // namespace detail

void Request::settle_peer() const {
  peer_pending_ = false;
  const MHD_ConnectionInfo* info =
      connection_ ? MHD_get_connection_info(connection_, MHD_CONNECTION_INFO_CLIENT_ADDRESS) : nullptr;
  if (!info || !info->client_addr) return;
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET)
    dotted(reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  peer_ = text;
}

Request::~Request() {
  if (file_fd_ >= 0) ::close(file_fd_);
}

std::string Request::header(const char* name) const { return std::string(header_view(name)); }

std::string_view Request::header_view(const char* name) const {
  if (connection_) {
    const char* value = MHD_lookup_connection_value(connection_, MHD_HEADER_KIND, name);
    return value ? value : "";
  }
  for (const auto& [key, value] : headers_in_)
    if (strcasecmp(key.c_str(), name) == 0) return value;
  return "";
}

std::string Request::get_var(const std::string& name, const std::string& fallback) const {
  const std::string* value = find_var(name);
  return value ? *value : fallback;
}

bool Request::in_body(const std::string& name) const {
  return std::find(body_fields_.begin(), body_fields_.end(), name) != body_fields_.end();
}

void Request::write(const char* format, ...) {
  // Most writes are short: formatted on the stack, with a second pass only for a longer text.
  char local[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(local, sizeof local, format, copy);
  va_end(copy);
  if (n > 0 && static_cast<size_t>(n) < sizeof local) {
    body_.append(local, static_cast<size_t>(n));
  } else if (n > 0) {
    const std::string text = vformat(format, args);
    body_.append(text.data(), text.size());
  }
  va_end(args);
}

void Request::write_block(const void* bytes, size_t count) { body_.append(static_cast<const char*>(bytes), count); }

// The answer's pieces.

void AnswerBody::append(const char* bytes, size_t count) {
  if (count == 0) return;
  if (!pieces_.empty()) {
    Piece& tail = pieces_.back();
    const size_t now = std::min(tail.capacity - tail.size, count);
    if (now) std::memcpy(tail.data.get() + tail.size, bytes, now);
    tail.size += now;
    size_ += now;
    bytes += now;
    count -= now;
    if (count == 0) return;
  }
  std::memcpy(space(count), bytes, count);
  commit(count);
}

char* AnswerBody::space(size_t most) {
  if (pieces_.empty() || pieces_.back().capacity - pieces_.back().size < most) add_piece(most);
  Piece& tail = pieces_.back();
  return tail.data.get() + tail.size;
}

void AnswerBody::add_piece(size_t most) {
  // Each piece twice the one before up to the largest size, or larger when one write asks for it.
  size_t capacity = pieces_.empty() ? kFirstPiece : std::min(kLargestPiece, pieces_.back().capacity * 2);
  capacity = std::max(capacity, most);
  // An empty piece at the end (the first, after clear()) is replaced rather than kept.
  if (!pieces_.empty() && pieces_.back().size == 0) pieces_.pop_back();
  char* bytes = capacity == kFirstPiece ? std::exchange(t_spare_piece, nullptr) : nullptr;
  if (!bytes) bytes = new char[capacity];
  pieces_.push_back(Piece{std::unique_ptr<char[], Free>(bytes, Free{capacity}), 0, capacity});
}

void AnswerBody::Free::operator()(char* bytes) const {
  if (capacity == kFirstPiece && !t_spare_piece && !t_spare_closed) {
    static thread_local SparePieceEnd end;  // frees the kept piece when the thread ends
    if (!t_spare_closed) {
      t_spare_piece = bytes;
      return;
    }
  }
  delete[] bytes;
}

void AnswerBody::clear() {
  if (pieces_.size() > 1) pieces_.resize(1);
  if (!pieces_.empty()) pieces_.front().size = 0;
  size_ = 0;
}

std::string AnswerBody::joined() const {
  std::string out;
  out.reserve(size_);
  for (const Piece& piece : pieces_) out.append(piece.data.get(), piece.size);
  return out;
}

void Request::set_header(std::string name, std::string value) {
  for (auto& [key, old] : headers_out_) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) {
      old = std::move(value);
      return;
    }
  }
  // Room for the few an answer sets, at once.
  if (headers_out_.empty()) headers_out_.reserve(8);
  headers_out_.emplace_back(std::move(name), std::move(value));
}

void Request::redirect(const std::string& url) {
  if (done_) return;
  std::string location = relative_location(url);
  body_.clear();
  write("<html><head></head><body>\r\n\t\tThis document has moved to a new <a href=\"%s\">location</a>.\r\n"
        "\t\tPlease update your documents to reflect the new location.\r\n\t\t</body></html>\r\n",
        html_escape(location).c_str());
  set_header("Location", location);
  done(302);
}

void Request::error(int status, const char* format, ...) {
  if (done_) return;
  va_list args;
  va_start(args, format);
  std::string message = vformat(format, args);
  va_end(args);
  const char* reason = reason_text(status);
  body_.clear();
  write("<html><head><title>Document Error: %s</title></head>\r\n\t\t<body><h2>Access Error: %s</h2>\r\n"
        "\t\t<p>%s</p></body></html>\r\n",
        reason, reason, html_escape(message).c_str());
  set_header("Content-Type", "text/html");
  done(status);
}

void Request::done(int status) {
  if (done_) return;
  status_ = status;
  done_ = true;
}

void Request::send_file(int fd, uint64_t size, const std::string& content_type) {
  if (done_) {
    ::close(fd);
    return;
  }
  file_fd_ = fd;
  file_size_ = size;
  body_.clear();
  set_header("Content-Type", content_type);
  done(200);
}

namespace {
const char* const kEnvNames[] = {"QUERY_STRING", "GATEWAY_INTERFACE", "SERVER_HOST", "SERVER_NAME",
                                 "SERVER_ADDR", "SERVER_URL", "SERVER_PORT", "SERVER_PROTOCOL",
                                 "REMOTE_HOST", "REMOTE_ADDR", "PATH_INFO", "REQUEST_METHOD"};
}  // namespace

bool Request::is_env_name(const std::string& name) {
  for (const char* env : kEnvNames)
    if (name == env) return true;
  return false;
}

void Request::settle_fields() const {
  if (!fields_pending_) return;
  fields_pending_ = false;
  if (!connection_) return;
  MHD_get_connection_values(
      connection_, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto* vars = static_cast<Variables*>(cls);
        std::string name = "HTTP_";
        for (const char* p = key; *p; ++p) name.push_back(*p == '-' ? '_' : static_cast<char>(std::toupper(*p)));
        vars->set(name, value ? value : "");
        return MHD_YES;
      },
      &vars_);
}

void Request::settle_env() const {
  if (!env_pending_) return;
  env_pending_ = false;
  vars_.set("QUERY_STRING", query_);
  vars_.set("GATEWAY_INTERFACE", "CGI/1.1");
  vars_.set("SERVER_HOST", host_);
  vars_.set("SERVER_NAME", host_);
  vars_.set("SERVER_ADDR", host_);
  vars_.set("SERVER_URL", host_ + ":" + std::to_string(port_));
  vars_.set("SERVER_PORT", std::to_string(port_));
  vars_.set("SERVER_PROTOCOL", "HTTP/1.1");
  vars_.set("REMOTE_HOST", peer());
  vars_.set("REMOTE_ADDR", peer());
  vars_.set("PATH_INFO", path_);
  vars_.set("REQUEST_METHOD", method_);
}

std::unique_ptr<Request> make_test_request(const std::string& method, const std::string& target) {
  std::unique_ptr<Request> request(new Request());
  request->method_ = method;
  request->url_ = target;
  std::string raw_path;
  split_target(target, &raw_path, &request->query_);
  if (!normalise_path(raw_path, &request->path_)) request->path_ = raw_path;
  add_query_variables(request->query_, &request->vars_);
  request->peer_ = "127.0.0.1";
  request->host_ = "127.0.0.1";
  return request;
}

// The chain.

void HandlerChain::define(const std::string& prefix, Handler handler, int flags) {
  entries_.push_back(Entry{prefix, std::move(handler), flags});
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    bool a_first = a.flags & kFirst, b_first = b.flags & kFirst;
    bool a_last = a.flags & kLast, b_last = b.flags & kLast;
    if (a_first != b_first) return a_first;
    if (a_last != b_last) return b_last;
    return a.prefix > b.prefix;
  });
  by_second_.assign(256, {});
  for (size_t at = 0; at < entries_.size(); ++at) {
    const std::string& prefix = entries_[at].prefix;
    if (prefix.size() > 1) {
      by_second_[static_cast<unsigned char>(prefix[1])].push_back(static_cast<uint32_t>(at));
    } else {
      for (std::vector<uint32_t>& entries : by_second_) entries.push_back(static_cast<uint32_t>(at));
    }
  }
}

std::vector<std::string> HandlerChain::prefixes() const {
  std::vector<std::string> out;
  for (const auto& entry : entries_) out.push_back(entry.prefix);
  return out;
}

}  // namespace httpkit
