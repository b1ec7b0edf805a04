// The release table and the class ids of the service API servers by interface version.
#include "frvtools/server_choice.h"

#include "early_release.h"

#include <cstring>

#include "frvtools/system.h"
#include "frvtools_res.h"
#include "platform/trace.h"
#include "signon/interfaces.h"
#include "ui/resources.h"

using namespace platform::com;

namespace {

// One release of the system: its number, the interface version it speaks and the inclusive range
// of database versions it writes. Lookups go from a release number or a database version to the
// interface version, and that minus one is the index into kClasses. A new release therefore needs
// a row in both tables and a higher limit in valid_version.
struct ReleaseRow {
  const char* label;
  uint32_t major, minor, version, db_min, db_max;
};

// Searched in row order. Row 0 is release 1.0 (files of earlier builds name it "1.1").
// clang-format off
constexpr ReleaseRow kReleases[15] = {
    {"1.0", 1, 0, 1, 0, 13},           {"1.2", 1, 2, 2, 14, 19},
    {"2.0", 2, 0, 3, 20000, 20999},    {"2.1", 2, 1, 4, 21000, 21999},
    {"3.0", 3, 0, 5, 30000, 30999},    {"3.1", 3, 1, 6, 31000, 31999},
    {"3.2", 3, 2, 7, 32000, 32999},    {"3.3", 3, 3, 8, 33000, 33999},
    {"3.4", 3, 4, 9, 34000, 34999},    {"4.0", 4, 0, 10, 40000, 40999},
    {"5.0", 5, 0, 11, 50000, 50999},   {"5.1", 5, 1, 12, 51000, 51999},
    {"6.0", 6, 0, 13, 60000, 60999},   {"6.1", 6, 1, 14, 61000, 61999},
    {"6.2", 6, 2, 15, 62000, 62999},
};
// clang-format on

constexpr CLSID cls(uint32_t data1) {
  // The class ids differ only in their first field, so the table lists just that.
  return CLSID{data1, 0x06BD, 0x11D3, {0xAD, 0x86, 0x00, 0xE0, 0x29, 0x35, 0xD8, 0xC8}};
}

// The four classes of one interface version. The service server comes in an offline and an online
// form, and server_of_version picks between them; database and cache have a single class for both.
struct ClassRow {
  CLSID offline, online, database, cache;
};

// Index = interface version - 1. From version 13 on the offline class has the higher number.
constexpr ClassRow kClasses[15] = {
    {cls(0xA3071334), cls(0xA3071336), cls(0xA30713A0), cls(0xA3071368)},
    {cls(0xA30713D0), cls(0xA30713D1), cls(0xA30713D4), cls(0xA30713D3)},
    {cls(0xA30713E3), cls(0xA30713E4), cls(0xA30713E0), cls(0xA30713E6)},
    {cls(0xA30713FC), cls(0xA30713FD), cls(0xA3071400), cls(0xA30713FE)},
    {cls(0xA3071404), cls(0xA3071405), cls(0xA3071403), cls(0xA3071402)},
    {cls(0xA307143A), cls(0xA307143B), cls(0xA3071439), cls(0xA3071438)},
    {cls(0xA3071441), cls(0xA3071442), cls(0xA307143F), cls(0xA3071444)},
    {cls(0xA3071449), cls(0xA307144A), cls(0xA307144D), cls(0xA307144C)},
    {cls(0xA3071461), cls(0xA3071462), cls(0xA3071465), cls(0xA3071474)},
    {cls(0xA3071471), cls(0xA3071472), cls(0xA3071470), cls(0xA3071474)},
    {cls(0xA3071486), cls(0xA3071487), cls(0xA3071485), cls(0xA3071489)},
    {cls(0xA3071499), cls(0xA307149A), cls(0xA3071498), cls(0xA307149C)},
    {cls(0xA30714A3), cls(0xA30714A2), cls(0xA30714A5), cls(0xA30714A4)},
    {cls(0xA30714B0), cls(0xA30714AF), cls(0xA30714B2), cls(0xA30714B1)},
    {cls(0xA30714B7), cls(0xA30714B6), cls(0xA30714B9), cls(0xA30714B8)},
};

platform::TraceChannel login_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtools.login");
  return channel;
}

// Callers get a system or an exception, so they need not test the result of the lookup.
ComPtr<systems::ISystem> current_system() {
  ComPtr<systems::ISystem> system;
  if (FAILED(FrvGetCurrentSystem(system.put()))) throw ComError(E_FAIL);
  return system;
}

// The result code can be dropped because the pointer is never null here and the other failures
// arrive as exceptions. Zero means the system knows no release, so callers check the range before
// they use it as an index.
ULONG telvo_version() {
  ULONG version = 0;
  FrvGetTelvoVersion(&version);
  return version;
}

bool valid_version(ULONG version) { return version >= 1 && version <= 15; }

// Needs a version from 1 to 15: the index is unsigned, and 0 would wrap far past the table. The
// returned reference points into the static table and stays valid.
const CLSID& server_of_version(ULONG version) {
  const ClassRow& row = kClasses[version - 1];
  return FrvIsOffline() ? row.offline : row.online;
}

