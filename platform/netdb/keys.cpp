// Keys: finds, walks and the downloads that follow them, and the walk that reads each entry's
// owner in a set.
#include "store.h"

namespace netdb {

// Maps a field constant to its index in tab->keys, key_pos and key_cursor, which run in parallel.
// *k is written only on success.
int Task::Impl::key_of(int field, int* k) const {
  int f;
  if (int st = field_of(field, &f)) return st;
  if (tab->fields[f].key < 0) return S_NOTKEY;
  *k = tab->fields[f].key;
  return S_OKAY;
}

// Moves in one of two ways: it steps the statement of the walk under way when that still stands on
// the key position, or else starts a statement from the stored key value. Both end in key_step,
// which updates the position and the current record.
int Task::Impl::key_move(int field, Move move) {
  int k;
  if (int st = key_of(field, &k)) return st;
  const KeyInfo& ki = tab->keys[k];
  KeyPosition& kp = key_pos[k];
  Cursor& c = key_cursor[k];
  if (!kp.valid && move == NEXT) move = FIRST;
  if (!kp.valid && move == PREV) move = LAST;
  // The open statement serves only if nothing was written since it started (generation), it runs
  // the same way, and no find or seek has moved the position off its row (anchor). An ended
  // statement must not be stepped, because SQLite would run it again from the start and the walk
  // would wrap around.
  if ((move == NEXT || move == PREV) && c.stmt && c.generation == generation && c.direction == move &&
      kp.on_entry && c.anchor == kp.addr)
    return c.ended ? S_EOS : key_step(k, c);
  // A new start compares against kp.kval, which may still be that of an earlier entry while
  // kval_pending is set.
  if (move == NEXT || move == PREV)
    if (int st = key_settled(k)) return st;
  SqlId id;
  int slot = move;
  switch (move) {
    case FIRST: id = ki.unique ? UKEY_FIRST : DKEY_FIRST; break;
    case LAST: id = ki.unique ? UKEY_LAST : DKEY_LAST; break;
    case NEXT:
      id = ki.unique ? (kp.on_entry ? UKEY_NEXT : UKEY_NEXT_GE) : DKEY_NEXT;
      // Next on a unique key has two statements, chosen by whether the position is on an entry or
      // between values. Slot `move` belongs to the first, so the second needs a slot of its own.
      if (id == UKEY_NEXT_GE) slot = 4;
      break;
    default: id = ki.unique ? UKEY_PREV : DKEY_PREV; break;
  }
  ensure_read();
  sqlite3_stmt* st = cursor_stmt(c, slot, id);
  if (!st) return report(S_IOERROR, std::string("read key: ") + sqlite3_errmsg(db));
  start(c, st);
  sqlite3_bind_int64(st, 1, ki.field);
  if (move == NEXT || move == PREV) {
    // SQLite takes its own copy (SQLITE_TRANSIENT), because the statement stays open while
    // key_settled or a later find rewrites kp.kval. Where duplicates are allowed the address is
    // bound too: the value alone does not tell which of several equal entries the walk stood on.
    sqlite3_bind_blob(st, 2, kp.kval.data(), static_cast<int>(kp.kval.size()), SQLITE_TRANSIENT);
    if (!ki.unique) sqlite3_bind_int64(st, 3, kp.addr);
  }
  // FIRST counts as NEXT and LAST as PREV, so key_next after key_first goes on in the same
  // statement.
  c.direction = move == FIRST || move == NEXT ? NEXT : PREV;
  c.generation = generation;
  return key_step(k, c);
}

// Brings kp.kval up to date with the entry at kp.addr. Walks leave the value behind to save the
// work per row, so code that reads kval after a walk must call this first. On failure the value
// stays pending.
int Task::Impl::key_settled(int k) {
  KeyPosition& kp = key_pos[k];
  if (!kp.kval_pending) return S_OKAY;
  if (int st = entry_value(k, kp.addr, &kp.kval)) return st;
  kp.kval_pending = false;
  return S_OKAY;
}

// Steps the cursor's statement and takes over its row. At the end, the position and the current
// record stay on the last entry; only the cursor is marked ended.
int Task::Impl::key_step(int k, Cursor& c) {
  leave_row(c.stmt);
  int rc = sqlite3_step(c.stmt);
  if (rc == SQLITE_DONE) {
    c.ended = true;
    return S_EOS;
  }
  if (rc != SQLITE_ROW) {
    // Generation 0 retires the cursor, so the next move starts a new statement instead of stepping
    // the failed one.
    c.generation = 0;
    return sql_error(rc, "read key");
  }
  KeyPosition& kp = key_pos[k];
  const Address a = static_cast<Address>(sqlite3_column_int64(c.stmt, 0));
  borrow_image(a, c.stmt, 1);
  // The key value is the image's key; the row does not carry it, and it is worked out only
  // when it is asked for (key_settled).
  if (!kp.kval_pending) pending_keys.push_back(k);
  // The key goes on pending_keys only as this flag turns true, so a long walk adds it once and not
  // once per row.
  kp.kval_pending = true;
  kp.valid = kp.on_entry = true;
  // The three must agree: anchor == kp.addr is the test by which the next move knows that the
  // statement still stands on the position.
  c.anchor = kp.addr = current = a;
  return S_OKAY;
}

// Each round hands over the current record and then moves, so the walk ends on the first record
// not handed over. With max 3 from A, the sink gets A, B and C, and D is current afterwards; the
// next call begins with D.
int Task::Impl::key_walk_images(int field, Move move, uint32_t max, Task::ImageSink take, void* context, uint32_t* taken) {
  int k;
  if (int st = key_of(field, &k)) return st;
  KeyPosition& kp = key_pos[k];
  Cursor& c = key_cursor[k];
  uint32_t n = 0;
  int st = S_OKAY;
  while (n < max) {
    // An unreadable image ends the walk with S_OKAY and n below max, leaving that record current.
    if (!current || (!cached(current) && fetch(current) != S_OKAY)) break;
    take(context, image_p, image_n);
    ++n;
    // walk_rows moves kp.addr without touching kval or its flag, so it may run only while the
    // value is already pending; a settled value would silently go stale. The image must also be
    // borrowed from this very statement, so that the walk is known to stand on its row.
    if (c.stmt && c.generation == generation && c.direction == move && kp.on_entry && c.anchor == kp.addr &&
        current == kp.addr && image_stmt == c.stmt && !c.ended && kp.kval_pending) {
      // On the walk's own row: step on while each row's image can be read in place.
      st = walk_rows(c, kp, max, take, context, &n);
      // S_OKAY with n below max means walk_rows stopped on a row it did not hand over; the next
      // round reads that image the general way.
      if (st != S_OKAY || n == max) break;
      continue;
    }
    st = key_move(field, move);
    if (st != S_OKAY) break;
  }
  *taken = n;
  return st;
}

// The inner loop of key_walk_images, entered just after the current row was handed over. It
// repeats the work of key_step without its calls, and returns S_OKAY standing on a row that the
// sink has not seen.
int Task::Impl::walk_rows(Cursor& c, KeyPosition& kp, uint32_t max, Task::ImageSink take, void* context, uint32_t* n) {
  sqlite3_stmt* const st = c.stmt;
  for (;;) {
    // Stepping frees the row's column memory, so the borrowed image must be given up first;
    // otherwise image_p would pass for a cached image while dangling.
    image_stmt = nullptr;
    image_addr = 0;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
      c.ended = true;
      return S_EOS;
    }
    if (rc != SQLITE_ROW) {
      c.generation = 0;
      return sql_error(rc, "read key");
    }
    const Address a = static_cast<Address>(sqlite3_column_int64(st, 0));
    c.anchor = kp.addr = current = a;
    // borrow_image's usual case inline: an image of its type's length, read where it stands.
    sqlite3_value* v = sqlite3_column_value(st, 1);
    const void* p = sqlite3_value_blob(v);
    const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(v));
    // A missing image or one of unexpected length goes to borrow_image and back to the caller,
    // without reaching the sink here.
    if (!p || bytes != static_cast<size_t>(tab->records[type_of(a)].image_length)) {
      borrow_image(a, st, 1);
      return S_OKAY;
    }
    image_p = static_cast<const char*>(p);
    image_n = bytes;
    image_stmt = st;
    image_addr = a;
    image_generation = generation;
    // Tested after the step and after the image is noted: the walk must end on the next record,
    // and reading that record then needs no new lookup.
    if (*n == max) return S_OKAY;
    take(context, p, bytes);
    ++*n;
  }
}

