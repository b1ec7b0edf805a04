// The connection manager's interfaces: one shared connection object per telephone system,
// counting its logins, and the manager that finds, enumerates and logs out connections.
// Method order is the vtable order; each numbered interface extends the one before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/unknown.h"

namespace signon {

using namespace platform::com;

inline constexpr CLSID CLSID_ConnectionManager = make_guid("A3071428-06BD-11D3-AD86-00E02935D8C8");

// Describes the connection of one system; callers zero-fill it. Version 1 ends with
// szCallNumber, version 2 adds dwLoginID, version 3 adds dwPort.
struct ConnectionDescriptor {
  uint32_t dwConnectionType;  // 1 ethernet, 2 INTS0, 3 ISDN, 4 V.24
  uint32_t dwFlags;           // bit 0 keep the login alive, bit 1 remember the password
  uint32_t dwIpAddress;       // first octet in the top byte
  uint32_t dwReleaseMajor;
  uint32_t dwReleaseMinor;
  uint32_t dwID;
  uint32_t dwOptions;
  uint32_t dwAlivePeriod;     // ms; 0 = the kind's default
  WCHAR szCallNumber[232];
  uint32_t dwLoginID;
  uint32_t dwPort;
};
inline constexpr size_t kConnectionDescriptor1Size = 496;
inline constexpr size_t kConnectionDescriptor2Size = 500;
static_assert(offsetof(ConnectionDescriptor, dwID) == 20);
static_assert(offsetof(ConnectionDescriptor, dwLoginID) == kConnectionDescriptor1Size);
static_assert(sizeof(ConnectionDescriptor) == 504);

// The six words kept from the system's login reply. dwIpAddress has the first address byte in
// the most significant position; the release words are major, minor and build.
struct ConnectionDetails {
  uint32_t dwIpAddress;
  uint32_t dwSessionWord;
  uint32_t dwReleaseMajor;
  uint32_t dwReleaseMinor;
  uint32_t dwReleaseBuild;
  uint32_t dwExtraWord;
};
static_assert(sizeof(ConnectionDetails) == 24);

// ConnectionDetails and the logged-in user's id (most significant byte = first id byte).
struct ConnectionDetails2 {
  ConnectionDetails details;
  uint32_t dwUserID;
};
static_assert(sizeof(ConnectionDetails2) == 28);
static_assert(offsetof(ConnectionDetails2, dwUserID) == 24);

struct ConnectionState {
  uint32_t bLoggedIn;   // non-zero while logged in
  uint32_t dwLogins;    // logins not yet logged out
  uint32_t dwAliveCount;
  uint32_t dwLoginTime;  // seconds since 1970, low 32 bits
};
static_assert(sizeof(ConnectionState) == 16);

// The password alone (IConnection::Login).
struct LoginPassword {
  const WCHAR* pszPassword;
};

// Password and login name (IConnection2::Login2).
struct LoginCredentials {
  const WCHAR* pszPassword;
  const WCHAR* pszLoginName;
};

struct IConnection : IUnknown {
  static constexpr IID iid = make_guid("A3071429-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT Login(LoginPassword* password) = 0;
  // S_OK when this was the last login, S_FALSE while logins remain.
  virtual HRESULT Logout(int32_t* options) = 0;
  // Service sessions open over the connection (S_OK counted, S_FALSE estimated).
  virtual HRESULT GetSessionCount(int32_t* count) = 0;
  // The version-1 descriptor (496 bytes); the word at offset 20 is the login owner id.
  virtual HRESULT GetDescriptor(ConnectionDescriptor* descriptor) = 0;
  // S_OK with the six words when logged in, else S_FALSE and zeros.
  virtual HRESULT GetConnectionInfo(ConnectionDetails* details) = 0;
  virtual HRESULT GetState(ConnectionState* state) = 0;
};

struct IConnection2 : IConnection {
  static constexpr IID iid = make_guid("A3071447-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT AddLogoutOptions(int32_t options) = 0;
  virtual HRESULT Login2(LoginCredentials* credentials) = 0;
};

struct IConnection3 : IConnection2 {
  static constexpr IID iid = make_guid("A307146C-06BD-11D3-AD86-00E02935D8C8");
  // As GetConnectionInfo, then the logged-in user's id.
  virtual HRESULT GetConnectionInfo2(ConnectionDetails2* details) = 0;
};

struct IConnection4 : IConnection3 {
  static constexpr IID iid = make_guid("A3071479-06BD-11D3-AD86-00E02935D8C8");
  // Ends the keep-alive, logs out every login and hangs up a dial-up link.
  virtual HRESULT Reset() = 0;
  // The current login's user name and password; E_INVALIDARG when a buffer is too small.
  virtual HRESULT GetLogin(WCHAR* user, uint32_t user_size, WCHAR* password, uint32_t password_size) = 0;
};

// This program's own share of a connection, told by the connection of the user's manager that
// every program of the user shares: each program counts the logins it made there (its logouts
// take them back), so that one program's end leaves the logon the others still use. Not part
// of the numbered interfaces; a connection without it is this process's alone.
struct IProgramLogins : IUnknown {
  static constexpr IID iid = make_guid("3B1F6E2A-5C7D-4E8B-9A41-6D2C8F0B7E15");
  // The logins this program holds on the connection (0 when it holds none).
  virtual HRESULT GetProgramLogins(uint32_t* logins) = 0;
};

// Over the open connections (as IUnknown; callers ask them for IConnection). Clone is not
// served. Next hands out references and answers S_OK even when fewer were left.
struct IEnumConnection : IUnknown {
  static constexpr IID iid = make_guid("A307142A-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT Clone(IEnumConnection** out) = 0;
  virtual HRESULT Next(ULONG count, IUnknown** connections, ULONG* fetched) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Skip(ULONG count) = 0;
};

struct IConnectionManager : IUnknown {
  static constexpr IID iid = make_guid("A3071426-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetConnection(ConnectionDescriptor* descriptor, IUnknown** connection) = 0;
  virtual HRESULT EnumConnections(IEnumConnection** enumerator) = 0;
  // Logs out every connection of owner uID (0 = all): S_OK some, S_FALSE none, E_FAIL a failure.
  virtual HRESULT LogoffAll(uint32_t uID, int32_t* flags) = 0;
};

struct IConnectionManager2 : IConnectionManager {
  static constexpr IID iid = make_guid("A3071448-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetConnection2(ConnectionDescriptor* descriptor, IUnknown** connection) = 0;
};

struct IConnectionManager3 : IConnectionManager2 {
  static constexpr IID iid = make_guid("A30714AB-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetConnection3(ConnectionDescriptor* descriptor, IUnknown** connection) = 0;
};

}  // namespace signon
