// The feature page families of the web configurator beyond user management: call distribution
// ("/acd"), voice mail ("/ivm"), remote service ("/rsa"), configurator permissions
// ("/zltperm") and connection limits of voice over IP ("/qos"). Each registers its paths with
// the shared feature dispatcher.
#pragma once

#include "httpkit/server.h"
#include "web/dispatch.h"

namespace web {

void register_acd_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

}  // namespace web