// Encodes the value, looks it up and rewrites the key position whether or not a record is found.
// An invalid argument or an SQL error returns before the position is touched.
int Task::Impl::key_find(int field, const void* value, size_t length) {
  int f;
  if (int st = field_of(field, &f)) return st;
  const int k = tab->fields[static_cast<size_t>(f)].key;
  if (k < 0) return S_NOTKEY;
  const size_t need = dict->fields[static_cast<size_t>(f)].length;
  uint8_t padded_small[64];
  std::vector<uint8_t> padded_long;
  // A 5-byte value for a 20-byte field is searched as those 5 bytes and 15 zeros. With length 0
  // the caller's pointer is not read, so it may be null and the search is for zeros.
  if (length < need) {
    uint8_t* padded = padded_small;
    if (need > sizeof padded_small) {
      padded_long.assign(need, 0);
      padded = padded_long.data();
    } else {
      std::memset(padded_small, 0, need);
    }
    if (length) std::memcpy(padded, value, length);
    value = padded;
  }
  if (!value) return S_BADARG;
  const KeyInfo& ki = tab->keys[static_cast<size_t>(k)];
  // Short keys (all but a few) are encoded on the stack; the key position takes a copy.
  uint8_t small[64];
  std::string long_kval;
  const uint8_t* kval = small;
  size_t kval_n = detail::encode_key_to(ki.comps, static_cast<const uint8_t*>(value), false, small, sizeof small);
  // 0 means that the encoding did not fit into the 64 bytes, so it is built again in a string of
  // the needed size.
  if (kval_n == 0) {
    long_kval = detail::encode_key(ki.comps, static_cast<const uint8_t*>(value), false);
    kval = reinterpret_cast<const uint8_t*>(long_kval.data());
    kval_n = long_kval.size();
  }
  KeyPosition& kp = key_pos[k];
  Query q(stmt(ki.unique ? UKEY_EQ : DKEY_EQ));
  q.bind(1, ki.field);
  q.bind(2, kval, kval_n);
  int rc = q.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sql_error(rc, "find key");
  kp.valid = true;
  kp.kval_pending = false;
  // The position no longer comes from the walk's statement; the next move starts anew from the
  // stored value.
  key_cursor[k].generation = 0;
  // The position keeps the value; a find of the same key as the last one (the usual case)
  // writes it over the old one in place.
  if (kp.kval.size() == kval_n)
    std::memcpy(kp.kval.data(), kval, kval_n);
  else
    kp.kval.assign(reinterpret_cast<const char*>(kval), kval_n);
  if (rc == SQLITE_ROW) {  // the first record with this value
    kp.on_entry = true;
    kp.addr = static_cast<Address>(q.integer(0));
    current = kp.addr;
    // The row's image in one column call (take_image's three).
    sqlite3_value* v = sqlite3_column_value(q.get(), 1);
    const void* p = sqlite3_value_blob(v);
    // SQLite also returns a null pointer for a blob of length zero, so the type decides whether
    // the row has no image. Without one, no image counts as cached.
    if (!p && sqlite3_value_type(v) == SQLITE_NULL)
      image_addr = 0;
    else
      keep_image(kp.addr, p, sqlite3_value_bytes(v));
    return S_OKAY;
  }
  // With the values 10, 20 and 30, a find of 25 leaves the position so that next gives 30 and
  // previous gives 20. The current record is not changed.
  kp.on_entry = false;  // between the neighbours: next continues at the first greater value
  kp.addr = 0;
  return S_NOTFOUND;
}

