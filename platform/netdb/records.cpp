// Records: addresses, images, creation, rewriting and deletion with their keys and memberships,
// and field access.
#include "store.h"

namespace netdb {

int Task::Impl::record_of_type(int type, int* rec) const {
  if (type < kRecordBase || type - kRecordBase >= static_cast<int>(tab->records.size())) return S_INVRECORD;
  *rec = type - kRecordBase;
  return S_OKAY;
}

// A field number packs the record index and the position inside that record as r *
// kFieldsPerRecord + p. The result indexes the flat field table: if record 2 has first_field 10,
// then 2 * kFieldsPerRecord + 3 yields 13, provided that record has more than 3 fields. *index is
// untouched on failure.
int Task::Impl::field_of(int field, int* index) const {
  if (field < 0) return S_INVFIELD;
  int r = field / kFieldsPerRecord, p = field % kFieldsPerRecord;
  if (r >= static_cast<int>(tab->records.size()) || p >= dict->records[r].field_count)
    return S_INVFIELD;
  *index = dict->records[r].first_field + p;
  return S_OKAY;
}

int Task::Impl::set_of(int set, int* index) const {
  if (set < kSetBase || set - kSetBase >= static_cast<int>(tab->sets.size())) return S_INVSET;
  *index = set - kSetBase;
  return S_OKAY;
}

// Fills the one-record image cache. An image_addr of 0 marks the cache empty, which is also the
// result when the length does not fit the type or the bytes are missing. image_p is taken again
// after the copy because assign may move the buffer.
void Task::Impl::keep_image(Address a, const void* p, int n) {
  if (n != tab->records[type_of(a)].image_length || (n > 0 && !p)) {
    image_addr = 0;
    return;
  }
  if (n > 0 && image.size() == static_cast<size_t>(n))
    std::memcpy(image.data(), p, static_cast<size_t>(n));  // the usual case in a walk: same type
  else if (n > 0)
    image.assign(static_cast<const char*>(p), static_cast<size_t>(n));
  else
    image.clear();
  image_p = image.data();
  image_n = image.size();
  image_stmt = nullptr;
  image_addr = a;
  image_generation = generation;
}

// Three outcomes matter to callers: S_INVSET for a malformed address (zero, sequence part zero, or
// unknown type), S_INVADDR for a well-formed address with no record, and S_OKAY. Sequence 0 is
// never valid because next_address starts counting at 1.
int Task::Impl::live(Address a) {
  int r = type_of(a);
  if (a == 0 || (a & kSequenceMask) == 0 || r >= static_cast<int>(tab->records.size())) return S_INVSET;
  if (cached(a)) return S_OKAY;
  Query q(stmt(REC_EXISTS));
  q.bind(1, a);
  int rc = q.step();
  if (rc == SQLITE_ROW) return S_OKAY;
  return rc == SQLITE_DONE ? S_INVADDR : sql_error(rc, "read record");
}

// After S_OKAY, image_p and image_n describe record a until another image replaces it. The column
// pointer belongs to the statement and dies when that is stepped or reset, so the bytes are copied
// while q is still in scope.
int Task::Impl::fetch(Address a) {
  if (cached(a)) return S_OKAY;
  Query q(stmt(REC_GET));
  q.bind(1, a);
  int rc = q.step();
  if (rc == SQLITE_DONE) return S_INVADDR;
  if (rc != SQLITE_ROW) return sql_error(rc, "read record");
  const void* p = sqlite3_column_blob(q.get(), 0);
  int n = sqlite3_column_bytes(q.get(), 0);
  // Field and key code reads at fixed offsets without checking bounds, so a row of the wrong
  // length has to be stopped here.
  if (n != tab->records[type_of(a)].image_length)
    return report(S_CORRUPT, "record " + std::to_string(a) + " has the wrong length for its type");
  keep_image(a, p, n);
  return S_OKAY;
}

// Gives the caller its own copy, which survives a later fetch of another record.
int Task::Impl::load(Address a, std::string* out) {
  if (int st = fetch(a)) return st;
  out->assign(image_p, image_n);
  return S_OKAY;
}

// The caller's buffer must hold the full image length of the record's type, since no size is
// passed.
int Task::Impl::load(Address a, void* out) {
  if (int st = fetch(a)) return st;
  if (image_n) std::memcpy(out, image_p, image_n);
  return S_OKAY;
}

std::string Task::Impl::key_value(int k, const std::string& image) const {
  return detail::encode_key(tab->keys[k].comps, reinterpret_cast<const uint8_t*>(image.data()), true);
}

int Task::Impl::key_insert(int k, Address a, const std::string& kval) {
  const KeyInfo& ki = tab->keys[k];
  Query q(stmt(ki.unique ? UKEY_INS : DKEY_INS));
  q.bind(1, ki.field);
  q.bind(2, kval);
  q.bind(3, a);
  return run(q, "insert key");
}

// The address is bound along with the value because, for a key that is not unique, the value alone
// does not identify one record's entry.
int Task::Impl::key_delete(int k, Address a, const std::string& kval) {
  const KeyInfo& ki = tab->keys[k];
  Query q(stmt(ki.unique ? UKEY_DEL : DKEY_DEL));
  q.bind(1, ki.field);
  q.bind(2, kval);
  q.bind(3, a);
  return run(q, "delete key");
}

// Proposes the next address without claiming it: high_water moves only when create or
// keep_sequence succeeds. The mark is the larger of the highest sequence in use and the stored
// one, so with records up to 7 and a stored 9 the proposal is sequence 10, and numbers of deleted
// records are not handed out again.
int Task::Impl::next_address(int r, Address* a) {
  // Zero means the mark is not known yet, so a type that has never had a record runs these queries
  // again on the next call.
  if (high_water[r] == 0) {
    const int64_t base = int64_t{r} << kTypeShift;
    int64_t last = 0, deleted = 0;
    {
      Query q(stmt(REC_MAX));
      q.bind(1, base);
      q.bind(2, base | kSequenceMask);
      int rc = q.step();
      if (rc == SQLITE_ROW)
        last = q.integer(0) & kSequenceMask;
      else if (rc != SQLITE_DONE)
        return sql_error(rc, "allocate address");
    }
    {
      Query q(stmt(SEQ_GET));
      q.bind(1, r);
      int rc = q.step();
      if (rc == SQLITE_ROW)
        deleted = q.integer(0);
      else if (rc != SQLITE_DONE)
        return sql_error(rc, "allocate address");
    }
    high_water[r] = static_cast<uint32_t>(std::max(last, deleted));
  }
  // The mark is already set when this error is returned. Callers compare it with kSequenceMask to
  // tell a full type from a failed query.
  if (high_water[r] >= kSequenceMask)
    return report(S_IOERROR, "record type " + std::to_string(kRecordBase + r) +
                                 " has used all of its database addresses");
  *a = (static_cast<Address>(r) << kTypeShift) | (high_water[r] + 1);
  return S_OKAY;
}

// A fixed address of 0 asks for the next free one. The record row and its key entries are written
// between op_begin and op_end, so a duplicate in a unique key surfaces through the status given to
// op_end.
int Task::Impl::create(int r, const void* image, Address fixed) {
  const uint16_t length = tab->records[r].image_length;
  Address a = fixed;
  int st = fixed ? S_OKAY : next_address(r, &a);
  if (st) return st;
  // Without keys the insert is the only statement, which op_begin and op_end are told.
  const bool single = tab->records[r].keys.empty();
  st = op_begin(single);
  if (st) return st;
  {
    Query q(stmt(REC_INS));
    q.bind(1, a);
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying, so image must stay
    // unchanged until the insert has run.
    sqlite3_bind_blob(q.get(), 2, image, length, SQLITE_STATIC);
    st = run(q, "insert record");
    // A duplicate here is a clash of addresses. It gets another status so that the caller does not
    // take it for a duplicate key value.
    if (st == S_DUPLICATE) st = report(S_CORRUPT, "address " + std::to_string(a) + " is taken");
  }
  const auto* bytes = static_cast<const uint8_t*>(image);
  for (size_t i = 0; !st && i < tab->records[r].keys.size(); ++i) {
    int k = tab->records[r].keys[i];
    st = key_insert(k, a, detail::encode_key(tab->keys[k].comps, bytes, true));
  }
  st = op_end(st, single);
  if (st) return st;
  // Done only after op_end succeeds, so a failed create leaves the mark and the current record as
  // they were. The maximum is needed because a fixed address may lie below the mark.
  high_water[r] = std::max(high_water[r], a & kSequenceMask);
  current = a;
  return S_OKAY;
}

// Builds the position of a member in a sorted set: the encoded sort fields followed by the address
// in four bytes, high byte first. The address makes equal sort values distinct.
std::string Task::Impl::sort_key(int set, int member_entry, Address a, const std::string& image) const {
  std::string key = detail::encode_key(tab->sort_comps[member_entry],
                                       reinterpret_cast<const uint8_t*>(image.data()), true);
  // Complementing each byte reverses the byte order of the keys: 01 and 02 become FE and FD. The
  // address is appended afterwards, so ties stay in ascending address order in both kinds of set.
  if (tab->sets[set].order == 'd')
    for (char& c : key) c = static_cast<char>(~c);
  for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>(a >> shift));
  return key;
}

