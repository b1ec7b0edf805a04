// SIP accounts of a provider: the registrations with their selection number (explicit
// selection) or the call numbers that choose them (outgoing rules, implicit selection), and
// their direct-dial numbers. Every write is one all-or-nothing write. The account password is
// needed in clear by the provider's registrar, so it is stored as given; it is returned by the
// single read (the settings dialog round-trips it) but never in search lists, and never traced.
#include <cstdio>
#include <string>

#include "../sip/later_data.h"
#include "ip.h"

using namespace kfgr::ip;

namespace {

constexpr uint32_t kAccountsMax = 100;
// Result codes of the check, handed to the caller as sipcheckerrorcode. The check stops at the
// first finding, so one code is reported at a time and they are not combined.
constexpr uint32_t kCodeBadNumber = 1;
constexpr uint32_t kCodeTaken = 2;
constexpr uint32_t kCodeBadDirect = 4;
constexpr uint32_t kCodeNameTaken = 0x40000;
constexpr uint32_t kCodeNoName = 0x80000;
// 4 bytes of provider id and 9 of number make 13; the last 3 bytes stay zero.
constexpr size_t kRuleKeySize = 16;  // provider id, number (9), padding

// Outcome of a check. A status other than 0 means the check itself could not be carried out or the
// system is full; a code other than 0 means the input was judged and refused. The index is the
// array entry at fault and is meaningful only for the codes about call numbers and direct-dial
// numbers; otherwise it stays 0.
struct Checked {
  uint32_t status = 0;
  uint32_t code = 0;
  int index = 0;
};

// The provider's record decides this, not the account's: with implicit selection the call numbers
// are kept as outgoing rules, otherwise the account record holds a selection number.
bool implicit(const uint8_t* provider) {
  return provider[DBX__A38001_ACCOUNT_SELECTION_OFFSET] == VS_SIPACCOUNTSELECTION_IMPLICIT_BY_CPN;
}

// The bound n matters because a completely filled field may have no terminating zero; the string
// then ends after n characters.
std::string text_of(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }

// Clearing the whole key first keeps the padding fixed and terminates the number: at most 8
// characters go to bytes 4 to 11, so byte 12 is still zero. An empty number gives the key from
// which a walk over the provider's rules starts.
void rule_key(uint8_t key[kRuleKeySize], uint32_t provider_id, const char* number) {
  std::memset(key, 0, kRuleKeySize);
  put_u32(key, 0, provider_id);
  std::memcpy(key + 4, number, strnlen(number, 8));
}

// Counts the accounts of the system (at most 100); a failed download counts as full.
uint32_t sip_accounts_account_count(bool failure_is_full) {
  std::vector<uint8_t> list(sizeof(dbv_list_t) + kAccountsMax * kAccountSize);
  // The size field at the head of the list has 16 bits, so the buffer size is capped at 32767
  // before it is stored.
  put_u16(list.data(), 0, static_cast<uint16_t>(std::min<size_t>(list.size(), 0x7FFF)));
  uint32_t id = 0;
  uint32_t res = dbv381__01_dld_sip_account(&id, list.data(), kAccountsMax, 0, client());
  if (res == DBV_NOT_FOUND) return 0;
  // The check for a new account passes true, so an unreadable count refuses the account; the
  // default name passes false and then starts from 0.
  if (res != DBV_OK) return failure_is_full ? kAccountsMax : 0;
  return get_u32(list.data(), 4);
}

// Walks the provider's accounts in (provider, id) order: f(record) for each; false stops.
template <class F>
uint32_t for_each_account(uint32_t provider_id, F f) {
  // Reads pages of 10, each continuing behind the key in `after`. With 23 accounts the pages hold
  // 10, 10 and 3, and the short page ends the walk; with 20 a third download is needed to find the
  // end. Reaching the end and being stopped by f both return DBV_OK, so a caller that must tell
  // them apart has to note it in f.
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kAccountSize);
  uint8_t after[8] = {};
  // Id 0 is given to no account, so the key (provider, 0) lies before the provider's first one.
  put_u32(after, 0, provider_id);
  for (;;) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv381__02_dld_sip_account_prov(after, list.data(), 10, 1, client());
    if (res == DBV_NOT_FOUND) return DBV_OK;
    if (res != DBV_OK) return res;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 10);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* a = list.data() + sizeof(dbv_list_t) + i * kAccountSize;
      // The download runs on into the next provider's accounts; the first foreign record ends the
      // walk, which relies on the provider id being the leading part of the order.
      if (get_u32(a, DBX__A38101_PROVIDER_ID_OFFSET) != provider_id) return DBV_OK;
      // The key moves on before f sees the record, so the next page starts behind the last record
      // visited.
      put_u32(after, 0, provider_id);
      put_u32(after, 4, get_u32(a, DBX__A38101_ID_OFFSET));
      if (!f(a)) return DBV_OK;
    }
    if (n < 10) return DBV_OK;
  }
}

