// What the terminal pages and the label-strip page share: the opening of a page (user and
// terminal read, ownership checked), the error redirect to the user's data page and the
// return to the user list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "feature_common.h"
#include "kfgr/kfgr.h"
#include "kfgr/web_later.h"
#include "kfgr/web_terminals.h"

namespace web::terminal {

using User = kfgr_web_userinfo_t;

// The user list ("/um/users/view.html").
void redirect_user_list(httpkit::Request& request);
// To the user's data page with the routine's code and the user record (digest removed);
// without a record, to the user list.
void error_redirect(httpkit::Request& request, uint32_t code, const User* user);

// A change level of the user pages (own data, supervisor, full).
bool change_level(uint32_t word);

// The user of "userid" read for a page; false when the request was answered (missing
// variable, unreadable user, or at the own-data level another user than the session's).
bool open_user(httpkit::Request& request, User* user);
// The system telephone of "egid" for `user`: false when the request was answered (missing,
// unreadable, or not one of the user's terminals).
bool open_terminal(httpkit::Request& request, const User& user, vs_eginfo2_t* eg);
// The IP telephone of "sipphid" for `user`, the same way.
bool open_device(httpkit::Request& request, const User& user, vs_iphwinfo4_t* device);

// Whether a terminal or an IP telephone belongs to a user: the terminal is one of the parallel
// set of the user's call number; the telephone has a line of such a terminal.
bool owns_terminal(const User& user, uint32_t egid);
bool owns_device(const User& user, const vs_iphwinfo4_t& device);
// Whether one of the SIP users on the line slots `lines` (0: empty slot) is a terminal of the
// parallel set of the user's call number.
bool owns_line_user(const User& user, const uint32_t* lines, size_t count);

// The label-strip page of a system telephone ("egid") or a SIP telephone ("sipphid").
void um_users_labelstrip_page(httpkit::Request& request);

// Text of a fixed-width field.
std::string field(const char* text, size_t width);

}  // namespace web::terminal
