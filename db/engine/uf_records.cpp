// User functions for generic record access, wake-up orders and IP data: 21, 11, 19 and 20.
#include <algorithm>
#include <cstring>
#include <vector>

#include "uf_common.h"

namespace {

using netdb::Address;
using netdb::Task;
using uf::Context;
using uf::Input;
using uf::Output;

// --- 21: generic record access -------------------------------------------------------------------

enum AccessStatus : uint32_t {
  kAccessDone = 0,
  kAccessCapacity = 1,
  kAccessNotFound = 2,
  kAccessArea = 3,
  kAccessField = 4,
  kAccessLibrary = 5,
  kAccessType = 6,
};

constexpr size_t kWorkBuffer = 2000;

struct RecordAccess {
  Context& ctx;
  const Input& in;
  Output& out;
  size_t cap;
  uint32_t status = kAccessDone, a = 0, b = 0;
  size_t data = 0;  // bytes delivered behind the head

  void fail(uint32_t s, uint32_t word_a, uint32_t word_b) {
    status = s;
    a = word_a;
    b = word_b;
  }
  // Room for data behind the head.
  size_t room() const { return cap > UF21_HEAD ? cap - UF21_HEAD : 0; }
  // Status 1 when n bytes of data do not fit; true when they fit.
  bool fits(size_t n) {
    if (n <= room()) return true;
    fail(kAccessCapacity, uint32_t(room()), uint32_t(n));
    return false;
  }
  // A 32-bit constant stored in the input at the offset held in input word `word`; status 3 when
  // the offset leaves no four bytes inside the input.
  bool constant_at(size_t word, uint32_t* value) {
    size_t at = in.u16(word);
    if (!in.holds(at, 4)) {
      fail(kAccessArea, uint32_t(at), uint32_t(in.size()));
      return false;
    }
    *value = in.u32(at);
    return true;
  }
  // The area [from, to) of the input named by two offset words; status 3 when it is not inside.
  bool area(size_t from_word, size_t to_word, size_t* from, size_t* length) {
    size_t f = in.u16(from_word), t = in.u16(to_word);
    if (f > t || !in.holds(f, t - f)) {
      fail(kAccessArea, uint32_t(f), uint32_t(in.size()));
      return false;
    }
    *from = f;
    *length = t - f;
    return true;
  }
  // Length of `field` in `record_type` with its offset; status 4 when it is not a data field of it.
  size_t field(uint32_t field_constant, int record_type, uint32_t* offset) {
    int n = recstore__field_position(int(field_constant), record_type, offset, ctx.conn);
    if (n <= 0) fail(kAccessField, uint32_t(record_type), field_constant);
    return n > 0 ? size_t(n) : 0;
  }
  // The field of the current record named by the constant at input word `word`: its constant in
  // `f` and its length, 0 with the status set when it is not there.
  size_t named_field(size_t word, uint32_t* f) {
    uint32_t offset = 0;
    if (!constant_at(word, f)) return 0;
    int rtype = 0;
    if (ctx.task->current_type(&rtype) != netdb::S_OKAY) {
      fail(kAccessLibrary, 0, 0);
      return 0;
    }
    return field(*f, rtype, &offset);
  }
  // Runs `write` (a logged write giving a library status) on `record` in a transaction of its
  // own; status 5 with word B = `b` when the transaction is refused or a step fails.
  template <typename Write>
  bool write_in_transaction(Address record, uint32_t b_word, Write write) {
    uf::Transaction tx(ctx);
    if (!tx.begin()) {
      fail(kAccessLibrary, DBV_TRANSACTION_REFUSED, b_word);
      return false;
    }
    int s = ctx.task->make_current(record);
    if (s == netdb::S_OKAY) s = write();
    if (s != netdb::S_OKAY) {
      fail(kAccessLibrary, uint32_t(s), b_word);
      return false;
    }
    if (!tx.commit()) {
      fail(kAccessLibrary, DBV_TRANSACTION_REFUSED, b_word);
      return false;
    }
    return true;
  }

