// The software install wizard: welcome, package file, its information, tidying up old releases,
// the SW parts, the upload on the worker runner and the completion with the change of release.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "ferovan/guards.h"
#include "ferovan/wizard.h"
#include "frvtools/service_calls.h"
#include "frvtools/transfer.h"
#include "frvtools/addresses.h"
#include "frvtools/byte_size.h"
#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "package.h"
#include "software.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/tree_control.h"

namespace frvsoftware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_OK;

namespace {

constexpr uint32_t kDefaultCapacity = 268435456;  // 256 MiB when the system cannot tell
constexpr uint64_t kCapacityReserve = 52428800;   // 50 MiB
constexpr int kIconWatermark = 305, kIconHeader = 307;

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string text_of(int id) { return ui::load_string(own(), id); }
std::string replaced(std::string text, const std::string& insert) {
  size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, insert);
  return text;
}
std::string date_text(uint32_t t, bool short_date) {
  if (t == 0 || t == 0xFFFFFFFFu) return {};
  char text[128] = {};
  FrvGetStringFromTimet(text, sizeof text, t, short_date);
  return text;
}
std::string byte_text(uint64_t n) { return FrvFormatByteSize(n); }
void stop_box(ui::Handle owner, const std::string& text, unsigned icon = ui::MB_ICONERROR) {
  ui::message_box(owner, text, text_of(IDS_APP_TITLE), icon);
}

std::vector<vs_releaseinfo_t> read_releases(telvo::ITelvo* server) {
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_releaseinfolist_t> list(nullptr);
  frvtools::check_call(server->releaseinfolist_get(&list.value));
  std::vector<vs_releaseinfo_t> out;
  for (u_int i = 0; list.value && i < list.value->vs_releaseinfolist_t_len; ++i) out.push_back(list.value->vs_releaseinfolist_t_val[i]);
  return out;
}
unsigned release_limit(const frvtools::TelvoSession& session) {
  if (session.as<telvo::ITelvo6>()) return 3;
  unsigned limit = 3;
  frvtools::check_call(FrvGetTelvoSysParamEx(VS_SYSPARAM_MAX_RELEASE_NUMBER, &limit, session.telvo()));
  return limit;
}

// What the pages share.
struct InstallState {
  uint32_t flashcard_used = 0, flashcard_cap = 0;
  UploadJob job;
  std::string file;
  bool failed = false, cancelled = false, restart = false;
  bool module_types_read = false;
  std::set<int32_t> module_types;
};

enum Page { kWelcome, kPath, kInfo, kTidyUp, kParts, kProgress, kCompletion };

class WizardPage : public Ferovan::WizardStepPage {
 public:
  WizardPage(InstallState& state, int id, int title, int subtitle)
      : WizardStepPage(own(), id, 110, title, subtitle), s_(state) {}

 protected:
  ui::Handle owner() const { return sheet()->handle(); }
  void report(const ComError& e) { FrvReportError(sheet() ? sheet()->handle() : 0, e); }
  int next_after_info() const { return s_.job.parts.empty() ? kProgress : kParts; }
  InstallState& s_;
};

class PathPage final : public Ferovan::WizardFileStep {
 public:
  explicit PathPage(InstallState& s) : WizardFileStep(own(), 206, 110, 108, 109, 212, 207, s.file), s_(s) {}

