// External-line search (all lines, the lines of a trunk group, free channels of the system or of
// one port), the port and B-channel counts of a line type and the line types a port can take.
#include <algorithm>

#include "line.h"

using namespace kfgr::trunk;
using namespace kfgr::trunk::line;

namespace {

// The result buffer has this many entries and the next routine cuts larger requests down to it, so
// a request for 500 records yields at most 240.
constexpr uint32_t kLineSearchBatchMax = 240;
constexpr uint32_t kTrunkLinesMax = 240;

// The cursor the cookie carries: {start flag, kind, four words of filter or position}.
struct LineSearchCursor {
  // What w holds depends on kind. Once a search runs, it is the last line's four key bytes in w[0]
  // (all lines), trunk id and list index (trunk group), frame, slot, port and channel (system-wide
  // free channels), or module id, port and channel (one port). The begin routine stores trunk id,
  // line type, module id and port instead, so the start flag tells the next routine to rearrange
  // them.
  uint32_t start, kind, w[4];
};
constexpr uint32_t kCursorSize = 24;

uint8_t g_line_search_begin[kCursorSize];
uint8_t g_line_search_next[kCursorSize];
// Results of all four search kinds point straight into this array, so the next search call
// overwrites them.
vs_xltginfo_t g_line_search_found[kLineSearchBatchMax];
// The line keys of the trunk group being searched, read on the search's first call.
uint8_t g_trunk_lines[kTrunkLinesMax][4];
uint32_t g_trunk_line_count = 0;
// The longest list is four types plus one uncounted entry behind them, so at most five of the 13
// places are used.
vs_xltgtyp_t g_line_search_cand[13];

void put_cursor(uint8_t* out, const LineSearchCursor& c) {
  put_u32(out, 0, c.start);
  put_u32(out, 4, c.kind);
  for (int i = 0; i < 4; ++i) put_u32(out, 8 + 4 * i, c.w[i]);
}
LineSearchCursor get_cursor(const uint8_t* in) {
  LineSearchCursor c{get_u32(in, 0), get_u32(in, 4), {}};
  for (int i = 0; i < 4; ++i) c.w[i] = get_u32(in, 8 + 4 * i);
  return c;
}

template <class T>
kfgr_result_t<T> line_search_failed(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

// Channels a port of a type offers on a module (0: none).
uint32_t port_channels(uint8_t port_type, uint8_t module_type) {
  // Types 8 and 23 offer nothing: port_type_for sets them when an S0 line is created, and such a
  // line takes both channels. Type 0 counts only on a mixed module, where the port has not yet
  // been given a line type.
  switch (port_type) {
    case 2: return 1;
    case 3: case 4: return 2;
    case 0: return is_mixed_s0(module_type) ? 2 : 0;
    case 6: case 9: return 30;
    default: return 0;
  }
}

vs_xltginfo_t free_record(uint32_t module_id, uint8_t fr, uint8_t slot, uint8_t port, uint32_t channel) {
  vs_xltginfo_t v{};
  v.bgid = make_id(module_id);
  v.annr = port;
  v.knr = channel;
  v.rea = {fr, slot, port};
  v.status.btzus = static_cast<vs_btzus_t>(0);
  return v;
}

// Fills one record per B channel of a download batch: the trunk group by the channel's link, the
// module read again only when frame or slot change. The number of records (0 past the last
// line); a failing download is reported in *st, not taken for the end of the lines.
uint32_t all_lines(LineSearchCursor& c, uint32_t n, uint32_t* st) {
  // The buffer is a 12-byte header followed by n records. The header's size field has 16 bits, so
  // a larger buffer is announced as 32767 bytes.
  std::vector<uint8_t> list(12 + static_cast<size_t>(DBX__R02401_EXTLTG_BKANAL_SIZE) * n);
  put_u16(list.data(), 0, static_cast<uint16_t>(std::min<size_t>(list.size(), 0x7fff)));
  uint8_t after[4];
  put_u32(after, 0, c.w[0]);
  // Mode 0 starts at the first line, mode 1 continues behind the key in after.
  uint32_t res = dbv024__01_dld_extltg(after, list.data(), static_cast<int32_t>(n), c.start ? 0 : 1, client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) {
    *st = kViewFailed;
    return 0;
  }
  uint32_t got = std::min(get_u32(list.data(), 4), n);
  uint8_t fr = 0, slot = 0;
  uint32_t module_id = 0;
  for (uint32_t i = 0; i < got; ++i) {
    const uint8_t* l = list.data() + 12 + static_cast<size_t>(DBX__R02401_EXTLTG_BKANAL_SIZE) * i;
    const uint8_t* reac = reac_of(l);
    vs_xltginfo_t& v = g_line_search_found[i];
    v = vs_xltginfo_t{};
    v.xltgid = make_id(get_u32(l, DBX__A02401_ID_OFFSET));
    v.xltgtyp = static_cast<vs_xltgtyp_t>(l[DBX__A02401_LTG_KANAL_TYP_OFFSET]);
    v.rea = {reac[0], reac[1], reac[2]};
    v.annr = reac[2];
    v.knr = reac[3];
    v.status.btzus = static_cast<vs_btzus_t>(
        kfgr_btzus_map(l[DBX__A02401_SERVICE_ANFO_OFFSET], l[DBX__A02401_BT_ZUSTAND_OFFSET]));
    v.status.vtzus = static_cast<vs_vtzus_t>(l[DBX__A02401_VT_BEL_ZUSTAND_OFFSET]);
    Trunk t;
    bool linked = false;
    // A channel without a trunk group, or whose link cannot be read, stays in the list with an
    // empty trunk id; it does not end the search.
    if (line_trunk(reac, t, &linked) == DBV_OK && linked) v.bndlid = make_id(t_id(t));
    if (i == 0 || reac[0] != fr || reac[1] != slot) {
      fr = reac[0];
      slot = reac[1];
      Module m;
      module_id = read_module(fr, slot, m) == DBV_OK ? m_id(m) : 0;
    }
    v.bgid = make_id(module_id);
    // The position moves with each record, so the next batch starts behind the last line
    // delivered. put_u32 above turns the word back into the same four key bytes.
    c.w[0] = get_u32(reac, 0);
  }
  return got;
}

// The free channels of every port that can carry lines, from the saved position
// {frame, slot, port, channel} (all 0 at the start). The records found, or a status in *st.
uint32_t unused_channels(LineSearchCursor& c, uint32_t n, uint32_t* st) {
  uint32_t got = 0;
  // Zero words mean the first frame and slot. With {2, 5, 3, 2} the walk resumes at frame 2, slot
  // 5, port 3, channel 2; the ports before it are skipped on that module only, and later modules
  // start at port 1 again.
  uint32_t fr0 = c.w[0] ? c.w[0] : 1, slot0 = c.w[1] ? c.w[1] : 1;
  for (uint32_t fr = fr0; fr <= 6; ++fr) {
    for (uint32_t slot = fr == fr0 ? slot0 : 1; slot <= 19; ++slot) {
      Module m;
      uint32_t res = read_module(static_cast<uint8_t>(fr), static_cast<uint8_t>(slot), m);
      if (res == DBV_NOT_FOUND) continue;
      if (res != DBV_OK) {
        *st = kViewFailed;
        return 0;
      }
      Capacity cap = capacity(m_type(m));
      bool here = fr == fr0 && slot == slot0;
      for (uint32_t port = here && c.w[2] ? c.w[2] : 1; port <= cap.ports; ++port) {
        uint8_t key[3] = {static_cast<uint8_t>(fr), static_cast<uint8_t>(slot), static_cast<uint8_t>(port)};
        Port p;
        if (read_port(key, p) != DBV_OK) continue;
        uint8_t pt = p[DBX__A01301_TYP_OFFSET];
        // Ports of type 9 are left out of the system-wide search, although the search on a single
        // port accepts them with 30 channels.
        uint32_t channels = pt == 9 ? 0 : port_channels(pt, m_type(m));
        if (!channels) continue;
        // Indexed by channel number 1 to 30, with index 0 unused.
        bool used[31] = {};
        std::vector<uint8_t> list;
        uint32_t count = 0;
        if (port_lines(key, list, &count) != DBV_OK) {
          *st = kViewFailed;
          return 0;
        }
        for (uint32_t i = 0; i < count; ++i) {
          uint8_t ch = member_at(list, 4, i)[3];
          if (ch <= 30) used[ch] = true;
        }
        uint32_t first = here && port == c.w[2] ? c.w[3] : 1;
        for (uint32_t ch = std::max<uint32_t>(first, 1); ch <= channels; ++ch) {
          if (used[ch]) continue;
          // The test comes only when another free channel turns up, so the saved position is one
          // not yet delivered. With n = 2 and channels 1, 2 and 3 free, 1 and 2 are returned and 3
          // is saved.
          if (got == n) {
            // Full: the next call resumes at this free channel.
            c.w[0] = fr, c.w[1] = slot, c.w[2] = port, c.w[3] = ch;
            return got;
          }
          g_line_search_found[got++] = free_record(m_id(m), key[0], key[1], key[2], ch);
        }
      }
    }
  }
  c.w[0] = 7;  // past the last frame
  return got;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_xltgsearch_begin(vs_xltgsearchfilter_t f) {
  using R = vs_cookie_t;
  uint32_t kind = f.xltgsearch;
  if (kind > VS_XLTGSEARCH_AN_UNUSED) return line_search_failed<R>(kBadInput);
  // The filter is checked here so that an unknown trunk group, module or port fails at once and
  // not on the first batch. The other two kinds have no filter to check.
  if (kind == VS_XLTGSEARCH_BNDL) {
    Trunk t;
    uint32_t res = read_trunk_by_id(id_of(f.bndlid), t);
    if (res == DBV_NOT_FOUND) return line_search_failed<R>(kMissing);
    if (res != DBV_OK) return line_search_failed<R>(kViewFailed);
  }
  if (kind == VS_XLTGSEARCH_AN_UNUSED) {
    Module m;
    Port p;
    uint32_t res = read_module_by_id(id_of(f.bgid), m);
    uint8_t key[3] = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET],
                      static_cast<uint8_t>(f.annr)};
    // A port number above 255 does not fit the key byte: 257 would be read as port 1, so it counts
    // as missing.
    if (res == DBV_OK) res = f.annr > 255 ? static_cast<uint32_t>(DBV_NOT_FOUND) : read_port(key, p);
    if (res == DBV_NOT_FOUND) return line_search_failed<R>(kMissing);
    if (res != DBV_OK) return line_search_failed<R>(kViewFailed);
  }
  put_cursor(g_line_search_begin, {1, kind, {id_of(f.bndlid), static_cast<uint32_t>(f.xltgtyp), id_of(f.bgid), f.annr}});
  kfgr_result_t<R> r;
  r.value.cookie.cookie_len = kCursorSize;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_line_search_begin);
  return r;
}

