// User functions on call numbers and the telephone book: 0, 2, 3, 4, 5, 7, 8, 9 and 10.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "uf_common.h"

namespace {

using netdb::Address;
using netdb::Task;
using uf::Context;
using uf::Input;
using uf::Output;

constexpr size_t kRnrDigits = DBX__A09201_RNR_LENGTH;  // 9
constexpr size_t kRnrKey = DBX__C09201_RNR_LENGTH;     // group, then the digits

// A call number's compound key (group, number).
struct RnrKey {
  uint8_t b[kRnrKey] = {};
  RnrKey() = default;
  RnrKey(uint8_t group, const uint8_t* digits) {
    b[0] = group;
    std::memcpy(b + 1, digits, kRnrDigits);
  }
  uint8_t group() const { return b[0]; }
  const char* digits() const { return reinterpret_cast<const char*>(b + 1); }
  size_t length() const { return strnlen(digits(), kRnrDigits); }
};

// The dialled digits of an input: at most 9, ending at the first NUL.
void read_digits(const Input& in, size_t at, uint8_t* digits) {
  in.copy(at, digits, kRnrDigits);
  size_t n = strnlen(reinterpret_cast<char*>(digits), kRnrDigits);
  std::memset(digits + n, 0, kRnrDigits - n);
}

// Reads the key at the current position of the number key.
bool read_rnr_key(Task* t, RnrKey* key) { return t->key_read(DBX__C09201_RNR, key->b) == netdb::S_OKAY; }

// --- 0: analyse a dialled number ---------------------------------------------------------------

struct Analysis {
  uint32_t status = 0;
  uint32_t count = 0;
  Address number = 0;
  uint8_t image[RECSTORE_UF_RNR] = {};
};

// 1-based position at which the digits depart from `other`; 0 when one is a prefix of the other.
uint32_t departure(const char* digits, size_t n, const RnrKey& other) {
  size_t m = other.length();
  for (size_t i = 0; i < n && i < m; ++i)
    if (digits[i] != other.digits()[i]) return uint32_t(i + 1);
  return 0;
}

Analysis analyse(Task* t, uint8_t group, const uint8_t* digits) {
  Analysis a;
  const char* d = reinterpret_cast<const char*>(digits);
  size_t n = strnlen(d, kRnrDigits);
  if (n == 0) return a;
  RnrKey key(group, digits);
  if (t->key_find(DBX__C09201_RNR, key.b) == netdb::S_OKAY) {
    a.number = uf::current_address(t);
    uf::read_current(t, a.image, sizeof a.image);
    a.count = uint32_t(n);
    a.status = 2;
    return a;
  }
  // The neighbours in key order around the digits, each taken from a fresh search so that one
  // step never depends on where the other left the key position.
  RnrKey next, prev;
  bool has_next = false, has_prev = false;
  if (t->key_find(DBX__C09201_RNR, key.b) == netdb::S_NOTFOUND && t->key_next(DBX__C09201_RNR) == netdb::S_OKAY)
    has_next = read_rnr_key(t, &next) && next.group() == group;
  if (has_next && std::strncmp(next.digits(), d, n) == 0) {
    a.count = uint32_t(n);
    a.status = 1;
    return a;
  }
  if (t->key_find(DBX__C09201_RNR, key.b) == netdb::S_NOTFOUND && t->key_prev(DBX__C09201_RNR) == netdb::S_OKAY)
    has_prev = read_rnr_key(t, &prev) && prev.group() == group;
  if (has_prev) {
    size_t m = prev.length();
    if (m < n && std::strncmp(prev.digits(), d, m) == 0) {
      a.number = uf::current_address(t);
      uf::read_current(t, a.image, sizeof a.image);
      a.count = uint32_t(m);
      a.status = 3;
      return a;
    }
  }
  uint32_t c = has_prev ? departure(d, n, prev) : 0;
  if (c == 0 && has_next) c = departure(d, n, next);
  a.count = c;
  return a;
}

// Resolves the owner of an analysed number into the output; false when the status becomes 4.
bool resolve_owner(Task* t, const Analysis& a, Output& out) {
  uint8_t erg = a.image[DBX__A09201_RNR_BEW_ERG_OFFSET];
  uint8_t* owner = out.at(UF0_OWNER);
  int set = 0;
  switch (erg) {
    case 1: set = DBX__S04009_ENDG_TO_RNR; break;
    case 2: set = DBX__S04108_TASTE_TO_RNR; break;
    case 3: set = DBX__S06006_SAS_TO_RNR; break;
    case 4: set = DBX__S07006_BUENDEL_TO_RNR; break;
    case 5: set = DBX__S07106_LW_TO_RNR; break;
    case 6: case 7: case 11: case 12: case 13: set = DBX__S07208_FIRMA_TO_RNR; break;
    case 8: return true;
    case 9: case 10: {
      if (uf::read_owner(t, a.number, DBX__S09302_EXT_ZIEL_TO_RNR, owner, RECSTORE_UF_EXT_ZIEL) != netdb::S_OKAY)
        return false;
      uint8_t* carrier = out.at(UF0_DEST_CARRIER);
      size_t room = UF0_OWNER_AREA - (UF0_DEST_CARRIER - UF0_OWNER);
      if (uf::read_owner(t, a.number, DBX__S07008_BUENDEL_TO_VPN_KRNR, carrier, room) == netdb::S_OKAY) {
        out.u32(UF0_DEST_FLAG, 0);
        return true;
      }
      if (uf::read_owner(t, a.number, DBX__S07108_LW_TO_VPN_KRNR, carrier, room) == netdb::S_OKAY) {
        out.u32(UF0_DEST_FLAG, 1);
        return true;
      }
      return false;
    }
    default: return false;
  }
  return uf::read_owner(t, a.number, set, owner, UF0_OWNER_AREA) == netdb::S_OKAY;
}

// --- 2: telephone-book search ------------------------------------------------------------------

constexpr size_t kTbKey = DBX__C09101_TBUCH_LENGTH;
constexpr size_t kTbKeyId = 20, kTbKeyType = 24;  // component offsets in the key value
static_assert(kTbKeyId == (DBX__A09101_TB_NAME_LENGTH + 3) / 4 * 4 && kTbKeyType == kTbKeyId + 4 && kTbKey == 28,
              "telephone-book key layout");

// Whether a speed-dial group passes the group filter f.
bool passes(uint8_t group, uint8_t f, bool all_with_255) {
  if (f == 0) return group == 0;
  if (f <= 49) return group == 0 || group == f;
  if (f == 254) return true;
  return f == 255 && all_with_255;
}

struct PhonebookSearch {
  Task* t;
  uint8_t mask;
  uint8_t at[kTbKey] = {};  // the key of the entry the walk stands on, once read_key read it
  // Steps `forward` or backward in key order from the current key position to the next name
  // whose type shares a bit with the mask; its record becomes current. False at the key's end.
  // The type is the record's own (the key's last component is read from it); the key itself is
  // worked out only where a caller asks for it (read_key).
  bool step_to_match(bool forward) {
    for (;;) {
      int s = forward ? t->key_next(DBX__C09101_TBUCH) : t->key_prev(DBX__C09101_TBUCH);
      if (s != netdb::S_OKAY) return false;
      const void* image = nullptr;
      size_t length = 0;
      if (t->peek_record(&image, &length) != netdb::S_OKAY || length <= DBX__A09101_TB_NAMETYP_OFFSET) return false;
      if (static_cast<const uint8_t*>(image)[DBX__A09101_TB_NAMETYP_OFFSET] & mask) return true;
    }
  }
  // Reads the key of the entry the walk stands on into `at`; false when it cannot be read.
  bool read_key() {
    std::memset(at, 0, sizeof at);
    return t->key_read(DBX__C09101_TBUCH, at) == netdb::S_OKAY;
  }
};
static_assert(DBX__A09101_TB_NAMETYP_LENGTH == 1, "the type is one byte, as in the key");

// The destination of every telephone-book entry, read in one go for a caller that pages through
// the book: after a few batches in a row that each went on from where the one before left the
// walk, with nothing written meanwhile. Dropped by any other search and at the end of the book.
struct PhonebookOwners {
  static constexpr uint32_t kResumedBeforeLoad = 3;
  struct Owned {
    Address name = 0;
    bool readable = false;  // false: an owner whose record is missing or of a wrong length
    uint8_t dest[RECSTORE_UF_EXT_ZIEL] = {};
  };
  const Task* task = nullptr;
  uint32_t resumed = 0;
  bool held = false;
  size_t owner_size = 0;
  std::vector<Owned> owned;  // by the entry's address
  // Where the entries' addresses are dense (one record type, sequence numbers with few gaps),
  // slot[sequence - first] is the index in `owned` + 1 (0: none); empty otherwise, and `find`
  // searches `owned` by address.
  std::vector<uint32_t> slot;
  Address first = 0;
  static constexpr size_t kDenseSpan = 4, kDenseSlack = 1024;

