// Start and stop of the utilities library, its trace channels, and the lookup of the view
// object behind a window.
//
// The library starts when it is loaded: it registers its seven trace channels (in the order of
// TraceArea) and its component classes. When it is unloaded it releases the process-wide state
// the library keeps (the release functions below) and withdraws its classes.
#pragma once

#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/types.h"

namespace frvtools {

// The library's trace channels: "frvtools", "frvtools.ftp", "frvtools.login",
// "frvtools.whatsthis", "frvtools.menu", "frvtools.zip", "frvtools.unzip".
enum class TraceArea { Main, Ftp, Login, WhatsThis, Menu, Zip, Unzip };
platform::TraceChannel trace_channel(TraceArea area = TraceArea::Main);

// What library stop releases, in this order: the current system and the pushed systems, then
// the caches (system parameters, completion hooks). A module of the library that keeps such
// state adds its release function once (for instance from a static initialiser); the releases
// of one stage run in the order they were added. Releases must not throw.
enum class StopStage { CurrentSystem, Caches };
void add_stop_release(StopStage stage, void (*release)());

// Runs the stop steps now (library stop calls this; tests use it to check the released state):
// traces "ExitInstance", runs the releases and withdraws the library's classes. Calling it
// twice runs the releases twice and withdraws nothing the second time.
void library_stop();
// Registers the channels and classes again after library_stop (tests).
void library_start();

}  // namespace frvtools

// The view object kept in the user data of a list-view window (class "NUV View", compared
// without regard to case): stored with an added reference, S_OK. E_FAIL and a null object
// when the window is such a view without an object; E_FAIL with `object` untouched for a
// handle that names no window or another kind of window. E_POINTER for a null `object`.
platform::com::HRESULT FrvGetUnknownFromWindowHandle(platform::ui::Handle window, platform::com::IUnknown** object);
