// The fixture with which uishot draws the module's pages filled: "online-v15", an online system
// of interface version 15 whose FakeTelvo lists ten codec definitions (the "Codecs" page of the
// Network properties, from the root's property-sheet handler), offers SIP telephone types, key
// modules, languages and SIP users and holds two template telephones (the SIP telephone sheet of
// a desk telephone with three lines, and the wizard from a type or from a template).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "online_picture.h"
#include "frvtools/server_choice.h"
#include "lan.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"
#include "sip_sheet.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;

// Writes the record by byte offset instead of by member: the number at 8, the name at both 32 and
// 64, the flags at 96, the media value at 100. Bytes not written stay zero from the value
// initialisation. The offsets are tied to the layout of vs_codecdefinfo_t and must change with it.
// A name of 32 or more characters fills its field with no terminating zero.
vs_codecdefinfo_t codec(uint32_t number, const char* name, uint32_t flags, uint32_t media) {
  vs_codecdefinfo_t r{};
  char* bytes = reinterpret_cast<char*>(&r);
  std::memcpy(bytes + 8, &number, 4);
  std::memcpy(bytes + 32, name, strnlen(name, 32));
  std::memcpy(bytes + 64, name, strnlen(name, 32));
  std::memcpy(bytes + 96, &flags, 4);
  std::memcpy(bytes + 100, &media, 4);
  return r;
}

// Copies the bytes of a record into a block from the COM task allocator, the form in which the
// handlers below hand out their results. Pointers inside the record are copied as they are, so
// what they point to is shared with the source.
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
// Builds a counted list as one header block plus one separate element array. The structured
// binding requires List to have exactly two members, the count first and the element pointer
// second.
template <class List, class Value>
List* task_list(const std::vector<Value>& values) {
  auto* list = task_copy(List{});
  auto& [len, val] = *list;
  len = static_cast<u_int>(values.size());
  // Room for one extra element keeps the request above zero bytes when the vector is empty. Three
  // values give a length of 3 and space for 4.
  val = static_cast<std::remove_reference_t<decltype(val)>>(com::CoTaskMemAlloc(sizeof(Value) * (values.size() + 1)));
  std::memcpy(static_cast<void*>(val), values.data(), sizeof(Value) * values.size());
  return list;
}
// Puts the number into the first four bytes of the id and leaves the rest zero, so equal numbers
// give equal ids and 0 gives the all-zero id.
vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}
// Clears the field first, so a shorter text leaves nothing of an earlier one behind. A text of N
// or more characters is cut to N and then has no terminating zero.
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N));
}
// A SIP telephone of type 37 with three lines, as the system hands it out.
vs_iphwinfo4_t sip_phone(uint32_t id, const char* name) {
  vs_iphwinfo4_t r{};
  r.iphwid = id_of(id);
  put(r.name.iphwname, name);
  r.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(37);
  put(r.voipinfo.mac.oui, "00-0B-82");
  put(r.voipinfo.mac.no, "01-02-03");
  put(r.ipaddr.ipaddr, "10.0.0.40");
  put(r.voipinfo.ipaddr.ipaddr, "10.0.0.40");
  put(r.voipinfo.netmask.ipaddr, "255.255.255.0");
  put(r.voipinfo.defgw.ipaddr, "10.0.0.1");
  put(r.ident.ident, "SIP-0040");
  r.statipaddr = static_cast<vs_bool_t>(1);
  r.language = static_cast<vs_language_t>(1);
  r.toneset = 1;
  r.ringtone = 2;
  r.time24 = 1;
  r.dateformat = 1;
  r.timezone = 1;
  r.dstoffset = 1;
  r.phoneweb = 1;
  r.linecount = 3;
  // The ids 11 and 12 are the first two that the SIP user search below hands out, so these lines
  // refer to users that can be found. The third line keeps the all-zero id.
  r.lines[0].sipuserid = id_of(11);
  r.lines[0].ringtone = -1;
  r.lines[1].sipuserid = id_of(12);
  r.lines[1].ringtone = 3;
  r.lines[2].ringtone = -1;
  return r;
}

