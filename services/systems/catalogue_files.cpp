// The files of the system catalogue. The store document is read and written with libxml2:
// reading never fetches anything (no network, no external document type, no external entity,
// no entity declared at all) and, when asked, validates against the store's own document type,
// not against whatever type the file declares. Element contents follow the store's element
// rules: child elements are walked until the first node that is not an element, children with
// empty text are passed over, texts are cut to their fields.
#include "systems/catalogue_files.h"

#include <langinfo.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_set>

namespace systems {

namespace {

// ---- Text helpers ---------------------------------------------------------------------------

std::u16string U16(std::string_view utf8) { return platform::com::utf8_to_utf16(utf8); }
std::string U8(std::u16string_view text) { return platform::com::utf16_to_utf8(text); }

// DecodeListText uses this to tell UTF-8 from Windows-1252, so it has to be strict: a truncated
// sequence, a stray continuation byte, an overlong form, a surrogate or a value above U+10FFFF
// each makes the whole text count as not UTF-8. Empty input is valid.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // The shift leaves just the payload bits of the lead byte: for a three-byte sequence 0xFF >> 4
    // is 0x0F, so E2 82 AC starts with 2 and ends as 0x20AC.
    uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point allowed for each sequence length, indexed by that length. C0 80 decodes
    // to 0, which is below 0x80, and is refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Characters XML 1.0 cannot hold become U+FFFD, so that a saved store can always be read back.
std::string XmlText(std::u16string_view text) {
  std::u16string clean(text);
  for (auto& c : clean) {
    // Each unit is replaced by exactly one unit, so the text keeps its length. Tab, line feed and
    // carriage return are the control characters below 0x20 that XML 1.0 permits.
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
  }
  return U8(clean);
}

// Decimal number as the element rules read it: leading blanks, an optional sign, digits up to
// the first other character; no digits give 0.
uint32_t ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Clamping inside the loop keeps the next multiplication by ten within 64 bits however many
    // digits follow. "4294967296" therefore gives 0xFFFFFFFF instead of wrapping to 0.
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  const auto v = static_cast<uint32_t>(value);
  // A minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF, and "-12abc" gives the same bits as
  // -12.
  return negative ? 0u - v : v;
}

// ---- libxml2 --------------------------------------------------------------------------------

// The document type of the store; `systemstore` with the top-level group's id follows it.
constexpr char kDocumentType[] =
    "<!DOCTYPE systemstore [\n"
    "<!-- SystemStore.dtd -->\n"
    "<!ELEMENT systemstore (systemgroup | system)*>\n"
    "<!ATTLIST systemstore id ID #REQUIRED>\n"
    "<!ELEMENT name (#PCDATA)>\n"
    "<!ELEMENT systemgroup (name, remark?)>\n"
    "<!ATTLIST systemgroup id ID #REQUIRED parent IDREF #REQUIRED>\n"
    "<!ELEMENT system (name, (remark | customer | ethernetparam | ints0param | isdnparam | v24param | "
    "offlineparam)*)>\n"
    "<!ATTLIST system id ID #REQUIRED parent IDREF #REQUIRED conntype (ethernet | ints0 | isdn | v24 | offline) "
    "#IMPLIED>\n"
    "<!ELEMENT remark (#PCDATA)>\n"
    "<!ELEMENT customer (name, custno, contact, callnum, street, zip, city, country?)>\n"
    "<!ELEMENT custno (#PCDATA)>\n"
    "<!ELEMENT contact (#PCDATA)>\n"
    "<!ELEMENT callnum (#PCDATA)>\n"
    "<!ELEMENT street (#PCDATA)>\n"
    "<!ELEMENT zip (#PCDATA)>\n"
    "<!ELEMENT city (#PCDATA)>\n"
    "<!ELEMENT country (#PCDATA)>\n"
    "<!ELEMENT ethernetparam (ipaddr)>\n"
    "<!ELEMENT ipaddr (#PCDATA)>\n"
    "<!ELEMENT ints0param (callnum)>\n"
    "<!ELEMENT isdnparam (callnum)>\n"
    "<!ELEMENT offlineparam (country, language, basecallnum, systemtype, version)>\n"
    "<!ELEMENT language (#PCDATA)>\n"
    "<!ELEMENT basecallnum (#PCDATA)>\n"
    "<!ELEMENT systemtype (#PCDATA)>\n"
    "<!ELEMENT version (major, minor)>\n"
    "<!ELEMENT major (#PCDATA)>\n"
    "<!ELEMENT minor (#PCDATA)>\n"
    "]>\n"
    "<systemstore id=\"_00000000-0000-0000-0000-000000000000\"/>\n";

// Only the pointer type changes; nothing is converted. The text must already be UTF-8, which is
// what libxml2 holds internally.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// External entities and document types are never loaded while this thread reads a store.
thread_local bool t_refuse_external = false;
// Written once inside InstallLoader and only read afterwards by RefusingLoader.
xmlExternalEntityLoader g_default_loader = nullptr;

// The entity loader is global to the process, so refusal depends on the thread's flag. Other
// threads, and this one when it is not reading a store, still get the loader that was installed
// before.
xmlParserInputPtr RefusingLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (t_refuse_external) return nullptr;
  return g_default_loader ? g_default_loader(url, id, ctxt) : nullptr;
}

void InstallLoader() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The earlier loader must be fetched before ours is set. In the other order g_default_loader
    // would be RefusingLoader itself, and the first permitted load would recurse without end.
    g_default_loader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(RefusingLoader);
  });
}

// Collects the first error libxml2 reports on this thread while it lives, and keeps libxml2
// from printing anything.
class ErrorCollector {
 public:
  // The previous handler and its context are saved before the body replaces them, so the
  // destructor can hand libxml2 back as it was found.
  ErrorCollector() : old_handler_(xmlStructuredError), old_context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &ErrorCollector::Handle);
    t_refuse_external = true;
  }
  // The handler must not outlive the object, since libxml2 keeps a raw pointer to it. The flag is
  // cleared outright rather than restored, so a thread should hold one collector at a time.
  ~ErrorCollector() {
    xmlSetStructuredErrorFunc(old_context_, old_handler_);
    t_refuse_external = false;
  }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  bool any() const { return any_; }
  int line = 0;
  int column = 0;
  std::string message;

 private:
  // Static because libxml2 takes a plain C callback; the object comes back through the context
  // pointer registered in the constructor.
  static void Handle(void* self, xmlErrorPtr error) {
    auto* c = static_cast<ErrorCollector*>(self);
    // Warnings are ignored, and once an error is stored later ones are dropped, because they are
    // often just consequences of the first.
    if (c->any_ || !error || error->level < XML_ERR_ERROR) return;
    c->any_ = true;
    c->line = error->line;
    // For parser errors libxml2 reports the column in int2; it is 0 when no column is known.
    c->column = error->int2;
    c->message = error->message ? error->message : "unknown error";
    while (!c->message.empty() && (c->message.back() == '\n' || c->message.back() == ' ')) c->message.pop_back();
  }
  xmlStructuredErrorFunc old_handler_;
  void* old_context_;
  bool any_ = false;
};

[[noreturn]] void ThrowParseError(const std::string& name, int line, int column, const std::string& message) {
  char head[64];
  std::snprintf(head, sizeof head, "Position: Line %d, Char %d\n", line, column);
  throw CatalogueError(platform::com::E_FAIL,
                       "Error while parsing '" + name + "':\n\n" + head + "Description: " + message);
}

// Freeing the document frees its whole tree, so node pointers taken from it are usable only while
// the DocPtr lives.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The store's document type as it validates: the same content models, with the ids and parent
// references as plain attributes. The library's own handling of ID and IDREF attributes costs
// far more than the rest of a large store; ValidateIds checks them instead.
xmlDtdPtr StoreDtd() {
  // Built on first use and kept for the life of the process, because the returned type belongs to
  // this document. A failed parse is kept as well: every later call then returns null, and
  // ParseStoreDocument throws.
  static xmlDocPtr doc = [] {
    InstallLoader();
    std::string type = kDocumentType;
    // The attribute type is matched with its leading blank and the text after it, so " ID
    // #REQUIRED" does not hit " IDREF #REQUIRED". The replacement contains neither pattern, so
    // searching on from the same position comes to an end.
    for (const char* from : {" ID #REQUIRED", " IDREF #REQUIRED"}) {
      for (size_t at = type.find(from); at != std::string::npos; at = type.find(from, at))
        type.replace(at, std::strlen(from), " CDATA #REQUIRED");
    }
    return xmlReadMemory(type.data(), static_cast<int>(type.size()), "SystemStore.dtd", "UTF-8", XML_PARSE_NONET);
  }();
  return doc ? doc->intSubset : nullptr;
}

// The rules of the store's ID and IDREF attributes: every id (the root's included) is a name and
// unique, and every parent names one of them.
void ValidateIds(xmlDoc* doc, const std::string& name) {
  // Works in two passes: all ids are collected first and the parents looked up afterwards. A
  // system may therefore stand before the group it belongs to, which is the order
  // FormatStoreDocument writes.
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) return;
  std::unordered_set<std::string> ids;
  std::vector<std::pair<std::string, long>> references;
  auto take_id = [&](xmlNode* node) {
    xmlChar* value = xmlGetProp(node, X("id"));
    if (!value) return;
    const std::string id = reinterpret_cast<const char*>(value);
    // The name check needs libxml2's own buffer, so it comes before the xmlFree; `id` is a copy
    // that stays usable for the messages.
    const bool is_name = xmlValidateNameValue(value) != 0;
    xmlFree(value);
    const int line = static_cast<int>(xmlGetLineNo(node));
    if (!is_name) {
      const std::string element = reinterpret_cast<const char*>(node->name);
      ThrowParseError(name, line, 0, "Syntax of value for attribute id of " + element + " is not valid");
    }
    // insert reports false when the id is already there, so the error carries the line of the
    // second element, not the first.
    if (!ids.insert(id).second) ThrowParseError(name, line, 0, "ID " + id + " already defined");
  };
  take_id(root);
  // Looking at the root's direct children is enough: the document type gives ids to the root,
  // systems and groups only, and neither of the latter two can contain another.
  for (xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    take_id(n);
    if (xmlChar* parent = xmlGetProp(n, X("parent"))) {
      references.emplace_back(reinterpret_cast<const char*>(parent), xmlGetLineNo(n));
      xmlFree(parent);
    }
  }
  // The line number was stored with each reference, so an unknown parent is reported at the
  // element that names it.
  for (const auto& [parent, line] : references) {
    if (!ids.count(parent))
      ThrowParseError(name, static_cast<int>(line), 0,
                      "IDREF attribute parent references an unknown ID \"" + parent + "\"");
  }
}

