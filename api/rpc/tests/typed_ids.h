// Ids seen in answers, kept by the answer's type, so that a call can be given an id of its own
// object family ("sasinfo2_get" takes one from a vs_sasidlist_t answer) rather than any id.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <utility>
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
  // A few ids of each answer type (its first, middle and last), for calls that try one kind of
  // object after the other.
  // With a method, the ids of its own family's answers come first.
  std::vector<vs_id_t> representatives(const char* method = nullptr) const {
    std::vector<vs_id_t> out;
    std::set<std::string> seen;
    const std::string f = method ? family(method) : std::string();
    for (bool own : {true, false})
      for (const auto& [type, ids] : by_type_) {
        if (own != (!f.empty() && type.compare(0, 3 + f.size(), "vs_" + f) == 0)) continue;
        for (size_t i : {size_t{0}, ids.size() / 2, ids.size() - 1}) {
          const std::string key(ids[i].id, sizeof ids[i].id);
          if (seen.insert(key).second) out.push_back(ids[i]);
        }
      }
    return out;
  }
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
  // The ids of answers of the method's family, then every other id seen, each once.
  std::vector<vs_id_t> family_first(const char* method) const {
    const std::string f = family(method);
    std::vector<vs_id_t> out;
    std::set<std::string> seen;
    for (bool own : {true, false})
      for (const auto& [type, ids] : by_type_) {
        if (own != (!f.empty() && type.compare(0, 3 + f.size(), "vs_" + f) == 0)) continue;
        for (const vs_id_t& id : ids)
          if (seen.insert(std::string(id.id, sizeof id.id)).second) out.push_back(id);
      }
    return out;
  }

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

 private:
  std::map<std::string, std::vector<vs_id_t>> by_type_;
  std::map<std::string, std::set<std::string>> seen_;
  std::vector<vs_id_t> all_;
  std::set<std::string> all_seen_;
};

// The latest [out] values of each type (a few distinct ones), kept also by the object family
// of the method that answered them, so that a call takes one of its family's values where there
// is one: "egsearch_next2" is given a cookie of "egsearch_begin", not that of whichever search
// began last. `r` chooses among them.
class Answers {
 public:
  void add(const char* method, const std::string& type, const std::string& bytes) {
    keep(latest_[type], bytes);
    keep(by_family_[TypedIds::family(method) + " " + type], bytes);
  }
  const std::string* find(const char* method, const std::string& type, uint32_t r = 0) const {
    auto own = by_family_.find(TypedIds::family(method) + " " + type);
    if (own != by_family_.end()) return &own->second[r % own->second.size()];
    auto any = latest_.find(type);
    return any == latest_.end() ? nullptr : &any->second[r % any->second.size()];
  }
  // The value of `type` kept last, of the method's family where it has one.
  const std::string* newest(const char* method, const std::string& type) const {
    auto own = by_family_.find(TypedIds::family(method) + " " + type);
    if (own != by_family_.end()) return &own->second.back();
    auto any = latest_.find(type);
    return any == latest_.end() ? nullptr : &any->second.back();
  }
  // The values kept of `type`: the method's family's first, then the others, each once.
  std::vector<const std::string*> family_first(const char* method, const std::string& type) const {
    std::vector<const std::string*> out;
    auto own = by_family_.find(TypedIds::family(method) + " " + type);
    if (own != by_family_.end())
      for (const std::string& v : own->second) out.push_back(&v);
    auto any = latest_.find(type);
    if (any != latest_.end())
      for (const std::string& v : any->second)
        if (std::none_of(out.begin(), out.end(), [&](const std::string* o) { return *o == v; })) out.push_back(&v);
    return out;
  }

 private:
  static void keep(std::vector<std::string>& values, const std::string& bytes) {
    for (const std::string& v : values)
      if (v == bytes) return;
    if (values.size() == kKept) values.erase(values.begin());
    values.push_back(bytes);
  }
  static constexpr size_t kKept = 4;
  std::map<std::string, std::vector<std::string>> latest_, by_family_;
};

// The [in] value of a search's next call ({cookie, count}, or the cookie alone) from the cookie
// its own search began with; false when there is none or `type` is not of that shape.
inline bool next_call_input(const Answers& answers, const char* method, const char* type, xdrproc_t xdr, void* v,
                            uint32_t r) {
  const std::string t(type);
  if (t.find("next") == std::string::npos || t.size() < 6 || t.compare(t.size() - 6, 6, "_arg_t") != 0) return false;
  const std::string* cookie = answers.find(method, "vs_cookie_t", r / 64);
  const uint32_t count = 10 + r % 41;
  if (!cookie) return false;
  std::string counted = *cookie;
  for (int shift = 24; shift >= 0; shift -= 8) counted += static_cast<char>((count >> shift) & 0xff);
  for (std::string bytes : {counted, *cookie}) {
    XDR x;
    xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
    if (xdr(&x, v) && xdr_getpos(&x) == bytes.size()) return true;
    xdr_free(xdr, static_cast<char*>(v));
  }
  return false;
}