  // Types 1 to 3: write the record from the data area, all or the listed fields.
  void write_record(uint32_t type, Address record) {
    Task* t = ctx.task;
    size_t from = 0, length = 0;
    if (!area(10, 12, &from, &length)) return;
    int rtype = 0;
    if (t->current_type(&rtype) != netdb::S_OKAY) return fail(kAccessLibrary, 0, 0);
    size_t size = size_t(std::max(0, recstore__record_data_size(rtype, ctx.conn)));
    if (size == 0 || size > kWorkBuffer) return fail(kAccessType, uint32_t(rtype), uint32_t(size));
    std::vector<uint8_t> work(size), image(size);
    if (int s = t->read_record(work.data()); s != netdb::S_OKAY) return fail(kAccessLibrary, uint32_t(s), 0);
    if (length < size) return fail(kAccessArea, uint32_t(rtype), uint32_t(size));
    in.copy(from, image.data(), size);
    if (type == 2 || type == 3) {
      size_t list = in.u16(12), count = in.u16(14);
      if (!in.holds(list, count * 4)) return fail(kAccessArea, uint32_t(list), uint32_t(in.size()));
      for (size_t i = 0; i < count; ++i) {
        uint32_t f = in.u32(list + 4 * i), offset = 0;
        size_t n = field(f, rtype, &offset);
        if (n == 0) return;
        if (type == 2)
          std::memcpy(work.data() + offset, image.data() + offset, n);
        else
          std::memcpy(image.data() + offset, work.data() + offset, n);
      }
      if (type == 2) image = work;
    }
    if (!write_in_transaction(record, 0, [&] { return recstore__logged_write_record(ctx.conn, image.data()); }))
      return;
    if (fits(size)) deliver(image.data(), size);
  }

  // Type 4: write one field from the data area.
  void write_field(Address record) {
    uint32_t f = 0;
    size_t n = named_field(12, &f);
    if (n == 0) return;
    size_t from = in.u16(10);
    if (!in.holds(from, n)) return fail(kAccessArea, uint32_t(n), f);
    write_in_transaction(record, f, [&] { return recstore__logged_write_field(ctx.conn, int(f), in.at(from)); });
  }

  // Type 5: write one field under a mask; answers the new and the old value as room allows.
  void write_masked(Address record) {
    uint32_t f = 0;
    size_t n = named_field(14, &f);
    if (n == 0) return;
    size_t data_at = 0, data_length = 0, mask_at = 0, mask_length = 0;
    if (!area(10, 12, &data_at, &data_length) || !area(12, 14, &mask_at, &mask_length)) return;
    if (data_length < n || mask_length < n) return fail(kAccessArea, uint32_t(n), f);
    std::vector<uint8_t> old(n), value(n);
    if (int s = ctx.task->read_field(int(f), old.data()); s != netdb::S_OKAY)
      return fail(kAccessLibrary, uint32_t(s), f);
    for (size_t i = 0; i < n; ++i) {
      uint8_t m = in.u8(mask_at + i);
      value[i] = uint8_t((in.u8(data_at + i) & m) | (old[i] & ~m));
    }
    if (!write_in_transaction(record, f, [&] { return recstore__logged_write_field(ctx.conn, int(f), value.data()); }))
      return;
    if (2 * n <= room()) {
      deliver(value.data(), n);
      deliver(old.data(), n);
    } else if (fits(n)) {
      deliver(value.data(), n);
    }
  }

  // Reads the current record (whole, or one field when `f` is not 0) into the data; A = its type,
  // B = the field.
  void read(uint32_t f, bool name_type) {
    Task* t = ctx.task;
    int rtype = 0;
    if (t->current_type(&rtype) != netdb::S_OKAY) return fail(kAccessLibrary, 0, 0);
    if (f != 0) {
      uint32_t offset = 0;
      size_t n = field(f, rtype, &offset);
      if (n == 0 || !fits(n)) return;
      if (int s = t->read_field(int(f), out.at(UF21_HEAD + data)); s != netdb::S_OKAY)
        return fail(kAccessLibrary, uint32_t(s), f);
      data += n;
    } else {
      size_t size = size_t(std::max(0, recstore__record_data_size(rtype, ctx.conn)));
      if (!fits(size)) return;
      if (int s = t->read_record(out.at(UF21_HEAD + data)); s != netdb::S_OKAY)
        return fail(kAccessLibrary, uint32_t(s), 0);
      data += size;
    }
    if (name_type) {
      a = uint32_t(rtype);
      b = f;
    }
  }