// The constructor installs the answers on the server, and the codec handler captures this. The
// object must therefore stay alive and in place for as long as a dialog may call the server.
class Online : public OnlinePicture {
 public:
  Online() : OnlinePicture(15) {
    const char* names[] = {"G.711 A-law", "G.729", "G.723", "G.711 u-law", "G.726-16",
                           "G.726-24",    "G.726-32", "G.726-40", "DTMF", "L16"};
    // The numbers run from 1 to 10. Indices 0, 3, 6 and 9 get the flags 3, the other six get 6.
    for (uint32_t i = 0; i < 10; ++i) codecs_.push_back(codec(i + 1, names[i], i % 3 ? 6 : 3, 1));
    server().on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) {
      *out = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
      **out = vs_cookie_t{};
      return S_OK;
    });
    server().on<&ITelvo13::codecsearch_next>([this](vs_cookie_t* c, unsigned, vs_codecsearchinfo_t** out) {
      // The progress of the search lives in the caller's cookie, not in the fixture. An empty
      // cookie means the first call and yields all ten codecs. The answer carries a cookie of
      // length 1, so passing that one back yields an empty list, which ends the search.
      const bool first = c->cookie.cookie_len == 0;
      auto* answer = static_cast<vs_codecsearchinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecsearchinfo_t)));
      *answer = vs_codecsearchinfo_t{};
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = 1;
      const size_t n = first ? codecs_.size() : 0;
      answer->codecdefinfolist.vs_codecdefinfolist_t_len = static_cast<u_int>(n);
      answer->codecdefinfolist.vs_codecdefinfolist_t_val =
          static_cast<vs_codecdefinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_codecdefinfo_t) * (n + 1)));
      std::memcpy(answer->codecdefinfolist.vs_codecdefinfolist_t_val, codecs_.data(), sizeof(vs_codecdefinfo_t) * n);
      *out = answer;
      return S_OK;
    });
    server().answer<&ITelvo13::codecsearch_end>(S_OK);
    serve_sip_phones();
  }

 private:
  // Most handlers here use the comma operator: the result is stored through out first, then S_OK
  // is returned. The searches follow the cookie scheme of the codec search.
  void serve_sip_phones() {
    // 37 has to stay among these types, because sip_phone builds its telephones with it.
    server().on<&ITelvo3::iphwtyplist_get_cand>([](vs_iphwtyplist_get_cand_arg_t*, vs_iphwtyplist_t** out) {
      return *out = task_list<vs_iphwtyplist_t>(std::vector<vs_iphwtyp_t>{static_cast<vs_iphwtyp_t>(36),
                                                                          static_cast<vs_iphwtyp_t>(37),
                                                                          static_cast<vs_iphwtyp_t>(47)}),
             S_OK;
    });
    server().on<&ITelvo11::keymodulelist_get_cand>([](vs_iphwtyp_t type, vs_keymodulelist_t** out) {
      // Module 0 is offered for every type. Type 47 gets nothing else, while 36 and 37 get 0 to 6.
      std::vector<u_int> modules{0};
      if (type != 47) modules.insert(modules.end(), {1, 2, 3, 4, 5, 6});
      return *out = task_list<vs_keymodulelist_t>(modules), S_OK;
    });
    server().on<&ITelvo11::languagelist_get_cand>([](vs_iphwtyp_t, vs_languagecandlist_t** out) {
      return *out = task_list<vs_languagecandlist_t>(
                 std::vector<vs_language_t>{static_cast<vs_language_t>(0), static_cast<vs_language_t>(1),
                                            static_cast<vs_language_t>(2)}),
             S_OK;
    });
    server().on<&ITelvo11::sipusersearch_begin>([](vs_sipusersearchfilter_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server().on<&ITelvo11::sipusersearch_next>([](vs_cookie_t* c, unsigned, vs_sipusersearchinfolistinfo_t** out) {
      auto* answer = task_copy(vs_sipusersearchinfolistinfo_t{});
      if (c->cookie.cookie_len == 0) {
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
        std::vector<vs_sipuserinfo_t> users(3);
        const char* names[] = {"anna.berger", "ben.keller", "carla.schmidt"};
        for (uint32_t i = 0; i < 3; ++i) {
          // The users get the ids 11 to 13 and the numbers 201 to 203. The ids must stay in step
          // with those in sip_phone.
          users[i].id = id_of(11 + i);
          put(users[i].rnr.tlnrnr, std::to_string(201 + i).c_str());
          put(users[i].sipid.name, names[i]);
        }
        vs_sipuserinfolist_t* list = task_list<vs_sipuserinfolist_t>(users);
        // Only the header, count and pointer, is copied, so the element array now belongs to the
        // answer. That is why just the header block is freed: freeing the array too would leave
        // the answer with a dangling pointer.
        answer->sipuserinfolist = *list;
        com::CoTaskMemFree(list);
      }
      return *out = answer, S_OK;
    });
    server().answer<&ITelvo11::sipusersearch_end>(S_OK);
    // Both default calls share this record: the values of sip_phone without name or id, and with
    // the type asked for. They ignore their id arguments, so the defaults depend on the type
    // alone.
    const auto initial = [](vs_iphwtyp_t type) {
      vs_iphwinfo4_t r = sip_phone(0, "");
      r.iphwid = vs_id_t{};
      r.voipinfo.hwtyp = type;
      return r;
    };
    server().on<&ITelvo11::iphwinfo4_default>([initial](vs_iphwtyp_t type, vs_id_t*, vs_iphwinfo4_t** out) {
      return *out = task_copy(initial(type)), S_OK;
    });
    server().on<&ITelvo13::iphwinfo4_default2>([initial](vs_iphwtyp_t type, vs_id_t*, vs_id_t*, vs_iphwinfo4_t** out) {
      return *out = task_copy(initial(type)), S_OK;
    });
    server().on<&ITelvo11::iphwsearch_begin2>([](vs_iphwsearchfilter2_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server().on<&ITelvo11::iphwsearch_next4>([](vs_cookie_t* c, unsigned, vs_iphwsearchinfo4listinfo_t** out) {
      auto* answer = task_copy(vs_iphwsearchinfo4listinfo_t{});
      if (c->cookie.cookie_len == 0) {
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
        std::vector<vs_iphwinfo4_t> templates{sip_phone(41, "Template sales"), sip_phone(42, "Template reception")};
        vs_iphwinfo4list_t* list = task_list<vs_iphwinfo4list_t>(templates);
        // This count stands beside the one inside the list and is set by hand, so it must follow
        // the number of templates above.
        answer->n = 2;
        answer->iphwinfo4list = *list;
        com::CoTaskMemFree(list);
      }
      return *out = answer, S_OK;
    });
    server().on<&ITelvo3::iphwsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_t{1}), S_OK; });
  }

  std::vector<vs_codecdefinfo_t> codecs_;
};