// Walks the provider's outgoing rules in number order.
template <class F>
uint32_t for_each_rule(uint32_t provider_id, F f) {
  // Same paging as for the accounts, with 12 rules a page and the call number as the second part
  // of the key.
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 12 * kRuleSize);
  uint8_t after[kRuleKeySize];
  rule_key(after, provider_id, "");
  for (;;) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv382__01_dld_sip_outg_rule(after, list.data(), 12, 1, client());
    if (res == DBV_NOT_FOUND) return DBV_OK;
    if (res != DBV_OK) return res;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 12);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rule = list.data() + sizeof(dbv_list_t) + i * kRuleSize;
      if (get_u32(rule, DBX__A38201_PROVIDER_ID_OFFSET) != provider_id) return DBV_OK;
      rule_key(after, provider_id, reinterpret_cast<const char*>(rule + DBX__A38201_RNR_OFFSET));
      if (!f(rule)) return DBV_OK;
    }
    if (n < 12) return DBV_OK;
  }
}

// Stops at a zero or after n characters; an empty text passes, so callers that care about
// emptiness test it themselves.
bool digits_only(const char* s, size_t n) {
  for (size_t i = 0; i < n && s[i]; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Digits, with one '*' allowed as the last character.
bool rule_number_valid(const char* s) {
  // "12*" and a lone "*" pass, "1*2" does not. An empty text would pass too, but the caller skips
  // empty entries beforehand.
  size_t n = strnlen(s, 8);
  for (size_t i = 0; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9') continue;
    if (s[i] == '*' && i == n - 1) continue;
    return false;
  }
  return true;
}

// Judges an account before it is written, and also serves the check routine on its own. The order
// decides which finding is reported: system full, provider, call numbers or selection number,
// missing name, conflicts with other accounts, direct-dial numbers. provider_out is filled once
// the provider has been read, so it may be used only when status and code are both 0.
Checked sip_accounts_check(uint32_t context, const vs_sipaccountinfo_t& in, uint8_t* provider_out = nullptr) {
  Checked c;
  bool change = context == VS_SIPACCOUNTINFOCHECKCONTEXT_CHANGE;
  bool is_new = context == VS_SIPACCOUNTINFOCHECKCONTEXT_NEW;
  // 0 stands for "no account yet"; on a change it is the account's own id, whose rules and record
  // must not count as conflicts.
  uint32_t own = change ? id_of(in.id) : 0;
  // A change adds no account and skips the limit, so accounts stay editable when all 100 are in
  // use.
  if (!change && sip_accounts_account_count(true) >= kAccountsMax) {
    c.status = kMaximum;
    return c;
  }
  uint32_t pid = id_of(in.providerid);
  uint8_t p[kProviderSize];
  uint32_t res = dbv380__01_get_sip_provider(&pid, p, client());
  if (res != DBV_OK) {
    // A provider that does not exist is an error in the input here, not a missing record.
    c.status = res == DBV_NOT_FOUND ? kBadInput : kViewFailed;
    return c;
  }
  if (provider_out) std::memcpy(provider_out, p, kProviderSize);
  bool impl = implicit(p);
  if (impl) {
    for (int i = 0; i < 10; ++i) {
      std::string number = text_of(in.arrrnr[i].tlnrnr, 8);
      if (number.empty()) continue;
      if (!rule_number_valid(number.c_str())) return Checked{0, kCodeBadNumber, i};
      uint8_t key[kRuleKeySize], rule[kRuleSize];
      // The number is looked up as text, with its '*': "12*" conflicts with a stored "12*", but
      // not with a stored "123".
      rule_key(key, pid, number.c_str());
      res = dbv382__01_get_sip_outg_rule(key, rule, client());
      if (res == DBV_NOT_FOUND) continue;
      if (res != DBV_OK) return Checked{kViewFailed, 0, 0};
      // On a change, a rule that already belongs to this account is no conflict; this lets an
      // account be saved again with its numbers unchanged.
      if (is_new || get_u32(rule, DBX__A38201_ACCOUNT_ID_OFFSET) != own) return Checked{0, kCodeTaken, i};
    }
  } else if (in.accselnr.tlnrnr[0] && !digits_only(in.accselnr.tlnrnr, 4)) {
    c.code = kCodeBadNumber;
    return c;
  }
  if (!in.accountname.sipaccountname[0]) {
    c.code = kCodeNoName;
    return c;
  }
  std::string sel = text_of(in.accselnr.tlnrnr, 4), name = text_of(in.accountname.sipaccountname, 32);
  uint32_t found = 0;
  res = for_each_account(pid, [&](const uint8_t* a) {
    // Skips the account being changed, which would otherwise collide with its own name and number.
    // For a new account own is 0 and no record is skipped.
    if (get_u32(a, DBX__A38101_ID_OFFSET) == own && own) return true;
    // The selection number is tested before the name, so a record matching in both reports the
    // number. An empty number is compared like any other: two accounts of one provider cannot both
    // be without one under explicit selection.
    if (!impl && text_of(reinterpret_cast<const char*>(a + DBX__A38101_ACC_SEL_NR_OFFSET), 4) == sel)
      found = kCodeTaken;
    else if (text_of(reinterpret_cast<const char*>(a + DBX__A38101_ACCOUNT_NAME_OFFSET), 32) == name)
      found = kCodeNameTaken;
    // Ends the walk at the first conflict; found carries the reason out, since the walk itself
    // still returns DBV_OK.
    return found == 0;
  });
  if (res != DBV_OK) return Checked{kViewFailed, 0, 0};
  if (found) {
    c.code = found;
    return c;
  }
  for (int i = 0; i < 10; ++i)
    if (in.arrdurchwahl[i].tlnrnr[0] && !digits_only(in.arrdurchwahl[i].tlnrnr, 8))
      return Checked{0, kCodeBadDirect, i};
  return c;
}

// Writes the fields a user can edit and leaves account id, provider id and status alone. Creation
// sets the ids on a zeroed record first, while a change passes the stored record so that these
// fields survive.
void record_fill(uint8_t* a, const vs_sipaccountinfo_t& in, bool impl) {
  text_put(a + DBX__A38101_ACCOUNT_NAME_OFFSET, 33, in.accountname.sipaccountname, 32);
  a[DBX__A38101_AKTIV_OFFSET] = static_cast<uint8_t>(in.active);
  // Clearing all 9 bytes first removes leftover digits when a longer number is replaced by a
  // shorter one, and leaves the field empty under implicit selection.
  std::memset(a + DBX__A38101_ACC_SEL_NR_OFFSET, 0, 9);
  if (!impl) std::memcpy(a + DBX__A38101_ACC_SEL_NR_OFFSET, in.accselnr.tlnrnr, strnlen(in.accselnr.tlnrnr, 4));
  text_put(a + DBX__A38101_BESCHREIBUNG_OFFSET, 33, in.description.sipaccountname, 32);
  text_put(a + DBX__A38101_USER_NAME_OFFSET, 33, in.username.sipusername, 32);
  // Each direct-dial number has a slot of 9 bytes, 8 characters and a zero; entry 2 therefore
  // starts 18 bytes into the list. Empty entries are written as well, which clears old numbers.
  for (int i = 0; i < 10; ++i) text_put(a + DBX__A38101_RNR_LISTE_OFFSET + 9 * i, 9, in.arrdurchwahl[i].tlnrnr, 8);
  text_put(a + DBX__A38101_PASSWORD_OFFSET, 33, in.password.sipaccountpassword, 32);
}

// Must run inside the caller's transaction: a failure at a later entry leaves the earlier rules
// written until the caller aborts.
uint32_t rules_create(uint32_t account_id, uint32_t provider_id, const vs_sipaccountinfo_t& in) {
  for (int i = 0; i < 10; ++i) {
    if (!in.arrrnr[i].tlnrnr[0]) continue;
    uint8_t rule[kRuleSize] = {};
    put_u32(rule, DBX__A38201_ACCOUNT_ID_OFFSET, account_id);
    put_u32(rule, DBX__A38201_PROVIDER_ID_OFFSET, provider_id);
    // Counts from 1 and keeps the position in the input, gaps included: numbers in entries 0 and 2
    // get the indexes 1 and 3.
    rule[DBX__A38201_RNR_INDEX_OFFSET] = static_cast<uint8_t>(i + 1);
    std::memcpy(rule + DBX__A38201_RNR_OFFSET, in.arrrnr[i].tlnrnr, strnlen(in.arrrnr[i].tlnrnr, 8));
    if (dbv382__01_crt_sip_outg_rule(rule, client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

// Collects the account's numbers first and deletes them after the walk, so that no rule disappears
// while the walk is still paging by rule keys. Like the creation, it needs the caller's
// transaction to undo a partial result.
uint32_t rules_delete(uint32_t account_id, uint32_t provider_id) {
  std::vector<std::string> numbers;
  uint32_t res = for_each_rule(provider_id, [&](const uint8_t* rule) {
    if (get_u32(rule, DBX__A38201_ACCOUNT_ID_OFFSET) == account_id)
      numbers.push_back(text_of(reinterpret_cast<const char*>(rule + DBX__A38201_RNR_OFFSET), 9));
    return true;
  });
  if (res != DBV_OK) return kViewFailed;
  for (const std::string& n : numbers) {
    uint8_t key[kRuleKeySize];
    rule_key(key, provider_id, n.c_str());
    if (dbv382__01_del_sip_outg_rule(key, client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

// For reads by id only: a record that is not there becomes kMissing, any other failure
// kViewFailed.
uint32_t sip_accounts_status_of(uint32_t res) { return res == DBV_NOT_FOUND ? kMissing : kViewFailed; }

// A user name longer than the account record holds is kept beside the account (the routines of
// the later record write it); a change of the name through this record drops it. 0 or 11.
uint32_t long_name_follow(uint32_t account_id, const vs_sipusername_t& name) {
  vs_sipusername2_t kept{};
  const uint32_t res = kfgr::later::read(kfgr::later::kAccountUserName, account_id, kept);
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  // Compares the 32 bytes this record can hold. If a name of 40 characters is kept and the caller
  // sends back its first 32, the name counts as unchanged and the long one survives; one differing
  // character drops it.
  if (std::memcmp(kept.sipusername, name.sipusername, sizeof name.sipusername) == 0) return 0;
  return kfgr::later::erase(kfgr::later::kAccountUserName, account_id) == DBV_OK ? 0 : kViewFailed;
}

vs_sipaccountinfo_t g_sip_accounts_info, g_sip_accounts_default, g_sip_accounts_created, g_sip_accounts_set;
// The search result points into this array instead of copying it, so a list is valid only until
// the next search call fills it again.
vs_sipaccountinfo_t g_sip_accounts_list[10];
// One buffer for the cookies of all searches; beginning a search and fetching from it both write
// here.
uint8_t g_sip_accounts_cookie[20];

}  // namespace

// A refused input is still a successful call: the code and index travel in the value, and the
// error status is set only when the check could not be completed or the system is full.
kfgr_result_t<vs_sipaccountinfocheck_t> kfgr__vs_sipaccountinfo_check(vs_sipaccountinfo_check_arg_t arg) {
  kfgr_result_t<vs_sipaccountinfocheck_t> r;
  Checked c = sip_accounts_check(arg.context, arg.sipaccountinfo);
  if (c.status) {
    kfgr_status_set_error(r, c.status);
    return r;
  }
  r.value.sipcheckerrorcode = c.code;
  r.value.index = c.index;
  return r;
}

// Checks first, then takes an id and writes the account and its rules in one transaction. From
// there on st holds the first failure, and each later step runs only while it is 0.
kfgr_result_t<vs_sipaccountinfo_t> kfgr__vs_sipaccount_create(vs_sipaccountinfo_t in) {
  kfgr_result_t<vs_sipaccountinfo_t> r;
  uint8_t p[kProviderSize];
  Checked c = sip_accounts_check(VS_SIPACCOUNTINFOCHECKCONTEXT_NEW, in, p);
  if (c.status || c.code) {
    // Unlike the check routine, a refused input is an error here; the index still tells which
    // entry was at fault, but the particular code is lost.
    kfgr_status_set_error_at(r, c.status ? c.status : kBadInput, static_cast<uint8_t>(c.index));
    return r;
  }
  uint32_t pid = id_of(in.providerid);
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t id = 0, st = 0;
  // An id of 0 is refused even if the call reports success, because the check and the walks use 0
  // for "no account".
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0 || id == 0) st = kViewFailed;
  if (!st) {
    uint8_t a[kAccountSize] = {};
    put_u32(a, DBX__A38101_ID_OFFSET, id);
    put_u32(a, DBX__A38101_PROVIDER_ID_OFFSET, pid);
    record_fill(a, in, implicit(p));
    if (dbv381__01_crt_sip_account(a, client()) != DBV_OK) st = kViewFailed;
  }
  // The rules carry the account's id, so they follow once the account record exists.
  if (!st && implicit(p)) st = rules_create(id, pid, in);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  // The answer is the caller's input with the new id, not a fresh read, so fields that are not
  // stored come back as they were sent.
  g_sip_accounts_created = in;
  g_sip_accounts_created.id = make_id(id);
  r.value = g_sip_accounts_created;
  return r;
}

// Nothing is stored here; the provider is read only to make sure it exists.
kfgr_result_t<vs_sipaccountinfo_t> kfgr__vs_sipaccountinfo_default(vs_id_t provider) {
  kfgr_result_t<vs_sipaccountinfo_t> r;
  uint32_t pid = id_of(provider);
  uint8_t p[kProviderSize];
  uint32_t res = dbv380__01_get_sip_provider(&pid, p, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, sip_accounts_status_of(res));
    return r;
  }
  vs_sipaccountinfo_t v{};
  // Proposes the next number after the current count: with 3 accounts the name is "SIP-Account 4",
  // and if the count cannot be read it is "SIP-Account 1".
  std::snprintf(v.accountname.sipaccountname, sizeof(v.accountname.sipaccountname), "SIP-Account %u",
                sip_accounts_account_count(false) + 1);
  v.providerid = provider;
  v.active = vs_bool_true;
  g_sip_accounts_default = v;
  r.value = g_sip_accounts_default;
  return r;
}

kfgr_result_t<vs_sipaccountinfo_t> kfgr__vs_sipaccountinfo_get(vs_id_t id_in) {
  kfgr_result_t<vs_sipaccountinfo_t> r;
  uint32_t id = id_of(id_in);
  uint8_t a[kAccountSize], p[kProviderSize];
  uint32_t res = dbv381__01_get_sip_account(&id, a, client());
  // The provider id may be taken from the record only after a successful read; otherwise the
  // buffer is uninitialised.
  uint32_t pid = res == DBV_OK ? get_u32(a, DBX__A38101_PROVIDER_ID_OFFSET) : 0;
  if (res == DBV_OK) res = dbv380__01_get_sip_provider(&pid, p, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, sip_accounts_status_of(res));
    return r;
  }
  // Starts empty, so whichever of selection number and call numbers does not apply to the provider
  // stays blank.
  vs_sipaccountinfo_t v{};
  v.id = make_id(id);
  v.providerid = make_id(pid);
  text_get(v.accountname.sipaccountname, 32, a + DBX__A38101_ACCOUNT_NAME_OFFSET, 33);
  text_get(v.description.sipaccountname, 32, a + DBX__A38101_BESCHREIBUNG_OFFSET, 33);
  text_get(v.username.sipusername, 32, a + DBX__A38101_USER_NAME_OFFSET, 33);
  text_get(v.password.sipaccountpassword, 32, a + DBX__A38101_PASSWORD_OFFSET, 33);
  v.active = static_cast<vs_bool_t>(a[DBX__A38101_AKTIV_OFFSET]);
  v.status = static_cast<vs_sipaccstatus_t>(a[DBX__A38101_STATUS_OFFSET]);
  v.selection = static_cast<vs_sipaccountselection_t>(p[DBX__A38001_ACCOUNT_SELECTION_OFFSET]);
  if (!implicit(p)) {
    text_get(v.accselnr.tlnrnr, 4, a + DBX__A38101_ACC_SEL_NR_OFFSET, 4);
  } else {
    int n = 0;
    // The walk covers all rules of the provider, so those of other accounts are filtered out. The
    // numbers come back in the order of the rules, closed up from entry 0, and not by their stored
    // index; n < 10 guards the array.
    res = for_each_rule(pid, [&](const uint8_t* rule) {
      if (get_u32(rule, DBX__A38201_ACCOUNT_ID_OFFSET) == id && n < 10)
        text_get(v.arrrnr[n++].tlnrnr, 8, rule + DBX__A38201_RNR_OFFSET, 9);
      return true;
    });
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
  }
  int n = 0;
  // Gaps are closed on reading: numbers stored in slots 0 and 2 are returned in entries 0 and 1.
  for (int i = 0; i < 10; ++i) {
    const uint8_t* d = a + DBX__A38101_RNR_LISTE_OFFSET + 9 * i;
    if (d[0]) text_get(v.arrdurchwahl[n++].tlnrnr, 8, d, 9);
  }
  g_sip_accounts_info = v;
  r.value = g_sip_accounts_info;
  return r;
}

// Reads the stored record and overlays the input, so that fields the caller cannot edit are
// written back as they were.
kfgr_result_t<vs_sipaccountinfo_t> kfgr__vs_sipaccountinfo_set(vs_sipaccountinfo_t in) {
  kfgr_result_t<vs_sipaccountinfo_t> r;
  uint8_t p[kProviderSize];
  Checked c = sip_accounts_check(VS_SIPACCOUNTINFOCHECKCONTEXT_CHANGE, in, p);
  if (c.status || c.code) {
    kfgr_status_set_error_at(r, c.status ? c.status : kBadInput, static_cast<uint8_t>(c.index));
    return r;
  }
  uint32_t id = id_of(in.id), pid = id_of(in.providerid);
  uint8_t a[kAccountSize];
  uint32_t res = dbv381__01_get_sip_account(&id, a, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, sip_accounts_status_of(res));
    return r;
  }
  // The account stays with the provider it was created for.
  if (get_u32(a, DBX__A38101_PROVIDER_ID_OFFSET) != pid) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  record_fill(a, in, implicit(p));
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = dbv381__01_set_sip_account(&id, a, client()) == DBV_OK ? 0 : kViewFailed;
  // Belongs to the same transaction, so that the account's name and the longer one kept for it
  // change together or not at all.
  if (!st) st = long_name_follow(id, in.username);
  // The rules are replaced as a whole. Deleting comes first because a rule's key is provider and
  // number: a number the account keeps must be free before it is written again.
  if (!st && implicit(p)) st = rules_delete(id, pid);
  if (!st && implicit(p)) st = rules_create(id, pid, in);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  g_sip_accounts_set = in;
  r.value = g_sip_accounts_set;
  return r;
}

// The provider is read as well because its selection type tells whether there are rules to remove.
// A missing account answers kMissing, a missing provider kBadInput.
kfgr_result_t<vs_bool_t> kfgr__vs_sipaccount_delete(vs_id_t id_in) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(id_in);
  uint8_t a[kAccountSize], p[kProviderSize];
  uint32_t res = dbv381__01_get_sip_account(&id, a, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, sip_accounts_status_of(res));
    return r;
  }
  uint32_t pid = get_u32(a, DBX__A38101_PROVIDER_ID_OFFSET);
  res = dbv380__01_get_sip_provider(&pid, p, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kBadInput : kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Rules go before the account they refer to, and the kept long name goes with it; a new account
  // that later received the same id would otherwise find data of the old one.
  uint32_t st = implicit(p) ? rules_delete(id, pid) : 0;
  if (!st && dbv381__01_del_sip_account(&id, client()) != DBV_OK) st = kViewFailed;
  if (!st && kfgr::later::erase(kfgr::later::kAccountUserName, id) != DBV_OK) st = kViewFailed;
  // The id is given back only after all removals have succeeded, while the transaction is still
  // open.
  if (!st) kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

// Reads no accounts; it only packs the kind of search and the provider into the cookie, from which
// the first fetch starts.
kfgr_result_t<vs_cookie_t> kfgr__vs_sipaccountsearch_begin(vs_sipaccountsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  kfgr::ip::SearchCursor cur;
  cur.kind = filter.sipaccountsearch;
  cur.scope = id_of(filter.sipproviderid);
  r.value = kfgr::ip::search_cookie_write(g_sip_accounts_cookie, sizeof(g_sip_accounts_cookie), cur);
  return r;
}

// Delivers up to 10 accounts per call. The whole position lives in the cookie, as the key of the
// last record seen, so the caller has to pass on the cookie returned by the previous call.
kfgr_result_t<vs_sipaccountsearchinfolistinfo_t> kfgr__vs_sipaccountsearch_next(vs_cookie_t cookie, unsigned int n) {
  kfgr_result_t<vs_sipaccountsearchinfolistinfo_t> r;
  kfgr::ip::SearchCursor cur;
  if (!kfgr::ip::search_cookie_read(cookie, sizeof(g_sip_accounts_cookie), cur)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  bool first = cur.first;
  uint32_t kind = cur.kind, pid = cur.scope;
  uint8_t after[8];
  std::memcpy(after, cur.after, 8);
  if (first) {
    std::memset(after, 0, 8);
    // A search within a provider starts at (provider, 0), before its first account.
    if (kind == VS_SIPACCOUNTSEARCH_PROVIDER) put_u32(after, 0, pid);
  }
  n = std::min(n, 10u);
  uint32_t delivered = 0;
  // Only the first download of a search over all accounts has no key to continue from and passes 0
  // for the start mode; later ones pass 1 and go on behind `after`.
  bool whole = first && kind != VS_SIPACCOUNTSEARCH_PROVIDER, done = false;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kAccountSize);
  while (delivered < n && !done) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    // Asks only for what is still lacking. If 10 are wanted and one of the first 10 cannot be
    // read, 9 are delivered and the next round asks for 1.
    uint32_t want = n - delivered;
    uint32_t res = dbv381__02_dld_sip_account_prov(after, list.data(), static_cast<int32_t>(want), whole ? 0 : 1,
                                                   client());
    whole = false;
    if (res != DBV_OK) {
      // A failing download ends the call; an empty one just ends the search.
      if (res != DBV_NOT_FOUND) delivered = 0;
      break;
    }
    uint32_t got = std::min<uint32_t>(get_u32(list.data(), 4), want);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* a = list.data() + sizeof(dbv_list_t) + i * kAccountSize;
      // The first account of another provider ends the search; `after` stays on the last matching
      // one.
      if (kind == VS_SIPACCOUNTSEARCH_PROVIDER && get_u32(a, DBX__A38101_PROVIDER_ID_OFFSET) != pid) {
        done = true;
        break;
      }
      // The key moves on before the account is read in full, so one that fails to read is skipped
      // and not met again.
      std::memcpy(after, a + DBX__A38101_PROVIDER_ID_OFFSET, 4);
      std::memcpy(after + 4, a + DBX__A38101_ID_OFFSET, 4);
      // The downloaded record lacks the provider's selection type and the rules, so each account
      // is read again through the single read.
      auto got_one = kfgr__vs_sipaccountinfo_get(make_id(get_u32(a, DBX__A38101_ID_OFFSET)));
      if (!got_one.ok) continue;
      g_sip_accounts_list[delivered] = got_one.value;
      // Lists never carry the password.
      std::memset(g_sip_accounts_list[delivered].password.sipaccountpassword, 0, sizeof(g_sip_accounts_list[delivered].password));
      ++delivered;
    }
    // Fewer records than asked for means the data is exhausted, which saves a further download.
    if (got < want) break;
  }
  cur.first = false;
  std::memset(cur.after, 0, sizeof(cur.after));
  std::memcpy(cur.after, after, 8);
  r.value.cookie = kfgr::ip::search_cookie_write(g_sip_accounts_cookie, sizeof(g_sip_accounts_cookie), cur);
  r.value.n = delivered;
  r.value.sipaccountinfolist.vs_sipaccountinfolist_t_len = delivered;
  r.value.sipaccountinfolist.vs_sipaccountinfolist_t_val = g_sip_accounts_list;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_sipaccountsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  // Closing holds nothing to free; the answer is false whatever the cookie, as callers expect.
  r.value = vs_bool_false;
  return r;
}
