// The set-up of a program drawn for a person, shared by the desktop (zltbrowser) and the launcher
// of the file types' verbs (ostiva-run): the display it draws on, the registrations it reads when
// started from a shell, and the drawing host installed for the program's run.
#pragma once

#include <memory>

#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"

namespace platform::qtui {

enum class Display {
  None,      // neither DISPLAY nor WAYLAND_DISPLAY is set
  Opens,     // the display answers (or Qt is told another platform by name)
  Unusable,  // set, but it cannot be drawn on: said on standard error
};

// Whether the display the environment names can be drawn on, tried before Qt starts (Qt ends the
// process when it cannot open its display). Unusable has said why in one line beginning
// "<program>: " and ending with `otherwise`, what else the person may do.
Display find_display(const char* program, const char* otherwise);

// A start that names no data folder uses the registrations scripts/run desktop made in the
// user's data folder when the installation has none; a program of a build tree then loads the
// tree's modules.
void use_the_users_registrations();

// Qt's application and the drawing host, installed as the process's host while this lives. An
// unattended run (a picture) gets the host that answers every modal at once.
class PersonsWindows {
 public:
  PersonsWindows(int& argc, char** argv, bool unattended = false);
  ~PersonsWindows();
  PersonsWindows(const PersonsWindows&) = delete;
  PersonsWindows& operator=(const PersonsWindows&) = delete;
  // The host of an unattended run (null otherwise).
  ScreenshotHost* unattended() { return unattended_; }

 private:
  Application application_;
  std::unique_ptr<QtHost> host_;
  ScreenshotHost* unattended_ = nullptr;
  std::unique_ptr<ui::HostScope> scope_;
};

}  // namespace platform::qtui
