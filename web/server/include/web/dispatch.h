// The feature dispatcher every page family follows: a table of paths, each with its page and
// rights mask; the family's permission word loaded for the session; the rights rule; the page
// language; the page. A refused rights check is answered here (403 or the family's redirect)
// and never passed down the chain, where the file handler would take it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "httpkit/server.h"

namespace web {

struct PageRow {
  std::string path;
  std::function<void(httpkit::Request&)> page;
  uint32_t rights;
  // An action that changes data: only posted (its form token in the body); a GET answers 405.
  bool posted = false;
};

struct PageFamily {
  // Request variable that receives the permission word, in decimal ("acdagperm", "umuperm").
  std::string permission_variable;
  // Permission category of the family for the session's permission look-up.
  uint32_t category = 0;
  // The family's rule: may a user with `permission` see a row with `rights`?
  std::function<bool(uint32_t rights, uint32_t permission)> allowed;
  // Where a refused request goes ("" answers 403 "Access denied").
  std::string refused_redirect;
  std::vector<PageRow> rows;
};

// What the dispatcher asks of the session layer.
struct SessionSeams {
  // The permission word of the request's session for a category (0 when none).
  std::function<uint32_t(httpkit::Request&, uint32_t category)> permission;
  // The page language of the request's session (1 when none).
  std::function<uint32_t(httpkit::Request&)> language;
};

// Registers every path of the family's table as a prefix of its dispatcher.
void register_family(httpkit::HandlerChain& chain, std::shared_ptr<const PageFamily> family, SessionSeams seams);

}  // namespace web
