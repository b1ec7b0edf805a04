// User functions on external lines, trunk groups and routes, keys, function keys and
// terminals: 1, 12, 13, 14, 15, 16, 17 and 18.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "uf_common.h"

namespace {

using netdb::Address;
using netdb::Task;
using uf::Context;
using uf::Input;
using uf::Output;

// --- 1: external line selection ------------------------------------------------------------------

enum LineStatus : uint32_t {
  kLineFound = 0,
  // The one status that lets a search go on: from_route moves to the next route on it, and the
  // two-pass types of recstore__uf_select_line start their second pass on it.
  kNoUsableLine = 1,
  kBadType = 2,
  kNoTrunkGroup = 3,
  kNoLine = 4,
  kNoRoute = 5,
  // In in_group the line used last belongs to no trunk group or to another one; in occupy the line
  // has no trunk group at all.
  kLineElsewhere = 6,
  kLineFailure = 8,
};

// Whether a rule is one of the selection rules.
bool known_rule(int rule) { return (rule >= 0 && rule <= 7) || rule == 10; }

// Rules 0, 2, 10 and 1, 3 want a free line, while 4 to 7 accept an occupied one. The odd rules
// also refuse every line of a group whose type is 1. The permission byte must be exactly 1 under
// each rule. For example, an occupied, permitted line in a type 2 group fails rule 1 but passes
// rule 5.
bool usable(int rule, const uint8_t* group, const uint8_t* line) {
  bool free = line[DBX__A02401_VT_BEL_ZUSTAND_OFFSET] == 0;
  bool allowed = line[DBX__A02401_VT_ERLAUBT_OFFSET] == 1;
  bool not_type_1 = group[DBX__A07001_LEITUNGS_TYP_OFFSET] != 1;
  switch (rule) {
    case 0: case 2: case 10: return free && allowed;
    case 1: case 3: return free && allowed && not_type_1;
    case 4: case 6: return allowed;
    case 5: case 7: return allowed && not_type_1;
    default: return false;
  }
}

uint32_t failure(int status, uint32_t not_found) { return status == netdb::S_NOTFOUND ? not_found : kLineFailure; }

// Reads the group and line images straight into the output through at(), which has no bounds
// check, so the caller must have made sure that UF1_SIZE bytes fit. The methods move the task's
// current record freely; whatever is needed later is kept as an address or a copied image.
struct LineSearch {
  Task* t;
  Output& out;

  // Searches trunk group `number` with `rule`, reading it and each line examined to the output.
  uint32_t in_group(uint8_t number, int rule) {
    if (!known_rule(rule)) return kLineFailure;
    int s = t->key_find(DBX__A07001_BUENDEL_NR, &number);
    if (s != netdb::S_OKAY) return failure(s, kNoTrunkGroup);
    Address group = uf::current_address(t);
    uint8_t* image = out.at(UF1_BUENDEL);
    if (uf::read_current(t, image, DBX__R07001_BUENDEL_SIZE) != netdb::S_OKAY) return kLineFailure;
    const int set = DBX__S07001_BUENDEL_TO_LTG;

    // Position on the line used last, or on the first line; the walk starts after it (after
    // the last line, with the first).
    uint16_t last = uf::u16_at(image, DBX__A07001_LETZTE_LTG_OFFSET);
    Address start = 0;
    // A stored line number of 0 means that no line was used yet. Otherwise the line is looked up
    // by that number and has to belong to this very group, because the walk below runs through the
    // group's own set.
    if (last != 0) {
      uint8_t key[2];
      platform::put_u16(key, 0, last);
      s = t->key_find(DBX__A02401_LTG_KANAL, key);
      if (s != netdb::S_OKAY) return failure(s, kNoLine);
      start = uf::current_address(t);
      s = t->find_owner(set);
      if (s == netdb::S_EOS || (s == netdb::S_OKAY && uf::current_address(t) != group)) return kLineElsewhere;
      if (s != netdb::S_OKAY) return kLineFailure;
    } else {
      s = uf::first_member_of(t, group, set);
      // A group without lines is an ordinary miss and not a failure, so a route search can still
      // go on to its next route.
      if (s == netdb::S_EOS) return kNoUsableLine;
      if (s != netdb::S_OKAY) return kLineFailure;
      start = uf::current_address(t);
    }
    // find_owner left the group, not the line, as the current record, so the place in the set is
    // given explicitly before next_member relies on it.
    if (t->set_current_owner(set, group) != netdb::S_OKAY || t->set_current_member(set, start) != netdb::S_OKAY)
      return kLineFailure;
    // Makes a ring of the set: behind the last member comes the first one again.
    auto step = [&]() -> int {
      int r = t->next_member(set);
      return r == netdb::S_EOS ? t->first_member(set) : r;
    };
    // Stepping before the first test makes the starting line the last one examined, which spreads
    // the use over the group. With lines A, B, C and B used last, the order is C, A, B; with no
    // line used yet it is B, C, A.
    if (step() != netdb::S_OKAY) return kLineFailure;
    // The address of the first line examined ends the round. In a group with a single line the
    // step wraps to that same line, which is then examined once.
    Address first = uf::current_address(t);
    uint8_t* line = out.at(UF1_LINE);
    do {
      if (uf::read_current(t, line, DBX__R02401_EXTLTG_BKANAL_SIZE) != netdb::S_OKAY) return kLineFailure;
      if (usable(rule, image, line)) return kLineFound;
      if (step() != netdb::S_OKAY) return kLineFailure;
    } while (uf::current_address(t) != first);
    // The output still holds the group and the line examined last, although none was usable; only
    // the status tells the caller so.
    return kNoUsableLine;
  }

