// Codec tables of the later interfaces (ten rows, row 0 the first priority) over the stored codec
// settings (a SIP provider's whole table kept beside them), the network components in the record
// of the later interfaces (their two codec settings as such tables), and the codec definitions of
// the system: a fixed table of the codecs the system knows, with the switched-on flag of each
// kept in the later-data record of kind 5.
#include <cstddef>
#include <iterator>
#include <vector>

#include "../sip/later_data.h"
#include "ip.h"

using namespace kfgr::ip;

namespace {

constexpr uint32_t kRows = 10;

vs_codectable_t table_of(const vs_codecinfo_t& c) {
  vs_codectable_t t{};
  for (uint32_t i = 0; i < kRows; ++i) {
    t.codecinfo[i].id = c.id;
    t.codecinfo[i].context = c.context;
  }
  vs_codecinfo2_t& row = t.codecinfo[0];
  row.codec = c.codec;
  row.packetsize = c.packetsize;
  row.vad = c.vad;
  row.payloadtype = row.reserve1 = row.reserve2 = kfgr_rtp_payload_type(c.codec);
  return t;
}

bool row_empty(const vs_codecinfo2_t& row) { return row.codec == VS_VOIPCODEC_NONE; }

template <class In>
kfgr_result_t<vs_codectable_t> as_table(const kfgr_result_t<In>& in) {
  kfgr_result_t<vs_codectable_t> r;
  static_cast<kfgr_status_t&>(r) = in;
  if (in.ok) r.value = table_of(in.value);
  return r;
}

// ---- codec definitions ---------------------------------------------------------------------

constexpr uint32_t kRecommended = 1, kAllowed = 2, kSwitchedOn = 4;
constexpr uint32_t kAudio = 1, kEvent = 2, kRtp = 1;

struct Definition {
  uint32_t codec;
  const char* sdp;
  const char* name;
  uint32_t flags;  // factory flags
  uint32_t media;
  uint32_t kbits;
};

constexpr Definition kDefinitions[] = {
    {1, "PCMA", "G.711 A-law", kRecommended | kSwitchedOn, kAudio, 64},
    {2, "G723", "G.723-5.3", kAllowed, kAudio, 6},
    {3, "G723", "G.723-6.3", kAllowed, kAudio, 7},
    {4, "G729", "G.729", kRecommended | kSwitchedOn, kAudio, 8},
    {5, "PCMU", "G.711  \xB5-law", kRecommended | kSwitchedOn, kAudio, 64},
    {6, "G726-16", "G.726 (16 kbit/s)", kAllowed, kAudio, 16},
    {7, "G726-24", "G.726 (24 kbit/s)", kAllowed, kAudio, 24},
    {8, "G726-32", "G.726 (32 kbit/s)", kAllowed, kAudio, 32},
    {9, "G726-40", "G.726 (40 kbit/s)", kAllowed, kAudio, 40},
    {10, "telephone-event", "DTMF", kRecommended | kSwitchedOn, kEvent, 0},
};
constexpr uint32_t kDefinitionCount = static_cast<uint32_t>(std::size(kDefinitions));

// Byte places of the 112-byte record: identification (codec number at 8), SDP id at 32, name at
// 64, flags at 96, media type at 100, packetiser at 104, bandwidth at 108.
constexpr size_t kSdpAt = 32, kNameAt = 64, kFlagsAt = 96, kMediaAt = 100, kPacketiserAt = 104, kBandwidthAt = 108;
static_assert(sizeof(vs_codecdefinfo_t) == 112, "codec definition record");

const Definition* definition(uint32_t codec) {
  for (const Definition& d : kDefinitions)
    if (d.codec == codec) return &d;
  return nullptr;
}

// The record of a definition with its stored flags. 0, or 11.
uint32_t definition_record(const Definition& d, vs_codecdefinfo_t& out) {
  out = vs_codecdefinfo_t{};
  auto* b = reinterpret_cast<uint8_t*>(&out);
  put_u32(b, 8, d.codec);
  std::memcpy(b + kSdpAt, d.sdp, std::strlen(d.sdp));
  std::memcpy(b + kNameAt, d.name, std::strlen(d.name));
  put_u32(b, kFlagsAt, d.flags);
  put_u32(b, kMediaAt, d.media);
  put_u32(b, kPacketiserAt, kRtp);
  put_u32(b, kBandwidthAt, d.kbits);
  uint8_t stored[4];
  const uint32_t res = kfgr::later::read(kfgr::later::kCodecDef, d.codec, stored, sizeof stored);
  if (res == DBV_OK) put_u32(b, kFlagsAt, (d.flags & ~kSwitchedOn) | (get_u32(stored, 0) & kSwitchedOn));
  else if (res != DBV_NOT_FOUND) return kViewFailed;
  return 0;
}

vs_codecdefinfo_t g_definitions[kDefinitionCount];
uint8_t g_codec_tables_cookie[8];

vs_cookie_t cookie_at(uint32_t kind, uint32_t next) {
  put_u32(g_codec_tables_cookie, 0, kind);
  put_u32(g_codec_tables_cookie, 4, next);
  vs_cookie_t c{};
  c.cookie.cookie_len = sizeof g_codec_tables_cookie;
  c.cookie.cookie_val = reinterpret_cast<char*>(g_codec_tables_cookie);
  return c;
}

}  // namespace

