/*
 * Plays the system store, its groups, systems, connections and the connection manager in memory
 * for tests. The store keeps systems and groups in maps keyed by the text form of their GUIDs; a
 * group object holds just its id and a store reference and works on the store's record. Fields set
 * by the test decide what calls answer: most note their name first, then give a set failure, then
 * check pointers and act. Because the name is noted first, refused calls appear in the record too.
 */
#include "frvtools/testing/fake_systems.h"

#include <algorithm>
#include <cstring>

namespace frvtools::testing {

using namespace platform::com;

namespace {

// Sets the thread's error text together with the code, so that a caller reading the error object
// finds a description. Paths that return a bare code such as E_POINTER leave the thread's error as
// it was.
HRESULT fail(HRESULT hr, const char16_t* text) {
  set_thread_error(text);
  return hr;
}

// Cuts the text to N - 1 characters and zeroes the rest, so the array is terminated and keeps no
// old characters. With N = 4, "12345" becomes "123" and a zero; a null src gives an empty text.
template <size_t N>
void copy_text(WCHAR (&dst)[N], const char16_t* src) {
  size_t n = 0;
  for (; src && src[n] && n + 1 < N; ++n) dst[n] = src[n];
  std::fill(dst + n, dst + N, 0);
}

// A snapshot enumerator over records; Next hands out one record per call and more on request.
template <class Interface, class Record>
class FakeEnum : public ComObject<FakeEnum<Interface, Record>, Interface> {
 public:
  explicit FakeEnum(std::vector<Record> records) : records_(std::move(records)) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<Interface>(this)}, riid, ppv); }
  HRESULT Clone(Interface**) override { return E_NOTIMPL; }
  // S_OK means that at least one record was delivered, not that celt was met: with two records
  // left and celt 5, *fetched is 2 and the result S_OK, and the next call gives 0 and S_FALSE.
  // Callers must therefore go by *fetched, which is required even for a single record.
  HRESULT Next(ULONG celt, Record* out, ULONG* fetched) override {
    if (!out || !fetched) return E_POINTER;
    ULONG n = 0;
    while (n < celt && pos_ < records_.size()) out[n++] = records_[pos_++];
    *fetched = n;
    return n > 0 ? S_OK : S_FALSE;
  }
  HRESULT Reset() override { return E_NOTIMPL; }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }

 private:
  std::vector<Record> records_;
  size_t pos_ = 0;
};

// The enumerator owns its copy of the records, so later changes in the store do not reach it.
// detach passes the reference to the caller without another AddRef. An empty list still gives an
// enumerator, whose first Next returns S_FALSE.
template <class Interface, class Record>
HRESULT hand_out(std::vector<Record> records, Interface** out) {
  if (!out) return E_POINTER;
  auto e = make_fake<FakeEnum<Interface, Record>>(std::move(records));
  *out = e.detach();
  return S_OK;
}

}  // namespace

// Fills the parameter block that matches conntype and flags it as present. major and minor count
// for an offline system alone; an Ethernet system takes its version from its connection's details,
// see GetOzkVersion.
SYSTEMINFO make_system_info(const GUID& id, const char16_t* name, bool offline, uint32_t major, uint32_t minor) {
  SYSTEMINFO info{};
  info.id = id;
  info.conntype = offline ? CONNTYPE_OFFLINE : CONNTYPE_ETHERNET;
  info.flags = SIF_NAME | (offline ? SIF_OFFLINEPARAM : SIF_ETHERNETPARAM);
  copy_text(info.szName, name);
  if (offline) {
    info.offlineparam.uCountry = 49;
    info.offlineparam.uLanguage = 1;
    copy_text(info.offlineparam.szBaseNum, u"100");
    info.offlineparam.uSystemType = 1;
    info.offlineparam.uOzkMajor = major;
    info.offlineparam.uOzkMinor = minor;
  } else {
    copy_text(info.ethernetparam.szIpAddr, u"192.168.1.2");
  }
  return info;
}

