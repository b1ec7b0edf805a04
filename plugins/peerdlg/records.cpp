/*
 * Converts a connection record between its three layouts and the QsigipEntry that the sheet edits.
 * The leading kCommonBytes of each layout are copied raw, and only the codec part is translated
 * field by field. EntryOf widens to the record with codec rows and keeps oblig beside it, because
 * the step to rows drops it; Record2Of goes the other way and puts it back.
 */
#include "frvpeerdlg/records.h"

#include <cstring>

namespace frvpeerdlg {

namespace {

template <class To, class From>
void copy_common(To& out, const From& in) {
  std::memcpy(static_cast<void*>(&out), &in, kCommonBytes);
}

}  // namespace

// Bytes of `out` beyond the common part and codecinfo keep what they held, so EntryOf passes in a
// zeroed record.
vs_qsigipinfo2_t& CopyQsigipRecord(vs_qsigipinfo2_t& out, const vs_qsigipinfo_t& in) {
  copy_common(out, in);
  out.codecinfo = {};
  out.codecinfo.id = in.qsigipid;
  out.codecinfo.context = VS_CODECCONTEXT_QSIGIP;
  out.codecinfo.codec = in.voipcodec;
  out.codecinfo.packetsize = in.packetsize;
  out.codecinfo.vad = VS_TRISTATE_OFF;
  out.codecinfo.oblig = VS_TRISTATE_OFF;
  return out;
}

vs_qsigipinfo3_t& CopyQsigipRecordEx(vs_qsigipinfo3_t& out, const vs_qsigipinfo2_t& in) {
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  copy_common(out, in);
  vs_codecinfo2_t& row = out.codecinfo[0];
  row.id = in.codecinfo.id;
  row.context = in.codecinfo.context;
  row.codec = in.codecinfo.codec;
  row.packetsize = in.codecinfo.packetsize;
  row.vad = in.codecinfo.vad;
  return out;
}

// Only row 0 survives; the other rows and the payload type are lost.
vs_qsigipinfo2_t& ReduceQsigipRecordEx(vs_qsigipinfo2_t& out, const vs_qsigipinfo3_t& in) {
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  copy_common(out, in);
  const vs_codecinfo2_t& row = in.codecinfo[0];
  out.codecinfo.id = row.id;
  out.codecinfo.context = row.context;
  out.codecinfo.codec = row.codec;
  out.codecinfo.packetsize = row.packetsize;
  out.codecinfo.vad = row.vad;
  out.codecinfo.oblig = VS_TRISTATE_INDETERMINATE;
  return out;
}

vs_qsigipinfo_t& ReduceQsigipRecord(vs_qsigipinfo_t& out, const vs_qsigipinfo2_t& in) {
  copy_common(out, in);
  out.voipcodec = in.codecinfo.codec;
  out.packetsize = in.codecinfo.packetsize;
  return out;
}

QsigipEntry EntryOf(const vs_qsigipinfo_t& record) {
  vs_qsigipinfo2_t wide{};
  QsigipEntry entry = EntryOf(CopyQsigipRecord(wide, record));
  // The narrow layout carries no oblig, so the OFF that the widening filled in must not pass for a
  // value read.
  entry.oblig = VS_TRISTATE_INDETERMINATE;
  return entry;
}

QsigipEntry EntryOf(const vs_qsigipinfo2_t& record) {
  QsigipEntry entry{};
  CopyQsigipRecordEx(entry.info, record);
  entry.oblig = record.codecinfo.oblig;
  return entry;
}

QsigipEntry EntryOf(const vs_qsigipinfo3_t& record) {
  QsigipEntry entry{};
  entry.info = record;
  entry.oblig = VS_TRISTATE_INDETERMINATE;
  return entry;
}

vs_qsigipinfo2_t Record2Of(const QsigipEntry& entry) {
  vs_qsigipinfo2_t out{};
  ReduceQsigipRecordEx(out, entry.info);
  // Must follow the reduction, which writes INDETERMINATE here.
  out.codecinfo.oblig = entry.oblig;
  return out;
}

}  // namespace frvpeerdlg