  void drop() {
    task = nullptr;
    resumed = 0;
    held = false;
    std::vector<Owned>().swap(owned);
    std::vector<uint32_t>().swap(slot);
  }
  static void take(void* context, Address member, Address, const void* image, size_t length) {
    auto* self = static_cast<PhonebookOwners*>(context);
    Owned& o = self->owned.emplace_back();
    o.name = member;
    o.readable = image && length == self->owner_size;
    if (o.readable) std::memcpy(o.dest, image, std::min(length, sizeof o.dest));
  }
  // Counts a batch that resumed the walk of task `t`, reading the destinations once enough did.
  void resumed_on(Task* t) {
    if (task != t) drop();
    task = t;
    if (++resumed < kResumedBeforeLoad || held) return;
    owner_size = uf::record_size(t, DBX__R09301_EXT_ZIEL);
    owned.clear();
    held = t->members_with_owners(DBX__S09303_EXT_ZIEL_TO_TBUCH, take, this) == netdb::S_OKAY && owner_size > 0;
    if (held)
      index();
    else
      std::vector<Owned>().swap(owned);
  }
  // Builds `slot` over `owned` (sorted by address) when the addresses span at most a few times
  // their count: the entries are of one record type, whose sequence numbers are handed out in
  // order and never again, so gaps are only those of deleted entries.
  void index() {
    std::vector<uint32_t>().swap(slot);
    if (owned.empty() || owned.size() >= UINT32_MAX) return;
    first = owned.front().name;
    const Address last = owned.back().name;
    const size_t span = size_t(last - first) + 1;
    if (span > kDenseSpan * owned.size() + kDenseSlack) return;
    slot.assign(span, 0);
    // An address listed twice answers as the binary search does: with its first entry.
    for (size_t i = owned.size(); i-- > 0;) slot[owned[i].name - first] = uint32_t(i + 1);
  }
  // The destination of entry `name` when it is held: its record, or nullptr without one.
  const Owned* find(Address name) const {
    if (!slot.empty()) {
      if (name < first || name - first >= slot.size()) return nullptr;
      const uint32_t i = slot[name - first];
      return i ? &owned[i - 1] : nullptr;
    }
    auto it = std::lower_bound(owned.begin(), owned.end(), name, [](const Owned& o, Address a) { return o.name < a; });
    return it != owned.end() && it->name == name ? &*it : nullptr;
  }
};
thread_local PhonebookOwners t_phonebook_owners;

// Reads the destination that owns the telephone-book entry `name`, on which the walk of the name
// key stands, into `dest`; false when it has none or it cannot be read. The destination comes
// from the destinations read in one go, or from a statement that follows the walk; where they
// cannot tell, from a lookup of its own.
bool read_destination(const PhonebookOwners& held, Task* t, Address name, bool forward,
                      uint8_t (&dest)[RECSTORE_UF_EXT_ZIEL]) {
  if (held.held && held.task == t) {
    const PhonebookOwners::Owned* o = held.find(name);
    if (!o) return false;
    if (o->readable) {
      std::memcpy(dest, o->dest, sizeof dest);
      return true;
    }
    return uf::read_owner(t, name, DBX__S09303_EXT_ZIEL_TO_TBUCH, dest, sizeof dest) == netdb::S_OKAY;
  }
  Address owner = 0;
  const void* image = nullptr;
  size_t length = 0;
  int s = t->key_walk_owner(DBX__C09101_TBUCH, DBX__S09303_EXT_ZIEL_TO_TBUCH, forward, &owner, &image, &length);
  if (s == netdb::S_OKAY) {
    size_t n = std::min(length, sizeof dest);
    std::memcpy(dest, image, n);
    std::memset(dest + n, 0, sizeof dest - n);
    return true;
  }
  if (s == netdb::S_EOS) return false;
  return uf::read_owner(t, name, DBX__S09303_EXT_ZIEL_TO_TBUCH, dest, sizeof dest) == netdb::S_OKAY;
}

// Where a search that filled its batch left the name key's walk: on the last entry it listed,
// reached from the one listed before it (`after`, its name and id) by a step that passed only
// entries it did not list. A search under the same arguments that continues after `after`, with
// the walk still there and nothing written since, would step to the same entry: it starts on it.
struct PhonebookResume {
  const Task* task = nullptr;
  uint8_t mask = 0, filter = 0, group = 0;
  bool forward = true;
  uint8_t after[kTbKeyType] = {};
  uint8_t on[kTbKey] = {};
  Address on_address = 0;

