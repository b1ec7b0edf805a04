// The auto-completing call-number edit and its drop-down list.
//
// The list is a model: which candidates it holds and shows, its selection and its top row. It
// neither sleeps nor animates: a pick and a scroll take effect at once.
#include "frvtools/call_number_edit.h"
#include "frvtools/search_bound.h"

#include <telvoidl/telvo_interfaces.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "frvtools/options.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "platform/trace.h"
#include "service_session.h"
#include "ui/completion.h"
#include "ui/host.h"
#include "frvtools/service_calls.h"
#include "frvtools/startup.h"

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr unsigned kVkPrior = 0x21;
constexpr unsigned kVkNext = 0x22;
constexpr unsigned kBatch = 12;
constexpr size_t kNumberWidth = 4;
constexpr com::ULONG kCompletionVersion = 6;

void trace(const char* text) { platform::trace(frvtools::trace_channel(), 1, "%s", text); }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_pattern(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string leading_digits(const std::string& s) {
  size_t n = 0;
  while (n < s.size() && is_digit(s[n])) ++n;
  return s.substr(0, n);
}

bool prefix_related(const std::string& a, const std::string& b) {
  return a.starts_with(b) || b.starts_with(a);
}

bool is_free_kind(int kind) { return (kind >= 6 && kind <= 13) || (kind >= 24 && kind <= 26); }

}  // namespace

// ---- CACListWnd --------------------------------------------------------------------------------

int CACListWnd::FindString(const std::string& text, bool stopAtFirst, int* common) {
  if (common != nullptr) *common = 0;
  if (text.empty()) {
    Hide();
    return -1;
  }
  const size_t old_count = DisplayList.size();
  DisplayList.clear();
  const std::string wanted = upper(text);
  int longest = 0;
  const std::string* last = nullptr;
  for (const std::string& entry : SearchList) {
    const std::string e = upper(entry);
    last = &entry;
    if (e.starts_with(wanted)) {
      DisplayList.push_back(entry);
      if (stopAtFirst) break;
    } else if (!e.empty() && e[0] == wanted[0]) {
      int n = 0;
      while (n < static_cast<int>(std::min(e.size(), wanted.size())) && e[n] == wanted[n]) ++n;
      longest = std::max(longest, n);
    }
  }
  if (common != nullptr) *common = longest;
  if (DisplayList.empty()) {
    Hide();
    return 0;
  }
  if (stopAtFirst && last != nullptr && is_pattern(*last)) return 1;
  if (DisplayList.size() != old_count) selected_ = -1;
  Show();
  return 2;
}

void CACListWnd::CopyList() {
  selected_ = -1;
  DisplayList = SearchList;
  if (DisplayList.empty()) return;
  Show();
}

