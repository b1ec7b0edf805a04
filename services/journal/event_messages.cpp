// The message table of the event ids: German only, each text ending in CR LF.
#include <utility>

#include "frvjournal/frvjournal.h"
#include "kfgrmsg/format.h"

namespace frvjournal {
namespace {

struct MessageRow {
  uint32_t id;
  const char* text;
};

// UTF-8; "\xc3\xbc" is ü.
constexpr MessageRow kMessages[] = {
    {EVTID_NONE, "Kein Fehler.\r\n"},
    {EVTID_RPC_ERROR, "RPC-Fehler: %1\r\n"},
    {EVTID_TELVO_ERROR, "TELVO-Fehler: %1\r\n"},
    {EVTID_OUT_OF_MEMORY, "Zuwenig virtueller Arbeitsspeicher (es wurden %1 Bytes angefordert).\r\n"},
    {EVTID_REG_READ_ERROR, "Fehler beim Lesen von %1\\%2.\r\n"},
    {EVTID_REG_WRITE_ERROR, "Fehler beim Schreiben von %1\\%2.\r\n"},
    {EVTID_FUNCTION_FAILED, "Der Aufruf der Funktion %1 hatte keinen Erfolg.\r\n"},
    {EVTID_REGISTER_SERVER_ERROR, "Die Datei %1 konnte nicht registriert werden.\r\n"},
    {EVTID_CI_ERROR, "Von der Co-Klasse %1 konnte keine Instanz der Schnittstelle %2 erzeugt\r\nwerden (HRESULT: %3).\r\n"},
    {EVTID_KFGR_DEFECT, "Interner Fehler in KFGR. Gemeldet von %2/%3.\r\n"},
    {EVTID_NEW_FOLDER, "Ordner %1 wurde angelegt.\r\n"},
    {EVTID_WIN32_ERROR, "Der Aufruf der Funktion %1 hatte keinen Erfolg: Fehler %2: %3\r\n"},
    {EVTID_SYSTEM_RESET, "Das System '%1' wurde neu gestartet.\r\n"},
    {EVTID_SYSTEM_LOGIN, "Anmeldung beim System erfolgreich (IP-Addresse: %1, ID: %2, Optionen: %3).\r\n"},
    {EVTID_SYSTEM_LOGOUT, "Abmeldung beim System erfolgreich (IP-Addresse: %1, ID: %2, Optionen: %3).\r\n"},
    {EVTID_RAS_DIAL_IN, "RAS-Einwahl erfolgreich (%1 / %2).\r\n"},
    {EVTID_RAS_HANG_UP, "RAS-Verbindung erfolgreich getrennt (%1 / %2).\r\n"},
    {EVTID_RAS_ERROR, "RAS-Fehler: %1.\r\n"},
    {EVTID_SOCKET_ERROR, "Socket-Fehler: %1.\r\n"},
    {EVTID_CONNECTION_ERROR, "Verbindungs-Fehler: %1.\r\n"},
};

}  // namespace

const char* event_message_text(uint32_t id) {
  for (const auto& row : kMessages)
    if (row.id == id) return row.text;
  return nullptr;
}

std::string format_event_message(uint32_t id, const std::vector<std::string>& texts) {
  const char* table_text = event_message_text(id);
  if (!table_text) return {};
  std::string pattern = table_text;
  // A text that ends in its own period ends the sentence ("RAS-Fehler: %1." with "Die Leitung
  // ist besetzt." takes one period, not two).
  if (pattern.size() >= 6 && pattern.ends_with(".\r\n")) {
    const size_t period = pattern.size() - 3;
    const char digit = pattern[period - 1];
    const size_t insert = static_cast<size_t>(digit - '1');
    if (pattern[period - 2] == '%' && digit >= '1' && digit <= '9' && insert < texts.size() &&
        texts[insert].ends_with('.'))
      pattern.erase(period, 1);
  }
  std::vector<kfgrmsg::Insert> inserts;
  inserts.reserve(texts.size());
  for (const auto& t : texts) inserts.push_back(kfgrmsg::Insert::of_text(t));
  return kfgrmsg::format_message(pattern, inserts).value_or(std::string());
}

}  // namespace frvjournal
