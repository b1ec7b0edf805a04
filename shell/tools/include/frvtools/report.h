// Reporting failures to the user in a message box; the events for the event log of the service
// software, which a technician can export later, are frvbase's (frvbase/events.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frvbase/events.h"
#include "platform/com/runtime.h"
#include "ui/types.h"

// The error-report component: one box with a caption and a text, shown with OK (Show) or with
// two answers (ShowChoice: Yes gives S_OK, No gives S_FALSE). The library registers its own
// class under this class id; the interface has the same id.
struct IFrvErrorReport : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30713DB-06BD-11D3-AD86-00E02935D8C8");
  virtual platform::com::HRESULT Show(platform::ui::Handle owner) = 0;
  virtual platform::com::HRESULT ShowChoice(platform::ui::Handle owner) = 0;
  virtual platform::com::HRESULT SetCaption(const char* caption) = 0;
  virtual platform::com::HRESULT SetText(const char* text) = 0;
};
inline constexpr platform::com::CLSID CLSID_FrvErrorReport = IFrvErrorReport::iid;

// Creates the error-report component, sets caption and text (UTF-8), then shows it with
// ShowChoice when `choice` is true, else with Show. Returns the show call's result (with
// `choice`: S_FALSE when the user answered No), or the failure of creating the component or
// setting a text, in which case nothing was shown. Never throws.
platform::com::HRESULT FrvReportError(platform::ui::Handle owner, const char* caption, const char* text, bool choice);

// The form above with the library's caption "Error report" (string 1362) and no choice.
platform::com::HRESULT FrvReportError(platform::ui::Handle owner, const char* text);

// Whether an error object's source is a class's program id ("Telvo15.TelvoOffline.1": names
// joined by dots, the last a number), which says nothing to the person and is not shown.
bool FrvSourceIsProgramId(const std::string& source);

// Shows a COM error: "source:\r\n\r\ndescription" from its error object (the source line only
// when there is a source that is no class's program id, which goes to the trace), or the
// system's text of the HRESULT when the description is empty
// or there is no error object; no caption of its own, MB_TASKMODAL | MB_ICONERROR. A plain
// ComError has no error object. Returns the error's HRESULT. Never throws.
platform::com::HRESULT FrvReportError(platform::ui::Handle owner, const platform::com::ComError& error);
// A system that cannot be reached (its session could not be opened) is told once: the same text
// for the same system again, before a session of it opened, shows no box.
// The same under the caller's caption (UTF-8; the program's name, say).
platform::com::HRESULT FrvReportError(platform::ui::Handle owner, const platform::com::ComError& error,
                                      const std::string& caption);
