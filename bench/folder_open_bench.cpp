// The big folders opened through the browser host, each filled to the system's limits beside the
// same folder empty, in one process and one run.
//
// Two offline systems of release 6.2 stand in the user's catalogue: "Empty" as it is made and
// seeded, and "Full", filled through the offline service API with
//   - 12,469 telephone-book entries (networked entries, which need no trunk group),
//   - 10,000 PIN codes (every four-digit personal code),
//   - 4,000 call charge accounts (the service's maximum),
//   - 1,200 IP hardware objects,
//   - a module in every free slot and on every port of every module as many terminals as it
//     takes, each with the number the system proposes: the numbering plan as full as the
//     frames hold it.
// Each folder is then opened as zltbrowser --open ... --screenshot opens it: a window on the root
// of systems, one step per tree level, the Qt frame drawn offscreen and its picture written,
// the window closed. Empty and full open in turn, several rounds; the medians and their ratio are
// printed per folder.
//
//   folder_open_bench [--smoke] [--rounds N] [--home DIR] [--folder LABEL]
//     --smoke: a few rows per folder and one round; --home: the world kept in DIR (filled on the
//     first run, opened again by later ones, as a profiler's runs want it); --folder: only the
//     folder of that label (as the report names it)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"
#include "platform/usage.h"

namespace {

namespace com = platform::com;
namespace fs = std::filesystem;
using namespace telvo;

constexpr com::CLSID kRoot = com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
constexpr com::CLSID kTelvo15Offline = com::make_guid("A30714B7-06BD-11D3-AD86-00E02935D8C8");
constexpr const char* kEmptyId = "{5A1D0046-7E57-4D00-8A00-0000000000E0}";
constexpr const char* kFullId = "{5A1D0046-7E57-4D00-8A00-0000000000F0}";

// The modules a user's run registers that these folders need.
const char* const kModules[] = {"libfrvlistpane.so", "libfrvtop.so",      "libtelvo3.so",       "libfrvsystems.so",
                                "libfrvnfclient.so", "libfrvsignon2.so",  "libfrvdirectory.so", "libfrvaccesscodes.so",
                                "libfrvcharges.so",  "libfrvlan.so",      "libfrvnumplan.so", "libfrvfeatureview.so"};

struct Sizes {
  int book = 12469, pins = 10000, accounts = 4000, iphw = 1200;
  int terminals = 1 << 20;  // as many as the system's ports hold
};

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}
void check_hr(com::HRESULT hr, const std::string& what) {
  if (hr != com::S_OK) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    throw std::runtime_error(what + ": " + code);
  }
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// ---- the user's world ------------------------------------------------------------------------

std::string system_xml(const char* id, const char* name) {
  std::string plain(id + 1, std::strlen(id) - 2);
  return "  <system id=\"_" + plain + "\" conntype=\"offline\" parent=\"_00000000-0000-0000-0000-000000000000\">\n"
         "    <name>" + name + "</name>\n"
         "    <offlineparam><country>49</country><language>1</language><basecallnum>100</basecallnum>"
         "<systemtype>1</systemtype><version><major>6</major><minor>2</minor></version></offlineparam>\n"
         "  </system>\n";
}

