// The three layouts in which a Q.SIG-over-IP connection travels (380, 404 and 704 bytes), the
// working entry the dialog, its pages and the wizard edit, and the conversions between them.
#pragma once

#include <cstddef>

#include <telvoidl/telvo.h>

namespace frvpeerdlg {

static_assert(sizeof(vs_qsigipinfo_t) == 380);
static_assert(sizeof(vs_qsigipinfo2_t) == 404 && offsetof(vs_qsigipinfo2_t, codecinfo) == 380);
static_assert(sizeof(vs_qsigipinfo3_t) == 704 && offsetof(vs_qsigipinfo3_t, codecinfo) == 380);
static_assert(sizeof(vs_codecinfo2_t) == 32 && offsetof(vs_qsigipinfo3_t, minipconn) == 700);
static_assert(offsetof(vs_qsigipinfo3_t, ipbndlinfo) == 124 && offsetof(vs_qsigipinfo3_t, anzrbelkz) == 364);

// The bytes every layout shares, from `qsigipid` to `arrrbelkz`.
constexpr size_t kCommonBytes = 380;

// One connection as it is edited: the later record and the obligatory-codec flag, which only
// the 404-byte layout carries (2, indeterminate, when the source had none).
struct QsigipEntry {
  vs_qsigipinfo3_t info;
  vs_tristate_t oblig;
};

// 380 -> 404: the common bytes, and codec settings from the record's own codec fields
// (id = the connection, context Q.SIG-IP, vad and oblig 0).
vs_qsigipinfo2_t& CopyQsigipRecord(vs_qsigipinfo2_t& out, const vs_qsigipinfo_t& in);
// 404 -> 704: zeroed, the common bytes, codec row 0 from the codec settings (oblig dropped).
vs_qsigipinfo3_t& CopyQsigipRecordEx(vs_qsigipinfo3_t& out, const vs_qsigipinfo2_t& in);
// 704 -> 404: zeroed, the common bytes, codec settings from row 0, oblig 2.
vs_qsigipinfo2_t& ReduceQsigipRecordEx(vs_qsigipinfo2_t& out, const vs_qsigipinfo3_t& in);
// 404 -> 380: the common bytes with `voipcodec` and `packetsize` from the codec settings.
vs_qsigipinfo_t& ReduceQsigipRecord(vs_qsigipinfo_t& out, const vs_qsigipinfo2_t& in);

// The entries the dialog's setters build.
QsigipEntry EntryOf(const vs_qsigipinfo_t& record);
QsigipEntry EntryOf(const vs_qsigipinfo2_t& record);
QsigipEntry EntryOf(const vs_qsigipinfo3_t& record);
// The 404-byte record of an entry with its own obligatory flag.
vs_qsigipinfo2_t Record2Of(const QsigipEntry& entry);

}  // namespace frvpeerdlg