// Indentation between elements arrives as text nodes like these. Text without content counts as
// blank. A CDATA section is a different node type and is not blank even if it holds spaces only.
bool IsBlankText(const xmlNode* node) {
  if (node->type != XML_TEXT_NODE) return false;
  for (const xmlChar* p = node->content; p && *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
  return true;
}

// The element children of `parent` in order, up to the first node that is neither an element
// nor blank text (a comment ends the walk, as the store's reader always did).
std::vector<xmlNode*> ChildElements(xmlNode* parent) {
  std::vector<xmlNode*> out;
  for (xmlNode* n = parent->children; n; n = n->next) {
    if (IsBlankText(n)) continue;
    // This ends the walk instead of skipping the node. In <name>A</name><!-- x
    // --><remark>B</remark> the remark is not returned, so it is not read either.
    if (n->type != XML_ELEMENT_NODE) break;
    out.push_back(n);
  }
  return out;
}

// Joins the text of all descendants, so for a container such as customer the result is the text of
// its children together with any blanks between them. libxml2 returns an allocated copy, which is
// released here.
std::string Content(xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

// A missing attribute gives nullopt and an empty one gives an empty string; ReadSystemElement
// relies on the difference to report the two separately.
std::optional<std::string> Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, X(name));
  if (!value) return std::nullopt;
  std::string out = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return out;
}

bool Named(const xmlNode* node, const char* name) { return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0; }

// Calls `take(name, text)` for every child element with a non-empty text.
template <class F>
void WalkTexts(xmlNode* parent, F&& take) {
  for (xmlNode* c : ChildElements(parent)) {
    std::string text = Content(c);
    // A container whose children are all empty, with no blanks between them, is empty too, so its
    // callback does not run and its flag stays unset.
    if (text.empty()) continue;
    take(c, text);
  }
}

// N is deduced from the array, so the field length handed to SetTextField cannot drift from the
// declaration. Callers pass a smaller `keep`, such as 63 for a field of 64, which leaves room for
// the terminator.
template <size_t N>
void Cut(WCHAR (&field)[N], const std::string& text, size_t keep) {
  SetTextField(field, N, U16(text), keep);
}

// A missing and an empty attribute are both reported as missing; text that is not an id, or a zero
// id where none is allowed, as invalid. Zero is accepted for parents but not for an element's own
// id.
GUID ReadId(xmlNode* node, const char* attribute, const std::string& prefix, bool allow_zero) {
  auto text = Attribute(node, attribute);
  if (!text || text->empty()) throw CatalogueError(platform::com::E_FAIL, prefix + "'" + attribute + "' missing");
  auto id = XmlIdToGuid(*text);
  if (!id || (!allow_zero && *id == GUID{}))
    throw CatalogueError(platform::com::E_FAIL, prefix + "'" + attribute + "' invalid");
  return *id;
}

SystemEntry ReadSystemElement(xmlNode* node) {
  SystemEntry e;
  const std::string prefix = "Invalid system specification: ";
  if (!node->properties) throw CatalogueError(platform::com::E_FAIL, prefix + "no attributes");
  e.info.id = ReadId(node, "id", prefix, false);
  e.parent = ReadId(node, "parent", prefix, true);
  auto conntype = Attribute(node, "conntype");
  if (!conntype) throw CatalogueError(platform::com::E_FAIL, prefix + "'conntype' missing");
  if (conntype->empty()) throw CatalogueError(platform::com::E_FAIL, prefix + "'conntype' empty");
  bool known = false;
  // The names come from ConnTypeToText, which the writer uses as well, so both directions agree. A
  // new connection type must lie within this range and have a name there, or stored systems using
  // it are refused.
  for (int32_t t = CONNTYPE_OFFLINE; t <= CONNTYPE_V24; ++t) {
    if (*conntype == ConnTypeToText(t)) {
      e.info.conntype = static_cast<conntype_t>(t);
      known = true;
    }
  }
  if (!known) throw CatalogueError(platform::com::E_FAIL, prefix + "'conntype' invalid");

  SYSTEMINFO& i = e.info;
  // The flags record which parts were present with a text. A part that is absent leaves its flag
  // unset, and the writer then omits that element, except for the name, which it fills in.
  WalkTexts(node, [&](xmlNode* c, const std::string& text) {
    if (Named(c, "name")) {
      Cut(i.szName, text, 63);
      i.flags |= SIF_NAME;
    } else if (Named(c, "remark")) {
      Cut(i.szRemark, text, 127);
      i.flags |= SIF_REMARK;
    } else if (Named(c, "customer")) {
      i.flags |= SIF_CUSTOMER;
      // The same walk one level down, so empty customer fields are passed over too. The document
      // type also allows a country here; no branch takes it and it is ignored.
      WalkTexts(c, [&](xmlNode* d, const std::string& t) {
        if (Named(d, "name")) Cut(i.customer.szName, t, 63);
        else if (Named(d, "custno")) Cut(i.customer.szCustomerNo, t, 63);
        else if (Named(d, "contact")) Cut(i.customer.szContact, t, 63);
        else if (Named(d, "callnum")) Cut(i.customer.szCallNum, t, 63);
        else if (Named(d, "street")) Cut(i.customer.szStreet, t, 63);
        else if (Named(d, "zip")) Cut(i.customer.szZip, t, 15);
        else if (Named(d, "city")) Cut(i.customer.szCity, t, 63);
      });
    } else if (Named(c, "ethernetparam")) {
      i.flags |= SIF_ETHERNETPARAM;
      WalkTexts(c, [&](xmlNode* d, const std::string& t) {
        if (Named(d, "ipaddr")) Cut(i.ethernetparam.szIpAddr, t, 15);
      });
    } else if (Named(c, "ints0param")) {
      i.flags |= SIF_INTS0PARAM;
      WalkTexts(c, [&](xmlNode* d, const std::string& t) {
        if (Named(d, "callnum")) Cut(i.ints0param.szCallNum, t, 63);
      });
    } else if (Named(c, "isdnparam")) {
      i.flags |= SIF_ISDNPARAM;
      WalkTexts(c, [&](xmlNode* d, const std::string& t) {
        if (Named(d, "callnum")) Cut(i.isdnparam.szCallNum, t, 63);
      });
    } else if (Named(c, "offlineparam")) {
      i.flags |= SIF_OFFLINEPARAM;
      offlineparam_t& o = i.offlineparam;
      WalkTexts(c, [&](xmlNode* d, const std::string& t) {
        if (Named(d, "country")) o.uCountry = ReadNumber(t);
        else if (Named(d, "language")) o.uLanguage = ReadNumber(t);
        else if (Named(d, "basecallnum")) Cut(o.szBaseNum, t, 7);
        else if (Named(d, "systemtype")) o.uSystemType = ReadNumber(t);
        else if (Named(d, "version")) {
          // The version holds its numbers in child elements, so a third walk is needed; its joined
          // text is used only to see that it is not empty.
          WalkTexts(d, [&](xmlNode* v, const std::string& n) {
            if (Named(v, "major")) o.uOzkMajor = ReadNumber(n);
            else if (Named(v, "minor")) o.uOzkMinor = ReadNumber(n);
          });
        }
      });
    }
  });
  return e;
}

GroupEntry ReadSystemGroupElement(xmlNode* node) {
  GroupEntry e;
  const std::string prefix = "Invalid system group specification: ";
  if (!node->properties) throw CatalogueError(platform::com::E_FAIL, prefix + "no attributes");
  e.info.id = ReadId(node, "id", prefix, false);
  // A missing parent is named as for a system, as the store always did.
  e.parent = ReadId(node, "parent", "Invalid system specification: ", true);
  // Elements other than name and remark are ignored without an error; with validation on, the
  // document type has already refused them.
  WalkTexts(node, [&](xmlNode* c, const std::string& text) {
    if (Named(c, "name")) {
      Cut(e.info.szName, text, 63);
      e.info.flags |= SGIF_NAME;
    } else if (Named(c, "remark")) {
      Cut(e.info.szRemark, text, 127);
      e.info.flags |= SGIF_REMARK;
    }
  });
  return e;
}

xmlNode* AddText(xmlNode* parent, const char* name, const std::string& text) {
  // xmlNewTextChild escapes markup characters itself, so a name like "A & B" is stored as it
  // stands. xmlNewChild would treat the content as already escaped and stumble over the ampersand.
  return xmlNewTextChild(parent, nullptr, X(name), X(text.c_str()));
}
// Overload for field texts: it goes through XmlText, so characters XML cannot hold are replaced.
// The std::string overload takes its text unchanged, which suits the digits from AddNumber.
xmlNode* AddText(xmlNode* parent, const char* name, std::u16string_view text) {
  return AddText(parent, name, XmlText(text));
}
xmlNode* AddNumber(xmlNode* parent, const char* name, uint32_t n) { return AddText(parent, name, std::to_string(n)); }

// Appends one element below `root`; FormatStoreDocument and NormalizeStoreDocument both write
// through it.
void WriteSystemElement(xmlNode* root, const SystemEntry& e) {
  const SYSTEMINFO& i = e.info;
  xmlNode* s = xmlNewChild(root, nullptr, X("system"), nullptr);
  // The document type demands a name as the first child, so a system without one gets its default.
  // When the element is read back that name counts as given, and SIF_NAME is set if it is not
  // empty.
  AddText(s, "name", (i.flags & SIF_NAME) ? FieldText(i.szName) : GetDefaultSystemName(i));
  if (i.flags & SIF_REMARK) AddText(s, "remark", FieldText(i.szRemark));
  if (i.flags & SIF_CUSTOMER) {
    // The type fixes the order of these children and requires each of the seven, so they are all
    // written even when empty. Reading passes the empty ones over again.
    xmlNode* c = xmlNewChild(s, nullptr, X("customer"), nullptr);
    AddText(c, "name", FieldText(i.customer.szName));
    AddText(c, "custno", FieldText(i.customer.szCustomerNo));
    AddText(c, "contact", FieldText(i.customer.szContact));
    AddText(c, "callnum", FieldText(i.customer.szCallNum));
    AddText(c, "street", FieldText(i.customer.szStreet));
    AddText(c, "zip", FieldText(i.customer.szZip));
    AddText(c, "city", FieldText(i.customer.szCity));
  }
  if (i.flags & SIF_ETHERNETPARAM)
    AddText(xmlNewChild(s, nullptr, X("ethernetparam"), nullptr), "ipaddr", FieldText(i.ethernetparam.szIpAddr));
  if (i.flags & SIF_INTS0PARAM)
    AddText(xmlNewChild(s, nullptr, X("ints0param"), nullptr), "callnum", FieldText(i.ints0param.szCallNum));
  if (i.flags & SIF_ISDNPARAM)
    AddText(xmlNewChild(s, nullptr, X("isdnparam"), nullptr), "callnum", FieldText(i.isdnparam.szCallNum));
  if (i.flags & SIF_OFFLINEPARAM) {
    const offlineparam_t& o = i.offlineparam;
    // The order is fixed here as well: country, language, basecallnum, systemtype, version.
    // Rearranging these calls would make the saved store fail validation.
    xmlNode* c = xmlNewChild(s, nullptr, X("offlineparam"), nullptr);
    AddNumber(c, "country", o.uCountry);
    AddNumber(c, "language", o.uLanguage);
    AddText(c, "basecallnum", FieldText(o.szBaseNum));
    AddNumber(c, "systemtype", o.uSystemType);
    xmlNode* v = xmlNewChild(c, nullptr, X("version"), nullptr);
    AddNumber(v, "major", o.uOzkMajor);
    AddNumber(v, "minor", o.uOzkMinor);
  }
  xmlNewProp(s, X("id"), X(GuidToXmlId(i.id).c_str()));
  xmlNewProp(s, X("conntype"), X(ConnTypeToText(i.conntype)));
  xmlNewProp(s, X("parent"), X(GuidToXmlId(e.parent).c_str()));
}

