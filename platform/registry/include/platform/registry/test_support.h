// Test hooks of the registry.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry::testing {

// Puts a fresh, empty in-memory store in place of the process's store.
void use_memory_store();

// Drops the process's store; the next use opens the default file store from the environment.
void reset_registry_state();

// An in-memory store that takes keys but refuses to store values, as a full disk would; with
// `refuse_keys` it refuses new keys too.
class RefusingStore : public Store {
 public:
  bool key_exists(Hive h, const std::string& p) override { return inner_->key_exists(h, p); }
  Status create_key(Hive h, const std::string& p) override {
    return refuse_keys ? Status::IoError : inner_->create_key(h, p);
  }
  Status delete_tree(Hive h, const std::string& p) override { return inner_->delete_tree(h, p); }
  std::optional<std::vector<std::string>> subkeys(Hive h, const std::string& p) override {
    return inner_->subkeys(h, p);
  }
  std::optional<std::vector<std::string>> value_names(Hive h, const std::string& p) override {
    return inner_->value_names(h, p);
  }
  std::optional<Value> get_value(Hive h, const std::string& p, const std::string& n) override {
    return inner_->get_value(h, p, n);
  }
  Status set_value(Hive, const std::string&, const std::string&, const Value&) override { return Status::IoError; }
  Status delete_value(Hive h, const std::string& p, const std::string& n) override {
    return inner_->delete_value(h, p, n);
  }
  bool refuse_keys = false;

 private:
  std::shared_ptr<Store> inner_ = make_memory_store();
};

}  // namespace platform::registry::testing
