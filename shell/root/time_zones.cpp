// Time zones of the clock page, computed from the tz database.
#include "frvtop/time_zones.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace frvtop {
namespace {

using telvo::vs_timezone_t;

// Each row ties a text key and a zone number to the tz database file that supplies the rules, plus
// the place names for display. Numbers are not unique: 43 belongs to both America/Regina and
// America/Chicago, so a number alone does not identify a row. Row order matters, because
// load_time_zones keeps it and find_zone_entry falls back to the first entry with a matching
// number.
constexpr ZoneKey kZones[] = {
    {"Alaskan Standard Time", 154, "America/Anchorage", "Alaska"},
    {"Argentina Standard Time", 6, "America/Argentina/Buenos_Aires", "Buenos Aires"},
    {"Atlantic Standard Time", 42, "America/Halifax", "Atlantic Time (Canada)"},
    {"AUS Central Standard Time", 12, "Australia/Darwin", "Darwin"},
    {"AUS Eastern Standard Time", 15, "Australia/Sydney", "Canberra, Melbourne, Sydney"},
    {"Azores Standard Time", 124, "Atlantic/Azores", "Azores"},
    {"Canada Central Standard Time", 43, "America/Regina", "Saskatchewan"},
    {"Cen. Australia Standard Time", 9, "Australia/Adelaide", "Adelaide"},
    {"Central Brazilian Standard Time", 33, "America/Cuiaba", "Cuiaba"},
    {"Central Europe Standard Time", 163, "Europe/Budapest", "Belgrade, Bratislava, Budapest, Ljubljana, Prague"},
    {"Central European Standard Time", 20, "Europe/Warsaw", "Sarajevo, Skopje, Warsaw, Zagreb"},
    {"Central Pacific Standard Time", 134, "Pacific/Guadalcanal", "Solomon Islands, New Caledonia"},
    {"Central Standard Time", 43, "America/Chicago", "Central Time (US & Canada)"},
    {"Central Standard Time (Mexico)", 110, "America/Mexico_City", "Guadalajara, Mexico City, Monterrey"},
    {"China Standard Time", 54, "Asia/Shanghai", "Beijing, Chongqing, Hong Kong, Urumqi"},
    {"E. Australia Standard Time", 10, "Australia/Brisbane", "Brisbane"},
    {"E. Europe Standard Time", 40, "Europe/Chisinau", "Chisinau"},
    {"Eastern Standard Time", 44, "America/New_York", "Eastern Time (US & Canada)"},
    {"Ekaterinburg Standard Time", 142, "Asia/Yekaterinburg", "Ekaterinburg"},
    {"Fiji Standard Time", 68, "Pacific/Fiji", "Fiji"},
    {"FLE Standard Time", 67, "Europe/Helsinki", "Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"},
    {"GMT Standard Time", 73, "Europe/London", "Dublin, Edinburgh, Lisbon, London"},
    {"Greenwich Standard Time", 89, "Atlantic/Reykjavik", "Monrovia, Reykjavik"},
    {"GTB Standard Time", 78, "Europe/Bucharest", "Athens, Bucharest"},
    {"Hawaiian Standard Time", 158, "Pacific/Honolulu", "Hawaii"},
    {"Kamchatka Standard Time", 132, "Asia/Kamchatka", "Petropavlovsk-Kamchatsky"},
    {"Mexico Standard Time", 111, "America/Monterrey", "Monterrey (older rules)"},
    {"Mexico Standard Time 2", 106, "America/Chihuahua", "Chihuahua (older rules)"},
    {"Montevideo Standard Time", 161, "America/Montevideo", "Montevideo"},
    {"Mountain Standard Time", 45, "America/Denver", "Mountain Time (US & Canada)"},
    {"Mountain Standard Time (Mexico)", 108, "America/Mazatlan", "La Paz, Mazatlan"},
    {"N. Central Asia Standard Time", 136, "Asia/Novosibirsk", "Novosibirsk"},
    {"New Zealand Standard Time", 118, "Pacific/Auckland", "Auckland, Wellington"},
    {"Newfoundland Standard Time", 46, "America/St_Johns", "Newfoundland"},
    {"North Asia East Standard Time", 130, "Asia/Irkutsk", "Irkutsk"},
    {"North Asia Standard Time", 133, "Asia/Krasnoyarsk", "Krasnoyarsk"},
    {"Pacific SA Standard Time", 53, "America/Santiago", "Santiago"},
    {"Pacific Standard Time", 47, "America/Los_Angeles", "Pacific Time (US & Canada)"},
    {"Pacific Standard Time (Mexico)", 112, "America/Tijuana", "Baja California"},
    {"Paraguay Standard Time", 127, "America/Asuncion", "Asuncion"},
    {"Romance Standard Time", 22, "Europe/Paris", "Brussels, Copenhagen, Madrid, Paris"},
    {"Russian Standard Time", 135, "Europe/Moscow", "Moscow, St. Petersburg"},
    {"SA Eastern Standard Time", 75, "America/Cayenne", "Cayenne, Fortaleza"},
    {"SA Pacific Standard Time", 55, "America/Bogota", "Bogota, Lima, Quito"},
    {"SA Western Standard Time", 25, "America/La_Paz", "Georgetown, La Paz, San Juan"},
    {"Singapore Standard Time", 144, "Asia/Singapore", "Kuala Lumpur, Singapore"},
    {"Taipei Standard Time", 152, "Asia/Taipei", "Taipei"},
    {"Tasmania Standard Time", 18, "Australia/Hobart", "Hobart"},
    {"Tokyo Standard Time", 92, "Asia/Tokyo", "Osaka, Sapporo, Tokyo"},
    {"US Eastern Standard Time", 157, "America/Indiana/Indianapolis", "Indiana (East)"},
    {"US Mountain Standard Time", 159, "America/Phoenix", "Arizona"},
    {"Vladivostok Standard Time", 140, "Asia/Vladivostok", "Vladivostok"},
    {"W. Australia Standard Time", 16, "Australia/Perth", "Perth"},
    {"W. Europe Standard Time", 60, "Europe/Berlin", "Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
    {"West Pacific Standard Time", 81, "Pacific/Port_Moresby", "Guam, Port Moresby"},
    {"Yakutsk Standard Time", 141, "Asia/Yakutsk", "Yakutsk"},
};
// Adding or removing a row means changing this count too, so a row lost by accident stops the
// build.
static_assert(std::size(kZones) == 56);

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end of the year. January and
  // February therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years or 146097 days. The 399 makes the division round down for negative years:
  // year -1 falls in era -1, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
  // March, 31 for April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from the start of era 0 to 1970-01-01. For that date era is 4 and doe
  // is 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of days_from_civil, reduced to the year. It takes seconds since 1970 and applies no
// zone, so the caller decides which clock t is on.
int64_t year_of(int64_t t) {
  // Integer division rounds toward zero, so a negative remainder needs one day less. For t = -1
  // this gives day -1, which lies in 1969, rather than day 0.
  int64_t days = t / 86400 - (t % 86400 < 0 ? 1 : 0);
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing by 365. The last term covers the final day of an era:
  // for doe 146096 it yields year 399 instead of 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the previous March-based year, so they get the one year
  // back.
  return static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Subtracts the first day of this month from the first day of the next, which handles leap years
// without a table. December uses January of the following year.
unsigned days_in_month(int64_t y, unsigned m) {
  return static_cast<unsigned>(days_from_civil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - days_from_civil(y, m, 1));
}

// Seconds of one zone date in `year` (relative dates) or its own year.
int64_t date_seconds(const uint32_t date[7], int64_t year_of_t) {
  // Field order is year, month, weekday (0 is Sunday), day, hour, minute, second. When the year is
  // 0, the day field holds the week within the month, 1 to 5, instead of a day number.
  const unsigned month = date[1], weekday = date[2], hour = date[4], minute = date[5], second = date[6];
  int64_t year = date[0];
  unsigned day = date[3];
  if (year == 0) {
    year = year_of_t;
    const int64_t first = days_from_civil(year, month, 1);
    // Adding 7 before the last remainder keeps the result in 0 to 6 for days before 1970, where %
    // gives a negative value.
    const unsigned first_weekday = static_cast<unsigned>(((first % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    // First day of the month that falls on the wanted weekday, from 1 to 7. The + 7 keeps the
    // unsigned subtraction from wrapping.
    unsigned d = 1 + (weekday + 7 - first_weekday) % 7;
    // Week 5 means the last such weekday, so the loop below steps back when the month has only
    // four. For the fifth Sunday of October 2024 the first Sunday is the 6th, 6 + 28 gives 34, and
    // one step back gives the 27th.
    d += 7 * ((day ? day : 1) - 1);
    while (d > days_in_month(year, month)) d -= 7;
    day = d;
  }
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// --- POSIX rule text -------------------------------------------------------------------------

struct Parser {
  // Cursor over the rule text. The view does not own the characters, so the text must outlive the
  // parser. A method that returns false may already have moved i, so callers give up on the whole
  // rule instead of trying another form.
  std::string_view s;
  size_t i = 0;
  bool done() const { return i >= s.size(); }
  // Yields a zero character at the end, so callers can test for a separator without a bounds
  // check.
  char peek() const { return done() ? '\0' : s[i]; }
  // Skips a zone abbreviation without keeping it. It is either at least three letters, or
  // non-empty text in angle brackets, the form needed for names with digits or signs such as
  // <-03>.
  bool name() {
    if (peek() == '<') {
      size_t end = s.find('>', i);
      if (end == std::string_view::npos || end == i + 1) return false;
      i = end + 1;
      return true;
    }
    size_t start = i;
    while (!done() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    return i - start >= 3;
  }
  // Reads digits up to max inclusive. Checking the limit after each digit stops long input before
  // v can overflow. On failure v may hold a partial value.
  bool number(long& v, long max) {
    if (done() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = 0;
    while (!done() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      v = v * 10 + (s[i++] - '0');
      if (v > max) return false;
    }
    return true;
  }
  // [+-]hh[:mm[:ss]] in seconds.
  bool offset(long& seconds, long max_hours) {
    // The sign applies to the whole value, not just the hours: -3:30 becomes -(3 * 3600 + 30 * 60)
    // = -12600.
    int sign = 1;
    if (peek() == '+' || peek() == '-') sign = s[i++] == '-' ? -1 : 1;
    long h = 0, m = 0, sec = 0;
    if (!number(h, max_hours)) return false;
    if (peek() == ':') {
      ++i;
      if (!number(m, 59)) return false;
      if (peek() == ':') {
        ++i;
        if (!number(sec, 59)) return false;
      }
    }
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
  }
  // Mm.w.d[/time] into a zone date (year 0).
  bool date(uint32_t out[7]) {
    // Accepts only the month, week and weekday form. Rules that give a day of the year fail here,
    // and with them the whole rule.
    if (peek() != 'M') return false;
    ++i;
    long m = 0, w = 0, d = 0;
    if (!number(m, 12) || m < 1 || peek() != '.') return false;
    ++i;
    if (!number(w, 5) || w < 1 || peek() != '.') return false;
    ++i;
    if (!number(d, 6)) return false;
    // Without a /time part the change happens at 02:00.
    long at = 2 * 3600;
    // The time is parsed as a signed offset of up to 167 hours, so it can be negative or run past
    // one day.
    if (peek() == '/' && (++i, !offset(at, 167))) return false;
    // Times outside the day move the weekday (such as 24:00 for the next day's midnight).
    long day_shift = at >= 0 ? at / 86400 : -((-at + 86399) / 86400);
    // Leaves a time of day within 0 to 86399. For example, 26 hours becomes 02:00 with a shift of
    // 1, and -1 hour becomes 23:00 with a shift of -1.
    at -= day_shift * 86400;
    // The second + 7 covers a shift back from Sunday: 0 - 1 becomes 6, Saturday.
    const uint32_t weekday = static_cast<uint32_t>(((d + day_shift) % 7 + 7) % 7);
    const uint32_t values[7] = {0, static_cast<uint32_t>(m), weekday, static_cast<uint32_t>(w),
                                static_cast<uint32_t>(at / 3600), static_cast<uint32_t>(at / 60 % 60),
                                static_cast<uint32_t>(at % 60)};
    // The result is written only once everything has parsed. The size comes from values because
    // out is a pointer here.
    std::memcpy(out, values, sizeof values);
    return true;
  }
};

// Builds the label from the standard offset; daylight time does not change it.
std::string places_display(const ZoneKey& k, int32_t bias) {
  // bias counts minutes west of UTC, while the label shows the offset to the east. A bias of 210
  // prints as (UTC-03:30).
  const int32_t east = -bias;
  char text[32];
  // The sign is printed on its own because an offset under one hour, such as -30 minutes, has an
  // hour part of 0 that would lose it.
  std::snprintf(text, sizeof text, "(UTC%c%02d:%02d) ", east < 0 ? '-' : '+', std::abs(east) / 60, std::abs(east) % 60);
  return text + std::string(k.places);
}

// Compares offsets and change dates, but not the zone number, which find_zone_entry checks first.
bool same_rules(const vs_timezone_t& a, const vs_timezone_t& b) {
  return a.bias == b.bias && a.daylightbias == b.daylightbias &&
         std::memcmp(a.standardstart, b.standardstart, sizeof a.standardstart) == 0 &&
         std::memcmp(a.daylightstart, b.daylightstart, sizeof a.daylightstart) == 0;
}

// A file that can't be opened gives the same empty string as an empty file; zone_file_rule rejects
// both by size.
std::string read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return data;
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const ZoneKey> zone_keys() { return kZones; }

// An empty TZDIR counts as unset.
std::string zone_directory() {
  const char* dir = std::getenv("TZDIR");
  return dir && *dir ? dir : "/usr/share/zoneinfo";
}

std::optional<std::string> zone_file_rule(const std::string& path) {
  std::string data = read_small_file(path);
  // Files of version 2 and later end in "\n<rule>\n".
  if (data.size() < 6 || data.compare(0, 4, "TZif") != 0 || data[4] < '2' || data.back() != '\n') return std::nullopt;
  // Starts the search before the final newline, so it finds the newline that opens the last line.
  // Starting at the end would find the closing one and give an empty rule.
  const size_t start = data.rfind('\n', data.size() - 2);
  if (start == std::string::npos) return std::nullopt;
  std::string rule = data.substr(start + 1, data.size() - start - 2);
  // An empty last line means the file states no rule for later times, so there is nothing to
  // convert.
  if (rule.empty()) return std::nullopt;
  return rule;
}

// Turns rule text into a record whose zone number stays 0 for the caller to fill in.
// EST5EDT,M3.2.0,M11.1.0 gives bias 300, daylightbias -60, daylight time from the second Sunday in
// March and standard time from the first Sunday in November, both at 02:00.
std::optional<vs_timezone_t> zone_from_rule(std::string_view rule) {
  Parser p{rule};
  vs_timezone_t zone{};
  long standard = 0;
  if (!p.name() || !p.offset(standard, 24)) return std::nullopt;
  // Rule offsets are positive west of UTC, the same direction as bias, so the sign is kept.
  // Seconds are dropped because bias is in whole minutes.
  zone.bias = static_cast<int32_t>(standard / 60);
  // No daylight name means no daylight time. The months stay 0, which is_daylight_time reads as
  // standard time all year.
  if (p.done()) return zone;
  if (!p.name()) return std::nullopt;
  // Daylight time is one hour ahead of standard time unless the rule gives its own offset. Being
  // ahead means a smaller westward value, so daylightbias is normally negative.
  long daylight = standard - 3600;
  if (p.peek() != ',' && !p.done() && !p.offset(daylight, 24)) return std::nullopt;
  zone.daylightbias = static_cast<int32_t>((daylight - standard) / 60);
  // Daylight time without dates: the tz database's default rule of old; not a usable record.
  if (p.peek() != ',') return std::nullopt;
  ++p.i;
  // The first date begins daylight time and the second ends it. Anything left after the second
  // makes the rule invalid.
  if (!p.date(zone.daylightstart) || p.peek() != ',') return std::nullopt;
  ++p.i;
  if (!p.date(zone.standardstart) || !p.done()) return std::nullopt;
  return zone;
}

// Zones whose file is absent or whose rule can't be converted are left out, so the list can be
// shorter than the table or empty. An index into it is not an index into kZones.
std::vector<TimeZoneEntry> load_time_zones(const std::string& directory) {
  std::vector<TimeZoneEntry> list;
  for (const ZoneKey& k : kZones) {
    auto rule = zone_file_rule(directory + "/" + k.tz_name);
    if (!rule) continue;
    auto zone = zone_from_rule(*rule);
    if (!zone) continue;
    zone->zone = k.number;
    list.push_back({*zone, k.key, places_display(k, zone->bias)});
  }
  return list;
}

// Prefers an entry with both the same number and the same rules, which separates the two zones
// numbered 43. If only the number matches, the first such entry is returned; with no match the
// result is -1.
int find_zone_entry(const std::vector<TimeZoneEntry>& zones, const vs_timezone_t& record) {
  int first = -1;
  for (size_t i = 0; i < zones.size(); ++i) {
    if (zones[i].zone.zone != record.zone) continue;
    if (first < 0) first = static_cast<int>(i);
    if (same_rules(zones[i].zone, record)) return static_cast<int>(i);
  }
  return first;
}

bool is_daylight_time(int64_t t, const vs_timezone_t& zone) {
  // Month 0 in either date marks a zone without daylight time.
  if (zone.daylightstart[1] == 0 || zone.standardstart[1] == 0) return false;
  // A record need not come from the parser, and the date arithmetic assumes months 1 to 12.
  if (zone.daylightstart[1] > 12 || zone.standardstart[1] > 12) return false;
  // Dates without a year are resolved in the year of t, so both changes lie in the same calendar
  // year.
  const int64_t year = year_of(t);
  const int64_t start = date_seconds(zone.daylightstart, year);
  const int64_t end = date_seconds(zone.standardstart, year);
  // The start second counts as daylight time and the end second does not. Equal dates give no
  // daylight time.
  if (start <= end) return start <= t && t < end;
  // When daylight time runs from October to April, start is later than end. January passes the
  // second test, November the first, and July neither.
  return t >= start || t < end;  // daylight time over the turn of the year
}

int64_t local_to_utc(int64_t local, const vs_timezone_t& zone) {
  // bias is minutes west, so going to UTC adds it: noon local time with bias 300 becomes 17:00.
  int64_t u = local + int64_t{zone.bias} * 60;
  if (is_daylight_time(u, zone)) u += int64_t{zone.daylightbias} * 60;
  return u;
}

int64_t utc_to_local(int64_t utc, const vs_timezone_t& zone) {
  // The opposite direction subtracts: 17:00 UTC with bias 300 becomes noon.
  int64_t l = utc - int64_t{zone.bias} * 60;
  if (is_daylight_time(l, zone)) l -= int64_t{zone.daylightbias} * 60;
  return l;
}

// A non-empty TZ takes precedence, and if it can't be used the result is empty, with no fallback
// to /etc/localtime. The key and zone number are filled in only when a zone name is known and
// appears in kZones.
std::optional<PcTimeZone> pc_time_zone() {
  const std::string dir = zone_directory();
  std::string name, path;
  std::optional<std::string> rule;
  const char* tz = std::getenv("TZ");
  if (tz && *tz) {
    // A leading colon is allowed before the value and is not part of the name or path.
    std::string value = tz[0] == ':' ? tz + 1 : tz;
    if (!value.empty() && value[0] == '/') {
      // An absolute path supplies the rules but no zone name, so the key stays unset even if the
      // file lies in the zone directory.
      path = value;
    } else if (zone_file_rule(dir + "/" + value)) {
      name = value;
      path = dir + "/" + value;
    } else {
      rule = value;  // a rule written out
    }
  } else {
    path = "/etc/localtime";
    char target[PATH_MAX] = {};
    // readlink adds no terminating zero, so the string below is built from the returned length. If
    // /etc/localtime is a plain file the call fails, the name stays empty, and the rules are still
    // read from the file.
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0) {
      std::string link(target, static_cast<size_t>(n));
      size_t at = link.find("zoneinfo/");
      // 9 is the length of "zoneinfo/". A link to /usr/share/zoneinfo/Europe/Berlin gives
      // Europe/Berlin, and relative links work too because the text is searched for anywhere in
      // the target.
      if (at != std::string::npos) name = link.substr(at + 9);
    }
  }
  if (!rule && !path.empty()) rule = zone_file_rule(path);
  if (!rule) return std::nullopt;
  auto zone = zone_from_rule(*rule);
  if (!zone) return std::nullopt;
  PcTimeZone pc;
  pc.zone = *zone;
  for (const ZoneKey& k : kZones) {
    // The match is exact, so a zone known by another name in the database keeps its rules but gets
    // no key, and its number stays 0.
    if (!name.empty() && name == k.tz_name) {
      pc.key = k.key;
      pc.zone.zone = k.number;
      break;
    }
  }
  return pc;
}

}  // namespace frvtop
