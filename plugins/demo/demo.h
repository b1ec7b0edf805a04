// The demo plug-in frvdemo, the model of a plug-in: the list folder "Demo timers" below every
// system, whose rows are the system's adjustable timers as the service hands them out
// (folder.cpp), a property sheet of two pages over one record binding (sheet.cpp) and a wizard
// that sets a timer (wizard.cpp). Its class is a row of classes.tsv, its texts and dialogs are
// res/frvdemo.res.tsv.
#pragma once

#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/bindings.h"
#include "frvdemo_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"
#include "ui/window.h"

namespace frvdemo {

using platform::com::HRESULT;

// The ids of res/frvdemo.res.tsv.
inline constexpr int IDS_FOLDER_NAME = 100, IDS_COL_TIMER = 102, IDS_COL_VALUE = 103, IDS_COL_UNIT = 104;
inline constexpr int IDS_VALUE_NEEDED = 105, IDS_WRITE_REFUSED = 106, IDS_WIZARD_CAPTION = 107;
inline constexpr int IDS_TIMER_TITLE = 108, IDS_TIMER_SUBTITLE = 109, IDS_VALUE_TITLE = 110, IDS_VALUE_SUBTITLE = 111;
inline constexpr int IDS_TIMER_NEEDED = 112, IDS_SUMMARY = 113;
inline constexpr int IDM_FOLDER = 200, IDM_ITEM = 201;
inline constexpr unsigned ID_SET_TIMER = 32768, ID_PROPERTIES = 32769;
inline constexpr int IDD_VALUE = 300, IDC_VALUE = 302, IDC_UNIT = 304;
inline constexpr int IDD_DEFAULT = 310, IDC_DEFAULT_VALUE = 312, IDC_USE_DEFAULT = 313;
inline constexpr int IDD_WELCOME = 320, IDC_WELCOME_TITLE = 321;
inline constexpr int IDD_TIMER = 330, IDC_TIMER = 332;
inline constexpr int IDD_WIZARD_VALUE = 340, IDC_WIZARD_VALUE = 342, IDC_WIZARD_UNIT = 344;
inline constexpr int IDD_FINISH = 350, IDC_FINISH_TITLE = 351, IDC_SUMMARY = 352;

const platform::ui::ModuleResources& module_resources();
platform::ui::ResourceRef own();
platform::TraceChannel trace_channel();

// A timer's name and a unit's name, as the lists show them.
std::string timer_name(vs_zeiten_t timer);
std::string unit_name(vs_zeiteinheit_t unit);

// The units a value is given in, in the order of the unit lists.
inline constexpr vs_zeiteinheit_t kUnits[] = {VS_ZEIT_MS, VS_ZEIT_SEC, VS_ZEIT_MIN};
// Fills the unit list `id` of `page` (once).
void fill_units(platform::ui::Window& page, int id);
// The value typed and the unit chosen (an index of kUnits) into `timer`; false, and `timer` as it
// was, when the value is no whole number of at most nine digits or no unit is chosen.
bool read_value(const std::string& digits, int unit, vs_zeitinfo_t& timer);

// What the sheet edits: a timer as the system holds it, with its default beside it.
struct DemoTimer {
  vs_zeitinfo_t timer;
  vs_zeitinfodef_t preset;
};

// The sheet's binding: read once (the timer and its default), written on OK or Apply when the
// timer changed. A failure is shown to the user; a value the system refuses is written nowhere.
bool read_timer(vs_zeiten_t timer, DemoTimer& read);
// Writes `timer`; false when the system refused it or a call failed (either shown).
bool write_timer(const vs_zeitinfo_t& timer);
struct ReadTimer {
  bool operator()(const vs_zeiten_t& timer, DemoTimer& read) const { return read_timer(timer, read); }
};
struct WriteTimer {
  bool operator()(const DemoTimer& read, const DemoTimer& edited) const {
    return Ferovan::write_if_changed(read.timer, edited.timer, [&] { return write_timer(edited.timer); });
  }
};
using TimerBinding = vspi::VspiImpl<vs_zeiten_t, DemoTimer, ReadTimer, WriteTimer, ReadTimer>;

// The property sheet of `timer` over `owner`: S_OK once a change was written, S_FALSE when none
// was, a failure code when the timer could not be read (shown).
HRESULT ShowTimerSheet(platform::ui::Handle owner, vs_zeiten_t timer);

// The wizard "Set a timer" over `owner`, offering `timers`: S_OK once Finish wrote, else S_FALSE.
HRESULT RunSetTimerWizard(platform::ui::Handle owner, const std::vector<vs_zeitinfo_t>& timers);

HRESULT CreateDemoFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvdemo
