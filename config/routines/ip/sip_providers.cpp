// SIP providers: one trunk group of line type SIP with five IP-trunk channels on free ports 187
// to 240 of one module, and the provider record. Creation, change and deletion are each one
// all-or-nothing write.
#include <cstdio>

#include "../sip/later_data.h"
#include "ip.h"
#include "kfgr/consoles.h"

using namespace kfgr::ip;

namespace {

// The check downloads at most this many records in one go, so its search for a duplicate name sees
// every provider only as long as creation holds to the same limit.
constexpr uint32_t kProvidersMax = 10;
// Each channel takes two UDP ports, so five fill ten, exactly the spacing of the bases that
// base_port hands out. A sixth channel would run into the next provider's ports.
constexpr uint32_t kSipProvidersChannels = 5;
constexpr uint32_t kSipProvidersObjectGone = 214;
constexpr uint32_t kNoConnections = 442;
constexpr uint32_t kNoFreeConnections = 443;
constexpr uint32_t kNoFreeNumber = 444;
constexpr uint32_t kBadModule = 439;
constexpr uint32_t kConvertFailed = 19;
// The limits are inclusive: a timeout of 3600 and a port of 10000 pass, 3601 and 10001 are
// refused. Both also fit the 16-bit fields of the provider record.
constexpr uint16_t kTimeoutMax = 3600;
constexpr uint16_t kPortMax = 10000;
constexpr uint8_t kSipProtocol = VS_PROTOKOLL_SIP;  // stored as it is read and offered
constexpr size_t kModuleByte45 = 45;

// Check codes of the validation.
constexpr uint32_t kCodeNoTenant = 1;
// These are single values, not a mask. The check reports one at a time and code_status compares it
// in a switch, so two codes combined would fall to its default.
constexpr uint32_t kCodeName = 0x10;
constexpr uint32_t kCodeStunPort = 0x100;
constexpr uint32_t kCodeTimeout = 0x400;
constexpr uint32_t kCodeAccessCode = 0x4000;
constexpr uint32_t kCodeTenant = 0x10000;
constexpr uint32_t kCodeProxyPort = 0x20000;
constexpr uint32_t kCodeNoAccessCode = 0x40000;

// The fields a refusal names (config/messages/fields.tsv).
constexpr const char* kFieldSeizure = "seizure code";
constexpr const char* kFieldBackward = "backward seizure code";

// A status means the input could not be judged or the limit is reached; a code is a verdict on one
// value. The check routine returns the code as its result, while create and set turn it into a
// status through refuse_checked.
struct SipProvidersChecked {
  uint32_t status = 0;          // a status ends the routine
  uint32_t code = 0;            // else the check code (0 valid)
  // Points at one of the literals above, so it stays valid after the check has returned.
  const char* field = nullptr;  // the refused field, when the code names one
};

// Downloads up to `max` provider records after `after` (from the beginning when first).
uint32_t providers_download(bool first, uint32_t after, uint32_t max, std::vector<uint8_t>& list, uint32_t* n) {
  // The buffer is a list header followed by room for max records. Its total size goes into the
  // first two bytes before the call, and the number of records delivered is read from offset 4
  // after it.
  list.assign(sizeof(dbv_list_t) + max * kProviderSize, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  // The start id is this function's own copy, so the caller's cursor is untouched and the caller
  // has to advance it from the ids it reads.
  uint32_t res = dbv380__01_dld_sip_provider(&after, list.data(), static_cast<int32_t>(max), first ? 0 : 1, client());
  *n = res == DBV_OK ? std::min<uint32_t>(get_u32(list.data(), 4), max) : 0;
  // The count is 0 on any result but DBV_OK, so a caller may use it without looking at the result,
  // as the default routine does.
  return res;
}
// The pointer leads into the list's own storage: it is good only for i below the delivered count
// and until the next download into the same vector.
const uint8_t* provider_at(const std::vector<uint8_t>& list, uint32_t i) {
  return list.data() + sizeof(dbv_list_t) + i * kProviderSize;
}

// The trunk group owning a call number of kind 1; true when it is the given one.
bool number_of_trunk(const char* number, uint32_t trunk_id, bool* found_any = nullptr) {
  // The number is looked up among the trunk groups first and, failing that, among the routes,
  // where the route's trunk group counts as the owner.
  RnrKey key(1, number);
  uint8_t out[4 + kTrunkSize] = {};
  uint32_t owner = 0;
  // Both lookups put a 4-byte word before the record. When it is zero no record is used, even if
  // the call itself succeeded.
  if (dbv092__03_get_rnr_ass_bndl(key.bytes, out, client()) == DBV_OK && get_u32(out, 0)) {
    owner = t_id(out + 4);
  } else {
    uint8_t route[4 + kRouteSize] = {};
    Trunk t;
    if (dbv092__02_get_rnr_ass_lw(key.bytes, route, client()) == DBV_OK && get_u32(route, 0) &&
        route_trunk(r_id(route + 4), t) == DBV_OK)
      owner = t_id(t);
  }
  // A false return covers both "no owner" and "another owner"; found_any lets the caller tell the
  // two apart.
  if (found_any) *found_any = owner != 0;
  // The test for zero matters for a new provider, whose trunk id is 0: without it, a number nobody
  // owns would count as its own.
  return owner != 0 && owner == trunk_id;
}

// Access-code check of a seizure or reverse seizure code.
uint32_t access_code_check(const char* code, bool change, uint32_t trunk_id) {
  // An empty or malformed code is refused before the dial plan is asked.
  if (!*code || kfgr_digits_valid(2, code) != 1) return kCodeAccessCode;
  kfgr_rnp_check_t plan{};
  // A new provider passes only with result 1. The other accepted results need a change and a
  // number that already belongs to the provider's own trunk group.
  switch (kfgr_rnp_check(plan, code, 1, 4)) {
    case 1: return 0;
    // The number is already in the plan. It passes when this provider's group owns it, so that
    // saving a provider with unchanged codes is not refused.
    case 2: return change && number_of_trunk(code, trunk_id) ? 0 : kCodeAccessCode;
    case 3: {
      // All ten one-digit extensions are tried: for code "0" these are "00" to "09". One owned by
      // this trunk group passes, one owned elsewhere must get result 1 from the plan, and one
      // without an owner turns the answer into a refusal.
      if (!change) return kCodeAccessCode;
      uint32_t out = 0;
      for (char d = '0'; d <= '9'; ++d) {
        char longer[10] = {};
        size_t len = strnlen(code, 8);
        // Codes are looked at up to eight characters, so one that already has eight is refused and
        // not lengthened.
        if (len >= 8) return kCodeAccessCode;
        std::memcpy(longer, code, len);
        longer[len] = d;
        bool any = false;
        if (number_of_trunk(longer, trunk_id, &any)) continue;
        if (!any) {
          out = kCodeAccessCode;
          continue;
        }
        kfgr_rnp_check_t again{};
        if (kfgr_rnp_check(again, longer, 1, 4) != 1) return kCodeAccessCode;
      }
      return out;
    }
    case 4: {
      if (!change) return kCodeAccessCode;
      // The last digit is dropped and the shorter number must belong to this trunk group: "01"
      // passes when the group owns "0".
      char shorter[10] = {};
      std::memcpy(shorter, code, strnlen(code, 8));
      size_t len = std::strlen(shorter);
      if (len) shorter[len - 1] = 0;
      return number_of_trunk(shorter, trunk_id) ? 0 : kCodeAccessCode;
    }
    default: return kCodeAccessCode;
  }
}

// The tests run from the cheap to the costly and stop at the first refusal, so their order decides
// which one the user sees. Nothing is written, and create and set call this before they open their
// transaction.
SipProvidersChecked sip_providers_check(uint32_t context, const vs_sipproviderinfo_t& in) {
  SipProvidersChecked c;
  bool change = context == VS_SIPPROVIDERINFOCHECKCONTEXT_CHANGE;
  if (context != VS_SIPPROVIDERINFOCHECKCONTEXT_NEW && !change) {
    c.status = kBadInput;
    return c;
  }
  uint32_t id = id_of(in.id);
  if (change && id == 0) {
    c.status = kMissing;
    return c;
  }
  // At most 32 characters are copied into 33 zeroed bytes, so the name is terminated even when the
  // input fills its whole field.
  char name[33] = {};
  std::memcpy(name, in.name.sipprovidername, strnlen(in.name.sipprovidername, 32));
  if (!*name) {
    c.code = kCodeName;
    return c;
  }
  std::vector<uint8_t> list;
  uint32_t n = 0;
  // DBV_NOT_FOUND only means that no provider is stored yet. That is fine for a new one, while a
  // change then ends in kMissing below.
  uint32_t res = providers_download(true, 0, kProvidersMax, list, &n);
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    c.status = kViewFailed;
    return c;
  }
  if (n == 0 && change) {
    c.status = kMissing;
    return c;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = provider_at(list, i);
    // The comparison takes in the terminator, so "SIP" and "SIP 2" count as different names. On a
    // change the provider's own record is passed over, otherwise it could not keep its name.
    if (strncmp(reinterpret_cast<const char*>(p + DBX__A38001_PROVIDERNAME_OFFSET), name, 33) == 0 &&
        !(change && get_u32(p, DBX__A38001_ID_OFFSET) == id)) {
      c.code = kCodeName;
      return c;
    }
  }
  // The limit is tested after the names, so with ten providers stored a duplicate name is still
  // reported as a name error and not as kMaximum.
  if (!change && n >= kProvidersMax) {
    c.status = kMaximum;
    return c;
  }
  uint32_t tenant = id_of(in.faid_default);
  if (tenant == 0) {
    // A missing tenant is noted but does not end the check. code_status maps it to 0, and create
    // and set then leave the tenant links as they are.
    c.code = kCodeNoTenant;
  } else {
    uint8_t t[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma_by_id(&tenant, t, client()) != DBV_OK) {
      c.code = kCodeTenant;
      return c;
    }
  }
  uint32_t more = 0;
  // The count comes from the caller; the cap keeps the loop to three entries whatever it says.
  const u_int codes = std::min<u_int>(in.anzbelkz, 3);
  if (in.stunserverport > kPortMax) more = kCodeStunPort;
  else if (in.proxyserverport > kPortMax) more = kCodeProxyPort;
  else if (in.timeout > kTimeoutMax) more = kCodeTimeout;
  else {
    // The loop stops at the first refused code, because its condition also tests the result so
    // far.
    for (u_int i = 0; i < codes && !more; ++i) {
      more = access_code_check(Code(in.arrbelkz[i].tlnrnr).text, change, id);
      if (more) c.field = kFieldSeizure;
    }
    for (u_int i = 0; i < std::min<u_int>(in.anzrbelkz, 3) && !more; ++i) {
      const Code back(in.arrrbelkz[i].tlnrnr);
      more = access_code_check(back.text, change, id);
      // A backward seizure code rests on an access code of the provider's trunk group; a new
      // group has no code but the first it is created with, so any other code is none.
      if (!more && !change && (codes == 0 || std::strcmp(Code(in.arrbelkz[0].tlnrnr).text, back.text) != 0))
        more = kCodeNoAccessCode;
      // The field is set for both kinds of refusal, so the message names the backward seizure code
      // also when the code is valid in itself but rests on no access code. Example: a new provider
      // with seizure code "0" and backward code "9".
      if (more) c.field = kFieldBackward;
    }
  }
  // A later refusal replaces the note about a missing tenant: tenant 0 with a timeout of 4000
  // reports kCodeTimeout.
  if (more) c.code = more;
  return c;
}

// Returns 0 for a code that does not block the operation, and a value without a case of its own
// becomes kBadInput. A new check code therefore needs a line here to get its own message.
uint32_t code_status(uint32_t code, bool change) {
  switch (code) {
    case 0:
    case kCodeNoTenant: return 0;
    case kCodeName: return 434;
    case 0x20: return 282;
    case 0x40: return 435;
    case 0x80: return 436;
    case kCodeStunPort: return 437;
    case 0x200: return 438;
    case kCodeTimeout: return 392;
    case 0x800: return 439;
    case 0x1000: return 173;
    case 0x2000: return 440;
    case kCodeAccessCode: return 320;
    case 0x8000: return 441;
    // On creation an unknown tenant does not stop here. tenant_relink finds it missing later and
    // its status rolls the creation back.
    case kCodeTenant: return change ? 447 : 0;
    case kCodeProxyPort: return 449;
    case kCodeNoAccessCode: return kNoSuchCode;
    default: return kBadInput;
  }
}

// The status of a check that ended the routine or refused a value (0 when it passed); a refused
// field is named as the message's insert.
template <class T>
uint32_t refuse_checked(kfgr_result_t<T>& r, const SipProvidersChecked& c, bool change) {
  // A status outranks the code, and a field name is used only when the refusal comes from a code.
  const uint32_t st = c.status ? c.status : code_status(c.code, change);
  if (!st) return 0;
  if (!c.status && c.field)
    kfgr_status_set_error_text(r, st, c.field);
  else
    kfgr_status_set_error(r, st);
  return st;
}

// Base UDP port of the module: the first of 8210 ... 8300 no SIP channel on it uses.
uint16_t base_port(uint8_t frame, uint8_t slot) {
  // One flag for each base: 8210 is index 0, 8230 is index 2 and 8300 is index 9.
  bool used[10] = {};
  for (uint32_t p = kFirstIpPort; p <= kLastIpPort; ++p) {
    uint8_t key[3] = {frame, slot, static_cast<uint8_t>(p)};
    uint8_t rec[kPortSize], trunk[kIpTrunkSize];
    uint32_t res = dbv013__01_get_anschluss(key, rec, client());
    // An empty port, like one of another type or without a trunk record, takes no base and is
    // passed over.
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return 8210;
    if (rec[DBX__A01301_TYP_OFFSET] != kPortTypeSip) continue;
    res = dbv300__03_get_ip_trunk(key, trunk, client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return 8210;
    uint16_t ip_port = get_u16(trunk, DBX__A30001_IP_PORTNR_OFFSET);
    // Only exact bases count. A provider's first channel sits on its base, say 8210, and marks it;
    // its others on 8212 to 8218 leave a remainder and are ignored.
    if (ip_port >= 8210 && ip_port <= 8300 && (ip_port - 8210) % 10 == 0) used[(ip_port - 8210) / 10] = true;
  }
  for (int i = 0; i < 10; ++i)
    if (!used[i]) return static_cast<uint16_t>(8210 + 10 * i);
  // With all ten bases taken the first is given out again, so the caller always gets a port number
  // and no error.
  return 8210;
}

// Links the trunk group to exactly this tenant (by id).
uint32_t tenant_relink(uint8_t nr, uint32_t tenant_id) {
  // Runs inside the transaction of create or set, which undoes links already removed when a later
  // step here fails.
  std::vector<uint8_t> list;
  uint32_t count = 0;
  uint32_t res = member_list(dbv070__07_get_bndl_ass_firma_id, &nr, 4, 20, list, &count);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  uint8_t tenant[DBX__R07201_FIRMA_SIZE];
  // The wanted tenant is read before any link is touched. Its record is also needed for its
  // number, since the connect and disconnect calls take tenant numbers while the member list holds
  // ids.
  res = dbv072__01_get_firma_by_id(&tenant_id, tenant, client());
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  // Every other tenant is unlinked first. With links to ids 3 and 7 and a request for 7, the link
  // to 3 is removed here and the loop below then finds 7 already in place.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = get_u32(member_at(list, 4, i), 0);
    if (id == tenant_id) continue;
    uint8_t other[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma_by_id(&id, other, client()) != DBV_OK ||
        dbv070__01_disc_buendel_from_fa(&nr, other + DBX__A07201_FIRMEN_NR_OFFSET, client()) != DBV_OK)
      return kViewFailed;
  }
  // An existing link is kept and not connected a second time.
  for (uint32_t i = 0; i < count; ++i)
    if (get_u32(member_at(list, 4, i), 0) == tenant_id) return 0;
  return dbv070__01_conn_buendel_to_fa(&nr, tenant + DBX__A07201_FIRMEN_NR_OFFSET, client()) == DBV_OK ? 0
                                                                                                 : kViewFailed;
}

// The five channels of a provider: local UDP ports base + 2 (n - 1), partner ports one above,
// both addresses 127.0.0.1, the codec and bandwidth of the SIP channels.
uint32_t channels_create(uint8_t frame, uint8_t slot, uint8_t trunk_nr, const char euro[28]) {
  IpChannel c;
  c.frame = frame;
  c.slot = slot;
  c.trunk_group_nr = trunk_nr;
  c.none = kNoConnections;
  c.port_type = kPortTypeSip;
  c.prot_std = kSipProtocol;
  c.euro = euro;
  // Worked out once, before the loop: after the first channel is stored, its base would count as
  // used and a second call would give another one.
  uint16_t base = base_port(frame, slot);
  vs_codecinfo_t codec = kfgr__vs_codecinfo_default(vs_codecinfo_default_arg_t{make_id(0), VS_CODECCONTEXT_SIP}).value;
  uint32_t bandwidth = 0;
  uint8_t bb_on = 0;
  // Bandwidth and quality setting are copied from the first SIP channel found, so a new provider
  // matches the existing ones. With no SIP channel in the system both stay 0.
  uint32_t res = for_each_ip_trunk([&](const uint8_t* rec) {
    if (rec[DBX__A30001_LTG_KANAL_TYP_OFFSET] != kLineKindSip) return true;
    bandwidth = get_u32(rec, DBX__A30001_BANDBREITE_OFFSET);
    bb_on = rec[DBX__A30001_GUETE_KONTEXT_OFFSET] == 1 ? 1 : 0;
    return false;
  });
  if (res != DBV_OK) return kViewFailed;
  kfgr_convert_status_t cs{0, 0};
  char local[16] = "127.0.0.1";
  uint8_t addr[4];
  if (!kfgr_ipaddr_convert(cs, local, addr)) return kConvertFailed;
  for (uint32_t n = 1; n <= kSipProvidersChannels; ++n) {
    // The same IpChannel serves all five rounds, so its record is cleared each time to keep bytes
    // of the previous channel out of the next.
    std::memset(c.trunk, 0, sizeof(c.trunk));
    std::memcpy(c.trunk + DBX__A30001_IP_ADDRESS_OFFSET, addr, 4);
    std::memcpy(c.trunk + DBX__A30001_PARTNER_IP_ADDR_OFFSET, addr, 4);
    // With base 8210, channel 1 gets 8210 and partner port 8211, and channel 5 gets 8218 and 8219.
    uint16_t ip_port = static_cast<uint16_t>(base + 2 * (n - 1));
    put_u16(c.trunk, DBX__A30001_IP_PORTNR_OFFSET, ip_port);
    put_u16(c.trunk, DBX__A30001_PARTNER_IP_PORT_OFFSET, static_cast<uint16_t>(ip_port + 1));
    put_u16(c.trunk, DBX__A30001_CODEC_PAKET_GR_OFFSET, static_cast<uint16_t>(codec.packetsize));
    c.trunk[DBX__A30001_CODEC_OFFSET] = static_cast<uint8_t>(codec.codec);
    c.trunk[DBX__A30001_VAD_OFFSET] = static_cast<uint8_t>(codec.vad);
    c.trunk[DBX__A30001_VIF_OFFSET] = static_cast<uint8_t>(codec.oblig);
    put_u32(c.trunk, DBX__A30001_BANDBREITE_OFFSET, bandwidth);
    c.trunk[DBX__A30001_GUETE_KONTEXT_OFFSET] = bb_on;
    c.trunk[DBX__A30001_LTG_KANAL_TYP_OFFSET] = kLineKindSip;
    // The first failure ends the loop. Channels already made are not removed here; the caller's
    // transaction takes them back.
    if (uint32_t st = ip_channel_create(c)) return st;
  }
  return 0;
}

// Builds the full stored record for both creation and change. It is cleared first so that unused
// bytes are always zero, which matters because a change compares fields over their whole stored
// width.
void sip_providers_record_fill(uint8_t* p, const vs_sipproviderinfo_t& in, uint32_t id) {
  std::memset(p, 0, kProviderSize);
  put_u32(p, DBX__A38001_ID_OFFSET, id);
  p[DBX__A38001_ACCOUNT_SELECTION_OFFSET] = static_cast<uint8_t>(in.selection);
  // The narrowing loses nothing for a checked input, as the timeout and both ports have been held
  // to limits below 65536.
  put_u16(p, DBX__A38001_REGISTER_TMO_OFFSET, static_cast<uint16_t>(in.timeout));
  text_put(p + DBX__A38001_REALM_OFFSET, 33, in.domain.domainname, 32);
  text_put(p + DBX__A38001_PROXY_OFFSET, 33, in.proxyserver.servername, 32);
  text_put(p + DBX__A38001_STUN_SERVER_OFFSET, 33, in.stunserver.servername, 32);
  put_u16(p, DBX__A38001_STUN_PORTNR_OFFSET, static_cast<uint16_t>(in.stunserverport));
  put_u16(p, DBX__A38001_PROXY_PORTNR_OFFSET, static_cast<uint16_t>(in.proxyserverport));
  text_put(p + DBX__A38001_PROVIDERNAME_OFFSET, 33, in.name.sipprovidername, 32);
  text_put(p + DBX__A38001_SW_SWITCH_OFFSET, 65, in.swschalter.swschalter, 64);
  p[DBX__A38001_STUN_REQ_SWITCH_OFFSET] = static_cast<uint8_t>(in.stunrequest);
}

// Must run inside the caller's transaction, since any step may fail after earlier ones have
// written. The order follows the data: the trunk group yields the id and number that the codes,
// tenant link, channels and provider record need. The input is updated with them and becomes the
// created provider.
uint32_t sip_providers_create_steps(vs_sipproviderinfo_t& in, uint8_t frame, uint8_t slot) {
  vs_bndlinfo2_t b{};
  b.xltgtyp = VS_XLTGTYP_SIP;
  b.antyp = VS_ANTYP_FV;
  b.vkr = VS_VERK_GEH_KOM_E;
  auto free_nr = kfgr_bndl_nr_free_get();
  // Without a free number the group is requested with 0, and the trunk group's creation decides
  // what becomes of it.
  b.bndlnr = free_nr.ok ? free_nr.value : 0;
  // A provider given no seizure or no backward seizure code is created without it.
  const bool has_code = in.anzbelkz != 0, has_back = in.anzrbelkz != 0;
  b.anzbelkz = has_code ? 1 : 0;
  // Only the first code of each kind goes into the new group; further entries of the input arrays
  // are not used on creation.
  if (has_code) b.arrbelkz[0] = in.arrbelkz[0];
  b.anzrbelkz = has_back ? 1 : 0;
  if (has_back) b.arrrbelkz[0] = in.arrrbelkz[0];
  b.fvlayer = VS_FVLAYER_XXM;
  b.reserve4 = in.bndlinfo.reserve4;  // the display-in-system state
  auto created = kfgr__vs_bndl_create2(b);
  if (!created.ok) return created.errorinfo.code;  // the trunk group's own refusal
  uint32_t trunk_id = id_of(created.value.bndlid);
  Trunk t;
  if (read_trunk_by_id(trunk_id, t) != DBV_OK) return kViewFailed;
  // The trunk codes' own refusals are passed over as before; a failed write fails the creation.
  auto written = [](const kfgr_status_t& s) { return s.ok || s.errorinfo.code != kViewFailed; };
  if (has_code) {
    vs_belkzinfo_t code{};
    code.bndlid = make_id(trunk_id);
    code.belkz = in.arrbelkz[0];
    if (!written(kfgr__vs_belkzinfo_set(code))) return kViewFailed;
    code.wahlbewmask = 33;
    if (!written(kfgr__vs_belkzinfo_set(code))) return kViewFailed;
  }
  if (has_back) {
    vs_rbelkzinfo_t rcode{};
    rcode.bndlid = make_id(trunk_id);
    rcode.rbelkz = in.arrrbelkz[0];
    rcode.vbfirma1 = 4;
    if (!written(kfgr__vs_rbelkzinfo_set(rcode))) return kViewFailed;
  }
  // The record is read again because the code calls above may have changed it. write_trunk stores
  // the whole record, so an older copy would overwrite their changes.
  if (read_trunk_by_id(trunk_id, t) != DBV_OK) return kViewFailed;
  char euro[28] = {};
  // The joined number goes into the trunk record here and, through channels_create, to each
  // channel.
  intrnr_join(euro, in.bndlinfo.eurornr);
  put_u32(t, DBX__A07001_IP_KEEP_ALIVE_OFFSET, 120);
  std::memcpy(t + DBX__A07001_EURO_RNR_OFFSET, euro, 28);
  std::memcpy(t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, in.bndlinfo.gegenanlage.standort, 24);  // display text
  t[DBX__A07001_BER_AMT_OFFSET] = static_cast<uint8_t>(in.bndlinfo.amtsber);
  t[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = 0;
  t[DBX__A07001_LAYER_12_OFFSET] = 1;
  t[DBX__A07001_PROT_STANDARD_OFFSET] = kSipProtocol;
  t[DBX__A07001_TEI_OFFSET] = 0;
  t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = 1;
  t[DBX__A07001_LAYER3_OFFSET] = 1;
  if (write_trunk(t) != DBV_OK) return kViewFailed;
  uint8_t nr = t_nr(t);
  // The tenant asked for is applied; without one the trunk group keeps the creation's tenant.
  if (id_of(in.faid_default) != 0)
    if (uint32_t st = tenant_relink(nr, id_of(in.faid_default))) return st;

  if (uint32_t st = channels_create(frame, slot, nr, euro)) return st;

  // The provider has the same id as its trunk group. Reading, change and deletion depend on this:
  // they use one id for the provider record, the trunk group and its channels.
  in.id = make_id(trunk_id);
  in.bndlinfo.bndlid = in.id;
  in.bndlinfo.bndlnr = nr;
  uint8_t p[kProviderSize];
  sip_providers_record_fill(p, in, trunk_id);
  return dbv380__01_crt_sip_provider(p, client()) == DBV_OK ? 0 : kViewFailed;
}

// Deletes every account of the provider and their outgoing rules.
uint32_t accounts_delete(uint32_t provider_id) {
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kAccountSize);
  for (;;) {
    // Each round starts again from the provider's beginning, because the accounts of the round
    // before are gone. With 25 accounts the rounds delete 10, 10 and 5, and the next finds none.
    uint8_t start[8] = {};
    put_u32(start, 0, provider_id);
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv381__02_dld_sip_account_prov(start, list.data(), 10, 1, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return kViewFailed;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 10), done = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* a = list.data() + sizeof(dbv_list_t) + i * kAccountSize;
      // A batch can run on into the accounts of another provider; these must not be deleted, so
      // the batch ends there.
      if (get_u32(a, DBX__A38101_PROVIDER_ID_OFFSET) != provider_id) break;
      auto d = kfgr__vs_sipaccount_delete(make_id(get_u32(a, DBX__A38101_ID_OFFSET)));
      if (!d.ok) return kViewFailed;
      ++done;
    }
    // Nothing deleted means that no account of this provider is left. Without this test the same
    // foreign accounts would be fetched forever.
    if (done == 0) break;
  }
  return 0;
}