  // Searches the trunk groups of route `number` and of the routes it names as next ones, until a
  // line is found, a step fails, the chain ends, or it comes back to a route already searched.
  uint32_t from_route(uint8_t number, int rule) {
    // Guards against routes that name each other. With 3 naming 7 and 7 naming 3, both are
    // searched once and the second visit to 3 ends the search.
    std::set<uint8_t> searched;
    for (;;) {
      searched.insert(number);
      int s = t->key_find(DBX__A07101_LW_NR, &number);
      if (s != netdb::S_OKAY) return failure(s, kNoRoute);
      uint8_t route[DBX__R07101_LEITWEG_SIZE];
      if (uf::read_current(t, route, sizeof route) != netdb::S_OKAY) return kLineFailure;
      // The route is the current record here, and its owner in this set is the trunk group to
      // search. A route without a group ends as kLineFailure, since S_EOS is not told apart from
      // other errors.
      if (t->find_owner(DBX__S07007_BUENDEL_TO_LW) != netdb::S_OKAY) return kLineFailure;
      uint8_t group = 0;
      if (t->read_field(DBX__A07001_BUENDEL_NR, &group) != netdb::S_OKAY) return kLineFailure;
      uint32_t status = in_group(group, rule);
      // Found lines and errors alike end the chain; a group whose stored last line cannot be
      // found, for instance, is not passed over in favour of the next route.
      if (status != kNoUsableLine) return status;
      // in_group has moved the current record, so the next route number comes from the copy read
      // before. Number 0 ends the chain.
      number = route[DBX__A07101_LW_NR_VORWAERTS_OFFSET];
      if (number == 0 || searched.count(number)) return kNoUsableLine;
    }
  }

  // Occupies (true) or releases a line found by its position.
  uint32_t occupy(const uint8_t* position, bool occupy, recstore_connection* conn) {
    int s = t->key_find(DBX__C02401_REAC, position);
    if (s != netdb::S_OKAY) return failure(s, kNoLine);
    // Kept because find_owner makes the group current, and the line has to be made current again
    // for its own write.
    Address line = uf::current_address(t);
    uint8_t image[DBX__R02401_EXTLTG_BKANAL_SIZE];
    if (uf::read_current(t, image, sizeof image) != netdb::S_OKAY) return kLineFailure;
    s = t->find_owner(DBX__S07001_BUENDEL_TO_LTG);
    if (s == netdb::S_EOS) return kLineElsewhere;
    if (s != netdb::S_OKAY) return kLineFailure;
    Address group = uf::current_address(t);
    // The group is the current record at this point, so the field is written there. It stores the
    // number of the occupied line, from which the next in_group starts its walk. Releasing a line
    // leaves the number as it is.
    if (occupy && recstore__logged_write_field(conn, DBX__A07001_LETZTE_LTG, image + DBX__A02401_LTG_KANAL_OFFSET) !=
                      netdb::S_OKAY)
      return kLineFailure;
    // The same coding that usable() tests: 0 is free, and anything else counts as occupied.
    uint8_t state = occupy ? 1 : 0;
    if (t->make_current(line) != netdb::S_OKAY ||
        recstore__logged_write_field(conn, DBX__A02401_VT_BEL_ZUSTAND, &state) != netdb::S_OKAY)
      return kLineFailure;
    // Both records are read only after the writes, so the caller gets the new state and the new
    // last line number.
    if (uf::read_at(t, group, out.at(UF1_BUENDEL), DBX__R07001_BUENDEL_SIZE) != netdb::S_OKAY ||
        uf::read_at(t, line, out.at(UF1_LINE), DBX__R02401_EXTLTG_BKANAL_SIZE) != netdb::S_OKAY)
      return kLineFailure;
    return kLineFound;
  }
};

// --- Positions -------------------------------------------------------------------------------------

// Where the position bytes of a record type sit in its image: four bytes and an optional fifth.
struct PositionLayout {
  int type;
  size_t r, e, a, c;
  int fifth;  // offset of the fifth byte, -1 for 4-byte positions
};

// Keys, function keys, labels, messages and the two kinds of entries have a fifth byte; terminals,
// analog terminals and notes do not. A type missing here counts as a record without a position: it
// is neither rewritten by a move nor listed.
constexpr PositionLayout kPositions[] = {
    {DBX__R04101_TASTE, DBX__A04101_RAHMENNR_OFFSET, DBX__A04101_EINBAUPLATZ_OFFSET, DBX__A04101_ANSCHLUSSNR_OFFSET,
     DBX__A04101_CRI_OFFSET, DBX__A04101_TASTEN_NR_OFFSET},
    {DBX__R04401_F_TASTE, DBX__A04401_RAHMENNR_OFFSET, DBX__A04401_EINBAUPLATZ_OFFSET,
     DBX__A04401_ANSCHLUSSNR_OFFSET, DBX__A04401_CRI_OFFSET, DBX__A04401_TASTEN_NR_OFFSET},
    {DBX__R04201_BESCHRIFTUNG, DBX__A04201_RAHMENNR_OFFSET, DBX__A04201_EINBAUPLATZ_OFFSET,
     DBX__A04201_ANSCHLUSSNR_OFFSET, DBX__A04201_CRI_OFFSET, DBX__A04201_TASTEN_NR_OFFSET},
    {DBX__R05501_MESSAGE, DBX__A05501_RAHMENNR_OFFSET, DBX__A05501_EINBAUPLATZ_OFFSET, DBX__A05501_ANSCHLUSSNR_OFFSET,
     DBX__A05501_CRI_OFFSET, DBX__A05501_MSG_NUMMER_OFFSET},
    {DBX__R06501_ANRUF_EINTRAG, DBX__A06501_RAHMENNR_OFFSET, DBX__A06501_EINBAUPLATZ_OFFSET,
     DBX__A06501_ANSCHLUSSNR_OFFSET, DBX__A06501_CRI_OFFSET, DBX__A06501_EINTRAGNR_OFFSET},
    {DBX__R06601_VERB_EINTRAG, DBX__A06601_RAHMENNR_OFFSET, DBX__A06601_EINBAUPLATZ_OFFSET,
     DBX__A06601_ANSCHLUSSNR_OFFSET, DBX__A06601_CRI_OFFSET, DBX__A06601_EINTRAGNR_OFFSET},
    {DBX__R04001_ENDGERAET, DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_EINBAUPLATZ_OFFSET,
     DBX__A04001_ANSCHLUSSNR_OFFSET, DBX__A04001_CRI_OFFSET, -1},
    {DBX__R04801_ENDG_ANALOG, DBX__A04801_RAHMENNR_OFFSET, DBX__A04801_EINBAUPLATZ_OFFSET,
     DBX__A04801_ANSCHLUSSNR_OFFSET, DBX__A04801_CRI_OFFSET, -1},
    {DBX__R05601_NOTIZ, DBX__A05601_RAHMENNR_OFFSET, DBX__A05601_EINBAUPLATZ_OFFSET, DBX__A05601_ANSCHLUSSNR_OFFSET,
     DBX__A05601_CRI_OFFSET, -1},
};

// Returns null for a type that is not in the table; callers have to test for it before using an
// offset.
const PositionLayout* layout_of(int type) {
  for (const PositionLayout& p : kPositions)
    if (p.type == type) return &p;
  return nullptr;
}

// A record's position (4 or 5 bytes) from its image; its length, 0 for a type without one.
size_t position_of(int type, const uint8_t* image, uint8_t* position) {
  const PositionLayout* p = layout_of(type);
  if (!p) return 0;
  // The bytes go out in this fixed order whatever their places in the image, so `position` needs
  // room for 5 bytes even when the type uses 4.
  position[0] = image[p->r];
  position[1] = image[p->e];
  position[2] = image[p->a];
  position[3] = image[p->c];
  if (p->fifth < 0) return 4;
  position[4] = image[p->fifth];
  return 5;
}

// The current record's type, image and position.
struct Current {
  int type = 0;
  Address address = 0;
  // A longer record is cut at this size and a shorter one is followed by zeros, so the fixed field
  // offsets can be read without knowing the record's own length.
  uint8_t image[2048] = {};
  uint8_t position[5] = {};
  size_t position_length = 0;
};

// Needs a current record. A type without a position is still a success, with position_length 0.
// After false the struct may be partly filled: when the image read fails, type and address are set
// but the position is empty.
bool read_current_record(Task* t, Current* c) {
  if (t->current_type(&c->type) != netdb::S_OKAY) return false;
  c->address = uf::current_address(t);
  if (uf::read_current(t, c->image, sizeof c->image) != netdb::S_OKAY) return false;
  c->position_length = position_of(c->type, c->image, c->position);
  return true;
}

// --- 12: function-key program ------------------------------------------------------------------

constexpr size_t kPiece = DBX__A04301_PROGRAMMIERUNG_LENGTH;  // 20

// Replaces the whole program of a function key. It opens no transaction itself; the caller holds
// one, so that false can undo the deleted and the new pieces together.
bool store_program(Context& ctx, Address key, const Input& in, uint8_t length, uint8_t type) {
  if (!uf::delete_members(ctx, key, DBX__S04401_F_TASTE_TO_PROGR)) return false;
  // Cuts the program into numbered pieces. A length of 45 gives pieces 1, 2 and 3 with 20, 20 and
  // 5 bytes; a length of 0 creates none, and the key then just gets length 0 and the new type.
  for (size_t at = 0, number = 1; at < length; at += kPiece, ++number) {
    // Zeroed for each piece, so the unused tail of the last one holds zeros and not bytes of the
    // piece before.
    uint8_t piece[DBX__R04301_PROGRAMMIERUNG_SIZE] = {};
    // The program text begins at byte 16 of the request, behind the fixed arguments.
    in.copy(16 + at, piece + DBX__A04301_PROGRAMMIERUNG_OFFSET, std::min<size_t>(kPiece, length - at));
    piece[DBX__A04301_NUMMER_OFFSET] = uint8_t(number);
    if (recstore__logged_create(ctx.conn, DBX__R04301_PROGRAMMIERUNG, piece) != netdb::S_OKAY) return false;
    // The created record is now the current one, which is how its address is known here.
    if (uf::connect_to(ctx, key, uf::current_address(ctx.task), DBX__S04401_F_TASTE_TO_PROGR) != netdb::S_OKAY)
      return false;
  }
  // Creating and connecting pieces moved the current record, so the key must be made current again
  // before its two fields are written.
  return ctx.task->make_current(key) == netdb::S_OKAY &&
         recstore__logged_write_field(ctx.conn, DBX__A04401_PROG_LAENGE, &length) == netdb::S_OKAY &&
         recstore__logged_write_field(ctx.conn, DBX__A04401_PROG_TYP, &type) == netdb::S_OKAY;
}

// --- 18: moving a terminal -----------------------------------------------------------------------

// The sets of a terminal whose members carry its position, in the order they are rewritten and
// listed after the keys and function keys.
constexpr int kTerminalDependents[] = {DBX__S04002_ENDG_TO_UNTERTYP, DBX__S04007_EG_TO_MSG, DBX__S04013_EG_TO_NOTE,
                                       DBX__S04011_EG_TO_ANRUF_EINTRAG, DBX__S04010_EG_TO_VERB_EINTRAG};

// Gives the label set of a key or function key. Other types give 0, which is no set, so callers
// should pass only these two.
int labels_set(int type) {
  return type == DBX__R04101_TASTE ? DBX__S04101_TASTE_TO_BESCHR
         : type == DBX__R04401_F_TASTE ? DBX__S04402_F_TASTE_TO_BESCHR
                                       : 0;
}

// Carries one type 2 or type 3 request: the rewrite methods change records and list only some of
// them, the list methods only read. Both append behind `at` and count in `listed`; the caller
// writes the head from these fields at the end. Status 3 means too little room, 4 a key field that
// does not suit the request, 5 a failed write.
struct TerminalMove {
  Context& ctx;
  Output& out;
  // The smaller of the caller's capacity and the output room, counted from the start of the output
  // with the list head included.
  size_t cap;
  uint8_t rahmennr, einbauplatz;
  // Offset of the next free byte. It starts behind the list head and becomes the output length, so
  // it must grow by exactly what was written.
  size_t at = UF_LIST_HEAD;
  uint16_t listed = 0;
  uint32_t status = 0;

