// Computer-interface network: this system as client of one server, and up to 20 remote clients
// it serves. A connection over an ISDN channel has a terminal of its own.
//
// Passwords of served clients are stored as given and handed back only to the configuration;
// nothing here logs or traces them.
#include <cstring>
#include <initializer_list>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
// Keeps two kinds of record: one client entry under a fixed system key, and server entries under
// ids 1 to 20. An ISDN connection also has a terminal whose position is stored in the record,
// which is how it is found again for deletion; an IP connection has none. Creating, replacing and
// deleting records therefore run in a transaction that covers the terminal too. Helpers return 0
// or a status code, which the routines put into their result. Both lists handed out point to
// static arrays that the next call fills anew.
constexpr uint32_t kRelation = 21;
constexpr uint32_t kServers = 20;
constexpr uint32_t kKeytelIct = 23;  // terminal type of the connection's terminal
constexpr uint32_t kIctPort = 6;
const uint8_t kCiNetworkSystemKey[2] = {1, 0};

using Client = uint8_t[DBX__R22101_CI_NET_CLIENT_SIZE];
using CiNetworkServer = uint8_t[DBX__R22001_CI_NET_SERVER_SIZE];
using CiNetworkTerminal = uint8_t[DBX__R04001_ENDGERAET_SIZE];

bool isdn(uint32_t channel) { return channel == VS_CINET_CHANELTYPE_CHB || channel == VS_CINET_CHANELTYPE_CHD; }

// Status of a failed sub-routine: its own code, or 11 when it gave none.
uint32_t ci_network_code_of(const kfgr_status_t& s) { return s.errorinfo.code ? s.errorinfo.code : kViewFailed; }

// Creates the connection terminal with `number` on the system module; its position (frame, slot,
// port, part) into `key`. 0 or a status code.
uint32_t ci_network_terminal_create(const char number[4], uint8_t key[4]) {
  // The module is looked up in frame 1 at the system slot, and the terminal is put under tenant 1
  // regardless of the caller.
  uint8_t module_key[2] = {1, static_cast<uint8_t>(kfgr_system_slot_get())};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
  uint8_t firma[DBX__R07201_FIRMA_SIZE] = {}, tenant = 1;
  if (dbv012__01_get_baugruppe(module_key, module, kfgr::client()) != DBV_OK ||
      dbv072__01_get_firma(&tenant, firma, kfgr::client()) != DBV_OK)
    return kViewFailed;
  vs_eginfo2_t eg{};
  std::memcpy(eg.bgid.id, module + DBX__A01201_ID_OFFSET, 4);
  eg.annr = kIctPort;
  // The same four characters become the terminal's own number and the number it presents.
  std::memcpy(eg.rnr.tlnrnr, number, 4);
  std::memcpy(eg.clip.tlnrnr, number, 4);
  eg.egtyp = static_cast<vs_egtyp_t>(kKeytelIct);
  std::memcpy(eg.faid.id, firma + DBX__A07201_ID_OFFSET, 4);
  auto made = kfgr__vs_eg_create2(eg);
  if (!made.ok) return ci_network_code_of(made);
  uint32_t id = platform::get_u32(made.value.egid.id, 0);
  // The terminal exists by now, so a failure from here on depends on the caller returning without
  // a commit.
  if (!kfgr_serv_anfo_set({0, 4, id})) return kViewFailed;
  CiNetworkTerminal t = {};
  // Creation yields only an id, but the network records store the position, so the terminal is
  // read back to obtain its four position bytes.
  if (dbv040__01_get_endgeraet_by_id(&id, t, kfgr::client()) != DBV_OK) return kViewFailed;
  std::memcpy(key, t + DBX__A04001_RAHMENNR_OFFSET, 4);
  return 0;
}

