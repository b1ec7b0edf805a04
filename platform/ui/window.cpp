#include "ui/window.h"

#include <algorithm>
#include <stdexcept>

#include "platform/handles.h"
#include "ui/completion.h"
#include "ui/data_exchange.h"
#include "ui/grid.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/tree_control.h"

namespace platform::ui {

namespace {

const char* class_of(Kind k) {
  switch (k) {
    case Kind::Static: return "Static";
    case Kind::Edit: return "Edit";
    case Kind::Check:
    case Kind::Radio:
    case Kind::Button: return "Button";
    case Kind::DropList:
    case Kind::ComboBox: return "ComboBox";
    case Kind::IpAddress: return "SysIPAddress32";
    case Kind::DateTime: return "SysDateTimePick32";
    case Kind::Progress: return "msctls_progress32";
    case Kind::ListView: return "SysListView32";
    case Kind::Icon: return "Static";
    case Kind::Link: return "SysLink";
    case Kind::Group: return "Button";
    case Kind::Custom: return "Custom";
    case Kind::Grid: return "GXWND";
    case Kind::Tree: return "SysTreeView32";
    case Kind::ListBox: return "ListBox";
    case Kind::UpDown: return "msctls_updown32";
    case Kind::Tab: return "SysTabControl32";
  }
  return "Custom";
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool iequal_prefix(std::string_view text, std::string_view prefix, bool whole) {
  if (text.size() < prefix.size() || (whole && text.size() != prefix.size())) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

int find_item(const std::vector<ComboItem>& items, std::string_view s, int start, bool whole) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  int first = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    if (iequal_prefix(items[static_cast<size_t>(i)].text, s, whole)) return i;
  }
  return -1;
}

bool text_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

std::logic_error no_action(const Control& c, const char* what) {
  return std::logic_error("control " + std::to_string(c.id()) + " cannot " + what);
}

}  // namespace

size_t utf8_length(std::string_view s) {
  size_t n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string utf8_valid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool ok = n != 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (b(i + k) & 0xC0) == 0x80;
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if (ok && n == 3) ok = !(c == 0xE0 && b(i + 1) < 0xA0) && !(c == 0xED && b(i + 1) >= 0xA0);
    if (ok && n == 4) ok = !(c == 0xF0 && b(i + 1) < 0x90) && !(c == 0xF4 && b(i + 1) >= 0x90);
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string utf8_prefix(std::string_view s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

// ---- Window ----

Window::Window(std::string class_name, Window* parent) : parent_(parent), class_name_(std::move(class_name)) {
  create_handle();
}

Window::Window(DeferCreate, std::string class_name) : class_name_(std::move(class_name)) {}

Window::~Window() {
  // Derived parts are gone already; only the model's own state is released here.
  controls_.clear();
  if (handle_) detail::drop_completion(handle_);
  if (handle_) handle_release(handle_);
  handle_ = 0;
}

void Window::create_handle() {
  check_gui_thread("a window");
  if (!handle_) handle_ = handle_register(this, sizeof(*this), HandleKind::Window);
}

Window* Window::from_handle(Handle h) { return static_cast<Window*>(handle_resolve(h, HandleKind::Window)); }

bool is_window(Handle h) { return Window::from_handle(h) != nullptr; }

intptr_t send_message(Handle h, unsigned msg, uintptr_t wp, intptr_t lp) {
  Window* w = Window::from_handle(h);
  return w ? w->send_message(msg, wp, lp) : 0;
}

void Window::destroy() {
  if (!handle_) return;
  send_message(WM_DESTROY);
  on_destroy();
  detail::drop_completion(handle_);
  controls_.clear();
  order_.clear();
  focus_ = 0;
  handle_release(handle_);
  handle_ = 0;
}

intptr_t Window::send_message(unsigned msg, uintptr_t wp, intptr_t lp) {
  check_gui_thread("a window");
  if (!handle_) return 0;
  switch (msg) {
    case WM_COMMAND: {
      const int id = static_cast<int>(wp & 0xFFFF);
      const unsigned code = static_cast<unsigned>((wp >> 16) & 0xFFFF);
      if (on_command_from(id, code, lp)) return 0;
      return default_command(id, code) ? 0 : 1;
    }
    case WM_NOTIFY: {
      auto* block = reinterpret_cast<const NotifyBase*>(lp);
      return block ? on_notify(block->id, *block) : 0;
    }
    case WM_TIMER:
      on_timer(static_cast<unsigned>(wp));
      return 0;
    case WM_HELP:
      return on_help(static_cast<int>(wp)) ? 1 : 0;
    case WM_INITDIALOG:
      return on_init_dialog() ? 1 : 0;
    case WM_CONTEXTMENU: {
      const auto packed = static_cast<uint32_t>(lp);
      on_context_menu(static_cast<Handle>(wp), Point{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)});
      return 0;
    }
    default:
      return on_message(msg, wp, lp);
  }
}

Control& Window::add(int id, Kind kind, std::string text, unsigned st) {
  if (controls_.count(id)) throw std::logic_error("duplicate control id " + std::to_string(id));
  auto c = std::make_unique<Control>(*this, id, kind, std::move(text), st);
  Control& ref = *c;
  controls_.emplace(id, std::move(c));
  order_.push_back(id);
  return ref;
}

Control* Window::find(int id) {
  check_gui_thread("a control");
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

const Control* Window::find(int id) const { return const_cast<Window*>(this)->find(id); }

bool Window::remove(int id) {
  auto it = controls_.find(id);
  if (it == controls_.end()) return false;
  it->second->destroy();
  controls_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
  if (focus_ == id) focus_ = 0;
  return true;
}

Control& Window::ctl(int id) {
  Control* c = find(id);
  if (!c) throw std::out_of_range("no control " + std::to_string(id) + " in " + class_name_);
  return *c;
}

const Control& Window::ctl(int id) const { return const_cast<Window*>(this)->ctl(id); }

void Window::command_from(const Control& c, unsigned code) {
  send_message(WM_COMMAND, make_wparam(static_cast<unsigned>(c.id()), code), static_cast<intptr_t>(c.handle()));
}

intptr_t Window::notify_from(const Control& c, int code, NotifyBase& block) {
  block.from = c.handle();
  block.id = c.id();
  block.code = code;
  return send_message(WM_NOTIFY, static_cast<uintptr_t>(c.id()), reinterpret_cast<intptr_t>(&block));
}

// ---- programmatic changes ----

void Window::set_text(int id, std::string_view utf8) {
  Control& c = ctl(id);
  c.text = utf8;
  if (c.kind() == Kind::Edit) {
    c.modified = false;
    command_from(c, EN_UPDATE);
    command_from(c, EN_CHANGE);
  } else if (c.kind() == Kind::ComboBox) {
    c.cur_sel = c.find_string_exact(utf8);
  }
}

std::string Window::text(int id) const {
  const Control& c = ctl(id);
  if (c.kind() == Kind::DropList) {
    return c.cur_sel >= 0 ? c.items[static_cast<size_t>(c.cur_sel)].text : std::string();
  }
  return c.text;
}

void Window::set_check(int id, int state) { ctl(id).check = std::clamp(state, 0, 2); }
int Window::check_state(int id) const { return ctl(id).check; }

void Window::check_radio(int first, int last, int id) {
  for (int i : order_) {
    if (i >= first && i <= last) ctl(i).check = i == id ? 1 : 0;
  }
}

int Window::set_cur_sel(int id, int index) {
  Control& c = ctl(id);
  if (c.list) return c.list->select_only(index) ? index : -1;
  if (index < 0 || static_cast<size_t>(index) >= c.items.size()) {
    c.cur_sel = -1;
    return -1;
  }
  c.cur_sel = index;
  if (c.kind() == Kind::ComboBox) c.text = c.items[static_cast<size_t>(index)].text;
  if (c.kind() == Kind::ListBox) {
    for (size_t i = 0; i < c.items.size(); ++i) c.items[i].selected = static_cast<int>(i) == index;
  }
  return index;
}

int Window::cur_sel(int id) const {
  const Control& c = ctl(id);
  return c.list ? c.list->next_selected(-1) : c.cur_sel;
}

void Window::enable(int id, bool on) { ctl(id).enabled = on; }
bool Window::is_enabled(int id) const { return ctl(id).enabled; }
void Window::show(int id, bool on) { ctl(id).visible = on; }
void Window::limit_text(int id, size_t n) { ctl(id).limit = n; }

void Window::accept_only(int id, std::string chars) { ctl(id).accepts = std::move(chars); }

void Window::set_focus(int id) {
  if (id == focus_) return;
  auto focus_code = [](const Control& c, bool gain) -> std::optional<unsigned> {
    switch (c.kind()) {
      case Kind::Edit:
      case Kind::IpAddress: return gain ? EN_SETFOCUS : EN_KILLFOCUS;
      case Kind::DropList:
      case Kind::ComboBox: return gain ? CBN_SETFOCUS : CBN_KILLFOCUS;
      default: return std::nullopt;
    }
  };
  Control* next = id ? &ctl(id) : nullptr;
  if (Control* old = find(focus_)) {
    focus_ = id;
    if (old->kind() == Kind::ListView) {
      NotifyBase n;
      notify_from(*old, NM_KILLFOCUS, n);
    } else if (auto code = focus_code(*old, false)) {
      command_from(*old, *code);
    }
  }
  focus_ = id;
  if (next) {
    if (next->kind() == Kind::ListView) {
      NotifyBase n;
      notify_from(*next, NM_SETFOCUS, n);
    } else if (auto code = focus_code(*next, true)) {
      command_from(*next, *code);
    }
  }
}

void Window::set_address(int id, std::array<uint8_t, 4> fields) {
  Control& c = ctl(id);
  c.ip = fields;
  c.ip_blank = false;
}

void Window::set_ip_range(int id, int field, uint8_t lo, uint8_t hi) {
  Control& c = ctl(id);
  if (field < 0 || field > 3) return;
  c.ip_ranges[static_cast<size_t>(field)] = {std::min(lo, hi), std::max(lo, hi)};
}

void Window::clear_address(int id) {
  Control& c = ctl(id);
  c.ip = {0, 0, 0, 0};
  c.ip_blank = true;
}

void Window::set_datetime(int id, int64_t utc_seconds) { ctl(id).datetime = utc_seconds; }

void Window::set_sel(int id, int start, int end) { ctl(id).selection = {start, end}; }
void Window::set_modify(int id, bool on) { ctl(id).modified = on; }

void Window::set_range(int id, int lo, int hi) {
  Control& c = ctl(id);
  if (hi < lo) std::swap(lo, hi);
  c.range_lo = lo;
  c.range_hi = hi;
  c.pos = std::clamp(c.pos, lo, hi);
}

void Window::set_step(int id, int step) { ctl(id).step = step; }

int Window::set_pos(int id, int pos) {
  Control& c = ctl(id);
  const int old = c.kind() == Kind::UpDown ? get_pos(id) : c.pos;
  c.pos = std::clamp(pos, c.range_lo, c.range_hi);
  if (c.kind() == Kind::UpDown && c.buddy && find(c.buddy)) set_text(c.buddy, std::to_string(c.pos));
  return old;
}

int Window::get_pos(int id) const {
  const Control& c = ctl(id);
  if (c.kind() != Kind::UpDown || !c.buddy || !find(c.buddy)) return c.pos;
  const std::string& t = ctl(c.buddy).text;
  long long v = 0;
  bool digits = false, negative = false;
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    digits = true;
    if (v < 1000000000000LL) v = v * 10 + (t[i] - '0');
  }
  if (!digits) return c.pos;
  if (negative) v = -v;
  return static_cast<int>(std::clamp<long long>(v, c.range_lo, c.range_hi));
}

void Window::set_buddy(int id, int buddy_id) {
  Control& c = ctl(id);
  c.buddy = buddy_id;
  if (buddy_id && find(buddy_id)) set_text(buddy_id, std::to_string(c.pos));
}

bool Window::set_sel_item(int id, int index, bool on) {
  Control& c = ctl(id);
  if (index < -1 || index >= static_cast<int>(c.items.size())) return false;
  if (!(c.style & kStyleExtendedSel)) {
    if (index < 0) return false;
    if (on) set_cur_sel(id, index);
    else if (c.cur_sel == index) set_cur_sel(id, -1);
    return true;
  }
  for (size_t i = 0; i < c.items.size(); ++i) {
    if (index < 0 || static_cast<int>(i) == index) c.items[i].selected = on;
  }
  if (on && index >= 0) c.cur_sel = index;
  return true;
}

std::vector<int> Window::selected_items(int id) const {
  const Control& c = ctl(id);
  std::vector<int> out;
  if (!(c.style & kStyleExtendedSel)) {
    if (c.cur_sel >= 0) out.push_back(c.cur_sel);
    return out;
  }
  for (size_t i = 0; i < c.items.size(); ++i) {
    if (c.items[i].selected) out.push_back(static_cast<int>(i));
  }
  return out;
}

void Window::set_tab_stops(int id, std::vector<int> stops) { ctl(id).tab_stops = std::move(stops); }
void Window::set_font(int id, FontHint font) { ctl(id).font = font; }

int Window::step_it(int id) {
  Control& c = ctl(id);
  const int old = c.pos;
  c.pos += c.step;
  if (c.pos > c.range_hi) c.pos = c.range_lo + (c.pos - c.range_hi);
  c.pos = std::clamp(c.pos, c.range_lo, c.range_hi);
  return old;
}

void Window::set_icon(int id, ResourceRef module, int icon) {
  Control& c = ctl(id);
  c.icon_module = module;
  c.icon = icon;
}

// ---- user actions ----

Control& Window::user_target(int id) {
  Control& c = ctl(id);
  if (!c.enabled) throw no_action(c, "take input while disabled");
  if (!c.visible) throw no_action(c, "take input while hidden");
  return c;
}

void Window::type(int id, std::string_view utf8) {
  Control& c = user_target(id);
  if (c.kind() != Kind::Edit && c.kind() != Kind::ComboBox) throw no_action(c, "be typed into");
  if (c.read_only()) throw no_action(c, "be typed into while read-only");
  set_focus(id);
  std::string value;
  bool rejected = false;
  for (char ch : utf8) {
    if ((c.style & kStyleNumber) && (ch < '0' || ch > '9')) {
      rejected = true;
      continue;
    }
    value.push_back(ch);
  }
  if (rejected) host().beep();
  bool cut = false;
  if (c.limit && utf8_length(value) > c.limit) {
    value = utf8_prefix(value, c.limit);
    cut = true;
  }
  c.text = std::move(value);
  c.selection = {static_cast<int>(utf8_length(c.text)), static_cast<int>(utf8_length(c.text))};
  if (c.kind() == Kind::Edit) {
    c.modified = true;
    command_from(c, EN_UPDATE);
    command_from(c, EN_CHANGE);
    if (cut) command_from(c, EN_MAXTEXT);
  } else {
    c.cur_sel = -1;
    command_from(c, CBN_EDITUPDATE);
    command_from(c, CBN_EDITCHANGE);
  }
}

void Window::click(int id) {
  Control& c = user_target(id);
  switch (c.kind()) {
    case Kind::Check:
      if (c.style & kStyleTriState) {
        c.check = (c.check + 1) % 3;
      } else {
        c.check = c.check == 1 ? 0 : 1;
      }
      set_focus(id);
      command_from(c, BN_CLICKED);
      return;
    case Kind::Radio: {
      // The group as the drawn form makes it: a radio button joins the group of the radio button
      // before it, whatever lies between them (a text, a field), unless it starts a group.
      const auto pos = std::find(order_.begin(), order_.end(), id);
      auto first = pos;
      for (auto it = pos;; --it) {
        const Control& r = ctl(*it);
        if (r.kind() == Kind::Radio) {
          first = it;
          if (r.style & kStyleGroup) break;
        }
        if (it == order_.begin()) break;
      }
      for (auto it = first; it != order_.end(); ++it) {
        Control& r = ctl(*it);
        if (r.kind() != Kind::Radio) continue;
        if (it != first && (r.style & kStyleGroup)) break;
        r.check = *it == id ? 1 : 0;
      }
      set_focus(id);
      command_from(c, BN_CLICKED);
      return;
    }
    case Kind::Button:
      set_focus(id);
      command_from(c, BN_CLICKED);
      return;
    case Kind::Link:
    case Kind::ListView: {
      NotifyBase n;
      notify_from(c, NM_CLICK, n);
      return;
    }
    default:
      throw no_action(c, "be clicked");
  }
}

void Window::select(int id, int index) {
  Control& c = user_target(id);
  if (c.kind() == Kind::ListView) {
    set_focus(id);
    c.list->user_select(index);
    return;
  }
  if (c.kind() != Kind::DropList && c.kind() != Kind::ComboBox && c.kind() != Kind::ListBox && c.kind() != Kind::Tab) {
    throw no_action(c, "select an item");
  }
  if (index < 0 || static_cast<size_t>(index) >= c.items.size()) {
    throw std::out_of_range("control " + std::to_string(id) + " has no item " + std::to_string(index));
  }
  set_focus(id);
  if (c.kind() == Kind::Tab) {
    if (index == c.cur_sel) return;
    NotifyTab changing;
    changing.from = c.cur_sel;
    changing.to = index;
    if (notify_from(c, TCN_SELCHANGING, changing) != 0) return;
    c.cur_sel = index;
    NotifyTab changed = changing;
    notify_from(c, TCN_SELCHANGE, changed);
    return;
  }
  if (c.kind() == Kind::ListBox) {
    set_cur_sel(id, index);
    command_from(c, LBN_SELCHANGE);
    return;
  }
  c.cur_sel = index;
  if (c.kind() == Kind::ComboBox) c.text = c.items[static_cast<size_t>(index)].text;
  command_from(c, CBN_SELCHANGE);
}

void Window::set_ip(int id, std::array<uint8_t, 4> fields, bool blank) {
  Control& c = user_target(id);
  if (c.kind() != Kind::IpAddress) throw no_action(c, "take an address");
  set_focus(id);
  const std::array<uint8_t, 4> old = c.ip;
  const bool was_blank = c.ip_blank;
  if (!blank)
    for (size_t f = 0; f < 4; ++f) fields[f] = std::clamp(fields[f], c.ip_ranges[f].first, c.ip_ranges[f].second);
  c.ip = blank ? std::array<uint8_t, 4>{0, 0, 0, 0} : fields;
  c.ip_blank = blank;
  bool changed = was_blank != blank;
  for (int f = 0; f < 4; ++f) {
    if (old[static_cast<size_t>(f)] != c.ip[static_cast<size_t>(f)] || (was_blank != blank)) {
      NotifyIpAddress n;
      n.field = f;
      n.value = blank ? -1 : c.ip[static_cast<size_t>(f)];
      notify_from(c, IPN_FIELDCHANGED, n);
      changed = true;
    }
  }
  if (changed) command_from(c, EN_CHANGE);
}

void Window::set_time(int id, int64_t utc_seconds) {
  Control& c = user_target(id);
  if (c.kind() != Kind::DateTime) throw no_action(c, "take a date or time");
  set_focus(id);
  c.datetime = utc_seconds;
  NotifyDateTime n;
  n.time = utc_seconds;
  notify_from(c, DTN_DATETIMECHANGE, n);
}

void Window::key(int id, unsigned vk, unsigned mods) {
  Control& c = user_target(id);
  set_focus(id);
  // An edit's drop-down list takes its keys first (moving in it, Enter, Escape).
  if (c.kind() == Kind::Edit && mods == 0 && press_popup_key(c.handle(), vk)) return;
  if (c.kind() == Kind::ListView) {
    NotifyKey n;
    n.vk = vk;
    n.mods = mods;
    notify_from(c, LVN_KEYDOWN, n);
    return;
  }
  const bool multiline = c.kind() == Kind::Edit && (c.style & kStyleMultiline) && !c.read_only();
  if (vk == VK_RETURN && !multiline) {
    int def = IDOK;
    for (int i : order_) {
      if (ctl(i).style & kStyleDefault) def = i;
    }
    const Control* button = find(def);
    if (button && !button->enabled) {
      host().beep();  // a disabled default button takes no Enter
      return;
    }
    send_message(WM_COMMAND, make_wparam(static_cast<unsigned>(def), BN_CLICKED), 0);
  } else if (vk == VK_ESCAPE) {
    send_message(WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED), 0);
  } else if (vk == VK_F1) {
    send_message(WM_HELP, static_cast<uintptr_t>(id), 0);
  } else {
    send_message(WM_KEYDOWN, vk, static_cast<intptr_t>(mods));
  }
}

void Window::select_items(int id, const std::vector<int>& indexes) {
  Control& c = user_target(id);
  if (c.kind() != Kind::ListBox) throw no_action(c, "select items");
  if (!(c.style & kStyleExtendedSel) && indexes.size() > 1) throw no_action(c, "select several items");
  for (int i : indexes) {
    if (i < 0 || static_cast<size_t>(i) >= c.items.size()) {
      throw std::out_of_range("control " + std::to_string(id) + " has no item " + std::to_string(i));
    }
  }
  set_focus(id);
  for (auto& item : c.items) item.selected = false;
  for (int i : indexes) c.items[static_cast<size_t>(i)].selected = true;
  c.cur_sel = indexes.empty() ? -1 : indexes.back();
  command_from(c, LBN_SELCHANGE);
}

void Window::double_click(int id, int index) {
  Control& c = user_target(id);
  if (c.kind() != Kind::ListBox) throw no_action(c, "be double-clicked");
  if (index < 0 || static_cast<size_t>(index) >= c.items.size()) {
    throw std::out_of_range("control " + std::to_string(id) + " has no item " + std::to_string(index));
  }
  set_focus(id);
  if (!c.items[static_cast<size_t>(index)].selected || c.cur_sel != index) {
    set_cur_sel(id, index);
    command_from(c, LBN_SELCHANGE);
  }
  command_from(c, LBN_DBLCLK);
}

void Window::spin(int id, int delta) {
  Control& c = user_target(id);
  if (c.kind() != Kind::UpDown) throw no_action(c, "spin");
  NotifyUpDown n;
  n.pos = get_pos(id);
  n.delta = delta;
  if (notify_from(c, UDN_DELTAPOS, n) != 0) return;
  const int next = std::clamp(n.pos + n.delta, c.range_lo, c.range_hi);
  c.pos = next;
  if (c.buddy && find(c.buddy)) set_text(c.buddy, std::to_string(next));
}

void Window::context_menu(int id, Point screen) {
  const Handle target = id ? user_target(id).handle() : handle_;
  const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(screen.y) << 16) | (static_cast<uint32_t>(screen.x) & 0xFFFF));
  send_message(WM_CONTEXTMENU, target, point);
}

