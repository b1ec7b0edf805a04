// The fixture with which uishot draws both numbering-plan wizards: "numbers", an online system
// of interface version 10 whose terminal 31 has a second number, a key, a hunt group, a
// multiple-line key group, charges, a trunk group, speed dialling and two call variants, so that
// the delete wizard shows all seven pages; the change wizard renumbers two entries from 200 on,
// of which 201 is taken.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "online_picture.h"
#include "frvnumplandlgs/numplandlgs.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using com::S_OK;

// Holds the canned answers behind both wizards. The handlers keep no state between calls, so a
// page drawn twice shows the same data. The object has to outlive the dialog call, because the
// wizard asks for its records while it runs.
class NumbersSystem : public OnlinePicture {
 public:
  NumbersSystem() : OnlinePicture(10) {
    server().on<&telvo::ITelvo8::sessionperminfo_get>([](vs_id_t uid, vs_apptyp_t type, vs_sessionperminfo_t** out) {
      return *out = task_copy(vs_sessionperminfo_t{uid, type, 0xFFFFFFFF, 0xFFFFFFFF}), S_OK;
    });
    // A key of kind VS_RNPIDTYP_RNR is answered with its identifier written in decimal, so
    // identifier 100 reads as number 100. Any other kind reads as 31, whatever its identifier.
    server().on<&telvo::ITelvo::rnprnr_get>([](vs_rnpdependencies_arg_t* key, vs_rnprnr_t** out) {
      vs_rnprnr_t r{};
      r.rnrid = key->identifier;
      put(r.rnr.tlnrnr, key->rnpidtype == VS_RNPIDTYP_RNR ? std::to_string(number_of(key->identifier)).c_str() : "31");
      return *out = task_copy(r), S_OK;
    });
    server().on<&telvo::ITelvo::rnpdependencies_get>([](vs_rnpdependencies_arg_t*, vs_rnpdependenciesinfolist_t** out) {
      // The two arrays below run parallel to these nine records, so a new dependency needs an
      // entry in both and a larger count. Kinds without a number of their own take an empty
      // string.
      std::vector<vs_rnpdependenciesinfo_t> deps(9);
      const vs_rnpdependencies_type_t kinds[] = {
          VS_RNPDEPENDENCIESTYPE_ZWEITRNR,  VS_RNPDEPENDENCIESTYPE_RNRTASTE, VS_RNPDEPENDENCIESTYPE_SAS,
          VS_RNPDEPENDENCIESTYPE_VTELGRP,   VS_RNPDEPENDENCIESTYPE_GEBUEHREN, VS_RNPDEPENDENCIESTYPE_LETZTESAMT,
          VS_RNPDEPENDENCIESTYPE_AMTINKW,   VS_RNPDEPENDENCIESTYPE_VARIANTE, VS_RNPDEPENDENCIESTYPE_VARIANTE};
      const char* numbers[] = {"32", "33", "40", "50", "", "", "", "", ""};
      for (size_t i = 0; i < deps.size(); ++i) {
        deps[i].abhaengigkeit = kinds[i];
        put(deps[i].rnprnr.tlnrnr, numbers[i]);
      }
      // The indexes from here on follow the order of kinds: 2 is the hunt group, 5 the trunk
      // group, 7 and 8 the call variants.
      deps[2].sastyp = static_cast<vs_sassuchart_t>(2);
      put(deps[5].zusatzrnr.onkz.onkz, "089");
      put(deps[5].zusatzrnr.rnr.rnr, "4711000");
      // A variant is stored as the raw value of the first byte, not as a digit character.
      deps[7].zusatzrnr.rnr.rnr[0] = 1;
      deps[8].zusatzrnr.rnr.rnr[0] = 4;
      return *out = task_list<vs_rnpdependenciesinfolist_t>(deps), S_OK;
    });
    server().on<&telvo::ITelvo4::mfssearch_begin>([](vs_mfssearchfilter_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    // The master number 33 equals the number of the key among the dependencies, which ties this
    // group to it. One group is fewer than the ten the wizard asks for, and a short batch ends the
    // search.
    server().on<&telvo::ITelvo4::mfssearch_next>([](vs_mfssearch_next_arg_t*, vs_mfssearchinfolistinfo_t** out) {
      std::vector<vs_mfsta_t> keys(1);
      keys[0].taid = id_of(500);
      put(keys[0].egrnr.tlnrnr, "20");
      vs_mfsinfo_t g{};
      put(g.mastertarnr.tlnrnr, "33");
      auto* list = task_list<vs_mfstalist_t>(keys);
      g.mehrfachtalist = *list;
      g.mehrfachtaanzahl = 1;
      // Only the outer list structure is freed. Its element array now belongs to the copy in g and
      // travels on with the answer; the group list below is handed over in the same way.
      com::CoTaskMemFree(list);
      auto* answer = task_copy(vs_mfssearchinfolistinfo_t{});
      auto* groups = task_list<vs_mfsinfolist_t>(std::vector<vs_mfsinfo_t>{g});
      answer->mfsinfolist = *groups;
      com::CoTaskMemFree(groups);
      return *out = answer, S_OK;
    });
    server().on<&telvo::ITelvo4::mfssearch_end>([](vs_cookie_t, vs_bool_t** out) {
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server().on<&telvo::ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      // With 200 typed for two entries, the derived numbers are 200 and 201, so the check page has
      // exactly one taken number to list.
      const bool taken = std::strncmp(arg.tlnrnr.tlnrnr, "201", 3) == 0;
      return *out = task_copy(vs_rnrtypmask_t{taken ? 1u : 0x80000000u, 0, 0, 0}), S_OK;
    });
  }
};

// Chooses the wizard by the range its template identifier falls in, which relies on the
// identifiers of each wizard's pages being consecutive. A template outside both ranges is declined
// before any system is set up.
bool open_numbers(UishotOpen& open) {
  using namespace frvnumplandlgs;
  const int t = open.template_id;
  const bool del = t >= IDD_DEL_INTRO && t <= IDD_DEL_FINISH;
  const bool change = t >= IDD_CHA_INTRO && t <= IDD_CHA_CHECK;
  if (!del && !change) return false;
  NumbersSystem system;
  if (del) {
    com::ComPtr<Ferovan::IFrvRnpDelDialog> dialog;
    if (com::FAILED(CRnpDelDialog::create(nullptr, Ferovan::IFrvRnpDelDialog::iid, dialog.put_void()))) return false;
    // Identifier 7 is only a key; the page shows 31, because the lookup is made for a terminal.
    const vs_id_t terminal = id_of(7);
    dialog->DeleteNumber(0, VS_RNPIDTYP_EG, &terminal);
    return true;
  }
  // The walk has to be set before ChangeNumbers, which runs the wizard. The check page needs it
  // because its content depends on the number typed on the page before.
  if (t == IDD_CHA_CHECK)
    open.walk = [](ui::PropertySheet& sheet) {
      sheet.press(ui::SheetButton::Next);
      sheet.active_page()->type(IDC_CHA_FIRST, "200");
      sheet.press(ui::SheetButton::Next);
    };
  com::ComPtr<Ferovan::IFrvRnpChangeDialog> dialog;
  if (com::FAILED(CRnpChangeDialog::create(nullptr, Ferovan::IFrvRnpChangeDialog::iid, dialog.put_void()))) return false;
  const vs_id_t ids[] = {id_of(100), id_of(101)};
  dialog->ChangeNumbers(0, 2, ids);
  return true;
}

// The variable exists for the effect of its initialiser, which registers at program start. The
// fixture is registered only if the module registration returned true.
[[maybe_unused]] const bool registered = uishot_register_module("frvnumplandlgs", &frvnumplandlgs::module_resources) &&
                                         uishot_register_fixture("frvnumplandlgs", "numbers", open_numbers,
                                                                 {{201, {1011}}});

}  // namespace
