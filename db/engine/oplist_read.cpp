// Read and scan operations of the interpreter: read (7), key range (11), equal keys (12),
// key-order list (13), filtered members (14).
//
// Their answers are built in an answer buffer of up to 50,000 bytes. Records and members are
// added only while their data fits into the room left (ops 11, 12 and 14 keep the buffer's last
// 50 bytes free); what does not fit is left out without error. A list holds at most 65,535
// records, the most its 16-bit count can say.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "oplist.h"
#include "platform/bytes.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;

constexpr size_t kReadHeader = 44;
constexpr size_t kScanRoom = RECSTORE_ANSWER_LARGE - RECSTORE_ANSWER_SCRATCH;
constexpr uint16_t kMaxCount = 0xFFFF;

struct OwnerStep {
  const uint8_t* head;  // 8 bytes: set, found flag, reserved
  ActionBlock block;
  std::vector<FieldSpec> specs;
};

struct MemberStep {
  const uint8_t* head;  // 12 bytes: second set, set, member count, reserved
  uint32_t second_set;
  uint32_t set;
  ActionBlock block;
  ActionBlock second_block;
  std::vector<FieldSpec> specs;
  std::vector<FieldSpec> second_specs;
};

std::vector<OwnerStep> read_owner_steps(EntryReader& in) {
  std::vector<OwnerStep> steps(in.u16());
  for (OwnerStep& step : steps) {
    step.head = in.bytes(8);
    step.block = read_action_block(in);
    step.specs = read_specs(in, step.block);
  }
  return steps;
}

std::vector<MemberStep> read_member_steps(EntryReader& in) {
  std::vector<MemberStep> steps(in.u16());
  for (MemberStep& step : steps) {
    step.head = in.bytes(12);
    step.second_set = get_u32(step.head, 0);
    step.set = get_u32(step.head, 4);
    step.block = read_action_block(in);
    if (step.second_set != 0) step.second_block = read_action_block(in);
    step.specs = read_specs(in, step.block);
    if (step.second_set != 0) step.second_specs = read_specs(in, step.second_block);
  }
  return steps;
}

bool fields_or_record(const ActionBlock& block) {
  return block.kind == RECSTORE_ACTION_FIELDS || block.kind == RECSTORE_ACTION_RECORD;
}

// Answers the owner steps for the record at `record`: the step with its found flag, the echo of
// its action block and, when the record has an owner in the step's set, the owner's data.
void answer_owner_steps(const std::vector<OwnerStep>& steps, netdb::Address record, Answer& out,
                        recstore_connection* conn) {
  for (const OwnerStep& step : steps) {
    size_t step_at = out.size();
    out.put(step.head, 8);
    put_u16(out.data() + step_at, 4, 0);
    out.put(step.block.head, 8);
    recstore__make_current_or(conn->task, record, 1007);
    if (!recstore__find_owner(conn->task, static_cast<int>(get_u32(step.head, 0)))) continue;
    put_u16(out.data() + step_at, 4, 1);
    if (!fields_or_record(step.block)) op_fail(1008);
    recstore__read_data(step.block, step.specs, out, conn, 1008);
  }
}

size_t owner_steps_size(const std::vector<OwnerStep>& steps) {
  size_t size = 0;
  for (const OwnerStep& step : steps) size += 16 + recstore__action_size(step.block, step.specs);
  return size;
}

// A read of one record usually answers a few hundred bytes: its answer starts this small and
// grows only when the record's members need more.
constexpr size_t kSmallReadAnswer = 1024;

// Runs `body` on a fresh answer of up to 50,000 bytes (`initial` of them allocated at first) that
// starts with room for the header. The body answers its failure by returning its code (a key
// that is not there, before anything is answered) or by throwing it. On success the header
// carries result 0 and the answer's length; on failure the answer is the header alone with the
// failure's code (and a count of 0).
template <typename Body>
uint8_t* read_answer(const uint8_t* entry, uint32_t* answer_length, recstore_connection* conn, Body body,
                     size_t initial = RECSTORE_ANSWER_LARGE) {
  // Taken by this answer alone: reads a user function makes inside the command answer plainly.
  AnswerFraming* framing = std::exchange(conn->framing, nullptr);
  const size_t head = framing ? framing->head : 0, tail = framing ? framing->tail : 0;
  // A small answer keeps its whole block, message room included, within the first size.
  if (initial < RECSTORE_ANSWER_LARGE && initial > 2 * (head + tail)) initial -= head + tail;
  AnswerBuffer buffer(static_cast<uint8_t*>(std::malloc(head + initial + tail)));
  if (!buffer) return nullptr;
  Answer out(buffer, initial, RECSTORE_ANSWER_LARGE, head, tail);
  int code = 0;
  try {
    out.put(nullptr, kReadHeader);
    code = body(out);
  } catch (const OpFailure& failure) {
    code = failure.code;
  }
  uint32_t length = code == 0 ? static_cast<uint32_t>(out.size()) : kReadHeader;
  uint8_t* answer = out.data();
  uint16_t count = get_u16(answer, 28);
  recstore__answer_header(answer, entry, kReadHeader, length, code);
  if (get_u32(entry, 0) != RECSTORE_OP_READ) put_u16(answer, 28, code == 0 ? count : 0);
  *answer_length = length;
  if (framing) framing->framed = true;
  return buffer.release();
}