// Stands as if on an entry, but with address 0. Because on_entry is set, next uses the same
// statement as from a real entry, and so passes over the value itself if it exists. Duplicates are
// refused because a position among equal values needs an address too.
int Task::Impl::key_seek(int field, const void* value) {
  int k;
  if (int st = key_of(field, &k)) return st;
  if (!value || !tab->keys[k].unique) return S_BADARG;
  KeyPosition& kp = key_pos[k];
  kp.valid = kp.on_entry = true;
  kp.kval_pending = false;
  kp.kval = detail::encode_key(tab->keys[k].comps, static_cast<const uint8_t*>(value), false);
  kp.addr = 0;
  key_cursor[k].generation = 0;
  return S_OKAY;
}


// --- Keys ------------------------------------------------------------------------------------

int Task::key_find(int field, const void* value) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_find(field, value);
}

int Task::key_find(int field, const void* value, size_t length) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_find(field, value, length);
}

int Task::key_find_image(int field, const void* value, size_t length, const void** image, size_t* image_length) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image || !image_length) return S_BADARG;
  *image = nullptr;
  *image_length = 0;
  // From here the status is that of the find alone: a record whose image cannot be read still
  // gives S_OKAY, with a null image.
  if (int st = m.key_find(field, value, length)) return st;
  // What peek_record does for the record found.
  if (m.current && (m.cached(m.current) || m.fetch(m.current) == S_OKAY)) {
    *image = m.image_p;
    *image_length = m.image_n;
  }
  return S_OKAY;
}

