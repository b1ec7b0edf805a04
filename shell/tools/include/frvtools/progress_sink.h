// A progress sink over the host's progress window for transfers of several files: the bytes
// reported for each file are added up (a report below the last one starts the next file), the
// bar runs over `total` (0: the maximum each report gives), and a Cancel in the window asks the transfer to stop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "frvtools/transfer.h"
#include "platform/com/unknown.h"
#include "ui/host.h"

namespace frvtools {

class CHostProgressSink final : public platform::com::ComObject<CHostProgressSink, IFrvProgressNotify> {
 public:
  // A sink with the host's progress window titled `title`.
  static platform::com::ComPtr<CHostProgressSink> Start(std::string_view title, uint64_t total) {
    platform::com::ComPtr<CHostProgressSink> sink;
    CHostProgressSink::create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void());
    sink->progress = platform::ui::host().progress(title, 0);
    sink->total = total;
    return sink;
  }
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv);
  }
  platform::com::HRESULT OnProgress(uint32_t current, uint32_t maximum) override {
    if (current != 0 || maximum != 0) {
      if (current < last_) base_ += last_;
      last_ = current;
      done = base_ + current;
      const uint64_t over = total ? total : maximum;
      if (progress) progress->set_progress(done, std::max(over, done));
    }
    return progress && progress->cancelled() ? platform::com::S_FALSE : platform::com::S_OK;
  }

  std::unique_ptr<platform::ui::Progress> progress;
  uint64_t total = 0, done = 0;

 private:
  uint64_t base_ = 0;
  uint32_t last_ = 0;
};

}  // namespace frvtools
