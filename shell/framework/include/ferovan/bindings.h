// Record bindings between dialog pages and service records.
//
// A binding holds two copies of its data: the read copy (as last read from or written to the
// telephone system) and the edited copy that the pages change. Its policies carry every service
// call: the Init policy reads into the read copy, the Apply policy writes what the edited copy
// changed, the Update policy (single records) reads again. Three families:
//   vspi::VspiImpl<Key, Data, Init, Apply, Update>         one record
//   vspl::VsplImpl<Key, Data, Init, Apply, Update>         a std::list<Data>
//   vsiseq::VsiseqImpl<Sequence, Filter, Init, Apply, Update>  a std::vector fetched by a filter
// Each derives from an abstract base with Set, Get, Init and Apply and a middle base that adds the
// rest; the virtual operations keep the slot order below. No class has a virtual destructor: an
// owner deletes a binding through its concrete type.
//
//   slot  VspiImpl              VsplImpl / VsiseqImpl
//   0     Set(data)             Set(container)
//   1     Get(edited)           Get(edited)
//   2     Init(key, force, u32) Init(key, force, u32)
//   3     Apply()               Apply()            (policy gets no key)
//   4     Update(key)           ApplyToKey()       (policy gets the stored key)
//   5     -                     Clear()            (empties both copies, answers false)
// `Update()` and `Reset()` of the list families are other names of slots 4 and 5, as some
// callers know them.
//
// Policies (function objects without data):
//   Init:   bool operator()(const Key&, Data& read)            read is zeroed / empty
//   Apply:  bool operator()(const Data& read, const Data& edited)               single record
//           bool operator()(const C& read, const C& edited, const Key* key)    lists, sequences
//   Update: bool operator()(const Key&, Data& read)                             single record
// An Apply policy answers true when nothing had to be written or the write succeeded. A policy
// that writes only what changed compares with `write_if_changed`; one that must write equal
// copies too simply does not.
//
// An Apply that takes several steps (create the object, then set more of it) takes the copies
// to change instead:
//           bool operator()(Data& read, Data& edited)                           single record
//           bool operator()(C& read, C& edited, const Key* key)                lists, sequences
// and after each step that succeeded moves what the system now holds into them: a create puts
// the stored record into `read` and its new id into `edited` (`create_then_set` does both), so
// after a later step failed the next Apply creates nothing again and repeats only the steps
// whose differences remain.
//
// Failures: a failed Init or Update leaves zeroed (empty) copies and the loaded flag and stored
// key as they were; a failed Apply leaves both copies as they were (a stepwise policy: as its
// finished steps left them), so the next Apply offers the remaining differences again.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <optional>
#include <type_traits>
#include <vector>

namespace Ferovan {

// True when `read` and `edited` differ byte for byte (records) or by their elements' bytes
// (containers of records).
template <class T>
bool differs(const T& read, const T& edited) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    return std::memcmp(&read, &edited, sizeof(T)) != 0;
  } else {
    if (read.size() != edited.size()) return true;
    auto a = read.begin();
    for (auto b = edited.begin(); b != edited.end(); ++a, ++b)
      if (differs(*a, *b)) return true;
    return false;
  }
}

// The Apply policies' rule "write only what changed": calls `write()` when the copies differ
// and answers its result; true without a call when they are equal.
template <class T, class Write>
bool write_if_changed(const T& read, const T& edited, Write&& write) {
  if (!differs(read, edited)) return true;
  return static_cast<bool>(write());
}

