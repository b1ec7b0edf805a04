// The program's empty XML document over libxml2.
#include "frvtools/xml_document.h"

namespace com = platform::com;

namespace {

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

}  // namespace

com::HRESULT FrvCreateDocument(FrvXmlDocument* out) {
  if (out == nullptr) return com::E_POINTER;
  FrvXmlDocument doc(xmlNewDoc(x("1.0")));
  if (!doc) return com::E_OUTOFMEMORY;
  xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, x("zlt:zlt"), nullptr);
  if (root == nullptr) return com::E_OUTOFMEMORY;
  xmlDocSetRootElement(doc.get(), root);
  if (xmlNewProp(root, x("xmlns:zlt"), x(kFrvXmlNamespace)) == nullptr) return com::E_OUTOFMEMORY;
  *out = std::move(doc);
  return com::S_OK;
}

std::string FrvSerializeDocument(const xmlDoc& doc, const char* encoding) {
  xmlChar* text = nullptr;
  int size = 0;
  // libxml2 writes the declaration with the encoding it converts to, so both always agree.
  xmlDocDumpMemoryEnc(const_cast<xmlDoc*>(&doc), &text, &size, encoding);
  if (text == nullptr) return {};
  std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
  xmlFree(text);
  return result;
}
