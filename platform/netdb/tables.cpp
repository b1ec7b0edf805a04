// The lookup tables derived from a dictionary, and the dictionary's entries as a task reports them.
#include "store.h"

namespace netdb {

// Derives the lookup tables from the dictionary and checks that it is consistent.
int Tables::build(const Dictionary& d, std::string* why) {
  // Puts the reason in *why, which must not be null, and gives the status to return. A refusal
  // leaves the tables filled only up to the failing check, so they are usable only after S_OKAY.
  auto bad = [&](const std::string& t) {
    *why = t;
    return S_BADDICT;
  };
  if (d.files.empty()) return bad("no files");
  if (d.records.size() > 256) return bad("more than 256 record types");
  for (size_t i = 0; i < d.files.size(); ++i) {
    if (!valid_file_name(d.files[i].name)) return bad("invalid file name " + d.files[i].name);
    if (d.files[i].kind != 'd' && d.files[i].kind != 'k') return bad("file of unknown kind");
    // Each name is compared with the earlier ones only, which covers every pair once.
    for (size_t j = 0; j < i; ++j)
      if (d.files[j].name == d.files[i].name) return bad("file listed twice: " + d.files[i].name);
  }
  // The first file of kind 'd' becomes the store; later ones do not change it.
  store = 0;
  while (store < d.files.size() && d.files[store].kind != 'd') ++store;
  if (store == d.files.size()) return bad("no data file");
  // Assigning fresh entries and clearing the keys drops what an earlier build left, as keys are
  // appended below.
  records.assign(d.records.size(), RecordInfo{});
  fields.assign(d.fields.size(), FieldInfo{});
  keys.clear();
  // First the fields of every record, then the keys and sort fields that refer to them.
  std::vector<bool> checked(d.fields.size(), false);
  // True for a plain field of record r that the first pass has accepted. A field outside every
  // record's range stays unchecked and is refused here, so its empty description is never used.
  auto data_field_of = [&](size_t f, size_t r) {
    return checked[f] && fields[f].record == static_cast<int>(r) && !fields[f].compound;
  };
  for (size_t r = 0; r < d.records.size(); ++r) {
    const RecordEntry& re = d.records[r];
    if (d.files[re.file].kind != 'd') return bad("record stored in a key file");
    // Must come before the subtraction, which would otherwise wrap to a huge length. A slot of 40
    // with data from 12 gives an image of 28 bytes.
    if (re.data_offset > re.slot_length) return bad("record data offset beyond its slot");
    records[r].image_length = static_cast<uint16_t>(re.slot_length - re.data_offset);
    for (int f = re.first_field; f < re.first_field + re.field_count; ++f) {
      const FieldEntry& fe = d.fields[f];
      if (fe.record != r) return bad("field " + std::to_string(f) + " names another record");
      // strchr also matches the terminating zero of its list, so a zero kind needs its own test.
      if (std::strchr("nud", fe.key_kind) == nullptr || fe.key_kind == 0) return bad("unknown key kind");
      if (std::strchr("csilk", fe.type) == nullptr || fe.type == 0) return bad("unknown field type");
      FieldInfo& fi = fields[f];
      fi.record = static_cast<int>(r);
      fi.compound = fe.type == 'k';
      if (fi.compound && fe.key_kind == 'n') return bad("compound key field that is no key");
      if (!fi.compound) {
        // Offsets in the dictionary count from the start of the slot. In a slot of 40 a field at
        // 36 may be 4 bytes long, not 5.
        if (fe.offset < re.data_offset || fe.offset + fe.length > re.slot_length)
          return bad("field " + std::to_string(f) + " lies outside its record");
        // Rebased from the slot to the image: offset 16 with data from 12 becomes 4.
        fi.data = detail::describe_field(fe, static_cast<uint16_t>(fe.offset - re.data_offset), 0);
      }
      checked[f] = true;
    }
  }
  // A second pass, because a compound key may name components that come after it in the record.
  for (size_t r = 0; r < d.records.size(); ++r) {
    const RecordEntry& re = d.records[r];
    for (int f = re.first_field; f < re.first_field + re.field_count; ++f) {
      const FieldEntry& fe = d.fields[f];
      FieldInfo& fi = fields[f];
      if (fe.key_kind == 'n') continue;
      if (fe.key_file >= d.files.size() || d.files[fe.key_file].kind != 'k')
        return bad("key field " + std::to_string(f) + " without a key file");
      KeyInfo ki;
      ki.field = f;
      ki.unique = fe.key_kind == 'u';
      ki.length = fe.length;
      if (!fi.compound) {
        ki.comps.push_back(fi.data);
      } else {
        unsigned offset = 0;
        // The components are the run of entries from key_number on that name this field; the first
        // entry of another key ends it. A wrong start gives an empty run, refused below.
        for (size_t e = fe.key_number; e < d.keys.size() && d.keys[e].key_field == f; ++e) {
          const FieldEntry& ce = d.fields[d.keys[e].component];
          if (!data_field_of(d.keys[e].component, r))
            return bad("compound key component outside its record");
          unsigned align = detail::field_alignment(ce);
          // Rounds up to the component's alignment: with alignment 4, offset 5 becomes (5 + 3) / 4
          // * 4 = 8.
          offset = (offset + align - 1) / align * align;
          // The first offset is where the value lies in the record image, the second where it goes
          // in the key value.
          Component c = detail::describe_field(ce, static_cast<uint16_t>(ce.offset - re.data_offset),
                                               static_cast<uint16_t>(offset));
          c.descending = d.keys[e].order == 'd';
          ki.comps.push_back(c);
          offset += ce.length;
        }
        if (ki.comps.empty()) return bad("compound key without components");
        // Compares the end of the last component, gaps included. A field longer than that is
        // accepted.
        if (offset > fe.length) return bad("compound key longer than its field");
      }
      // Taken before the push, so it is the position this key is about to get.
      fi.key = static_cast<int>(keys.size());
      records[r].keys.push_back(fi.key);
      keys.push_back(std::move(ki));
    }
  }
  sets.assign(d.sets.size(), SetInfo{});
  sort_comps.assign(d.members.size(), {});
  for (size_t s = 0; s < d.sets.size(); ++s) {
    const SetEntry& se = d.sets[s];
    if (std::strchr("flnad", se.order) == nullptr || se.order == 0) return bad("unknown set order");
    SetInfo& si = sets[s];
    si.owner = se.owner;
    si.order = se.order;
    // One slot per record type, -1 where the type is no member. The loop below relies on this to
    // notice a type listed twice.
    si.member_entry.assign(d.records.size(), -1);
    records[se.owner].owner_of.push_back(static_cast<int>(s));
    for (int m = se.first_member; m < se.first_member + se.member_count; ++m) {
      const MemberEntry& me = d.members[m];
      if (si.member_entry[me.record] >= 0) return bad("member type listed twice in a set");
      si.member_entry[me.record] = m;
      // Pairs the set with the member entry, so a record's sets are found without searching the
      // member table.
      records[me.record].member_of.emplace_back(static_cast<int>(s), m);
      const RecordEntry& re = d.records[me.record];
      for (int k = me.first_sort; k < me.first_sort + me.sort_count; ++k) {
        const FieldEntry& fe = d.fields[d.sorts[k].field];
        if (!data_field_of(d.sorts[k].field, me.record)) return bad("sort field outside its member");
        // Indexed by member entry, not by record type: one type can be sorted differently in each
        // set it belongs to.
        sort_comps[m].push_back(
            detail::describe_field(fe, static_cast<uint16_t>(fe.offset - re.data_offset), 0));
      }
    }
  }
  return S_OKAY;
}

// --- Dictionary ------------------------------------------------------------------------------

int Task::record_index(int record_type, int* index) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!index) return S_BADARG;
  return impl_->record_of_type(record_type, index);
}