// The [in] subscriber of an active-feature call (vs_aktlmid_t) from a record of an earlier
// active-feature list: every such record begins with the subscriber's id, number and kind.
template <class ListInfo, class Element>
bool aktlm_id_from(const Answers& answers, const char* list_type, bool_t (*xdr)(XDR*, ListInfo*),
                   const Element* (*elements)(const ListInfo&, u_int*), vs_aktlmid_t* out, uint32_t r) {
  const std::string* bytes = answers.find("", list_type, r);
  if (!bytes) return false;
  std::string copy = *bytes;
  ListInfo list{};
  XDR x;
  xdrmem_create(&x, copy.data(), static_cast<u_int>(copy.size()), XDR_DECODE);
  bool found = false;
  if (xdr(&x, &list)) {
    u_int n = 0;
    const Element* e = elements(list, &n);
    if (n) {
      const Element& pick = e[(r / 7) % n];
      out->objectid = pick.objectid;
      out->react = pick.react;
      out->rnr = pick.rnr;
      out->type = pick.type;
      found = true;
    }
  }
  xdr_free(reinterpret_cast<xdrproc_t>(xdr), reinterpret_cast<char*>(&list));
  return found;
}

inline bool aktlm_id_input(const Answers& answers, const char* type, void* v, uint32_t r) {
  if (std::string(type) != "vs_aktlmid_t") return false;
  auto* out = static_cast<vs_aktlmid_t*>(v);
  switch (r % 3) {
    case 0:
      if (aktlm_id_from<vs_aktlmumltginfolistinfo_t, vs_aktlmumltginfo_t>(
              answers, "vs_aktlmumltginfolistinfo_t", xdr_vs_aktlmumltginfolistinfo_t,
              [](const vs_aktlmumltginfolistinfo_t& l, u_int* n) {
                *n = l.aktlmumltginfolist.vs_aktlmumltginfolist_t_len;
                return static_cast<const vs_aktlmumltginfo_t*>(l.aktlmumltginfolist.vs_aktlmumltginfolist_t_val);
              },
              out, r))
        return true;
      [[fallthrough]];
    case 1:
      if (aktlm_id_from<vs_aktlmschutzinfolistinfo_t, vs_aktlmschutzinfo_t>(
              answers, "vs_aktlmschutzinfolistinfo_t", xdr_vs_aktlmschutzinfolistinfo_t,
              [](const vs_aktlmschutzinfolistinfo_t& l, u_int* n) {
                *n = l.aktlmschutzinfolist.vs_aktlmschutzinfolist_t_len;
                return static_cast<const vs_aktlmschutzinfo_t*>(l.aktlmschutzinfolist.vs_aktlmschutzinfolist_t_val);
              },
              out, r))
        return true;
      [[fallthrough]];
    default:
      return aktlm_id_from<vs_aktlmanrufeinfolistinfo_t, vs_aktlmanrufeinfo_t>(
          answers, "vs_aktlmanrufeinfolistinfo_t", xdr_vs_aktlmanrufeinfolistinfo_t,
          [](const vs_aktlmanrufeinfolistinfo_t& l, u_int* n) {
            *n = l.aktlmanrufeinfolist.vs_aktlmanrufeinfolist_t_len;
            return static_cast<const vs_aktlmanrufeinfo_t*>(l.aktlmanrufeinfolist.vs_aktlmanrufeinfolist_t_val);
          },
          out, r);
  }
}

// An [in] value of a replayed call, the k-th candidate of its kind: an id of the method's own
// family first, a value an earlier answer (or the reference configuration) held, a number k.
// Writes back what was read, with the ids of the objects the database holds, are accepted
// where random values are refused. False when there is no candidate (the value stays zeroed).
inline bool replay_input(const Answers& answers, const TypedIds& ids, const char* method, const char* type,
                         xdrproc_t xdr, void* v, uint32_t k) {
  const std::string t(type);
  if (t == "vs_id_t") {
    const std::vector<vs_id_t> all = ids.family_first(method);
    if (all.empty()) return false;
    *static_cast<vs_id_t*>(v) = all[k % all.size()];
    return true;
  }
  if (t == "u_int") {
    *static_cast<u_int*>(v) = k;
    return true;
  }
  if (next_call_input(answers, method, type, xdr, v, k * 64 + 40)) return true;
  const std::vector<const std::string*> seen = answers.family_first(method, t);
  if (seen.empty()) return false;
  // A cookie: the search its family began last, which may still be open.
  std::string bytes = t == "vs_cookie_t" ? *answers.newest(method, t) : *seen[k % seen.size()];
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
  if (xdr(&x, v)) return true;
  xdr_free(xdr, static_cast<char*>(v));
  return false;
}

// Calls that the reference configuration lists with [in] values naming its objects: a record
// "call:<method>" holds the XDR bytes of the method's [in] values one after the other.
class Scripted {
 public:
  // Takes the call records out of `records`; answers the others.
  std::vector<std::pair<std::string, std::string>> take(const std::vector<std::pair<std::string, std::string>>& records) {
    std::vector<std::pair<std::string, std::string>> rest;
    for (const auto& [type, bytes] : records)
      if (type.rfind("call:", 0) == 0)
        calls_[type.substr(5)].push_back(bytes);
      else
        rest.emplace_back(type, bytes);
    return rest;
  }
  size_t count(const char* method) const {
    auto it = calls_.find(method);
    return it == calls_.end() ? 0 : it->second.size();
  }
  const std::string& call(const char* method, size_t i) const { return calls_.at(method).at(i); }

 private:
  std::map<std::string, std::vector<std::string>> calls_;
};

// Decodes a scripted call's [in] values in turn.
class GivenInputs {
 public:
  void start(const std::string& bytes) {
    bytes_ = bytes;
    xdrmem_create(&x_, bytes_.data(), static_cast<u_int>(bytes_.size()), XDR_DECODE);
  }
  // False when the value does not decode (it is freed again and stays to be filled).
  bool next(xdrproc_t xdr, void* v) {
    if (xdr(&x_, v)) return true;
    xdr_free(xdr, static_cast<char*>(v));
    return false;
  }

 private:
  std::string bytes_;
  XDR x_{};
};

}  // namespace differential