  bool resumes(Task* t, const uint8_t* continue_after) const {
    uint8_t key[kTbKey] = {};
    return task == t && std::memcmp(after, continue_after, kTbKeyType) == 0 &&
           t->key_walk_unchanged(DBX__C09101_TBUCH) && t->key_read(DBX__C09101_TBUCH, key) == netdb::S_OKAY &&
           std::memcmp(key, on, kTbKey) == 0 && t->make_current(on_address) == netdb::S_OKAY;
  }
};
thread_local PhonebookResume t_phonebook_resume;

// Reads the current telephone-book name into the rename answer and writes `name` into it; the
// library status of each step from word `block_at` of the answer on. Library status.
int rename_current_entry(Context& ctx, Output& out, size_t block_at, const uint8_t* name) {
  int s = uf::read_current(ctx.task, out.at(UF7_TBUCH), RECSTORE_UF_TBUCH);
  out.u32(block_at, uint32_t(s));
  if (s == netdb::S_OKAY) {
    s = recstore__logged_write_field(ctx.conn, DBX__A09101_TB_NAME, name);
    out.u32(block_at + 4, uint32_t(s));
  }
  return s;
}

// A create of `image` refused as a duplicate: true when its identifier is taken but its
// (group, number) is not.
bool id_taken_number_free(Task* t, const uint8_t* image) {
  RnrKey key(image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], image + DBX__A09201_RNR_OFFSET);
  return t->key_find(DBX__C09201_RNR, key.b) == netdb::S_NOTFOUND &&
         t->key_find(DBX__A09201_ID, image + DBX__A09201_ID_OFFSET) == netdb::S_OKAY;
}

}  // namespace