 protected:
  std::optional<ui::FileDialogRequest> BrowseRequest() override {
    ui::FileDialogRequest request;
    request.owner = sheet()->handle();
    request.filters = {{"Tessavo Software (*.qys)", "*.qys"}};
    request.default_ext = "qys";
    request.must_exist = request.path_must_exist = true;
    return request;
  }
  int on_wizard_next() override {
    const std::string file = FileName();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      stop_box(sheet()->handle(), replaced(text_of(115), file));
      return -1;
    }
    vs_releaseinfo_t info{};
    vs_anlagentyp_t type{};
    if (FrvParseReleaseIni2(file.c_str(), &info, &type) != S_OK || !SystemTakes(type)) {
      stop_box(sheet()->handle(), replaced(text_of(116), file));
      return -1;
    }
    try {
      frvtools::TelvoSession session;
      s_.job.release = info;
      s_.job.release_installed = false;
      for (const vs_releaseinfo_t& r : read_releases(session.telvo()))
        if (std::strncmp(r.releaselabel.releaselabel, info.releaselabel.releaselabel, sizeof info.releaselabel.releaselabel) == 0) {
          s_.job.release_installed = true;
          s_.job.release = r;
        }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return -1;
    }
    s_.file = file;
    s_.job.archive = file;
    return kInfo;
  }

 private:
  // A package for a system type must match the system it goes to; offline systems take none.
  static bool SystemTakes(vs_anlagentyp_t type) {
    if (type == 0) return true;
    if (FrvIsOffline()) return false;
    try {
      frvtools::TelvoSession session;
      vs_versioninfo_t* version = nullptr;
      frvtools::check_call(session.telvo()->versioninfo_get(&version));
      const bool same = version && version->typ == type;
      if (version) com::CoTaskMemFree(version->details.vs_versionlist_t_val);
      com::CoTaskMemFree(version);
      return same;
    } catch (const ComError&) {
      return false;
    }
  }
  InstallState& s_;
};

class InfoPage final : public WizardPage {
 public:
  explicit InfoPage(InstallState& s) : WizardPage(s, 209, 113, 114) {}
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    PackageContext context;
    context.release = s_.job.release;
    context.cluster = ClusterBytes(s_.flashcard_cap);
    context.exists = [](const std::string& path) {
      frvtools::TelvoSession session;
      HRESULT hr = session.telvo()->fsitem_exists(path.c_str());
      frvtools::check_call(hr);
      return hr == S_OK;
    };
    context.module_types = [this] { return ModuleTypes(); };
    context.message = [this](const std::string& t, unsigned icon) { stop_box(owner(), t, icon); };
    try {
      ui::host().wait_cursor(true);
      HRESULT hr = ReadPackages(s_.job.archive, context, s_.job.parts, s_.job.entries);
      ui::host().wait_cursor(false);
      if (com::FAILED(hr)) {
        sheet()->set_wizard_buttons(ui::PSWIZB_BACK);
        return true;
      }
    } catch (const ComError& e) {
      ui::host().wait_cursor(false);
      FrvReportError(handle(), e);
      sheet()->set_wizard_buttons(ui::PSWIZB_BACK);
      return true;
    }
    set_text(206, date_text(s_.job.release.releasedate, false));
    set_text(208, LabelOf(s_.job.release));
    set_text(209, CommentOf(s_.job.release));
    return true;
  }
  int on_wizard_next() override {
    if (s_.job.release_installed) return next_after_info();
    try {
      frvtools::TelvoSession session;
      CleanUpReleaseDirectory(session.telvo());
      const size_t count = read_releases(session.telvo()).size();
      const unsigned limit = release_limit(session);
      session.end();
      return count >= limit ? kTidyUp : next_after_info();
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
      return -1;
    }
  }

 private:
  std::set<int32_t> ModuleTypes() {
    if (s_.module_types_read) return s_.module_types;
    s_.module_types_read = true;
    try {
      frvtools::TelvoSession session;
      std::vector<vs_id_t> frames;
      if (auto t5 = session.as<telvo::ITelvo5>()) {
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> l(nullptr);
        frvtools::check_call(t5->rainfo2list_get(&l.value));
        for (u_int i = 0; l.value && i < l.value->vs_rainfo2list_t_len; ++i) frames.push_back(l.value->vs_rainfo2list_t_val[i].raid);
      } else {
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfolist_t> l(nullptr);
        frvtools::check_call(session.telvo()->rainfolist_get(&l.value));
        for (u_int i = 0; l.value && i < l.value->vs_rainfolist_t_len; ++i) frames.push_back(l.value->vs_rainfolist_t_val[i].raid);
      }
      for (vs_id_t frame : frames) {
        if (auto t3 = session.as<telvo::ITelvo3>()) {
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_bginfo2list_t> l(nullptr);
          frvtools::check_call(t3->bginfo2list_get(frame, &l.value));
          for (u_int i = 0; l.value && i < l.value->vs_bginfo2list_t_len; ++i)
            s_.module_types.insert(static_cast<int32_t>(l.value->vs_bginfo2list_t_val[i].bgtyp));
        } else {
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_bginfolist_t> l(nullptr);
          frvtools::check_call(session.telvo()->bginfolist_get(frame, &l.value));
          for (u_int i = 0; l.value && i < l.value->vs_bginfolist_t_len; ++i)
            s_.module_types.insert(static_cast<int32_t>(l.value->vs_bginfolist_t_val[i].bgtyp));
        }
      }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(owner(), e);
    }
    return s_.module_types;
  }
};