  // Type 13: one field of every member of the found record in a set.
  void read_members() {
    Task* t = ctx.task;
    uint32_t set = 0, f = 0;
    if (!constant_at(10, &set) || !constant_at(12, &f)) return;
    long count = 0;
    int s = t->set_owner_from_current(int(set));
    if (s == netdb::S_OKAY) s = t->member_count(int(set), &count);
    if (s != netdb::S_OKAY) return fail(kAccessLibrary, uint32_t(s), 0);
    b = uint32_t(count);
    for (s = t->first_member(int(set)); s == netdb::S_OKAY; s = t->next_member(int(set))) {
      int mtype = 0;
      uint32_t offset = 0;
      if (t->current_type(&mtype) != netdb::S_OKAY) continue;
      int n = recstore__field_position(int(f), mtype, &offset, ctx.conn);
      if (n <= 0 || data + size_t(n) > room()) continue;
      if (t->read_field(int(f), out.at(UF21_HEAD + data)) != netdb::S_OKAY) continue;
      data += size_t(n);
      ++a;
    }
  }

  // Type 14: a key scan from a start value (exclusive) or from the first key.
  void key_scan() {
    Task* t = ctx.task;
    int key = int(in.u32(4));
    uint32_t greatest = in.u16(14);
    int n = recstore__field_length(t, key);
    if (n <= 0) return fail(kAccessLibrary, uint32_t(netdb::S_INVFIELD), 0);
    size_t start = in.u16(8);
    int s;
    if (start != 0) {
      if (!in.holds(start, size_t(n))) return fail(kAccessArea, uint32_t(start), uint32_t(in.size()));
      s = t->key_find(key, in.at(start));
      // Found or not, the scan goes on with the next key above the start value.
      if (s == netdb::S_OKAY || s == netdb::S_NOTFOUND) s = t->key_next(key);
    } else {
      s = t->key_first(key);
    }
    b = greatest;
    if (s == netdb::S_EOS) return;
    if (s != netdb::S_OKAY) return fail(kAccessLibrary, uint32_t(s), greatest);
    while (s == netdb::S_OKAY && a < greatest && data + size_t(n) <= room()) {
      if (t->key_read(key, out.at(UF21_HEAD + data)) != netdb::S_OKAY) break;
      data += size_t(n);
      ++a;
      s = t->key_next(key);
    }
    if (a < greatest) status = kAccessCapacity;
  }

  void deliver(const void* bytes, size_t n) {
    out.put(UF21_HEAD + data, bytes, n);
    data += n;
  }
};

// --- 11: wake-up orders ----------------------------------------------------------------------------

struct Order {
  int32_t due = 0;
  bool taken = false;
};

bool read_order(Task* t, Order* o) {
  uint8_t image[DBX__R21001_WECKAUFTRAG_SIZE];
  if (uf::read_current(t, image, sizeof image) != netdb::S_OKAY) return false;
  o->due = int32_t(uf::u32_at(image, DBX__A21001_AKT_ZEIT_OFFSET));
  o->taken = image[DBX__A21001_EINTRAG_GELESEN_OFFSET] != 0;
  return true;
}

// --- 19: IP application ports --------------------------------------------------------------------

bool add_port_record(Context& ctx, Address application, uint16_t first, uint16_t next, uint8_t type) {
  uint8_t image[DBX__R31101_IP_PORTNR_SIZE] = {};
  platform::put_u16(image, DBX__A31101_FIRST_PORT_OFFSET, first);
  platform::put_u16(image, DBX__A31101_NEXT_PORT_OFFSET, next);
  image[DBX__A31101_TYP_OFFSET] = type;
  if (recstore__logged_create(ctx.conn, DBX__R31101_IP_PORTNR, image) != netdb::S_OKAY) return false;
  // Placed after the set's current member, which is the record connected last.
  return uf::connect_to(ctx, application, uf::current_address(ctx.task), DBX__S31001_IP_APP_TO_PORT) ==
         netdb::S_OKAY;
}

}  // namespace