// Like record_index, reports a closed database before a null pointer and leaves the lookup to the
// implementation.
int Task::field_index(int field, int* index) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!index) return S_BADARG;
  return impl_->field_of(field, index);
}

// Returns a length, not a status, so -1 stands for a closed database as well as an unknown field.
int Task::field_length(int field) const {
  int index = 0;
  // The order matters: the dictionary is reached only once the database is open and the lookup has
  // set index.
  if (!impl_->db || impl_->field_of(field, &index) != S_OKAY ||
      static_cast<size_t>(index) >= impl_->dict->fields.size())
    return -1;
  return impl_->dict->fields[static_cast<size_t>(index)].length;
}

// Takes a position in the dictionary's table, from 0 up, not a record type as record_index does.
// The entry is copied out and stays untouched on failure.
int Task::record_entry(int index, RecordEntry* entry) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!entry) return S_BADARG;
  if (index < 0 || index >= static_cast<int>(impl_->dict->records.size())) return S_INVRECORD;
  *entry = impl_->dict->records[index];
  return S_OKAY;
}

int Task::field_entry(int index, FieldEntry* entry) const {
  if (!impl_->db) return S_NOTOPEN;
  if (!entry) return S_BADARG;
  // The negative test comes first, since the index is then used unchecked.
  if (index < 0 || index >= static_cast<int>(impl_->dict->fields.size())) return S_INVFIELD;
  *entry = impl_->dict->fields[index];
  return S_OKAY;
}

}  // namespace netdb
