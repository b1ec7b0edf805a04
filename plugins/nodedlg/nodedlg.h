// The network-connection dialog frvnodedlg: NcDialog with IFrvNcDialog. One sheet edits one or
// several network components: their records are merged into one common record with a "various"
// flag per field, the pages edit the common record, and OK writes every component from it except
// the fields that were various.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/bindings.h"
#include "frvnodedlg_classes.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvnodedlg {

using platform::com::HRESULT;

// Resource ids.
inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_EXTERNAL = 102;
inline constexpr int IDS_DNS1_VARIOUS = 103;
inline constexpr int IDS_DNS2_VARIOUS = 104;
inline constexpr int IDS_DOMAIN_VARIOUS = 105;
inline constexpr int IDS_TFTP_IP_VARIOUS = 106;
inline constexpr int IDS_DHCP_VARIOUS = 108;
inline constexpr int IDS_TFTP_VARIOUS = 109;
inline constexpr int IDS_NAME_VARIOUS = 110;
inline constexpr int IDS_NAME = 111;
inline constexpr int IDS_TFTP = 112;
inline constexpr int IDS_DHCP = 113;
inline constexpr int IDS_TFTP_IP = 115;
inline constexpr int IDS_DOMAIN = 116;
inline constexpr int IDS_DNS2 = 117;
inline constexpr int IDS_DNS1 = 118;
inline constexpr int IDS_GATEWAY = 119;
inline constexpr int IDS_NETMASK = 120;
inline constexpr int IDS_GATEWAY_VARIOUS = 121;
inline constexpr int IDS_NETMASK_VARIOUS = 122;
inline constexpr int IDS_INPUT_ERROR = 123;
inline constexpr int IDS_NAME_NEEDED = 124;
inline constexpr int IDS_MODULE_AT = 128;
inline constexpr int IDS_RESTART = 133;
inline constexpr int IDS_RESTART_CAPTION = 134;
inline constexpr int IDS_MINUTES_RANGE = 144;
inline constexpr int IDS_MINUTES_NEEDED = 145;

inline constexpr int IDD_GENERAL = 107;
inline constexpr int IDD_IP = 108;
inline constexpr int IDD_TFTP = 109;
inline constexpr int IDD_DHCP = 110;
inline constexpr int IDD_DNS = 111;
inline constexpr int IDI_CONNECTION = 202;

inline constexpr int IDC_DNS1 = 201, IDC_DNS2 = 202, IDC_DOMAIN = 203, IDC_TFTP_IP = 204;
inline constexpr int IDC_MODULE = 205, IDC_DHCP = 205, IDC_NAME = 206, IDC_TFTP = 207, IDC_NETMASK = 208;
inline constexpr int IDC_DNS1_LABEL = 209, IDC_DNS2_LABEL = 210, IDC_DOMAIN_LABEL = 211, IDC_TFTP_LABEL = 212;
inline constexpr int IDC_TFTP_IP_LABEL = 213, IDC_DHCP_LABEL = 214, IDC_NETMASK_LABEL = 215, IDC_NAME_LABEL = 216;
inline constexpr int IDC_GATEWAY_LABEL = 217, IDC_GATEWAY = 218, IDC_MINUTES = 219, IDC_MINUTES_LABEL = 220;
inline constexpr int IDC_MONITORING = 221, IDC_MODULE_LABEL = 226, IDC_MODULE_LINE = 227, IDC_ICON = 228;

// The dialog's record of every interface version: fields 1-12 are vs_ncinfo2_t, fields 1-14
// (820 bytes) the record of interface version 11.
struct NcInfoX {
  vs_ncinfo2_t nc;
  vs_codecinfo2_t codecs_intern[10];
  vs_codecinfo2_t codecs_extern[10];
  vs_tristate_t oblig_intern;
  vs_tristate_t oblig_extern;
};
static_assert(sizeof(vs_codecinfo2_t) == 32);
static_assert(sizeof(NcInfoX) == 828 && offsetof(NcInfoX, oblig_intern) == 820);
static_assert(sizeof(vs_ncinfo4_t) == 820 && sizeof(vs_ncinfo3_t) == 228 && sizeof(vs_ncinfo_t) == 160);
// The record of version 11 is taken as it is: its codec tables lie where the dialog's do.
static_assert(offsetof(vs_ncinfo4_t, codecinfo_intern) == offsetof(NcInfoX, codecs_intern) &&
              offsetof(vs_ncinfo4_t, codecinfo_extern) == offsetof(NcInfoX, codecs_extern));

// The "various" flags of one codec table.
struct CodecVarious {
  std::array<uint8_t, 10> codec{}, packetsize{}, payloadtype{}, vad{};
  uint8_t oblig = 0;
};

// The merged record of the sheet: the first component's values and, per field, whether the
// components differ in it.
struct NcCommonInfo {
  NcInfoX info{};
  uint8_t name = 0, dns1 = 0, dns2 = 0, dname = 0, netmask = 0, defgw = 0, dhcp = 0, tftp = 0, ttl = 0, sbg = 0;
  CodecVarious intern, extern_;
  // A codec table the sheet could not show whole: it is written as each component holds it.
  uint8_t leave_intern = 0, leave_extern = 0;
};

// Conversions between the service records and the dialog's record; bytes the older record does
// not hold are zero.
NcInfoX FromNcInfo(const vs_ncinfo_t& r);
NcInfoX FromNcInfo2(const vs_ncinfo2_t& r);
NcInfoX FromNcInfo3(const vs_ncinfo3_t& r);
NcInfoX FromNcInfo4(const vs_ncinfo4_t& r);
vs_ncinfo_t ToNcInfo(const NcInfoX& r);
vs_ncinfo2_t ToNcInfo2(const NcInfoX& r);
vs_ncinfo3_t ToNcInfo3(const NcInfoX& r);  // with the obligatory words of the two tables
vs_ncinfo4_t ToNcInfo4(const NcInfoX& r);

// The common record of `records` (in their order): the first record's values and the flags of
// the fields in which a later record differs. `records` must not be empty.
NcCommonInfo Merge(const std::vector<NcInfoX>& records);
// A component's record to write: `own` with the common record's values over it, except the
// fields flagged as various (the monitoring time, the VAD words and the obligatory words always),
// and except a codec table that is to be left as it is.
NcInfoX Distribute(const NcInfoX& own, const NcCommonInfo& common);
// True when the fields whose variety blocks every write are all various.
bool NothingWritable(const NcCommonInfo& common);

// The binding policies: read and write one component through the road of the current
// system's version (the record of version 11 only when the server answers ITelvo11).
struct NcInfoInit {
  bool operator()(const vs_id_t& key, NcInfoX& read) const;
};
struct NcInfoApply {
  bool operator()(NcInfoX& read, NcInfoX& edited) const;
};
using NcInfoUpdate = NcInfoInit;
using NcBinding = vspi::VspiImpl<vs_id_t, NcInfoX, NcInfoInit, NcInfoApply, NcInfoUpdate>;

// Orders ids by their four bytes, as unsigned bytes from the first.
struct IdBytesLess {
  bool operator()(const vs_id_t& a, const vs_id_t& b) const { return std::memcmp(a.id, b.id, 4) < 0; }
};

const platform::ui::ModuleResources& module_resources();
HRESULT CreateNcDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvnodedlg
