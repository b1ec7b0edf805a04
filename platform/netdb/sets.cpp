// Currency and sets: the current record, owner and member, connecting, disconnecting and walking
// a set's members.
#include "store.h"

namespace netdb {

// --- Currency --------------------------------------------------------------------------------

int Task::current_address(Address* address) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!address) return S_BADARG;
  // Address 0 stands for "none" here and in the set currencies, so a caller gets S_NOCR and its
  // output stays untouched.
  if (!m.current) return S_NOCR;
  *address = m.current;
  return S_OKAY;
}

// The type comes from the address alone, without a read: the bits above kTypeShift are the record
// index. Address 0x03000001 gives index 3 and so type 10003.
int Task::current_type(int* record_type) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!record_type) return S_BADARG;
  if (!m.current) return S_NOCR;
  *record_type = kRecordBase + Impl::type_of(m.current);
  return S_OKAY;
}

// Set currencies stay as they are; moving the current record does not move the owner or member of
// a set.
int Task::make_current(Address address) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.live(address)) return st;
  m.current = address;
  return S_OKAY;
}

int Task::current_owner(int set, Address* address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!address) return S_BADARG;
  if (!m.set_cur[s].owner) return S_NOCO;
  *address = m.set_cur[s].owner;
  return S_OKAY;
}

int Task::set_current_owner(int set, Address address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (int st = m.live(address)) return st;
  return m.make_owner(s, address);
}

int Task::current_member(int set, Address* address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!address) return S_BADARG;
  if (!m.set_cur[s].member) return S_NOCM;
  *address = m.set_cur[s].member;
  return S_OKAY;
}

// Accepts a record of a member type even when it is not connected. The set's owner then stays as
// it was, so owner and member need not belong together afterwards; walk checks for that.
int Task::set_current_member(int set, Address address) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (int st = m.live(address)) return st;
  if (int st = m.is_member_type(s, Impl::type_of(address))) return st;
  Address owner = 0;
  Pos pos;
  int st = m.member_get(s, address, &owner, &pos);
  if (st == S_OKAY)
    m.set_cur[s].owner = owner;
  else if (st != S_NOTMEMBER)
    return st;
  m.set_cur[s].member = address;
  return S_OKAY;
}

// On S_NOTMEMBER and on errors the outputs keep their values, so callers must test the status
// before using them.
int Task::Impl::member_get(int s, Address member, Address* owner, Pos* pos) {
  Query q(stmt(MEM_GET));
  q.bind(1, s);
  q.bind(2, member);
  int rc = q.step();
  if (rc == SQLITE_DONE) return S_NOTMEMBER;
  if (rc != SQLITE_ROW) return sql_error(rc, "read membership");
  *owner = static_cast<Address>(q.integer(0));
  *pos = column_pos(q, 1);
  return S_OKAY;
}

int Task::Impl::owns_any(int s, Address owner) {
  Query q(stmt(MEM_ANY));
  q.bind(1, s);
  q.bind(2, owner);
  int rc = q.step();
  if (rc == SQLITE_ROW) return S_OKAY;
  return rc == SQLITE_DONE ? S_EOS : sql_error(rc, "read membership");
}

// Shared by the calls that set an owner. Naming another owner clears the member, which belonged to
// the old chain; naming the same owner again keeps it, so a walk in progress can go on.
int Task::Impl::make_owner(int s, Address a) {
  if (tab->sets[s].owner != type_of(a)) return S_NOTOWNTYPE;
  if (set_cur[s].owner != a) set_cur[s].member = 0;
  set_cur[s].owner = a;
  return S_OKAY;
}

