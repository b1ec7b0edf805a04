/*
 * Implements the key tree behind Store twice, once purely in memory and once with a text file per
 * hive. Both stores hand path lookups to the same tree functions, so they differ mainly in locking
 * and persistence. In the file store an operation passes a lambda to FileHive::run, which locks,
 * rereads the file if its stamp changed, applies the lambda to the cached tree and saves when a
 * writer reports a change. parse_hive and write_key are the two directions of the file format and
 * have to be changed together. The process-wide store is built on first use and can be swapped
 * with set_store.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/paths.h"
#include "platform/private_files.h"

#ifndef OSTIVA_INSTALL_DATA_DIR
// Used when the build does not define the macro; machine_hive_dir looks here for an installed
// hive.
#define OSTIVA_INSTALL_DATA_DIR "/usr/local/share/ostiva"
#endif

namespace platform::registry {
namespace {

// Folds A to Z and leaves other bytes alone, whatever the locale, so UTF-8 names pass through
// intact but accented letters still compare by case.
std::string lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before the next part is
      // collected.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// One node of the tree. It owns its sub-keys, and since they sit behind unique_ptr, a Key pointer
// stays valid while siblings are added. values and value_index must agree: each index entry holds
// the position of that name in values.
struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> subkeys;  // by lower-case name
  std::vector<std::pair<std::string, Value>> values;    // in order of first set
  std::unordered_map<std::string, size_t> value_index;  // lower-case name -> position

  // The pointer refers into the values vector, so it must not be kept across a set that adds a
  // value or across an erase.
  Value* find_value(const std::string& n) {
    auto it = value_index.find(lower(n));
    return it == value_index.end() ? nullptr : &values[it->second].second;
  }
  // Whether the value changed: the same value set again changes nothing.
  bool set(const std::string& n, const Value& v) {
    // An existing value is replaced in place, which keeps both its position and the spelling of
    // its first name: setting PATH after Path leaves the name Path.
    if (Value* old = find_value(n)) {
      if (*old == v) return false;
      *old = v;
      return true;
    }
    // The size before the append is the position the new value is about to take.
    value_index[lower(n)] = values.size();
    values.emplace_back(n, v);
    return true;
  }
  bool erase(const std::string& n) {
    auto it = value_index.find(lower(n));
    if (it == value_index.end()) return false;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Values after the erased one move down by one, so the index is rebuilt. With a, b, c stored
    // and b erased, c goes from position 2 to 1. Erasing therefore costs time in proportion to the
    // number of values in the key.
    value_index.clear();
    for (size_t i = 0; i < values.size(); ++i) value_index[lower(values[i].first)] = i;
    return true;
  }
};

// Returns null as soon as one part is missing and creates nothing, so readers can use it without
// altering the tree. An empty path returns the root.
Key* find_key(Key& root, const std::string& path) {
  Key* k = &root;
  for (const auto& part : split_path(path)) {
    auto it = k->subkeys.find(lower(part));
    if (it == k->subkeys.end()) return nullptr;
    k = it->second.get();
  }
  return k;
}

// Walks like find_key but adds the missing parts. Parts that already exist keep their first
// spelling; the new spelling is used for lookup alone.
Key* make_key(Key& root, const std::string& path) {
  Key* k = &root;
  for (const auto& part : split_path(path)) {
    auto& slot = k->subkeys[lower(part)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = part;
    }
    k = slot.get();
  }
  return k;
}

// Operations on one hive tree; shared by the memory and the file store.
struct HiveOps {
  static bool exists(Key& root, const std::string& p) { return find_key(root, p) != nullptr; }
  static Status del_tree(Key& root, const std::string& p) {
    auto parts = split_path(p);
    // The root has no parent to be erased from, so a path without parts is refused.
    if (parts.empty()) return Status::Invalid;
    std::string leaf = parts.back();
    parts.pop_back();
    Key* parent = &root;
    // The walk stops at the parent because erasing the map entry there destroys the key together
    // with its subtree.
    for (const auto& part : parts) {
      auto it = parent->subkeys.find(lower(part));
      if (it == parent->subkeys.end()) return Status::NotFound;
      parent = it->second.get();
    }
    return parent->subkeys.erase(lower(leaf)) ? Status::Ok : Status::NotFound;
  }
  static std::optional<std::vector<std::string>> subkeys(Key& root, const std::string& p) {
    Key* k = find_key(root, p);
    if (!k) return std::nullopt;
    std::vector<std::string> r;
    r.reserve(k->subkeys.size());
    // The map is ordered by lower-case name, but the name handed out is the one the key was
    // created with.
    for (auto& [_, sub] : k->subkeys) r.push_back(sub->name);
    return r;
  }
  static std::optional<std::vector<std::string>> value_names(Key& root, const std::string& p) {
    Key* k = find_key(root, p);
    if (!k) return std::nullopt;
    std::vector<std::string> r;
    r.reserve(k->values.size());
    for (auto& [n, _] : k->values) r.push_back(n);
    return r;
  }
  static std::optional<Value> get(Key& root, const std::string& p, const std::string& n) {
    Key* k = find_key(root, p);
    if (!k) return std::nullopt;
    Value* v = k->find_value(n);
    if (!v) return std::nullopt;
    // Returns a copy, so the caller can go on using it after the store's lock is released.
    return *v;
  }
};

// Both stores index a three-element array with the enumerator's value, so a new or reordered Hive
// member means changing those arrays too.
size_t hive_index(Hive h) { return static_cast<size_t>(h); }

// One mutex covers the three trees, and results are copied out before it is released. Nothing here
// reads or writes a file.
class MemoryStore : public Store {
 public:
  bool key_exists(Hive h, const std::string& p) override {
    std::lock_guard g(mu_);
    return HiveOps::exists(root(h), p);
  }
  Status create_key(Hive h, const std::string& p) override {
    std::lock_guard g(mu_);
    make_key(root(h), p);
    return Status::Ok;
  }
  Status delete_tree(Hive h, const std::string& p) override {
    std::lock_guard g(mu_);
    return HiveOps::del_tree(root(h), p);
  }
  std::optional<std::vector<std::string>> subkeys(Hive h, const std::string& p) override {
    std::lock_guard g(mu_);
    return HiveOps::subkeys(root(h), p);
  }
  std::optional<std::vector<std::string>> value_names(Hive h, const std::string& p) override {
    std::lock_guard g(mu_);
    return HiveOps::value_names(root(h), p);
  }
  std::optional<Value> get_value(Hive h, const std::string& p, const std::string& n) override {
    std::lock_guard g(mu_);
    return HiveOps::get(root(h), p, n);
  }
  Status set_value(Hive h, const std::string& p, const std::string& n, const Value& v) override {
    std::lock_guard g(mu_);
    make_key(root(h), p)->set(n, v);
    return Status::Ok;
  }
  Status delete_value(Hive h, const std::string& p, const std::string& n) override {
    std::lock_guard g(mu_);
    Key* k = find_key(root(h), p);
    // A missing key and a missing value give the same NotFound.
    return k && k->erase(n) ? Status::Ok : Status::NotFound;
  }

 private:
  Key& root(Hive h) { return roots_[hive_index(h)]; }
  std::mutex mu_;
  std::array<Key, 3> roots_;
};

// ---- File format ---------------------------------------------------------------------------
// First line "OSTIVA-REGISTRY 1"; then one line per key, depth first:  K "<path>"
// followed by its values:  V "<name>" <type> <data>
// with type sz | expand | dword | qword | hex | multi. Texts are quoted with \\ \" \n \r \t
// and \xHH escapes; hex data is two digits per byte; multi data is quoted texts separated by
// blanks; dword and qword are decimal.

constexpr const char* kMagic = "OSTIVA-REGISTRY 1";

// Escaping newlines is what lets the file be read line by line: a text with a line break still
// takes one line.
void put_quoted(std::string& out, const std::string& s) {
  out += '"';
  // Reading the bytes as unsigned keeps UTF-8 bytes from 0x80 up out of the c < 0x20 test, so they
  // are written unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Writes a key before its sub-keys, building the full path from the stored spellings. For B below
// A it writes the line for A with its values, then the line for A\B. Sub-keys come in map order,
// so the order in which they were created does not affect the output.
void write_key(std::string& out, const Key& k, const std::string& path) {
  if (!path.empty()) {
    out += "K ";
    put_quoted(out, path);
    out += '\n';
    for (const auto& [name, v] : k.values) {
      out += "V ";
      put_quoted(out, name);
      switch (v.type) {
        case ValueType::String: out += " sz "; put_quoted(out, v.text); break;
        case ValueType::ExpandString: out += " expand "; put_quoted(out, v.text); break;
        // Only the low 32 bits are written, which keeps the number within the limit parse_hive
        // sets for a dword: 4294967297 is written as 1.
        case ValueType::Dword: out += " dword " + std::to_string(static_cast<uint32_t>(v.number)); break;
        case ValueType::Qword: out += " qword " + std::to_string(v.number); break;
        case ValueType::Binary: {
          out += " hex ";
          char buf[4];
          for (uint8_t b : v.bytes) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
          }
          break;
        }
        case ValueType::MultiString:
          out += " multi";
          for (const auto& s : v.strings) {
            out += ' ';
            put_quoted(out, s);
          }
          break;
      }
      out += '\n';
    }
  }
  for (const auto& [_, sub] : k.subkeys) write_key(out, *sub, path.empty() ? sub->name : path + "\\" + sub->name);
}

// A cursor over one line of a hive file. The methods skip leading blanks and move the position on
// past what they read. The line is held by reference, so it must outlive the parser and stay
// unchanged meanwhile.
class LineParser {
 public:
  explicit LineParser(const std::string& line) : s_(line) {}
  bool word(std::string& w) {
    skip();
    size_t start = i_;
    while (i_ < s_.size() && s_[i_] != ' ') ++i_;
    w = s_.substr(start, i_ - start);
    return !w.empty();
  }
  // Reads one quoted text and undoes put_quoted. False means a missing opening or closing quote or
  // an unknown or cut-off escape; out may then hold part of the text.
  bool quoted(std::string& out) {
    skip();
    out.clear();
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    for (++i_; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character of the line has nothing to escape.
      if (++i_ >= s_.size()) return false;
      switch (s_[i_]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          // Both hex digits must lie within the line. For \x1f the position is on the x, the
          // digits give 1 * 16 + 15 = 31, and the position moves on by two; the loop's own step
          // then passes the last digit.
          if (i_ + 2 >= s_.size()) return false;
          int hi = hex(s_[i_ + 1]), lo = hex(s_[i_ + 2]);
          if (hi < 0 || lo < 0) return false;
          out += static_cast<char>(hi * 16 + lo);
          i_ += 2;
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool at_end() {
    skip();
    return i_ >= s_.size();
  }
  // Gives -1 for a character that is not a hex digit. It is static because parse_hive also uses it
  // for binary data.
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

 private:
  void skip() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  const std::string& s_;
  size_t i_ = 0;
};

// Accepts plain decimal digits without sign. Twenty characters are enough for the largest 64-bit
// number, 18446744073709551615. out is left alone on failure.
bool parse_number(const std::string& w, uint64_t max, uint64_t& out) {
  if (w.empty() || w.size() > 20) return false;
  uint64_t v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v cannot wrap round. With max 4294967295 and v at 429496729, a
    // last digit 5 passes, since (max - 5) / 10 is 429496729; a last digit 6 gives 429496728 and
    // is refused.
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// Adds the keys and values of the text to root and stops at the first line it does not understand.
// root may then be partly filled, so the caller passes a fresh tree and drops it on false.
bool parse_hive(const std::string& text, Key& root) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return false;
  Key* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    LineParser p(line);
    std::string tag, a, type;
    if (!p.word(tag)) return false;
    if (tag == "K") {
      if (!p.quoted(a) || !p.at_end()) return false;
      // Missing parents are created here as well. The V lines that follow belong to this key until
      // the next K line.
      cur = make_key(root, a);
      continue;
    }
    if (tag != "V" || !cur || !p.quoted(a) || !p.word(type)) return false;
    Value v;
    if (type == "sz" || type == "expand") {
      v.type = type == "sz" ? ValueType::String : ValueType::ExpandString;
      if (!p.quoted(v.text)) return false;
    } else if (type == "dword" || type == "qword") {
      std::string w;
      v.type = type == "dword" ? ValueType::Dword : ValueType::Qword;
      if (!p.word(w) || !parse_number(w, type == "dword" ? 0xFFFFFFFFull : ~0ull, v.number)) return false;
    } else if (type == "hex") {
      v.type = ValueType::Binary;
      std::string w;
      // The result is ignored on purpose: a binary value of no bytes is written with nothing after
      // its type, and reads back as empty.
      p.word(w);
      if (w.size() % 2) return false;
      for (size_t i = 0; i < w.size(); i += 2) {
        int hi = LineParser::hex(w[i]), lo = LineParser::hex(w[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      }
    } else if (type == "multi") {
      v.type = ValueType::MultiString;
      std::string s;
      // No texts at all is valid and gives an empty list.
      while (!p.at_end()) {
        if (!p.quoted(s)) return false;
        v.strings.push_back(s);
      }
    } else {
      return false;
    }
    if (!p.at_end()) return false;
    // If a name occurs twice under a key, the later line replaces the value at the earlier
    // position.
    cur->set(a, v);
  }
  return true;
}

// One hive kept in a file; every operation runs under the hive's lock file.
class FileHive {
 public:
  // users marks the current user's hive, whose folder and file run closes to other accounts.
  FileHive(std::string file, bool users) : file_(std::move(file)), users_(users) {}

  // Runs `fn(root)` on the current contents. When `write` is set and fn returns true the hive
  // is saved. Returns IoError when the file cannot be read, locked or written.
  template <class Fn>
  Status run(bool write, Fn&& fn) {
    // Threads of this process take turns here, as they share the cached tree and its stamp. The
    // lock file below does the same between processes.
    std::lock_guard g(mu_);
    std::string dir = file_.substr(0, file_.find_last_of('/'));
    // A hive holds the user's settings: its folder is the user's alone (made so, or tightened).
    if (write && !dir.empty() && !platform::make_private_dir(dir).ok()) return Status::IoError;
    // The user's hive and its folder left open to others (an earlier release, a copy made under a
    // loose umask) are closed the first time this process uses them, a reader too. (The machine's
    // hives may be an installation's, readable by every account on purpose.)
    if (users_ && !tightened_ && !dir.empty()) {
      // Set before the attempt, so tightening is tried once per object even if it fails; a failure
      // does not stop the operation.
      tightened_ = true;
      (void)platform::tighten_private_dir(dir);
      (void)platform::tighten_private_file(file_);
    }
    // The lock is taken on a separate file because save replaces the hive file by a rename: a lock
    // on the hive file itself would stay with the old inode, and the next process would lock a
    // different one.
    int lock_fd = ::open((file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) {
      // A reader in a place it cannot write (or that does not exist yet) reads unlocked.
      if (write) return Status::IoError;
    } else if (::flock(lock_fd, write ? LOCK_EX : LOCK_SH) != 0) {
      ::close(lock_fd);
      return Status::IoError;
    }
    // Refreshing after the lock is taken means a writer applies its change to what other processes
    // have already saved instead of overwriting it.
    Status st = refresh();
    if (st == Status::Ok) {
      // fn runs only on a tree that was loaded successfully. After an error the caller's result
      // variable keeps its initial value, which is why the store's reading methods start from
      // false or nullopt.
      bool changed = fn(root_);
      if (write && changed) st = save();
    }
    if (lock_fd >= 0) ::close(lock_fd);  // closing drops the lock
    return st;
  }

 private:
  // Brings root_ in line with the file, parsing only when the stamp differs from the one last
  // loaded.
  Status refresh() {
    struct stat sb;
    if (::stat(file_.c_str(), &sb) != 0) {
      if (errno != ENOENT) return Status::IoError;
      // The all-zero stamp stands for a file that does not exist, so an absent hive is not rebuilt
      // on each call.
      if (loaded_ && stamp_ == Stamp{}) return Status::Ok;
      root_ = Key{};
      loaded_ = true;
      stamp_ = Stamp{};
      return Status::Ok;
    }
    Stamp now = stamp_of(sb);
    if (loaded_ && now == stamp_) return Status::Ok;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return Status::IoError;
    std::stringstream ss;
    ss << in.rdbuf();
    Key fresh;
    if (!parse_hive(ss.str(), fresh)) {
      // Forgetting the load makes the next call read the file again, so a repaired file is picked
      // up. Until then run never reaches fn or save, and the damaged file stays as it is.
      loaded_ = false;
      return Status::IoError;
    }
    root_ = std::move(fresh);
    loaded_ = true;
    stamp_ = now;
    return Status::Ok;
  }

  // Writes the whole hive to a temporary file beside the real one and renames it into place, so
  // readers see either the old contents or the new. The fixed temporary name relies on run holding
  // the exclusive lock.
  Status save() {
    std::string text = std::string(kMagic) + "\n";
    write_key(text, root_, "");
    std::string tmp = file_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Status::IoError;
    // A temporary file left by a killed writer keeps its mode through O_TRUNC.
    if (::fchmod(fd, 0600) != 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return Status::IoError;
    }
    size_t done = 0;
    // write may take only part of the data, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        ::close(fd);
        ::unlink(tmp.c_str());
        // The hive file has not been touched at this point and still holds its earlier contents.
        return Status::IoError;
      }
      done += static_cast<size_t>(n);
    }
    // The order matters: the data is flushed to disk before the rename gives it the hive's name,
    // so a crash does not leave that name on a half-written file.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), file_.c_str()) != 0) {
      ::unlink(tmp.c_str());
      return Status::IoError;
    }
    // The tree in memory is what the file now holds: only its stamp is new.
    struct stat sb;
    if (::stat(file_.c_str(), &sb) != 0) {
      // The save itself succeeded, but without a stamp the cache cannot be matched to the file, so
      // the next call reads it again.
      loaded_ = false;
      return Status::Ok;
    }
    stamp_ = stamp_of(sb);
    return Status::Ok;
  }

  struct Stamp;
  static Stamp stamp_of(const struct stat& sb);

  // Tells whether the file is still the one last read. A save by rename brings in another inode,
  // while size and time show edits made in place.
  struct Stamp {
    uint64_t ino = 0, size = 0, mtime = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::mutex mu_;
  std::string file_;
  Key root_;
  bool loaded_ = false;
  bool users_ = false;
  bool tightened_ = false;
  Stamp stamp_;
};

// Seconds and nanoseconds are joined into one number, so two writes within the same second can
// still differ: 1 s and 5 ns gives 1000000005.
FileHive::Stamp FileHive::stamp_of(const struct stat& sb) {
  return Stamp{static_cast<uint64_t>(sb.st_ino), static_cast<uint64_t>(sb.st_size),
               static_cast<uint64_t>(sb.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(sb.st_mtim.tv_nsec)};
}

class FileStore : public Store {
 public:
  // The arguments come as user, machine, classes, but the array follows the order of Hive, with
  // the machine's hive first. Only the user's hive is marked for tightening.
  FileStore(std::string cu, std::string lm, std::string cr)
      : hives_{std::make_unique<FileHive>(std::move(lm), false), std::make_unique<FileHive>(std::move(cu), true),
               std::make_unique<FileHive>(std::move(cr), false)} {}

  bool key_exists(Hive h, const std::string& p) override {
    bool r = false;
    hive(h).run(false, [&](Key& root) { r = HiveOps::exists(root, p); return false; });
    return r;
  }
  Status create_key(Hive h, const std::string& p) override {
    // Returning false for a key that already exists spares a rewrite of the file; run still
    // reports Ok.
    return hive(h).run(true, [&](Key& root) {
      if (find_key(root, p)) return false;
      make_key(root, p);
      return true;
    });
  }
  Status delete_tree(Hive h, const std::string& p) override {
    Status r = Status::Ok;
    Status io = hive(h).run(true, [&](Key& root) { r = HiveOps::del_tree(root, p); return r == Status::Ok; });
    // The I/O status comes first: if the hive could not be loaded, the lambda never ran and r
    // still holds its initial Ok.
    return io != Status::Ok ? io : r;
  }
  std::optional<std::vector<std::string>> subkeys(Hive h, const std::string& p) override {
    std::optional<std::vector<std::string>> r;
    hive(h).run(false, [&](Key& root) { r = HiveOps::subkeys(root, p); return false; });
    return r;
  }
  std::optional<std::vector<std::string>> value_names(Hive h, const std::string& p) override {
    std::optional<std::vector<std::string>> r;
    hive(h).run(false, [&](Key& root) { r = HiveOps::value_names(root, p); return false; });
    return r;
  }
  std::optional<Value> get_value(Hive h, const std::string& p, const std::string& n) override {
    std::optional<Value> r;
    hive(h).run(false, [&](Key& root) { r = HiveOps::get(root, p, n); return false; });
    return r;
  }
  Status set_value(Hive h, const std::string& p, const std::string& n, const Value& v) override {
    // A value set as it stands already leaves the file unwritten.
    return hive(h).run(true, [&](Key& root) { return make_key(root, p)->set(n, v); });
  }
  Status delete_value(Hive h, const std::string& p, const std::string& n) override {
    Status r = Status::Ok;
    Status io = hive(h).run(true, [&](Key& root) {
      Key* k = find_key(root, p);
      r = k && k->erase(n) ? Status::Ok : Status::NotFound;
      return r == Status::Ok;
    });
    return io != Status::Ok ? io : r;
  }

 private:
  FileHive& hive(Hive h) { return *hives_[hive_index(h)]; }
  std::array<std::unique_ptr<FileHive>, 3> hives_;
};

// Guards the pointer below, not the store's contents, for which the stores have their own locks.
std::mutex g_store_mu;
std::shared_ptr<Store> g_store;

// Called by store() with g_store_mu held, so nothing in here may call store() or set_store(): the
// mutex is not recursive.
std::shared_ptr<Store> default_store() {
  const std::string data_dir = machine_hive_dir();
  std::string user_dir;
  try {
    user_dir = platform::config_dir() + "/ostiva";
  } catch (const std::exception&) {
    // Without a configuration folder the user's hive gets a subfolder of its own, so tightening it
    // leaves the folder of the machine's hives alone.
    user_dir = data_dir + "/user";
  }
  return make_file_store(user_dir + "/hkcu.reg", data_dir + "/hklm.reg", data_dir + "/hkcr.reg");
}

}  // namespace

std::string machine_hive_dir() {
  // A variable that is set but empty counts as not set.
  if (const char* d = std::getenv("OSTIVA_DATA_DIR"); d && *d) return d;
  const std::string installed = OSTIVA_INSTALL_DATA_DIR;
  struct stat st {};
  // Only hkcr.reg is looked for; hklm.reg may be absent and then reads as an empty hive.
  if (::stat((installed + "/hkcr.reg").c_str(), &st) == 0) return installed;
  try {
    return platform::app_data_dir() + "/Halbrick/Tessavo/desktop";
  } catch (const std::exception&) {
    return installed;
  }
}

std::shared_ptr<Store> make_memory_store() { return std::make_shared<MemoryStore>(); }

std::shared_ptr<Store> make_file_store(std::string hkcu_file, std::string hklm_file, std::string hkcr_file) {
  return std::make_shared<FileStore>(std::move(hkcu_file), std::move(hklm_file), std::move(hkcr_file));
}

// The environment is consulted when the default store is built, so later changes to it have no
// effect until the store is dropped. The reference does not keep the store alive.
Store& store() {
  std::lock_guard g(g_store_mu);
  if (!g_store) g_store = default_store();
  return *g_store;
}

// Releases the process's share of the previous store. A reference obtained from store() earlier
// must not be used afterwards unless someone else still owns that store.
void set_store(std::shared_ptr<Store> s) {
  std::lock_guard g(g_store_mu);
  g_store = std::move(s);
}

// An ExpandString comes back as stored, with its variables not replaced. An empty text is returned
// as a value, distinct from nullopt.
std::optional<std::string> get_string(Hive hive, const std::string& path, const std::string& name) {
  auto v = store().get_value(hive, path, name);
  if (!v || (v->type != ValueType::String && v->type != ValueType::ExpandString)) return std::nullopt;
  return v->text;
}

// The type must match exactly: a Qword gives nullopt even when its number would fit in 32 bits.
std::optional<uint32_t> get_dword(Hive hive, const std::string& path, const std::string& name) {
  auto v = store().get_value(hive, path, name);
  if (!v || v->type != ValueType::Dword) return std::nullopt;
  return static_cast<uint32_t>(v->number);
}

std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\\" + b;
}

}  // namespace platform::registry

#include "platform/registry/test_support.h"

namespace platform::registry::testing {
void use_memory_store() { set_store(make_memory_store()); }
void reset_registry_state() { set_store(nullptr); }
}  // namespace platform::registry::testing
