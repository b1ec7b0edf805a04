/*
 * Parses a destination file with libxml2 and copies its texts into plain entries. The document
 * passes a series of checks, from size and form to the two outer elements, and the first that
 * fails ends the reading with a reason and no entries. Texts are not measured against the record's
 * fields here; that is left to the conversion into records.
 */
#include "vpn_file.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace frvtunnels {

namespace {

constexpr const char* kZltNamespace = "http://www.halbrick.de/zlt/";

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// Matches the local name together with the namespace, so the prefix a file uses does not matter.
// Null gives false.
bool named(const xmlNode* n, const char* name, const char* ns) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0 && n->ns &&
         n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0;
}

const xmlNode* child(const xmlNode* parent, const char* name, const char* ns) {
  for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (named(c, name, ns)) return c;
  return nullptr;
}

// The text of an element: its text and CDATA children (a file carries no entities).
std::string text_of(const xmlNode* element) {
  // The parser can split one text into several nodes, for example around a comment, so the pieces
  // are joined.
  std::string out;
  for (const xmlNode* c = element ? element->children : nullptr; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
  return out;
}

// Keeps libxml2 from printing its complaints.
void quiet(void*, const xmlError*) {}

}  // namespace

VpnFileRead ReadVpnFile(std::string_view bytes) {
  VpnFileRead out;
  // xmlReadMemory takes the length as an int, which could not hold more.
  if (bytes.size() > 0x7FFFFFFF) {
    out.error = "too large";
    return out;
  }
  xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(&quiet));
  std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "vpn.xml", nullptr,
                                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc) {
    out.error = "not well formed";
    return out;
  }
  // Entities are declared in a document type, so without one text_of need not deal with them.
  if (doc->intSubset || doc->extSubset) {
    out.error = "document type";
    return out;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!named(root, "zlt", kZltNamespace)) {
    out.error = "no zlt:zlt";
    return out;
  }
  const xmlNode* vpn = child(root, "vpn", kVpnNamespace);
  if (!vpn) {
    out.error = "no vpn:vpn";
    return out;
  }
  for (const xmlNode* z = vpn->children; z; z = z->next) {
    if (!named(z, "ziel", kVpnNamespace)) continue;
    VpnFileEntry e;
    e.id = text_of(child(z, "id", kVpnNamespace));
    e.wahl = text_of(child(z, "wahl", kVpnNamespace));
    e.name = text_of(child(z, "name", kVpnNamespace));
    e.belegung = text_of(child(z, "belegung", kVpnNamespace));
    e.rnr = text_of(child(z, "rnr", kVpnNamespace));
    e.dw1 = text_of(child(z, "dw1", kVpnNamespace));
    out.entries.push_back(std::move(e));
  }
  // A vpn:vpn without destinations also gets here and counts as read, with no entries.
  out.ok = true;
  return out;
}

}  // namespace frvtunnels
