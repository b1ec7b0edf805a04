// Time zones of the clock page: the telephone system's zone numbers for the 56 zone keys the
// system knows, each mapped to a zone of the tz database, and the zone record (bias, standard
// and daylight start) computed from the zone's rule; the daylight-time test and the conversions
// between local time and UTC with such a record; and the PC's own zone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frvtools/telvo13.h"

namespace frvtop {

struct ZoneKey {
  const char* key;      // the zone key name the telephone system's software knows
  uint32_t number;      // the telephone system's zone number
  const char* tz_name;  // zone of the tz database
  const char* places;   // display text after the "(UTC+hh:mm)" offset
};
// The 56 keys in their table order.
std::span<const ZoneKey> zone_keys();

struct TimeZoneEntry {
  telvo::vs_timezone_t zone{};
  std::string key;
  std::string display;
};

// The zone directory: $TZDIR, else /usr/share/zoneinfo.
std::string zone_directory();

// The rule at the end of a zone file (the POSIX TZ string); nothing for a file without one.
std::optional<std::string> zone_file_rule(const std::string& path);

// The zone record of a POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3" (zone number 0).
// Nothing when the text is not such a rule or uses day-of-year dates.
std::optional<telvo::vs_timezone_t> zone_from_rule(std::string_view rule);

// The zone list: one entry per key whose zone file exists and has a usable rule, in table order.
std::vector<TimeZoneEntry> load_time_zones(const std::string& directory = zone_directory());

// The entry for the record's zone number: when several entries share the number, the one whose
// rules equal the record's, else the first; -1 when no entry has the number.
int find_zone_entry(const std::vector<TimeZoneEntry>& zones, const telvo::vs_timezone_t& record);

// Whether the wall-clock value `t` (seconds counted like UTC) lies in daylight time of `zone`.
// Relative dates (year 0) are taken in the year of `t`.
bool is_daylight_time(int64_t t, const telvo::vs_timezone_t& zone);
int64_t local_to_utc(int64_t local, const telvo::vs_timezone_t& zone);
int64_t utc_to_local(int64_t utc, const telvo::vs_timezone_t& zone);

// The PC's zone: from $TZ (a zone name, a path or a rule) or /etc/localtime. `key` is the key
// of the table whose tz zone is the PC's, empty when none is.
struct PcTimeZone {
  std::string key;
  telvo::vs_timezone_t zone{};
};
std::optional<PcTimeZone> pc_time_zone();

}  // namespace frvtop
