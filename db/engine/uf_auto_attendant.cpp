// User function 38: the auto-attendant service. Name checks look at the records of one module
// through the family's module keys; clean-ups rewrite, in one transaction, every record that
// still names a deleted menu, action or list, or a deleted or renamed announcement file.
#include <cstring>
#include <functional>
#include <vector>

#include "uf_common.h"

namespace {

using netdb::Address;
using netdb::Task;

// One record type of the family: its size, unique id key, module key and name field.
struct Kind {
  int record;
  size_t size;
  int id_key;
  int module_key;
  size_t name_at;
  size_t name_width;  // characters compared, without the terminating NUL
};

constexpr Kind kSystems{DBX__R06701_AA_SYSTEM, DBX__R06701_AA_SYSTEM_SIZE, DBX__A06701_ID, DBX__A06701_AATT_ID,
                        DBX__A06701_AA_SYSTEM_NAME_OFFSET, UF38_NAME};
constexpr Kind kMenus{DBX__R06702_AA_MENU, DBX__R06702_AA_MENU_SIZE, DBX__A06702_ID, DBX__A06702_AA_SYSTEM_ID,
                      DBX__A06702_AA_MENU_NAME_OFFSET, UF38_NAME};
constexpr Kind kActions{DBX__R06703_AA_ACTION, DBX__R06703_AA_ACTION_SIZE, DBX__A06703_ID, DBX__A06703_AA_MENU_ID,
                        DBX__A06703_AA_ACTION_NAME_OFFSET, UF38_NAME};
constexpr Kind kRoutingLists{DBX__R06704_AA_ROUTING_LIST, DBX__R06704_AA_ROUTING_LIST_SIZE, DBX__A06704_ID,
                             DBX__A06704_AATT_ID, DBX__A06704_RTL_NAME_OFFSET, UF38_LIST};
constexpr Kind kAccessLists{DBX__R06706_AA_ACCESS_LIST, DBX__R06706_AA_ACCESS_LIST_SIZE, DBX__A06706_ID,
                            DBX__A06706_AATT_ID, DBX__A06706_ACL_NAME_OFFSET, UF38_LIST};

// The records whose module key equals `module`, in key order.
std::vector<Address> of_module(Task* t, const Kind& k, uint32_t module) {
  std::vector<Address> out;
  uint8_t key[4];
  platform::put_u32(key, 0, module);
  for (int s = t->key_find(k.module_key, key); s == netdb::S_OKAY; s = t->key_next(k.module_key)) {
    uint8_t value[4];
    if (t->key_read(k.module_key, value) != netdb::S_OKAY || platform::get_u32(value, 0) != module) break;
    out.push_back(uf::current_address(t));
  }
  return out;
}

// Every record of the type.
std::vector<Address> all_of(Task* t, const Kind& k) {
  std::vector<Address> out;
  for (int s = t->key_first(k.id_key); s == netdb::S_OKAY; s = t->key_next(k.id_key))
    out.push_back(uf::current_address(t));
  return out;
}

// The id of the module's record of that kind whose name is `name`; 0 when none.
uint32_t holder_of(Task* t, const Kind& k, uint32_t module, const char* name) {
  std::vector<uint8_t> image(k.size);
  for (Address a : of_module(t, k, module)) {
    if (uf::read_at(t, a, image.data(), image.size()) != netdb::S_OKAY) continue;
    if (std::strncmp(name, reinterpret_cast<const char*>(image.data() + k.name_at), k.name_width) == 0)
      return platform::get_u32(image.data(), 0);
  }
  return 0;
}

// A change to a record image: true when it changed something.
using Edit = std::function<bool(uint8_t* image)>;
struct Step {
  const Kind* kind;
  Edit edit;
};

// Clears a 32-bit reference equal to `id` at `at`.
bool clear_id(uint8_t* image, size_t at, uint32_t id) {
  if (platform::get_u32(image, at) != id) return false;
  platform::put_u32(image, at, 0);
  return true;
}

// Replaces a file name field (48 characters and a NUL) equal to `from` by `to` (empty: cleared).
bool replace_file(uint8_t* image, size_t at, const char* from, const char* to) {
  char* field = reinterpret_cast<char*>(image + at);
  if (std::strncmp(field, from, UF38_FILE) != 0) return false;
  std::memset(field, 0, UF38_FILE + 1);
  std::memcpy(field, to, strnlen(to, UF38_FILE));
  return true;
}

}  // namespace