class TidyUpPage final : public WizardPage {
 public:
  explicit TidyUpPage(InstallState& s) : WizardPage(s, 217, 166, 167) {}
  bool on_init_dialog() override {
    WizardPage::on_init_dialog();
    try {
      frvtools::TelvoSession session;
      limit_ = release_limit(session);
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
      limit_ = 3;
    }
    ui::ListControl& list = *ctl(209).list;
    list.style.single_sel = true;
    const char* samples[] = {"Abrakadabra", "30. September 1962", "A comment of 23 letters"};
    const int titles[] = {IDS_COL_LABEL, IDS_COL_DATE, IDS_COL_COMMENT};
    for (int i = 0; i < 3; ++i) {
      ui::ListColumn c;
      c.text = text_of(titles[i]);
      c.width = list.string_width(samples[i]) + 16;
      list.insert_column(i, c);
    }
    return true;
  }
  bool on_set_active() override {
    ui::ListControl& list = *ctl(209).list;
    list.delete_all();
    try {
      frvtools::TelvoSession session;
      CleanUpReleaseDirectory(session.telvo());
      std::vector<vs_releaseinfo_t> releases = read_releases(session.telvo());
      session.end();
      count_ = releases.size();
      const bool any_designated =
          std::any_of(releases.begin(), releases.end(), [](const vs_releaseinfo_t& r) { return r.designate != 0; });
      std::sort(releases.begin(), releases.end(), [](const vs_releaseinfo_t& a, const vs_releaseinfo_t& b) {
        return LabelOf(a) < LabelOf(b);
      });
      for (const vs_releaseinfo_t& r : releases) {
        if (r.designate || (r.active && !any_designated)) continue;
        ui::ListRow row;
        row.texts = {LabelOf(r), date_text(r.releasedate, true), CommentOf(r)};
        list.insert_item(list.count(), row);
      }
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
    }
    buttons();
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id == 209 && n.code == ui::LVN_ITEMCHANGED) buttons();
    return 0;
  }
  int on_wizard_next() override {
    ui::ListControl& list = *ctl(209).list;
    try {
      frvtools::TelvoSession session;
      for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
        vs_releaselabel_t label = LabelRecord(list.item_text(i, 0));
        frvtools::check_call(session.telvo()->release_remove(&label));
      }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
      return -1;
    }
    return next_after_info();
  }

 private:
  void buttons() {
    ui::ListControl& list = *ctl(209).list;
    size_t selected = 0;
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) ++selected;
    sheet()->set_wizard_buttons(count_ - selected < limit_ ? ui::PSWIZB_BACK | ui::PSWIZB_NEXT : ui::PSWIZB_BACK);
  }
  unsigned limit_ = 3;
  size_t count_ = 0;
};