void CACListWnd::Show() {
  top_ = std::min(top_, std::max(static_cast<int>(DisplayList.size()) - page(), 0));
  visible_ = true;
  if (DisplayList.size() > 1) {
    std::sort(DisplayList.begin(), DisplayList.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  }
}

void CACListWnd::Hide() {
  visible_ = false;
  selected_ = -1;
  top_ = 0;
}

std::string CACListWnd::GetSelectedText() const {
  if (DisplayList.empty()) return {};
  const int i = selected_ >= 0 && selected_ < static_cast<int>(DisplayList.size()) ? selected_ : 0;
  return DisplayList[static_cast<size_t>(i)];
}

void CACListWnd::Select(int index) {
  selected_ = index;
  EnsureVisible(index);
}

std::string CACListWnd::SelectItem(unsigned vk) {
  const int count = static_cast<int>(DisplayList.size());
  int s = selected_;
  if (vk == kVkPrior) {
    s = std::max(s - page(), 0);
  } else if (vk == kVkNext) {
    s = std::min(s + page(), count - 1);
  } else if (vk == ui::VK_HOME) {
    s = 0;
  } else if (vk == ui::VK_END) {
    s = count - 1;
  } else if (vk == ui::VK_UP) {
    --s;
  } else if (vk == ui::VK_DOWN) {
    ++s;
  }
  if (s < 0) s = count - 1;
  if (s >= count) s = 0;
  Select(s);
  return GetSelectedText();
}

void CACListWnd::EnsureVisible(int index) {
  if (index < 0) return;
  if (index < top_) top_ = index;
  if (index >= top_ + page()) top_ = std::min(index - page() + 1, static_cast<int>(DisplayList.size()) - page());
  top_ = std::max(top_, 0);
}

// ---- CACEdit -----------------------------------------------------------------------------------

void CACEdit::Attach(ui::Window& window, int id) {
  window_ = &window;
  id_ = id;
}

CACEdit::~CACEdit() {
  if (picked_by_) ui::set_popup_pick(picked_by_, {});
  if (keyed_by_) ui::set_popup_keys(keyed_by_, {});
}

void CACEdit::attach_keys(ui::Control& edit) {
  if (keyed_by_ == edit.handle()) return;
  if (keyed_by_) ui::set_popup_keys(keyed_by_, {});
  // The field's keys move in the list while it is shown.
  keyed_by_ = ui::set_popup_keys(edit.handle(), [this](unsigned vk) { return ListKey(vk); }) ? edit.handle() : 0;
}

void CACEdit::Init(vs_rnrcandtyp_t kind, unsigned wahlbew, std::string initText, const vs_id_t* id) {
  CFrvOptions options;
  FrvGetOptions(&options);
  mode_ = 1;
  kind_ = options.bCallNumberHelp ? kind : VS_RNRCANDTYP_NONE;
  wahlbew_ = wahlbew;
  InitText = std::move(initText);
  trace("AC_Init");
  free_kind_ = is_free_kind(kind_);
  if (id != nullptr) object_id_ = *id;
  // While completing, a number that starts with a digit takes only digits (OnChange empties one
  // that does not): the drawing host refuses the rest in words at the key.
  if (ui::Control* edit = window_ != nullptr ? window_->find(id_) : nullptr) {
    edit->call_number = completing();
    attach_keys(*edit);
  }
}

std::string CACEdit::field_text() const { return window_->text(id_); }

void CACEdit::OnKillFocus() {
  list_.Hide();
  publish_list();
}

void CACEdit::publish_list() {
  ui::Control* edit = window_ != nullptr ? window_->find(id_) : nullptr;
  if (edit == nullptr) return;
  ui::PopupList& shown = edit->popup;
  shown.visible = list_.visible() && !list_.DisplayList.empty();
  shown.rows = list_.DisplayList;
  shown.selected = list_.selected();
  shown.top = list_.top();
  shown.max_rows = CACListWnd::kMaxRows;
  // A click on a row takes its entry, as choosing it with the keys does.
  if (picked_by_ != edit->handle()) {
    if (picked_by_) ui::set_popup_pick(picked_by_, {});
    picked_by_ = ui::set_popup_pick(edit->handle(), [this](int row) { PickFromList(row); }) ? edit->handle() : 0;
  }
  attach_keys(*edit);
}

void CACEdit::write(const std::string& text) {
  window_->set_text(id_, text);
  window_->set_sel(id_, static_cast<int>(text.size()), static_cast<int>(text.size()));
}

void CACEdit::notify_parent(unsigned how) {
  window_->send_message(WM_AC_UPDATE, how, static_cast<intptr_t>(id_));
}

bool CACEdit::completing() { return kind_ != VS_RNRCANDTYP_NONE && frvtools::telvo_version_or(0) >= kCompletionVersion; }

bool CACEdit::fetch(const std::string& text, std::vector<std::string>& out) {
  out.clear();
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo6* telvo6 = session.query<telvo::ITelvo6>();
    if (telvo6 == nullptr) return false;
    vs_rnrcompletionsearchfilter_t filter{};
    std::memcpy(filter.rnrstart.tlnrnr, text.data(), std::min(text.size(), kNumberWidth));
    filter.rnrcandtyp = kind_;
    filter.wahlbew = wahlbew_;
    filter.id = object_id_;
    vs_cookie_t* cookie = nullptr;
    com::HRESULT hr = telvo6->rnrcompletionsearch_begin(&filter, &cookie);
    vs_cookie_t current = cookie != nullptr ? *cookie : vs_cookie_t{};
    std::vector<char*> blocks;  // cookies handed out, freed at the end
    if (cookie != nullptr) blocks.push_back(cookie->cookie.cookie_val);
    com::CoTaskMemFree(cookie);
    frvtools::SearchBound bound;
    for (u_int got = kBatch; com::SUCCEEDED(hr) && got == kBatch;) {
      vs_rnrcompletionsearch_next_arg_t arg{current, kBatch};
      vs_rnrcompletionsearchinfolistinfo_t* batch = nullptr;
      hr = telvo6->rnrcompletionsearch_next(&arg, &batch);
      if (com::FAILED(hr) || batch == nullptr) break;
      got = batch->rnrlist.vs_rnrlist_t_val ? batch->rnrlist.vs_rnrlist_t_len : 0;
      hr = bound.check(current, batch->cookie, batch->rnrlist.vs_rnrlist_t_val, got);
      current = batch->cookie;
      blocks.push_back(batch->cookie.cookie.cookie_val);
      if (com::FAILED(hr)) got = 0;
      for (u_int i = 0; i < got; ++i) {
        const char* n = batch->rnrlist.vs_rnrlist_t_val[i].tlnrnr;
        out.emplace_back(n, strnlen(n, kNumberWidth));
      }
      com::CoTaskMemFree(batch->rnrlist.vs_rnrlist_t_val);
      com::CoTaskMemFree(batch);
    }
    if (com::SUCCEEDED(hr)) {
      vs_bool_t* ended = nullptr;
      hr = telvo6->rnrcompletionsearch_end(&current, &ended);
      com::CoTaskMemFree(ended);
    }
    for (char* b : blocks) com::CoTaskMemFree(b);
    telvo6->Release();
    frvtools::check_call(hr);
    session.end();
  } catch (const com::ComError& error) {
    FrvReportError(window_->ctl(id_).handle(), error);
  }
  return !out.empty();
}