// Works out from both images which key values and sort positions differ, then touches only those
// along with the record row. old_image must be the stored image, because the old key entries are
// found by the values derived from it.
int Task::Impl::rewrite(Address a, const std::string& old_image, const std::string& image) {
  int r = type_of(a);
  struct Change {
    int key_or_set;
    int member_entry;  // -1 for a key change
    std::string before, after;
  };
  std::vector<Change> changes;
  for (int k : tab->records[r].keys) {
    std::string before = key_value(k, old_image), after = key_value(k, image);
    if (before != after) changes.push_back({k, -1, std::move(before), std::move(after)});
  }
  for (const auto& [s, me] : tab->records[r].member_of) {
    // Only sets ordered 'a' or 'd' take their position from the record's contents, so the others
    // cannot be affected by a rewrite.
    if (tab->sets[s].order != 'a' && tab->sets[s].order != 'd') continue;
    std::string before = sort_key(s, me, a, old_image), after = sort_key(s, me, a, image);
    if (before != after) changes.push_back({s, me, std::move(before), std::move(after)});
  }
  const bool single = changes.empty();
  int st = op_begin(single);
  if (st) return st;
  // Keys go first, so a duplicate value ends the loop before the record row is written. Each old
  // entry is deleted before the new one is inserted.
  for (size_t i = 0; !st && i < changes.size(); ++i) {
    const Change& c = changes[i];
    if (c.member_entry >= 0) continue;
    st = key_delete(c.key_or_set, a, c.before);
    if (!st) st = key_insert(c.key_or_set, a, c.after);
  }
  if (!st) {
    Query q(stmt(REC_UPD));
    q.bind(1, a);
    q.bind(2, image);
    st = run(q, "write record");
  }
  for (size_t i = 0; !st && i < changes.size(); ++i) {
    const Change& c = changes[i];
    if (c.member_entry < 0) continue;
    Query q(stmt(MEM_SETPOS));
    q.bind(1, c.key_or_set);
    q.bind(2, a);
    q.bind(3, c.after);
    st = run(q, "reorder member");  // no row when the record is not connected
  }
  return op_end(st, single);
}