  // Writes the new frame and slot into the record at `address`; its type, image before the
  // write and position (the new one once written) in `before`. Library status.
  int rewrite(Address address, Current* before) {
    Task* t = ctx.task;
    int s = t->make_current(address);
    if (s != netdb::S_OKAY) return s;
    if (!read_current_record(t, before)) return netdb::S_INVADDR;
    const PositionLayout* p = layout_of(before->type);
    if (!p) return netdb::S_OKAY;  // a subtype without a position (not the analog one)
    // The change is made in a copy, so `before` keeps the old image while only its position moves
    // on to the new values.
    uint8_t image[sizeof before->image];
    std::memcpy(image, before->image, sizeof image);
    image[p->r] = rahmennr;
    image[p->e] = einbauplatz;
    // Only frame and slot differ from what was read; port and remaining position bytes are written
    // back unchanged. If this fails, `before` keeps the old position, which is then the one
    // list_failed reports.
    s = recstore__logged_write_record(ctx.conn, image);
    if (s == netdb::S_OKAY) {
      // Listed from now on under the position it has now.
      before->position[0] = rahmennr;
      before->position[1] = einbauplatz;
    }
    return s;
  }

  // Type 2 list: a group head {type, count} followed by positions; returns the head's offset.
  size_t group(int type) {
    size_t head = at;
    out.u32(head, uint32_t(type));
    out.u16(head + 4, 0);
    // The head takes 8 bytes, with the count at offset 4. It starts at 0, and group_entry raises
    // it for each position added.
    at += 8;
    return head;
  }
  // Appends at the running offset, so entries can only go to the group opened last. It tests no
  // room itself: its callers reserve the bytes beforehand, and the count is read back directly
  // from the output.
  void group_entry(size_t head, const uint8_t* position, size_t n) {
    out.put(at, position, n);
    at += n;
    out.u16(head + 4, uint16_t(uf::u16_at(out.at(head), 4) + 1));
    ++listed;
  }
  // Lists the record of `c` alone in a group of its own (a failing write).
  void list_failed(const Current& c) {
    // 12 or 13 bytes for a record with a position: the group head and 4 or 5 position bytes.
    // rewrite_terminal sets this much aside in advance.
    size_t need = 8 + c.position_length;
    if (at + need > cap) return;
    size_t head = group(c.type);
    group_entry(head, c.position, c.position_length);
    status = 5;
  }

