// Ids seen in answers, kept by the answer's type, so that a call can be given an id of its own
// object family ("sasinfo2_get" takes one from a vs_sasidlist_t answer) rather than any id.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

namespace differential {

class TypedIds {
 public:
  void add(const std::string& type, const std::vector<vs_id_t>& ids) {
    for (const vs_id_t& id : ids) {
      const std::string key(id.id, sizeof id.id);
      if (seen_[type].insert(key).second) by_type_[type].push_back(id);
      if (all_seen_.insert(key).second) all_.push_back(id);
    }
  }
  bool empty() const { return all_.empty(); }
  // An id for an [in] value of `method`, chosen by `r`: mostly one from an answer of the
  // method's family when there is one, else any id seen.
  vs_id_t pick(const char* method, uint32_t r) const {
    const std::string f = family(method);
    std::vector<const std::vector<vs_id_t>*> lists;
    size_t n = 0;
    for (const auto& [type, ids] : by_type_)
      if (!f.empty() && type.compare(0, 3 + f.size(), "vs_" + f) == 0) {
        lists.push_back(&ids);
        n += ids.size();
      }
    if (n == 0 || r % 5 == 0) return all_[(r / 5) % all_.size()];
    size_t i = (r / 5) % n;
    for (const auto* l : lists) {
      if (i < l->size()) return (*l)[i];
      i -= l->size();
    }
    return all_.front();
  }

 private:
  // The object word of a method: its first part without version digits and the words
  // "info", "list", "search" and "id" at its end ("sasinfo2_get" -> "sas", "egsearch_begin" -> "eg").
  static std::string family(const char* method) {
    std::string f(method);
    f = f.substr(0, f.find('_'));
    for (bool changed = true; changed && !f.empty();) {
      changed = false;
      while (!f.empty() && f.back() >= '0' && f.back() <= '9') f.pop_back(), changed = true;
      for (const char* end : {"info", "list", "search", "id"}) {
        const std::string e(end);
        if (f.size() > e.size() && f.compare(f.size() - e.size(), e.size(), e) == 0) {
          f.resize(f.size() - e.size());
          changed = true;
        }
      }
    }
    return f;
  }

  std::map<std::string, std::vector<vs_id_t>> by_type_;
  std::map<std::string, std::set<std::string>> seen_;
  std::vector<vs_id_t> all_;
  std::set<std::string> all_seen_;
};

}  // namespace differential