bool CACEdit::GetListe(const std::string& text) {
  std::vector<std::string> found;
  if (!fetch(text, found)) return false;
  trace("AC_GetListe(built new list)");
  list_.SearchList = found;
  listed_for_ = text;
  listed_ = std::move(found);
  return true;
}

bool CACEdit::offered(const std::string& text) {
  // The list still holds the whole answer for this text: it has decided already.
  if (listed_for_ == text && list_.SearchList == listed_) return false;
  std::vector<std::string> found;
  fetch(text, found);
  return std::find(found.begin(), found.end(), text) != found.end();
}

void CACEdit::BeepAndCut(const std::string& text, int n) {
  ui::host().beep();
  if (n == -1) {
    m_EditText = text.empty() ? std::string() : text.substr(0, text.size() - 1);
  } else {
    m_EditText = text.substr(0, static_cast<size_t>(n));
  }
  write(m_EditText);
  if (n == 0) return;
  if (n > 0 && GetListe(m_EditText)) list_.CopyList();
  if (n == -1 && !list_.SearchList.empty()) list_.CopyList();
  window_->set_modify(id_, true);
}

void CACEdit::OnChange() {
  const ShowList shown{*this};
  if (m_CursorMode) {
    trace("AC_OnChange,CursorMode -> return");
    return;
  }
  const std::string t = field_text();
  if (!completing()) {
    m_EditText = t;
    notify_parent(AC_TYPED);
    return;
  }
  if (mode_ == -1) return;
  if (t.empty()) {
    list_.Hide();
    return;
  }
  if (!m_MouseMode && m_EditText == t) {
    trace("AC_OnChange,!m_MouseMode && Eingabe == m_EditText -> return");
    return;
  }
  if (is_letter(t[0]) || t[0] == '*' || t[0] == '#') {
    m_EditText = t;
    ui::host().beep();
    list_.Hide();
    notify_parent(AC_TYPED);
    return;
  }
  if (!is_digit(t.back())) {
    ui::host().beep();
    m_EditText.clear();
    write(m_EditText);
    return;
  }
  m_EditText = t;
  const bool keep_initial = free_kind_ && !InitText.empty() && prefix_related(t, InitText);
  if (list_.SearchList.empty()) {
    trace("AC_OnChange(searchlist is empty)");
    if (GetListe(t)) {
      list_.CopyList();
    } else if (keep_initial) {
      ui::host().beep();
      window_->set_modify(id_, true);
      list_.Hide();
    } else {
      ui::host().beep();
      m_EditText.clear();
      write(m_EditText);
    }
  } else {
    int common = 0;
    const int r = list_.FindString(t, free_kind_, &common);
    if (r == 0) {
      if (keep_initial) {
        trace("AC_OnChange(Not found - InitText)");
        ui::host().beep();
        window_->set_modify(id_, true);
        list_.Hide();
      } else if (free_kind_) {
        trace("AC_OnChange(Not found - new list)");
        if (GetListe(t)) {
          list_.CopyList();
        } else {
          BeepAndCut(t, common);
          list_.SearchList.clear();
        }
      } else {
        BeepAndCut(t, common);
        list_.SearchList.clear();
      }
    } else if (r == 1) {
      trace("AC_OnChange(found string with '*,?')");
      if (GetListe(t)) {
        list_.CopyList();
      } else if (!InitText.empty() && prefix_related(t, InitText)) {
        ui::host().beep();
        window_->set_modify(id_, true);
        list_.Hide();
      } else {
        BeepAndCut(t, -1);
      }
    } else if (r == 2) {
      trace("AC_OnChange(found string in list)");
      list_.SearchList = list_.DisplayList;
      list_.CopyList();
    }
  }
  notify_parent(AC_TYPED);
}