  // Type 2: rewrites every member of `owner` in `set`; false after listing the first that fails.
  bool rewrite_members(Address owner, int set) {
    // The addresses are collected before the first write, so the changes of current record inside
    // rewrite cannot disturb the walk. Members behind a failing one stay untouched.
    for (Address a : uf::members(ctx.task, owner, set)) {
      Current c;
      if (rewrite(a, &c) != netdb::S_OKAY) {
        list_failed(c);
        return false;
      }
    }
    return true;
  }

  // Type 2 for a key or function key: its labels.
  void rewrite_labels(Address key, int type) { rewrite_members(key, labels_set(type)); }

  // Type 2 for a terminal: keys, function keys and every dependent record.
  void rewrite_terminal(Address terminal) {
    Task* t = ctx.task;
    // Both lists are needed in full before the first write, because the room test below depends on
    // their sizes.
    std::vector<Address> keys = uf::members(t, terminal, DBX__S04001_ENDG_TO_TASTE);
    std::vector<Address> fkeys = uf::members(t, terminal, DBX__S04012_ENDG_TO_F_TASTE);
    // The worst case, in which every key has labels and is listed. Three keys and two function
    // keys need 8 + 15 + 8 + 10 = 41 bytes.
    size_t need = 8 + 5 * keys.size() + 8 + 5 * fkeys.size();
    // The 21 bytes are the list head (8) and one group for a failing record (8 + 5), so the 41
    // bytes above ask for a capacity of 62. Testing cap < 21 first keeps the subtraction from
    // wrapping. Too little room ends here, before any key or dependent record is rewritten.
    if (cap < 21 || cap - 21 < need) {
      status = 3;
      return;
    }
    for (auto [list, type] : {std::pair{&keys, DBX__R04101_TASTE}, std::pair{&fkeys, DBX__R04401_F_TASTE}}) {
      // Both groups get a head even when they stay empty, keys first and function keys second.
      size_t head = group(type);
      for (Address a : *list) {
        Current c;
        if (rewrite(a, &c) != netdb::S_OKAY) {
          list_failed(c);
          return;
        }
        // Every key is rewritten, but only those with at least one label are listed. Their labels
        // are not touched here; a type 2 request with the listed position, which is already the
        // new one, rewrites them through rewrite_labels.
        if (uf::first_member_of(t, a, labels_set(type)) == netdb::S_OKAY) group_entry(head, c.position, 5);
      }
    }
    // Runs after both key groups are complete, as a failure opens a new group at the end of the
    // output. The first failure stops the remaining sets.
    for (int set : kTerminalDependents)
      if (!rewrite_members(terminal, set)) return;
  }

  // Type 3: one entry {type, 4 zero bytes, position}; false when it does not fit.
  bool list(const Current& c) {
    // A record without a position is passed over without being an error, so the walk over the set
    // goes on.
    if (c.position_length == 0) return true;
    size_t need = 8 + c.position_length;
    // Entries are written whole or not at all. The ones listed before stay in the output, and
    // status 3 marks the list as cut short.
    if (cap < UF_LIST_HEAD || at + need > cap) {
      status = 3;
      return false;
    }
    out.u32(at, uint32_t(c.type));
    out.u32(at + 4, 0);
    out.put(at + 8, c.position, c.position_length);
    at += need;
    ++listed;
    return true;
  }
  bool list_address(Address a, Current* c) {
    return ctx.task->make_current(a) == netdb::S_OKAY && read_current_record(ctx.task, c) && list(*c);
  }
  // Type 3: lists every member of `owner` in `set`; false when one does not fit.
  bool list_members(Address owner, int set) {
    // Works on collected addresses, since list_address moves the current record for every member.
    for (Address a : uf::members(ctx.task, owner, set)) {
      Current c;
      if (!list_address(a, &c)) return false;
    }
    return true;
  }

  // Type 3 for a terminal: the terminal when asked, its keys and function keys each with their
  // labels, then the dependents.
  bool list_terminal(Address terminal, bool with_terminal) {
    Task* t = ctx.task;
    Current c;
    if (with_terminal && !list_address(terminal, &c)) return false;
    for (int set : {DBX__S04001_ENDG_TO_TASTE, DBX__S04012_ENDG_TO_F_TASTE}) {
      for (Address key : uf::members(t, terminal, set)) {
        Current k;
        // The labels follow directly behind their own key, so the order is key, its labels, next
        // key, its labels. The set comes from the type just read from the key's record.
        if (!list_address(key, &k) || !list_members(key, labels_set(k.type))) return false;
      }
    }
    for (int set : kTerminalDependents)
      if (!list_members(terminal, set)) return false;
    return true;
  }
};

}  // namespace