void recstore__uf_record_access(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                                size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_context(client, &ctx)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  RecordAccess access{ctx, in, out, uf::capacity(in.u16(16), out)};
  uint32_t type = in.u32(0);

  Address record = 0;
  bool known = (type >= 1 && type <= 6) || (type >= 11 && type <= 14);
  if (known && type != 14) {
    int key = int(in.u32(4));
    int n = recstore__field_length(t, key);
    size_t at = in.u16(8);
    if (n > 0 && !in.holds(at, size_t(n))) {
      access.fail(kAccessArea, uint32_t(at), uint32_t(in.size()));  // the key value is not inside the input
    } else if (n <= 0 || t->key_find(key, in.at(at)) != netdb::S_OKAY) {
      access.fail(kAccessNotFound, 0, 0);
    } else {
      record = uf::current_address(t);
    }
  }
  if (access.status == kAccessDone) {
    switch (type) {
      case 1: case 2: case 3: access.write_record(type, record); break;
      case 4: access.write_field(record); break;
      case 5: access.write_masked(record); break;
      case 6: access.read(0, false); break;
      case 11: {
        uint32_t f = 0;
        if (access.constant_at(10, &f)) access.read(f, true);
        break;
      }
      case 12: {
        uint32_t set = 0, f = 0;
        if (!access.constant_at(10, &set)) break;
        if (in.u16(12) != 0 && !access.constant_at(12, &f)) break;
        int s = t->find_owner(int(set));
        if (s != netdb::S_OKAY) {
          access.fail(kAccessLibrary, uint32_t(s), 0);
          break;
        }
        access.read(f, true);
        int otype = 0;
        if (access.status == kAccessField && t->current_type(&otype) == netdb::S_OKAY) access.a = uint32_t(otype);
        break;
      }
      case 13: access.read_members(); break;
      case 14: access.key_scan(); break;
      default: access.fail(kAccessType, 0, 0); break;
    }
  }
  out.u32(0, access.status);
  out.u32(4, access.a);
  out.u32(8, access.b);
  out.u16(12, UF21_HEAD);
  out.u16(14, 0);
  out.length(UF21_HEAD + access.data);
}

void recstore__uf_take_wakeup_orders(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                     uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_context(client, &ctx)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  const int key = DBX__A21001_AKT_ZEIT;
  size_t most = std::min<size_t>(in.u32(0), (out.room() - UF11_HEAD) / UF11_ENTRY);
  uint8_t due[4];
  in.copy(4, due, 4);
  int32_t until = int32_t(platform::get_u32(due, 0));
  out.zero(0, UF11_HEAD);

  // Positioning. Forward from the orders due exactly at t (or the next key above t) over taken
  // orders still due at t; then backward over untaken orders; then forward onto the first
  // untaken one of that run.
  bool found = false;
  bool at_end = false;
  Order o;
  int s = t->key_find(key, due);
  if (s == netdb::S_NOTFOUND) s = t->key_next(key);
  if (s == netdb::S_EOS) at_end = true;
  while (s == netdb::S_OKAY && read_order(t, &o) && o.due == until && o.taken) {
    s = t->key_next(key);
    if (s == netdb::S_EOS) at_end = true;
  }
  if (s == netdb::S_OKAY && o.due == until && !o.taken) found = true;
  if (s == netdb::S_OKAY || at_end) {
    s = at_end ? t->key_last(key) : t->key_prev(key);
    bool any = false;
    while (s == netdb::S_OKAY && read_order(t, &o) && !o.taken) {
      any = true;
      s = t->key_prev(key);
    }
    if (any || found) {
      // Forward again onto the first untaken order: after the taken one, or from the beginning.
      s = s == netdb::S_OKAY ? t->key_next(key) : t->key_first(key);
      found = s == netdb::S_OKAY;
    }
  }

  // Hand out the orders.
  size_t delivered = 0;
  while (found && delivered < most) {
    size_t e = UF11_HEAD + delivered * UF11_ENTRY;
    out.zero(e, UF11_ENTRY);
    if (uf::read_current(t, out.at(e), DBX__R21001_WECKAUFTRAG_SIZE) != netdb::S_OKAY) break;
    uint8_t taken = 1;
    if (recstore__logged_write_field(ctx.conn, DBX__A21001_EINTRAG_GELESEN, &taken) != netdb::S_OKAY) break;
    ++delivered;
    found = false;
    while (t->key_next(key) == netdb::S_OKAY && read_order(t, &o) && o.due <= until) {
      if (!o.taken) {
        found = true;
        break;
      }
    }
  }
  out.u32(0, uint32_t(delivered));
  out.u32(4, found && delivered == most ? 1 : 0);
  out.u32(8, UF11_HEAD);
  out.length(UF11_HEAD + delivered * UF11_ENTRY);
}

