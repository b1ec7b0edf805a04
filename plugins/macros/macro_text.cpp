#include "macro_text.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace frvmacros {

namespace {

constexpr int IDS_HANGS_UP = 158;
constexpr int IDS_OCCUPIED = 159;
constexpr int IDS_WAIT = 250;

// "%s" and "%d" of a text of the string table filled in order with `values`; other characters
// stand as they are, so a translation can never read beyond what is given.
std::string Fill(int id, std::initializer_list<std::string_view> values) {
  const std::string format = MacroString(id);
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (next != values.end()) out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of `s` (leading blanks skipped), as the system reads it.
long Number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long n = 0;
  for (; i < s.size() && Digit(s[i]) && n < 100000000; ++i) n = n * 10 + (s[i] - '0');
  return negative ? -n : n;
}

int CallTypeWords(char c) {
  static constexpr int kWords[] = {279, 271, 273, 272, 274, 275, 277, 276, 278};
  return Digit(c) && c <= '8' ? kWords[c - '0'] : 0;
}

// The reading of one function step token (without its mark), or nothing when the tables do not
// name it.
std::optional<std::string> StepReading(std::string_view t) {
  if (t.size() < 2 || !Digit(t[0]) || !Digit(t[1])) return std::nullopt;
  const int code = (t[0] - '0') * 10 + (t[1] - '0');
  const size_t len = t.size();
  auto action = [&](std::initializer_list<std::pair<char, int>> table) -> std::optional<std::string> {
    if (len != 7) return std::nullopt;
    for (auto [c, id] : table)
      if (t[6] == c) return Fill(id, {t.substr(2, 4)});
    return std::nullopt;
  };
  switch (code) {
    case 54: {
      if (len != 13) return std::nullopt;
      const long which = Number(t.substr(11, 2));
      if (which == 1) return Fill(251, {t.substr(7, 4)});
      if (which == 11) return Fill(252, {t.substr(7, 4)});
      return std::nullopt;
    }
    case 60: return action({{'0', 253}, {'1', 254}});
    case 61: return action({{'0', 255}, {'1', 258}, {'2', 256}, {'3', 257}});
    case 64: return action({{'1', 259}, {'2', 260}});
    case 80: return action({{'0', 265}, {'1', 266}});
    case 79:
      if (len != 11 || t[10] != '1') return std::nullopt;
      return Fill(282, {t.substr(4, 4)});
    case 75: {
      if (len <= 19) return std::nullopt;
      const std::string_view subscriber = t.substr(4, 4);
      if (t[10] == '0') return Fill(267, {subscriber});
      if (t[10] < '1' || t[10] > '3') return std::nullopt;
      const int words = CallTypeWords(t[19]);
      if (!words) return std::nullopt;
      return Fill(268 + (t[10] - '1'), {t.substr(20), subscriber, MacroString(words)});
    }
    case 67: {
      const std::string_view subscriber = t.substr(2, 4);
      int row;
      switch (len >= 11 ? t[10] : ' ') {
        case '0': row = 0; break;
        case '1': row = 1; break;
        case '3': row = 2; break;
        case '5': row = 3; break;
        default: return std::nullopt;
      }
      if (len == 11 || len == 12) {
        // Rows: mode 0, 1, 3, 5; columns: no variant, variant 1, 2, 3.
        static constexpr int kIds[4][4] = {
            {261, 286, 287, 288}, {262, 289, 290, 291}, {263, 292, 293, 294}, {264, 295, 296, 297}};
        int column = 0;
        if (len == 12 && t[11] >= '1' && t[11] <= '3') column = t[11] - '0';
        if (row == 0) return Fill(kIds[0][column], {subscriber});
        return Fill(kIds[row][column], {subscriber, t.substr(6, 4)});
      }
      if (len >= 13 && t[6] == 'A' && row > 0) return Fill(262 + (row - 1), {subscriber, t.substr(12)});
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

void Append(char* field, size_t size, std::string_view text) {
  const size_t used = strnlen(field, size);
  if (used + text.size() < size) std::memcpy(field + used, text.data(), text.size());
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, from.size()) == from) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool SameEntry(const EGMakroEntry& a, const EGMakroEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool PutField(char* field, size_t size, std::string_view text) {
  if (text.size() >= size || text.find('\0') != std::string_view::npos) return false;
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());
  return true;
}

bool ParseEGMakro(EGMakroEntry& entry, uint32_t record_nr, const char* text, size_t size) {
  entry = EGMakroEntry{};
  entry.bEvent = record_nr >= kEventBase ? 1 : 0;
  entry.nr = record_nr >= kEventBase ? record_nr - kEventBase : record_nr;
  const std::string_view all(text, text ? strnlen(text, size) : 0);
  size_t start = 0;
  for (;;) {
    const size_t mark = all.find_first_of("&$@", start);
    if (mark == std::string_view::npos) break;
    const std::string_view token = all.substr(start, mark - start);
    const char m = all[mark];
    start = mark + 1;
    if (m == kHeadMark) {
      std::memset(entry.szAnzeige, 0, sizeof entry.szAnzeige);
      std::memcpy(entry.szAnzeige, token.data(), std::min(token.size(), sizeof entry.szAnzeige - 1));
      continue;
    }
    std::string reading;
    if (m == kWaitMark) {
      reading = Fill(IDS_WAIT, {std::to_string(Number(token))});
    } else {
      std::optional<std::string> words = StepReading(token);
      reading = words ? *words : std::string(token);
    }
    reading += m;
    Append(entry.szText, sizeof entry.szText, reading);
    std::string code(token);
    code += m;
    Append(entry.szCode, sizeof entry.szCode, code);
  }
  return true;
}

std::string EGMakroTextToEdit(std::string_view stored) {
  return Replace(Replace(stored, "$", "$\r\n"), "@", "\r\n");
}

std::optional<std::string> EditToEGMakroText(std::string_view edit, size_t limit) {
  if (edit.size() < 2) return std::string();
  std::string text = Replace(Replace(edit, "$\r\n", "$"), "\r\n", "@");
  if (text.back() != kStepMark && text.back() != kWaitMark) text += kStepMark;
  if (limit == 0 || text.size() > limit - 1) return std::nullopt;
  return text;
}

void ParseEGMakroEvent(std::string_view event, std::string& name, std::string& number) {
  name = std::string(event);
  number.clear();
  if (event.size() != 12 || event.substr(0, 3) != "CI:" || event.substr(3, 2) != "53") return;
  if (event[6] != '0' && event[6] != '6') return;
  name = MacroString(event[6] == '0' ? IDS_HANGS_UP : IDS_OCCUPIED);
  for (char c : event.substr(8, 4))
    if (c != ' ') number += c;
}

std::string FormatEGMakroEvent(std::string_view name, std::string_view number) {
  if (SameIgnoringCase(name, MacroString(IDS_HANGS_UP))) return "CI:53 0 " + RightAligned(number, 4);
  if (SameIgnoringCase(name, MacroString(IDS_OCCUPIED))) return "CI:53 6 " + RightAligned(number, 4);
  return std::string(name);
}

std::optional<std::string> EGMakroRecordText(const EGMakroEntry& entry, size_t limit) {
  std::string text(entry.szAnzeige, strnlen(entry.szAnzeige, sizeof entry.szAnzeige));
  if (!text.empty()) text += kHeadMark;
  text.append(entry.szCode, strnlen(entry.szCode, sizeof entry.szCode));
  if (limit == 0 || text.size() > limit - 1) return std::nullopt;
  return text;
}

std::string RightAligned(std::string_view text, size_t width) {
  std::string out(text.size() < width ? width - text.size() : 0, ' ');
  out += text;
  return out;
}

std::string TrunkStep(std::string_view subscriber, bool raise) {
  return "60" + RightAligned(subscriber, 4) + (raise ? "1" : "0");
}

std::string ProtectionStep(std::string_view subscriber, int option) {
  static constexpr char kDigit[] = {'1', '3', '0', '2'};
  return "61" + RightAligned(subscriber, 4) + kDigit[option & 3];
}

std::string ForwardStep(std::string_view subscriber, std::string_view destination, ForwardOption option, int variant,
                        uint32_t version) {
  const std::string v = version >= 5 ? std::to_string(variant) : std::string();
  const std::string head = "67" + RightAligned(subscriber, 4);
  if (option == ForwardOption::Off) return head + "    0" + v;
  const char mode = option == ForwardOption::Internal ? '5' : option == ForwardOption::External ? '3' : '1';
  if (destination.size() <= 4) return head + RightAligned(destination, 4) + mode + v;
  return head + "A   " + mode + (version >= 5 ? v : std::string(" ")) + std::string(destination);
}

std::string MessageStep(std::string_view subscriber, bool set) {
  return "80" + RightAligned(subscriber, 4) + (set ? "1" : "0");
}

std::string MusicStep(std::string_view subscriber) { return "79  " + RightAligned(subscriber, 4) + "  1"; }

std::string PagingStep(std::string_view subscriber, int option, std::string_view text) {
  const std::string head = "75  " + RightAligned(subscriber, 4) + "  ";
  switch (option) {
    case 1: return head + "2        1" + std::string(text);
    case 2: return head + "2        4" + std::string(text);
    case 3: return head + "2        0" + std::string(text);
    default: return head + "0        0";
  }
}

std::string HuntGroupStep(std::string_view subscriber, bool include) {
  return "64" + RightAligned(subscriber, 4) + (include ? "1" : "2");
}

std::string SumChargeStep(std::string_view subscriber, bool erase) {
  return "54" + RightAligned(subscriber, 9) + (erase ? "11" : "01");
}

std::string WaitStep(int seconds) { return std::to_string(seconds) + kWaitMark; }

}  // namespace frvmacros