// ---- FakeConnection -------------------------------------------------------------------------

HRESULT FakeConnection::query(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // The two switches let a test play a connection that lacks the newer interfaces. IUnknown and
  // the connection interfaces all get the same IConnection4 pointer, which keeps COM's rule that
  // an object has one IUnknown address. ISupportErrorInfo is a separate base and needs its own
  // cast.
  if (riid == IUnknown::iid || riid == IConnection::iid || riid == ISupportErrorInfo::iid ||
      (answers_connection3 && (riid == IConnection2::iid || riid == IConnection3::iid)) ||
      (answers_connection4 && riid == IConnection4::iid)) {
    if (riid == ISupportErrorInfo::iid)
      *ppv = static_cast<ISupportErrorInfo*>(this);
    else
      *ppv = static_cast<IConnection4*>(this);
    AddRef();
    return S_OK;
  }
  // This interface is offered just while program_logins holds a value, so an empty optional plays
  // a connection that does not count logins per program.
  if (riid == signon::IProgramLogins::iid && program_logins) {
    *ppv = static_cast<signon::IProgramLogins*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT FakeConnection::GetProgramLogins(uint32_t* logins) {
  note("GetProgramLogins");
  if (!logins) return E_POINTER;
  *logins = program_logins.value_or(0);
  return S_OK;
}

// The password is not looked at. Each success adds one login, which a Logout has to take back.
HRESULT FakeConnection::Login(LoginPassword*) {
  note("Login");
  if (FAILED(failure)) return fail(failure, u"login failed");
  logged_in = true;
  ++logins;
  return S_OK;
}

// Both failures are tested before any counter changes, so a refused logout leaves the logins
// intact. With logins = 2, the first call returns S_FALSE and stays logged in, the second returns
// S_OK and clears logged_in, and a third gets E_UNEXPECTED. The program's own count falls
// alongside and stops at 0.
HRESULT FakeConnection::Logout(int32_t* options) {
  note("Logout");
  if (FAILED(failure)) return fail(failure, u"logout failed");
  if (FAILED(logout_failure)) return fail(logout_failure, u"logout refused");
  if (logins == 0) return E_UNEXPECTED;
  if (options) logout_options |= *options;
  if (program_logins && *program_logins > 0) --*program_logins;
  if (--logins > 0) return S_FALSE;
  logged_in = false;
  return S_OK;
}

HRESULT FakeConnection::GetSessionCount(int32_t* count) {
  note("GetSessionCount");
  if (FAILED(failure)) return fail(failure, u"no session count");
  if (!count) return E_POINTER;
  *count = logged_in ? session_count : 0;
  // While logged in the result code is the test's choice, so a count can come with a success code
  // other than S_OK.
  return logged_in ? session_count_result : S_FALSE;
}

HRESULT FakeConnection::GetDescriptor(ConnectionDescriptor* out) {
  note("GetDescriptor");
  if (FAILED(failure)) return fail(failure, u"no descriptor");
  if (!out) return E_POINTER;
  // Only the first kConnectionDescriptor1Size bytes are written; whatever the caller's structure
  // holds beyond them stays as it was.
  std::memcpy(out, &descriptor, kConnectionDescriptor1Size);
  return S_OK;
}

HRESULT FakeConnection::GetConnectionInfo(ConnectionDetails* out) {
  note("GetConnectionInfo");
  if (FAILED(failure)) return fail(failure, u"no connection info");
  if (!out) return E_POINTER;
  *out = logged_in ? details : ConnectionDetails{};
  return logged_in ? S_OK : S_FALSE;
}

HRESULT FakeConnection::GetState(ConnectionState* out) {
  note("GetState");
  if (FAILED(failure)) return fail(failure, u"no state");
  if (!out) return E_POINTER;
  *out = ConnectionState{logged_in ? 1u : 0u, logins, 0, 0};
  return S_OK;
}

// The bits gather in the same field as those passed to Logout. Reset does not clear them, so a
// test sees the sum of all options given.
HRESULT FakeConnection::AddLogoutOptions(int32_t options) {
  note("AddLogoutOptions");
  logout_options |= options;
  return S_OK;
}

HRESULT FakeConnection::Login2(LoginCredentials* credentials) {
  note("Login2");
  if (FAILED(failure)) return fail(failure, u"login failed");
  // Null credentials or a null member keep the earlier name or password, and the login still
  // succeeds. GetLogin later hands back what is stored here.
  if (credentials && credentials->pszLoginName) user_name = credentials->pszLoginName;
  if (credentials && credentials->pszPassword) password = credentials->pszPassword;
  logged_in = true;
  ++logins;
  return S_OK;
}

HRESULT FakeConnection::GetConnectionInfo2(ConnectionDetails2* out) {
  note("GetConnectionInfo2");
  if (FAILED(failure)) return fail(failure, u"no connection info");
  if (!out) return E_POINTER;
  *out = logged_in ? ConnectionDetails2{details, user_id} : ConnectionDetails2{};
  return logged_in ? S_OK : S_FALSE;
}

// Drops all logins at once, where Logout takes back one. The stored name, password and logout
// options remain.
HRESULT FakeConnection::Reset() {
  note("Reset");
  if (FAILED(failure)) return fail(failure, u"reset failed");
  logged_in = false;
  logins = 0;
  return S_OK;
}

HRESULT FakeConnection::GetLogin(WCHAR* user, uint32_t user_size, WCHAR* pw, uint32_t pw_size) {
  note("GetLogin");
  if (FAILED(failure)) return fail(failure, u"no login");
  // The sizes count characters including the terminator: a name of 5 characters needs user_size of
  // at least 6. Both buffers are checked before either is written, so a refusal leaves both
  // untouched.
  if (!user || !pw || user_name.size() >= user_size || password.size() >= pw_size) return E_INVALIDARG;
  std::copy(user_name.begin(), user_name.end(), user);
  user[user_name.size()] = 0;
  std::copy(password.begin(), password.end(), pw);
  pw[password.size()] = 0;
  return S_OK;
}

// ---- FakeSystem -----------------------------------------------------------------------------

HRESULT FakeSystem::query(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // The system interfaces share one ISystem3 pointer, which keeps the IUnknown address the same
  // however it is asked for. The two switches are independent: with answers_system3 alone set,
  // ISystem2 is still refused.
  if (riid == IUnknown::iid || riid == ISystem::iid || (answers_system2 && riid == ISystem2::iid) ||
      (answers_system3 && riid == ISystem3::iid)) {
    *ppv = static_cast<ISystem3*>(this);
  } else if (riid == ISupportErrorInfo::iid) {
    *ppv = static_cast<ISupportErrorInfo*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT FakeSystem::GetSystemInfo(SYSTEMINFO* out) {
  note("GetSystemInfo");
  if (FAILED(failure)) return fail(failure, u"system information unavailable");
  if (!out) return E_POINTER;
  *out = info;
  return S_OK;
}

HRESULT FakeSystem::SetSystemInfo(SYSTEMINFO* in) {
  note("SetSystemInfo");
  if (FAILED(failure)) return fail(failure, u"system information not stored");
  if (!in) return E_POINTER;
  // The id is the store's map key and the attributes decide whether listings show the system, so
  // both survive the overwrite. Everything else is replaced, whatever the incoming flags say.
  GUID keep = info.id;
  uint32_t attributes = info.attributes;
  info = *in;
  info.id = keep;
  info.attributes = attributes;
  return S_OK;
}

HRESULT FakeSystem::SetParent(GUID* group) {
  note("SetParent");
  if (FAILED(failure)) return fail(failure, u"cannot move");
  if (!group) return E_POINTER;
  // This assignment is the whole move: groups keep no member lists and find their systems by
  // comparing parent.
  parent = *group;
  return S_OK;
}

HRESULT FakeSystem::IsConnected(uint32_t uID, DWORD options) {
  note("IsConnected");
  if (FAILED(failure)) return fail(failure, u"connection state unknown");
  // Every option bit asked for must be set in logged_in_options: with 6 set there, options 2 or 0
  // pass and options 1 give S_FALSE. logged_in still has the last word, even for an id that has
  // connected before.
  if ((options & logged_in_options) != options) return S_FALSE;
  if (login_ids_matter && !logged_in_ids.count(uID)) return S_FALSE;
  return logged_in ? S_OK : S_FALSE;
}

HRESULT FakeSystem::Connect(int32_t hwnd, LOGININFO* login, IUnknown** out) {
  note("Connect");
  // The attempt is recorded before any failure is returned, so refused logins can be checked too.
  // A null login is stored as an empty LOGININFO, which keeps logins and login_windows the same
  // length.
  logins.push_back(login ? *login : LOGININFO{});
  login_windows.push_back(hwnd);
  if (FAILED(failure)) return fail(failure, u"login failed");
  if (FAILED(connect_result)) return fail(connect_result, u"login failed");
  // A success code other than S_OK, such as S_FALSE, is passed back without logging in and with a
  // null connection.
  if (connect_result == S_OK) logged_in = true;
  if (connect_result == S_OK && login) logged_in_ids.insert(login->dwID);
  if (out) {
    *out = nullptr;
    if (connect_result == S_OK && connection) *out = static_cast<IConnection4*>(connection.get()), (*out)->AddRef();
  }
  return connect_result;
}

// Shows up in the notes as Disconnect2 and adds a 0 to disconnects, since no option is set.
HRESULT FakeSystem::Disconnect(uint32_t uID) { return Disconnect2(uID, 0, 0, 0); }

HRESULT FakeSystem::IsOfflineSystem() {
  note("IsOfflineSystem");
  if (FAILED(failure)) return fail(failure, u"system information unavailable");
  return info.conntype == CONNTYPE_OFFLINE ? S_OK : S_FALSE;
}

HRESULT FakeSystem::GetConnectionObject(uint32_t, DWORD options, IUnknown** out) {
  note("GetConnectionObject");
  if (!out) return E_POINTER;
  *out = nullptr;
  if (FAILED(failure)) return fail(failure, u"no connection");
  // An offline system refuses even when a connection has been set. The login state is not asked
  // here: an online system hands out its connection whether or not logged_in is set.
  if (info.conntype == CONNTYPE_OFFLINE || !connection) return fail(E_FAIL, u"connection type cannot be used");
  if ((options & logged_in_options) != options) return fail(E_FAIL, u"no connection with these options");
  *out = static_cast<IConnection4*>(connection.get());
  (*out)->AddRef();
  return S_OK;
}

HRESULT FakeSystem::IsChild(GUID* group) {
  note("IsChild");
  if (!group) return E_POINTER;
  // The empty GUID is the top-level group, which counts every system as its child. For other
  // groups only the direct parent matches; nesting is not climbed as it is in FakeGroup::IsChild.
  return *group == GUID{} || *group == parent ? S_OK : S_FALSE;
}

HRESULT FakeSystem::GetPort(port_t port, uint32_t* number) {
  note("GetPort");
  if (FAILED(failure)) return fail(failure, u"no port");
  if (!number) return E_POINTER;
  auto it = ports.find(port);
  *number = it == ports.end() ? 0 : it->second;
  return S_OK;
}

HRESULT FakeSystem::Disconnect2(uint32_t, int32_t force, int32_t doRestart, int32_t doSaveDB) {
  note("Disconnect2");
  if (FAILED(failure)) return fail(failure, u"logout failed");
  // The three options are packed into decimal digits so that a test can compare one number: force
  // and save without restart give 101. A failed call adds no entry.
  disconnects.push_back((force ? 100 : 0) + (doRestart ? 10 : 0) + (doSaveDB ? 1 : 0));
  logged_in = false;
  return S_OK;
}

HRESULT FakeSystem::GetOzkVersion(ULONG* version) {
  note("GetOzkVersion");
  // ozk_failure makes the version query fail alone while the system's other calls still succeed.
  if (FAILED(ozk_failure)) return fail(ozk_failure, u"release unknown");
  if (FAILED(failure)) return fail(failure, u"release unknown");
  if (!version) return E_POINTER;
  // S_FALSE stands for an unknown version and leaves *version unwritten, so callers must test for
  // S_OK and not just for success.
  if (!ozk_known) return S_FALSE;
  // Major goes into the top byte and minor into the next: 5 and 2 give 0x05020000, and an online
  // build of 7 makes it 0x05020007. Minor has to stay below 256 and build below 65536, or they run
  // into the field above.
  if (info.conntype == CONNTYPE_OFFLINE) {
    *version = (info.offlineparam.uOzkMajor << 24) | (info.offlineparam.uOzkMinor << 16);
    return S_OK;
  }
  if (!connection) return S_FALSE;
  const ConnectionDetails& d = connection->details;
  *version = (d.dwReleaseMajor << 24) | (d.dwReleaseMinor << 16) | d.dwReleaseBuild;
  return S_OK;
}

HRESULT FakeSystem::SetPort(port_t port, uint32_t number) {
  note("SetPort");
  ports[port] = number;
  return S_OK;
}

// ---- FakeGroup ------------------------------------------------------------------------------

FakeGroup::FakeGroup(FakeSystemStore* store, const GUID& id) : store_(store), id_(id) { store_->AddRef(); }
// Gives back the reference taken in the constructor, which keeps the store alive for as long as a
// client holds the group. The store holds no group objects in return, so no reference cycle
// arises.
FakeGroup::~FakeGroup() { store_->Release(); }

HRESULT FakeGroup::query(REFIID riid, void** ppv) {
  return qi_lookup({qi_entry<ISystemGroup>(this), qi_entry<ISupportErrorInfo>(this)}, riid, ppv);
}

HRESULT FakeGroup::GetSystemGroupInfo(SYSTEMGROUPINFO* out) {
  store_->note("GetSystemGroupInfo");
  // The record is looked up afresh at each call, so a group object that outlives its removed
  // record answers E_INVALIDARG.
  auto it = store_->groups.find(guid_to_string(id_));
  if (it == store_->groups.end()) return E_INVALIDARG;
  if (!out) return E_POINTER;
  *out = it->second.info;
  return S_OK;
}

HRESULT FakeGroup::EnumSYSTEMINFO(IEnumSYSTEMINFO** out) {
  store_->note("Group.EnumSYSTEMINFO");
  std::vector<SYSTEMINFO> records;
  // Lists direct members, not those of nested groups. Temporary systems are hidden here, yet
  // HasChildren and RemoveSystemGroup count them.
  for (const auto& [key, s] : store_->systems)
    if (s->parent == id_ && !(s->info.attributes & SYSTEM_ATTRIBUTE_TEMPORARY)) records.push_back(s->info);
  return hand_out(std::move(records), out);
}

HRESULT FakeGroup::EnumSYSTEMGROUPINFO(IEnumSYSTEMGROUPINFO** out) {
  store_->note("Group.EnumSYSTEMGROUPINFO");
  std::vector<SYSTEMGROUPINFO> records;
  // The top-level group's parent is the empty GUID, which is also its own id; without the id test
  // it would be listed as its own child.
  for (const auto& [key, g] : store_->groups)
    if (!(g.info.id == GUID{}) && g.parent == id_) records.push_back(g.info);
  return hand_out(std::move(records), out);
}

HRESULT FakeGroup::CreateSystem(SYSTEMINFO* info) {
  store_->note("CreateSystem");
  if (!info) return E_POINTER;
  // The new id is written back into the caller's record. Systems and groups draw from one counter,
  // and the last byte tells them apart: 1 for a system, 2 for a group.
  info->id = GUID{store_->next_id++, 0x5e51, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
  store_->add_system(*info, id_);
  return S_OK;
}

HRESULT FakeGroup::CreateSystemGroup(SYSTEMGROUPINFO* info) {
  store_->note("CreateSystemGroup");
  if (!info) return E_POINTER;
  info->id = GUID{store_->next_id++, 0x5e51, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
  store_->groups[guid_to_string(info->id)] = {*info, id_};
  return S_OK;
}

HRESULT FakeGroup::SetSystemGroupInfo(SYSTEMGROUPINFO* info) {
  store_->note("SetSystemGroupInfo");
  if (!info) return E_POINTER;
  // The group changed is the one named by info->id, which need not be the one this object was made
  // for.
  if (info->id == GUID{}) return fail(E_FAIL, u"Cannot change top-level system group");
  auto it = store_->groups.find(guid_to_string(info->id));
  if (it == store_->groups.end()) return E_INVALIDARG;
  SYSTEMGROUPINFO& g = it->second.info;
  if (info->flags & SGIF_NAME) std::copy(std::begin(info->szName), std::end(info->szName), g.szName);
  if (info->flags & SGIF_REMARK) std::copy(std::begin(info->szRemark), std::end(info->szRemark), g.szRemark);
  // Flags are only added: setting a remark on a named group leaves the name and its flag in place.
  g.flags |= info->flags;
  return S_OK;
}

HRESULT FakeGroup::SetParent(GUID* group) {
  store_->note("Group.SetParent");
  if (!group) return E_POINTER;
  if (id_ == GUID{}) return fail(E_FAIL, u"Cannot change top-level system group");
  auto it = store_->groups.find(guid_to_string(id_));
  if (it == store_->groups.end()) return E_INVALIDARG;
  it->second.parent = *group;
  return S_OK;
}

// Climbs the parents at any depth. With C in B and B in A, asking C for A finds B on the first
// pass and A on the second, giving S_OK. The top-level group is nobody's child, and every other
// group is below it without a look-up.
HRESULT FakeGroup::IsChild(GUID* group) {
  store_->note("Group.IsChild");
  if (!group) return E_POINTER;
  if (id_ == GUID{}) return S_FALSE;
  if (*group == GUID{}) return S_OK;
  GUID current = id_;
  // The bound ends the walk with S_FALSE if parents set through SetParent form a loop; a proper
  // chain is shorter than the number of groups.
  for (size_t depth = 0; depth <= store_->groups.size(); ++depth) {
    auto it = store_->groups.find(guid_to_string(current));
    if (it == store_->groups.end()) return E_INVALIDARG;
    if (it->second.parent == *group) return S_OK;
    if (it->second.parent == GUID{}) return S_FALSE;
    current = it->second.parent;
  }
  return S_FALSE;
}

HRESULT FakeGroup::HasChildren() {
  store_->note("HasChildren");
  for (const auto& [key, s] : store_->systems)
    if (s->parent == id_) return S_OK;
  for (const auto& [key, g] : store_->groups)
    if (!(g.info.id == GUID{}) && g.parent == id_) return S_OK;
  return S_FALSE;
}

// ---- FakeSystemStore ------------------------------------------------------------------------

FakeSystemStore::FakeSystemStore() {
  // The top-level group has to exist from the start, because GetSystemGroup answers just for ids
  // in the map and new groups and systems need a group to be created from.
  Group top{};
  top.info.flags = SGIF_NAME;
  copy_text(top.info.szName, u"ZLT");
  groups[guid_to_string(GUID{})] = top;
}

HRESULT FakeSystemStore::query(REFIID riid, void** ppv) {
  return qi_lookup({qi_entry<ISystemStore2>(this), qi_entry<ISystemStore>(this), qi_entry<ISupportErrorInfo>(this)},
                   riid, ppv);
}

// The map and the caller share one object, so what a test changes on the returned system is what
// the store answers with. An id already present is replaced; the earlier object lives on while
// others hold it.
ComPtr<FakeSystem> FakeSystemStore::add_system(const SYSTEMINFO& info, const GUID& parent) {
  auto s = make_fake<FakeSystem>(info);
  s->parent = parent;
  systems[guid_to_string(info.id)] = s;
  return s;
}

void FakeSystemStore::add_group(const GUID& id, const char16_t* name, const GUID& parent) {
  Group g{};
  g.info.id = id;
  g.info.flags = SGIF_NAME;
  copy_text(g.info.szName, name);
  g.parent = parent;
  groups[guid_to_string(id)] = g;
}

HRESULT FakeSystemStore::EnumSYSTEMINFO(IEnumSYSTEMINFO** out) {
  note("EnumSYSTEMINFO");
  std::vector<SYSTEMINFO> records;
  for (const auto& [key, s] : systems)
    if (!(s->info.attributes & SYSTEM_ATTRIBUTE_TEMPORARY)) records.push_back(s->info);
  return hand_out(std::move(records), out);
}

HRESULT FakeSystemStore::GetSystemGroup(GUID* id, ISystemGroup** out) {
  note("GetSystemGroup");
  if (!id || !out) return E_POINTER;
  *out = nullptr;
  // Each call makes a new group object, but two objects for one id see each other's changes
  // through the store's record. GetSystem differs: it hands out the stored object itself.
  if (!groups.count(guid_to_string(*id))) return fail(E_INVALIDARG, u"unknown system group");
  *out = make_fake<FakeGroup>(this, *id).detach();
  return S_OK;
}

HRESULT FakeSystemStore::GetSystem(GUID* id, ISystem** out) {
  note("GetSystem");
  if (!id || !out) return E_POINTER;
  *out = nullptr;
  auto it = systems.find(guid_to_string(*id));
  if (it == systems.end()) return fail(E_INVALIDARG, u"unknown system");
  *out = it->second.get();
  (*out)->AddRef();
  return S_OK;
}

HRESULT FakeSystemStore::Import(WCHAR* path, GUID*) {
  note("Import");
  // The path is recorded and no file is read; the answer is whatever the test put into
  // import_result. A null path is stored as an empty text.
  imported.emplace_back(path ? path : u"");
  return import_result;
}

HRESULT FakeSystemStore::Export(WCHAR* path, GUID*, int32_t) {
  note("Export");
  exported.emplace_back(path ? path : u"");
  return S_OK;
}

HRESULT FakeSystemStore::Save() {
  note("Save");
  ++saves;
  return S_OK;
}

HRESULT FakeSystemStore::RemoveSystem(GUID* id) {
  note("RemoveSystem");
  if (!id) return E_POINTER;
  // Drops the store's reference only. A caller that still holds the system can go on using it.
  return systems.erase(guid_to_string(*id)) ? S_OK : E_INVALIDARG;
}

HRESULT FakeSystemStore::RemoveSystemGroup(GUID* id) {
  note("RemoveSystemGroup");
  if (!id) return E_POINTER;
  auto it = groups.find(guid_to_string(*id));
  if (it == groups.end()) return E_INVALIDARG;
  // A group must be emptied before it can go. A system hidden from the listings as temporary also
  // blocks the removal with E_UNEXPECTED.
  for (const auto& [key, s] : systems)
    if (s->parent == *id) return E_UNEXPECTED;
  for (const auto& [key, g] : groups)
    if (g.parent == *id && !(g.info.id == GUID{})) return E_UNEXPECTED;
  groups.erase(it);
  return S_OK;
}

HRESULT FakeSystemStore::EditSystem(GUID*) {
  note("EditSystem");
  return edit_result;
}

HRESULT FakeSystemStore::EditSystemGroup(GUID*) {
  note("EditSystemGroup");
  return edit_result;
}

HRESULT FakeSystemStore::LoginDialog(GUID* id, LOGININFO*, IUnknown** connection) {
  note("LoginDialog");
  // No dialog appears: login_result is the user's answer, and the chosen system is reported only
  // for S_OK. The connection is null even then.
  if (login_result == S_OK && id) *id = login_id;
  if (connection) *connection = nullptr;
  return login_result;
}

HRESULT FakeSystemStore::IsSystem(GUID* id) {
  note("IsSystem");
  // A null id is answered with S_FALSE, as an unknown one is, and not with E_POINTER.
  return id && systems.count(guid_to_string(*id)) ? S_OK : S_FALSE;
}

HRESULT FakeSystemStore::IsSystemGroup(GUID* id) {
  note("IsSystemGroup");
  return id && groups.count(guid_to_string(*id)) ? S_OK : S_FALSE;
}

HRESULT FakeSystemStore::Repair() {
  note("Repair");
  return E_NOTIMPL;
}

HRESULT FakeSystemStore::Reset() {
  note("Reset");
  ++resets;
  return S_OK;
}

HRESULT FakeSystemStore::DisconnectAllSystems(uint32_t uID, int32_t doRestart, int32_t doSaveDB) {
  note("DisconnectAllSystems");
  HRESULT result = S_OK;
  // One failure does not stop the round: the remaining systems are still disconnected and S_FALSE
  // reports that some refused. Logged-out systems are skipped and get no entry in disconnects; the
  // others record a forced one, such as 110 with restart alone.
  for (auto& [key, s] : systems)
    if (s->logged_in && FAILED(s->Disconnect2(uID, 1, doRestart, doSaveDB))) result = S_FALSE;
  return result;
}

HRESULT FakeSystemStore::HasConnectedSystems() {
  note("HasConnectedSystems");
  for (const auto& [key, s] : systems)
    if (s->logged_in) return S_OK;
  return S_FALSE;
}

// ---- FakeConnectionManager ------------------------------------------------------------------

namespace {

// Walks a snapshot of fake connections, one per call, each handed out with a reference.
class ConnectionEnum : public ComObject<ConnectionEnum, IEnumConnection> {
 public:
  // The list holds references, so the connections stay alive during the walk even if the manager's
  // own list changes.
  explicit ConnectionEnum(std::vector<ComPtr<FakeConnection>> list) : list_(std::move(list)) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IEnumConnection>(this)}, riid, ppv); }
  HRESULT Clone(IEnumConnection**) override { return E_NOTIMPL; }
  // The number asked for is ignored, so a caller has to loop until S_FALSE, which comes with
  // *fetched = 0 and leaves *out unwritten.
  HRESULT Next(ULONG, IUnknown** out, ULONG* fetched) override {
    if (!out || !fetched) return E_POINTER;
    *fetched = 0;
    if (next_ >= list_.size()) return S_FALSE;
    *out = list_[next_++]->unknown();
    (*out)->AddRef();
    *fetched = 1;
    return S_OK;
  }
  // Unlike the record enumerator above, this one can be rewound and walked again.
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }

 private:
  std::vector<ComPtr<FakeConnection>> list_;
  size_t next_ = 0;
};

}  // namespace

HRESULT FakeConnectionManager::query(REFIID riid, void** ppv) {
  return qi_lookup({qi_entry<IConnectionManager>(this)}, riid, ppv);
}

HRESULT FakeConnectionManager::GetConnection(ConnectionDescriptor*, IUnknown** out) {
  note("GetConnection");
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT FakeConnectionManager::EnumConnections(IEnumConnection** out) {
  note("EnumConnections");
  if (!out) return E_POINTER;
  *out = nullptr;
  if (FAILED(enum_failure)) return fail(enum_failure, u"the connection manager cannot be reached");
  *out = make_fake<ConnectionEnum>(connections).detach();
  return S_OK;
}

HRESULT FakeConnectionManager::LogoffAll(uint32_t owner, int32_t* flags) {
  note("LogoffAll");
  // The flags are recorded even when no connection belongs to owner; a null pointer counts as 0.
  // Matching connections are marked logged out directly, not through Logout, so their
  // logout_failure plays no part and they note no call.
  logoffs.push_back(flags ? *flags : 0);
  for (auto& c : connections)
    if (c->descriptor.dwID == owner) c->logged_in = false;
  return S_OK;
}

}  // namespace frvtools::testing
