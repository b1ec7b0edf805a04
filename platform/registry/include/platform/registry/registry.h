// The registry: hives of keys with typed values. Key paths use backslashes and compare without
// regard to ASCII case; values keep the order in which they were first set; sub-keys enumerate
// in case-insensitive name order. The process uses one Store: file-backed by default (one file
// per hive), in memory for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::registry {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

// The installation's registration root below HKLM and HKCU.
inline constexpr const char* kRoot = "Software\\Halbrick\\Ostiva Configure\\CurrentVersion";

enum class ValueType : uint32_t {
  String = 1,        // REG_SZ (UTF-8 here)
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  Dword = 4,         // REG_DWORD
  MultiString = 7,   // REG_MULTI_SZ
  Qword = 11,        // REG_QWORD
};

struct Value {
  ValueType type = ValueType::String;
  std::string text;                  // String, ExpandString
  uint64_t number = 0;               // Dword, Qword
  std::vector<uint8_t> bytes;        // Binary
  std::vector<std::string> strings;  // MultiString

  static Value string(std::string s, ValueType t = ValueType::String) {
    Value v;
    v.type = t;
    v.text = std::move(s);
    return v;
  }
  static Value dword(uint32_t n) {
    Value v;
    v.type = ValueType::Dword;
    v.number = n;
    return v;
  }
  static Value qword(uint64_t n) {
    Value v;
    v.type = ValueType::Qword;
    v.number = n;
    return v;
  }
  static Value binary(std::vector<uint8_t> b) {
    Value v;
    v.type = ValueType::Binary;
    v.bytes = std::move(b);
    return v;
  }
  static Value multi(std::vector<std::string> s) {
    Value v;
    v.type = ValueType::MultiString;
    v.strings = std::move(s);
    return v;
  }
  friend bool operator==(const Value&, const Value&) = default;
};

enum class Status { Ok, NotFound, IoError, Invalid };

// A registry of three hives. All calls are safe from several threads.
class Store {
 public:
  virtual ~Store() = default;

  // True when the key exists. The empty path is the hive's root, which always exists.
  virtual bool key_exists(Hive hive, const std::string& path) = 0;
  // Creates the key and its missing parents; Ok when it exists afterwards.
  virtual Status create_key(Hive hive, const std::string& path) = 0;
  // Deletes the key with everything below it; NotFound when it is missing. The root stays.
  virtual Status delete_tree(Hive hive, const std::string& path) = 0;
  // Names of the direct sub-keys in enumeration order; nullopt when the key is missing.
  virtual std::optional<std::vector<std::string>> subkeys(Hive hive, const std::string& path) = 0;
  // Names of the key's values in enumeration order ("" is the default value); nullopt when
  // the key is missing.
  virtual std::optional<std::vector<std::string>> value_names(Hive hive, const std::string& path) = 0;
  // The value `name` ("" = default value); nullopt when the key or the value is missing.
  virtual std::optional<Value> get_value(Hive hive, const std::string& path, const std::string& name) = 0;
  // Sets a value, creating the key when missing.
  virtual Status set_value(Hive hive, const std::string& path, const std::string& name, const Value& value) = 0;
  // Removes one value; NotFound when the key or the value is missing.
  virtual Status delete_value(Hive hive, const std::string& path, const std::string& name) = 0;
};

// A store that keeps everything in memory (tests).
std::shared_ptr<Store> make_memory_store();

// A store with one file per hive: `hkcu_file`, `hklm_file`, `hkcr_file`. Each change is
// written at once (to a temporary file that then replaces the hive file), under an exclusive
// lock of the hive file, and a hive is read again when another process changed it. A missing
// file is an empty hive; a file that cannot be parsed is treated as an I/O error and never
// overwritten.
std::shared_ptr<Store> make_file_store(std::string hkcu_file, std::string hklm_file, std::string hkcr_file);

// The folder of the machine's hives (HKLM, HKCR): $OSTIVA_DATA_DIR; else the installation's data
// directory where modules are registered there (it holds hkcr.reg); else the user's
// <data dir>/Halbrick/Tessavo/desktop, where scripts/run desktop registers the modules of a build
// tree, so that the programs started from a shell (reg, regsvr) reach the hives the desktop reads.
std::string machine_hive_dir();

// The process's store. By default a file store with HKCU in
// <config dir>/ostiva/hkcu.reg and HKLM, HKCR in hklm.reg and hkcr.reg of machine_hive_dir().
Store& store();

// Replaces the process's store (tests put an in-memory store here); null restores the default.
void set_store(std::shared_ptr<Store> s);

// Convenience readers over store(): the text of a String/ExpandString value, the number of a
// Dword value; nullopt when missing or of another type.
std::optional<std::string> get_string(Hive hive, const std::string& path, const std::string& name);
std::optional<uint32_t> get_dword(Hive hive, const std::string& path, const std::string& name);

// Joins key paths with one backslash.
std::string join(const std::string& a, const std::string& b);

}  // namespace platform::registry