// The cookie carries the whole cursor; only its kind and position words are taken from it.
kfgr_result_t<vs_xltgsearchinfolistinfo_t> kfgr__vs_xltgsearch_next(vs_xltgsearch_next_arg_t arg) {
  using R = vs_xltgsearchinfolistinfo_t;
  const char* in = arg.cookie.cookie.cookie_val;
  if (!in || arg.cookie.cookie.cookie_len != kCursorSize) return line_search_failed<R>(kBadInput);
  uint8_t copy[kCursorSize];
  std::memcpy(copy, in, kCursorSize);
  LineSearchCursor c = get_cursor(copy);
  if (c.kind > VS_XLTGSEARCH_AN_UNUSED) return line_search_failed<R>(kBadInput);
  uint32_t n = std::min<uint32_t>(arg.n, kLineSearchBatchMax);
  uint32_t got = 0;
  switch (c.kind) {
    case VS_XLTGSEARCH_ALL: {
      // The begin routine left the trunk id filter in w[0]; it must not be taken for a line key.
      if (c.start) c.w[0] = 0;
      uint32_t st = 0;
      if (n) got = all_lines(c, n, &st);
      if (st) return line_search_failed<R>(st);
      break;
    }
    case VS_XLTGSEARCH_BNDL: {
      // The first call looks the trunk group up again, because it may have gone since the search
      // began, and loads its line keys once. Later calls walk that list, so a line added in
      // between does not appear. w[1] still holds the line type from the filter and is reset to
      // serve as list index.
      if (c.start) {
        Trunk t;
        uint32_t res = read_trunk_by_id(c.w[0], t);
        if (res == DBV_NOT_FOUND) return line_search_failed<R>(kMissing);
        if (res != DBV_OK) return line_search_failed<R>(kViewFailed);
        uint8_t nr = t_nr(t);
        std::vector<uint8_t> list;
        uint32_t count = 0;
        if (member_list(dbv070__08_get_bndl_ass_ltg1, &nr, 4, kTrunkLinesMax, list, &count) != DBV_OK)
          return line_search_failed<R>(kViewFailed);
        for (uint32_t i = 0; i < count; ++i) std::memcpy(g_trunk_lines[i], member_at(list, 4, i), 4);
        g_trunk_line_count = count;
        c.w[1] = 0;
      }
      uint32_t at = std::min(c.w[1], g_trunk_line_count);
      for (; got < n && at < g_trunk_line_count; ++at) {
        Line l;
        // A line deleted after the keys were loaded makes the read fail, and with it the whole
        // call.
        if (read_line(g_trunk_lines[at], l) != DBV_OK) return line_search_failed<R>(kViewFailed);
        auto one = kfgr__vs_xltginfo_get(make_id(get_u32(l, DBX__A02401_ID_OFFSET)));
        if (!one.ok) return line_search_failed<R>(kViewFailed);
        g_line_search_found[got++] = one.value;
      }
      c.w[1] = at;
      break;
    }
    case VS_XLTGSEARCH_UNUSED: {
      if (c.start) std::memset(c.w, 0, sizeof(c.w));
      uint32_t st = 0;
      if (n) got = unused_channels(c, n, &st);
      if (st) return line_search_failed<R>(st);
      break;
    }
    case VS_XLTGSEARCH_AN_UNUSED: {
      // w: module id, port, next channel to try.
      if (c.start) c.w[0] = c.w[2], c.w[1] = c.w[3], c.w[2] = 1;
      Module m;
      Port p;
      uint32_t res = read_module_by_id(c.w[0], m);
      uint8_t key[3] = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET],
                        static_cast<uint8_t>(c.w[1])};
      if (res == DBV_OK) res = c.w[1] > 255 ? static_cast<uint32_t>(DBV_NOT_FOUND) : read_port(key, p);
      if (res == DBV_NOT_FOUND) return line_search_failed<R>(kMissing);
      if (res != DBV_OK) return line_search_failed<R>(kViewFailed);
      uint32_t channels = port_channels(p[DBX__A01301_TYP_OFFSET], m_type(m));
      if (!channels) return line_search_failed<R>(kRelationError);
      uint32_t ch = std::max<uint32_t>(c.w[2], 1);
      for (; ch <= channels && got < n; ++ch) {
        uint8_t reac[4] = {key[0], key[1], key[2], static_cast<uint8_t>(ch)};
        Line l;
        res = read_line(reac, l);
        if (res == DBV_OK) continue;
        if (res != DBV_NOT_FOUND) return line_search_failed<R>(kViewFailed);
        g_line_search_found[got++] = free_record(m_id(m), key[0], key[1], key[2], ch);
      }
      // ch is the first channel not yet tried. With two free channels and n = 1, the calls return
      // 1 and save 2, return 2 and save 3, and then return no record because 3 is past the last
      // channel.
      c.w[2] = ch;
      break;
    }
    default: break;
  }
  c.start = 0;
  put_cursor(g_line_search_next, c);
  kfgr_result_t<R> r;
  r.value.cookie.cookie.cookie_len = kCursorSize;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_line_search_next);
  r.value.n = got;
  r.value.xltginfolist.vs_xltginfolist_t_len = got;
  r.value.xltginfolist.vs_xltginfolist_t_val = g_line_search_found;
  return r;
}