// The display-in-system text and state of the provider's trunk group, written when changed.
uint32_t display_write(Trunk& t, const vs_ipbndlinfo_t& in) {
  // The change is made on a copy and taken into t only after the write succeeds, so the caller's
  // record always matches what was written.
  Trunk now;
  std::memcpy(now, t, sizeof now);
  std::memcpy(now + DBX__A07001_ANSCHLUSS_RNR_OFFSET, in.gegenanlage.standort, 24);
  now[kDisplayOffset] = display_byte(in.reserve4);
  if (std::memcmp(now, t, sizeof now) == 0) return 0;
  if (write_trunk(now) != DBV_OK) return kViewFailed;
  std::memcpy(t, now, sizeof now);
  return 0;
}

vs_sipproviderinfo_t g_sip_providers_info, g_sip_providers_default, g_sip_providers_created;
// Search results point into this array and are not copied out of it, so the next search call
// overwrites a list the caller still holds.
vs_sipproviderinfo_t g_sip_providers_list[10];
uint8_t g_sip_providers_cookie[16];

}  // namespace

// A refused value is not an error here: the result stays ok and carries the check code. Only a
// check that could not be completed sets an error status.
kfgr_result_t<vs_sipproviderinfocheck_t> kfgr__vs_sipproviderinfo_check(vs_sipproviderinfo_check_arg_t arg) {
  kfgr_result_t<vs_sipproviderinfocheck_t> r;
  SipProvidersChecked c = sip_providers_check(arg.context, arg.sipproviderinfo);
  if (c.status) {
    kfgr_status_set_error(r, c.status);
    return r;
  }
  r.value.sipcheckerrorcode = c.code;
  return r;
}