// Deletes the terminal at a stored position. 0, or a status code when it cannot be read or deleted.
uint32_t terminal_delete(const uint8_t* key, bool missing_is_failure = true) {
  CiNetworkTerminal t = {};
  const uint32_t found = dbv040__01_get_endgeraet(key, t, kfgr::client());
  // Only a definite "not found" can be excused; another read error still ends in kRelation,
  // because the terminal may exist.
  if (found == DBV_NOT_FOUND && !missing_is_failure) return 0;
  if (found != DBV_OK) return kRelation;
  vs_id_t id{};
  std::memcpy(id.id, t + DBX__A04001_ID_OFFSET, 4);
  auto deleted = kfgr__vs_eg_delete(id);
  return deleted.ok ? 0 : kRelation;
}

// A leading blank counts as no number, so " 123" is empty just like "". The length is bounded
// because a four-character number need not be terminated.
bool number_empty(const char* number, size_t size) { return strnlen(number, size) == 0 || number[0] == ' '; }

}  // namespace

kfgr_result_t<vs_cinetclient_t> kfgr__vs_cinetclient_get() {
  kfgr_result_t<vs_cinetclient_t> r;
  Client c = {};
  // A client that is missing or cannot be read sets no error; the result goes back as it was
  // constructed.
  if (dbv221__01_get_ci_net_client(kCiNetworkSystemKey, c, kfgr::client()) != DBV_OK) return r;
  r.value.server_channeltype = static_cast<vs_cinetchanneltype_t>(c[DBX__A22101_CHANNEL_TYPE_OFFSET]);
  std::memcpy(r.value.client_rnr.tlnrnr, c + DBX__A22101_ADDR_NUMBER_OFFSET, 4);
  r.value.client_port = platform::get_u16(c, DBX__A22101_IP_PORT_OFFSET);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_cinetclient_set(vs_cinetclient_t cinetclient) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t channel = cinetclient.server_channeltype;
  if (channel == 0 || channel > VS_CINET_CHANELTYPE_IP) return kfgr_status_set_error(r, kBadInput), r;
  // The port range applies to IP alone and includes both ends: 8800 and 8900 pass, 8799 does not.
  // For the ISDN channels the port is stored without this check.
  if (channel == VS_CINET_CHANELTYPE_IP && (cinetclient.client_port < 8800 || cinetclient.client_port > 8900))
    return kfgr_status_set_error(r, kBadInput), r;
  const char* number = cinetclient.client_rnr.tlnrnr;

  // The stored client is replaced as one change: a failure anywhere leaves it as it was.
  kfgr_transaction tx;
  // An active transaction is required, since the old record is deleted before the new one is
  // created.
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  Client old = {};
  bool stored = dbv221__01_get_ci_net_client(kCiNetworkSystemKey, old, kfgr::client()) == DBV_OK;
  bool same_number = false;
  if (stored) {
    const char* old_number = reinterpret_cast<const char*>(old + DBX__A22101_ADDR_NUMBER_OFFSET);
    bool old_isdn = old[DBX__A22101_CHANNEL_TYPE_OFFSET] != VS_CINET_CHANELTYPE_IP;
    // The terminal can stay when both the old and the new channel are ISDN and the number is
    // unchanged, for example on a switch from CHB to CHD. Two empty numbers do not count as the
    // same, as no terminal belongs to them.
    same_number = old_isdn && isdn(channel) && std::memcmp(old_number, number, 4) == 0 && !number_empty(number, 4);
    bool old_has_number = !number_empty(old_number, 4);
    // Reached with a changed or emptied number or a move to IP. The default argument applies, so a
    // terminal that is already gone stops the replacement with kRelation.
    if (old_isdn && old_has_number && !same_number) {
      if (uint32_t code = terminal_delete(old + DBX__A22101_ICT_RAHMENNR_OFFSET)) return kfgr_status_set_error(r, code), r;
    }
    // The record goes in every case, even for an unchanged number; an ISDN request without a
    // number ends here, as nothing is created afterwards.
    if (dbv221__01_del_ci_net_client(kCiNetworkSystemKey, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  }
  Client c = {};
  // Has to agree with kCiNetworkSystemKey, under which the record is read and deleted later.
  c[DBX__A22101_ANLAGEN_KEY_OFFSET] = 1;
  platform::put_u16(c, DBX__A22101_IP_PORT_OFFSET, static_cast<uint16_t>(cinetclient.client_port));
  c[DBX__A22101_CHANNEL_TYPE_OFFSET] = static_cast<uint8_t>(channel);
  bool create = true;
  if (isdn(channel)) {
    if (number_empty(number, 4)) {
      create = false;  // no number: the client is removed
    } else {
      std::memcpy(c + DBX__A22101_ADDR_NUMBER_OFFSET, number, 4);
      if (same_number) {
        // The kept terminal's position must be carried over from the old image, as the new one
        // starts zeroed; without it a later delete would not find the terminal.
        std::memcpy(c + DBX__A22101_ICT_RAHMENNR_OFFSET, old + DBX__A22101_ICT_RAHMENNR_OFFSET, 5);
      } else if (uint32_t code = ci_network_terminal_create(number, c + DBX__A22101_ICT_RAHMENNR_OFFSET)) {
        return kfgr_status_set_error(r, code), r;
      }
    }
  }
  if (create && dbv221__01_crt_ci_net_client(c, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_cinetfilterlist_t> kfgr__vs_cinetfilterlist_default() {
  static vs_cinetfilter_t filters[5];
  kfgr_result_t<vs_cinetfilterlist_t> r;
  // The array is static and the caller receives a pointer to it, so changes made through an
  // earlier result are wiped before the defaults are set.
  std::memset(filters, 0, sizeof(filters));
  filters[0].fbyte[1] = 1;
  filters[1].fbyte[1] = 120;
  filters[2].fbyte[3] = 3;
  filters[2].fbyte[7] = 3;
  // Pairs of index and value; indexes not named stay 0.
  const uint32_t fourth[][2] = {{0, 63}, {1, 6}, {3, 16}, {4, 63}, {5, 3}, {7, 16}};
  for (const auto& e : fourth) filters[3].fbyte[e[0]] = e[1];
  for (uint32_t i = 0; i < 24; ++i) filters[4].fbyte[i] = 255;
  // Lowers five of the 24 values from 255 to 15; index 18 is not among them and keeps 255.
  for (uint32_t i : {2, 6, 10, 14, 22}) filters[4].fbyte[i] = 15;
  r.value.vs_cinetfilterlist_t_len = 5;
  r.value.vs_cinetfilterlist_t_val = filters;
  return r;
}

kfgr_result_t<vs_cinetserver_t> kfgr__vs_cinetserver_create(vs_cinetserver_t cinetserver) {
  kfgr_result_t<vs_cinetserver_t> r;
  uint32_t channel = cinetserver.client_channeltype;
  if (channel < 1 || channel > VS_CINET_CHANELTYPE_IP) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t id = 0;
  // Takes the lowest free id, so gaps are reused: with 1, 2 and 4 stored the new server gets 3.
  // Only DBV_NOT_FOUND marks an id as free; one that fails to read otherwise is passed over. The
  // caller's client_id plays no part.
  for (uint32_t n = 1; n <= kServers && id == 0; ++n) {
    CiNetworkServer s = {};
    if (dbv220__01_get_ci_net_server(&n, s, kfgr::client()) == DBV_NOT_FOUND) id = n;
  }
  if (id == 0) return kfgr_status_set_error(r, kMaximum), r;
  CiNetworkServer s = {};
  platform::put_u32(s, DBX__A22001_ID_OFFSET, id);
  s[DBX__A22001_CHANNEL_TYPE_OFFSET] = static_cast<uint8_t>(channel);

  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (channel == VS_CINET_CHANELTYPE_IP) {
    // The first member selects the direction: 0 here turns text into address bytes, while the
    // listing passes 1 for the way back. The text argument comes before the bytes in both calls.
    kfgr_convert_status_t st{0, 0};
    char text[16];
    std::memcpy(text, cinetserver.client_ip.ipaddr, sizeof(text));
    // Ends the copy even if the field arrives without a terminator; the longest dotted IPv4
    // address, 15 characters, still fits.
    text[15] = 0;
    if (!kfgr_ipaddr_convert(st, text, s + DBX__A22001_IP_ADDR_CLIENT_OFFSET))
      return kfgr_status_set_error(r, st.code ? st.code : kBadInput), r;
    platform::put_u16(s, DBX__A22001_IP_PORT_CLIENT_OFFSET, static_cast<uint16_t>(cinetserver.client_port));
  } else {
    // The terminal's number is picked from the free ones, not given by the caller; client_rnr is
    // stored separately in the record.
    auto free_number = kfgr_rnr_find_free2("c000", 1);
    if (!free_number.ok) return kfgr_status_set_error(r, ci_network_code_of(free_number)), r;
    char number[4] = {};
    std::memcpy(number, free_number.value.text, 4);
    if (uint32_t code = ci_network_terminal_create(number, s + DBX__A22001_ICT_RAHMENNR_OFFSET)) return kfgr_status_set_error(r, code), r;
    // Arguments run target, source, target size, source size; the listing swaps both pairs.
    kfgr_copy_cleared(s + DBX__A22001_ADDR_NUMBER_OFFSET, cinetserver.client_rnr.extrnr, DBX__A22001_ADDR_NUMBER_LENGTH,
                      sizeof(cinetserver.client_rnr.extrnr));
    // CHB keeps a port beside the number and CHD does not; the listing reads the port under the
    // same condition.
    if (channel == VS_CINET_CHANELTYPE_CHB)
      platform::put_u16(s, DBX__A22001_IP_PORT_CLIENT_OFFSET, static_cast<uint16_t>(cinetserver.client_port));
  }
  kfgr_copy_cleared(s + DBX__A22001_CLIENT_NAME_OFFSET, cinetserver.client_name, DBX__A22001_CLIENT_NAME_LENGTH,
                    sizeof(cinetserver.client_name));
  kfgr_copy_cleared(s + DBX__A22001_PASSWORD_OFFSET, cinetserver.client_passwort.pwcrypted, DBX__A22001_PASSWORD_LENGTH,
                    sizeof(cinetserver.client_passwort.pwcrypted));
  kfgr_copy_cleared(s + DBX__A22001_NUMBER_INTERN_OFFSET, cinetserver.client_numberplan_intern.tlnrnr, 4, 4);
  kfgr_copy_cleared(s + DBX__A22001_NUMBER_OUTGOING_OFFSET, cinetserver.client_numberplan_externout.tlnrnr, 4, 4);
  kfgr_copy_cleared(s + DBX__A22001_NUMBER_INCOMING_OFFSET, cinetserver.client_numberplan_externin.tlnrnr, 4, 4);
  for (uint32_t i = 0; i < 24; ++i) s[DBX__A22001_MSG_FILTER_OFFSET + i] = static_cast<uint8_t>(cinetserver.filter.fbyte[i]);
  // The commit is attempted only after the record was created.
  if (dbv220__01_crt_ci_net_server(s, kfgr::client()) != DBV_OK || tx.commit() != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  // The answer echoes the input with the assigned id; it is not read back from the database.
  r.value = cinetserver;
  r.value.client_id = id;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_cinetserver_delete(vs_cinetserver_t cinetserver) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = cinetserver.client_id;
  if (id < 1 || id > kServers) return kfgr_status_set_error(r, kBadInput), r;
  CiNetworkServer s = {};
  // Channel and terminal position come from the stored record, so from the argument only client_id
  // matters.
  if (dbv220__01_get_ci_net_server(&id, s, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The terminal goes with the server when it is still there; a missing one is no failure.
  if (isdn(s[DBX__A22001_CHANNEL_TYPE_OFFSET]))
    if (uint32_t code = terminal_delete(s + DBX__A22001_ICT_RAHMENNR_OFFSET, false))
      return kfgr_status_set_error(r, code), r;
  if (dbv220__01_del_ci_net_server(&id, kfgr::client()) != DBV_OK || tx.commit() != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_cinetserver_set(vs_cinetserver_t cinetserver) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = cinetserver.client_id;
  if (id < 1 || id > kServers) return kfgr_status_set_error(r, kBadInput), r;
  CiNetworkServer s = {};
  if (dbv220__01_get_ci_net_server(&id, s, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  // Only the message filter can be changed here; other fields of the argument are ignored. An
  // equal filter is not written and still reports success.
  uint8_t filter[24];
  for (uint32_t i = 0; i < 24; ++i) filter[i] = static_cast<uint8_t>(cinetserver.filter.fbyte[i]);
  if (std::memcmp(filter, s + DBX__A22001_MSG_FILTER_OFFSET, 24) != 0 &&
      dbv220__01_set_ci_msg_filter(&id, filter, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_cinetserverlist_t> kfgr__vs_cinetserverlist_get() {
  static vs_cinetserver_t list[kServers];
  kfgr_result_t<vs_cinetserverlist_t> r;
  uint32_t count = 0;
  for (uint32_t id = 1; id <= kServers; ++id) {
    CiNetworkServer s = {};
    // Ids that are free or unreadable are skipped without an error, so positions and ids differ:
    // servers 1 and 4 land in entries 0 and 1.
    if (dbv220__01_get_ci_net_server(&id, s, kfgr::client()) != DBV_OK) continue;
    vs_cinetserver_t& e = list[count++];
    // Clears what an earlier call left in the static entry, as the branches below fill only the
    // fields of their channel type.
    e = {};
    e.client_id = id;
    uint32_t channel = s[DBX__A22001_CHANNEL_TYPE_OFFSET];
    e.client_channeltype = static_cast<vs_cinetchanneltype_t>(channel);
    kfgr_copy_cleared(e.client_name, s + DBX__A22001_CLIENT_NAME_OFFSET, sizeof(e.client_name), DBX__A22001_CLIENT_NAME_LENGTH);
    kfgr_copy_cleared(e.client_passwort.pwcrypted, s + DBX__A22001_PASSWORD_OFFSET, sizeof(e.client_passwort.pwcrypted),
                      DBX__A22001_PASSWORD_LENGTH);
    std::memcpy(e.client_numberplan_intern.tlnrnr, s + DBX__A22001_NUMBER_INTERN_OFFSET, 4);
    std::memcpy(e.client_numberplan_externout.tlnrnr, s + DBX__A22001_NUMBER_OUTGOING_OFFSET, 4);
    std::memcpy(e.client_numberplan_externin.tlnrnr, s + DBX__A22001_NUMBER_INCOMING_OFFSET, 4);
    for (uint32_t i = 0; i < 24; ++i) e.filter.fbyte[i] = s[DBX__A22001_MSG_FILTER_OFFSET + i];
    if (isdn(channel)) {
      kfgr_copy_cleared(e.client_rnr.extrnr, s + DBX__A22001_ADDR_NUMBER_OFFSET, sizeof(e.client_rnr.extrnr),
                        DBX__A22001_ADDR_NUMBER_LENGTH);
      if (channel == VS_CINET_CHANELTYPE_CHB) e.client_port = platform::get_u16(s, DBX__A22001_IP_PORT_CLIENT_OFFSET);
    } else {
      kfgr_convert_status_t st{1, 0};
      kfgr_ipaddr_convert(st, e.client_ip.ipaddr, s + DBX__A22001_IP_ADDR_CLIENT_OFFSET);
      e.client_port = platform::get_u16(s, DBX__A22001_IP_PORT_CLIENT_OFFSET);
    }
  }
  r.value.vs_cinetserverlist_t_len = count;
  r.value.vs_cinetserverlist_t_val = list;
  return r;
}