void recstore__uf_analyse_number(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                                 size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!out.fits(0, UF0_SIZE) || !uf::open_call(client, &ctx, out, UF0_SIZE)) return;  // records are read in place
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t group = in.u8(0);
  uint8_t digits[kRnrDigits];
  read_digits(in, 1, digits);

  bool second_run = false;
  Analysis a = analyse(t, group, digits);
  if (a.status == 0 && group != 1 && group != 5 && group != 6 && group != 7) {
    a = analyse(t, 1, digits);
    group = 1;
    second_run = true;
  }
  out.u32(UF0_COUNT, a.count);
  out.u8(UF0_GROUP, group);
  out.put(UF0_RNR, a.image, sizeof a.image);
  if (a.status == 2 || a.status == 3) {
    uint8_t erg = a.image[DBX__A09201_RNR_BEW_ERG_OFFSET];
    if (second_run && erg >= 4 && erg <= 13) {
      a.status = 0;  // known only in group 1 and leading elsewhere: not taken as a match
    } else if ((second_run && (erg < 1 || erg > 3)) || !resolve_owner(t, a, out)) {
      a.status = 4;
    } else {
      out.u8(UF0_GROUP, a.image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
      uint8_t name[RECSTORE_UF_TBUCH] = {};
      if (uf::read_owner(t, a.number, DBX__S09101_TBUCH_TO_RNR, name, sizeof name) == netdb::S_OKAY)
        out.put(UF0_TB_NAME, name + DBX__A09101_TB_NAME_OFFSET, DBX__A09101_TB_NAME_LENGTH - 1);
    }
  }
  out.u32(UF0_STATUS, a.status);
}

