// reg: reads and sets values of the registry hives the programs use (the user's hive in
// $XDG_CONFIG_HOME/ostiva/hkcu.reg, the machine's in OSTIVA_DATA_DIR), also while they run.
//
//   reg set <key> <name> <text>             a string value
//   reg set <key> <name> --dword <number>   a 32-bit number (decimal or 0x hexadecimal)
//   reg get <key> [<name>]                  the value, or every value of the key, one a line
//   reg delete <key> [<name>]               the value, or the key with everything below it
//
// A key is written as HKCU\..., HKLM\... or HKCR\... with backslashes; "HKCU\...\NUV\FileTransfer"
// stands for the key below the installation's root (the key "NUV\FileTransfer" below
// "HKCU\Software\Halbrick\Ostiva Configure\CurrentVersion"). The name "" is the key's default
// value.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

#include "platform/registry/registry.h"

namespace {

namespace reg = platform::registry;

// The usage, on standard output when asked for (status 0), else on standard error (status 2).
int usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: reg set <key> <name> <text>\n"
               "       reg set <key> <name> --dword <number>\n"
               "       reg get <key> [<name>]\n"
               "       reg delete <key> [<name>]\n"
               "  <key>: HKCU\\..., HKLM\\... or HKCR\\...; HKCU\\...\\NUV\\FileTransfer is the key below\n"
               "  HKCU\\%s\n"
               "  HKCU is $XDG_CONFIG_HOME/ostiva/hkcu.reg; HKLM and HKCR are in %s\n",
               reg::kRoot, reg::machine_hive_dir().c_str());
  return asked ? 0 : 2;
}

struct Key {
  reg::Hive hive;
  std::string path;
};

std::optional<Key> parse_key(const std::string& text) {
  const size_t slash = text.find('\\');
  const std::string head = text.substr(0, slash);
  Key key{};
  if (strcasecmp(head.c_str(), "HKCU") == 0 || strcasecmp(head.c_str(), "HKEY_CURRENT_USER") == 0)
    key.hive = reg::Hive::CurrentUser;
  else if (strcasecmp(head.c_str(), "HKLM") == 0 || strcasecmp(head.c_str(), "HKEY_LOCAL_MACHINE") == 0)
    key.hive = reg::Hive::LocalMachine;
  else if (strcasecmp(head.c_str(), "HKCR") == 0 || strcasecmp(head.c_str(), "HKEY_CLASSES_ROOT") == 0)
    key.hive = reg::Hive::ClassesRoot;
  else
    return std::nullopt;
  std::string path = slash == std::string::npos ? std::string() : text.substr(slash + 1);
  if (path == "..." || path.rfind("...\\", 0) == 0) path = reg::join(reg::kRoot, path.substr(path.size() > 3 ? 4 : 3));
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.find("\\\\") != std::string::npos || (!path.empty() && path[0] == '\\')) return std::nullopt;
  key.path = path;
  return key;
}

std::string shown(const reg::Value& v) {
  switch (v.type) {
    case reg::ValueType::String:
    case reg::ValueType::ExpandString:
      return v.text;
    case reg::ValueType::Dword:
    case reg::ValueType::Qword:
      return std::to_string(v.number);
    case reg::ValueType::MultiString: {
      std::string out;
      for (const auto& s : v.strings) out += (out.empty() ? "" : "\n") + s;
      return out;
    }
    case reg::ValueType::Binary: {
      std::string out;
      char hex[3];
      for (uint8_t b : v.bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
      }
      return out;
    }
  }
  return {};
}

int failed(const char* what, const std::string& key) {
  std::fprintf(stderr, "reg: cannot %s %s: the hive cannot be read or written\n", what, key.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage(true);
  if (argc >= 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "reg: unknown option %s\n", argv[1]);
    return usage();
  }
  if (argc >= 2 && std::strcmp(argv[1], "set") != 0 && std::strcmp(argv[1], "get") != 0 &&
      std::strcmp(argv[1], "delete") != 0) {
    std::fprintf(stderr, "reg: %s is no command (set, get, delete)\n", argv[1]);
    return usage();
  }
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::optional<Key> key = parse_key(argv[2]);
  if (!key) {
    std::fprintf(stderr, "reg: %s is no key (HKCU\\..., HKLM\\... or HKCR\\...)\n", argv[2]);
    return 2;
  }
  reg::Store& store = reg::store();
  if (command == "set") {
    reg::Value value;
    if (argc == 5) {
      value = reg::Value::string(argv[4]);
    } else if (argc == 6 && std::string(argv[4]) == "--dword") {
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(argv[5], &end, 0);
      if (errno != 0 || end == argv[5] || *end != '\0' || n > 0xFFFFFFFFull || argv[5][0] == '-') {
        std::fprintf(stderr, "reg: %s is no 32-bit number\n", argv[5]);
        return 2;
      }
      value = reg::Value::dword(static_cast<uint32_t>(n));
    } else {
      return usage();
    }
    if (store.set_value(key->hive, key->path, argv[3], value) != reg::Status::Ok) return failed("set", argv[2]);
    return 0;
  }
  if (command == "get" && (argc == 3 || argc == 4)) {
    if (argc == 4) {
      const auto v = store.get_value(key->hive, key->path, argv[3]);
      if (!v) {
        std::fprintf(stderr, "reg: %s has no value \"%s\"\n", argv[2], argv[3]);
        return 1;
      }
      std::printf("%s\n", shown(*v).c_str());
      return 0;
    }
    const auto names = store.value_names(key->hive, key->path);
    if (!names) {
      std::fprintf(stderr, "reg: there is no key %s\n", argv[2]);
      return 1;
    }
    for (const auto& name : *names)
      if (const auto v = store.get_value(key->hive, key->path, name))
        std::printf("%s = %s\n", name.c_str(), shown(*v).c_str());
    return 0;
  }
  if (command == "delete" && (argc == 3 || argc == 4)) {
    const reg::Status st =
        argc == 4 ? store.delete_value(key->hive, key->path, argv[3]) : store.delete_tree(key->hive, key->path);
    if (st == reg::Status::NotFound) {
      std::fprintf(stderr, "reg: %s has no %s\n", argv[2], argc == 4 ? "such value" : "such key");
      return 1;
    }
    if (st != reg::Status::Ok) return failed("delete", argv[2]);
    return 0;
  }
  return usage();
}