// The tree of SW parts: a root item for the release and one item per part below its parent;
// check states 1 not selected, 2 selected, 3 partly selected.
class PartsPage final : public WizardPage {
 public:
  explicit PartsPage(InstallState& s) : WizardPage(s, 218, 131, 132) {}
  bool on_set_active() override {
    ui::TreeControl& tree = *ctl(226).tree;
    tree.delete_all();
    names_.clear();
    root_ = tree.insert_item(ui::TVI_ROOT, LabelOf(s_.job.release), 0);
    tree.set_state_image(root_, 3);
    for (const auto& [name, part] : s_.job.parts)
      if (part.parent.empty()) Add(root_, part, 1);
    UpdateParentStates(root_);
    tree.expand(root_, ui::TVE_EXPAND);
    set_range(208, 0, 100);
    ShowPart(nullptr);
    UpdateCapacity();
    return true;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != 226) return 0;
    const auto& t = static_cast<const ui::NotifyTreeView&>(n);
    if (n.code == ui::TVN_ITEMCHANGINGA) {
      Click(t.item);
      return 1;  // the page sets the states itself
    }
    if (n.code == ui::TVN_SELCHANGEDA) {
      auto it = names_.find(t.item);
      ShowPart(it == names_.end() ? nullptr : &s_.job.parts[it->second]);
    }
    return 0;
  }
  int on_wizard_next() override {
    s_.job.to_install.clear();
    s_.job.to_remove.clear();
    for (const auto& [item, name] : names_) {
      const PackagePart& part = s_.job.parts[name];
      const bool selected = ctl(226).tree->state_image(item) != 1;
      if (selected && !part.installed) s_.job.to_install.insert(name);
      if (!selected && part.installed) s_.job.to_remove.insert(name);
    }
    return kProgress;
  }
  int on_wizard_back() override { return kInfo; }

 private:
  void Add(ui::TreeItem parent, const PackagePart& part, uintptr_t depth) {
    ui::TreeControl& tree = *ctl(226).tree;
    const int state = !s_.job.release_installed || part.installed || part.state == 1 ? 2 : 1;
    ui::TreeItem item = tree.insert_item(parent, part.display_name, depth, ui::TVI_SORT);
    tree.set_state_image(item, state);
    names_[item] = part.name;
    for (const std::string& child : part.children) Add(item, s_.job.parts[child], depth + 1);
  }
  int UpdateParentStates(ui::TreeItem item) {
    ui::TreeControl& tree = *ctl(226).tree;
    const auto& children = tree.children(item);
    if (children.empty()) return tree.state_image(item);
    int combined = 0;
    for (ui::TreeItem c : children) {
      int s = UpdateParentStates(c);
      combined = combined == 0 ? s : combined == s ? combined : 3;
    }
    if (combined != tree.state_image(item)) tree.set_state_image(item, combined);
    return combined;
  }
  bool UncheckLocked(ui::TreeItem item) {
    if (item == root_) return true;
    auto it = names_.find(item);
    if (it != names_.end() && s_.job.parts[it->second].state == 1) return true;
    for (ui::TreeItem c : ctl(226).tree->children(item))
      if (UncheckLocked(c)) return true;
    return false;
  }
  void SetDown(ui::TreeItem item, int state) {
    ui::TreeControl& tree = *ctl(226).tree;
    tree.set_state_image(item, state);
    for (ui::TreeItem c : tree.children(item)) SetDown(c, state);
  }
  void Click(ui::TreeItem item) {
    ui::TreeControl& tree = *ctl(226).tree;
    const int now = tree.state_image(item) == 2 ? 1 : 2;
    if (!(now == 1 && UncheckLocked(item))) {
      SetDown(item, now);
      UpdateParentStates(root_);
    }
    UpdateCapacity();
  }
  void ShowPart(const PackagePart* part) {
    set_text(227, part ? part->description : "");
    set_text(228, part ? byte_text(part->size) + " (" + std::to_string(part->size) + " Bytes)" : "");
    set_text(229, part ? byte_text(part->size_on_card) + " (" + std::to_string(part->size_on_card) + " Bytes)" : "");
  }
  void UpdateCapacity() {
    uint64_t used = s_.flashcard_used;
    for (const auto& [item, name] : names_) {
      const PackagePart& part = s_.job.parts[name];
      const bool selected = ctl(226).tree->state_image(item) != 1;
      if (selected && !part.installed) used += part.size_on_card;
      if (!selected && part.installed) used -= std::min(used, part.size_on_card);
    }
    const uint64_t cap = s_.flashcard_cap;
    std::string text;
    unsigned buttons = ui::PSWIZB_BACK;
    int percent = 100;
    if (used > cap) {
      text = text_of(137);
    } else {
      percent = static_cast<int>(used * 100 / cap);
      if (used + kCapacityReserve > cap) {
        text = text_of(138);
      } else {
        text = text_of(136);
        text.replace(text.find("%1"), 2, byte_text(cap - used));
        text.replace(text.find("%2"), 2, byte_text(cap));
        buttons |= ui::PSWIZB_NEXT;
      }
    }
    set_pos(208, percent);
    set_text(230, text);
    sheet()->set_wizard_buttons(buttons);
  }
  std::map<ui::TreeItem, std::string> names_;
  ui::TreeItem root_ = 0;
};

