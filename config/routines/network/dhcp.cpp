// The DHCP and TFTP server entries of controller modules: ids, names, active state, defaults.
#include <algorithm>

#include "network.h"

using namespace kfgr::net;

namespace {

// Looks up, lists, reads and writes the DHCP and TFTP server records through database views, and
// turns failing view results into interface status codes. The two id lists are answered from
// static arrays, so the next call of the same list overwrites what an earlier result points at. A
// DHCP change is answered by reading the record back, a TFTP change by echoing the input. The
// lease search answers without touching the database.
constexpr uint32_t kNoConnection = 67;
constexpr uint32_t kNotController = 24;
constexpr uint32_t kListCap = 18;

vs_id_t g_dhcp_ids[kListCap];
vs_id_t g_tftp_ids[kListCap];

using DownloadView = uint32_t (*)(const void*, void*, int32_t, int32_t, dbv_client_t*);

// Ids of the records of a server table in key order, at most `room`: the view result (0 also
// when the table holds none).
template <size_t kSize>
uint32_t server_ids(DownloadView view, uint32_t* out, uint32_t room, uint32_t* count) {
  *count = 0;
  // The buffer below has space for 18 records, so a larger room is cut to 18 before the view is
  // told how many to deliver.
  room = std::min(room, kListCap);
  uint8_t list[12 + kListCap * kSize] = {};
  // The list starts with its own size as a 16-bit value; after the call the count stands at byte 4
  // and the records start at byte 12.
  put_u16(list, 0, sizeof(list));
  uint32_t after = 0;
  uint32_t res = view(&after, list, static_cast<int32_t>(room), 0, client());
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res != DBV_OK) return res;
  uint32_t n = std::min(get_u32(list, 4), room);
  // The id is the first field of a record, so record 2 is read at 12 + 2 * kSize.
  for (uint32_t i = 0; i < n; ++i) out[i] = get_u32(list, 12 + i * kSize);
  *count = n;
  return DBV_OK;
}

// Name text of a stored 33-character name: the first 32 characters.
template <size_t N>
void dhcp_name_of(char (&out)[N], const uint8_t* stored) {
  // A name that fills all N characters has no terminator in the result: readers must bound it by
  // the field size.
  std::memset(out, 0, N);
  std::memcpy(out, stored, strnlen(reinterpret_cast<const char*>(stored), N));
}

// The 33-character stored form of a name: at most 32 characters and a terminator.
template <size_t N>
void stored_name(uint8_t* out, const char (&name)[N]) {
  // The target needs N + 1 bytes. Clearing one more byte than can be copied is what terminates a
  // name of full length.
  std::memset(out, 0, N + 1);
  std::memcpy(out, name, strnlen(name, N));
}

// Also called with a result of 0 when a step after the view failed; that gives kViewFailed.
uint32_t missing_or_failed(uint32_t res) { return res == DBV_NOT_FOUND ? kMissing : kViewFailed; }

}  // namespace

// The view result is dropped: a failed read gives 0 just as an empty table does.
uint32_t kfgr::net::tftp_ids(uint32_t* out, uint32_t room) {
  uint32_t count = 0;
  server_ids<DBX__R30901_TFTP_SERVER_SIZE>(dbv309__01_dld_tftp_server, out, room, &count);
  return count;
}

// Reads the module first, because only controllers are accepted here and a lost connection at this
// point has its own status, 67.
kfgr_result_t<vs_id_t> kfgr__vs_dhcpid_get(vs_id_t id) {
  kfgr_result_t<vs_id_t> r;
  uint32_t module_id = id_of(id);
  Module m;
  uint32_t res = read_module_by_id(module_id, m);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : res == DBV_NOT_CONNECTED ? kNoConnection : kViewFailed);
    return r;
  }
  if (!is_controller(m[DBX__A01201_TYP_OFFSET])) {
    kfgr_status_set_error(r, kNotController);
    return r;
  }
  uint32_t dhcp_id = 0;
  res = dbv012__04_get_bg_dhcp_id(&module_id, &dhcp_id, client());
  // A controller without a DHCP entry is no error: the result stays successful with its initial
  // id. A connection lost between the two reads ends the same way.
  if (res == DBV_OK) r.value = make_id(dhcp_id);
  else if (res != DBV_NOT_FOUND && res != DBV_NOT_CONNECTED) kfgr_status_set_error(r, kViewFailed);
  return r;
}