void recstore__uf_application_ports(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                    uint8_t* output, size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!uf::open_call(client, &ctx, out, 8)) return;
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint32_t type = in.u32(0);
  uint8_t key[DBX__C31001_APPLICATION_LENGTH] = {};
  in.copy(4, key, 3);
  if (t->key_find(DBX__C31001_APPLICATION, key) != netdb::S_OKAY) return out.u32(0, 2);
  Address application = uf::current_address(t);
  if (t->set_owner_from_current(DBX__S31001_IP_APP_TO_PORT) != netdb::S_OKAY) return out.u32(0, 3);

  if (type == 1) {
    uint16_t ranges = in.u16(8), singles = in.u16(10);
    if (!in.holds(16, (size_t(ranges) * 2 + singles) * 2)) return out.u32(0, UF19_ROLLED_BACK);
    uf::Transaction tx(ctx);
    bool done = tx.begin() && uf::delete_members(ctx, application, DBX__S31001_IP_APP_TO_PORT);
    size_t at = 16;
    for (uint32_t i = 0; done && i < ranges; ++i, at += 4)
      done = add_port_record(ctx, application, in.u16(at), in.u16(at + 2), 3);
    for (uint32_t i = 0; done && i < singles; i += 2, at += 4) {
      bool pair = i + 1 < singles;
      done = add_port_record(ctx, application, in.u16(at), pair ? in.u16(at + 2) : 0, pair ? 2 : 1);
    }
    if (!done || !tx.commit()) return out.u32(0, UF19_ROLLED_BACK);
    out.u16(4, ranges);
    out.u16(6, singles);
    return out.u32(0, 0);
  }
  if (type == 2) {
    size_t cap = uf::capacity(in.u16(12), out);
    size_t slots = cap > 8 ? (cap - 8) / 2 : 0;
    std::vector<uint16_t> numbers(slots);
    size_t front = 0, back = slots;
    uint16_t ranges = 0, singles = 0;
    uint32_t status = 0;
    for (int s = uf::first_member_of(t, application, DBX__S31001_IP_APP_TO_PORT); s == netdb::S_OKAY;
         s = t->next_member(DBX__S31001_IP_APP_TO_PORT)) {
      if ((back - front) * 2 < 4) {
        status = 1;
        break;
      }
      uint8_t image[DBX__R31101_IP_PORTNR_SIZE];
      if (uf::read_current(t, image, sizeof image) != netdb::S_OKAY) break;
      uint16_t first = uf::u16_at(image, DBX__A31101_FIRST_PORT_OFFSET);
      uint16_t next = uf::u16_at(image, DBX__A31101_NEXT_PORT_OFFSET);
      switch (image[DBX__A31101_TYP_OFFSET]) {
        case 3:
          numbers[front++] = first;
          numbers[front++] = next;
          ++ranges;
          break;
        case 2:
          numbers[--back] = first;
          numbers[--back] = next;
          singles += 2;
          break;
        case 1:
          numbers[--back] = first;
          ++singles;
          break;
        default: break;
      }
    }
    size_t at = 8;
    for (size_t i = 0; i < front; ++i, at += 2) out.u16(at, numbers[i]);
    for (size_t i = back; i < slots; ++i, at += 2) out.u16(at, numbers[i]);
    out.u32(0, status);
    out.u16(4, ranges);
    out.u16(6, singles);
    out.length(at);
    return;
  }
  if (type == 3) {
    uf::Transaction tx(ctx);
    if (!tx.begin() || !uf::delete_members(ctx, application, DBX__S31001_IP_APP_TO_PORT) || !tx.commit())
      return out.u32(0, UF19_ROLLED_BACK);
    return out.u32(0, 0);
  }
  out.u32(0, 4);
}