// Without disconnect_all, the record is refused with S_HASMEMBERS if it is a member of any set or
// owns any members. With it, those links are removed first, and the former members remain as
// records.
int Task::Impl::remove(Address a, bool disconnect_all) {
  int r = type_of(a);
  std::string image;
  // The image is needed before anything is deleted, since the key entries to remove are computed
  // from it.
  int st = load(a, &image);
  if (st) return st;
  if (!disconnect_all) {
    for (const auto& [s, me] : tab->records[r].member_of) {
      Address owner;
      Pos pos;
      st = member_get(s, a, &owner, &pos);
      if (st == S_OKAY) return S_HASMEMBERS;
      // S_NOTMEMBER here, and S_EOS in the owner check below, are the answers that let the
      // deletion go on. Anything else is a real failure.
      if (st != S_NOTMEMBER) return st;
    }
    for (int s : tab->records[r].owner_of) {
      st = owns_any(s, a);
      if (st == S_OKAY) return S_HASMEMBERS;
      if (st != S_EOS) return st;
    }
  }
  st = op_begin();
  if (st) return st;
  if (disconnect_all) {
    for (const auto& [s, me] : tab->records[r].member_of) {
      if (st) break;
      Query q(stmt(MEM_DEL));
      q.bind(1, s);
      q.bind(2, a);
      st = run(q, "disconnect member");
    }
    for (int s : tab->records[r].owner_of) {
      if (st) break;
      Query q(stmt(MEM_DEL_OWNER));
      q.bind(1, s);
      q.bind(2, a);
      st = run(q, "disconnect members");
    }
  }
  for (size_t i = 0; !st && i < tab->records[r].keys.size(); ++i) {
    int k = tab->records[r].keys[i];
    st = key_delete(k, a, key_value(k, image));
  }
  if (!st) {
    Query q(stmt(REC_DEL));
    q.bind(1, a);
    st = run(q, "delete record");
  }
  // Stores the sequence number of the deleted record. Once its row is gone, REC_MAX no longer sees
  // it, and next_address relies on this stored value to avoid reusing it.
  if (!st) {
    Query q(stmt(SEQ_KEEP));
    q.bind(1, r);
    q.bind(2, int64_t{a & kSequenceMask});
    st = run(q, "delete record");
  }
  st = op_end(st);
  if (st) return st;
  forget(a);
  return S_OKAY;
}