// Unlike the DHCP look-up, this one does not read the module first, so a module that is no
// controller is not reported as such. Without an entry the initial id is returned.
kfgr_result_t<vs_id_t> kfgr__vs_tftpid_get(vs_id_t id) {
  kfgr_result_t<vs_id_t> r;
  uint32_t module_id = id_of(id), tftp_id = 0;
  uint32_t res = dbv012__05_get_bg_tftp_id(&module_id, &tftp_id, client());
  if (res == DBV_OK) r.value = make_id(tftp_id);
  else if (res != DBV_NOT_FOUND && res != DBV_NOT_CONNECTED) kfgr_status_set_error(r, kViewFailed);
  return r;
}

kfgr_result_t<vs_dhcpidlist_t> kfgr__vs_dhcpidlist_get() {
  kfgr_result_t<vs_dhcpidlist_t> r;
  uint32_t ids[kListCap], count = 0;
  if (server_ids<DBX__R30801_BOOTP_DHCP_SERVER_SIZE>(dbv308__01_dld_dhcp_server, ids, kListCap, &count) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The shared array is filled only after a successful read, so a failed call leaves the previous
  // list intact.
  for (uint32_t i = 0; i < count; ++i) g_dhcp_ids[i] = make_id(ids[i]);
  r.value.vs_dhcpidlist_t_len = count;
  r.value.vs_dhcpidlist_t_val = g_dhcp_ids;
  return r;
}

kfgr_result_t<vs_tftpidlist_t> kfgr__vs_tftpidlist_get() {
  kfgr_result_t<vs_tftpidlist_t> r;
  uint32_t ids[kListCap], count = 0;
  if (server_ids<DBX__R30901_TFTP_SERVER_SIZE>(dbv309__01_dld_tftp_server, ids, kListCap, &count) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  for (uint32_t i = 0; i < count; ++i) g_tftp_ids[i] = make_id(ids[i]);
  r.value.vs_tftpidlist_t_len = count;
  r.value.vs_tftpidlist_t_val = g_tftp_ids;
  return r;
}

// Without a default image the bytes read as zero, which gives an empty name and the state off.
kfgr_result_t<vs_dhcpinfo_t> kfgr__vs_dhcpinfo_default() {
  kfgr_result_t<vs_dhcpinfo_t> r;
  image_bytes(image::kDhcpName, r.value.name.dhcpname, sizeof(r.value.name.dhcpname));
  uint8_t active;
  image_bytes(image::kDhcpActive, &active, 1);
  r.value.aktiv = active ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  return r;
}

kfgr_result_t<vs_tftpinfo_t> kfgr__vs_tftpinfo_default() {
  kfgr_result_t<vs_tftpinfo_t> r;
  image_bytes(image::kTftpName, r.value.name.tftpname, sizeof(r.value.name.tftpname));
  uint8_t active, max_trans;
  image_bytes(image::kTftpActive, &active, 1);
  image_bytes(image::kTftpMaxTrans, &max_trans, 1);
  r.value.aktiv = active ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  r.value.maxptrans = max_trans;
  return r;
}

kfgr_result_t<vs_dhcpinfo_t> kfgr__vs_dhcpinfo_get(vs_id_t id) {
  kfgr_result_t<vs_dhcpinfo_t> r;
  uint32_t key = id_of(id);
  uint8_t rec[DBX__R30801_BOOTP_DHCP_SERVER_SIZE];
  if (uint32_t res = dbv308__01_get_dhcp_by_id(&key, rec, client())) {
    kfgr_status_set_error(r, missing_or_failed(res));
    return r;
  }
  r.value.dhcpid = id;
  dhcp_name_of(r.value.name.dhcpname, rec + DBX__A30801_DHCP_NAME_OFFSET);
  r.value.aktiv = rec[DBX__A30801_CONFIG_STAT_OFFSET] ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  return r;
}

kfgr_result_t<vs_tftpinfo_t> kfgr__vs_tftpinfo_get(vs_id_t id) {
  kfgr_result_t<vs_tftpinfo_t> r;
  uint32_t key = id_of(id);
  uint8_t rec[DBX__R30901_TFTP_SERVER_SIZE];
  if (uint32_t res = dbv309__02_get_tftp_by_id(&key, rec, client())) {
    kfgr_status_set_error(r, missing_or_failed(res));
    return r;
  }
  r.value.tftpid = id;
  dhcp_name_of(r.value.name.tftpname, rec + DBX__A30901_TFTP_NAME_OFFSET);
  r.value.aktiv = rec[DBX__A30901_CONFIG_STAT_OFFSET] ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  r.value.maxptrans = rec[DBX__A30901_MAX_PAR_TRANS_OFFSET];
  uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
  // The server's address is not part of its own record: it comes from the VoIP record of the
  // module in the same frame and slot.
  uint32_t res = read_voip(rec[DBX__A30901_RAHMENNR_OFFSET], rec[DBX__A30901_EINBAUPLATZ_OFFSET], voip);
  // If the record was read but its address cannot be converted, res is still 0 and the status
  // becomes kViewFailed. The fields filled so far stay in the result.
  if (res != DBV_OK || !ip_text(r.value.ipaddr, voip + DBX__A03408_IPA_CONTROL_OFFSET)) {
    kfgr_status_set_error(r, missing_or_failed(res));
    return r;
  }
  return r;
}

kfgr_result_t<vs_dhcpinfo_t> kfgr__vs_dhcpinfo_set(vs_dhcpinfo_t info) {
  uint32_t key = id_of(info.dhcpid);
  uint8_t values[1 + 33];
  // Any state other than ON is stored as 0, and the record read back then shows OFF.
  values[0] = info.aktiv == VS_TRISTATE_ON ? 1 : 0;
  stored_name(values + 1, info.name.dhcpname);
  if (uint32_t res = dbv308__01_set_dhcp_server(&key, values, client())) {
    kfgr_result_t<vs_dhcpinfo_t> r;
    kfgr_status_set_error(r, missing_or_failed(res));
    return r;
  }
  return kfgr__vs_dhcpinfo_get(info.dhcpid);
}

// Writes the active flag, the name and the transfer count. The address in the answer is the
// caller's own, since it is neither stored nor read back here.
kfgr_result_t<vs_tftpinfo_t> kfgr__vs_tftpinfo_set(vs_tftpinfo_t info) {
  kfgr_result_t<vs_tftpinfo_t> r;
  r.value = info;
  // The stored count is one byte; the system's limit is 99.
  if (info.maxptrans < 0 || info.maxptrans > 99) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint32_t key = id_of(info.tftpid);
  // One block for the view: byte 0 the active flag, bytes 1 to 33 the name with its terminator,
  // byte 34 the transfer count.
  uint8_t values[1 + 33 + 1];
  values[0] = info.aktiv == VS_TRISTATE_ON ? 1 : 0;
  stored_name(values + 1, info.name.tftpname);
  values[34] = static_cast<uint8_t>(info.maxptrans);
  if (uint32_t res = dbv309__01_set_tftp_server(&key, values, client())) kfgr_status_set_error(r, missing_or_failed(res));
  return r;
}

// The leases a DHCP server has handed out exist only on a running system: offline the search
// finds none. The cursor carries one byte so that a caller can tell it from an ended search.
kfgr_result_t<vs_cookie_t> kfgr__vs_dhcpleasesearch_begin() {
  // Static, because the returned cookie points at it after the function has ended.
  static char started = 1;
  kfgr_result_t<vs_cookie_t> r;
  r.value.cookie.cookie_len = 1;
  r.value.cookie.cookie_val = &started;
  return r;
}

kfgr_result_t<vs_dhcpleasesearchinfo_t> kfgr__vs_dhcpleasesearch_next(vs_cookie_t, unsigned int) {
  return kfgr_result_t<vs_dhcpleasesearchinfo_t>{};  // no leases, the search has ended
}

// The search holds nothing between calls, so there is nothing to release and the cookie is
// ignored.
kfgr_result_t<vs_bool_t> kfgr__vs_dhcpleasesearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
