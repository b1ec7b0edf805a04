/*
 * Turns an interface id into a readable name and builds the error for an interface that a server
 * does not offer. Names come from a fixed table searched in order, with the id's own text form as
 * the fallback. The error takes a loaded text, puts the name into it and hands it to set_error
 * with the code.
 */
#include "frvtools/telvo_for.h"

#include <telvoidl/telvo_interfaces.h>

#include "file_util.h"
#include "frvtools/telvo13.h"
#include "frvtools/texts.h"

namespace com = platform::com;

namespace frvtools {
namespace {

constexpr uint32_t kIdsMissingInterface = 29502;  // "... does not offer the interface %1."

struct Named {
  com::IID iid;
  const char* name;
};

// The service interfaces the suite asks for by version (ITelvo14's id is not known to us).
const Named kNames[] = {
    {telvo::ITelvo::iid, "ITelvo"},
    {telvo::ITelvo2::iid, "ITelvo2"},
    {telvo::ITelvo3::iid, "ITelvo3"},
    {telvo::ITelvo4::iid, "ITelvo4"},
    {telvo::ITelvo5::iid, "ITelvo5"},
    {telvo::ITelvo6::iid, "ITelvo6"},
    {telvo::ITelvo7::iid, "ITelvo7"},
    {telvo::ITelvo8::iid, "ITelvo8"},
    {telvo::ITelvo9::iid, "ITelvo9"},
    {telvo::ITelvo10::iid, "ITelvo10"},
    {com::make_guid("A307148A-06BD-11D3-AD86-00E02935D8C8"), "ITelvo11"},
    {com::make_guid("A307149D-06BD-11D3-AD86-00E02935D8C8"), "ITelvo12"},
    {telvo::IID_ITelvo13, "ITelvo13"},
    {telvo::IID_ITelvo15, "ITelvo15"},
    {telvo::ITelvoInit::iid, "ITelvoInit"},
    {telvo::ITelvoCache::iid, "ITelvoCache"},
    {telvo::ITelvoCache2::iid, "ITelvoCache2"},
    {telvo::ITelvoDatabase::iid, "ITelvoDatabase"},
};

}  // namespace

std::string interface_name(const com::IID& iid) {
  for (const Named& n : kNames)
    if (n.iid == iid) return n.name;
  return com::guid_to_string(iid);
}

// Just the first %1 is replaced. A loaded text without that mark goes out unchanged, so the name
// is then missing from the message.
com::HRESULT missing_interface(const std::string& name) {
  std::string text = load_text(kIdsMissingInterface);
  if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, name);
  return files::set_error(com::E_NOINTERFACE, text);
}

}  // namespace frvtools
