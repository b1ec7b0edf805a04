// COM errors with their error objects, and the library's standard way to raise one.
//
// A failed service call leaves an error object (source, description) on the calling thread.
// FrvComError carries the failing HRESULT together with that object to the catch block at the
// user-facing edge, where FrvReportError (frvtools/report.h) shows it. It is a platform::com::ComError,
// so code that catches ComError catches it too.
#pragma once

#include <string>

#include "platform/com/runtime.h"

class FrvComError : public platform::com::ComError {
 public:
  // `info` may be null (an error without error object); a reference is kept.
  FrvComError(platform::com::HRESULT hr, platform::com::IErrorInfo* info);
  FrvComError(const FrvComError& other);
  FrvComError& operator=(const FrvComError& other);
  ~FrvComError() override;

  // Takes the calling thread's error object (the thread has none afterwards) into an error
  // for `hr`.
  static FrvComError from_thread(platform::com::HRESULT hr);

  // The error object, or null; no reference is added.
  platform::com::IErrorInfo* ErrorInfo() const { return info_; }
  // Source and description of the error object in UTF-8; empty without one.
  std::string Source() const;
  std::string Description() const;
  // The system's text for the HRESULT (see FrvErrorMessage).
  std::string ErrorMessage() const;

 private:
  platform::com::IErrorInfo* info_ = nullptr;
};

// A search of the system that does not come to an end: its cursor stands still while records
// keep coming, or it answers more records than a list can hold.
inline constexpr platform::com::HRESULT FRV_E_SEARCH_NO_END = platform::com::make_hresult(0x80040010);

// The system's text for `hr`: the known status words of the component runtime and the common
// system error codes carried in HRESULTs; "Unknown error 0x%08X" for any other value.
std::string FrvErrorMessage(platform::com::HRESULT hr);

// Raises `hr` as a FrvComError whose error object has `description` (UTF-8; null: none) and
// makes that object the thread's error object as well. Traces "ZLT error (0x%x)" on "frvtools"
// at level 1 first. Returns (raising nothing) only when no error object can be made.
void FrvError(long hr, const char* description);