// Hives, data and runtime folders below `home`, the catalogue of the two systems and the modules
// registered from MODULE_DIR.
void make_world(const std::string& home, bool catalogue) {
  for (const char* sub : {"/data/Halbrick/Tessavo/ZLT", "/config", "/runtime", "/install"})
    fs::create_directories(home + sub);
  ::chmod((home + "/runtime").c_str(), 0700);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  ::setenv("OSTIVA_DATA_DIR", (home + "/install").c_str(), 1);
  ::setenv("OSTIVA_MODULE_DIR", MODULE_DIR, 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::registry::set_store(platform::registry::make_memory_store());
  if (catalogue)
    std::ofstream(home + "/data/Halbrick/Tessavo/ZLT/systems.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<systemstore id=\"_00000000-0000-0000-0000-000000000000\">\n"
      << system_xml(kEmptyId, "Empty") << system_xml(kFullId, "Full") << "</systemstore>\n";
  for (const char* module : kModules) {
    const std::string path = std::string(MODULE_DIR) + "/" + module;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW);
    check(handle != nullptr, "cannot load " + path);
    auto entry = reinterpret_cast<com::HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"));
    check(entry && entry() == com::S_OK, "cannot register " + path);
  }
}

// ---- filling through the service API ---------------------------------------------------------

template <class Body>
void in_session(const std::string& dir, Body&& body) {
  ComPtr<ITelvo15> server;
  check_hr(com::CoCreateInstance(kTelvo15Offline, nullptr, com::CLSCTX_INPROC_SERVER, ITelvo15::iid, server.put_void()),
           "no offline service");
  ComPtr<ITelvoInit> init;
  check_hr(server->QueryInterface(ITelvoInit::iid, init.put_void()), "no ITelvoInit");
  const std::u16string wide(dir.begin(), dir.end());
  check_hr(init->SetDatabasePath(wide.c_str()), "SetDatabasePath");
  TELVOSESSION2 session{};
  session.uTelvoVersion = 15;
  session.uCountry = 49;
  session.uLanguage = 1;
  std::memcpy(session.szBaseNum, "100", 3);
  session.uSystemType = 1;
  check_hr(server->OpenSession2(&session), "OpenSession2");
  body(server.get());
  server->CloseSession();
}

// Calls a service method with an out block and frees the block.
template <class Call>
void call(const char* what, int n, Call&& c) {
  void* out = nullptr;
  const com::HRESULT hr = c(&out);
  com::CoTaskMemFree(out);
  check_hr(hr, std::string(what) + " " + std::to_string(n));
}

// Call data recording with its PIN codes and charge accounts, as the folders show them.
void record_call_data(ITelvo15* t) {
  vs_geballg2_t* general = nullptr;
  check_hr(t->geballg2_get(&general), "geballg2_get");
  vs_geballg2_t g = *general;
  com::CoTaskMemFree(general);
  g.gebtyp = static_cast<vs_gebtyp_t>(4);
  if (g.egwaehrung < 1 || g.egwaehrung > 25) g.egwaehrung = static_cast<vs_eg_waehrung_t>(3);
  call("geballg2_set", 0, [&](void** out) { return t->geballg2_set(&g, reinterpret_cast<vs_bool_t**>(out)); });
}

void fill_book(ITelvo15* t, int n) {
  for (int i = 0; i < n; ++i) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x000E;
    e.tbetype = VS_TBETYPE_OTHER;
    char name[24];
    std::snprintf(name, sizeof name, "Entry %05d", (i * 7919) % 100000);
    put(e.tbename.tbename, name);
    put(e.tbedialnr.tbedialnr, "0" + std::to_string(7000000 + i));
    call("tbeinfo_add", i, [&](void** out) { return t->tbeinfo_add(&e, reinterpret_cast<vs_bool_t**>(out)); });
  }
}

void fill_pins(ITelvo15* t, int n) {
  vs_apppinpar2_t* params = nullptr;
  check_hr(t->apppinpar2_get(&params), "apppinpar2_get");
  vs_apppinpar2_t p = *params;
  com::CoTaskMemFree(params);
  p.personal_pin.stellen = 4;
  call("apppinpar2_set", 0, [&](void** out) { return t->apppinpar2_set(&p, reinterpret_cast<vs_bool_t**>(out)); });
  for (int i = 0; i < n; ++i) {
    vs_apppincode_t code{};
    code.pintyp = VS_PINTYP_PERSONAL;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", i % 10000);
    put(code.pinnr.pinnr, digits);
    code.bindung = VS_BINDUNG_FREI;
    call("apppincode_create", i,
         [&](void** out) { return t->apppincode_create(&code, reinterpret_cast<vs_apppincode_t**>(out)); });
  }
}