bool CACEdit::HandleKey(unsigned vk) {
  const ShowList shown{*this};
  m_EditText.clear();
  wildcard_taken_ = false;
  switch (vk) {
    case ui::VK_BACK:
      trace("AC_HandleKey,VK_BACK_SPACE, del SearchList");
      m_CursorMode = false;
      list_.SearchList.clear();
      return true;
    case ui::VK_DELETE:
      trace("AC_HandleKey,VK_DELETE, del SearchList");
      m_CursorMode = false;
      list_.SearchList.clear();
      return false;
    case ui::VK_ESCAPE:
      list_.Hide();
      m_CursorMode = false;
      list_.SearchList.clear();
      return true;
    case ui::VK_RETURN:
      if (m_CursorMode) {
        trace("AC_HandleKey,VK_RETURN,m_CursorMode");
        m_CursorMode = false;
        OnChange();
      } else {
        list_.Hide();
      }
      return true;
    case ui::VK_UP:
    case ui::VK_DOWN:
    case kVkPrior:
    case kVkNext:
      if (list_.visible()) {
        trace("AC_HandleKey,VK_UP, WindowVisible");
        move_in_list(vk);
        return true;
      }
      if (!completing()) return true;
      trace("AC_HandleKey,VK_DOWN, Window Not Visible");
      m_EditText = field_text();
      if (GetListe(m_EditText)) {
        list_.CopyList();
      } else {
        ui::host().beep();
      }
      return true;
    default:
      m_CursorMode = false;
      return false;
  }
}

void CACEdit::move_in_list(unsigned vk) {
  m_CursorMode = true;
  const std::string entry = list_.SelectItem(vk);
  wildcard_taken_ = entry.find('*') != std::string::npos;
  m_EditText = leading_digits(entry);
  write(m_EditText);
  window_->set_modify(id_, true);
  notify_parent(AC_FROM_LIST);
}

bool CACEdit::ListKey(unsigned vk) {
  const ShowList shown{*this};
  // The drawing host closes the list on its own (a click beside it, the focus gone): the keys
  // find it closed then.
  if (const ui::Control* edit = window_->find(id_); edit && !edit->popup.visible && list_.visible()) list_.Hide();
  const bool shown_now = list_.visible() && !list_.DisplayList.empty();
  const bool in_list = shown_now && list_.selected() >= 0;
  switch (vk) {
    case ui::VK_UP:
    case ui::VK_DOWN:
    case kVkPrior:
    case kVkNext:
      if (!completing()) return false;
      if (!in_list) typed_ = field_text();  // what Escape gives back
      return HandleKey(vk);
    case ui::VK_HOME:
    case ui::VK_END:
      if (!in_list) return false;  // the caret's keys while the person is in the field
      m_EditText.clear();
      wildcard_taken_ = false;
      move_in_list(vk);
      return true;
    case ui::VK_RETURN:
      if (!shown_now) return false;
      if (!in_list) {
        // Nothing chosen: the list closes and the Enter is the window's (its default button),
        // as for a field that shows no list.
        HandleKey(vk);
        return false;
      }
      m_CursorMode = false;
      PickFromList(list_.selected());
      return true;
    case ui::VK_ESCAPE:
      if (!shown_now) return false;
      if (in_list) {
        m_CursorMode = true;  // the field's own change is not a new match
        write(typed_);
        m_CursorMode = false;
        window_->set_modify(id_, true);
        notify_parent(AC_TYPED);
      }
      return HandleKey(vk);
    case ui::VK_BACK:
    case ui::VK_DELETE:
      HandleKey(vk);
      return false;  // the edit removes the character
    default:
      m_CursorMode = false;
      return false;
  }
}