void recstore__uf_auto_attendant(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                 uint8_t* output, size_t output_room, uint32_t* output_length) {
  uf::Output out(output, output_room, output_length);
  uf::Context ctx;
  if (!out.fits(0, UF38_SIZE) || !uf::open_call(client, &ctx, out, UF38_SIZE)) return;
  uf::Input in(arguments, argument_size);
  Task* t = ctx.task;
  const uint32_t sub = in.u32(UF38_R_SUB), module = in.u32(UF38_R_ID1), id = in.u32(UF38_R_ID2);
  char name[UF38_NAME + 1] = {}, file[UF38_FILE + 1] = {}, file2[UF38_FILE + 1] = {}, list[UF38_LIST + 1] = {};
  in.copy(UF38_R_NAME, name, UF38_NAME);
  in.copy(UF38_R_FILE, file, UF38_FILE);
  in.copy(UF38_R_FILE2, file2, UF38_FILE);
  in.copy(UF38_R_LIST, list, UF38_LIST);
  auto answer = [&](uint32_t result, uint32_t value) {
    out.u32(UF38_RESULT, result);
    out.u32(UF38_VALUE, value);
  };

  // Name checks.
  const Kind* checked = nullptr;
  const char* wanted = name;
  switch (sub) {
    case 1: checked = &kSystems; break;
    case 2: checked = &kMenus; break;
    case 3: checked = &kActions; break;
    case 21: checked = &kRoutingLists, wanted = list; break;
    case 22: checked = &kAccessLists, wanted = list; break;
    default: break;
  }
  if (checked) {
    if (!wanted[0]) return answer(UF38_REFUSED, 0);
    const uint32_t holder = holder_of(t, *checked, module, wanted);
    return answer(holder ? UF38_TAKEN : UF38_FREE, holder);
  }

  // Clean-ups: which records each sub-command reaches and what it changes in them.
  std::vector<Step> steps;
  bool by_module = false;  // file clean-ups stay on the module whose card holds the file
  const char* to = sub >= 16 ? file2 : "";
  switch (sub) {
    case 4: steps.push_back({&kSystems, [id](uint8_t* i) { return clear_id(i, DBX__A06701_MENU_ID_OFFSET, id); }}); break;
    case 5:
      steps.push_back({&kActions, [id](uint8_t* i) { return clear_id(i, DBX__A06703_NEXT_MENU_ID_OFFSET, id); }});
      break;
    case 6:
      steps.push_back({&kMenus, [id](uint8_t* i) {
                         bool changed = false;
                         for (size_t k = 0; k < DBX__A06702_ACTIONS_SPEC_LENGTH / 4; ++k)
                           changed |= clear_id(i, DBX__A06702_ACTIONS_SPEC_OFFSET + 4 * k, id);
                         return changed;
                       }});
      break;
    case 7:
      steps.push_back({&kActions, [id](uint8_t* i) { return clear_id(i, DBX__A06703_NEXT_ACTION_ID_OFFSET, id); }});
      break;
    case 8:
    case 16:
      by_module = true;
      steps.push_back({&kSystems, [&](uint8_t* i) { return replace_file(i, DBX__A06701_ANSAGE_FNAME_OFFSET, file, to); }});
      break;
    case 9:
    case 17:
      by_module = true;
      steps.push_back({&kMenus, [&](uint8_t* i) { return replace_file(i, DBX__A06702_ANSAGE_FNAME_OFFSET, file, to); }});
      break;
    case 10:
    case 18:
      by_module = true;
      steps.push_back({&kActions, [&](uint8_t* i) {
                         bool announcement = replace_file(i, DBX__A06703_ANSAGE_FNAME_OFFSET, file, to);
                         bool target = replace_file(i, DBX__A06703_ZIEL_FNAME_OFFSET, file, to);
                         // Nothing is left to play before the action.
                         if (announcement && !to[0]) i[DBX__A06703_VORHER_ANSAGEN_OFFSET] = 0;
                         return announcement || target;
                       }});
      break;
    case 19:
      steps.push_back(
          {&kSystems, [id](uint8_t* i) { return clear_id(i, DBX__A06701_ROUTING_LIST_ID_OFFSET, id); }});
      break;
    case 20:
      steps.push_back({&kSystems, [id](uint8_t* i) { return clear_id(i, DBX__A06701_ACCESS_LIST_ID_OFFSET, id); }});
      break;
    default: return answer(UF38_REFUSED, 0);
  }
  if (by_module ? (module == 0 || !file[0]) : id == 0) return answer(UF38_REFUSED, 0);

  // Collect the new images first, then write them together.
  struct Change {
    Address at;
    std::vector<uint8_t> image;
  };
  std::vector<Change> changes;
  for (const Step& step : steps) {
    for (Address a : by_module ? of_module(t, *step.kind, module) : all_of(t, *step.kind)) {
      std::vector<uint8_t> image(step.kind->size);
      if (uf::read_at(t, a, image.data(), image.size()) != netdb::S_OKAY) return answer(UF38_ROLLED_BACK, 0);
      if (step.edit(image.data())) changes.push_back({a, std::move(image)});
    }
  }
  if (changes.empty()) return answer(UF38_FREE, 0);
  uf::Transaction tx(ctx);
  bool done = tx.begin();
  for (const Change& c : changes) {
    if (!done) break;
    done = t->make_current(c.at) == netdb::S_OKAY &&
           recstore__logged_write_record(ctx.conn, c.image.data()) == netdb::S_OKAY;
  }
  done = done && tx.commit();
  answer(done ? UF38_FREE : UF38_ROLLED_BACK, done ? uint32_t(changes.size()) : 0);
}
