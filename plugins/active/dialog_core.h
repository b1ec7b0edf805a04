// What the calls, protection and forwarding dialogs share: the selected objects' keys, one
// record binding per object id, the merge of several objects' values into three-state boxes,
// the call-number line and the service access of the read and write policies.
//
// A record that could not be read is never shown, merged or written; a dialog whose records
// all failed (or whose session could not be prepared) ends before its sheet with S_FALSE.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/bindings.h"
#include "ferovan/dialog_class.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"

namespace frvactive {

// Runs a policy's service calls: a ComError is shown without owner and the policy fails.
template <class Body>
bool Guard(Body&& body) {
  try {
    return frvtools::as_com_error(body);
  } catch (const platform::com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

// A three-state value as the boxes keep it: 0 clear, 1 ticked, 2 indeterminate.
inline int Ticked(vs_tristate_t v) { return v == VS_TRISTATE_ON ? 1 : 0; }

// The call-number line: the first object's number, then ", " and the numbers of objects 2 and 3,
// ", ..." for the fourth, nothing after it.
inline std::string CallNumberLine(const std::vector<std::string>& numbers) {
  std::string line;
  for (size_t i = 0; i < numbers.size() && i < 4; ++i) {
    if (i) line += ", ";
    line += i < 3 ? numbers[i] : "...";
  }
  return line;
}

// The objects of one dialog and their record bindings (Record read by InitP, written by ApplyP).
template <class Record, class InitP, class ApplyP>
class ObjectData {
 public:
  using Binding = vspi::VspiImpl<vs_aktlmid_t, Record, InitP, ApplyP, InitP>;
  using IdBytes = std::array<uint8_t, sizeof(vs_id_t)>;

  void Initialize(uint32_t count, const vs_aktlmid_t* objects) {
    keys_.assign(objects, objects + count);
  }
  const std::vector<vs_aktlmid_t>& keys() const { return keys_; }

  // The type all objects share, or 0 when they differ.
  vs_aktlmtyp_t CommonType() const {
    if (keys_.empty()) return static_cast<vs_aktlmtyp_t>(0);
    for (const vs_aktlmid_t& k : keys_)
      if (k.type != keys_.front().type) return static_cast<vs_aktlmtyp_t>(0);
    return keys_.front().type;
  }

  // Reads every object's record once (two objects of one id share the record read last), in a
  // session of its own around the reads; false when that session could not be prepared (shown).
  bool CreateBindings() {
    if (created_) return true;
    const bool prepared = Guard([&] {
      frvtools::TelvoSession session;
      for (const vs_aktlmid_t& key : keys_) {
        auto binding = std::make_unique<Binding>();
        binding->Init(key, true);
        bindings_[BytesOf(key.objectid)] = std::move(binding);
      }
      session.end();
      return true;
    });
    created_ = prepared;
    return prepared;
  }

  // The binding of `id` when its record was read, else null.
  Binding* Read(const vs_id_t& id) {
    auto it = bindings_.find(BytesOf(id));
    return it == bindings_.end() || !it->second->loaded() ? nullptr : it->second.get();
  }
  // The working records of the objects that were read, in selection order.
  std::vector<Record> ReadRecords() {
    std::vector<Record> out;
    for (const vs_aktlmid_t& key : keys_)
      if (Binding* b = Read(key.objectid)) out.push_back(*b->Get(true));
    return out;
  }
  // Changes the working record of every object that was read.
  template <class Change>
  void ChangeAll(Change&& change) {
    for (const vs_aktlmid_t& key : keys_)
      if (Binding* b = Read(key.objectid)) {
        Record r = *b->Get(true);
        change(r);
        b->Set(r);
      }
  }
  // Writes every read binding in the order of the ids' bytes; stops at the first that fails.
  bool ApplyAll() {
    for (auto& [id, binding] : bindings_)
      if (binding->loaded() && !binding->Apply()) return false;
    return true;
  }

 private:
  static IdBytes BytesOf(const vs_id_t& id) {
    IdBytes b;
    std::memcpy(b.data(), &id, b.size());
    return b;
  }

  std::vector<vs_aktlmid_t> keys_;
  std::map<IdBytes, std::unique_ptr<Binding>> bindings_;
  bool created_ = false;
};

}  // namespace frvactive
