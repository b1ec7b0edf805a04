// The empty XML document in the program's namespace that every XML export starts from:
//   <?xml version="1.0" encoding="..."?>
//   <zlt:zlt xmlns:zlt="http://www.halbrick.de/zlt/"/>
// The declaration always names the encoding the document is written in.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>

#include "platform/com/types.h"

// The program's namespace URI, the same in every XML file it writes.
inline constexpr const char* kFrvXmlNamespace = "http://www.halbrick.de/zlt/";

struct FrvXmlDocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using FrvXmlDocument = std::unique_ptr<xmlDoc, FrvXmlDocumentFree>;

// Stores a new document with the root element zlt:zlt declaring the prefix zlt in *out. S_OK;
// E_POINTER for null; E_OUTOFMEMORY when libxml2 cannot build it (out untouched).
platform::com::HRESULT FrvCreateDocument(FrvXmlDocument* out);

// The document's text in `encoding` ("UTF-8", "UTF-16", ...), its declaration naming that
// encoding; empty when libxml2 does not know the encoding.
std::string FrvSerializeDocument(const xmlDoc& doc, const char* encoding = "UTF-8");