int read(const uint8_t* entry, size_t size, Answer& out, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kReadHeader);
  uint16_t key_length = get_u16(entry, 20);
  const uint8_t* key = in.bytes(key_length);
  ActionBlock block = read_action_block(in);
  std::vector<FieldSpec> specs = read_specs(in, block);
  std::vector<OwnerStep> owner_steps = read_owner_steps(in);
  std::vector<MemberStep> member_steps = read_member_steps(in);

  if (int code = recstore__find_key_code(task, get_u32(entry, 16), key, key_length, DBV_NOT_FOUND)) return code;
  netdb::Address record = recstore__current_address(task, 1027);
  out.put(block.head, 8);
  recstore__read_data(block, specs, out, conn, 1028);

  uint16_t owner_count = static_cast<uint16_t>(owner_steps.size());
  out.put(&owner_count, 2);
  answer_owner_steps(owner_steps, record, out, conn);

  size_t count_at = out.size();
  out.put(nullptr, 2);
  size_t room = RECSTORE_ANSWER_LARGE - out.size();
  uint16_t answered = 0;
  for (const MemberStep& step : member_steps) {
    size_t step_size = 12 + (step.second_set != 0 ? 16 : 8);
    if (room < step_size) break;
    room -= step_size;
    size_t step_at = out.size();
    out.put(step.head, 12);
    out.put(step.block.head, 8);
    if (step.second_set != 0) out.put(step.second_block.head, 8);
    size_t member_size = recstore__action_size(step.block, step.specs) +
                         (step.second_set != 0 ? recstore__action_size(step.second_block, step.second_specs) : 0);

    recstore__make_current_or(task, record, 1010);
    if (task->set_owner_from_current(static_cast<int>(step.set)) != netdb::S_OKAY) op_fail(1010);
    uint16_t members = 0;
    int s = task->first_member(static_cast<int>(step.set));
    for (; s == netdb::S_OKAY && room >= member_size && members < kMaxCount; s = task->next_member(static_cast<int>(step.set))) {
      size_t mark = out.size();
      recstore__read_data(step.block, step.specs, out, conn, 1011);
      if (step.second_set != 0) {
        // A member without an owner in the second set is left out.
        if (!recstore__find_owner(task, static_cast<int>(step.second_set))) {
          out.truncate(mark);
          continue;
        }
        if (!fields_or_record(step.second_block)) op_fail(1009);
        recstore__read_data(step.second_block, step.second_specs, out, conn, 1009);
      }
      room -= member_size;
      ++members;
    }
    if (s < 0) op_fail(library_code(s));
    put_u16(out.data() + step_at, 8, members);
    ++answered;
  }
  // Member steps that found no room are not answered; the count says how many are.
  put_u16(out.data() + count_at, 0, answered);
  return 0;
}

// Ops 11 and 12: records in key order from the current key position while their key is not
// beyond `limit` (op 11) or equal to it (op 12).
void scan_keys(const uint8_t* entry, bool equal, const uint8_t* limit, size_t key_length, const ActionBlock& block,
               const std::vector<FieldSpec>& specs, bool positioned, Answer& out, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  int field = static_cast<int>(get_u32(entry, 16));
  bool take_all = get_u32(entry, 24) != 0;
  out.put(block.head, 8);
  size_t room = kScanRoom - out.size();
  size_t size = recstore__action_size(block, specs);
  int field_length = recstore__field_length(task, field);
  if (field_length < 0) op_fail(library_code(netdb::S_INVFIELD));
  std::vector<uint8_t> value(std::max(static_cast<size_t>(field_length), key_length), 0);
  uint16_t count = 0;
  while (positioned && size < room && count < kMaxCount) {
    int s = task->key_read(field, value.data());
    if (s != netdb::S_OKAY) op_fail(library_code(s));
    int order = std::memcmp(value.data(), limit, key_length);
    if (equal ? order != 0 : order > 0) break;
    ++count;
    room -= size;
    recstore__read_data(block, specs, out, conn, equal ? 1032 : 1031);
    if (!take_all) break;
    s = task->key_next(field);
    if (s == netdb::S_EOS) break;
    if (s != netdb::S_OKAY) op_fail(library_code(s));
  }
  put_u16(out.data(), 28, count);
}