// The upload runs as a job of the worker runner; the page's timer shows its progress every
// 100 ms and its end. Cancel asks the transfer to stop at its next report.
class ProgressPage final : public Ferovan::WizardProgressStep {
 public:
  explicit ProgressPage(InstallState& s)
      : WizardProgressStep(own(), 210, 110, 111, 112, Ferovan::ProgressCancel::StopJob), s_(s) {
    CProgress::create_instance(nullptr, IFrvProgressNotify3::iid, sink_.put_void());
  }

 protected:
  // The system the wizard runs for is current on the GUI thread only (pushed there by the entry
  // point's log-on or the folder): it is taken here and made current on the job's thread too.
  bool Prepare() override {
    set_range(208, 0, 100);
    system_ = nullptr;
    if (com::FAILED(FrvGetCurrentSystem(system_.put()))) {
      FrvReportError(handle(), ComError(com::E_FAIL));
      return false;
    }
    return true;
  }
  bool Work(Ferovan::WorkerContext& w) override {
    FrvSystemToken token = 0;
    if (com::FAILED(FrvPushSystem(system_.get(), &token))) throw ComError(com::E_FAIL);
    struct Pop {
      FrvSystemToken token;
      ~Pop() { FrvPopSystem(token); }
    } pop{token};
    UploadNotices notices{[&w](const std::string& t) { w.Error(t, ""); },
                          [&w](const std::string& t) { w.Error(t, text_of(IDS_APP_TITLE)); }};
    // The transfer's Retry/Cancel box is asked through the GUI thread too.
    FrvTransferAskerScope ask(
        [&w](const std::string& t, const std::string& caption, unsigned style) { return w.Ask(t, caption, style); });
    result_ = RunUpload(s_.job, *sink_.get(), notices);
    return !result_.transfer_failed;
  }
  void ShowProgress() override {
    const CProgress::State st = sink_->Read();
    if (st.total) set_pos(208, static_cast<int>(st.current * 100 / st.total));
    set_text(212, st.status);
    set_text(225, byte_text(st.current) + " / " + byte_text(st.total));
  }
  void OnStop() override { sink_->Cancel(); }
  unsigned Ended(bool failed) override {
    const bool cancelled = result_.cancelled;
    set_text(211, "");
    // The bar stays where the transfer came, as the bytes beside it say: full once all was sent.
    ShowProgress();
    if (!failed && !cancelled) set_pos(208, 100);
    if (failed)
      set_text(214, text_of(119));
    else if (cancelled) set_text(214, text_of(129));
    show(214, true);
    s_.failed = s_.failed || failed;
    s_.cancelled = s_.cancelled || cancelled;
    set_text(212, "");
    return ui::PSWIZB_NEXT;
  }

 private:
  InstallState& s_;
  com::ComPtr<CProgress> sink_;
  com::ComPtr<systems::ISystem> system_;
  UploadResult result_;
};

// The sheet: Finish changes to the uploaded release when the user asked for it; a refusal of
// the system keeps the completion page.
class InstallSheet final : public Ferovan::WizardSheet {
 public:
  explicit InstallSheet(InstallState& s) : WizardSheet(text_of(110)), s_(s) {
    set_wizard_pictures(own(), kIconWatermark, kIconHeader);
  }

 protected:
  bool Create() override {
    if (!s_.restart) return true;
    frvtools::TelvoSession session;
    vs_releaselabel_t label = s_.job.release.releaselabel;
    frvtools::check_call(session.telvo()->release_set_active(&label));
    session.end();
    return true;
  }

 private:
  InstallState& s_;
};