// Losing the owner resets the whole set currency, since its member was held under that owner.
// Losing the member keeps the owner.
void Task::Impl::forget(Address a) {
  if (current == a) current = 0;
  for (SetCurrency& sc : set_cur) {
    if (sc.owner == a) sc = SetCurrency{};
    if (sc.member == a) sc.member = 0;
  }
}

// Drops currencies whose records no longer exist. Any status other than S_OKAY counts as dead, so
// a read error clears the currency too.
void Task::Impl::revalidate() {
  auto dead = [&](Address a) { return a != 0 && live(a) != S_OKAY; };
  if (dead(current)) current = 0;
  for (SetCurrency& sc : set_cur) {
    if (dead(sc.owner)) sc = SetCurrency{};
    if (dead(sc.member)) sc.member = 0;
  }
}

// Reads or writes one field of record a. A compound field has no bytes of its own: it is assembled
// from its key's components and can therefore only be read.
int Task::Impl::field_io(Address a, int f, void* value, bool write) {
  const FieldInfo& fi = tab->fields[f];
  if (fi.record != type_of(a)) return S_NOTINREC;
  if (write && fi.compound) return S_COMPKEY;
  if (int st = fetch(a)) return st;
  auto* out = static_cast<uint8_t*>(value);
  if (fi.compound) {
    const KeyInfo& ki = tab->keys[fi.key];
    // Component offsets may leave gaps in the value, and zeroing first gives those bytes a fixed
    // content.
    std::memset(out, 0, ki.length);
    for (const Component& c : ki.comps)
      std::memcpy(out + c.value_offset, image_p + c.image_offset, c.length);
    return S_OKAY;
  }
  if (!write) {
    std::memcpy(out, image_p + fi.data.image_offset, fi.data.length);
    return S_OKAY;
  }
  // Takes copies because image_p points into the shared cache. Comparing them afterwards lets a
  // write that changes nothing return without starting an operation.
  std::string old_image(image_p, image_n);
  std::string updated = old_image;
  std::memcpy(updated.data() + fi.data.image_offset, value, fi.data.length);
  if (updated == old_image) return S_OKAY;
  return rewrite(a, old_image, updated);
}

// Common path of the field functions: picks the current record, or the owner or member of a set,
// as the target. Arguments are checked before currency, so a bad field number is reported even
// when there is no current record.
int Task::Impl::field_access(bool via_set, int set, bool owner, int field, void* value, bool write) {
  int f;
  if (!db) return S_NOTOPEN;
  Address a = current;
  if (via_set) {
    int s;
    if (int st = set_of(set, &s)) return st;
    a = owner ? set_cur[s].owner : set_cur[s].member;
    if (int st = field_of(field, &f)) return st;
    if (!value) return S_BADARG;
    if (!a) return owner ? S_NOCO : S_NOCM;
  } else {
    if (int st = field_of(field, &f)) return st;
    if (!value) return S_BADARG;
    if (!a) return S_NOCR;
  }
  return field_io(a, f, value, write);
}


// --- Records ---------------------------------------------------------------------------------

int Task::create_record(int record_type, const void* image) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (!image) return S_BADARG;
  return m.create(r, image);
}

// Creates a record at an address chosen by the caller. S_INVADDR from live is the wanted answer
// here, meaning well formed and free, while a taken address gives S_BADARG.
int Task::create_record_at(Address address, const void* image) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  const int r = static_cast<int>(address >> kTypeShift);
  if (address == 0 || (address & kSequenceMask) == 0 || r >= static_cast<int>(m.tab->records.size()))
    return S_INVSET;
  if (!image) return S_BADARG;
  int st = m.live(address);
  if (st == S_OKAY) return S_BADARG;
  if (st != S_INVADDR) return st;
  // The high-water mark must be known before an address is placed by hand (a type whose
  // addresses are all used has it at the top).
  Address next = 0;
  // Without this call, placing sequence 5 in a type that already holds 9 would set an unknown mark
  // to 5, and next_address would then propose 6 without looking at the table.
  if ((st = m.next_address(r, &next)) && m.high_water[r] < kSequenceMask) return st;
  return m.create(r, image, address);
}