// The steps of an Apply policy that may make its object: when the read copy's id is 0 the
// object is created from the edited copy (`create(edited)` answers the stored record, or
// nullopt on failure); the stored record becomes the read copy and its id is put into the edited
// copy. Then `set(edited)` writes the edited copy when it differs from the read copy. True when
// every step succeeded; after a failed set the copies hold the created object, so calling this
// again sets without creating a second object.
template <class Data, class Id, class Create, class Set>
bool create_then_set(Data& read, Data& edited, Id Data::*id, Create&& create, Set&& set) {
  static_assert(std::is_trivially_copyable_v<Id>, "an id is a plain value");
  const auto is_zero = [](const Id& value) {
    const Id zero{};
    return std::memcmp(&value, &zero, sizeof(Id)) == 0;
  };
  if (is_zero(read.*id)) {
    std::optional<Data> made = create(static_cast<const Data&>(edited));
    if (!made || is_zero((*made).*id)) return false;
    read = *made;
    edited.*id = (*made).*id;
  }
  return write_if_changed(read, edited, [&] { return set(static_cast<const Data&>(edited)); });
}

namespace binding_detail {
// An Apply policy in steps is one that cannot take the copies as constants.
template <class P, class... Args>
constexpr bool stepwise_v = !std::is_invocable_v<P&, const Args&...> && std::is_invocable_v<P&, Args&...>;

template <class T>
void zero(T& value) {
  static_assert(std::is_trivially_copyable_v<T>, "a record binding holds a plain record");
  std::memset(static_cast<void*>(&value), 0, sizeof(T));
}
}  // namespace binding_detail

}  // namespace Ferovan

namespace vspi {

template <class Key, class Data, class InitP, class ApplyP>
class Vspi {
 public:
  virtual void Set(const Data& data) = 0;
  virtual const Data* Get(bool edited) const = 0;
  virtual bool Init(const Key& key, bool force, uint32_t spare = 0) = 0;
  virtual bool Apply() = 0;

 protected:
  ~Vspi() = default;
};

template <class Key, class Data, class InitP, class ApplyP, class UpdateP>
class Vspi2 : public Vspi<Key, Data, InitP, ApplyP> {
 public:
  virtual bool Update(const Key& key) = 0;

 protected:
  ~Vspi2() = default;
};

template <class Key, class Data, class InitP, class ApplyP, class UpdateP>
class VspiImpl final : public Vspi2<Key, Data, InitP, ApplyP, UpdateP> {
 public:
  VspiImpl() {
    Ferovan::binding_detail::zero(edited_);
    Ferovan::binding_detail::zero(read_);
  }
  VspiImpl(const VspiImpl&) = delete;
  VspiImpl& operator=(const VspiImpl&) = delete;
  ~VspiImpl() = default;

  void Set(const Data& data) override { edited_ = data; }
  const Data* Get(bool edited) const override { return edited ? &edited_ : &read_; }

  // Reads once: unless `force`, a loaded binding answers true and keeps the user's edits.
  bool Init(const Key& key, bool force, uint32_t = 0) override {
    if (!force && loaded_) return true;
    Ferovan::binding_detail::zero(edited_);
    Ferovan::binding_detail::zero(read_);
    if (!init_(key, read_)) {
      Ferovan::binding_detail::zero(read_);  // nothing half read stays
      return false;
    }
    edited_ = read_;
    loaded_ = true;
    return true;
  }
  bool Apply() override {
    if constexpr (Ferovan::binding_detail::stepwise_v<ApplyP, Data, Data>) {
      if (!apply_(read_, edited_)) return false;  // finished steps stay in the copies
    } else {
      if (!apply_(static_cast<const Data&>(read_), static_cast<const Data&>(edited_))) return false;
    }
    read_ = edited_;
    return true;
  }
  // Reads again through the Update policy; the loaded flag is not touched.
  bool Update(const Key& key) override {
    Ferovan::binding_detail::zero(edited_);
    Ferovan::binding_detail::zero(read_);
    if (!UpdateP{}(key, read_)) {
      Ferovan::binding_detail::zero(read_);
      return false;
    }
    edited_ = read_;
    return true;
  }

  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
  Data edited_;
  Data read_;
  InitP init_;
  ApplyP apply_;
};

}  // namespace vspi