void recstore__uf_search_phonebook(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                   uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!out.fits(0, UF2_SIZE) || !uf::open_call(client, &ctx, out, UF2_SIZE)) return;  // records are read in place
  Task* t = ctx.task;
  Input in(arguments, argument_size);

  uint32_t wanted = std::min<uint32_t>(in.u32(0), UF2_MAX_ENTRIES);
  uint8_t key[kTbKey] = {};
  in.copy(4, key, 16);  // the first 16 characters of the name count, zero-filled behind its end
  size_t name_length = strnlen(reinterpret_cast<char*>(key), 16);
  std::memset(key + name_length, 0, kTbKeyId - name_length);
  PhonebookSearch search{t, in.u8(21)};
  uint32_t id = in.u32(24);
  bool forward = id == 0 || in.u32(28) == 1;
  uint8_t filter = in.u8(32), group = in.u8(33);

  bool found = false, resumed = false;
  bool on_key = false;  // whether search.at holds the key of the entry the walk stands on
  // This thread's kept walk and destinations, looked up once for the call.
  PhonebookResume& resume = t_phonebook_resume;
  PhonebookOwners& owners = t_phonebook_owners;
  if (id == 0) {
    int s = t->key_find(DBX__C09101_TBUCH, key);
    if (s == netdb::S_OKAY)
      on_key = found =
          t->key_read(DBX__C09101_TBUCH, search.at) == netdb::S_OKAY && (search.at[kTbKeyType] & search.mask);
    if (!found && (s == netdb::S_OKAY || s == netdb::S_NOTFOUND)) found = search.step_to_match(true);
  } else {
    // Continue after the entry with this name and id: stand on it, then step once; or go on
    // from where the previous batch stopped, in the walk's own statement, when that is the same.
    platform::put_u32(key, kTbKeyId, id);
    const PhonebookResume& r = resume;
    if (r.mask == search.mask && r.filter == filter && r.group == group && r.forward == forward &&
        r.resumes(t, key)) {
      std::memcpy(search.at, r.on, kTbKey);
      on_key = found = true;
      resumed = true;
    } else {
      int s = t->key_find(DBX__C09101_TBUCH, key);
      bool on_entry = s == netdb::S_OKAY;
      if (s == netdb::S_NOTFOUND) on_entry = t->key_next(DBX__C09101_TBUCH) == netdb::S_OKAY;
      if (on_entry) found = search.step_to_match(forward);
    }
  }
  resume.task = nullptr;
  if (resumed)
    owners.resumed_on(t);
  else
    owners.drop();

  uint32_t count = 0;
  uint8_t listed_before[kTbKey] = {};  // the key of the entry listed before the batch's last
  bool before_read = false;            // whether listed_before holds it
  while (found && count < wanted) {
    size_t e = UF2_ENTRIES + count * UF2_ENTRY;
    out.zero(e, UF2_ENTRY);
    Address name = uf::current_address(t);
    uint8_t tb[RECSTORE_UF_TBUCH] = {};
    uf::read_current(t, tb, sizeof tb);
    out.put(e + UF2_E_TBUCH, tb, sizeof tb);
    uint8_t type = tb[DBX__A09101_TB_NAMETYP_OFFSET];
    uint32_t flags = 0;
    bool dropped = false;
    if (type & (1 | 8)) {
      uint8_t dest[RECSTORE_UF_EXT_ZIEL] = {};
      if (read_destination(owners, t, name, forward, dest)) {
        out.put(e + UF2_E_EXT_ZIEL, dest, sizeof dest);
        bool accepted = type != 1 || passes(dest[DBX__A09301_GRUPPE_OFFSET], filter, search.mask != 11);
        if (accepted) flags |= 2;
      }
    }
    if (type & 7) {
      uint8_t rnr[RECSTORE_UF_RNR] = {};
      bool any = false, number_found = false;
      for (int s = uf::first_member_of(t, name, DBX__S09101_TBUCH_TO_RNR); s == netdb::S_OKAY;
           s = t->next_member(DBX__S09101_TBUCH_TO_RNR)) {
        if (uf::read_current(t, rnr, sizeof rnr) != netdb::S_OKAY) break;
        any = true;
        out.put(e + UF2_E_RNR, rnr, sizeof rnr);
        if (type != 1 || (rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] == group &&
                          passes(rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET], filter, false))) {
          number_found = true;
          break;
        }
      }
      if (number_found)
        flags |= 1;
      else if (any && rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] == 9)
        dropped = true;
    }
    if (flags && !dropped) {
      out.u32(e + UF2_E_FLAGS, flags);
      ++count;
      if (count == wanted) {
        // The batch is full: the walk stays on this entry for a search that continues after
        // the one listed before it.
        if (count > 1 && before_read && (on_key || search.read_key())) {
          PhonebookResume& r = resume;
          r = PhonebookResume{t, search.mask, filter, group, forward, {}, {}, name};
          std::memcpy(r.after, listed_before, kTbKeyType);
          std::memcpy(r.on, search.at, kTbKey);
        }
        break;
      }
      // Only the entry listed just before a full batch's last is named by its key.
      if (count + 1 == wanted) {
        before_read = on_key || search.read_key();
        std::memcpy(listed_before, search.at, kTbKey);
      }
    }
    on_key = false;
    // The entry's numbers and destination are read through sets, which leave the name key's
    // position where it stands: the key walk goes on from this entry in the same statement.
    found = search.step_to_match(forward);
  }
  // A slot filled but not counted is cleared, so nothing behind the count looks like an entry.
  if (count < UF2_MAX_ENTRIES) out.zero(UF2_ENTRIES + count * UF2_ENTRY, UF2_ENTRY);
  out.u32(UF2_COUNT, count);
  if (count < wanted) owners.drop();  // the book's end: no batch goes on from here
}