bool Window::update_data(bool save) {
  DataExchange dx(*this, save);
  try {
    do_data_exchange(dx);
    return true;
  } catch (const ExchangeFailed&) {
    if (dx.last_prepared() && find(dx.last_prepared())) {
      set_focus(dx.last_prepared());
      Control& c = ctl(dx.last_prepared());
      if (c.kind() == Kind::Edit) c.selection = {0, -1};  // select all, as the user sees it
    }
    return false;
  }
}

// ---- Control ----

Control::Control(Window& owner, int id, Kind kind, std::string t, unsigned st)
    : Window(class_of(kind), &owner), text(std::move(t)), id_(id), kind_(kind), owner_(&owner) {
  style = st;
  enabled = !(st & kStyleDisabled);
  visible = !(st & kStyleHidden);
  if (kind == Kind::ListView) list = std::make_unique<ListControl>(*this);
  if (kind == Kind::ListView && (st & kStyleCheckBoxes)) list->style.check_boxes = true;
  if (kind == Kind::Tree) {
    tree = std::make_unique<TreeControl>(*this);
    tree->check_boxes = (st & kStyleCheckBoxes) != 0;
  }
}

Control::~Control() {
  if (grid) grid->detach();
}

int Control::add_string(std::string t, uintptr_t data) {
  if (!(style & kStyleSorted)) {
    items.push_back({std::move(t), data});
    return static_cast<int>(items.size()) - 1;
  }
  auto it = std::upper_bound(items.begin(), items.end(), t,
                             [](const std::string& v, const ComboItem& item) { return text_less(v, item.text); });
  const int index = static_cast<int>(it - items.begin());
  items.insert(it, {std::move(t), data});
  if (cur_sel >= index) ++cur_sel;
  return index;
}

int Control::insert_string(int index, std::string t, uintptr_t data) {
  if (index < 0 || static_cast<size_t>(index) > items.size()) index = static_cast<int>(items.size());
  items.insert(items.begin() + index, {std::move(t), data});
  if (cur_sel >= index) ++cur_sel;
  return index;
}

bool Control::delete_string(int index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return false;
  items.erase(items.begin() + index);
  if (cur_sel == index) {
    cur_sel = -1;
  } else if (cur_sel > index) {
    --cur_sel;
  }
  return true;
}

void Control::reset_content() {
  items.clear();
  cur_sel = -1;
}

int Control::find_string_exact(std::string_view t, int start) const { return find_item(items, t, start, true); }
int Control::find_string(std::string_view prefix, int start) const { return find_item(items, prefix, start, false); }

uint32_t Control::address() const {
  return (uint32_t{ip[0]} << 24) | (uint32_t{ip[1]} << 16) | (uint32_t{ip[2]} << 8) | uint32_t{ip[3]};
}

}  // namespace platform::ui