void WriteSystemGroupElement(xmlNode* root, const GroupEntry& e) {
  // Both texts are written whatever the flags say. An empty remark is allowed by the document type
  // and passed over on reading, so it comes back without SGIF_REMARK.
  xmlNode* g = xmlNewChild(root, nullptr, X("systemgroup"), nullptr);
  AddText(g, "name", FieldText(e.info.szName));
  AddText(g, "remark", FieldText(e.info.szRemark));
  xmlNewProp(g, X("id"), X(GuidToXmlId(e.info.id).c_str()));
  xmlNewProp(g, X("parent"), X(GuidToXmlId(e.parent).c_str()));
}

// ---- Customer lists -------------------------------------------------------------------------

std::u16string Trim(std::u16string_view s) {
  // Line feeds are not trimmed, because ParseIniSystems has already split at them; the carriage
  // return of a CRLF line end is removed here. A text of blanks only gives an empty result.
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r')) --e;
  return std::u16string(s.substr(b, e - b));
}

// Changes A to Z only and so does not depend on the locale; letters such as Ä keep their case and
// must match exactly.
std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// Connection type of an imported system: the last of S0, ISDN and IP address that is present
// decides; without any, V.24.
void SetImportedConnType(SYSTEMINFO& i) {
  // Later assignments override earlier ones, so a system with both an ISDN number and an IP
  // address becomes an Ethernet system.
  i.conntype = CONNTYPE_V24;
  if (i.flags & SIF_INTS0PARAM) i.conntype = CONNTYPE_INTS0;
  if (i.flags & SIF_ISDNPARAM) i.conntype = CONNTYPE_ISDN;
  if (i.flags & SIF_ETHERNETPARAM) i.conntype = CONNTYPE_ETHERNET;
}

// Stores one customer-list value into its field (column numbers of the CSV form; the ini keys
// map onto them).
void TakeListValue(SYSTEMINFO& i, int column, const std::u16string& raw) {
  // Anything from an embedded NUL onwards is dropped, since the fields are zero-terminated.
  // Without one, find gives npos and the minimum is the full length.
  const std::u16string v = raw.substr(0, std::min(raw.find(u'\0'), raw.size()));
  // An empty value touches neither field nor flag, so a set flag means that the list held a value
  // for it.
  if (v.empty()) return;
  switch (column) {
    case 1:
      // The list has one column for the system's name and the customer's name, so it fills both
      // and sets both flags.
      SetTextField(i.szName, std::size(i.szName), v, 63);
      SetTextField(i.customer.szName, std::size(i.customer.szName), v, 63);
      i.flags |= SIF_NAME | SIF_CUSTOMER;
      break;
    case 2: SetTextField(i.customer.szCustomerNo, 64, v, 63), i.flags |= SIF_CUSTOMER; break;
    case 3: SetTextField(i.customer.szContact, 64, v, 63), i.flags |= SIF_CUSTOMER; break;
    case 4: SetTextField(i.customer.szCallNum, 64, v, 63), i.flags |= SIF_CUSTOMER; break;
    case 5: SetTextField(i.customer.szStreet, 64, v, 63), i.flags |= SIF_CUSTOMER; break;
    case 6: SetTextField(i.customer.szZip, 16, v, 15), i.flags |= SIF_CUSTOMER; break;
    case 7: SetTextField(i.customer.szCity, 64, v, 63), i.flags |= SIF_CUSTOMER; break;
    case 8: SetTextField(i.ints0param.szCallNum, 64, v, 63), i.flags |= SIF_INTS0PARAM; break;
    case 9: SetTextField(i.isdnparam.szCallNum, 64, v, 63), i.flags |= SIF_ISDNPARAM; break;
    case 11: SetTextField(i.ethernetparam.szIpAddr, 16, v, 15), i.flags |= SIF_ETHERNETPARAM; break;
    case 12: SetTextField(i.szRemark, 128, v, 127), i.flags |= SIF_REMARK; break;
    // Column 10 has no field and ends here; FormatCsvRow writes it empty to keep the later columns
    // in place.
    default: break;
  }
}

// A CSV field for writing: quoted (quotes doubled) when it holds the separator, a quote or a
// line end, so that a round trip keeps every column where it was.
std::u16string CsvField(std::u16string_view v, char16_t separator) {
  // With a semicolon as separator, a"b;c is written as "a""b;c", while a plain text is returned
  // without quotes. ParseCsvSystems undoes exactly this form.
  if (v.find_first_of(std::u16string{separator, u'"', u'\n', u'\r'}) == std::u16string_view::npos)
    return std::u16string(v);
  std::u16string out = u"\"";
  for (char16_t c : v) {
    if (c == u'"') out += u'"';
    out += c;
  }
  return out + u"\"";
}

}  // namespace

// ---- Text forms -----------------------------------------------------------------------------

std::string GuidToXmlId(const GUID& id) {
  // XML names cannot begin with a digit but a GUID can, hence the underscore; without it
  // ValidateIds would refuse such ids. The 36 characters after the opening brace are the GUID
  // itself.
  std::string s = platform::com::guid_to_string(id);
  return "_" + s.substr(1, 36);
}

std::optional<GUID> XmlIdToGuid(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The first character is dropped without being compared, and exactly 36 must remain, so a whole
  // id is 37 characters long. Anything else gives nullopt, which ReadId reports as invalid.
  std::string_view rest = text.substr(1);
  if (rest.size() != 36) return std::nullopt;
  return platform::com::parse_guid(rest);
}