bool CACEdit::PreTranslateKey(unsigned vk) {
  const ShowList shown{*this};
  if ((vk != ui::VK_ESCAPE && vk != ui::VK_RETURN) || !list_.visible()) return false;
  return HandleKey(vk);
}

void CACEdit::OnDoubleClick() {
  const ShowList shown{*this};
  if (!completing()) return;
  m_EditText = field_text();
  if (!m_EditText.empty()) return;
  list_.SearchList.clear();
  if (GetListe(m_EditText)) {
    list_.CopyList();
  } else {
    ui::host().beep();
  }
}

void CACEdit::PickFromList(int index) {
  const ShowList shown{*this};
  if (!list_.visible() || index < 0 || index >= static_cast<int>(list_.DisplayList.size())) return;
  list_.Select(index);
  OnUpdateFromList();
}

void CACEdit::OnUpdateFromList() {
  m_CursorMode = false;
  if (!list_.visible()) return;
  const std::string entry = list_.GetSelectedText();
  if (!is_pattern(entry)) {
    trace("AC_OnUpdateFromList");
    m_CursorMode = true;
    list_.Hide();
  }
  m_MouseMode = true;
  m_EditText = leading_digits(entry);
  write(m_EditText);
  window_->set_modify(id_, true);
  notify_parent(AC_FROM_LIST);
  m_CursorMode = false;
  m_MouseMode = false;
}

bool CACEdit::IsValid() {
  const std::string text = field_text();
  const bool well_formed = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_digit(c) || is_letter(c) || c == '*' || c == '#';
  });
  if (!well_formed) {
    trace("AC_IsValid(Eingabefehler)");
    return false;
  }
  com::ULONG version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (const com::ComError& error) {
    // The number cannot be checked: refuse it rather than let it pass unchecked.
    trace("AC_IsValid(TelvoErr)");
    FrvReportError(window_->ctl(id_).handle(), error);
    return false;
  }
  if (version < kCompletionVersion || kind_ == VS_RNRCANDTYP_NONE) {
    trace("AC_IsValid(Rel < 3.1)");
    return true;
  }
  if (!InitText.empty() && text == InitText) {
    trace("AC_IsValid(Gleich InitText)");
    return true;
  }
  if (!InitText.empty() && text.starts_with(InitText)) {
    trace("AC_IsValid(Ueberwahl)");
    return true;
  }
  if (is_letter(text[0]) || text[0] == '*' || text[0] == '#') {
    trace("AC_IsValid(Buchstabe)");
    return true;
  }
  const std::vector<std::string>& candidates = list_.SearchList;
  if (candidates.empty()) return offered_or_refused(text);
  if (!InitText.empty() && InitText.starts_with(text) && candidates.size() >= 9 &&
      std::none_of(candidates.begin(), candidates.end(), [](const std::string& c) {
        const size_t q = c.find('?');
        return q != std::string::npos && q >= 1;
      })) {
    trace("AC_IsValid(Unterwahl)");
    return true;
  }
  if (wildcard_taken_) {
    trace("AC_IsValid(Eingabe moeglich)");
    return true;
  }
  if (std::find(candidates.begin(), candidates.end(), text) != candidates.end()) {
    trace("AC_IsValid(Identitaet)");
    return true;
  }
  return offered_or_refused(text);
}

bool CACEdit::offered_or_refused(const std::string& text) {
  // What the list holds now may no longer answer for the field (Escape, Backspace and Delete
  // drop it, narrowing keeps the first match only): a number typed is taken as the same number
  // picked when the system offers it for exactly this text.
  if (offered(text)) {
    trace("AC_IsValid(Angeboten)");
    return true;
  }
  trace("AC_IsValid(Eingabe nicht gueltig)");
  return false;
}