namespace Ferovan::binding_detail {

// The list and sequence families share their body; `Container` is std::list<Data> or the
// sequence type, `Key` the key or filter.
template <class Key, class Container, class InitP, class ApplyP, class UpdateP, class Base>
class ContainerBinding : public Base {
 public:
  ContainerBinding() = default;
  ContainerBinding(const ContainerBinding&) = delete;
  ContainerBinding& operator=(const ContainerBinding&) = delete;
  ~ContainerBinding() = default;

  void Set(const Container& data) override { edited_ = data; }
  const Container* Get(bool edited) const override { return edited ? &edited_ : &read_; }

  bool Init(const Key& key, bool force, uint32_t = 0) override {
    if (!force && loaded_) return true;
    edited_.clear();
    read_.clear();
    if (!init_(key, read_)) {
      read_.clear();  // nothing half read stays
      return false;
    }
    edited_ = read_;
    key_ = key;
    loaded_ = true;
    return true;
  }
  bool Apply() override { return ApplyWith(nullptr); }
  bool ApplyToKey() override { return ApplyWith(&key_); }
  bool Clear() override {
    edited_.clear();
    read_.clear();
    return false;
  }
  // Slots 4 and 5 under the names some callers use.
  bool Update() { return ApplyToKey(); }
  bool Reset() { return Clear(); }

  bool loaded() const { return loaded_; }
  const Key& key() const { return key_; }

 private:
  bool ApplyWith(const Key* key) {
    if constexpr (stepwise_v<ApplyP, Container, Container, const Key*>) {
      if (!apply_(read_, edited_, key)) return false;  // finished steps stay in the copies
    } else {
      if (!apply_(static_cast<const Container&>(read_), static_cast<const Container&>(edited_), key)) return false;
    }
    read_ = edited_;
    return true;
  }

  bool loaded_ = false;
  Key key_{};
  Container edited_;
  Container read_;
  InitP init_;
  ApplyP apply_;
};

}  // namespace Ferovan::binding_detail

namespace vspl {

template <class Key, class Data, class InitP, class ApplyP>
class Vspl {
 public:
  virtual void Set(const std::list<Data>& data) = 0;
  virtual const std::list<Data>* Get(bool edited) const = 0;
  virtual bool Init(const Key& key, bool force, uint32_t spare = 0) = 0;
  virtual bool Apply() = 0;

 protected:
  ~Vspl() = default;
};

template <class Key, class Data, class InitP, class ApplyP, class UpdateP>
class Vspl2 : public Vspl<Key, Data, InitP, ApplyP> {
 public:
  virtual bool ApplyToKey() = 0;
  virtual bool Clear() = 0;

 protected:
  ~Vspl2() = default;
};

template <class Key, class Data, class InitP, class ApplyP, class UpdateP>
class VsplImpl final : public Ferovan::binding_detail::ContainerBinding<Key, std::list<Data>, InitP, ApplyP, UpdateP,
                                                                  Vspl2<Key, Data, InitP, ApplyP, UpdateP>> {};

}  // namespace vspl

namespace vsiseq {

template <class Sequence, class Filter, class InitP, class ApplyP>
class Vsiseq {
 public:
  virtual void Set(const Sequence& data) = 0;
  virtual const Sequence* Get(bool edited) const = 0;
  virtual bool Init(const Filter& filter, bool force, uint32_t spare = 0) = 0;
  virtual bool Apply() = 0;

 protected:
  ~Vsiseq() = default;
};

template <class Sequence, class Filter, class InitP, class ApplyP, class UpdateP>
class Vsiseq2 : public Vsiseq<Sequence, Filter, InitP, ApplyP> {
 public:
  virtual bool ApplyToKey() = 0;
  virtual bool Clear() = 0;

 protected:
  ~Vsiseq2() = default;
};

template <class Sequence, class Filter, class InitP, class ApplyP, class UpdateP>
class VsiseqImpl final : public Ferovan::binding_detail::ContainerBinding<Filter, Sequence, InitP, ApplyP, UpdateP,
                                                                    Vsiseq2<Sequence, Filter, InitP, ApplyP, UpdateP>> {};

}  // namespace vsiseq
