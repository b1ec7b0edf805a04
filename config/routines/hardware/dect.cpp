// DECT base stations on port pairs of UP0/UPN modules, and the release of radio-part ports.
#include <algorithm>

#include "hw.h"

using namespace kfgr::hw;

namespace {

constexpr uint32_t kPortsFull = 31;
constexpr uint32_t kHardwareDectNoApproval = 166;
// Upper bound for one page of kfgr__vs_fpsearch_next. It sizes both g_fp_search and the download
// buffer there, and the caller's count is cut down to it before either is used.
constexpr uint32_t kHardwareDectSearchCap = 10;

// Returned lists point into these static buffers instead of owning memory, so the next call of the
// same function overwrites what an earlier caller still holds.
vs_fpinfo_t g_fp_list[1];
vs_fpinfo_t g_fp_search[kHardwareDectSearchCap];
// Search position handed to the caller. Byte 0 is 1 for a fresh search and 0 for a running one;
// byte 2 then holds the number of the last station delivered.
uint8_t g_hardware_dect_cookie[3];

uint32_t autolaenge(uint32_t type) { return type == 10 || type == 20 || type == 26 || type == 27 ? 1 : 0; }

// Port address of a port as the core's service-request helper takes it.
uint32_t port_address(uint8_t frame, uint8_t slot, uint8_t port) {
  // Frame 1, slot 2, port 3 gives 0x030201: the frame is in the lowest byte, the port in the
  // third.
  return static_cast<uint32_t>(frame) | static_cast<uint32_t>(slot) << 8 | static_cast<uint32_t>(port) << 16;
}

// Cable delay and length of a cable length on a module type; false for a length above 4636.
bool cable(uint32_t length, uint8_t type, uint8_t* delay, uint16_t* stored) {
  // The limit keeps the delay in one byte and clear of the two special values: 4636 gives 46360 /
  // 184 = 251, below 0xFE and 0xFF. On false the outputs are left unset, so callers must stop
  // there.
  if (length > 4636) return false;
  // Length 0 means no length was given. The delay then holds a marker chosen by module type
  // instead of a computed value; a length of 100 would give 1000 / 184 = 5.
  if (length == 0) {
    *delay = type == 8 || type == 18 || type == 26 ? 0xFF : 0xFE;
    *stored = 0;
    return true;
  }
  *delay = static_cast<uint8_t>(static_cast<uint32_t>(length * 10 / 184));
  *stored = static_cast<uint16_t>(length);
  return true;
}

// Module by id with the base-station type check: 0, or the status to report.
uint32_t fp_module(uint32_t id, uint8_t* m) {
  // A missing module and a failed read get different statuses, so the caller can tell a wrong id
  // from a database problem. On 0 the buffer m holds the module record, which the callers go on
  // using.
  uint32_t res = read_module_by_id(id, m);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kNoSuperior : kViewFailed;
  return fp_module_ports(m[DBX__A01201_TYP_OFFSET]) ? 0 : kSuperiorMismatch;
}

// True means the number is taken. On false the caller still has to look at *res: DBV_NOT_FOUND
// means the number is free, anything else means the lookup failed.
bool read_fp_by_nr(uint8_t nr, uint8_t* fp, uint32_t* res) {
  *res = dbv022__03_get_fp_by_id(&nr, fp, client());
  return *res == DBV_OK;
}

// Whether a terminal or base station hangs on the port (false also when it cannot be told).
bool port_occupied(uint8_t frame, uint8_t slot, uint8_t port, bool* failed) {
  uint8_t key[3] = {frame, slot, port};
  uint8_t eg[16] = {}, fp[16] = {};
  // The first two bytes of an answer buffer tell the database call how large it is, so they must
  // be set before the call. The list downloads further down follow the same rule.
  put_u16(eg, 0, sizeof(eg));
  put_u16(fp, 0, sizeof(fp));
  uint32_t a = dbv013__01_get_anschl_ass_endg(key, eg, client());
  uint32_t b = dbv013__01_get_anschl_ass_fp(key, fp, client());
  *failed = (a != DBV_OK && a != DBV_NOT_FOUND) || (b != DBV_OK && b != DBV_NOT_FOUND);
  // Either lookup is enough to call the port occupied, and within an answer the two counters at
  // offsets 4 and 8 are added up. Callers must test *failed as well, because false alone does not
  // prove the port is empty.
  return (a == DBV_OK && get_u32(eg, 4) + get_u32(eg, 8) > 0) || (b == DBV_OK && get_u32(fp, 4) + get_u32(fp, 8) > 0);
}

// The interface record of a stored base station on a module.
vs_fpinfo_t fp_info(const uint8_t* fp, const uint8_t* m) {
  vs_fpinfo_t v{};
  v.fpid = make_id(get_u32(fp, DBX__A02201_ID_OFFSET));
  v.fpnr = fp[DBX__A02201_FPID_OFFSET];
  v.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
  v.rea = {fp[DBX__A02201_RAHMENNR_OFFSET], fp[DBX__A02201_EINBAUPLATZ_OFFSET], fp[DBX__A02201_ANSCHLUSSNR_OFFSET]};
  // kfgr__vs_fp_create and kfgr__vs_fpinfo_set store 20 bytes of text and leave byte 21 zero, so
  // copying 21 brings the terminator along.
  std::memcpy(v.standort.standort, fp + DBX__A02201_STANDORT_OFFSET, 21);
  v.ltglaenge = get_u16(fp, DBX__A02201_KABELLAENGE_OFFSET);
  v.autolaenge = static_cast<vs_tristate_t>(autolaenge(m[DBX__A01201_TYP_OFFSET]));
  v.enrolment = static_cast<vs_tristate_t>(fp[DBX__A02201_ACCEPT_ENROLMENT_OFFSET]);
  v.busylimit = fp[DBX__A02201_BUSY_OFFSET];
  v.status.btzus = static_cast<vs_btzus_t>(
      kfgr_btzus_map(fp[DBX__A02201_SERVICE_ANFO_OFFSET], fp[DBX__A02201_BT_ZUSTAND_OFFSET]));
  v.status.vtzus = static_cast<vs_vtzus_t>(-1);
  return v;
}

}  // namespace

