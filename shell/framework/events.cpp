// The framework's events go through the utilities library. Reporting never throws into the
// allocation and enumeration paths: a failing logger is only lost.
#include "events.h"

#include "frvtools/report.h"

namespace Ferovan::detail {

void ReportFunctionFailed(const char* function) noexcept {
  try {
    FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, function, nullptr);
  } catch (...) {
  }
}

void ReportOutOfMemory(size_t bytes) noexcept {
  try {
    FrvReportOutOfMemoryEvent(bytes);
  } catch (...) {
  }
}

}  // namespace Ferovan::detail
