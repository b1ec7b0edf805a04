// The later service interface versions the utilities library speaks besides the chain ITelvo to
// ITelvo10: ITelvo13 (session with RPC ports, time, codec search, quick info with the reset
// time) and ITelvo15 (quick info 3). Only the methods used here are declared, in slot order;
// no server of these versions is delivered, so they are reached through fakes and peers.
// The slot comments give the full interfaces' numbers; since the versions in between are not
// declared, the vtable positions here are not those numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include <telvoidl/telvo_interfaces.h>

namespace telvo {

// Argument of OpenSession3: the fields of TELVOSESSION2, then the system's RPC ports.
struct TELVOSESSION3 {
  char szHostName[100];
  std::uint32_t dwTimeout;
  unsigned int uTelvoVersion;
  unsigned int uCountry;
  unsigned int uLanguage;
  char szBaseNum[5];
  unsigned int uSystemType;
  unsigned int uPortmapperPort;
  unsigned int uProgramPort;
};
static_assert(sizeof(TELVOSESSION) == 124 && sizeof(TELVOSESSION2) == 128);
static_assert(sizeof(TELVOSESSION3) == 136);
static_assert(offsetof(TELVOSESSION3, dwTimeout) == 100 && offsetof(TELVOSESSION3, uTelvoVersion) == 104);
static_assert(offsetof(TELVOSESSION3, szBaseNum) == 116 && offsetof(TELVOSESSION3, uSystemType) == 124);
static_assert(offsetof(TELVOSESSION3, uPortmapperPort) == 128 && offsetof(TELVOSESSION3, uProgramPort) == 132);
static_assert(offsetof(TELVOSESSION2, uSystemType) == 124);

// A time-zone rule: standard and daylight start as year, month, day of week, day, hour,
// minute, second (year 0: day = occurrence 1-5 of the weekday); UTC = local + bias minutes.
struct vs_timezone_t {
  std::uint32_t zone;
  std::uint32_t standardstart[7];
  std::int32_t bias;
  std::uint32_t daylightstart[7];
  std::int32_t daylightbias;
};
static_assert(sizeof(vs_timezone_t) == 68);

struct vs_timeinfo_t {
  std::uint32_t time;        // UTC seconds
  vs_timezone_t timezone;
  std::uint32_t timeserver;  // 1 = synchronise with an Internet time server
  char servername[32];
  std::uint32_t lastsync;    // UTC seconds, 0 = none
  std::uint32_t nextsync;
};
static_assert(sizeof(vs_timeinfo_t) == 116);

static_assert(sizeof(vs_quickinfo_t) == 196);
struct vs_quickinfo2_t {
  vs_quickinfo_t quickinfo;
  std::uint32_t resettime;  // scheduled reset, UTC seconds; 0 or 0xFFFFFFFF = none
};
static_assert(sizeof(vs_quickinfo2_t) == 200);

struct vs_quickinfo3_t {
  vs_quickinfo2_t quickinfo2;
  std::uint32_t reserved;
};
static_assert(sizeof(vs_quickinfo3_t) == 204);

// One codec of a codec search (112 bytes); only the codec value and its name are read.
struct vs_codecsearchrecord_t {
  std::uint8_t reserved0[8];
  std::int32_t codec;  // vs_voipcodec_t
  std::uint8_t reserved1[52];
  char name[32];       // zero-padded
  std::uint8_t reserved2[16];
};
static_assert(sizeof(vs_codecsearchrecord_t) == 112 && offsetof(vs_codecsearchrecord_t, codec) == 8 &&
              offsetof(vs_codecsearchrecord_t, name) == 64);

// One batch of a codec search: the next cursor and the records (both task memory).
struct vs_codecsearchinfo_t {
  vs_cookie_t cookie;
  std::uint32_t count;
  vs_codecsearchrecord_t* records;
};

inline constexpr IID IID_ITelvo13 = make_guid("A30714A7-06BD-11D3-AD86-00E02935D8C8");
inline constexpr IID IID_ITelvo15 = make_guid("A30714B5-06BD-11D3-AD86-00E02935D8C8");

struct ITelvo13 : public ITelvo10 {
  static constexpr IID iid = IID_ITelvo13;
  virtual HRESULT timeinfo_get(vs_timeinfo_t** ppRet) = 0;                                         // slot 842
  virtual HRESULT timeinfo_set(unsigned int u, vs_timeinfo_t* pTimeinfo, vs_timeinfo_t** ppRet) = 0;  // slot 843
  virtual HRESULT timeinfo_check(unsigned int u, vs_timeinfo_t* pTimeinfo, unsigned int** ppRet) = 0;  // 844
  virtual HRESULT codecsearch_begin(unsigned int u, vs_cookie_t** ppRet) = 0;                       // slot 845
  virtual HRESULT codecsearch_next(vs_cookie_t* pCookie, unsigned int u, vs_codecsearchinfo_t** ppRet) = 0;  // 846
  virtual HRESULT codecsearch_end(vs_cookie_t* pCookie) = 0;                                        // slot 847
  virtual HRESULT OpenSession3(TELVOSESSION3* pTelvosession3) = 0;                                  // slot 865
  virtual HRESULT quickinfo2_get(vs_quickinfo2_t** ppRet) = 0;                                      // slot 866
};

struct ITelvo15 : public ITelvo13 {
  static constexpr IID iid = IID_ITelvo15;
  virtual HRESULT quickinfo3_get(vs_quickinfo3_t** ppRet) = 0;  // slot 893
};

}  // namespace telvo