// Serves as port limit and as type check in one: 0 makes fp_module refuse the module. Type 8 with
// 4 ports leaves room for the pairs 1-2 and 3-4.
uint32_t kfgr::hw::fp_module_ports(uint32_t type) {
  switch (type) {
    case 8: return 4;
    case 18: case 26: case 27: return 8;
    case 10: case 20: return 16;
    default: return 0;
  }
}

// Proposes a record for a new base station and writes nothing. The port is passed through as
// given; kfgr__vs_fp_create is where it gets checked.
kfgr_result_t<vs_fpinfo_t> kfgr__vs_fpinfo_default(vs_id_t bgid, unsigned int port) {
  kfgr_result_t<vs_fpinfo_t> r;
  Module m;
  if (uint32_t code = fp_module(id_of(bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  // Base stations come in number order: the first gap is the lowest free number.
  uint32_t free_nr = 1;
  uint8_t after = 0;
  // Mode 0 fetches the first page, mode 1 the page after the number in "after". With stations 1, 2
  // and 4 stored, free_nr moves from 1 to 3, then 4 > 3 shows the gap and 3 is the answer.
  for (int mode = 0; free_nr <= 255; mode = 1) {
    uint8_t list[12 + 10 * DBX__R02201_FIXED_PART_SIZE] = {};
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv022__02_dld_get_all_fp(&after, list, 10, mode, client());
    // The list has ended, or there are no stations at all, in which case free_nr is still 1.
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    // The count comes from the answer; the cap keeps the loop inside the ten records the buffer
    // has room for.
    uint32_t n = std::min<uint32_t>(get_u32(list, 4), 10);
    bool gap = false;
    for (uint32_t i = 0; i < n && !gap; ++i) {
      uint8_t nr = list[12 + i * DBX__R02201_FIXED_PART_SIZE + DBX__A02201_FPID_OFFSET];
      if (nr > free_nr) gap = true;
      else if (nr == free_nr) ++free_nr;
      after = nr;
    }
    // A page with fewer than ten records is the last one, so no further download is needed.
    if (gap || n < 10) break;
  }
  // With numbers 1 to 255 all in use the counter ends at 256, which no longer fits the one-byte
  // number of the record.
  if (free_nr > 255) {
    kfgr_status_set_error(r, kNoSuperior);
    return r;
  }
  r.value.fpnr = free_nr;
  r.value.bgid = bgid;
  r.value.rea = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET], port};
  r.value.autolaenge = static_cast<vs_tristate_t>(autolaenge(m[DBX__A01201_TYP_OFFSET]));
  r.value.enrolment = static_cast<vs_tristate_t>(1);
  // Creation and change accept just 3 and 4 here, so the proposal has to be one of them.
  r.value.busylimit = 4;
  r.value.status.btzus = VS_BTZUS_NONE;
  return r;
}

// Runs from cheap checks to writes: number, module, cable, port pair, frame and capacity are
// settled before the transaction opens. The result starts as a copy of the input, and the fields
// decided here are then overwritten.
kfgr_result_t<vs_fpinfo_t> kfgr__vs_fp_create(vs_fpinfo_t info) {
  kfgr_result_t<vs_fpinfo_t> r;
  r.value = info;
  uint8_t fp[DBX__R02201_FIXED_PART_SIZE];
  uint32_t res;
  // The range is tested before the number is narrowed to a byte; otherwise 257 would pass as
  // station 1.
  if (info.fpnr < 1 || info.fpnr > 255) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // DBV_NOT_FOUND is the one good answer. A found record means the number is taken, and any other
  // result means it is unknown whether it is.
  if (read_fp_by_nr(static_cast<uint8_t>(info.fpnr), fp, &res) || res != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, res == DBV_OK ? kExists : kViewFailed);
    return r;
  }
  Module m;
  if (uint32_t code = fp_module(id_of(info.bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  // Frame and slot come from the module that bgid names, not from info.rea; the caller decides
  // only the port.
  uint8_t type = m[DBX__A01201_TYP_OFFSET], fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  uint8_t delay;
  uint16_t length;
  // The port is compared at full width, before it is cut to a byte. Port 0 gets through here and
  // is refused by the odd-port test below.
  if (info.rea.a > fp_module_ports(type) || (info.busylimit != 3 && info.busylimit != 4) ||
      !cable(info.ltglaenge, type, &delay, &length)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // For these types a given length is dropped after it has passed the check: 100 is stored as
  // length 0 with delay 0xFE. Type 26 keeps its length although it also reports autolaenge 1.
  if (type == 10 || type == 20 || type == 27) {
    delay = 0xFE;
    length = 0;
  }
  uint8_t port = static_cast<uint8_t>(info.rea.a);
  r.value.rea = {fr, slot, port};
  // A station takes an odd port and the even one after it, from 1-2 up to 15-16. Port 2 as a start
  // is refused because it would straddle two pairs.
  bool pair_free = (port & 1u) && port <= 15;
  for (uint8_t p = port; pair_free && p <= port + 1; ++p) {
    bool failed = false;
    Port image;
    // Both ports must be readable, empty and not tied to another port. A link of 0 or to itself
    // counts as untied; kfgr__vs_fp_delete leaves the self link and kfgr__vs_rpport_delete leaves
    // 0, so ports freed by either can be used again.
    pair_free = !port_occupied(fr, slot, p, &failed) && !failed && read_port(fr, slot, p, image) == DBV_OK &&
                (image[DBX__A01301_VERB_ANR_OFFSET] == 0 || image[DBX__A01301_VERB_ANR_OFFSET] == p);
  }
  if (!pair_free) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  Frame f;
  // Nothing from the frame record is used; the read just makes sure the frame exists before
  // anything is written.
  if (read_frame(fr, f) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The pair costs two ports, so the same 2 must appear here, in the increment after the record is
  // created and in the decrement on deletion, or the count drifts.
  if (!kfgr_stab_capacity_check(fr, slot, 2)) {
    kfgr_status_set_error(r, kPortsFull);
    return r;
  }
  // Every return between here and tx.commit() leaves the transaction uncommitted, including those
  // after the id has been taken from the pool.
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // No id from the pool: refused, never stored with id 0.
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) {
    kfgr_status_set_error(r, kMaximum);
    return r;
  }
  // The buffer has already been passed to the lookup by number. Clearing it gives the fields not
  // set below a defined 0, among them the service request and the byte after the 20 characters of
  // location text.
  std::memset(fp, 0, sizeof(fp));
  put_u32(fp, DBX__A02201_ID_OFFSET, id);
  std::memcpy(fp + DBX__A02201_STANDORT_OFFSET, info.standort.standort, 20);
  fp[DBX__A02201_FPID_OFFSET] = static_cast<uint8_t>(info.fpnr);
  fp[DBX__A02201_RAHMENNR_OFFSET] = fr;
  fp[DBX__A02201_EINBAUPLATZ_OFFSET] = slot;
  fp[DBX__A02201_ANSCHLUSSNR_OFFSET] = port;
  fp[DBX__A02201_ACCEPT_ENROLMENT_OFFSET] = static_cast<uint8_t>(info.enrolment);
  fp[DBX__A02201_KABELLAUFZEIT_OFFSET] = delay;
  put_u16(fp, DBX__A02201_KABELLAENGE_OFFSET, length);
  fp[DBX__A02201_BUSY_OFFSET] = static_cast<uint8_t>(info.busylimit);
  if (dbv022__01_crt_fixed_part(fp, client()) != DBV_OK || !kfgr_stab_item_count_inc(fr, slot, 2)) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The pair: each port points to the other.
  if (set_port_type(fr, slot, static_cast<uint8_t>(port + 1), 10, port) != DBV_OK ||
      set_port_type(fr, slot, port, 10, static_cast<uint8_t>(port + 1)) != DBV_OK) {
    kfgr_status_set_error(r, 117);
    return r;
  }
  // The service request belongs to the same transaction and so has to come before the commit. It
  // names the first port of the pair, as the deletion does.
  if (!kfgr_serv_anfo_set({0, 9, port_address(fr, slot, port)}) || tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The new id is put into the result only once the commit has succeeded. The remaining fields are
  // filled in directly; the record is not read back.
  r.value.fpid = make_id(id);
  r.value.autolaenge = static_cast<vs_tristate_t>(autolaenge(type));
  r.value.swver = vs_verinfo_t{};
  r.value.status.btzus = VS_BTZUS_FREIGABE;
  r.value.status.vtzus = static_cast<vs_vtzus_t>(-1);
  return r;
}

// Changes a station where it stands. Module and port in the input are ignored: the address comes
// from the stored record and is written into the result, so a station cannot be moved this way.
kfgr_result_t<vs_fpinfo_t> kfgr__vs_fpinfo_set(vs_fpinfo_t info) {
  kfgr_result_t<vs_fpinfo_t> r;
  if (info.busylimit != 3 && info.busylimit != 4) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint32_t id = id_of(info.fpid);
  uint8_t fp[DBX__R02201_FIXED_PART_SIZE];
  uint32_t res = dbv022__02_get_fixed_part(&id, fp, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  // Uniqueness is tested only when the number changes, because with an unchanged number the lookup
  // would find this very station and report kExists.
  if (info.fpnr != fp[DBX__A02201_FPID_OFFSET]) {
    uint8_t other[DBX__R02201_FIXED_PART_SIZE];
    if (info.fpnr < 1 || info.fpnr > 255) {
      kfgr_status_set_error(r, kBadInput);
      return r;
    }
    if (read_fp_by_nr(static_cast<uint8_t>(info.fpnr), other, &res) || res != DBV_NOT_FOUND) {
      kfgr_status_set_error(r, res == DBV_OK ? kExists : kViewFailed);
      return r;
    }
  }
  uint8_t fr = fp[DBX__A02201_RAHMENNR_OFFSET], slot = fp[DBX__A02201_EINBAUPLATZ_OFFSET];
  Module m;
  // The record holds the address of its module but not the type, which the cable rule and the
  // result need.
  if (read_module(fr, slot, m) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint8_t delay;
  uint16_t length;
  if (!cable(info.ltglaenge, m[DBX__A01201_TYP_OFFSET], &delay, &length)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Unlocking is tied to the DECT kind of the system being 1. Locking and all other changes go
  // through without it.
  if (info.status.btzus == VS_BTZUS_NICHT_GESPERRT && kfgr_anlage_dect_kind_get() != 1) {
    kfgr_status_set_error(r, kHardwareDectNoApproval);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  fp[DBX__A02201_FPID_OFFSET] = static_cast<uint8_t>(info.fpnr);
  // The text is 20 bytes long; clearing 21 makes sure the byte after it is zero, whatever the old
  // record held there.
  std::memset(fp + DBX__A02201_STANDORT_OFFSET, 0, 21);
  std::memcpy(fp + DBX__A02201_STANDORT_OFFSET, info.standort.standort, 20);
  fp[DBX__A02201_KABELLAUFZEIT_OFFSET] = delay;
  put_u16(fp, DBX__A02201_KABELLAENGE_OFFSET, length);
  fp[DBX__A02201_ACCEPT_ENROLMENT_OFFSET] = static_cast<uint8_t>(info.enrolment);
  fp[DBX__A02201_BUSY_OFFSET] = static_cast<uint8_t>(info.busylimit);
  // Just these two states change the service request. With any other value the byte read from the
  // database is written back as it was.
  if (info.status.btzus == VS_BTZUS_GESPERRT) fp[DBX__A02201_SERVICE_ANFO_OFFSET] = 1;
  if (info.status.btzus == VS_BTZUS_NICHT_GESPERRT) fp[DBX__A02201_SERVICE_ANFO_OFFSET] = 0;
  // The key points into the record itself, at its frame number. Those address bytes have not been
  // touched since the read, so the write reaches the same station even when its number has
  // changed.
  if (dbv022__01_set_fixed_part(fp + DBX__A02201_RAHMENNR_OFFSET, fp, client()) != DBV_OK || tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = info;
  r.value.rea = {fr, slot, fp[DBX__A02201_ANSCHLUSSNR_OFFSET]};
  r.value.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
  r.value.autolaenge = static_cast<vs_tristate_t>(autolaenge(m[DBX__A01201_TYP_OFFSET]));
  // The state is derived again from the stored bytes, so the caller sees the resulting state and
  // not just the one asked for.
  r.value.status.btzus = static_cast<vs_btzus_t>(
      kfgr_btzus_map(fp[DBX__A02201_SERVICE_ANFO_OFFSET], fp[DBX__A02201_BT_ZUSTAND_OFFSET]));
  return r;
}

// Deleting a station that is already gone counts as success, so the call can be repeated.
kfgr_result_t<vs_bool_t> kfgr__vs_fp_delete(vs_id_t fpid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  uint32_t id = id_of(fpid);
  uint8_t fp[DBX__R02201_FIXED_PART_SIZE];
  uint32_t res = dbv022__02_get_fixed_part(&id, fp, client());
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The address must be saved before the record is deleted, because resetting the ports, the
  // service request and the port count all still need it.
  uint8_t fr = fp[DBX__A02201_RAHMENNR_OFFSET], slot = fp[DBX__A02201_EINBAUPLATZ_OFFSET];
  uint8_t port = fp[DBX__A02201_ANSCHLUSSNR_OFFSET];
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Everything below is one write: the station, its id, its port pair and the count go together.
  bool ok = dbv022__02_del_fixed_part_by_id(&id, client()) == DBV_OK &&
            kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id) &&
            set_port_type(fr, slot, port, 5, port) == DBV_OK &&
            set_port_type(fr, slot, static_cast<uint8_t>(port + 1), 5, static_cast<uint8_t>(port + 1)) == DBV_OK &&
            kfgr_serv_anfo_set({0, 9, port_address(fr, slot, port)}) && kfgr_stab_item_count_dec(fr, slot, 2) &&
            tx.commit() == DBV_OK;
  // The chain stops at the first step that fails, so the commit is reached only when all steps
  // before it succeeded. Callers must look at the status: the value stays vs_bool_true even on
  // failure.
  if (!ok) kfgr_status_set_error(r, kViewFailed);
  return r;
}

// Gives a list of at most one entry. A station is stored under the first port of its pair, so
// asking for port 2 of the pair 1-2 gives an empty list.
kfgr_result_t<vs_fpinfolist_t> kfgr__vs_fpinfolist_get(vs_id_t bgid, unsigned int port) {
  kfgr_result_t<vs_fpinfolist_t> r;
  r.value.vs_fpinfolist_t_val = g_fp_list;
  Module m;
  if (uint32_t code = fp_module(id_of(bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  uint8_t key[3] = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET], static_cast<uint8_t>(port)};
  uint8_t fp[DBX__R02201_FIXED_PART_SIZE];
  // The port is tested at full width before the key is used, since 257 would otherwise look up
  // port 1. No station there is an empty list, not an error.
  if (port > 255 || dbv022__01_get_fixed_part(key, fp, client()) != DBV_OK) return r;
  g_fp_list[0] = fp_info(fp, m);
  r.value.vs_fpinfolist_t_len = 1;
  return r;
}

// Touches no station data. The single byte 1 tells kfgr__vs_fpsearch_next to begin with the first
// page.
kfgr_result_t<vs_cookie_t> kfgr__vs_fpsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  g_hardware_dect_cookie[0] = 1;
  r.value.cookie.cookie_len = 1;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_hardware_dect_cookie);
  return r;
}

kfgr_result_t<vs_fpsearchinfo_t> kfgr__vs_fpsearch_next(vs_cookie_t cookie, unsigned int count) {
  kfgr_result_t<vs_fpsearchinfo_t> r;
  r.value.fpinfolist.vs_fpinfolist_t_val = g_fp_search;
  count = std::min(count, kHardwareDectSearchCap);
  const auto* c = reinterpret_cast<const uint8_t*>(cookie.cookie.cookie_val);
  uint32_t len = c ? cookie.cookie.cookie_len : 0;
  // Cookie {1} starts at the beginning; {0, 0, 7} continues after station 7. A null pointer counts
  // as length 0, and a cookie that is neither leads to an empty result.
  bool start = len >= 1 && c[0] == 1;
  uint8_t after = !start && len >= 3 ? c[2] : 0;
  uint8_t list[12 + kHardwareDectSearchCap * DBX__R02201_FIXED_PART_SIZE] = {};
  // The announced size covers just the records asked for, not the whole buffer: the 12-byte header
  // plus count records.
  put_u16(list, 0, static_cast<uint16_t>(12 + count * DBX__R02201_FIXED_PART_SIZE));
  bool any = count > 0 && (start || len >= 3) &&
             dbv022__02_dld_get_all_fp(&after, list, static_cast<int32_t>(count), start ? 0 : 1, client()) == DBV_OK;
  uint32_t n = any ? std::min(get_u32(list, 4), count) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* fp = list + 12 + i * DBX__R02201_FIXED_PART_SIZE;
    Module m;
    // fp_info needs the type and id of the module, so one is read for each station. If that fails,
    // the whole page is given up with an error.
    if (read_module(fp[DBX__A02201_RAHMENNR_OFFSET], fp[DBX__A02201_EINBAUPLATZ_OFFSET], m) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    g_fp_search[i] = fp_info(fp, m);
  }
  r.value.fpinfolist.vs_fpinfolist_t_len = n;
  if (n == 0) return r;  // empty cookie: the search is over
  // The caller's cookie may point to this same buffer. Its content has been taken into start and
  // after by now, so it can be overwritten for the next page.
  g_hardware_dect_cookie[0] = 0;
  g_hardware_dect_cookie[1] = 0;
  g_hardware_dect_cookie[2] = static_cast<uint8_t>(g_fp_search[n - 1].fpnr);
  r.value.cookie.cookie.cookie_len = 3;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_hardware_dect_cookie);
  return r;
}

// The radio-part port at the address the id carries (byte 1 frame, byte 2 slot, byte 3 port)
// goes back to an ordinary subscriber port.
kfgr_result_t<vs_bool_t> kfgr__vs_rpport_delete(vs_id_t rpportid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  uint8_t fr = rpportid.id[1], slot = rpportid.id[2], port = rpportid.id[3];
  uint8_t key[3] = {fr, slot, port};
  Port image;
  // A port that does not exist is no error: the port steps are skipped, but the check for
  // remaining radio-part ports still runs.
  uint32_t res = dbv013__01_get_anschluss(key, image, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  auto fail = [&]() {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  };
  // Used for data a port may or may not have, where finding nothing is as good as having removed
  // it.
  auto missing_ok = [](uint32_t v) { return v == DBV_OK || v == DBV_NOT_FOUND; };
  if (res == DBV_OK) {
    uint32_t rp_res = dbv026__01_del_rp(key, client());
    if (!missing_ok(rp_res)) return fail();
    // The link comes from the record read at the start; the next call sets the port's link to 0.
    uint8_t partner = image[DBX__A01301_VERB_ANR_OFFSET];
    uint8_t zero = 0;
    uint8_t layer3[2] = {0, 0};
    uint8_t l2key[4] = {fr, slot, port, 0};
    if (set_port_type(fr, slot, port, 5, 0) != DBV_OK || dbv013__15_set_serv_anfo(key, &zero, client()) != DBV_OK ||
        !missing_ok(dbv021__02_set_l3_process(l2key, layer3, client())) ||
        !missing_ok(dbv018__01_del_standort(key, client())))
      return fail();
    // A link of 0 or to the port itself means there is no partner to release.
    if (partner != 0 && partner != port) {
      uint8_t pkey[3] = {fr, slot, partner};
      Port other;
      // The partner keeps its type and loses just the link. If its record cannot be read, type 21
      // is written, the same type the scan below counts as a radio-part port.
      uint8_t keep = read_port(fr, slot, partner, other) == DBV_OK ? other[DBX__A01301_TYP_OFFSET] : 21;
      if (set_port_type(fr, slot, partner, keep, 0) != DBV_OK || dbv013__15_set_serv_anfo(pkey, &zero, client()) != DBV_OK)
        return fail();
      // The partner's location entry is removed only when a radio part was really deleted above.
      if (rp_res == DBV_OK && !missing_ok(dbv018__01_del_standort(pkey, client()))) return fail();
    }
    // Radio parts are counted by the system, never by the offline creation: nothing to count off.
  }
  // The last radio-part port of the system gives the DECT frame free.
  bool left = false;
  uint8_t after[3] = {};
  // Pages through the ports of the system until one of type 21 turns up. It has to run after the
  // port was set to type 5, or the port being released would count itself.
  for (int mode = 0; !left; mode = 1) {
    uint8_t list[12 + 10 * 7] = {};
    put_u16(list, 0, sizeof(list));
    if (dbv013__02_dld_anschluss_div(after, list, 10, mode, client()) != DBV_OK) break;
    uint32_t n = std::min<uint32_t>(get_u32(list, 4), 10);
    for (uint32_t i = 0; i < n; ++i) {
      left = left || list[12 + i * 7 + 3] == 21;
      // The address of the last entry read is the start key for the next page, so it is carried
      // along for each entry.
      std::memcpy(after, list + 12 + i * 7, 3);
    }
    if (n < 10) break;
  }
  if (!left) {
    uint16_t sys = 1;
    uint8_t zero = 0;
    if (dbv001__03_set_anl_dect_rahnr(&sys, &zero, client()) != DBV_OK) return fail();
  }
  if (tx.commit() != DBV_OK) return fail();
  return r;
}