void recstore__uf_l12_termination(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                                  size_t output_room, uint32_t* output_length) {
  Output out(output, output_room, output_length);
  Context ctx;
  if (!out.fits(0, UF20_SIZE) || !uf::open_call(client, &ctx, out, UF20_SIZE)) return;  // records are read in place
  Task* t = ctx.task;
  Input in(arguments, argument_size);
  uint8_t key[DBX__C35401_L12_REI_LENGTH];
  in.copy(0, key, sizeof key);

  // Each step maps "not there" to its own status and any other failure to a library status.
  auto step = [](int s, uint32_t missing, uint32_t failed) -> uint32_t {
    if (s == netdb::S_OKAY) return 0;
    return s == netdb::S_NOTFOUND || s == netdb::S_EOS || s == netdb::S_NOTMEMBER ? missing : failed;
  };
  uint8_t* l12 = out.at(UF20_L12);
  uint32_t status = step(t->key_find(DBX__C35401_L12_REI, key), 1, 7);
  Address termination = status ? 0 : uf::current_address(t);
  if (!status) status = step(uf::read_current(t, l12, DBX__R35401_L12_TERMINIERUNG_SIZE), 1, 7);
  Address interface = 0;
  if (!status) {
    status = step(uf::read_owner(t, termination, DBX__S35501_IP_IF_TO_L12, out.at(UF20_IP_IF),
                                 DBX__R35501_IP_INTERFACE_SIZE), 2, 8);
    interface = uf::current_address(t);
  }
  if (!status)
    status = step(uf::read_owner(t, interface, DBX__S35801_QOS_PH_TO_IP_IF, out.at(UF20_QOS),
                                 DBX__R35801_QOS_PH_IF_DATA_SIZE), 3, 9);
  uint8_t subtype = l12[DBX__A35401_UNTERTYP_OFFSET];
  if (!status && subtype != 2) {
    status = step(uf::first_member_of(t, termination, DBX__S35401_L12_TO_HDLC_CH), 4, 10);
    if (!status)
      status = step(uf::read_current(t, out.at(UF20_HDLC), DBX__R36201_ROUTER_HDLC_CHANNEL_SIZE), 4, 10);
  }
  if (!status && subtype == 3) {
    status = step(uf::read_owner(t, termination, DBX__S35602_WAHLZ_TO_L12_CT, out.at(UF20_WAHLZ),
                                 DBX__R35601_WAHLZUGANG_SIZE), 5, 11);
    if (!status) {
      uint8_t terminal[DBX__C04001_PAR_ID_RNR_LENGTH] = {};
      std::memcpy(terminal, l12 + DBX__A35401_ICT_RNR_OFFSET, DBX__A35401_ICT_RNR_LENGTH);
      if (t->key_find(DBX__C04001_PAR_ID_RNR, terminal) != netdb::S_OKAY) {
        status = 12;
      } else if (uf::first_member_of(t, uf::current_address(t), DBX__S04001_ENDG_TO_TASTE) == netdb::S_OKAY) {
        uint8_t image[DBX__R04101_TASTE_SIZE];
        if (uf::read_current(t, image, sizeof image) == netdb::S_OKAY) {
          const size_t offsets[5] = {DBX__A04101_RAHMENNR_OFFSET, DBX__A04101_EINBAUPLATZ_OFFSET,
                                     DBX__A04101_ANSCHLUSSNR_OFFSET, DBX__A04101_CRI_OFFSET,
                                     DBX__A04101_TASTEN_NR_OFFSET};
          for (size_t i = 0; i < 5; ++i) out.u8(UF20_KEY_POS + i, image[offsets[i]]);
        }
      }
    }
  }
  out.u32(UF20_STATUS, status);
}