int Task::Impl::walk(int s, Move move) {
  SetCurrency& sc = set_cur[s];
  if (!sc.owner) return S_NOCO;
  Cursor& c = set_cursor[s];
  // The running statement may be stepped again only if its next row is still the right one:
  // nothing written since, same direction, same owner, and the set's member still the row handed
  // out last. The test for 0 keeps a cleared member from matching the anchor of a cursor that has
  // handed out no row. An ended cursor answers S_EOS without a step, because SQLite would start a
  // finished statement over from its first row.
  if ((move == NEXT || move == PREV) && c.stmt && c.generation == generation && c.direction == move &&
      c.owner == sc.owner && c.anchor == sc.member && sc.member != 0)
    return c.ended ? S_EOS : member_step(s, c);
  Pos from;
  if (move == NEXT || move == PREV) {
    Address owner = 0;
    int st = sc.member ? member_get(s, sc.member, &owner, &from) : S_NOTMEMBER;
    if (st != S_OKAY && st != S_NOTMEMBER) return st;
    // Without a member, or with one from another owner's chain, there is no place to go on from:
    // NEXT becomes FIRST and PREV becomes LAST.
    if (st == S_NOTMEMBER || owner != sc.owner) move = move == NEXT ? FIRST : LAST;
  }
  // Indexed by Move, so the order must match that enum.
  static constexpr SqlId ids[] = {WALK_FIRST, WALK_LAST, WALK_NEXT, WALK_PREV};
  ensure_read();
  sqlite3_stmt* st = cursor_stmt(c, move, ids[move]);
  if (!st) return report(S_IOERROR, std::string("walk set: ") + sqlite3_errmsg(db));
  start(c, st);
  sqlite3_bind_int64(st, 1, s);
  sqlite3_bind_int64(st, 2, sc.owner);
  // Tests the move as adjusted above: the first and last statements have no third parameter.
  if (move == NEXT || move == PREV) {
    // The key is copied (SQLITE_TRANSIENT) because the statement stays in progress after this
    // function returns and `from` is gone.
    if (from.bytes)
      sqlite3_bind_blob(st, 3, from.key.data(), static_cast<int>(from.key.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_int64(st, 3, from.number);
  }
  // FIRST is recorded as NEXT and LAST as PREV, so that first_member followed by next_member steps
  // one statement instead of starting a second.
  c.direction = move == FIRST || move == NEXT ? NEXT : PREV;
  c.owner = sc.owner;
  c.generation = generation;
  return member_step(s, c);
}

int Task::Impl::member_step(int s, Cursor& c) {
  // The image of the last row may be borrowed from the statement, so it has to be given up before
  // the step.
  leave_row(c.stmt);
  int rc = sqlite3_step(c.stmt);
  if (rc == SQLITE_DONE) {
    // The member and the current record stay put at the end. With members A and B, a NEXT past B
    // gives S_EOS and a PREV after it finds A.
    c.ended = true;
    return S_EOS;
  }
  if (rc != SQLITE_ROW) {
    // The task's generation starts at 1, so 0 keeps the failed statement from being resumed; the
    // next move starts afresh.
    c.generation = 0;
    return sql_error(rc, "walk set");
  }
  const Address a = static_cast<Address>(sqlite3_column_int64(c.stmt, 0));
  borrow_image(a, c.stmt, 1);
  // These three agree after each row; walk compares the anchor with the member to notice that a
  // caller has moved the member in between.
  c.anchor = set_cur[s].member = current = a;
  return S_OKAY;
}

// Reads the chain in order, deletes it and inserts it again at kGap, 2*kGap and so on. The chain
// is incomplete in between, so the caller must hold a savepoint that undoes a failure. Positions
// are written as integers, which suits unsorted sets only.
int Task::Impl::renumber(int s, Address owner) {
  std::vector<Address> members;
  {
    Query q(stmt(MEM_ALL));
    q.bind(1, s);
    q.bind(2, owner);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) members.push_back(static_cast<Address>(q.integer(0)));
    if (rc != SQLITE_DONE) return sql_error(rc, "walk set");
  }
  {
    // The old rows go first, so that no new position can meet one still in use in the chain.
    Query q(stmt(MEM_DEL_OWNER));
    q.bind(1, s);
    q.bind(2, owner);
    if (int st = run(q, "renumber set")) return st;
  }
  for (size_t i = 0; i < members.size(); ++i) {
    Query q(stmt(MEM_INS));
    q.bind(1, s);
    q.bind(2, members[i]);
    q.bind(3, owner);
    q.bind(4, static_cast<int64_t>(i + 1) * kGap);
    if (int st = run(q, "renumber set")) return st;
  }
  return S_OKAY;
}

int Task::Impl::end_pos(int s, Address owner, bool last, int64_t* pos) {
  Query q(stmt(last ? MEM_LAST : MEM_FIRST));
  q.bind(1, s);
  q.bind(2, owner);
  q.limit(1);
  int rc = q.step();
  if (rc == SQLITE_DONE) return S_EOS;
  if (rc != SQLITE_ROW) return sql_error(rc, "walk set");
  *pos = q.integer(1);
  return S_OKAY;
}

// Order 'l' appends; 'n' inserts behind the set's current member if that is in this owner's chain;
// everything else, including 'n' without such a member, goes to the front. Nothing is written
// here.
int Task::Impl::free_pos(int s, Address owner, int64_t* pos) {
  const SetCurrency& sc = set_cur[s];
  char order = tab->sets[s].order;
  int64_t a = 0;
  bool after = false;
  if (order == 'n' && sc.member) {
    Address o = 0;
    Pos p;
    int st = member_get(s, sc.member, &o, &p);
    if (st != S_OKAY && st != S_NOTMEMBER) return st;
    if (st == S_OKAY && o == owner && !p.bytes) {
      a = p.number;
      after = true;
    }
  }
  if (order == 'l') {
    int st = end_pos(s, owner, true, &a);
    // An empty chain starts at 0, which leaves equal room on both sides.
    if (st == S_EOS) return *pos = 0, S_OKAY;
    if (st) return st;
    after = true;
  }
  if (!after) {  // new first member
    int64_t first = 0;
    int st = end_pos(s, owner, false, &first);
    if (st == S_EOS) return *pos = 0, S_OKAY;
    if (st) return st;
    // Checked before subtracting, as signed overflow is undefined. A first position of 0 puts the
    // new member at -4294967296.
    if (first < INT64_MIN + kGap) return S_EOS;
    *pos = first - kGap;
    return S_OKAY;
  }
  if (order == 'l') {
    if (a > INT64_MAX - kGap) return S_EOS;
    *pos = a + kGap;
    return S_OKAY;
  }
  Pos from{false, a, {}};
  Query q(stmt(MEM_NEXT));
  q.bind(1, s);
  q.bind(2, owner);
  bind_pos(q, 3, from);
  q.limit(1);
  int rc = q.step();
  // Nothing follows the current member, so this is an append with the full gap.
  if (rc == SQLITE_DONE) {
    if (a > INT64_MAX - kGap) return S_EOS;
    *pos = a + kGap;
    return S_OKAY;
  }
  if (rc != SQLITE_ROW) return sql_error(rc, "walk set");
  // Subtracted as unsigned, since two positions far apart on either side of 0 can differ by more
  // than an int64_t holds.
  uint64_t room = static_cast<uint64_t>(q.integer(1)) - static_cast<uint64_t>(a);
  // Neighbours at 5 and 6 give room 1, and no integer fits between them. At room 3 the new
  // position is a + 1; at the full gap of 2^32, half would be 2^31, so kStep limits it to a +
  // 1048576.
  if (room < 2) return S_EOS;
  *pos = a + static_cast<int64_t>(std::min<uint64_t>(kStep, room / 2));
  return S_OKAY;
}

// Connects the current record to the set's current owner. A record already in the set, under
// whichever owner, is refused with S_ISMEMBER.
int Task::Impl::connect(int s) {
  SetCurrency& sc = set_cur[s];
  if (!current) return S_NOCR;
  if (!sc.owner) return S_NOCO;
  int r = type_of(current);
  int me = tab->sets[s].member_entry[r];
  if (me < 0) return S_NOTMEMTYPE;
  Address owner = 0;
  Pos pos;
  int st = member_get(s, current, &owner, &pos);
  if (st == S_OKAY) return S_ISMEMBER;
  if (st != S_NOTMEMBER) return st;
  pos = Pos{};
  bool single = true;
  // Sorted sets take their position from the record's own fields, so they need its image but never
  // a renumbering.
  if (tab->sets[s].order == 'a' || tab->sets[s].order == 'd') {
    std::string image;
    if ((st = load(current, &image))) return st;
    pos.bytes = true;
    pos.key = sort_key(s, me, current, image);
  } else {
    // Asked before the write begins, because the answer decides whether one insert is enough or a
    // savepoint is needed around several statements.
    st = free_pos(s, sc.owner, &pos.number);
    if (st != S_OKAY && st != S_EOS) return st;
    single = st == S_OKAY;
  }
  if ((st = op_begin(single))) return st;
  if (!single) {  // no room left at the place: renumber the chain first
    st = renumber(s, sc.owner);
    // The positions have all changed, so the place is worked out again. S_EOS must not reach the
    // caller, who would take it for the end of a set.
    if (!st) st = free_pos(s, sc.owner, &pos.number);
    if (st == S_EOS) st = report(S_IOERROR, "set positions exhausted");
  }
  if (!st) {
    Query q(stmt(MEM_INS));
    q.bind(1, s);
    q.bind(2, current);
    q.bind(3, sc.owner);
    bind_pos(q, 4, pos);
    st = run(q, "connect");
    // The membership was looked up above, so a duplicate here is reported as a clash of positions.
    if (st == S_DUPLICATE) st = report(S_CORRUPT, "set positions collide");
  }
  // Runs on failure too, so that the operation begun above is closed with its status; the member
  // changes only once this has succeeded.
  st = op_end(st, single);
  if (st) return st;
  sc.member = current;
  return S_OKAY;
}

int Task::Impl::walk_set(int set, Move move) {
  int s;
  if (!db) return S_NOTOPEN;
  if (int st = set_of(set, &s)) return st;
  return walk(s, move);
}


// --- Sets ------------------------------------------------------------------------------------

int Task::set_owner_from_current(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.current) return S_NOCR;
  return m.make_owner(s, m.current);
}


int Task::Impl::current_as_member_of(int set, int* index) const {
  if (!db) return S_NOTOPEN;
  if (int st = set_of(set, index)) return st;
  if (!current) return S_NOCR;
  return is_member_type(*index, type_of(current));
}

int Task::first_member(int set) { return impl_->walk_set(set, FIRST); }
int Task::next_member(int set) { return impl_->walk_set(set, NEXT); }
int Task::last_member(int set) { return impl_->walk_set(set, LAST); }
int Task::prev_member(int set) { return impl_->walk_set(set, PREV); }

// Moves from a member to its owner and makes both the set's currency. A record that is not
// connected gives S_EOS here, not S_NOTMEMBER, and changes nothing.
int Task::find_owner(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  Pos pos;
  int st = m.member_get(s, m.current, &owner, &pos);
  if (st == S_NOTMEMBER) return S_EOS;
  if (st) return st;
  m.set_cur[s].owner = owner;
  // Must come before the next line, which replaces the current record.
  m.set_cur[s].member = m.current;
  m.current = owner;
  return S_OKAY;
}

// Has the same effect as find_owner, but fetches the owner's image in the same statement, so that
// a read that follows can use the kept image.
int Task::find_owner_to_read(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  {
    Query q(m.stmt(MEM_OWNER_IMAGE));
    q.bind(1, s);
    q.bind(2, m.current);
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return m.sql_error(rc, "read membership");
    if (rc == SQLITE_ROW) {
      owner = static_cast<Address>(q.integer(0));
      sqlite3_value* v = sqlite3_column_value(q.get(), 1);
      m.keep_image(owner, sqlite3_value_blob(v), sqlite3_value_bytes(v));
    }
  }
  // No owner with a record: a member without one, or an owner whose record is missing.
  if (!owner) return find_owner(set);
  m.set_cur[s].owner = owner;
  m.set_cur[s].member = m.current;
  m.current = owner;
  return S_OKAY;
}

int Task::owner_to_current(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.set_cur[s].owner) return S_NOCO;
  m.current = m.set_cur[s].owner;
  return S_OKAY;
}

int Task::member_to_current(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.set_cur[s].member) return S_NOCM;
  m.current = m.set_cur[s].member;
  return S_OKAY;
}

// Unlike set_current_member, this fails with S_NOTMEMBER for an unconnected record and leaves the
// currency alone.
int Task::set_member_from_current(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  Pos pos;
  if (int st = m.member_get(s, m.current, &owner, &pos)) return st;
  m.set_cur[s].owner = owner;
  m.set_cur[s].member = m.current;
  return S_OKAY;
}

// Steps down a hierarchy: the member of one set becomes the owner in another, provided its type
// owns that set. The current record is not involved.
int Task::member_to_owner(int member_set, int owner_set) {
  Impl& m = *impl_;
  int ms, os;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(member_set, &ms)) return st;
  if (int st = m.set_of(owner_set, &os)) return st;
  if (!m.set_cur[ms].member) return S_NOCM;
  return m.make_owner(os, m.set_cur[ms].member);
}

int Task::member_count(int set, long* count) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!count) return S_BADARG;
  if (!m.set_cur[s].owner) return S_NOCO;
  Query q(m.stmt(MEM_COUNT));
  q.bind(1, s);
  q.bind(2, m.set_cur[s].owner);
  int rc = q.step();
  // A count yields a row even for an empty chain (with 0), so any other result is an error.
  if (rc != SQLITE_ROW) return m.sql_error(rc, "count members");
  *count = static_cast<long>(q.integer(0));
  return S_OKAY;
}