// Walks the records of one type in steps: pass 0 first, then the address last returned, until
// S_EOS. An after of another type starts at the beginning of this one. The current record does not
// move.
int Task::next_record(int record_type, Address after, Address* next) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (!next) return S_BADARG;
  const int64_t base = int64_t{r} << kTypeShift;
  const int64_t from = (after >> kTypeShift) == static_cast<Address>(r) ? int64_t{after} : base;
  Query q(m.stmt(REC_SCAN));
  q.bind(1, from);
  q.bind(2, base | kSequenceMask);
  int rc = q.step();
  if (rc == SQLITE_DONE) return S_EOS;
  if (rc != SQLITE_ROW) return m.sql_error(rc, "scan records");
  *next = static_cast<Address>(q.integer(0));
  return S_OKAY;
}

// Calls next_address only to have the mark loaded. Its error is ignored when the type is full,
// because the mark is valid then.
int Task::last_sequence(int record_type, uint32_t* last) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (!last) return S_BADARG;
  Address next = 0;
  int st = m.next_address(r, &next);
  if (st && m.high_water[r] < kSequenceMask) return st;
  *last = m.high_water[r];
  return S_OKAY;
}

// Raises the mark but never lowers it: with the mark at 9, keeping 20 makes the next record 21,
// and keeping 5 changes nothing. Keeping kSequenceMask itself is allowed and leaves no address for
// next_address to give.
int Task::keep_sequence(int record_type, uint32_t last) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  if (last > kSequenceMask) return S_BADARG;
  Address next = 0;
  int st = m.next_address(r, &next);
  if (st && m.high_water[r] < kSequenceMask) return st;
  if (last <= m.high_water[r]) return S_OKAY;
  if ((st = m.op_begin(true))) return st;
  {
    Query q(m.stmt(SEQ_KEEP));
    q.bind(1, r);
    q.bind(2, int64_t{last});
    st = m.run(q, "keep sequence");
  }
  st = m.op_end(st, true);
  if (st) return st;
  // The mark in memory follows only once the stored one has been written.
  m.high_water[r] = last;
  return S_OKAY;
}

// The key values of the zeroed image are entered as for any other record, so uniqueness applies to
// empty records as well.
int Task::create_empty(int record_type) {
  Impl& m = *impl_;
  int r;
  if (!m.db) return S_NOTOPEN;
  if (int st = m.record_of_type(record_type, &r)) return st;
  std::string zeros(m.tab->records[r].image_length, '\0');
  return m.create(r, zeros.data());
}

int Task::delete_record() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!m.current) return S_NOCR;
  return m.remove(m.current, false);
}

int Task::disconnect_and_delete() {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!m.current) return S_NOCR;
  return m.remove(m.current, true);
}

int Task::read_record(void* image) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image) return S_BADARG;
  if (!m.current) return S_NOCR;
  return m.load(m.current, image);
}

// Hands out a pointer into the image cache instead of a copy. It must not be kept across later
// calls, since loading another record overwrites or moves those bytes.
int Task::peek_record(const void** image, size_t* length) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image || !length) return S_BADARG;
  if (!m.current) return S_NOCR;
  if (!m.cached(m.current))
    if (int st = m.fetch(m.current)) return st;
  *image = m.image_p;
  *length = m.image_n;
  return S_OKAY;
}

// The caller must supply a full image of the current record's type, as the length is taken from
// the stored one.
int Task::write_record(const void* image) {
  Impl& m = *impl_;
  if (!m.db) return S_NOTOPEN;
  if (!image) return S_BADARG;
  if (!m.current) return S_NOCR;
  std::string old_image;
  if (int st = m.load(m.current, &old_image)) return st;
  std::string updated(static_cast<const char*>(image), old_image.size());
  if (updated == old_image) return S_OKAY;
  return m.rewrite(m.current, old_image, updated);
}


// With via_set false, the set and owner arguments are ignored and the current record is used.
int Task::read_field(int field, void* value) { return impl_->field_access(false, 0, false, field, value, false); }
// Casting away const is harmless because field_io only reads from value when writing, and it
// refuses compound fields before filling anything in.
int Task::write_field(int field, const void* value) {
  return impl_->field_access(false, 0, false, field, const_cast<void*>(value), true);
}
int Task::read_owner_field(int set, int field, void* value) {
  return impl_->field_access(true, set, true, field, value, false);
}
int Task::write_owner_field(int set, int field, const void* value) {
  return impl_->field_access(true, set, true, field, const_cast<void*>(value), true);
}
int Task::read_member_field(int set, int field, void* value) {
  return impl_->field_access(true, set, false, field, value, false);
}
int Task::write_member_field(int set, int field, const void* value) {
  return impl_->field_access(true, set, false, field, const_cast<void*>(value), true);
}

}  // namespace netdb