int Task::key_seek(int field, const void* value) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_seek(field, value);
}
int Task::key_first(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, FIRST);
}
int Task::key_last(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, LAST);
}
int Task::key_next(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, NEXT);
}
int Task::key_walk_images(int field, bool upward, uint32_t max, ImageSink take, void* context, uint32_t* taken) {
  *taken = 0;
  // The count is set before the checks, so it is 0 on these returns too; `taken` must point to a
  // variable in every case.
  if (!impl_->db) return S_NOTOPEN;
  if (!take) return S_BADARG;
  return impl_->key_walk_images(field, upward ? NEXT : PREV, max, take, context, taken);
}
int Task::key_prev(int field) {
  if (!impl_->db) return S_NOTOPEN;
  return impl_->key_move(field, PREV);
}

int Task::key_read(int field, void* value) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int k;
  if (int st = m.key_of(field, &k)) return st;
  if (!value) return S_BADARG;
  const KeyPosition& kp = m.key_pos[k];
  if (!kp.valid || !kp.on_entry || kp.addr == 0) return S_NOKEYPOS;  // addr 0: placed by a seek
  // After a walk the value is still to be worked out. kp refers to the position itself, so the
  // decoding below sees the settled value.
  if (int st = m.key_settled(k)) return st;
  detail::decode_key(m.tab->keys[k].comps, kp.kval, static_cast<uint8_t*>(value), m.tab->keys[k].length);
  return S_OKAY;
}

// Makes key_move's test for going on in the open statement, except for the direction: a move
// against the walk starts a new statement even when this is true.
bool Task::key_walk_unchanged(int field) const {
  const Impl& m = *impl_;
  int k;
  if (!m.db || m.key_of(field, &k)) return false;
  const KeyPosition& kp = m.key_pos[static_cast<size_t>(k)];
  const Cursor& c = m.key_cursor[static_cast<size_t>(k)];
  return kp.valid && kp.on_entry && kp.addr != 0 && c.stmt && !c.ended && c.generation == m.generation &&
         c.anchor == kp.addr;
}

// --- The owner of a key walk's entry ---------------------------------------------------------

namespace {
// Each entry of a unique key in key order from a value on, with its owner in a set and the
// owner's image (NULL without one).
const char* const kOwnerFollowSql[2] = {
    "SELECT k.addr,k.kval,m.owner,o.image FROM ukey k LEFT JOIN mem m ON m.setno=?2 AND m.member=k.addr"
    " LEFT JOIN rec o ON o.addr=m.owner WHERE k.field=?1 AND k.kval>=?3 ORDER BY k.kval",
    "SELECT k.addr,k.kval,m.owner,o.image FROM ukey k LEFT JOIN mem m ON m.setno=?2 AND m.member=k.addr"
    " LEFT JOIN rec o ON o.addr=m.owner WHERE k.field=?1 AND k.kval<=?3 ORDER BY k.kval DESC",
};
// Entries a key walk may pass over between two owner reads before the follower starts anew.
constexpr int kOwnerFollowSteps = 16;
}  // namespace

int Task::key_walk_owner(int field, int set, bool upward, Address* owner, const void** image, size_t* length) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int k, s;
  if (int st = m.key_of(field, &k)) return st;
  if (int st = m.set_of(set, &s)) return st;
  if (!owner || !image || !length || !m.tab->keys[static_cast<size_t>(k)].unique) return S_BADARG;
  const KeyPosition& kp = m.key_pos[static_cast<size_t>(k)];
  if (!kp.valid || !kp.on_entry || kp.addr == 0) return S_NOKEYPOS;
  if (int st = m.is_member_type(s, Impl::type_of(kp.addr))) return st;
  // follow_owner compares its rows with kp.kval and may start from it, so the value must be
  // settled first.
  if (int st = m.key_settled(k)) return st;
  return m.follow_owner(k, s, upward, owner, image, length);
}

