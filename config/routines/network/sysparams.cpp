// The system's limits as the configuration tools ask for them, and the language codes.
#include <array>

#include "network.h"

using namespace kfgr::net;

namespace {

constexpr uint32_t kSysparamsNotImplemented = 35;
constexpr uint32_t kLastFixed = 166;
// The longest Q.SIG-over-IP connection name: the width of the name field, which the Q.SIG
// routines store in full (no terminator).
constexpr uint32_t kQsigNameMax = sizeof(vs_qsigipname_t::qsigipname);

struct LimitRow {
  uint32_t value;
  uint16_t params[12];  // ends at the first 0
};

// Fixed limits by value; a parameter of 1..166 not listed has the value 1.
constexpr LimitRow kSysparamsRows[] = {
    {0, {23, 55, 59, 93, 97, 101, 109, 119, 121, 132}},
    {2, {18, 92, 96, 108}},
    {3, {8, 29, 100, 116}},
    {4, {4, 14, 16, 30, 62, 67, 111, 112, 138, 158, 160}},
    {5, {83, 84, 136}},
    {6, {10, 165}},
    {8, {26, 64, 82, 87, 125, 126}},
    {9, {46}},
    {10, {51, 52, 127, 134}},
    {11, {69, 79}},
    {12, {12, 81, 151}},
    {13, {34}},
    {15, {50}},
    {16, {2, 6, 24, 61, 152, 164}},
    {17, {166}},
    {19, {139}},
    {20, {22, 90, 114}},
    {23, {77}},
    {kQsigNameMax, {118}},
    {24, {35}},
    {26, {85}},
    {27, {49, 73, 75}},
    {30, {137, 140, 141, 142}},
    {32, {156, 162}},
    {33, {104, 106}},
    {40, {32, 45}},
    {50, {65}},
    {51, {71}},
    {60, {54, 56, 58, 60, 133}},
    {63, {131, 143, 144, 145}},
    {64, {20, 154}},
    {99, {44, 94, 98, 110}},
    {100, {135}},
    {127, {149}},
    {200, {47}},
    {250, {31}},
    {255, {102, 129}},
    {500, {148}},
    {512, {86}},
    {999, {150}},
    {3600, {115}},
    {4636, {28}},
    {8800, {88}},
    {8888, {113}},
    {8900, {89}},
    {12287, {48}},
    {30720, {123}},
    {68493, {122}},
    {172800, {146, 147}},
    {256000, {124}},
    {999999, {120}},
};

const std::array<uint32_t, kLastFixed + 1>& fixed_limits() {
  static const std::array<uint32_t, kLastFixed + 1> table = [] {
    std::array<uint32_t, kLastFixed + 1> t{};
    t.fill(1);
    for (const LimitRow& row : kSysparamsRows)
      for (uint16_t p : row.params)
        if (p) t[p] = row.value;
    return t;
  }();
  return table;
}

// The limits of the later interfaces (167-210): counts, and the widths of the text fields of the
// SIP, voice-mail and trunk-group records. 189 is no parameter.
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;
constexpr uint32_t kFirstLater = 167;
constexpr uint32_t kLastLater = 210;
constexpr uint32_t kSipName = sizeof(vs_sipname_t::name);                          // 32
constexpr uint32_t kSipName2 = sizeof(vs_sipusername2_t::sipusername);             // 64
constexpr uint32_t kProviderName = sizeof(vs_sipprovidername_t::sipprovidername);  // 32
constexpr uint32_t kAccountName = sizeof(vs_sipaccountname_t::sipaccountname);     // 32
constexpr uint32_t kAccountKey = sizeof(vs_sipaccountpassword_t::sipaccountpassword);
constexpr uint32_t kAccountNumber = sizeof(vs_tlnrnr2_t::tlnrnr);                  // 8
constexpr uint32_t kGroupName = sizeof(vs_tlnname_t::tlnname);                     // 16
constexpr uint32_t kDomain = sizeof(vs_domainname_t::domainname);                  // 32
// The trunk group's display text is its name shown in the system (`gegenanlage`).
constexpr uint32_t kTrunkDisplayText = sizeof(vs_standort_t::standort);            // 24
// clang-format off
constexpr uint32_t kLaterLimits[kLastLater - kFirstLater + 1] = {
    4,               // 167 network components per controller
    1, 999,          // 168, 169 messages of the voice mail
    1, 99,           // 170, 171 messages of a voice box
    500,             // 172 voice boxes
    1, 600,          // 173, 174 length of a voice-box message (s)
    0, 9999,         // 175, 176 voice-box PIN
    10, 50,          // 177, 178 SIP providers, SIP accounts
    1, kProviderName,     // 179, 180 provider name
    0, kAccountNumber,    // 181, 182 provider prefix
    1, kAccountNumber,    // 183, 184 account call number
    1, kAccountName,      // 185, 186 account name
    1, kAccountKey,       // 187, 188 account key
    kNoParameter,         // 189
    16,                   // 190 DECT system name
    60, 3600,             // 191, 192 SIP registration time (s)
    kGroupName, 1,        // 193, 194 SIP user group name (maximum, minimum)
    kDomain, 1,           // 195, 196 SIP domain (maximum, minimum)
    kSipName, 1,          // 197, 198 SIP id (maximum, minimum)
    kSipName, 1,          // 199, 200 SIP user name (maximum, minimum)
    kSipName, 4,          // 201, 202 SIP password (maximum, minimum)
    9, 1,                 // 203, 204 registrations of a SIP user (maximum, minimum)
    9, 1,                 // 205, 206 calls of a SIP user (maximum, minimum)
    kTrunkDisplayText,    // 207 trunk group display text
    3, 5,                 // 208, 209 rack and floor
    kSipName2,            // 210 SIP user name of the later records (kept whole by the accounts)
};
// clang-format on

// The team limits are not answered here.
bool team_limit(uint32_t p) { return p >= 36 && p <= 43; }

// Packet time of a codec kind in the controller's VoIP record, 0 for another kind.
uint32_t packet_time(const uint8_t* voip, uint8_t codec) {
  switch (codec) {
    case 1: return get_u16(voip, DBX__A03408_PAKET_SIZE_G711_OFFSET);
    case 2: return get_u16(voip, DBX__A03408_PAKET_SIZE_G723_53_OFFSET);
    case 3: return get_u16(voip, DBX__A03408_PAKET_SIZE_G723_63_OFFSET);
    case 4: return get_u16(voip, DBX__A03408_PAKET_SIZE_G729_OFFSET);
    default: return 0;
  }
}

// Connections that fit into the largest Q.SIG-over-IP bandwidth with the module's codec.
uint32_t qsig_max_connections(uint32_t module_id) {
  if (!module_id) return 0;
  Module m;
  uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
  if (read_module_by_id(module_id, m) != DBV_OK ||
      read_voip(m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET], voip) != DBV_OK)
    return 0;
  uint8_t codec = voip[DBX__A03408_VOIP_CODEC_OFFSET];
  return kfgr_voip_bandwidth_calc(codec, packet_time(voip, codec), fixed_limits()[120], 2);
}

}  // namespace