// Types 0 to 3 make one pass, 4 to 7 two, 10 tries a group and then its routes, and 8 and 9 occupy
// or release a line. The output length is UF1_SIZE whatever the status, once the context is open.
void recstore__uf_select_line(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                              size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  // The room test comes first: with too little room nothing is written and the length stays 0, as
  // the Output constructor left it.
  if (!out.fits(0, UF1_SIZE) || !uf::open_call(client, &ctx, out, UF1_SIZE)) return;  // records are read in place
  Input in(arguments, argument_size);
  LineSearch search{ctx.task, out};
  uint32_t type = in.u32(0);
  uint8_t group = in.u8(4), route = in.u8(5);
  uint32_t status = kBadType;
  switch (type) {
    case 0: case 1: status = search.in_group(group, int(type)); break;
    case 4: case 5:
      // Type 4 searches the group with rule 0 for a free line and only then with rule 4, which
      // also takes an occupied one. Type 5 does the same with rules 1 and 5.
      status = search.in_group(group, int(type) - 4);
      if (status == kNoUsableLine) status = search.in_group(group, int(type));
      break;
    case 2: case 3: status = search.from_route(route, int(type)); break;
    case 6: case 7:
      // Each pass follows the whole chain of routes. For type 6 a free line on a later route (rule
      // 2) therefore wins over an occupied one on the first route (rule 6).
      status = search.from_route(route, int(type) - 4);
      if (status == kNoUsableLine) status = search.from_route(route, int(type));
      break;
    case 10: {
      status = search.in_group(group, 10);
      // Apart from an unknown group, every miss or error of the group search leads on to the
      // routes. If the group has no route or a step to it fails, the status of the group search
      // stands.
      if (status != kLineFound && status != kNoTrunkGroup) {
        Task* t = ctx.task;
        uint8_t first_route = 0;
        if (t->key_find(DBX__A07001_BUENDEL_NR, &group) == netdb::S_OKAY &&
            uf::first_member_of(t, uf::current_address(t), DBX__S07007_BUENDEL_TO_LW) == netdb::S_OKAY &&
            t->read_field(DBX__A07101_LW_NR, &first_route) == netdb::S_OKAY)
          status = search.from_route(first_route, 10);
      }
      break;
    }
    case 8: case 9: {
      uint8_t position[DBX__C02401_REAC_LENGTH];
      in.copy(6, position, sizeof position);
      // Type 8 occupies and type 9 releases. The position comes from the request at offset 6,
      // filled with zeros if the request is shorter.
      status = search.occupy(position, type == 8, ctx.conn);
      break;
    }
    default: break;
  }
  out.u32(UF1_STATUS, status);
}

// Stores (type 0), returns (1) or deletes (2) the program kept as pieces under a function key. The
// key is looked up before the type is checked, so an unknown position answers 3 even with an
// invalid type.
void recstore__uf_key_program(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                              size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_LIST_HEAD)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint32_t type = in.u32(0);
  uint8_t position[DBX__C04401_REACT_LENGTH];
  in.copy(4, position, sizeof position);

  auto status = [&](uint32_t s) { out.u32(0, s); };
  int s = t->key_find(DBX__C04401_REACT, position);
  if (s != netdb::S_OKAY) return status(3);
  Address key = uf::current_address(t);
  if (t->set_owner_from_current(DBX__S04401_F_TASTE_TO_PROGR) != netdb::S_OKAY) return status(4);

  if (type == 0) {
    uint8_t length = in.u8(10);
    // The length is echoed in the head before it is checked, so the caller sees it in a refusal
    // too.
    out.u16(4, in.u16(10));
    // Input gives zeros beyond its end, so without this test a short request would be stored as a
    // program padded with zeros. A length of 45 needs a request of at least 61 bytes.
    if (!in.holds(16, length)) return status(UF12_TYPE_OR_INPUT);
    uf::Transaction tx(ctx);
    // The chain stops at the first failing step, and the return then aborts through the destructor
    // of `tx`, which leaves the old program in place.
    if (!tx.begin() || !store_program(ctx, key, in, length, in.u8(9)) || !tx.commit()) return status(UF12_ROLLED_BACK);
    return status(0);
  }
  if (type == 2) {
    // Deleting sets the stored length to 0 along with removing the pieces, as reading goes by that
    // length. The program type of the key is left unchanged.
    uf::Transaction tx(ctx);
    uint8_t zero = 0;
    if (!tx.begin() || !uf::delete_members(ctx, key, DBX__S04401_F_TASTE_TO_PROGR) ||
        t->make_current(key) != netdb::S_OKAY ||
        recstore__logged_write_field(ctx.conn, DBX__A04401_PROG_LAENGE, &zero) != netdb::S_OKAY || !tx.commit())
      return status(UF12_ROLLED_BACK);
    return status(0);
  }
  if (type != 1) return status(UF12_TYPE_OR_INPUT);

  uint8_t length = 0;
  if (t->read_field(DBX__A04401_PROG_LAENGE, &length) != netdb::S_OKAY) return status(4);
  size_t cap = uf::capacity(in.u16(12), out);
  // A capacity no larger than the head leaves no room for data; the test keeps the subtraction
  // from wrapping.
  size_t room = cap > UF_LIST_HEAD ? cap - UF_LIST_HEAD : 0;
  size_t delivered = 0;
  uint32_t result = 2;  // the pieces end before the length is reached
  for (s = uf::first_member_of(t, key, DBX__S04401_F_TASTE_TO_PROGR); s == netdb::S_OKAY && delivered < length;
       s = t->next_member(DBX__S04401_F_TASTE_TO_PROGR)) {
    uint8_t piece[DBX__R04301_PROGRAMMIERUNG_SIZE];
    if (uf::read_current(t, piece, sizeof piece) != netdb::S_OKAY) break;
    // The smallest of a full piece, what the program still lacks and what still fits. With length
    // 45 and capacity 38 the room is 30: the pieces give 20 and then 10 bytes, and the answer is
    // result 1 with 30 delivered and 15 left.
    size_t n = std::min({kPiece, size_t(length) - delivered, room - delivered});
    out.put(UF_LIST_HEAD + delivered, piece + DBX__A04301_PROGRAMMIERUNG_OFFSET, n);
    delivered += n;
    if (delivered == room && delivered < length) break;
  }
  // Tested before the room, so a program that fills the room exactly counts as complete. A program
  // of length 0 also ends here with result 0.
  if (delivered == length)
    result = 0;
  else if (delivered == room)
    result = 1;
  out.u16(4, uint16_t(delivered));
  out.u16(6, uint16_t(length - delivered));
  out.length(UF_LIST_HEAD + delivered);
  status(result);
}