void fill_accounts(ITelvo15* t, int n) {
  for (int i = 0; i < n; ++i) {
    vs_gebkto_t a{};
    put(a.ktonr.ktonr, std::to_string(1 + i));
    put(a.kstnr.kstnr, "1");
    put(a.egname.tlnname, "Account " + std::to_string(i));
    a.kurvennr = static_cast<vs_kurve_t>(2);
    a.format = static_cast<vs_ezformat_t>(2);
    a.sprache = static_cast<vs_language_t>(1);
    call("gebkto_create", i, [&](void** out) { return t->gebkto_create(&a, reinterpret_cast<vs_gebkto_t**>(out)); });
  }
}

void fill_iphw(ITelvo15* t, int n) {
  vs_iphwinfo3_t* d = nullptr;
  check_hr(t->iphwinfo3_default(static_cast<vs_iphwtyp_t>(3), &d), "iphwinfo3_default");
  const vs_iphwinfo3_t defaults = *d;
  com::CoTaskMemFree(d);
  for (int i = 0; i < n; ++i) {
    vs_iphwinfo3_t in = defaults;
    put(in.name.iphwname, "Device " + std::to_string(i));
    std::memcpy(in.voipinfo.mac.oui, "0A-0B-0C", 8);
    char mac[16], ip[16];
    std::snprintf(mac, sizeof mac, "%02X-%02X-%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    std::memcpy(in.voipinfo.mac.no, mac, 8);
    std::snprintf(ip, sizeof ip, "10.1.%d.%d", i / 250, 1 + i % 250);
    put(in.ipaddr.ipaddr, ip);
    call("iphw_create3", i, [&](void** out) { return t->iphw_create3(&in, reinterpret_cast<vs_iphwinfo3_t**>(out)); });
  }
}

// Frees a list answer of the service: its array and the list.
template <class T>
void free_list(T* list) {
  if (!list) return;
  struct Raw {
    u_int len;
    void* val;
  };
  com::CoTaskMemFree(reinterpret_cast<Raw*>(list)->val);
  com::CoTaskMemFree(list);
}

// Terminal types 1-39, the 34 types of devices plugged into a port first, then the software
// terminals (22) and the virtual terminals (6, 8, 23, 28): a port takes what is plugged into it
// before the terminals without a device of their own fill what remains.
constexpr unsigned kDeviceTypes = 34;
constexpr unsigned kTypesRealFirst[] = {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24,
                                        25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 22, 6, 8, 23, 28};
static_assert(sizeof kTypesRealFirst / sizeof kTypesRealFirst[0] == 39);

// Every free slot of every frame gets a module (the first type the system offers there that it
// takes); then terminals go on every port of every module, each with the number the system
// proposes, until the system refuses more or `n` are made; the count made.
int fill_numbers(ITelvo15* t, int n) {
  vs_rainfo2list_t* frames = nullptr;
  check_hr(t->rainfo2list_get(&frames), "rainfo2list_get");
  for (u_int f = 0; frames && f < frames->vs_rainfo2list_t_len; ++f) {
    const vs_id_t frame = frames->vs_rainfo2list_t_val[f].raid;
    vs_ulist_t* slots = nullptr;
    if (t->bgnrlist_get_cand(frame, &slots) != com::S_OK) continue;
    for (u_int i = 0; slots && i < slots->vs_ulist_t_len; ++i) {
      vs_bgtyplist_t* types = nullptr;
      if (t->bgtyplist_get_cand(frame, slots->vs_ulist_t_val[i], &types) != com::S_OK) continue;
      for (u_int k = 0; types && k < types->vs_bgtyplist_t_len; ++k) {
        vs_bginfo3_t module{};
        module.ebplnr = slots->vs_ulist_t_val[i];
        module.bgtyp = types->vs_bgtyplist_t_val[k];
        vs_bginfo3_t* made = nullptr;
        const bool ok = t->bg_create3(frame, &module, &made) == com::S_OK && made;
        com::CoTaskMemFree(made);
        if (ok) break;
      }
      free_list(types);
    }
    free_list(slots);
  }
  int made = 0;
  for (u_int f = 0; frames && f < frames->vs_rainfo2list_t_len && made < n; ++f) {
    vs_bginfo3list_t* modules = nullptr;
    if (t->bginfo3list_get(frames->vs_rainfo2list_t_val[f].raid, &modules) != com::S_OK) continue;
    for (u_int m = 0; modules && m < modules->vs_bginfo3list_t_len && made < n; ++m) {
      const vs_bginfo3_t& module = modules->vs_bginfo3list_t_val[m];
      unsigned device = 1;  // the device type the module's last port took, tried first on the next
      // Each port takes terminals until it takes no more; past the module's own port count (a
      // controller's virtual ports run on beyond it), the first port that takes none ends the
      // module. A proposal for another module or port (a handset asked for on a module without
      // handset ports is proposed on a controller) is not taken: that port gets its own turn.
      for (unsigned port = 1; port <= 255 && made < n; ++port) {
        int here = 0;
        unsigned again = device;  // then the type this port took last
        for (bool more = true; more && made < n;) {
          more = false;
          for (unsigned k = 0; k <= 39 && !more; ++k) {
            const unsigned type = k == 0 ? again : kTypesRealFirst[k - 1];
            if (k != 0 && type == again) continue;
            vs_eginfo2_t* proposal = nullptr;
            vs_eginfo2_t* terminal = nullptr;
            const bool ok = t->eg_default2(module.bgid, port, static_cast<vs_egtyp_t>(type), &proposal) == com::S_OK &&
                            proposal && std::memcmp(&proposal->bgid, &module.bgid, sizeof module.bgid) == 0 &&
                            proposal->annr == port && t->eg_create2(proposal, &terminal) == com::S_OK && terminal;
            com::CoTaskMemFree(proposal);
            com::CoTaskMemFree(terminal);
            if (!ok) continue;
            ++made, ++here, again = type, more = true;
            if (k != 0 && k <= kDeviceTypes) device = type;
          }
        }
        if (here == 0 && port > module.anzan) break;
      }
    }
    free_list(modules);
  }
  free_list(frames);
  return made;
}

// ---- opening a folder as zltbrowser --open ... --screenshot does ------------------------------

// The processor time of the whole process (every thread) so far: on a busy machine it shows the
// work an open did where the wall clock also shows the waiting.
double cpu_now() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Took {
  double wall = 0, cpu = 0;
};

Took open_seconds(const std::vector<std::string>& path, const std::string& png) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_now();
  {
    platform::qtui::ScreenshotHost unattended;
    platform::ui::HostScope scope(unattended);
    zlt::BrowserApp app;
    zlt::Frames frames(app);
    platform::shell::LPITEMIDLIST root = nullptr;
    platform::shell::make_junction_item(kRoot, &root);
    com::HRESULT hr = com::S_OK;
    zlt::Browser* browser = app.open_window(root, &hr);
    platform::shell::free_list(root);
    check(browser != nullptr, "no window on the root");
    int status = zlt::open_steps(*browser, path, true);
    status = zlt::finish_picture_run(app, frames, browser, unattended, png, status);
    std::string where;
    for (const auto& p : path) where += "/" + p;
    if (status != 0) {
      // What the tree showed, so that a renamed folder is found at once.
      std::ifstream described(png + ".json");
      const std::string json((std::istreambuf_iterator<char>(described)), std::istreambuf_iterator<char>());
      const size_t tree = json.find("\"tree\"");
      throw std::runtime_error("cannot open " + where + "; the tree: " +
                               (tree == std::string::npos ? std::string() : json.substr(tree, json.find("\"columns\"", tree) - tree)));
    }
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu_now() - cpu_start};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Folder {
  const char* label;
  std::vector<std::string> path;  // below the system
};

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: folder_open_bench [--smoke] [--rounds N] [--home DIR] [--folder LABEL]\n  times the opening of the desktop's folders\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "folder_open_bench", kUsageText, {"--smoke", "--rounds", "--home", "--folder"}))
    return *end;
  bool smoke = false;
  int rounds = 5;
  std::string kept;  // a home kept between runs: filled by the first
  std::string only;  // one folder by its label
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
      rounds = 1;
    } else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
      kept = argv[++i];
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: folder_open_bench [--smoke] [--rounds N] [--home DIR] [--folder LABEL]\n");
      return 2;
    }
  }
  Sizes sizes;
  if (smoke) sizes = Sizes{40, 30, 20, 10, 10};
  const std::string home = kept.empty() ? platform::make_temp_dir("folder-open-bench") : kept;
  const bool filled = !kept.empty() && fs::exists(home + "/data/Halbrick/Tessavo/ZLT/systems.xml");
  int status = 0;
  try {
    make_world(home, !filled);
    platform::qtui::Application application(argc, argv);
    const std::string data = home + "/data/Halbrick/Tessavo/";
    if (!filled) in_session(data + kEmptyId, record_call_data);
    const auto fill_start = std::chrono::steady_clock::now();
    if (!filled) {
      int terminals = 0;
      in_session(data + kFullId, [&](ITelvo15* t) {
        record_call_data(t);
        terminals = fill_numbers(t, sizes.terminals);
        fill_book(t, sizes.book);
        fill_pins(t, sizes.pins);
        fill_accounts(t, sizes.accounts);
        fill_iphw(t, sizes.iphw);
      });
      std::printf("filled in %.1f s: %d telephone-book entries, %d PIN codes, %d charge accounts, %d IP hardware "
                  "objects, %d terminals with their numbers\n",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - fill_start).count(), sizes.book,
                  sizes.pins, sizes.accounts, sizes.iphw, terminals);
    }
    const std::vector<Folder> folders = {
        {"telephone book", {"Telephone book, speed-dial"}},
        {"PIN codes", {"System features", "PIN code", "Individual PIN code"}},
        {"charge accounts", {"Call data", "Call data recording", "Accounts"}},
        {"IP hardware", {"Network", "IP hardware"}},
        {"numbering plan", {"Numbering plan"}},
    };
    const std::string png = home + "/open.png";
    std::printf("%-18s %10s %10s %8s %10s %10s %8s   (medians of %d rounds, whole open with the picture)\n", "folder",
                "empty s", "full s", "ratio", "empty cpu", "full cpu", "ratio", rounds);
    std::fflush(stdout);
    for (const Folder& f : folders) {
      if (!only.empty() && only != f.label) continue;
      std::vector<std::string> empty{"Empty"}, full{"Full"};
      empty.insert(empty.end(), f.path.begin(), f.path.end());
      full.insert(full.end(), f.path.begin(), f.path.end());
      if (!smoke) {  // warm-up of both
        open_seconds(empty, png);
        open_seconds(full, png);
      }
      std::vector<double> e, u, ec, uc;
      for (int r = 0; r < rounds; ++r) {
        const Took te = open_seconds(empty, png), tu = open_seconds(full, png);
        e.push_back(te.wall), ec.push_back(te.cpu);
        u.push_back(tu.wall), uc.push_back(tu.cpu);
      }
      const double me = median(e), mu = median(u), mec = median(ec), muc = median(uc);
      std::printf("%-18s %10.4f %10.4f %7.2fx %10.4f %10.4f %7.2fx\n", f.label, me, mu, me > 0 ? mu / me : 0.0, mec, muc,
                  mec > 0 ? muc / mec : 0.0);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "folder_open_bench: %s\n", e.what());
    status = 1;
  }
  if (kept.empty()) platform::remove_tree(home);
  return status;
}