namespace {

bool antyp_match(uint32_t line_type, uint8_t port_type) {
  switch (line_type) {
    case VS_XLTGTYP_NONE: return true;
    case VS_XLTGTYP_ASH: return port_type == 2;
    case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S0MSN: return port_type == 3;
    case VS_XLTGTYP_S0FV: return port_type == 8;
    case VS_XLTGTYP_S2MAS: return port_type == 6;
    case VS_XLTGTYP_S2MFV: return port_type == 9;
    default: return false;
  }
}

}  // namespace

kfgr_result_t<vs_xltgtypinfo_t> kfgr__vs_xltgtypinfo_get(vs_xltgtyp_t type) {
  using R = vs_xltgtypinfo_t;
  kfgr_result_t<R> r;
  r.value.xltgtyp = type;
  constexpr int32_t kBatch = 10;
  std::vector<uint8_t> list(12 + static_cast<size_t>(DBX__R01301_ANSCHLUSS_SIZE) * kBatch);
  uint8_t after[3] = {};
  for (int32_t mode = 0;; mode = 1) {
    // Request header and reply share the buffer, so it is cleared and its size written again
    // before every batch.
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv013__01_dld_anschluss(after, list.data(), kBatch, mode, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return line_search_failed<R>(kViewFailed);
    uint32_t got = std::min<uint32_t>(get_u32(list.data(), 4), kBatch);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* p = list.data() + 12 + static_cast<size_t>(DBX__R01301_ANSCHLUSS_SIZE) * i;
      // The key is taken before the type test, so ports that do not match also move the download
      // position forward.
      std::memcpy(after, p + DBX__A01301_RAHMENNR_OFFSET, 3);
      if (!antyp_match(type, p[DBX__A01301_TYP_OFFSET])) continue;
      std::vector<uint8_t> lines;
      uint32_t count = 0;
      if (port_lines(after, lines, &count) != DBV_OK) return line_search_failed<R>(kViewFailed);
      // A matching port counts even when it has no lines; anzbk adds up the B-channel records on
      // the matching ports.
      ++r.value.anzan;
      r.value.anzbk += count;
    }
    if (got < static_cast<uint32_t>(kBatch)) break;
  }
  return r;
}