// Deletes one connection configuration, first taking it out of each owner set it belongs to, all
// in one transaction. Status 1 means no such record, 2 a type other than 2.
void recstore__uf_delete_connection_config(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                           uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, 4)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  // The key value: quell_id, lm_verb_art, rueckruf_variante, then the key's padding.
  uint8_t key[DBX__C08001_TLN_VERB_CFG_LENGTH] = {};
  in.copy(4, key, 6);
  if (t->key_find(DBX__C08001_TLN_VERB_CFG, key) != netdb::S_OKAY) return out.u32(0, 1);
  if (in.u32(0) != 2) return out.u32(0, 2);
  Address record = uf::current_address(t);

  static constexpr int kOwnerSets[] = {DBX__S04110_TASTE_TO_TVC,         DBX__S04014_EG_TO_TVC,
                                       DBX__S06008_SAS_TO_TVC,           DBX__S09201_RNR_QUELL_TO_TVC,
                                       DBX__S09202_RNR_ZIEL_TO_TVC,      DBX__S09301_EXTZIELQUELL_TO_TVC,
                                       DBX__S09304_EXTZIEL_ZIEL_TO_TVC};
  uf::Transaction tx(ctx);
  bool done = tx.begin();
  for (int set : kOwnerSets) {
    if (!done) break;
    // Made current again for each set, since is_member and set_member_from_current work on the
    // current record. Sets the record is not in are passed over.
    if (t->make_current(record) != netdb::S_OKAY) done = false;
    else if (t->is_member(set) == netdb::S_OKAY)
      done = t->set_member_from_current(set) == netdb::S_OKAY &&
             recstore__logged_disconnect(ctx.conn, set) == netdb::S_OKAY;
  }
  // The commit stands last in the chain, so any earlier failure skips it and the destructor of
  // `tx` aborts the disconnects already made.
  done = done && t->make_current(record) == netdb::S_OKAY &&
         recstore__logged_delete_plain(ctx.conn) == netdb::S_OKAY && tx.commit();
  out.u32(0, done ? 0u : uint32_t(UF13_ROLLED_BACK));
}

// Lists the numbers of the key's own route, then those of its trunk group, then those of the
// group's other routes. A key may lack route or group; that part is then left out. Status 1 means
// that no number of a wanted kind was read, 2 no such key, 3 a wrong type.
void recstore__uf_numbers_of_key_route(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                       uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_LIST_HEAD)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t position[DBX__C04101_REACT_LENGTH];
  in.copy(4, position, sizeof position);
  if (t->key_find(DBX__C04101_REACT, position) != netdb::S_OKAY) return out.u32(0, 2);
  if (in.u32(0) != 1) return out.u32(0, 3);
  Address key = uf::current_address(t);
  size_t cap = uf::capacity(in.u16(10), out);

  uf::EntryList list(out, UF14_ENTRY, cap);
  auto add_numbers = [&](Address owner, int set) {
    for (Address number : uf::members(t, owner, set)) {
      uint8_t image[RECSTORE_UF_RNR];
      if (uf::read_at(t, number, image, sizeof image) != netdb::S_OKAY) continue;
      uint8_t kind = image[DBX__A09201_RNR_TYP_OFFSET];
      if (kind != 4 && kind != 5) continue;
      // Goes on instead of stopping, so that the head tells how many more entries there are. All
      // entries have one size, so after the first that does not fit none of the later ones does.
      if (!list.fits()) continue;
      size_t e = list.next();
      out.u8(e, image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
      out.put(e + 1, image + DBX__A09201_RNR_OFFSET, DBX__A09201_RNR_LENGTH);
      list.add();
    }
  };
  // 0 stands for a key without a route, and then none of the group's routes is skipped below.
  Address route = 0;
  if (uf::owner_of(t, key, DBX__S07103_LW_TO_TASTE) == netdb::S_OKAY) {
    route = uf::current_address(t);
    add_numbers(route, DBX__S07106_LW_TO_RNR);
  }
  if (uf::owner_of(t, key, DBX__S07002_BUENDEL_TO_TASTE) == netdb::S_OKAY) {
    Address group = uf::current_address(t);
    add_numbers(group, DBX__S07006_BUENDEL_TO_RNR);
    // The key's own route is usually among the group's routes; leaving it out keeps its numbers
    // from being listed twice.
    for (Address r : uf::members(t, group, DBX__S07007_BUENDEL_TO_LW))
      if (r != route) add_numbers(r, DBX__S07106_LW_TO_RNR);
  }
  list.close(list.delivered || list.not_fitting ? 0 : 1);
}

// Lists keys that share the call reference and number of the given key K. Type 1 takes all of
// them, type 2 those whose VT_BEL_ZUST equals request byte 9, type 3 those whose BT_ZUSTAND equals
// byte 10. An empty list still answers status 0.
void recstore__uf_keys_with_call_ref(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                     uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_LIST_HEAD)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t position[DBX__C04101_REACT_LENGTH];
  in.copy(4, position, sizeof position);
  if (t->key_find(DBX__C04101_REACT, position) != netdb::S_OKAY) return out.u32(0, 1);
  uint32_t type = in.u32(0);
  if (type < 1 || type > 3) return out.u32(0, 2);
  Current k;
  if (!read_current_record(t, &k)) return out.u32(0, 1);
  size_t cap = uf::capacity(in.u16(12), out);

  // The call-reference key of K: ruf_ref, endg_rnr, par_eg_index.
  uint8_t ref[DBX__C04101_ENDG_RUF_REF_LENGTH] = {};
  std::memcpy(ref, k.image + DBX__A04101_RUF_REF_OFFSET, 2);
  std::memcpy(ref + 2, k.image + DBX__A04101_ENDG_RNR_OFFSET, DBX__A04101_ENDG_RNR_LENGTH);
  ref[7] = k.image[DBX__A04101_PAR_EG_INDEX_OFFSET];
  uf::EntryList list(out, UF15_ENTRY, cap);
  if (t->key_find(DBX__C04101_ENDG_RUF_REF, ref) == netdb::S_OKAY) {
    // Steps on before reading, so the entry key_find stopped at is not listed; only entries behind
    // it in key order are.
    while (t->key_next(DBX__C04101_ENDG_RUF_REF) == netdb::S_OKAY) {
      uint8_t next[sizeof ref];
      // Equal keys lie next to each other, so the first different one ends the walk. Comparing 7
      // bytes leaves out the par_eg_index at byte 7, which may differ between the keys listed.
      if (t->key_read(DBX__C04101_ENDG_RUF_REF, next) != netdb::S_OKAY || std::memcmp(next, ref, 7) != 0) break;
      Current c;
      if (!read_current_record(t, &c)) break;
      // The filters run before fits(), so keys that were not asked for do not count as not
      // fitting.
      if (type == 2 && c.image[DBX__A04101_VT_BEL_ZUST_OFFSET] != in.u8(9)) continue;
      if (type == 3 && c.image[DBX__A04101_BT_ZUSTAND_OFFSET] != in.u8(10)) continue;
      if (!list.fits()) continue;
      out.put(list.next(), c.position, UF15_ENTRY);
      list.add();
    }
  }
  list.close(0);
}