// The server class of `version` when the current system has exactly that version.
const CLSID& server_if_version(ULONG version) {
  // The exact match also keeps the index in range, since the callers pass constants from 1 to 15.
  // FrvReportError takes E_NOTIMPL as a possible sign of an early release and words its box
  // accordingly.
  if (telvo_version() != version) throw ComError(E_NOTIMPL);
  return server_of_version(version);
}

constexpr int kIdsNoService = 2700;  // "No service for release %1 is installed on this computer."

// Leaves an error object naming the release of interface version `version` as the thread's one.
void set_no_service_error(ULONG version) {
  // Stays in the message when no row has this version.
  const char* label = "?";
  for (const ReleaseRow& row : kReleases)
    if (row.version == version) label = row.label;
  std::string text = platform::ui::load_string(platform::ui::ResourceRef{&frvtools_resources()}, kIdsNoService);
  if (auto pos = text.find("%1"); pos != std::string::npos) text.replace(pos, 2, label);
  platform::trace(login_channel(), 1, "no service for release %s (interface version %u) is installed", label,
                  static_cast<unsigned>(version));
  ICreateErrorInfo* create = nullptr;
  // Without an error object the caller still returns its error code; only the description is lost.
  if (FAILED(CreateErrorInfo(&create)) || !create) return;
  create->SetDescription(utf8_to_utf16(text).c_str());
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IErrorInfo::iid, reinterpret_cast<void**>(&info))) && info) {
    // The thread's error slot keeps its own reference, so both local ones are released afterwards.
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

// Checked version for the database and cache columns. It throws a bare HRESULT, not a ComError, so
// a handler for ComError alone does not catch it.
ULONG version_for_column() {
  ULONG version = telvo_version();
  if (!valid_version(version)) {
    platform::trace(login_channel(), 1, "bad TELVO version: %u", static_cast<unsigned>(version));
    throw HRESULT(E_FAIL);
  }
  return version;
}

}  // namespace

// The servers run in a process of their own, as 32-bit programs.
DWORD FrvGetTelvoClsctx() { return CLSCTX_LOCAL_SERVER | CLSCTX_ACTIVATE_32_BIT_SERVER; }

// A null pointer is answered with a code, but an unknown release or a failing system throws.
// Callers have to be ready for both.
HRESULT FrvGetTelvoVersion(ULONG* out) {
  if (!out) return E_POINTER;
  ComPtr<systems::ISystem> system = current_system();
  ComPtr<systems::ISystem3> system3;
  check(system->QueryInterface(systems::ISystem3::iid, system3.put_void()));
  ULONG release = 0;
  HRESULT hr = check(system3->GetOzkVersion(&release));
  if (hr != S_OK) {
    *out = 0;  // the system knows no release
    return S_OK;
  }
  // The top byte is the major number and the next one the minor; the low 16 bits are ignored.
  // 0x05010000 gives 5 and 1, which is release 5.1 and interface version 12.
  uint32_t major = release >> 24, minor = (release >> 16) & 0xFF;
  for (const ReleaseRow& row : kReleases) {
    if (row.major == major && row.minor == minor) {
      *out = row.version;
      return S_OK;
    }
  }
  // A release that is missing from the table throws, unlike a system that knows no release, which
  // yields version 0 and S_OK.
  platform::trace(login_channel(), 1, "unknown/unsupported OZK version: %u.%u", major, minor);
  throw ComError(CO_E_NOT_SUPPORTED);
}

const CLSID& FrvGetBestTelvoCLSID() {
  ULONG version = telvo_version();
  // Version 0, from a system without a known release, is stopped here before it can become an
  // index.
  if (!valid_version(version)) {
    platform::trace(login_channel(), 1, "bad TELVO version: %u", static_cast<unsigned>(version));
    throw ComError(E_FAIL);
  }
  return server_of_version(version);
}

HRESULT FrvCreateBestTelvo(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const ULONG version = telvo_version();
  if (!valid_version(version)) {
    platform::trace(login_channel(), 1, "bad TELVO version: %u", static_cast<unsigned>(version));
    throw ComError(E_FAIL);
  }
  // The class follows both the version and whether the current system is offline, so the same call
  // can start different servers as the current system changes.
  const HRESULT hr = CoCreateInstance(server_of_version(version), nullptr, FrvGetTelvoClsctx(), riid, ppv);
  // No module serves the class of this release: said in words, not as a bare class error.
  if (hr == REGDB_E_CLASSNOTREG || hr == CLASS_E_CLASSNOTAVAILABLE || hr == CO_E_DLLNOTFOUND) {
    // The description is left on the thread for the caller to pick up, as TelvoSession does with
    // FrvComError::from_thread. The three codes become one, so callers have a single value to
    // test.
    set_no_service_error(version);
    return REGDB_E_CLASSNOTREG;
  }
  return hr;
}