kfgr_result_t<vs_sipproviderinfo_t> kfgr__vs_sipprovider_create(vs_sipproviderinfo_t in) {
  kfgr_result_t<vs_sipproviderinfo_t> r;
  uint32_t bgid = id_of(in.bg.bgid);
  uint8_t m[kModuleSize];
  if (dbv012__01_get_baugruppe_by_id(&bgid, m, client()) != DBV_OK) {
    kfgr_status_set_error(r, kBadModule);
    return r;
  }
  uint8_t frame = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  // All refusals that depend on the input alone come before the transaction, so they leave nothing
  // to undo.
  if (refuse_checked(r, sip_providers_check(VS_SIPPROVIDERINFOCHECKCONTEXT_NEW, in), false)) return r;
  uint32_t ports = 0;
  uint32_t st = ip_free_port_count(frame, slot, &ports);
  // The module must have room for all five channels at once; four free ports already end the
  // creation.
  if (!st && ports < kSipProvidersChannels) st = kNoConnections;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Must be asked before the steps run. On failure only a number that was not in the table
  // beforehand is taken out again, and a provider without a seizure code counts as known, so
  // nothing is removed for it.
  bool code_known = in.anzbelkz == 0 || kfgr_rnrtab_contains(in.arrbelkz[0].tlnrnr, 3);
  st = sip_providers_create_steps(in, frame, slot);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    if (!code_known) kfgr_rnrtab_remove(in.arrbelkz[0].tlnrnr, 3);
    kfgr_status_set_error(r, st);
    return r;
  }
  g_sip_providers_created = in;
  r.value = g_sip_providers_created;
  return r;
}