// Follows the links from terminal to terminal, beginning with the given one, which is listed too.
// Type 1 takes every terminal, type 2 those whose BT_ZUSTAND equals request byte 8. With ids 10,
// 20 and 30 linked in a ring, the walk ends when 30 links back to 10.
void recstore__uf_parallel_terminals(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                     uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_LIST_HEAD)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t position[DBX__C04001_REAC_LENGTH];
  in.copy(4, position, sizeof position);
  if (t->key_find(DBX__C04001_REAC, position) != netdb::S_OKAY) return out.u32(0, 1);
  uint32_t type = in.u32(0);
  if (type != 1 && type != 2) return out.u32(0, 3);
  size_t cap = uf::capacity(in.u16(10), out);

  uint32_t status = 0;
  uf::EntryList list(out, UF16_ENTRY, cap);
  Current c;
  if (!read_current_record(t, &c)) return out.u32(0, 1);
  uint32_t first_id = uf::u32_at(c.image, DBX__A04001_ID_OFFSET);
  for (;;) {
    const uint8_t* img = c.image;
    if (type == 1 || img[DBX__A04001_BT_ZUSTAND_OFFSET] == in.u8(8)) {
      if (!list.fits()) {
        // fits() has already counted this entry, so the walk stops at the eleventh that does not
        // fit, and the count in the head can be lower than the real number.
        if (list.not_fitting > 10) break;
      } else {
        size_t e = list.next();
        out.put(e, c.position, 4);
        out.u8(e + 4, img[DBX__A04001_TYP_OFFSET]);
        out.u8(e + 5, img[DBX__A04001_BT_ZUSTAND_OFFSET]);
        out.u16(e + 6, uf::u16_at(img, DBX__A04001_BELEGT_REF_OFFSET));
        out.u32(e + 8, uf::u32_at(img, DBX__A04001_ID_OFFSET));
        out.u32(e + 12, uf::u32_at(img, DBX__A04001_PARALLEL_EG_ID_OFFSET));
        list.add();
      }
    }
    uint32_t link = uf::u32_at(img, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (link == 0 || link == first_id) break;
    // Overwrites `c`, so everything needed from the old image has been used by now. A link to a
    // terminal that cannot be read ends the walk with status 2, and the entries found so far are
    // still delivered.
    if (t->key_find(DBX__A04001_ID, &link) != netdb::S_OKAY || !read_current_record(t, &c)) {
      status = 2;
      break;
    }
  }
  list.close(status);
}

// Moves up to a given number of keys from a trunk group to a route (type 1), from a route to a
// group (2) or between routes (3); type 4 only lists the keys of one group and one route. Status 4
// names an unknown group, 5 an unknown route.
void recstore__uf_move_keys(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                            size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, 4)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint32_t type = in.u32(0);
  uint8_t source_id[4], target_id[4];
  in.copy(4, source_id, 4);
  in.copy(8, target_id, 4);

  if (type == 4) {
    size_t cap = uf::capacity(in.u16(12), out);
    if (cap < 14) return out.u32(0, 6);
    out.zero(0, 14);
    // An unknown group or route is no error for type 4: its flag and counts stay 0 and the other
    // side is still listed.
    Address group = 0, route = 0;
    if (t->key_find(DBX__A07001_ID, source_id) == netdb::S_OKAY) group = uf::current_address(t);
    if (t->key_find(DBX__A07101_ID, target_id) == netdb::S_OKAY) route = uf::current_address(t);
    std::vector<Address> group_keys, route_keys;
    if (group) group_keys = uf::members(t, group, DBX__S07002_BUENDEL_TO_TASTE);
    if (route) route_keys = uf::members(t, route, DBX__S07103_LW_TO_TASTE);
    out.u8(4, group ? 1 : 0);
    out.u8(5, route ? 1 : 0);
    // These are the full counts; the numbers actually listed follow at offsets 10 and 12 and are
    // lower when the room runs out or a key cannot be read.
    out.u16(6, uint16_t(group_keys.size()));
    out.u16(8, uint16_t(route_keys.size()));
    size_t at = 14;
    uint16_t counts[2] = {0, 0};
    int which = 0;
    for (auto* list : {&group_keys, &route_keys}) {
      for (Address a : *list) {
        Current c;
        // Five bytes per key behind the 14-byte head: a capacity of 30 holds three, ending at 29.
        // When the group's keys fill the room, the route's loop stops at once too.
        if (at + 5 > cap) break;
        if (t->make_current(a) != netdb::S_OKAY || !read_current_record(t, &c)) continue;
        out.put(at, c.position, 5);
        at += 5;
        ++counts[which];
      }
      ++which;
    }
    out.u16(10, counts[0]);
    out.u16(12, counts[1]);
    out.length(at);
    return;
  }
  if (type < 1 || type > 3) return out.u32(0, 6);

  bool source_is_group = type == 1, target_is_group = type == 2;
  int source_set = source_is_group ? DBX__S07002_BUENDEL_TO_TASTE : DBX__S07103_LW_TO_TASTE;
  int target_set = target_is_group ? DBX__S07002_BUENDEL_TO_TASTE : DBX__S07103_LW_TO_TASTE;
  auto find_owner_by_id = [&](bool group, const uint8_t* id, Address* a) {
    if (t->key_find(group ? DBX__A07001_ID : DBX__A07101_ID, id) != netdb::S_OKAY) return false;
    *a = uf::current_address(t);
    return true;
  };
  Address source = 0, target = 0;
  if (!find_owner_by_id(source_is_group, source_id, &source)) return out.u32(0, source_is_group ? 4 : 5);
  if (!find_owner_by_id(target_is_group, target_id, &target)) return out.u32(0, target_is_group ? 4 : 5);
  // Source and target are the same route, so there is nothing to move, and the answer is 0 before
  // any key is touched.
  if (type == 3 && source == target) return out.u32(0, 0);

  long keys = 0;
  if (t->make_current(source) != netdb::S_OKAY || t->set_owner_from_current(source_set) != netdb::S_OKAY ||
      t->member_count(source_set, &keys) != netdb::S_OKAY)
    return out.u32(0, UF17_ROLLED_BACK);
  // Never more than the source holds: a request for 10 out of 4 keys moves 4. A request for 0 or
  // an empty source answers 1.
  long k = std::min<long>(long(in.u32(12)), keys);
  if (k <= 0) return out.u32(0, 1);

  // Every move takes the source's first key anew; a key that already belongs to another owner in
  // the target set leaves it first. All moves are one transaction: a failing step moves nothing.
  uf::Transaction tx(ctx);
  if (!tx.begin()) return out.u32(0, UF17_ROLLED_BACK);
  bool set_ended = false;
  for (long i = 0; i < k; ++i) {
    // The disconnect below removes the first member, so asking for the first one again yields the
    // next key. It also makes that key the set's current member, which the disconnect then acts
    // on.
    int s = uf::first_member_of(t, source, source_set);
    if (s == netdb::S_EOS) {
      set_ended = true;
      break;
    }
    Address key = uf::current_address(t);
    if (s != netdb::S_OKAY || recstore__logged_disconnect(ctx.conn, source_set) != netdb::S_OKAY)
      return out.u32(0, UF17_ROLLED_BACK);
    s = uf::connect_to(ctx, target, key, target_set);
    // The key already has an owner in the target set, for instance a key that moves from a group
    // to a route but had another route before. It leaves that owner, and the connect is tried once
    // more.
    if (s == netdb::S_ISMEMBER) {
      if (t->make_current(key) != netdb::S_OKAY || t->set_member_from_current(target_set) != netdb::S_OKAY ||
          recstore__logged_disconnect(ctx.conn, target_set) != netdb::S_OKAY)
        return out.u32(0, UF17_ROLLED_BACK);
      s = uf::connect_to(ctx, target, key, target_set);
    }
    if (s != netdb::S_OKAY) return out.u32(0, UF17_ROLLED_BACK);
  }
  // Looked up before the commit, but after all moves. Moving 2 of 4 keys leaves some and answers
  // 3; moving all 4 answers 2.
  long left = 0;
  if (uf::first_member_of(t, source, source_set) == netdb::S_OKAY) left = 1;
  if (!tx.commit()) return out.u32(0, UF17_ROLLED_BACK);
  out.u32(0, left && !set_ended ? 3 : 2);
}