// This getter and those after it serve callers that need one fixed interface version. Each throws
// E_NOTIMPL when the current system has another.
const CLSID& FrvGetTelvoCLSID() { return server_if_version(1); }
const CLSID& FrvGetTelvo2CLSID() { return server_if_version(2); }
const CLSID& FrvGetTelvo3CLSID() { return server_if_version(3); }
const CLSID& FrvGetTelvo4CLSID() { return server_if_version(4); }
const CLSID& FrvGetTelvo5CLSID() { return server_if_version(5); }
const CLSID& FrvGetTelvo6CLSID() { return server_if_version(6); }
const CLSID& FrvGetTelvo7CLSID() { return server_if_version(7); }
const CLSID& FrvGetTelvo8CLSID() { return server_if_version(8); }
const CLSID& FrvGetTelvo9CLSID() { return server_if_version(9); }
const CLSID& FrvGetTelvo10CLSID() { return server_if_version(10); }
const CLSID& FrvGetTelvo11CLSID() { return server_if_version(11); }
const CLSID& FrvGetTelvo12CLSID() { return server_if_version(12); }
const CLSID& FrvGetTelvo13CLSID() { return server_if_version(13); }
const CLSID& FrvGetTelvo14CLSID() { return server_if_version(14); }
const CLSID& FrvGetTelvo15CLSID() { return server_if_version(15); }

const CLSID& FrvGetBestTelvoDatabaseCLSID() { return kClasses[version_for_column() - 1].database; }

const CLSID& FrvGetBestTelvoCacheCLSID() { return kClasses[version_for_column() - 1].cache; }

// Works from the database version alone and asks no current system. 21500 falls in the row of
// release 2.1, so the class comes from interface version 4. The ranges leave gaps: 22000 matches
// no row and throws.
const CLSID& FrvGetTelvoDatabaseCLSID(unsigned int db_version) {
  for (const ReleaseRow& row : kReleases)
    if (row.db_min <= db_version && db_version <= row.db_max) return kClasses[row.version - 1].database;
  platform::trace(login_channel(), 1, "unknown/unsupported TELVO version: %u", 0u);
  throw HRESULT(CO_E_NOT_SUPPORTED);
}

HRESULT FrvGetOzkReleaseInfo(size_t index, FRVOZKRELEASEINFO& info) {
  // Callers can count up from 0 until S_FALSE, which leaves info untouched.
  if (index >= std::size(kReleases)) return S_FALSE;
  const ReleaseRow& row = kReleases[index];
  FRVOZKRELEASEINFO out{};
  // The structure starts zeroed and the copy stops one byte short, so the label is always
  // terminated.
  std::strncpy(out.szLabel, row.label, sizeof out.szLabel - 1);
  out.uMajor = row.major;
  out.uMinor = row.minor;
  out.uTelvoVersion = row.version;
  out.uDbVersionMin = row.db_min;
  out.uDbVersionMax = row.db_max;
  info = out;
  return S_OK;
}

// Gives the release as one decimal number, major times 1000 plus minor times 100: 5.1 becomes
// 5100. An online system adds its build number to that.
HRESULT FrvGetOzkReleaseVersion(ULONG* out) {
  if (!out) return E_POINTER;
  ComPtr<systems::ISystem> system = current_system();
  systems::SYSTEMINFO info{};
  check(system->GetSystemInfo(&info));
  // An offline system has its release in its own settings, so no connection is asked for.
  if (info.conntype == systems::CONNTYPE_OFFLINE) {
    *out = info.offlineparam.uOzkMajor * 1000 + info.offlineparam.uOzkMinor * 100;
    return S_OK;
  }
  ComPtr<IUnknown> object;
  check(system->GetConnectionObject(1, 0, object.put()));
  auto connection = object.as<signon::IConnection>();
  if (!connection) throw ComError(E_POINTER);
  signon::ConnectionDetails details{};
  // S_FALSE passes check as a success code but is treated as having no details, so it is turned
  // into an error here.
  if (check(connection->GetConnectionInfo(&details)) == S_FALSE) throw ComError(E_FAIL);
  *out = details.dwReleaseMajor * 1000 + details.dwReleaseMinor * 100 + details.dwReleaseBuild;
  return S_OK;
}

namespace frvtools {

// Label of the current system's release when its interface version is 4 or lower, that is up to
// 2.1, else empty. FrvReportError calls this while it reports another error, so exceptions end
// here and yield an empty label. The version is written only along with a label, so the caller
// sets it beforehand.
std::string early_release_label(uint32_t* version) {
  try {
    ComPtr<systems::ISystem3> system3;
    if (FAILED(current_system()->QueryInterface(systems::ISystem3::iid, system3.put_void())) || !system3) return {};
    ULONG release = 0;
    // Covers a failed call as well as a system that knows no release.
    if (system3->GetOzkVersion(&release) != S_OK) return {};
    const uint32_t major = release >> 24, minor = (release >> 16) & 0xFF;
    for (const ReleaseRow& row : kReleases) {
      if (row.major == major && row.minor == minor) {
        if (row.version > 4) return {};
        if (version) *version = static_cast<uint32_t>(row.version);
        return std::to_string(major) + "." + std::to_string(minor);
      }
    }
  } catch (...) {
    // No current system (or it cannot say its release): not an early one.
  }
  return {};
}

}  // namespace frvtools