class CompletionPage final : public Ferovan::WizardFinishPage<InstallSheet> {
 public:
  CompletionPage(InstallSheet& sheet, InstallState& s)
      : WizardFinishPage(sheet, own(), 119, 107, text_of(110), ui::PSWIZB_FINISH), s_(s) {}
  bool on_init_dialog() override {
    WizardFinishPage::on_init_dialog();
    try {
      com::ULONG version = frvtools::telvo_version();
      if (version >= 9) {
        frvtools::TelvoSession session;
        unsigned* mask = nullptr;
        if (auto t3 = session.as<telvo::ITelvo3>()) frvtools::check_call(t3->sysrestrictions_get(&mask));
        if (mask && (*mask & 0x4)) enable(211, false);
        com::CoTaskMemFree(mask);
      }
    } catch (const ComError& e) {
      FrvReportError(0, e);
    }
    return true;
  }
  bool on_set_active() override {
    if (s_.failed || s_.cancelled) {
      set_text(217, text_of(128));
      show(211, false);
    } else {
      try {
        if (!CanSwitchRelease(LabelOf(s_.job.release)) || (s_.job.release_installed && s_.job.release.active))
          enable(211, false);
      } catch (const ComError& e) {
        FrvReportError(sheet()->handle(), e);
        return false;
      }
    }
    return WizardFinishPage::on_set_active();
  }
  bool on_command(int id, unsigned) override {
    if (id != 211) return false;
    s_.restart = check_state(211) != 0;
    return true;
  }
  bool on_wizard_finish() override {
    s_.restart = is_created() && check_state(211) != 0 && !(s_.failed || s_.cancelled);
    return WizardFinishPage::on_wizard_finish();
  }

 private:
  InstallState& s_;
};

// The quick information's flash card, read once for the wizard.
void ReadFlashcard(InstallState& s) {
  frvtools::TelvoSession session;
  if (auto t15 = session.as<telvo::ITelvo15>()) {
    vs_quickinfo3_t* q = nullptr;
    frvtools::check_call(t15->quickinfo3_get(&q));
    s.flashcard_used = q->quickinfo2.quickinfo.flashcardused;
    s.flashcard_cap = q->quickinfo2.quickinfo.flashcardcap;
    com::CoTaskMemFree(q);
  } else if (auto t13 = session.as<telvo::ITelvo13>()) {
    vs_quickinfo2_t* q = nullptr;
    frvtools::check_call(t13->quickinfo2_get(&q));
    s.flashcard_used = q->quickinfo.flashcardused;
    s.flashcard_cap = q->quickinfo.flashcardcap;
    com::CoTaskMemFree(q);
  } else if (auto t10 = session.as<telvo::ITelvo10>()) {
    vs_quickinfo_t* q = nullptr;
    frvtools::check_call(t10->quickinfo_get(&q));
    s.flashcard_used = q->flashcardused;
    s.flashcard_cap = q->flashcardcap;
    com::CoTaskMemFree(q);
  } else {
    s.flashcard_cap = kDefaultCapacity;
    return;
  }
  session.end();
  if (s.flashcard_cap == 0) {
    ui::message_box(0, text_of(139), text_of(IDS_APP_TITLE), ui::MB_ICONWARNING);
    s.flashcard_cap = kDefaultCapacity;
  }
}

}  // namespace

InstallOutcome RunInstallWizard(ui::Handle owner, const std::string& file, com::IUnknown* folder) {
  ui::ModuleScope scope(module_resources());
  InstallState state;
  state.file = file;
  InstallSheet sheet(state);
  sheet.Hold(folder);
  ReadFlashcard(state);
  sheet.add_page(ui::make_page_handle(
      std::make_unique<Ferovan::WizardTitlePage>(own(), 116, 107, ui::PSWIZB_NEXT, text_of(110)), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<PathPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<InfoPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<TidyUpPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<PartsPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<ProgressPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CompletionPage>(sheet, state), {}));
  InstallOutcome out;
  out.finished = sheet.Run(owner) == S_OK;
  out.failed = state.failed;
  out.cancelled = state.cancelled;
  out.restart = out.finished && state.restart;
  return out;
}

}  // namespace frvsoftware