// Type 1 moves the terminal itself to a new port and goes on as type 2, which rewrites dependent
// records; type 3 only lists them. The key is looked up before the type is checked.
void recstore__uf_move_terminal(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                                size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, UF_LIST_HEAD)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint32_t type = in.u32(0);
  int field = int(in.u32(4));
  // Only these four keys are accepted, and their length decides how many request bytes are copied;
  // any other field answers 4 before the lookup.
  size_t key_length = field == DBX__C04001_REAC   ? DBX__C04001_REAC_LENGTH
                      : field == DBX__C04101_REACT ? DBX__C04101_REACT_LENGTH
                      : field == DBX__C04401_REACT ? DBX__C04401_REACT_LENGTH
                      : field == DBX__C01301_REA   ? DBX__C01301_REA_LENGTH
                                                   : 0;
  if (key_length == 0) return out.u32(0, 4);
  uint8_t key[5] = {};
  in.copy(8, key, key_length);
  int s = t->key_find(field, key);
  if (s != netdb::S_OKAY) return out.u32(0, s == netdb::S_NOTFOUND ? 1 : 4);
  if (type < 1 || type > 3) return out.u32(0, 6);
  Address found = uf::current_address(t);
  TerminalMove move{ctx, out, uf::capacity(in.u16(16), out), in.u8(13), in.u8(14)};

  if (type == 1) {
    if (field != DBX__C04001_REAC) return out.u32(0, 4);
    uint8_t anschlussnr = 0;
    t->read_field(DBX__A04001_ANSCHLUSSNR, &anschlussnr);
    // Looks for the port with the same number at the new frame and slot. It must exist before the
    // first write, so a missing port answers 2 with nothing changed.
    uint8_t port_key[DBX__C01301_REA_LENGTH] = {move.rahmennr, move.einbauplatz, anschlussnr};
    if (t->key_find(DBX__C01301_REA, port_key) != netdb::S_OKAY) return out.u32(0, 2);
    Address port = uf::current_address(t);
    Current before;
    if (move.rewrite(found, &before) != netdb::S_OKAY) return out.u32(0, 5);
    if (t->make_current(found) != netdb::S_OKAY) return out.u32(0, 5);
    // The terminal has to leave its old port first, if it has one, before it can be connected
    // under the new port in the same set.
    if (t->is_member(DBX__S01301_ANSCHL_TO_ENDG) == netdb::S_OKAY &&
        (t->set_member_from_current(DBX__S01301_ANSCHL_TO_ENDG) != netdb::S_OKAY ||
         recstore__logged_disconnect(ctx.conn, DBX__S01301_ANSCHL_TO_ENDG) != netdb::S_OKAY))
      return out.u32(0, 5);
    if (uf::connect_to(ctx, port, found, DBX__S01301_ANSCHL_TO_ENDG) != netdb::S_OKAY) return out.u32(0, 5);
    // The dependents are reached through the terminal's address and sets, not its position, so
    // they are still found after the terminal has been rewritten.
    type = 2;
  }
  if (type == 2) {
    if (field == DBX__C04101_REACT || field == DBX__C04401_REACT)
      move.rewrite_labels(found, field == DBX__C04101_REACT ? DBX__R04101_TASTE : DBX__R04401_F_TASTE);
    else if (field == DBX__C04001_REAC)
      move.rewrite_terminal(found);
    else
      move.status = 4;
  } else {
    // Asked by terminal, the list leaves the terminal itself out; asked by port, it contains each
    // terminal at that port, followed by its own records.
    if (field == DBX__C04001_REAC) {
      move.list_terminal(found, false);
    } else if (field == DBX__C01301_REA) {
      for (Address terminal : uf::members(t, found, DBX__S01301_ANSCHL_TO_ENDG))
        if (!move.list_terminal(terminal, true)) break;
    } else {
      move.status = 4;
    }
  }
  // The head is written last for every outcome, so a request that stopped early still reports the
  // entries already in the output.
  out.u32(0, move.status);
  out.u16(4, move.listed);
  out.length(move.at);
}