kfgr_result_t<vs_xltgtyplist_t> kfgr__vs_xltgtyplist_get_cand(vs_xltgtyplist_get_cand_arg_t arg) {
  using R = vs_xltgtyplist_t;
  std::memset(g_line_search_cand, 0, sizeof(g_line_search_cand));
  uint32_t n = 0;
  auto add = [&](vs_xltgtyp_t t) { g_line_search_cand[n++] = t; };
  // Places VS_XLTGTYP_SV behind the counted entries without raising n. A port of type 4 gives
  // length 1 with the list {S0FV, SV}; kfgr__vs_xltg_create looks at that extra place to accept
  // the type.
  auto extra = [&] { g_line_search_cand[n] = VS_XLTGTYP_SV; };
  uint32_t bg = arg.bgtyp;
  switch (arg.mask) {
    case 1: {
      Module m;
      Port p;
      uint32_t res = read_module_by_id(id_of(arg.bgid), m);
      uint8_t key[3] = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET],
                        static_cast<uint8_t>(arg.annr)};
      if (res == DBV_OK) res = arg.annr > 255 ? static_cast<uint32_t>(DBV_NOT_FOUND) : read_port(key, p);
      if (res == DBV_NOT_FOUND) return line_search_failed<R>(kMissing);
      if (res != DBV_OK) return line_search_failed<R>(kViewFailed);
      uint8_t mt = m_type(m), pt = p[DBX__A01301_TYP_OFFSET];
      auto exists = [&](uint8_t ch, Line l) {
        uint8_t reac[4] = {key[0], key[1], key[2], ch};
        return read_line(reac, l) == DBV_OK;
      };
      Line l;
      // Stays true for a module type none of the branches below handles, which gives an empty list
      // and no error.
      bool nothing = true;
      uint32_t remembered = 0;
      if (is_analogue_module(mt)) {
        nothing = exists(1, l);
      } else if (is_subscriber_s0(mt) || mt == 12 || is_mixed_s0(mt)) {
        // With room for 2, a port with one channel record still gets candidates (1 < 2). On
        // subscriber modules and on mixed ports of other types, a single record already closes the
        // port.
        uint32_t room = (mt == 12 || (is_mixed_s0(mt) && (pt == 3 || pt == 8))) ? 2 : 1;
        uint32_t have = (exists(1, l) ? 1 : 0) + (exists(2, l) ? 1 : 0);
        nothing = have >= room;
      } else if (is_s2m_module(mt)) {
        uint32_t have = 0;
        for (uint8_t ch = 1; ch <= 30; ++ch) {
          if (!exists(ch, l)) continue;
          ++have;
          uint8_t t = l[DBX__A02401_LTG_KANAL_TYP_OFFSET];
          // The lines on an S2M port share one type, so an occupied channel decides what else may
          // be added: a port with S2MAS lines offers S2MAS and not S2MFV.
          remembered = t == VS_XLTGTYP_SV ? uint32_t{VS_XLTGTYP_S2MFV} : t;
        }
        nothing = have >= 30;
      }
      if (nothing) break;
      switch (pt) {
        case 2: add(VS_XLTGTYP_ASH); break;
        case 0:
          add(VS_XLTGTYP_S0AS), add(VS_XLTGTYP_S0FV_S), add(VS_XLTGTYP_S0FV_M), add(VS_XLTGTYP_S0MSN);
          extra();
          break;
        case 3: case 8:
          add(VS_XLTGTYP_S0AS), add(VS_XLTGTYP_S0FV), add(VS_XLTGTYP_S0MSN);
          extra();
          break;
        case 4: add(VS_XLTGTYP_S0FV), extra(); break;
        case 6: case 9:
          if (remembered) add(static_cast<vs_xltgtyp_t>(remembered));
          else add(VS_XLTGTYP_S2MFV), add(VS_XLTGTYP_S2MAS);
          extra();
          break;
        case 23: extra(); break;
        default: break;
      }
      break;
    }
    // Judges by module type alone and ignores what is occupied. kfgr__vs_xltginfolist_get uses
    // this to find out whether a module can carry lines at all.
    case 2:
      if (is_analogue_module(bg)) add(VS_XLTGTYP_ASH);
      else if (is_subscriber_s0(bg)) add(VS_XLTGTYP_S0FV), extra();
      else if (bg == 12) add(VS_XLTGTYP_S0AS), add(VS_XLTGTYP_S0FV), add(VS_XLTGTYP_S0MSN), extra();
      else if (is_mixed_s0(bg))
        add(VS_XLTGTYP_S0AS), add(VS_XLTGTYP_S0FV_S), add(VS_XLTGTYP_S0FV_M), add(VS_XLTGTYP_S0MSN), extra();
      else if (is_s2m_module(bg)) add(VS_XLTGTYP_S2MAS), add(VS_XLTGTYP_S2MFV), extra();
      break;
    case 4: {
      uint32_t a = arg.antyp;
      if (is_analogue_module(bg) && a == VS_ANTYP_AS) add(VS_XLTGTYP_ASH);
      else if (bg == 12 || is_mixed_s0(bg)) {
        if (a == VS_ANTYP_AS) add(VS_XLTGTYP_S0AS);
        else if (a == VS_ANTYP_S0MSN) add(VS_XLTGTYP_S0MSN);
        else if (a == VS_ANTYP_FV) add(VS_XLTGTYP_S0FV);
      } else if (is_subscriber_s0(bg) && a == VS_ANTYP_FV) {
        add(VS_XLTGTYP_S0FV);
      } else if (is_s2m_module(bg)) {
        if (a == VS_ANTYP_AS) add(VS_XLTGTYP_S2MAS), extra();
        else if (a == VS_ANTYP_FV) add(VS_XLTGTYP_S2MFV), extra();
      }
      break;
    }
    default: return line_search_failed<R>(kBadInput);
  }
  kfgr_result_t<R> r;
  r.value.vs_xltgtyplist_t_len = n;
  // The list is static and the next call clears it, so a caller must finish with it, including the
  // uncounted entry, before asking again.
  r.value.vs_xltgtyplist_t_val = g_line_search_cand;
  return r;
}