const char* ConnTypeToText(int32_t conntype) {
  switch (conntype) {
    case CONNTYPE_OFFLINE: return "offline";
    case CONNTYPE_ETHERNET: return "ethernet";
    case CONNTYPE_INTS0: return "ints0";
    case CONNTYPE_ISDN: return "isdn";
    case CONNTYPE_V24: return "v24";
    default: return "?";
  }
}

// Derived from the connection data alone. An offline system of type 7, major 5 and minor 1 gives
// "unknown 5.1"; for Ethernet, S0 and ISDN the name is the address or number and is empty when
// that is.
std::u16string GetDefaultSystemName(const SYSTEMINFO& info) {
  switch (info.conntype) {
    case CONNTYPE_OFFLINE: {
      const char* type = info.offlineparam.uSystemType == 1   ? "Tessavo 400"
                         : info.offlineparam.uSystemType == 2 ? "Tessavo 410"
                                                              : "unknown";
      char text[80];
      std::snprintf(text, sizeof text, "%s %u.%u", type, info.offlineparam.uOzkMajor, info.offlineparam.uOzkMinor);
      return U16(text);
    }
    case CONNTYPE_ETHERNET: return FieldText(info.ethernetparam.szIpAddr);
    case CONNTYPE_INTS0: return FieldText(info.ints0param.szCallNum);
    case CONNTYPE_ISDN: return FieldText(info.isdnparam.szCallNum);
    case CONNTYPE_V24: return u"V.24";
    default: return u"xyz";
  }
}

// ---- Store document -------------------------------------------------------------------------

StoreDocument ParseStoreDocument(std::string_view bytes, const std::string& name, bool validate) {
  InstallLoader();
  // Fetched before the ErrorCollector exists, because the first call parses the built-in type and
  // nothing from that should be recorded as an error of the file.
  xmlDtdPtr dtd = StoreDtd();
  if (!dtd) throw CatalogueError(platform::com::E_FAIL, "cannot create system store");
  // libxml2 takes the size as an int, so larger input has to be turned away before the cast below.
  if (bytes.size() > 0x7FFFFFFF) ThrowParseError(name, 0, 0, "The file is too large.");

  // Lives until the function returns, so it covers both parsing and validation and external loads
  // stay refused throughout.
  ErrorCollector errors;
  DocPtr doc;
  {
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt) throw CatalogueError(platform::com::E_OUTOFMEMORY, "out of memory");
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The ids the file's own type declares are not collected: attributes are read by name.
    ctxt->loadsubset |= XML_SKIP_IDS;
    xmlParseDocument(ctxt);
    // From here the DocPtr owns the document; clearing the context's pointer leaves a single
    // owner, and every throw below releases the tree.
    doc.reset(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    // Has to be read before the context is freed. libxml2 can leave a partial tree for broken
    // input, so a document alone does not show that parsing succeeded.
    const bool well_formed = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    if (!doc || !well_formed) {
      if (errors.any()) ThrowParseError(name, errors.line, errors.column, errors.message);
      ThrowParseError(name, 0, 0, "The document is not well formed.");
    }
  }
  // Nothing of the file's own document type is trusted: no entity, no external subset.
  if (xmlDtdPtr own = doc->intSubset) {
    // Any external identifier is refused, even though nothing would be loaded for it. A store from
    // FormatStoreDocument passes, because its internal type declares just elements and attributes.
    if (own->ExternalID || own->SystemID) ThrowParseError(name, 1, 0, "An external document type is not allowed.");
    if (own->entities || own->pentities) ThrowParseError(name, 1, 0, "Entity declarations are not allowed.");
  }
  if (doc->extSubset) ThrowParseError(name, 0, 0, "An external document type is not allowed.");

  if (validate) {
    xmlValidCtxtPtr v = xmlNewValidCtxt();
    if (!v) throw CatalogueError(platform::com::E_OUTOFMEMORY, "out of memory");
    v->error = nullptr;
    v->warning = nullptr;
    // Checks against the type passed in, whatever the file itself declares. The context is freed
    // before the result is looked at, so the throw does not leak it.
    const int valid = xmlValidateDtd(v, doc.get(), dtd);
    xmlFreeValidCtxt(v);
    if (!valid) ThrowParseError(name, errors.line, errors.column, errors.any() ? errors.message : "The document is not valid.");
    // The validating type declares ids and parents as plain text, so a duplicate id or an unknown
    // parent has got this far. Without `validate` neither check runs, and such entries reach the
    // caller.
    ValidateIds(doc.get(), name);
  }

  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) throw CatalogueError(platform::com::E_UNEXPECTED, "The system store has no root element.");
  StoreDocument out;
  // Order is kept within systems and within groups, but not between the two. The first invalid
  // element throws, so a caller never receives part of a store.
  for (xmlNode* n : ChildElements(root)) {
    if (Named(n, "system")) out.systems.push_back(ReadSystemElement(n));
    else if (Named(n, "systemgroup")) out.groups.push_back(ReadSystemGroupElement(n));
  }
  return out;
}

std::string FormatStoreDocument(const StoreDocument& document) {
  InstallLoader();
  // Parsing the constant yields an empty store that already carries its document type, so the
  // saved file declares it, here with the true ID and IDREF attributes. The size leaves out the
  // literal's terminating zero.
  DocPtr doc(xmlReadMemory(kDocumentType, static_cast<int>(sizeof kDocumentType - 1), "systems.xml", "UTF-8",
                           XML_PARSE_NONET));
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root) throw CatalogueError(platform::com::E_FAIL, "cannot create system store");
  for (const auto& s : document.systems) WriteSystemElement(root, s);
  for (const auto& g : document.groups) WriteSystemGroupElement(root, g);
  xmlChar* text = nullptr;
  int size = 0;
  // The final 1 asks for indentation; ChildElements skips the blanks this adds. The buffer is
  // allocated by libxml2 and must be released with xmlFree after copying.
  xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
  if (!text) throw CatalogueError(platform::com::E_OUTOFMEMORY, "out of memory");
  std::string out(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
  xmlFree(text);
  return out;
}

