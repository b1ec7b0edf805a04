/*
 * Turns a family's table into chain handlers that share one dispatch routine. A request passes the
 * post check, the permission word and rights rule, then the language and upload checks, before its
 * page runs. Results travel to the page as request variables, so they must be set before the page
 * is called.
 */
#include "web/dispatch.h"

#include "web/request_db.h"
#include "web/program.h"

namespace web {

namespace {

int dispatch_family(const PageFamily& family, const SessionSeams& seams, httpkit::Request& request,
                    const std::string& prefix) {
  const PageRow* row = nullptr;
  // With duplicate paths the last row wins, since the loop does not stop at a match.
  for (const auto& candidate : family.rows)
    if (candidate.path == prefix) row = &candidate;
  if (!row) return 0;
  if (row->posted && !request.is_post()) {
    request.error(405, "Changes are posted");
    return 1;
  }
  // The look-ups are inside the try too, so a busy database is answered alike wherever it is met.
  try {
    uint32_t permission = seams.permission ? seams.permission(request, family.category) : 0;
    request.set_var(family.permission_variable, std::to_string(permission));
    // A family without a rule refuses every request.
    if (!family.allowed || !family.allowed(row->rights, permission)) {
      if (family.refused_redirect.empty()) request.error(403, "Access denied");
      else request.redirect(family.refused_redirect);
      return 1;
    }
    uint32_t language = seams.language ? seams.language(request) : 1;
    request.set_var("uilang", std::to_string(language ? language : 1));
    // A file meant for a folder that was not stored is answered as the error it is, not with the
    // page as after a stored one.
    if (const Upload* upload = upload_of(request); upload && upload->refusal() != kUploadStoredOrNone) {
      answer_upload_refusal(request, upload->refusal());
      return 1;
    }
    row->page(request);
  } catch (const DatabaseBusy&) {
    database_busy(request);
  }
  // Completes a page that wrote output without finishing the request.
  if (!request.is_done()) request.done(200);
  return 1;
}

}  // namespace

void register_family(httpkit::HandlerChain& chain, std::shared_ptr<const PageFamily> family, SessionSeams seams) {
  // The handlers share ownership of family and seams, which therefore outlive this call.
  auto shared_seams = std::make_shared<const SessionSeams>(std::move(seams));
  for (const auto& row : family->rows) {
    chain.define(row.path, [family, shared_seams](httpkit::Request& request, const std::string& prefix) {
      return dispatch_family(*family, *shared_seams, request, prefix);
    });
  }
}

}  // namespace web