// Shows the window that holds the requested dialog template and returns once it has closed. False
// means that the id is not served here or that the handler could not be created. Each branch
// creates its own Online before the window opens and keeps it until the window is gone.
bool open_template(UishotOpen& open) {
  const int id = open.template_id;
  if (id == frvlan::IDD_SIP_GENERAL || id == frvlan::IDD_SIP_SETTINGS || id == frvlan::IDD_SIP_LINES) {
    Online system;
    frvlan::RunSipPhoneSheet(0, sip_phone(40, "Desk reception"));
    return true;
  }
  // The range test needs the wizard's page ids to be consecutive, with no foreign id between the
  // first and the last.
  if (id >= frvlan::IDD_SIPWIZ_GENERAL && id <= frvlan::IDD_SIPWIZ_COMPLETION) {
    Online system;
    frvlan::RunSipPhoneWizard(0, id == frvlan::IDD_SIPWIZ_TEMPLATE);
    return true;
  }
  if (id != frvlan::IDD_CODECS) return false;
  Online system;
  com::ComPtr<platform::shell::IShellPropSheetExt> handler;
  if (com::FAILED(frvlan::CreateNetPropertySheet(nullptr, platform::shell::IShellPropSheetExt::iid, handler.put_void())))
    return false;
  ui::ModuleScope scope(frvlan::module_resources());
  ui::PropertySheet sheet(ui::load_string(frvlan::IDS_NETWORK));
  sheet.set_prop_title(true);
  // The callback passes each page to the sheet and returns true so that the handler goes on. The
  // pages must be in the sheet before do_modal runs it.
  handler->AddPages([&](ui::PageHandle page) { return sheet.add_page(page), true; }, 0);
  sheet.do_modal(0);
  return true;
}

// The initialiser runs at program start, which is what registers the fixture; nothing reads the
// variable itself. Because of the &&, the fixture is registered only when the module registration
// returned true.
[[maybe_unused]] const bool registered = uishot_register_module("frvlan", &frvlan::module_resources) &&
                                         uishot_register_fixture("frvlan", "online-v15", open_template, {{107, {139}}});

}  // namespace