// Passes each entry through the element writer and reader, so texts come back cut to their fields,
// unsuitable characters replaced and missing system names filled in. No file text is produced and
// no document type is checked.
StoreDocument NormalizeStoreDocument(const StoreDocument& document) {
  InstallLoader();
  DocPtr doc(xmlNewDoc(X("1.0")));
  xmlNode* root = doc ? xmlNewDocNode(doc.get(), nullptr, X("systemstore"), nullptr) : nullptr;
  if (!root) throw CatalogueError(platform::com::E_OUTOFMEMORY, "out of memory");
  xmlDocSetRootElement(doc.get(), root);
  StoreDocument out;
  out.systems.reserve(document.systems.size());
  out.groups.reserve(document.groups.size());
  // One element at a time, written below the root, read back and dropped.
  auto round_trip = [&](const auto& entry, auto write, auto read, auto& list) {
    write(root, entry);
    // Both writers append to the root, so its last child is the element just written.
    xmlNode* node = xmlGetLastChild(root);
    try {
      list.push_back(read(node));
    } catch (const CatalogueError&) {
      // An entry the reader refuses is kept unchanged, so the result has as many entries as the
      // input, in the same order. A connection type without a name is such a case: it is written
      // as "?" and not recognised.
      list.push_back(entry);
    }
    // Unlinking must come first: xmlFreeNode does not detach the node, and the root would keep a
    // pointer to freed memory that xmlFreeDoc later follows. It also keeps the tree at one element
    // however long the lists are.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  };
  for (const auto& s : document.systems) round_trip(s, WriteSystemElement, ReadSystemElement, out.systems);
  for (const auto& g : document.groups) round_trip(g, WriteSystemGroupElement, ReadSystemGroupElement, out.groups);
  return out;
}

// SameEntry compares raw bytes, which works only without padding, since padding may differ between
// equal values. A new field that introduces padding stops the build here.
static_assert(std::has_unique_object_representations_v<SYSTEMINFO> &&
              std::has_unique_object_representations_v<SYSTEMGROUPINFO> &&
              std::has_unique_object_representations_v<GUID>);

// Bytes after a text's terminator count too, so two entries with the same visible text but
// different leftovers in a field are not the same.
bool SameEntry(const SystemEntry& a, const SystemEntry& b) {
  return std::memcmp(&a.info, &b.info, sizeof a.info) == 0 && a.parent == b.parent;
}

bool SameEntry(const GroupEntry& a, const GroupEntry& b) {
  return std::memcmp(&a.info, &b.info, sizeof a.info) == 0 && a.parent == b.parent;
}

// ---- Customer lists -------------------------------------------------------------------------

std::u16string DecodeListText(std::string_view bytes) {
  // The byte order mark is removed first so that it does not end up in the first name or column. A
  // lone 0xFC, the ü of Windows-1252, is no UTF-8 lead byte, so such a list takes the second path.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return U16(bytes);
  return U16(platform::com::cp1252_to_utf8(bytes));
}

std::vector<SYSTEMINFO> ParseIniSystems(std::string_view bytes) {
  const std::u16string text = DecodeListText(bytes);
  // Sections in file order; a section named twice is one section whose first values count,
  // as the profile functions read it.
  struct Section {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> values;  // lower-case key, value
  };
  std::vector<Section> sections;
  // Points into `sections`, whose push_back may move the elements; it is therefore set anew at
  // every section header and not used across an insertion.
  Section* current = nullptr;
  size_t pos = 0;
  // The last line needs no line feed: `end` becomes the text's size and `pos` passes it, which
  // stops the loop. After a final line feed one empty line is seen and skipped.
  while (pos <= text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = Trim(std::u16string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      size_t close = line.find(u']');
      // For "[12]" the bracket is at 3, so two characters from 1 give "12". Without a closing
      // bracket the rest of the line is the name.
      std::u16string name = Trim(line.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
      current = nullptr;
      for (auto& s : sections)
        if (Lower(s.name) == Lower(name)) current = &s;
      if (!current) {
        sections.push_back({name, {}});
        current = &sections.back();
      }
      continue;
    }
    size_t eq = line.find(u'=');
    // Lines before the first section and lines without an equals sign are ignored.
    if (!current || eq == std::u16string::npos) continue;
    std::u16string key = Lower(Trim(line.substr(0, eq)));
    std::u16string value = Trim(line.substr(eq + 1));
    // One pair of matching quotes is removed after trimming, so blanks inside the quotes survive.
    // The size check keeps a single quote character from counting as both ends.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    bool known = false;
    // The first value wins even if it is empty: after "ort=" a later "ort=Bonn" in the same
    // section is ignored and the city stays unset.
    for (auto& kv : current->values) known = known || kv.first == key;
    if (!known) current->values.emplace_back(std::move(key), std::move(value));
  }

  // The keys in the order they are read, with the CSV column each one fills.
  static constexpr std::pair<const char16_t*, int> kKeys[] = {
      {u"kunde", 1},  {u"auftragsnummer", 2},    {u"ansprechpartner", 3},    {u"rufnummer", 4},
      {u"strasse", 5}, {u"plz", 6},              {u"ort", 7},                {u"servicenrinterns0", 8},
      {u"servicenrexternisdn", 9}, {u"ethernetip", 11}, {u"bemerkungen", 12}};
  std::vector<SYSTEMINFO> out;
  for (const auto& s : sections) {
    // Only sections whose name starts with a digit describe systems; "[1]" is taken, while one
    // starting with a letter is passed over.
    if (s.name.empty() || s.name[0] < u'0' || s.name[0] > u'9') continue;
    // Starts all zero, including the id, which a list does not supply. A section with no known key
    // still gives an entry, with no flags and type V.24.
    SYSTEMINFO info{};
    for (const auto& [key, column] : kKeys) {
      for (const auto& kv : s.values)
        if (kv.first == key) TakeListValue(info, column, kv.second);
    }
    SetImportedConnType(info);
    out.push_back(info);
  }
  return out;
}

std::vector<SYSTEMINFO> ParseCsvSystems(std::string_view bytes, char16_t separator) {
  const std::u16string text = DecodeListText(bytes);
  std::vector<SYSTEMINFO> out;
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n) {
    // One line: fields split at the separator; a field that starts with a quote runs to its
    // closing quote (doubled quotes stand for one) and may hold separators and line ends. A
    // quote that is never closed is an ordinary character.
    std::vector<std::u16string> fields;
    std::u16string field;
    bool line_empty = true;
    while (pos < n) {
      char16_t c = text[pos];
      // A quote opens a quoted field only while the field is empty; in ab"c it is an ordinary
      // character.
      if (c == u'"' && field.empty()) {
        size_t q = pos + 1;
        std::u16string quoted;
        bool closed = false;
        while (q < n) {
          if (text[q] == u'"') {
            // Looks at the next character before deciding: two quotes add one to the text and the
            // scan goes on, a single one closes the field.
            if (q + 1 < n && text[q + 1] == u'"') {
              quoted += u'"';
              q += 2;
              continue;
            }
            closed = true;
            ++q;
            break;
          }
          quoted += text[q++];
        }
        // If the end of the text came first, `pos` has not moved and the collected text is
        // dropped, so the quote falls through to the code below and is added like any other
        // character.
        if (closed) {
          field = std::move(quoted);
          // Set even when the quotes enclose nothing, so a line holding just "" still gives an
          // entry, whereas a blank line does not.
          line_empty = false;
          pos = q;
          // Anything after the closing quote up to the separator belongs to the field.
          while (pos < n && text[pos] != separator && text[pos] != u'\n') {
            if (text[pos] != u'\r') field += text[pos];
            ++pos;
          }
          // Leaves `pos` on the separator or line feed, which the next turn handles in the
          // ordinary way; "ab"c therefore yields the field abc.
          continue;
        }
      }
      if (c == u'\n') {
        ++pos;
        break;
      }
      ++pos;
      // A carriage return is dropped only as part of a line end or at the end of the text, and
      // before line_empty is cleared, so a CRLF blank line still counts as blank.
      if (c == u'\r' && (pos >= n || text[pos] == u'\n')) continue;
      line_empty = false;
      if (c == separator) {
        fields.push_back(std::move(field));
        field.clear();
      } else {
        field += c;
      }
    }
    if (line_empty) continue;
    // The last field has no separator behind it and is added here: "a;b" puts one field in the
    // loop and one now, and "a;" gives a second, empty field.
    fields.push_back(std::move(field));
    SYSTEMINFO info{};
    // Columns count from 1 as in TakeListValue. Short lines leave the remaining fields zero, and
    // columns beyond 12 are ignored.
    for (size_t column = 1; column <= fields.size() && column <= 12; ++column)
      TakeListValue(info, static_cast<int>(column), fields[column - 1]);
    SetImportedConnType(info);
    out.push_back(info);
  }
  return out;
}

// The inverse of ParseCsvSystems for one system, without a line end. Index c holds column c + 1,
// so the order must match TakeListValue. Parts whose flag is unset are written empty, whatever
// their fields hold.
std::u16string FormatCsvRow(const SYSTEMINFO& i, char16_t separator) {
  const bool customer = i.flags & SIF_CUSTOMER;
  std::u16string first = customer ? FieldText(i.customer.szName) : (i.flags & SIF_NAME) ? FieldText(i.szName) : u"";
  const std::u16string columns[12] = {
      first,
      customer ? FieldText(i.customer.szCustomerNo) : u"",
      customer ? FieldText(i.customer.szContact) : u"",
      customer ? FieldText(i.customer.szCallNum) : u"",
      customer ? FieldText(i.customer.szStreet) : u"",
      customer ? FieldText(i.customer.szZip) : u"",
      customer ? FieldText(i.customer.szCity) : u"",
      (i.flags & SIF_INTS0PARAM) ? FieldText(i.ints0param.szCallNum) : u"",
      (i.flags & SIF_ISDNPARAM) ? FieldText(i.isdnparam.szCallNum) : u"",
      u"",
      (i.flags & SIF_ETHERNETPARAM) ? FieldText(i.ethernetparam.szIpAddr) : u"",
      (i.flags & SIF_REMARK) ? FieldText(i.szRemark) : u"",
  };
  std::u16string row;
  for (int c = 0; c < 12; ++c) {
    if (c) row += separator;
    row += CsvField(columns[c], separator);
  }
  return row;
}

char16_t CsvSeparator() {
  // A separate locale object built from the environment, so the process's own locale is neither
  // used nor changed. If it cannot be created, the comma is the answer.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return u',';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // The string belongs to `loc`, so it is compared before freelocale. Where the comma is the
  // decimal mark, as in German locales, it would clash with numbers, and the semicolon separates
  // columns instead.
  const bool comma = radix && std::strcmp(radix, ",") == 0;
  freelocale(loc);
  return comma ? u';' : u',';
}

}  // namespace systems
