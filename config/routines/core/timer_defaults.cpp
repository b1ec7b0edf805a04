// Factory values of the system timers 1-63 in milliseconds: what a new system runs with. They
// keep the bounds the timers put on each other (5 >= 16, 16 <= 19, 10 <= 63, 18 >= 15 s).
#include <iterator>

#include "internal.h"

namespace kfgr {
namespace {

constexpr uint32_t kDefaults[] = {
    30000,   // 1 busy tone heard
    30000,   // 2 internal dialling, number-unobtainable tone
    30000,   // 3 exchange dial tone heard
    10000,   // 4 between digits, internal traffic and procedures
    60000,   // 5 ringing, internal call
    5000,    // 6 end of dialling, analogue exchange line
    5000,    // 7 seizure acknowledgement, exchange line
    10000,   // 8 dial readiness, exchange line
    10000,   // 9 alphanumeric dialling
    10000,   // 10 first digit, tie-line traffic
    60000,   // 11 ringing, exchange call before intercept
    3000,    // 12 idle message, exchange line and Q.SIG
    30000,   // 13 ringing after transfer, internal
    30000,   // 14 recall to A
    5000,    // 15 wait for callback activation
    15000,   // 16 call forwarding on no answer
    30000,   // 17 callback to a free extension
    30000,   // 18 callback to a busy extension
    30000,   // 19 waiting
    1000,    // 20 status request delay, line modules
    10000,   // 21 shortened ringing
    3000,    // 22 pause before a number redial
    5000,    // 23 free/busy supervision, key telephones
    500,     // 24 decoupling
    2000,    // 25 permission switch-over
    5000,    // 26 busy tone, timer groups 0 and 2 of ISDN
    3000,    // 27 switch-over of the display
    60000,   // 28 night service delay of the hardware clock
    30000,   // 29 release supervision, ISDN lines
    30000,   // 30 free/busy supervision, waiting ISDN subscriber
    4000,    // 31 release acknowledgement, ISDN
    10000,   // 32 exchange tone heard, ISDN
    5000,    // 33 post-dialling of a number redial
    4000,    // 34 facility request, exchange line
    4000,    // 35 direct connection request acknowledgement, line modules
    4000,    // 36 exchange acknowledgement
    1000,    // 37 line search delay
    30000,   // 38 additional release supervision, ISDN lines
    1000,    // 39 line search delay, information
    1000,    // 40 line search delay, activation
    1000,    // 41 line search delay, deactivation
    3600000, // 42 call time limit, exchange to exchange
    2000,    // 43 reply from line modules, subscriber present
    30000,   // 44 paging
    5000,    // 45 paging acknowledgement
    3000,    // 46 external voice announcement signal
    2000,    // 47 reply from line modules, no subscriber
    500,     // 48 decoupling, timer group of the releasing side
    15000,   // 49 call forwarding after time
    60000,   // 50 callback of an outgoing exchange call at a console
    60000,   // 51 emergency intercept
    5000,    // 52 hash guard
    1000,    // 53 default timer group
    2000,    // 54 acknowledgement of line-module settings
    2000,    // 55 acknowledgement of the DSP
    2000,    // 56 acknowledgement after a configuration transfer
    5000,    // 57 rerouting, call forwarding
    5000,    // 58 rerouting, call transfer identification
    5000,    // 59 rerouting, new call transfer
    5000,    // 60 rerouting, call transfer start
    3000,    // 61 charge information after a call transfer
    15000,   // 62 switch to the forwarding variant
    30000,   // 63 intercept of incomplete dialling, waiting release
};
static_assert(std::size(kDefaults) == kTimerCount);

}  // namespace

uint32_t timer_default_ms(uint32_t number) {
  return number >= 1 && number <= kTimerCount ? kDefaults[number - 1] : 0;
}

}  // namespace kfgr