kfgr_result_t<unsigned int> kfgr__vs_sysparam_get(vs_sysparam_t sysparam) {
  kfgr_result_t<unsigned int> r;
  uint32_t p = static_cast<uint32_t>(sysparam);
  if (p >= kFirstLater && p <= kLastLater && kLaterLimits[p - kFirstLater] != kNoParameter) {
    r.value = kLaterLimits[p - kFirstLater];
    return r;
  }
  if (p == 0 || p > kLastFixed || team_limit(p)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  r.value = fixed_limits()[p];
  return r;
}

kfgr_result_t<unsigned int> kfgr__vs_sysparamex_get(vs_sysparamex_get_arg_t arg) {
  kfgr_result_t<unsigned int> r;
  switch (static_cast<uint32_t>(arg.sysparam)) {
    case 117: case 118: case 119: case 120: case 121:
      r.value = fixed_limits()[arg.sysparam];
      break;
    case 122: r.value = qsig_max_connections(id_of(arg.bgid)); break;
    default: kfgr_status_set_error(r, kSysparamsNotImplemented); break;
  }
  return r;
}

kfgr_result_t<vs_language_t> kfgr__vs_sysstr2language_get(vs_languageisostr_t code) {
  struct Code {
    char iso[4];
    vs_language_t language;
  };
  static constexpr Code kCodes[] = {
      {"GER", VS_LANGUAGE_GERMAN}, {"ENG", VS_LANGUAGE_ENGLISH}, {"FRE", VS_LANGUAGE_FRENCH},
      {"ITA", VS_LANGUAGE_ITALIAN}, {"DUT", VS_LANGUAGE_DUTCH},   {"SWE", VS_LANGUAGE_SWEDISH},
      {"SPA", VS_LANGUAGE_SPANISH}, {"RUS", VS_LANGUAGE_RUSSIAN},
  };
  kfgr_result_t<vs_language_t> r;
  r.value = VS_LANGUAGE_NONE;
  for (const Code& c : kCodes)
    if (std::memcmp(code.iso, c.iso, sizeof(c.iso)) == 0) {
      r.value = c.language;
      break;
    }
  return r;
}
