// File transfer to and from the telephone system's own file system over its FTP or HTTP server:
// the choice of the transfer method, transfer sessions and their streams, the progress sinks of
// every transfer, and the silent retries with the "File Transfer" retry box.
//
// Sessions run their transfers on the caller's thread: every stream call turns the transfer's
// pump itself, so there are no worker threads to stop. Time-outs are measured on a steady clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"

namespace platform::ui {
class Clock;
}

// ---- Progress sinks (implemented by the plug-ins' progress pages) ----------------------------

struct IFrvProgressNotify : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A307139A-06BD-11D3-AD86-00E02935D8C8");
  // `current` bytes of `maximum` (0: unknown); non-zero asks the transfer to stop. (0, 0) is a
  // pure cancel poll.
  virtual platform::com::HRESULT OnProgress(uint32_t current, uint32_t maximum) = 0;
};

struct IFrvProgressNotify2 : IFrvProgressNotify {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30713BE-06BD-11D3-AD86-00E02935D8C8");
  // kind 1: a file is being sent, 2: received; `text` its path or entry name; `always_one` is 1.
  virtual platform::com::HRESULT OnStatusText(int kind, const platform::com::WCHAR* text, int always_one) = 0;
};

struct IFrvProgressNotify3 : IFrvProgressNotify2 {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30714A1-06BD-11D3-AD86-00E02935D8C8");
  // Non-zero when the user cancelled.
  virtual platform::com::BOOL IsCancelled() = 0;
};

// ---- Methods and sessions --------------------------------------------------------------------

enum TransferMethod : int {
  kTransferCurlFtp = 1,   // "curlftp"
  kTransferCurlHttp = 2,  // "curlhttp"
  kTransferWinFtp = 3,    // "winftp": served by the same FTP session here
  kTransferTelvo = 4,     // "telvo": no session; the service interface's file calls
};

// Failures raised by sessions and streams (as platform::com::ComError, with the thread's error
// object describing them).
constexpr platform::com::HRESULT FRV_E_TRANSFER = platform::com::make_hresult(0x80040001);
constexpr platform::com::HRESULT FRV_E_RECEIVE_TIMEOUT = platform::com::make_hresult(0x80040002);
constexpr platform::com::HRESULT FRV_E_SEND_TIMEOUT = platform::com::make_hresult(0x80040003);

// The process's transfer method, settled at the first call: the user's setting
// "...\NUV\FileTransfer" value "Method" (any case), else HTTP for systems reached through the
// remote service manager or with an FTP command port above 65535, else FTP.
TransferMethod GetTransferMethod();

// One connection to the telephone system's FTP or HTTP server, serving one stream at a time.
// The session must outlive its streams.
class FileTransferSession {
 public:
  virtual ~FileTransferSession() = default;
  // Connects; raises ComError on failure.
  virtual platform::com::HRESULT Open() = 0;
  virtual platform::com::HRESULT Close() = 0;
  // Opens the telephone-system file `path` (at most 256 characters): mode 0 reads, 1 writes;
  // `size` is the number of bytes that will be written, all ones when unknown.
  virtual platform::com::HRESULT OpenStream(const char* path, int mode, uint64_t size,
                                            platform::com::IStream** stream) = 0;
  // 1 or 2 for the curl methods, 3 for a session made for "winftp".
  virtual int GetMethod() = 0;
};

// A session for `method` 1 to 3 (else null): `host` names the server ("address" or
// "address:port"; empty = the current system's); `sink` is kept for the session's life.
std::unique_ptr<FileTransferSession> CreateTransferSession(int method, const std::string& host,
                                                           IFrvProgressNotify* sink);

// ---- The current system's side of a transfer ------------------------------------------------

// What a session needs to know of the current system. Attribute bits 4 and 8 mark a system
// reached through the remote service manager.
struct TransferSystemInfo {
  uint32_t attributes = 0;
  std::string address_text;        // the system's Ethernet address text (remote service manager)
  uint32_t connection_address = 0; // the connection's IPv4 address, first byte most significant
  uint32_t ftp_command_port = 21;
  uint32_t alt_http_port = 0;      // 0: the default 8000
  std::u16string user, password;   // the connection's login (HTTP)
};

// Supplies the current system's transfer facts; nullopt when there is no current system. The
// connection's facts (address, login) are asked for only `with_connection`. May throw
// platform::com::ComError. By default they come from the current system (FrvGetCurrentSystem,
// its ports and its connection object); tests may put another source in its place (null
// restores the default).
using TransferSystemSource = std::function<std::optional<TransferSystemInfo>(bool with_connection)>;
void FrvSetTransferSystemSource(TransferSystemSource source);

// ---- Retries ---------------------------------------------------------------------------------

// The silent retry count, "...\NUV\FileTransfer" string value "MaxSilentRetries", read once per
// process; missing, unreadable or negative gives 1.
int FrvGetMaxSilentRetries();

// Runs `send` for the entry `name`; when it raises a ComError, closes `session` (if any), retries
// silently up to the silent retry count and then asks with the "File Transfer" Retry/Cancel box,
// reopening `session` before each new try. Returns what `send` returns, 1 after Cancel, or the
// failure of the session's Close or Open.
platform::com::HRESULT FrvSendWithRetries(const std::string& name, FileTransferSession* session,
                                          const std::function<platform::com::HRESULT()>& send);

// Who answers the Retry/Cancel box of the transfers made on this thread: a message box of the
// calling thread by default; a worker installs an asker that hands the question to the GUI thread
// (text, caption, MB_* style; answers the ID* of the button). Kept while the scope lives.
using FrvTransferAsker = std::function<int(const std::string& text, const std::string& caption, unsigned style)>;
class FrvTransferAskerScope {
 public:
  explicit FrvTransferAskerScope(FrvTransferAsker asker);
  ~FrvTransferAskerScope();
  FrvTransferAskerScope(const FrvTransferAskerScope&) = delete;
  FrvTransferAskerScope& operator=(const FrvTransferAskerScope&) = delete;

 private:
  FrvTransferAsker previous_;
};

namespace frvtools::testing {
// Forgets the settled transfer method and retry count.
void reset_transfer_settings();
// The clock of the sessions created from now on (null: the host's clock).
void set_transfer_clock(platform::ui::Clock* clock);
}  // namespace frvtools::testing