namespace {
kfgr_result_t<vs_codectable_t> sip_codec_table_get(vs_codecinfo_arg_t arg);
kfgr_result_t<vs_codectable_t> sip_codec_table_set(const vs_codectable_t& in);
}  // namespace

kfgr_result_t<vs_codectable_t> kfgr__vs_codectable_get(vs_codecinfo_arg_t arg) {
  if (arg.context == VS_CODECCONTEXT_SIP) return sip_codec_table_get(arg);
  return as_table(kfgr__vs_codecinfo_get(arg));
}

kfgr_result_t<vs_codectable_t> kfgr__vs_codectable_default(vs_codecinfo_arg_t arg) {
  return as_table(kfgr__vs_codecinfo_default(vs_codecinfo_default_arg_t{arg.id, arg.context}));
}

// The stored settings hold one codec: a table whose rows after the first are filled is refused
// (field index 1) rather than cut. A SIP provider keeps its whole table (below).
kfgr_result_t<vs_codectable_t> kfgr__vs_codectable_set(vs_codectable_t in) {
  kfgr_result_t<vs_codectable_t> r;
  r.value = in;
  const vs_codecinfo2_t& first = in.codecinfo[0];
  if (first.context == VS_CODECCONTEXT_SIP) return sip_codec_table_set(in);
  for (uint32_t i = 1; i < kRows; ++i)
    if (!row_empty(in.codecinfo[i])) return kfgr_status_set_error_at(r, kBadInput, 1), r;
  if (row_empty(first)) return kfgr_status_set_error_at(r, kBadInput, 0), r;
  auto current = kfgr__vs_codecinfo_get(vs_codecinfo_arg_t{first.id, first.context});
  if (!current.ok) return static_cast<kfgr_status_t&>(r) = current, r;
  vs_codecinfo_t c = current.value;
  c.codec = first.codec;
  c.packetsize = first.packetsize;
  c.vad = first.vad;
  auto set = kfgr__vs_codecinfo_set(c);
  if (!set.ok) return static_cast<kfgr_status_t&>(r) = set, r;
  return as_table(set);
}

kfgr_result_t<vs_cookie_t> kfgr__vs_codecsearch_begin(unsigned int kind) {
  kfgr_result_t<vs_cookie_t> r;
  // Kind 0 (the codec definitions page) and 12 (the codec names of the shell library) both list
  // every definition.
  if (kind != 0 && kind != 12) return kfgr_status_set_error(r, kBadInput), r;
  r.value = cookie_at(kind, 0);
  return r;
}

