/*
 * Builds an XML tree in memory with libxml2 and writes it out in one go. The constructor lays down
 * the root and the list element, add_record hangs one record after another below the list, and
 * save serialises whatever has been added so far. Nothing reaches the disk before save.
 */
#include "frvjournal/export.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "frvjournal/frvjournal.h"
#include "platform/atomic_file.h"

namespace frvjournal {
namespace {

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// xmlNewTextChild escapes characters such as & and < in the value; xmlNewChild would take an & as
// the start of an entity reference, and event texts can contain both.
void text_child(xmlNodePtr parent, const char* name, const std::string& value) {
  xmlNewTextChild(parent, nullptr, x(name), x(value.c_str()));
}

}  // namespace

struct ExportDocument::Impl {
  xmlDocPtr doc = nullptr;
  // Points into the tree of `doc` and is freed with it, never on its own.
  xmlNodePtr list = nullptr;
};

ExportDocument::ExportDocument() : impl_(std::make_unique<Impl>()) {
  impl_->doc = xmlNewDoc(x("1.0"));
  xmlNodePtr root = xmlNewDocNode(impl_->doc, nullptr, x("zlt:zlt"), nullptr);
  xmlDocSetRootElement(impl_->doc, root);
  // The prefixes are part of plain element and attribute names, not libxml2 namespace objects, so
  // these two attributes are what declares them in the saved text.
  xmlNewProp(root, x("xmlns:zlt"), x(kZltNamespace));
  xmlNewProp(root, x("xmlns:zltlog"), x(kZltLogNamespace));
  impl_->list = xmlNewChild(root, nullptr, x("zltlog:zltlog"), nullptr);
}

ExportDocument::~ExportDocument() { xmlFreeDoc(impl_->doc); }

void ExportDocument::add_record(uint32_t type, uint32_t id, uint32_t time, const std::string& computer,
                                const std::string& user, const std::vector<std::string>& texts) {
  xmlNodePtr rec = xmlNewChild(impl_->list, nullptr, x("zltlog:Record"), nullptr);
  text_child(rec, "zltlog:ComputerName", computer);
  text_child(rec, "zltlog:UserName", user);
  text_child(rec, "zltlog:TimeWritten", std::to_string(time));
  text_child(rec, "zltlog:EventID", std::to_string(id));
  text_child(rec, "zltlog:EventType", std::to_string(type));
  std::string message = format_event_message(id, texts);
  if (!message.empty()) text_child(rec, "zltlog:Message", message);
}

bool ExportDocument::save(const std::string& path) {
  // Written beside the target and renamed over it when complete, so a failed export leaves an
  // earlier file as it was.
  platform::AtomicFile file(path, 0600);
  // Every early return leaves without commit, so the target is not replaced.
  if (!file.ok()) return false;
  xmlCharEncodingHandlerPtr utf16 = xmlFindCharEncodingHandler("UTF-16");
  if (!utf16) return false;
  xmlOutputBufferPtr out = xmlOutputBufferCreateFd(file.fd(), utf16);  // leaves the descriptor open
  if (!out) return false;
  // This call also flushes the buffer, so it has to come before commit. Format 0 adds no
  // indentation.
  if (xmlSaveFormatFileTo(out, impl_->doc, "UTF-16", 0) < 0) return false;  // closes `out`
  return file.commit();
}

}  // namespace frvjournal