int key_range(const uint8_t* entry, size_t size, Answer& out, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kReadHeader);
  uint32_t field = get_u32(entry, 16);
  uint16_t key_length = get_u16(entry, 20);
  const uint8_t* lower = in.bytes(key_length);
  const uint8_t* upper = in.bytes(key_length);
  ActionBlock block = read_action_block(in);
  std::vector<FieldSpec> specs = read_specs(in, block);

  // A missing lower key starts the range at the next greater key.
  int s = recstore__key_find_status(task, field, lower, key_length);
  if (s == netdb::S_NOTFOUND) s = task->key_next(static_cast<int>(field));
  if (s != netdb::S_OKAY && s != netdb::S_EOS) op_fail(library_code(s));
  scan_keys(entry, false, upper, key_length, block, specs, s == netdb::S_OKAY, out, conn);
  return 0;
}

int equal_keys(const uint8_t* entry, size_t size, Answer& out, recstore_connection* conn) {
  EntryReader in(entry, size, kReadHeader);
  uint16_t key_length = get_u16(entry, 20);
  const uint8_t* key = in.bytes(key_length);
  ActionBlock block = read_action_block(in);
  std::vector<FieldSpec> specs = read_specs(in, block);
  if (int code = recstore__find_key_code(conn->task, get_u32(entry, 16), key, key_length, DBV_NOT_FOUND)) return code;
  scan_keys(entry, true, key, key_length, block, specs, true, out, conn);
  return 0;
}

// Where a download's images go: room reserved in the answer for them, each image in `n` bytes
// as recstore__read_image writes it (cut, or zero-padded).
struct ImageTarget {
  uint8_t* at;
  size_t n;
};

void put_image(void* context, const void* image, size_t size) {
  auto* target = static_cast<ImageTarget*>(context);
  const size_t n = target->n;
  uint8_t* at = target->at;
  target->at += n;
  if (size >= n) {
    if (n) std::memcpy(at, image, n);
    return;
  }
  if (size) std::memcpy(at, image, size);
  std::memset(at + size, 0, n - size);
}

int key_list(const uint8_t* entry, size_t size, Answer& out, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kReadHeader);
  uint32_t field = get_u32(entry, 16);
  uint16_t key_length = get_u16(entry, 20);
  uint32_t mode = get_u32(entry, 24);
  uint16_t max_count = get_u16(entry, 42);
  if (mode > 3) op_fail(1000);
  bool after_key = mode == 1 || mode == 3;
  const uint8_t* key = after_key ? in.bytes(key_length) : nullptr;
  ActionBlock block = read_action_block(in);
  std::vector<FieldSpec> specs = read_specs(in, block);
  std::vector<OwnerStep> owner_steps = read_owner_steps(in);

  bool upward = mode < 2;
  auto step = [&] { return upward ? task->key_next(static_cast<int>(field)) : task->key_prev(static_cast<int>(field)); };
  int s;
  if (after_key) {
    // Found or not, the list starts at the neighbouring key: a unique key's position is placed at
    // the value without reading the record that holds it.
    s = recstore__key_find_status(task, field, key, key_length, true);
    if (s == netdb::S_OKAY || s == netdb::S_NOTFOUND) s = step();
  } else {
    s = upward ? task->key_first(static_cast<int>(field)) : task->key_last(static_cast<int>(field));
  }
  if (s == netdb::S_EOS || s == netdb::S_NOTFOUND) op_fail(DBV_NOT_FOUND);
  if (s != netdb::S_OKAY) op_fail(library_code(s));

  out.put(block.head, 8);
  size_t owner_count_at = out.size();
  out.put(nullptr, 2);
  size_t room = RECSTORE_ANSWER_LARGE - out.size();
  size_t record_size = recstore__action_size(block, specs) + owner_steps_size(owner_steps);
  uint16_t count = 0;
  // Whole images without owner steps go from the walk's rows straight into the answer; a record
  // whose image cannot be taken that way takes the step below.
  const bool images_only = block.kind == RECSTORE_ACTION_RECORD && owner_steps.empty();
  while (count < max_count && record_size < room) {
    if (images_only) {
      uint32_t fit = record_size ? static_cast<uint32_t>(std::min<size_t>((room - 1) / record_size, kMaxCount)) : kMaxCount;
      uint32_t max = std::min<uint32_t>(fit, static_cast<uint32_t>(max_count - count));
      // Room for all of them at once (the answer's limit holds it: `room` counts down from it);
      // what is not taken is given back.
      const size_t start = out.size();
      ImageTarget target{out.reserve(static_cast<size_t>(block.n) * max), block.n};
      uint32_t taken = 0;
      s = task->key_walk_images(static_cast<int>(field), upward, max, put_image, &target, &taken);
      out.truncate(start + static_cast<size_t>(block.n) * taken);
      count = static_cast<uint16_t>(count + taken);
      room -= record_size * taken;
      if (s == netdb::S_EOS) break;
      if (s != netdb::S_OKAY) op_fail(library_code(s));
      if (taken == max) break;
    }
    ++count;
    room -= record_size;
    if (block.kind == RECSTORE_ACTION_RECORD)
      recstore__read_image(task, block.n, out);
    else
      recstore__read_data(block, specs, out, conn, 1032);
    if (!owner_steps.empty()) {
      netdb::Address record = recstore__current_address(task, library_code(netdb::S_NOCR));
      if (count == 1) put_u16(out.data() + owner_count_at, 0, static_cast<uint16_t>(owner_steps.size()));
      answer_owner_steps(owner_steps, record, out, conn);
    }
    s = step();
    if (s == netdb::S_EOS) break;
    if (s != netdb::S_OKAY) op_fail(library_code(s));
  }
  put_u16(out.data(), 28, count);
  return 0;
}