// The follower's statement stands on the key position's entry when it comes here again in the
// same direction with nothing written: a step or a few. Otherwise it starts at the entry's value.
int Task::Impl::follow_owner(int k, int s, bool upward, Address* owner, const void** image, size_t* length) {
  // One follower serves the whole task. Asking in turn for two sets, two keys or two directions
  // makes it start anew at each change.
  Cursor& c = owner_follow;
  const KeyPosition& kp = key_pos[static_cast<size_t>(k)];
  const Move direction = upward ? NEXT : PREV;
  bool on_entry = false;
  if (c.stmt && c.generation == generation && c.direction == direction && owner_follow_key == k &&
      owner_follow_set == s) {
    on_entry = c.anchor == kp.addr;
    // If the walk went 3 entries on since the last call, 3 steps catch up with it. After 16 steps
    // without a match, a fresh start at the value takes over.
    for (int i = 0; !on_entry && !c.ended && i < kOwnerFollowSteps; ++i) {
      int rc = sqlite3_step(c.stmt);
      // An error counts as an end here: the entry was not reached, so the statement is started
      // again below, and a lasting error is reported there.
      if (rc != SQLITE_ROW) {
        c.ended = true;
        break;
      }
      c.anchor = static_cast<Address>(sqlite3_column_int64(c.stmt, 0));
      on_entry = c.anchor == kp.addr;
      const void* p = sqlite3_column_blob(c.stmt, 1);
      const std::string_view value(p ? static_cast<const char*>(p) : "",
                                   static_cast<size_t>(sqlite3_column_bytes(c.stmt, 1)));
      // The comparison is by unsigned bytes, the order in which the encoded keys sort. Going
      // upward, a row above the position's value shows that the entry cannot lie further on.
      const int order = value.compare(kp.kval);
      if (!on_entry && (upward ? order > 0 : order < 0)) break;  // passed it: the entry moved
    }
  }
  if (!on_entry) {
    ensure_read();
    // One statement per direction is prepared at its first use and kept in the cursor for later
    // starts.
    sqlite3_stmt*& st = c.prepared[upward ? 0 : 1];
    if (!st && sqlite3_prepare_v3(db, kOwnerFollowSql[upward ? 0 : 1], -1, SQLITE_PREPARE_PERSISTENT, &st,
                                  nullptr) != SQLITE_OK)
      st = nullptr;
    if (!st) return report(S_IOERROR, std::string("read owner: ") + sqlite3_errmsg(db));
    start(c, st);
    sqlite3_bind_int64(st, 1, tab->keys[static_cast<size_t>(k)].field);
    sqlite3_bind_int64(st, 2, s);
    // The start value is included (>= or <=), so the first row should be the position's own entry.
    sqlite3_bind_blob(st, 3, kp.kval.data(), static_cast<int>(kp.kval.size()), SQLITE_TRANSIENT);
    c.direction = direction;
    c.generation = generation;
    owner_follow_key = k;
    owner_follow_set = s;
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      c.generation = 0;
      return sql_error(rc, "read owner");
    }
    c.ended = rc == SQLITE_DONE;
    c.anchor = c.ended ? 0 : static_cast<Address>(sqlite3_column_int64(st, 0));
    // The index has another record at this value, or none: the caller has to read the owner the
    // usual way.
    if (c.anchor != kp.addr) return S_NOTFOUND;
  }
  // The LEFT JOIN gives a NULL owner when the entry has no row in this set.
  if (sqlite3_column_type(c.stmt, 2) == SQLITE_NULL) return S_EOS;
  const Address a = static_cast<Address>(sqlite3_column_int64(c.stmt, 2));
  // The image is handed out where SQLite holds it, without a copy; the next step or reset of this
  // statement ends its life.
  sqlite3_value* v = sqlite3_column_value(c.stmt, 3);
  const void* p = sqlite3_value_blob(v);
  const int n = sqlite3_value_bytes(v);
  // An owner address without a record gives a null image. That, or a length unlike its type's, is
  // refused rather than passed on.
  if (!p || n != tab->records[static_cast<size_t>(type_of(a))].image_length) return S_INVADDR;
  *owner = a;
  *image = p;
  *length = static_cast<size_t>(n);
  return S_OKAY;
}

// Uses a statement of its own, prepared and finalized within the call, so no cursor, position or
// cached image is touched.
int Task::members_with_owners(int set, OwnerSink take, void* context) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  int s;
  if (int st = m.set_of(set, &s)) return st;
  if (!take) return S_BADARG;
  m.ensure_read();
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(m.db,
                              "SELECT m.member,m.owner,o.image FROM mem m LEFT JOIN rec o ON o.addr=m.owner"
                              " WHERE m.setno=?1 ORDER BY m.member",
                              -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(st, 1, s);
    // rc carries the outcome to the end: SQLITE_DONE after the last row is the one success. A
    // failed prepare skips the loop and is reported by the same return.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      sqlite3_value* v = sqlite3_column_value(st, 2);
      take(context, static_cast<Address>(sqlite3_column_int64(st, 0)), static_cast<Address>(sqlite3_column_int64(st, 1)),
           sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v)));
    }
  }
  // Finalizing is harmless when the prepare failed, since st is then null.
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? S_OKAY : m.sql_error(rc, "read owners");
}

}  // namespace netdb