// Asks about membership under any owner; the set's current owner plays no part.
int Task::is_member(int set) {
  Impl& m = *impl_;
  int s;
  if (int st = m.current_as_member_of(set, &s)) return st;
  Address owner = 0;
  Pos pos;
  int st = m.member_get(s, m.current, &owner, &pos);
  return st == S_NOTMEMBER ? S_EOS : st;
}

// S_OKAY needs at least one connected member; a record of the owner type with none gives S_EOS.
int Task::is_owner(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  if (!m.current) return S_NOCR;
  if (m.tab->sets[s].owner != Impl::type_of(m.current)) return S_NOTOWNTYPE;
  return m.owns_any(s, m.current);
}

int Task::connect(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  return m.connect(s);
}

// Acts on the set's current member, not on the current record. The record itself stays, as do the
// set's owner and the current record.
int Task::disconnect(int set) {
  Impl& m = *impl_;
  int s;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.set_of(set, &s)) return st;
  Address member = m.set_cur[s].member;
  if (!member) return S_NOCM;
  Address owner = 0;
  Pos pos;
  // An unconnected member returns S_NOTMEMBER here, before a write is begun.
  if (int st = m.member_get(s, member, &owner, &pos)) return st;
  int st = m.op_begin(true);
  if (st) return st;
  {
    Query q(m.stmt(MEM_DEL));
    q.bind(1, s);
    q.bind(2, member);
    st = m.run(q, "disconnect");
  }
  st = m.op_end(st, true);
  if (st) return st;
  // The place in the chain is lost with the member, so a next_member after this starts again at
  // the first one.
  m.set_cur[s].member = 0;
  return S_OKAY;
}

}  // namespace netdb