int filtered_members(const uint8_t* entry, size_t size, Answer& out, recstore_connection* conn) {
  netdb::Task* task = conn->task;
  EntryReader in(entry, size, kReadHeader);
  uint16_t key_length = get_u16(entry, 20);
  bool take_all = get_u32(entry, 24) != 0;
  int set = static_cast<int>(get_u32(entry, 32));
  uint32_t field = get_u32(entry, 36);
  uint16_t compare_length = get_u16(entry, 40);
  const uint8_t* key = in.bytes(key_length);
  const uint8_t* compare = in.bytes(compare_length);
  ActionBlock block = read_action_block(in);
  std::vector<FieldSpec> specs = read_specs(in, block);

  if (int code = recstore__find_key_code(task, get_u32(entry, 16), key, key_length, DBV_NOT_FOUND)) return code;
  out.put(block.head, 8);
  size_t room = kScanRoom - out.size();
  size_t record_size = recstore__action_size(block, specs);
  int s = task->set_owner_from_current(set);
  if (s != netdb::S_OKAY) op_fail(library_code(s));
  uint16_t count = 0;
  bool stopped = false;
  for (s = task->first_member(set); s == netdb::S_OKAY && !stopped && record_size < room && count < kMaxCount;
       s = task->next_member(set)) {
    if (std::memcmp(recstore__read_field_padded(task, field, compare_length).data(), compare, compare_length) != 0)
      continue;
    ++count;
    room -= record_size;
    stopped = !take_all;
    recstore__read_data(block, specs, out, conn, 1030);
  }
  if (s < 0) op_fail(library_code(s));
  put_u16(out.data(), 28, count);
  return 0;
}

}  // namespace

int recstore__read_image_code(recstore_connection* conn, uint32_t field, const uint8_t* key, size_t key_length,
                              uint8_t* out, size_t n) {
  netdb::Task* task = conn->task;
  if (!task) return library_code(netdb::S_NOTOPEN);
  // recstore__find_key_code's find (a closed database answers as the interpreter's check of it
  // does), and the record's image as recstore__read_image takes it.
  const void* image = nullptr;
  size_t size = 0;
  if (int s = task->key_find_image(static_cast<int>(field), key, key_length, &image, &size))
    return s == netdb::S_NOTFOUND ? DBV_NOT_FOUND : library_code(s);
  if (!image) return 1005;
  // The answer's header, action block, image and both step counts must fit into one answer.
  if (kReadHeader + 8 + n + 4 > RECSTORE_ANSWER_LARGE) return RECSTORE_DETAIL_ANSWER_FULL;
  recstore__copy_image(image, size, out, n);
  return 0;
}

uint8_t* recstore__op_read(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return read_answer(
      entry, answer_length, conn, [&](Answer& out) { return read(entry, size, out, conn); }, kSmallReadAnswer);
}

uint8_t* recstore__op_key_range(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return read_answer(entry, answer_length, conn, [&](Answer& out) { return key_range(entry, size, out, conn); });
}

uint8_t* recstore__op_equal_keys(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return read_answer(entry, answer_length, conn, [&](Answer& out) { return equal_keys(entry, size, out, conn); });
}

uint8_t* recstore__op_key_list(const uint8_t* entry, size_t size, uint32_t* answer_length, recstore_connection* conn) {
  return read_answer(entry, answer_length, conn, [&](Answer& out) { return key_list(entry, size, out, conn); });
}

uint8_t* recstore__op_filtered_members(const uint8_t* entry, size_t size, uint32_t* answer_length,
                                       recstore_connection* conn) {
  return read_answer(entry, answer_length, conn, [&](Answer& out) { return filtered_members(entry, size, out, conn); });
}
