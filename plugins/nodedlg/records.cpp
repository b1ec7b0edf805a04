// The dialog's record: conversions from and to the service records of every interface version,
// merging several components into one common record, distributing it back, and the binding
// policies that read and write one component.
#include <cstring>

#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo13.h"
#include "nodedlg.h"

namespace frvnodedlg {

namespace com = platform::com;
using frvtools::check_call;

namespace {

// Stands in the obligatory words when the service record carries none, so that they read as
// neither off (0) nor on (1).
constexpr vs_tristate_t kIndeterminate = static_cast<vs_tristate_t>(2);

// Compares raw bytes, not text: two names that read alike but differ behind their terminator count
// as different. The pages therefore zero a text field before they store into it.
bool same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The payload type is not taken over and stays 0. The obligatory word has no place in a row
// either, since the dialog keeps one per table; FromNcInfo3 copies it separately.
vs_codecinfo2_t row_of(const vs_codecinfo_t& c) {
  vs_codecinfo2_t r{};
  r.id = c.id;
  r.context = c.context;
  r.codec = c.codec;
  r.packetsize = c.packetsize;
  r.vad = c.vad;
  return r;
}

// Counterpart of row_of: the table's obligatory word goes back into the row, and the payload type
// is dropped.
vs_codecinfo_t one_of(const vs_codecinfo2_t& r, vs_tristate_t oblig) {
  vs_codecinfo_t c{};
  c.id = r.id;
  c.context = r.context;
  c.codec = r.codec;
  c.packetsize = r.packetsize;
  c.vad = r.vad;
  c.oblig = oblig;
  return c;
}

// Rows are compared by position, so the same two codecs in swapped order flag both rows. The flags
// are only ever OR-ed, which lets Merge call this once per further component without losing an
// earlier difference. Row ids and contexts are not compared.
void merge_table(const vs_codecinfo2_t (&common)[10], const vs_codecinfo2_t (&other)[10], CodecVarious& flags) {
  for (size_t i = 0; i < 10; ++i) {
    flags.codec[i] |= common[i].codec != other[i].codec;
    flags.packetsize[i] |= common[i].packetsize != other[i].packetsize;
    flags.payloadtype[i] |= common[i].payloadtype != other[i].payloadtype;
    flags.vad[i] |= common[i].vad != other[i].vad;
  }
}

// The id and context of each row stay those of the component in `out`; only the values the user
// can edit are laid over them.
void distribute_table(vs_codecinfo2_t (&out)[10], const vs_codecinfo2_t (&common)[10], const CodecVarious& flags) {
  for (size_t i = 0; i < 10; ++i) {
    if (!flags.codec[i]) out[i].codec = common[i].codec;
    if (!flags.packetsize[i]) out[i].packetsize = common[i].packetsize;
    if (!flags.payloadtype[i]) out[i].payloadtype = common[i].payloadtype;
    out[i].vad = common[i].vad;
  }
}


// The record family of the current system: its version, lowered to 10 when a server of version
// 11 or later does not answer ITelvo11 (the controls follow the record family).
unsigned Family(frvtools::TelvoSession& session) {
  const com::ULONG version = frvtools::telvo_version();
  // Example: version 12 without ITelvo11 yields 10, which leads both binding policies to the
  // ITelvo8 calls. Below 11 the interface is not asked for.
  if (version >= 11 && !session.as<telvo::ITelvo11>()) return 10;
  return version;
}

// Turns a missing interface into an exception, so callers use the pointer without a null test.
template <class I>
com::ComPtr<I> Need(frvtools::TelvoSession& session) {
  auto p = session.as<I>();
  if (!p) throw FrvComError(com::E_NOINTERFACE, nullptr);
  return p;
}

}  // namespace

// Copies 160 bytes into the 180 of `nc`. The remaining 20, the codec tables and the obligatory
// words stay zero.
NcInfoX FromNcInfo(const vs_ncinfo_t& r) {
  NcInfoX x{};
  std::memcpy(&x.nc, &r, sizeof r);
  return x;
}

NcInfoX FromNcInfo2(const vs_ncinfo2_t& r) {
  NcInfoX x{};
  x.nc = r;
  return x;
}

NcInfoX FromNcInfo3(const vs_ncinfo3_t& r) {
  NcInfoX x{};
  std::memcpy(&x.nc, &r, sizeof x.nc);  // fields 1-12 lead both records
  // This record has a single codec per table, which becomes row 0; rows 1 to 9 stay zero.
  x.codecs_intern[0] = row_of(r.codecinfo_intern);
  x.codecs_extern[0] = row_of(r.codecinfo_extern);
  x.oblig_intern = r.codecinfo_intern.oblig;
  x.oblig_extern = r.codecinfo_extern.oblig;
  return x;
}

NcInfoX FromNcInfo4(const vs_ncinfo4_t& r) {
  NcInfoX x{};
  std::memcpy(&x, &r, sizeof r);  // the 820 bytes as they are
  // The copy ends at byte 820, just before these two words, so they need a value of their own.
  x.oblig_intern = x.oblig_extern = kIndeterminate;
  return x;
}

// The size of the smaller record bounds the copy: the last 20 bytes of `nc` are left out.
vs_ncinfo_t ToNcInfo(const NcInfoX& r) {
  vs_ncinfo_t out{};
  std::memcpy(&out, &r.nc, sizeof out);
  return out;
}

vs_ncinfo2_t ToNcInfo2(const NcInfoX& r) { return r.nc; }

// Only row 0 of each table fits this record; the other nine rows do not reach the server.
vs_ncinfo3_t ToNcInfo3(const NcInfoX& r) {
  vs_ncinfo3_t out{};
  std::memcpy(&out, &r.nc, sizeof r.nc);
  out.codecinfo_intern = one_of(r.codecs_intern[0], r.oblig_intern);
  out.codecinfo_extern = one_of(r.codecs_extern[0], r.oblig_extern);
  return out;
}

vs_ncinfo4_t ToNcInfo4(const NcInfoX& r) {
  // Needs no initialiser, because the copy below fills all 820 bytes; the two obligatory words
  // behind them stay out.
  vs_ncinfo4_t out;
  std::memcpy(&out, &r, sizeof out);
  return out;
}

NcCommonInfo Merge(const std::vector<NcInfoX>& records) {
  NcCommonInfo c;
  c.info = records.front();
  const vs_ncinfo2_t& a = c.info.nc;
  // Comparing with the first record alone is enough: if any two records differ, at least one
  // differs from the first. With times 10, 10 and 20 the ttl flag is set and the common value
  // stays 10. A single record sets no flag.
  for (size_t i = 1; i < records.size(); ++i) {
    const vs_ncinfo2_t& b = records[i].nc;
    c.name |= !same(&a.name, &b.name, sizeof a.name);
    c.dns1 |= !same(&a.dns1, &b.dns1, sizeof a.dns1);
    c.dns2 |= !same(&a.dns2, &b.dns2, sizeof a.dns2);
    c.dname |= !same(&a.dname, &b.dname, sizeof a.dname);
    c.netmask |= !same(&a.netmask, &b.netmask, sizeof a.netmask);
    c.defgw |= !same(&a.defgw, &b.defgw, sizeof a.defgw);
    c.dhcp |= !same(&a.dhcpid, &b.dhcpid, sizeof a.dhcpid);
    c.tftp |= !same(&a.tftpid, &b.tftpid, sizeof a.tftpid);  // the TFTP address is not compared
    c.ttl |= a.ttl != b.ttl;
    c.sbg |= !same(&a.sbg, &b.sbg, sizeof a.sbg);
    merge_table(c.info.codecs_intern, records[i].codecs_intern, c.intern);
    merge_table(c.info.codecs_extern, records[i].codecs_extern, c.extern_);
    c.intern.oblig |= c.info.oblig_intern != records[i].oblig_intern;
    c.extern_.oblig |= c.info.oblig_extern != records[i].oblig_extern;
  }
  return c;
}

NcInfoX Distribute(const NcInfoX& own, const NcCommonInfo& common) {
  // Starting from the component's own record keeps whatever is not assigned below, above all its
  // id, which decides between creating and writing.
  NcInfoX out = own;
  const vs_ncinfo2_t& c = common.info.nc;
  if (!common.name) out.nc.name = c.name;
  if (!common.sbg) out.nc.sbg = c.sbg;
  // With times 10 and 20 the flag is set and each component keeps its own. Once the General page
  // has collected a new time, say 30, it has cleared the flag and both receive 30.
  if (!common.ttl) out.nc.ttl = c.ttl;
  if (!common.dns1) out.nc.dns1 = c.dns1;
  if (!common.dns2) out.nc.dns2 = c.dns2;
  if (!common.dname) out.nc.dname = c.dname;
  if (!common.netmask) out.nc.netmask = c.netmask;
  if (!common.defgw) out.nc.defgw = c.defgw;
  // Skips the whole table, including the VAD and obligatory words, which distribute_table and the
  // line after it would otherwise overwrite whatever their flags say.
  if (!common.leave_intern) {
    distribute_table(out.codecs_intern, common.info.codecs_intern, common.intern);
    out.oblig_intern = common.info.oblig_intern;
  }
  if (!common.leave_extern) {
    distribute_table(out.codecs_extern, common.info.codecs_extern, common.extern_);
    out.oblig_extern = common.info.oblig_extern;
  }
  // Server id and address travel together under one flag, as the address has none of its own.
  if (!common.tftp) {
    out.nc.tftpid = c.tftpid;
    out.nc.tftpipadr = c.tftpipadr;
  }
  if (!common.dhcp) out.nc.dhcpid = c.dhcpid;
  return out;
}

// One field without a flag makes this false, so it cannot be true for a single component.
bool NothingWritable(const NcCommonInfo& c) {
  return c.dhcp && c.dns1 && c.dns2 && c.netmask && c.defgw && c.dname && c.name && c.tftp && c.sbg;
}

bool NcInfoInit::operator()(const vs_id_t& key, NcInfoX& read) const {
  try {
    frvtools::TelvoSession session;
    const unsigned family = Family(session);
    // A zero id means a new component: the server is then asked for its default record instead of
    // a stored one.
    const bool known = !frvtools::id_is_zero(key);
    if (family < 3) {
      // No record is requested below version 3; the read succeeds with an all-zero record.
      read = NcInfoX{};
    } else if (family < 5) {
      auto t3 = Need<telvo::ITelvo3>(session);
      vs_ncinfo_t* answer = nullptr;
      check_call(known ? t3->ncinfo_get(key, &answer) : t3->ncinfo_default(&answer));
      read = FromNcInfo(frvtools::take_block(answer, com::E_UNEXPECTED));
      // FromNcInfo left these at 0. NcInfoApply sets the same value on its answers, so read and
      // written records stay comparable.
      read.oblig_intern = read.oblig_extern = kIndeterminate;
    } else if (family < 8) {
      auto t5 = Need<telvo::ITelvo5>(session);
      vs_ncinfo2_t* answer = nullptr;
      check_call(known ? t5->ncinfo2_get(key, &answer) : t5->ncinfo2_default(&answer));
      read = FromNcInfo2(frvtools::take_block(answer, com::E_UNEXPECTED));
      read.oblig_intern = read.oblig_extern = kIndeterminate;
    } else if (family < 11) {
      auto t8 = Need<telvo::ITelvo8>(session);
      vs_ncinfo3_t* answer = nullptr;
      check_call(known ? t8->ncinfo3_get(key, &answer) : t8->ncinfo3_default(&answer));
      read = FromNcInfo3(frvtools::take_block(answer, com::E_UNEXPECTED));
    } else {
      auto t11 = Need<telvo::ITelvo11>(session);
      vs_ncinfo4_t* answer = nullptr;
      check_call(known ? t11->ncinfo4_get(key, &answer) : t11->ncinfo4_default(&answer));
      read = FromNcInfo4(frvtools::take_block(answer, com::E_UNEXPECTED));
    }
    session.end();
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    // The sheet leaves out a component whose read returned false and goes on with the others.
    return false;
  }
}

// Creates the component when it has no id yet, else writes it when it changed. The record the
// server answers becomes the edited copy, so the binding keeps what the system holds.
bool NcInfoApply::operator()(NcInfoX& read, NcInfoX& edited) const {
  const bool create = frvtools::id_is_zero(read.nc.ncid);
  // A new component goes to the server even if its defaults were not touched; an unchanged
  // existing one succeeds without opening a session.
  if (!create && !Ferovan::differs(read, edited)) return true;
  try {
    frvtools::TelvoSession session;
    const unsigned family = Family(session);
    if (family < 3) return true;
    NcInfoX answer{};
    if (family < 5) {
      auto t3 = Need<telvo::ITelvo3>(session);
      vs_ncinfo_t in = ToNcInfo(edited), *out = nullptr;
      check_call(create ? t3->nc_create(&in, &out) : t3->ncinfo_set(&in, &out));
      answer = FromNcInfo(frvtools::take_block(out, com::E_UNEXPECTED));
      answer.oblig_intern = answer.oblig_extern = kIndeterminate;
    } else if (family < 8) {
      auto t5 = Need<telvo::ITelvo5>(session);
      vs_ncinfo2_t in = ToNcInfo2(edited), *out = nullptr;
      check_call(create ? t5->nc_create2(&in, &out) : t5->ncinfo2_set(&in, &out));
      answer = FromNcInfo2(frvtools::take_block(out, com::E_UNEXPECTED));
      answer.oblig_intern = answer.oblig_extern = kIndeterminate;
    } else if (family < 11) {
      auto t8 = Need<telvo::ITelvo8>(session);
      vs_ncinfo3_t in = ToNcInfo3(edited), *out = nullptr;
      check_call(create ? t8->nc_create3(&in, &out) : t8->ncinfo3_set(&in, &out));
      answer = FromNcInfo3(frvtools::take_block(out, com::E_UNEXPECTED));
    } else {
      auto t11 = Need<telvo::ITelvo11>(session);
      vs_ncinfo4_t in = ToNcInfo4(edited), *out = nullptr;
      check_call(create ? t11->nc_create4(&in, &out) : t11->ncinfo4_set(&in, &out));
      answer = FromNcInfo4(frvtools::take_block(out, com::E_UNEXPECTED));
    }
    session.end();
    // Assigned only after every call has succeeded. After an exception `edited` still holds the
    // values to write.
    edited = answer;
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

}  // namespace frvnodedlg