void recstore__uf_create_numbers(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                                 size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_RESULT_TABLE)) return;
  Input in(arguments, argument_size);
  uint8_t image[RECSTORE_UF_RNR];
  in.copy(0, image, sizeof image);
  uint8_t mask = in.u8(RECSTORE_UF_RNR);
  for (int i = 0; i < 7; ++i) {
    if (!(mask & (1u << i))) continue;
    image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = uint8_t(i + 1);
    int s = recstore__logged_create(ctx.conn, DBX__R09201_RNR, image);
    if (s == netdb::S_DUPLICATE && id_taken_number_free(ctx.task, image)) {
      // The identifier is unique among call numbers, so the copies of the image in further groups
      // get the next free one.
      uint32_t next = 0;
      if (ctx.task->key_last(DBX__A09201_ID) == netdb::S_OKAY && ctx.task->key_read(DBX__A09201_ID, &next) == netdb::S_OKAY) {
        platform::put_u32(image, DBX__A09201_ID_OFFSET, next + 1);
        s = recstore__logged_create(ctx.conn, DBX__R09201_RNR, image);
      }
    }
    uint32_t mapped = uf::map_status(s);
    out.u32(i * UF_RESULT_BLOCK, mapped);
    out.u32(i * UF_RESULT_BLOCK + UF_RESULT_MAPPED, mapped);
  }
}

void recstore__uf_delete_numbers(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                                 size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_RESULT_TABLE)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t digits[kRnrDigits];
  in.copy(0, digits, kRnrDigits);
  uint8_t mask = in.u8(9);
  for (int i = 0; i < 7; ++i) {
    if (!(mask & (1u << i))) continue;
    size_t block = i * UF_RESULT_BLOCK;
    RnrKey key(uint8_t(i + 1), digits);
    int s = t->key_find(DBX__C09201_RNR, key.b);
    out.u32(block, uint32_t(s));
    if (s == netdb::S_OKAY) {
      Address number = uf::current_address(t);
      int p = t->set_member_from_current(DBX__S09101_TBUCH_TO_RNR);
      out.u32(block + 4, uint32_t(p));
      if (p == netdb::S_OKAY) {
        s = recstore__logged_disconnect(ctx.conn, DBX__S09101_TBUCH_TO_RNR);
        out.u32(block + 8, uint32_t(s));
      }
      if (s == netdb::S_OKAY) {
        s = t->make_current(number);
        if (s == netdb::S_OKAY) s = recstore__logged_delete(ctx.conn);
        out.u32(block + 12, uint32_t(s));
      }
    }
    out.u32(block + UF_RESULT_MAPPED, uf::map_status(s));
  }
}