// Puts the provider together from its own record, its first channel, the module carrying that
// channel, and the trunk group. If one of these cannot be read the whole call fails, so a caller
// never gets a half-filled provider.
kfgr_result_t<vs_sipproviderinfo_t> kfgr__vs_sipproviderinfo_get(vs_id_t id_in) {
  kfgr_result_t<vs_sipproviderinfo_t> r;
  uint32_t id = id_of(id_in);
  uint8_t p[kProviderSize];
  uint32_t res = dbv380__01_get_sip_provider(&id, p, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  vs_sipproviderinfo_t v{};
  v.id = make_id(id);
  text_get(v.name.sipprovidername, 32, p + DBX__A38001_PROVIDERNAME_OFFSET, 33);
  text_get(v.domain.domainname, 32, p + DBX__A38001_REALM_OFFSET, 33);
  text_get(v.proxyserver.servername, 32, p + DBX__A38001_PROXY_OFFSET, 33);
  text_get(v.stunserver.servername, 32, p + DBX__A38001_STUN_SERVER_OFFSET, 33);
  text_get(v.swschalter.swschalter, 64, p + DBX__A38001_SW_SWITCH_OFFSET, 65);
  v.proxyserverport = get_u16(p, DBX__A38001_PROXY_PORTNR_OFFSET);
  v.stunserverport = get_u16(p, DBX__A38001_STUN_PORTNR_OFFSET);
  v.timeout = get_u16(p, DBX__A38001_REGISTER_TMO_OFFSET);
  v.stunrequest = static_cast<vs_bool_t>(p[DBX__A38001_STUN_REQ_SWITCH_OFFSET]);
  v.selection = static_cast<vs_sipaccountselection_t>(p[DBX__A38001_ACCOUNT_SELECTION_OFFSET]);

  std::vector<uint8_t> list;
  uint32_t count = 0;
  uint8_t trunk[kIpTrunkSize], m[kModuleSize];
  // The provider record does not name its module; the first channel leads to it. A provider
  // without channels is therefore reported as missing.
  if (trunk_ip_trunks(id, list, &count) != DBV_OK || count == 0 ||
      dbv300__03_get_ip_trunk(member_at(list, 3, 0), trunk, client()) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  res = dbv012__01_get_baugruppe(trunk + DBX__A30001_RAHMENNR_OFFSET, m, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  v.bg.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
  v.bg.r = m[DBX__A01201_RAHMENNR_OFFSET];
  v.bg.e = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  v.bg.typ = static_cast<vs_bgtyp_t>(m[DBX__A01201_TYP_OFFSET]);
  auto sbg = kfgr__vs_sbginfo3_get(v.bg.bgid);
  if (!sbg.ok) {
    kfgr_status_set_error(r, sbg.errorinfo.code);
    return r;
  }
  v.ipaddr = sbg.value.sbgipinfo2.voipinfo.ipaddr;

  auto b = kfgr__vs_bndlinfo2_get(make_id(id));
  Trunk t;
  if (!b.ok) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  res = read_trunk_by_id(id, t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  vs_ipbndlinfo_t& bi = v.bndlinfo;
  bi.bndlid = make_id(id);
  bi.bndlnr = b.value.bndlnr;
  bi.xltgtyp = b.value.xltgtyp;
  bi.antyp = b.value.antyp;
  bi.gegenanlage = b.value.gegenanlage;
  bi.reserve4 = b.value.reserve4;
  bi.vkr = b.value.vkr;
  // The trunk group may hold more codes than the provider's arrays are read for, so both counts
  // are capped at 3 and the loops below follow the capped counts.
  v.anzbelkz = std::min<u_int>(b.value.anzbelkz, 3);
  v.anzrbelkz = std::min<u_int>(b.value.anzrbelkz, 3);
  for (u_int i = 0; i < v.anzbelkz; ++i) v.arrbelkz[i] = b.value.arrbelkz[i];
  for (u_int i = 0; i < v.anzrbelkz; ++i) v.arrrbelkz[i] = b.value.arrrbelkz[i];
  // One byte longer than the 28 that are copied, so the text stays terminated. The second number
  // can reuse the buffer because it overwrites all 28.
  char text[29] = {};
  std::memcpy(text, t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 28);
  intrnr_split(bi.intrnr, text);
  std::memcpy(text, t + DBX__A07001_EURO_RNR_OFFSET, 28);
  intrnr_split(bi.eurornr, text);
  bi.protokoll = VS_PROTOKOLL_SIP;
  bi.protokollex = static_cast<vs_protokollex_t>(t[DBX__A07001_PROT_ZUSATZ_OFFSET]);
  bi.konfig = static_cast<vs_konfig_t>(t[DBX__A07001_KONF_PTP_PTMP_OFFSET]);
  std::memcpy(bi.swschalter2.swschalter2, t + DBX__A07001_SW_SCHALTER_OFFSET,
              std::min<size_t>(sizeof(bi.swschalter2.swschalter2), 32));
  bi.tei = t[DBX__A07001_TEI_OFFSET];
  bi.amtsber = static_cast<vs_amtsber_t>(t[DBX__A07001_BER_AMT_OFFSET]);
  bi.betriebsart = static_cast<vs_betriebsart_t>(t[DBX__A07001_LAYER_12_OFFSET]);
  bi.gganr = t[DBX__A07001_GRP_NR_GASPERRE_OFFSET];
  bi.keepalive = get_u32(t, DBX__A07001_IP_KEEP_ALIVE_OFFSET);
  bi.fvlayer = t[DBX__A07001_LAYER3_OFFSET] == 1 ? VS_FVLAYER_XXM : VS_FVLAYER_XXS;

  std::vector<uint8_t> tenants;
  uint32_t n = 0;
  uint8_t nr = t_nr(t);
  // Only the first linked tenant is reported. If none can be read the id stays 0, which a later
  // change takes as "leave the links alone".
  if (member_list(dbv070__07_get_bndl_ass_firma_id, &nr, 4, 8, tenants, &n) == DBV_OK && n)
    v.faid_default = make_id(get_u32(member_at(tenants, 4, 0), 0));
  g_sip_providers_info = v;
  r.value = g_sip_providers_info;
  return r;
}

kfgr_result_t<vs_sipproviderinfo_t> kfgr__vs_sipproviderinfo_set(vs_sipproviderinfo_t in) {
  kfgr_result_t<vs_sipproviderinfo_t> r;
  uint32_t id = id_of(in.id);
  Trunk t;
  // The provider must be readable as a whole, not merely have a trunk group, before anything is
  // checked or changed.
  if (read_trunk_by_id(id, t) != DBV_OK || !kfgr__vs_sipproviderinfo_get(in.id).ok) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  if (refuse_checked(r, sip_providers_check(VS_SIPPROVIDERINFOCHECKCONTEXT_CHANGE, in), true)) return r;
  uint8_t old[kProviderSize], now[kProviderSize];
  uint32_t res = dbv380__01_get_sip_provider(&id, old, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  sip_providers_record_fill(now, in, id);
  // The account selection is fixed at creation: the stored value is kept whatever the input says,
  // and the table below has no row for it.
  now[DBX__A38001_ACCOUNT_SELECTION_OFFSET] = old[DBX__A38001_ACCOUNT_SELECTION_OFFSET];
  // One row for each field that can be changed, with its place in the record, its stored width and
  // the call that writes it. Widths include the terminator: 33 for 32 characters, 65 for 64
  // switches. A field added to the record needs a row here, or its changes are not stored.
  struct Field {
    size_t offset, width;
    uint32_t (*view)(const void*, const void*, dbv_client_t*);
  } fields[] = {
      {DBX__A38001_REGISTER_TMO_OFFSET, 2, dbv380__02_set_sip_register_tmo},
      {DBX__A38001_PROVIDERNAME_OFFSET, 33, dbv380__01_set_sip_providername},
      {DBX__A38001_REALM_OFFSET, 33, dbv380__03_set_sip_realm},
      {DBX__A38001_PROXY_OFFSET, 33, dbv380__04_set_sip_proxy},
      {DBX__A38001_STUN_SERVER_OFFSET, 33, dbv380__05_set_stun_server},
      {DBX__A38001_STUN_PORTNR_OFFSET, 2, dbv380__06_set_stun_portnr},
      {DBX__A38001_PROXY_PORTNR_OFFSET, 2, dbv380__09_set_proxy_portnr},
      {DBX__A38001_SW_SWITCH_OFFSET, 65, dbv380__07_set_sw_switch},
      {DBX__A38001_STUN_REQ_SWITCH_OFFSET, 1, dbv380__08_set_stun_req_switch},
  };
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = 0;
  for (const Field& f : fields) {
    // Unchanged fields are skipped: going from a timeout of 600 to 900 alone makes a single write.
    if (std::memcmp(old + f.offset, now + f.offset, f.width) == 0) continue;
    if (f.view(&id, now + f.offset, client()) != DBV_OK) {
      st = kViewFailed;
      break;
    }
  }
  if (!st) st = display_write(t, in.bndlinfo);
  if (!st && id_of(in.faid_default) != 0) st = tenant_relink(t_nr(t), id_of(in.faid_default));
  // A failed commit is treated like a failed step, so the caller is told of success only when the
  // data is stored.
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  // The answer is read back after the commit and shows the stored provider, not an echo of the
  // input.
  return kfgr__vs_sipproviderinfo_get(in.id);
}

kfgr_result_t<vs_bool_t> kfgr__vs_sipprovider_delete(vs_id_t id_in) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(id_in);
  uint8_t p[kProviderSize];
  if (dbv380__01_get_sip_provider(&id, p, client()) != DBV_OK) {
    kfgr_status_set_error(r, kSipProvidersObjectGone);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Accounts, channels and trunk group first; the provider record goes last, so that a
  // failure never leaves channels without their provider.
  uint32_t st = accounts_delete(id);
  if (!st && ip_channels_remove(id)) st = kViewFailed;
  if (!st) {
    auto d = kfgr__vs_bndl_delete(id_in);
    // The trunk group's own refusal reaches the caller, and the abort below brings back the
    // accounts and channels already deleted.
    if (!d.ok) st = d.errorinfo.code;
  }
  if (!st && dbv380__01_del_sip_provider(&id, client()) != DBV_OK) st = kViewFailed;
  // The later data is stored under the provider's id, so it goes in the same transaction; left
  // behind, it would be laid over any later provider with that id.
  if (!st && (kfgr::later::erase(kfgr::later::kProvider, id) != DBV_OK ||
              kfgr::later::erase(kfgr::later::kProviderCodecRows, id) != DBV_OK))
    st = kViewFailed;
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

// Only proposes values and stores nothing. The module, number and tenant are free or present at
// the time of the call, and creation checks the input again.
kfgr_result_t<vs_sipproviderinfo_t> kfgr__vs_sipproviderinfo_default() {
  kfgr_result_t<vs_sipproviderinfo_t> r;
  vs_sipproviderinfo_t v{};
  std::vector<uint8_t> list;
  uint32_t n = 0;
  providers_download(true, 0, kProvidersMax, list, &n);
  // The number is one more than the providers stored: with two of them the name is "SIP-Provider
  // 3".
  std::snprintf(v.name.sipprovidername, sizeof(v.name.sipprovidername), "SIP-Provider %u", n + 1);
  static const vs_bgmask2_t masks[] = {{3, 0}, {0x2001, 0}, {0x200001, 0}, {0, 3}};
  bool found = false;
  // The masks are tried in order, and the first that yields a suitable module ends the search.
  for (const vs_bgmask2_t& mask : masks) {
    auto bgs = kfgr__vs_bglist_get2(mask);
    if (!bgs.ok) continue;
    // The entries are copied out first, so the calls made inside the loop cannot disturb the list
    // being walked.
    std::vector<vs_bg_t> entries(bgs.value.vs_bglist_t_val, bgs.value.vs_bglist_t_val + bgs.value.vs_bglist_t_len);
    for (const vs_bg_t& e : entries) {
      uint32_t bgid = id_of(e.bgid);
      uint8_t m[kModuleSize];
      uint32_t ports = 0;
      if (dbv012__01_get_baugruppe_by_id(&bgid, m, client()) != DBV_OK || m[kModuleByte45] != 0 ||
          ip_free_port_count(static_cast<uint8_t>(e.r), static_cast<uint8_t>(e.e), &ports) || ports < kSipProvidersChannels)
        continue;
      found = true;
      // The inner loop does not stop at a match, so among several suitable modules of one mask the
      // last is proposed.
      v.bg = e;
      uint8_t re[2] = {static_cast<uint8_t>(e.r), static_cast<uint8_t>(e.e)};
      uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
      std::memset(v.ipaddr.ipaddr, 0, sizeof(v.ipaddr.ipaddr));
      std::strcpy(v.ipaddr.ipaddr, "0.0.0.0");
      if (dbv034__08_get_sbg_zusatz_voip(re, voip, client()) == DBV_OK) {
        kfgr_convert_status_t cs{1, 0};
        char text[16] = {};
        if (kfgr_ipaddr_convert(cs, text, voip + DBX__A03408_IPA_APPLICATION_OFFSET))
          std::memcpy(v.ipaddr.ipaddr, text, 16);
      }
    }
    if (found) break;
  }
  if (!found) {
    kfgr_status_set_error(r, kNoFreeConnections);
    return r;
  }
  auto number = kfgr_default_rnr_free_get();
  if (!number.ok) {
    kfgr_status_set_error(r, kNoFreeNumber);
    return r;
  }
  v.anzbelkz = 1;
  v.anzrbelkz = 1;
  std::memcpy(v.arrbelkz[0].tlnrnr, number.value.text, strnlen(number.value.text, 4));
  // The backward code repeats the seizure code because a new provider's backward code must equal
  // its first access code; any other would be refused with kCodeNoAccessCode.
  v.arrrbelkz[0] = v.arrbelkz[0];
  uint32_t tenant = tenant_id(1);
  if (!tenant) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  v.faid_default = make_id(tenant);
  // 3478 and 5060 are the standard ports of STUN and SIP. Both, like the timeout below, lie within
  // the limits of the check, so the proposal passes it unchanged.
  v.stunserverport = 3478;
  v.proxyserverport = 5060;
  v.timeout = 600;
  v.stunrequest = vs_bool_true;
  v.selection = VS_SIPACCOUNTSELECTION_EXPLICIT;
  v.bndlinfo.vkr = VS_VERK_GEH_KOM_E;
  v.bndlinfo.betriebsart = VS_BETRIEBSART_DAUERAKTIV;
  v.bndlinfo.protokoll = VS_PROTOKOLL_SIP;
  v.bndlinfo.konfig = VS_KONFIG_PTP;
  v.bndlinfo.amtsber = VS_AMTSBER_STUFE7;
  v.bndlinfo.fvlayer = VS_FVLAYER_XXM;
  g_sip_providers_default = v;
  r.value = g_sip_providers_default;
  return r;
}

// Reads no provider yet. The cookie carries the kind of search and the module id, and the next
// routine takes both from there.
kfgr_result_t<vs_cookie_t> kfgr__vs_sipprovidersearch_begin(vs_sipprovidersearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  r.value = kfgr::ip::search_cookie_begin(g_sip_providers_cookie, sizeof(g_sip_providers_cookie), filter.sipprovidersearch, id_of(filter.bgid));
  return r;
}

kfgr_result_t<vs_sipprovidersearchinfolistinfo_t> kfgr__vs_sipprovidersearch_next(vs_cookie_t cookie, unsigned int n) {
  kfgr_result_t<vs_sipprovidersearchinfolistinfo_t> r;
  kfgr::ip::SearchCursor cur;
  if (!kfgr::ip::search_cookie_read(cookie, sizeof(g_sip_providers_cookie), cur, true)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  bool first = cur.first;
  uint32_t kind = cur.kind, bgid = cur.scope, after = first ? 0 : get_u32(cur.after, 0);
  // Ten is the size of the shared result list, so a larger request is cut down and the caller goes
  // on with the returned cookie.
  n = std::min(n, 10u);
  uint32_t delivered = 0;
  // With a module given, only the providers whose channels are on that module are listed.
  if (kind == VS_SIPPROVIDERSEARCH_SBG) {
    uint8_t m[kModuleSize];
    // An unknown module gives an empty list and no error.
    if (dbv012__01_get_baugruppe_by_id(&bgid, m, client()) != DBV_OK) n = 0;
  }
  std::vector<uint8_t> list;
  while (delivered < n) {
    uint32_t got = 0;
    // The request is limited to the places still free, so the writes below cannot pass the end of
    // the result list. Any result but DBV_OK ends the listing with what has been gathered.
    if (providers_download(first, after, n - delivered, list, &got) != DBV_OK || got == 0) break;
    first = false;
    for (uint32_t i = 0; i < got; ++i) {
      uint32_t pid = get_u32(provider_at(list, i), DBX__A38001_ID_OFFSET);
      // The position moves on before the provider is judged, so one that is skipped is not read
      // again in the next round or call.
      after = pid;
      auto p = kfgr__vs_sipproviderinfo_get(make_id(pid));
      // A provider that cannot be put together is left out, and the rest of the list is still
      // delivered.
      if (!p.ok) continue;
      if (kind == VS_SIPPROVIDERSEARCH_SBG && id_of(p.value.bg.bgid) != bgid) continue;
      g_sip_providers_list[delivered++] = p.value;
    }
    if (got < n) break;
  }
  cur.first = false;
  // The cookie keeps the id of the last provider looked at, even one that was filtered out, so the
  // next call goes on directly behind it.
  put_u32(cur.after, 0, after);
  r.value.cookie = kfgr::ip::search_cookie_write(g_sip_providers_cookie, sizeof(g_sip_providers_cookie), cur);
  r.value.n = delivered;
  r.value.sipproviderinfolist.vs_sipproviderinfolist_t_len = delivered;
  r.value.sipproviderinfolist.vs_sipproviderinfolist_t_val = g_sip_providers_list;
  return r;
}