kfgr_result_t<vs_codecsearchinfo_t> kfgr__vs_codecsearch_next(vs_cookie_t cookie, unsigned int count) {
  kfgr_result_t<vs_codecsearchinfo_t> r;
  r.value.codecdefinfolist.vs_codecdefinfolist_t_val = g_definitions;
  if (cookie.cookie.cookie_len != sizeof g_codec_tables_cookie || !cookie.cookie.cookie_val) return kfgr_status_set_error(r, kBadInput), r;
  const auto* b = reinterpret_cast<const uint8_t*>(cookie.cookie.cookie_val);
  const uint32_t kind = get_u32(b, 0);
  uint32_t next = get_u32(b, 4);
  uint32_t n = 0;
  for (; next < kDefinitionCount && n < count; ++next, ++n)
    if (definition_record(kDefinitions[next], g_definitions[n])) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.codecdefinfolist.vs_codecdefinfolist_t_len = n;
  r.value.cookie = cookie_at(kind, next);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_codecsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

// Only the switched-on flag of a definition is the user's; it is stored, the rest of the record
// is the system's own.
kfgr_result_t<vs_codecdefinfo_t> kfgr__vs_codecdefinfo_set(vs_codecdefinfo_t in) {
  kfgr_result_t<vs_codecdefinfo_t> r;
  r.value = in;
  const auto* b = reinterpret_cast<const uint8_t*>(&in);
  const Definition* d = definition(get_u32(b, 8));
  if (!d) return kfgr_status_set_error(r, kMissing), r;
  const uint32_t flags = get_u32(b, kFlagsAt);
  if ((flags & kSwitchedOn) && !(d->flags & (kRecommended | kAllowed))) return kfgr_status_set_error(r, kBadInput), r;
  uint8_t stored[4];
  put_u32(stored, 0, flags & kSwitchedOn);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (kfgr::later::write(kfgr::later::kCodecDef, d->codec, stored, sizeof stored) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  if (definition_record(*d, r.value)) kfgr_status_set_error(r, kViewFailed);
  return r;
}

// ---- network components in the record of the later interfaces ------------------------------

namespace {

constexpr uint32_t kBadCodec = 440;  // "The selection of the codec is invalid."

// A component's two tables as the later interfaces give them: per table and row the codec,
// packet size, voice activity flag and payload type. The stored settings hold row 0 of each;
// the whole tables are kept beside them in the later-data record of the component. A record
// whose row 0 is no longer the stored codec (an older interface changed it) is not used.
struct StoredTables {
  uint32_t rows[2][kRows][4];
};

uint32_t read_tables(uint32_t ncid, StoredTables& out, bool& found) {
  out = StoredTables{};
  const uint32_t res = kfgr::later::read(kfgr::later::kCodecRows, ncid, out);
  found = res == DBV_OK;
  return res == DBV_OK || res == DBV_NOT_FOUND ? 0 : kViewFailed;
}

bool first_row_is(const uint32_t (&row)[4], const vs_codecinfo_t& c) {
  return row[0] == static_cast<uint32_t>(c.codec) && row[1] == static_cast<uint32_t>(c.packetsize) &&
         row[2] == static_cast<uint32_t>(c.vad);
}

void copy_table(const vs_codecinfo_t& stored, const uint32_t (*kept)[4], vs_codecinfo2_t* out) {
  const vs_codectable_t t = table_of(stored);
  std::copy(std::begin(t.codecinfo), std::end(t.codecinfo), out);
  if (!kept || !first_row_is(kept[0], stored)) return;
  for (uint32_t i = 0; i < kRows; ++i) {
    out[i].codec = static_cast<vs_voipcodec_t>(kept[i][0]);
    out[i].packetsize = static_cast<int>(kept[i][1]);
    out[i].vad = static_cast<vs_tristate_t>(kept[i][2]);
    out[i].payloadtype = out[i].reserve1 = out[i].reserve2 = kept[i][3];
  }
}

// The later record of a component: the head as it is, each table with its kept rows. 0 or 11.
uint32_t later_component(const vs_ncinfo3_t& c, vs_ncinfo4_t& out) {
  static_assert(offsetof(vs_ncinfo3_t, codecinfo_intern) == sizeof(vs_ncinfo2_t), "vs_ncinfo2_t heads vs_ncinfo3_t");
  out = vs_ncinfo4_t{};
  std::memcpy(&out.ncinfo2, &c, sizeof out.ncinfo2);
  StoredTables kept;
  bool found = false;
  if (uint32_t code = read_tables(id_of(c.ncid), kept, found)) return code;
  copy_table(c.codecinfo_intern, found ? kept.rows[0] : nullptr, out.codecinfo_intern);
  copy_table(c.codecinfo_extern, found ? kept.rows[1] : nullptr, out.codecinfo_extern);
  return 0;
}

// A table the system can work with: row 0 a codec, a codec of the system's in every row up to
// the first empty one, each codec once, and nothing after the first empty row.
bool table_valid(const vs_codecinfo2_t (&rows)[kRows]) {
  if (row_empty(rows[0])) return false;
  bool ended = false;
  for (uint32_t i = 0; i < kRows; ++i) {
    if (row_empty(rows[i])) {
      ended = true;
      continue;
    }
    if (ended || !definition(static_cast<uint32_t>(rows[i].codec))) return false;
    for (uint32_t j = 0; j < i; ++j)
      if (rows[j].codec == rows[i].codec) return false;
  }
  return true;
}

// The stored codec of a table (its row 0) with the obligatory flag `oblig`.
vs_codecinfo_t stored_codec(const vs_codecinfo2_t (&rows)[kRows], vs_tristate_t oblig) {
  vs_codecinfo_t out{};
  out.id = rows[0].id;
  out.context = rows[0].context;
  out.codec = rows[0].codec;
  out.packetsize = rows[0].packetsize;
  out.vad = rows[0].vad;
  out.oblig = oblig;
  return out;
}

// The older record of a later one, with the obligatory flags the later record does not carry,
// and the whole tables to keep; 0, or the refusal of a table that is no valid priority list
// (the table's field number in `field`).
uint32_t older_component(const vs_ncinfo4_t& in, vs_tristate_t oblig_intern, vs_tristate_t oblig_extern,
                         vs_ncinfo3_t& out, StoredTables& tables, uint8_t& field) {
  out = vs_ncinfo3_t{};
  std::memcpy(&out, &in.ncinfo2, sizeof in.ncinfo2);
  field = 13;
  if (!table_valid(in.codecinfo_intern)) return kBadCodec;
  field = 14;
  if (!table_valid(in.codecinfo_extern)) return kBadCodec;
  out.codecinfo_intern = stored_codec(in.codecinfo_intern, oblig_intern);
  out.codecinfo_extern = stored_codec(in.codecinfo_extern, oblig_extern);
  tables = StoredTables{};
  const vs_codecinfo2_t* both[2] = {in.codecinfo_intern, in.codecinfo_extern};
  for (uint32_t t = 0; t < 2; ++t)
    for (uint32_t i = 0; i < kRows; ++i) {
      const vs_codecinfo2_t& row = both[t][i];
      if (row_empty(row)) break;
      tables.rows[t][i][0] = static_cast<uint32_t>(row.codec);
      tables.rows[t][i][1] = static_cast<uint32_t>(row.packetsize);
      tables.rows[t][i][2] = static_cast<uint32_t>(row.vad);
      tables.rows[t][i][3] = row.payloadtype;
    }
  return 0;
}

kfgr_result_t<vs_ncinfo4_t> as_later(const kfgr_result_t<vs_ncinfo3_t>& in) {
  kfgr_result_t<vs_ncinfo4_t> r;
  static_cast<kfgr_status_t&>(r) = in;
  if (!in.ok) return r;
  if (uint32_t code = later_component(in.value, r.value)) kfgr_status_set_error(r, code);
  return r;
}

// Writes the older record with `write` and the tables beside it, in one transaction.
template <class Write>
kfgr_result_t<vs_ncinfo4_t> write_component(const Write& write, const StoredTables& tables) {
  return as_later(kfgr::later::write_with_later(write, [&](const vs_ncinfo3_t& written) {
    return kfgr::later::write(kfgr::later::kCodecRows, id_of(written.ncid), tables);
  }));
}

}  // namespace

kfgr_result_t<vs_ncinfo4_t> kfgr__vs_ncinfo4_default() { return as_later(kfgr__vs_ncinfo3_default()); }

kfgr_result_t<vs_ncinfo4_t> kfgr__vs_ncinfo4_get(vs_id_t ncid) { return as_later(kfgr__vs_ncinfo3_get(ncid)); }

// A new component has the obligatory flags of the proposal (off).
kfgr_result_t<vs_ncinfo4_t> kfgr__vs_nc_create4(vs_ncinfo4_t in) {
  kfgr_result_t<vs_ncinfo4_t> r;
  vs_ncinfo3_t older;
  StoredTables tables;
  uint8_t field = 0;
  if (uint32_t code = older_component(in, VS_TRISTATE_OFF, VS_TRISTATE_OFF, older, tables, field))
    return kfgr_status_set_error_at(r, code, field), r;
  return write_component([&] { return kfgr__vs_nc_create3(older); }, tables);
}

// The component keeps its stored obligatory flags.
kfgr_result_t<vs_ncinfo4_t> kfgr__vs_ncinfo4_set(vs_ncinfo4_t in) {
  kfgr_result_t<vs_ncinfo4_t> r;
  const auto stored = kfgr__vs_ncinfo3_get(in.ncinfo2.ncid);
  if (!stored.ok) return as_later(stored);
  vs_ncinfo3_t older;
  StoredTables tables;
  uint8_t field = 0;
  if (uint32_t code = older_component(in, stored.value.codecinfo_intern.oblig, stored.value.codecinfo_extern.oblig,
                                      older, tables, field))
    return kfgr_status_set_error_at(r, code, field), r;
  return write_component([&] { return kfgr__vs_ncinfo3_set(older); }, tables);
}

// ---- the codec table of a SIP provider -----------------------------------------------------

namespace {

// The provider's channels hold row 0; the whole table is kept beside them in the later-data
// record of the provider, and is not used once an older interface replaced row 0.
struct SipStoredTable {
  uint32_t rows[kRows][4];
};

kfgr_result_t<vs_codectable_t> sip_codec_table_get(vs_codecinfo_arg_t arg) {
  const auto stored = kfgr__vs_codecinfo_get(arg);
  kfgr_result_t<vs_codectable_t> r = as_table(stored);
  if (!stored.ok) return r;
  SipStoredTable kept{};
  const uint32_t res = kfgr::later::read(kfgr::later::kProviderCodecRows, id_of(arg.id), kept);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  copy_table(stored.value, res == DBV_OK ? kept.rows : nullptr, r.value.codecinfo);
  return r;
}

// A table that is no valid priority list is refused as an invalid codec choice; row 0 is
// written to the channels with the provider's obligatory flag, the table beside it, in one
// transaction.
kfgr_result_t<vs_codectable_t> sip_codec_table_set(const vs_codectable_t& in) {
  kfgr_result_t<vs_codectable_t> r;
  r.value = in;
  const vs_codecinfo2_t& first = in.codecinfo[0];
  if (!table_valid(in.codecinfo)) return kfgr_status_set_error_at(r, kBadCodec, 0), r;
  const auto current = kfgr__vs_codecinfo_get(vs_codecinfo_arg_t{first.id, first.context});
  if (!current.ok) return static_cast<kfgr_status_t&>(r) = current, r;
  SipStoredTable kept{};
  for (uint32_t i = 0; i < kRows && !row_empty(in.codecinfo[i]); ++i) {
    const vs_codecinfo2_t& row = in.codecinfo[i];
    kept.rows[i][0] = static_cast<uint32_t>(row.codec);
    kept.rows[i][1] = static_cast<uint32_t>(row.packetsize);
    kept.rows[i][2] = static_cast<uint32_t>(row.vad);
    // G.711, G.723 and G.729 are sent with their own payload type, whatever the row says.
    kept.rows[i][3] = row.codec >= VS_VOIPCODEC_G711 && row.codec <= 5 ? kfgr_rtp_payload_type(row.codec) : row.payloadtype;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  const auto set = kfgr__vs_codecinfo_set(stored_codec(in.codecinfo, current.value.oblig));
  if (!set.ok) return static_cast<kfgr_status_t&>(r) = set, r;
  if (kfgr::later::write(kfgr::later::kProviderCodecRows, id_of(first.id), kept) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  return sip_codec_table_get(vs_codecinfo_arg_t{first.id, first.context});
}

}  // namespace