void recstore__uf_list_numbers(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                               size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!out.fits(0, UF5_SIZE) || !uf::open_call(client, &ctx, out, UF5_SIZE)) return;  // records are read in place
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint32_t wanted = std::min<uint32_t>(in.u32(0), UF5_MAX_ENTRIES);
  uint8_t digits[kRnrDigits];
  in.copy(4, digits, kRnrDigits);
  uint8_t group = in.u8(20), erg = in.u8(21);
  if (wanted == 0) return;

  // Steps forward in key order from the current key position to the next number of the group
  // with the evaluation result asked for and reads it into entry `slot`; its address, or 0.
  auto next_number = [&](size_t slot) -> Address {
    while (t->key_next(DBX__C09201_RNR) == netdb::S_OKAY) {
      RnrKey k;
      if (!read_rnr_key(t, &k) || k.group() > group) return 0;  // the group's keys are behind
      if (k.group() != group) continue;
      uint8_t image[RECSTORE_UF_RNR];
      if (uf::read_current(t, image, sizeof image) != netdb::S_OKAY) return 0;
      if (image[DBX__A09201_RNR_BEW_ERG_OFFSET] != erg) continue;
      out.put(UF5_ENTRIES + slot * UF5_ENTRY + UF5_E_RNR, image, sizeof image);
      return uf::current_address(t);
    }
    return 0;
  };

  RnrKey key(group, digits);
  int s = t->key_find(DBX__C09201_RNR, key.b);
  Address number = 0;
  if (wanted == 1) {
    if (s != netdb::S_OKAY) {
      if (s == netdb::S_NOTFOUND) next_number(0);
      return;  // count 0; entry 0 holds the next number, if any
    }
    number = uf::current_address(t);
    uint8_t image[RECSTORE_UF_RNR];
    uf::read_current(t, image, sizeof image);
    out.put(UF5_ENTRIES + UF5_E_RNR, image, sizeof image);
  } else if (s == netdb::S_OKAY || s == netdb::S_NOTFOUND) {
    number = next_number(0);
  }

  uint32_t count = 0;
  while (number && count < wanted) {
    size_t e = UF5_ENTRIES + count * UF5_ENTRY;
    uint32_t flags = 1;
    if (uf::read_owner(t, number, DBX__S09101_TBUCH_TO_RNR, out.at(e + UF5_E_TBUCH), RECSTORE_UF_TBUCH) ==
        netdb::S_OKAY)
      flags |= 4;
    if (uf::read_owner(t, number, DBX__S09302_EXT_ZIEL_TO_RNR, out.at(e + UF5_E_EXT_ZIEL), RECSTORE_UF_EXT_ZIEL) ==
        netdb::S_OKAY) {
      flags |= 2;
      if (uf::read_owner(t, number, DBX__S07008_BUENDEL_TO_VPN_KRNR, out.at(e + UF5_E_BUENDEL),
                     DBX__R07001_BUENDEL_SIZE) == netdb::S_OKAY)
        flags |= 8;
      if (uf::read_owner(t, number, DBX__S07108_LW_TO_VPN_KRNR, out.at(e + UF5_E_LEITWEG), DBX__R07101_LEITWEG_SIZE) ==
          netdb::S_OKAY)
        flags |= 16;
    }
    out.u32(e + UF5_E_FLAGS, flags);
    ++count;
    out.u32(UF5_COUNT, count);
    if (count == wanted) break;
    // Back onto this number's key (unique), then on to the next one.
    uint8_t image[RECSTORE_UF_RNR];
    std::memcpy(image, out.at(e + UF5_E_RNR), sizeof image);
    RnrKey here(image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], image + DBX__A09201_RNR_OFFSET);
    if (t->key_find(DBX__C09201_RNR, here.b) != netdb::S_OKAY) break;
    number = next_number(count);
  }
}

void recstore__uf_rename_number_entry(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                      uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!out.fits(0, UF7_SIZE) || !uf::open_call(client, &ctx, out, UF7_SIZE)) return;  // records are read in place
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t group = in.u8(0);
  uint8_t digits[kRnrDigits];
  in.copy(1, digits, kRnrDigits);
  uint8_t name[DBX__A09101_TB_NAME_LENGTH];
  in.copy(10, name, sizeof name);

  int s = netdb::S_NOTFOUND;
  // The given group, or groups 1 to 9 when none is given; a wide counter, so that group 255 ends.
  const unsigned last = group ? group : 9u;
  for (unsigned g = group ? group : 1u; g <= last; ++g) {
    RnrKey key(uint8_t(g), digits);
    s = t->key_find(DBX__C09201_RNR, key.b);
    if (s == netdb::S_OKAY) break;
  }
  out.u32(UF7_BLOCK, uint32_t(s));
  if (s == netdb::S_OKAY) {
    s = t->find_owner(DBX__S09101_TBUCH_TO_RNR);
    out.u32(UF7_BLOCK + 12, uint32_t(s));
  }
  if (s == netdb::S_OKAY) s = rename_current_entry(ctx, out, UF7_BLOCK + 16, name);
  out.u32(UF7_BLOCK + UF_RESULT_MAPPED, uf::map_status(s));
}

void recstore__uf_link_numbers(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                               size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_RESULT_TABLE)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t digits[kRnrDigits];
  in.copy(0, digits, kRnrDigits);
  uint8_t id[4];
  in.copy(12, id, 4);
  uint8_t mask = in.u8(16);
  for (int i = 0; i < 7; ++i) {
    if (!(mask & (1u << i))) continue;
    size_t block = i * UF_RESULT_BLOCK;
    int s = t->key_find(DBX__A09101_ID, id);
    out.u32(block, uint32_t(s));
    if (s == netdb::S_OKAY) {
      s = t->set_owner_from_current(DBX__S09101_TBUCH_TO_RNR);
      out.u32(block + 4, uint32_t(s));
    }
    if (s == netdb::S_OKAY) {
      RnrKey key(uint8_t(i + 1), digits);
      s = t->key_find(DBX__C09201_RNR, key.b);
      out.u32(block + 8, uint32_t(s));
    }
    if (s == netdb::S_OKAY) {
      s = recstore__logged_connect(ctx.conn, DBX__S09101_TBUCH_TO_RNR);
      out.u32(block + 12, uint32_t(s));
    }
    out.u32(block + UF_RESULT_MAPPED, uf::map_status(s));
  }
}

void recstore__uf_rename_destination_entry(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                           uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!out.fits(0, UF7_SIZE) || !uf::open_call(client, &ctx, out, UF7_SIZE)) return;  // records are read in place
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  // The destination's key: trunk-group-or-route id and destination number from the input, the
  // rest of the key zero.
  uint8_t key[DBX__C09301_ZRNR_LW_BNDL_ID_LENGTH] = {};
  in.copy(0, key, 4 + DBX__A09301_ZIEL_RNR_LENGTH);
  uint8_t name[DBX__A09101_TB_NAME_LENGTH];
  in.copy(32, name, sizeof name);

  int s = t->key_find(DBX__C09301_ZRNR_LW_BNDL_ID, key);
  out.u32(UF7_BLOCK, uint32_t(s));
  if (s == netdb::S_OKAY) {
    s = t->set_owner_from_current(DBX__S09303_EXT_ZIEL_TO_TBUCH);
    if (s == netdb::S_OKAY) s = t->first_member(DBX__S09303_EXT_ZIEL_TO_TBUCH);
    out.u32(UF7_BLOCK + 4, uint32_t(s));
  }
  if (s == netdb::S_OKAY) s = rename_current_entry(ctx, out, UF7_BLOCK + 8, name);
  out.u32(UF7_BLOCK + UF_RESULT_MAPPED, uf::map_status(s));
}

void recstore__uf_names_of_number(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                  uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_LIST_HEAD)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t digits[kRnrDigits];
  in.copy(0, digits, kRnrDigits);
  size_t cap = uf::capacity(in.u16(10), out);

  // Every number with these digits, in key order of the digits (any group), collected before
  // their names are read so that no owner walk disturbs the key walk.
  std::vector<Address> numbers;
  for (int s = t->key_find(DBX__A09201_RNR, digits); s == netdb::S_OKAY; s = t->key_next(DBX__A09201_RNR)) {
    uint8_t k[kRnrDigits] = {};
    if (t->key_read(DBX__A09201_RNR, k) != netdb::S_OKAY || std::memcmp(k, digits, kRnrDigits) != 0) break;
    numbers.push_back(uf::current_address(t));
  }
  if (numbers.empty()) {
    out.u32(0, 1);
    return;
  }
  uf::EntryList list(out, UF10_ENTRY, cap);
  for (Address number : numbers) {
    uint8_t tb[RECSTORE_UF_TBUCH];
    if (uf::read_owner(t, number, DBX__S09101_TBUCH_TO_RNR, tb, sizeof tb) != netdb::S_OKAY) continue;
    if (!list.fits()) continue;
    uint8_t image[RECSTORE_UF_RNR];
    if (uf::read_at(t, number, image, sizeof image) != netdb::S_OKAY) continue;
    size_t e = list.next();
    out.zero(e, UF10_ENTRY);
    out.u8(e, image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
    out.put(e + 1, image + DBX__A09201_RNR_OFFSET, kRnrDigits);
    out.put(e + UF10_E_TBUCH, tb, sizeof tb);
    list.add();
  }
  list.close(0);
}
