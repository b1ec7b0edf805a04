// The message table of the event ids in the interface language (German, English, French), each
// text ending in CR LF.
#include <utility>

#include "frvjournal/frvjournal.h"
#include "kfgrmsg/format.h"
#include "platform/language.h"

namespace frvjournal {
namespace {

// One row per event id. The texts hold numbered inserts, so a translation may use them in another
// order: EVTID_CI_ERROR puts %1 before %2 in German but %2 before %1 in English and French. A new
// text must keep each number bound to the same value in all three languages.
struct MessageRow {
  uint32_t id;
  const char* de;
  const char* en;
  const char* fr;
};

// UTF-8.
constexpr MessageRow kMessages[] = {
    {EVTID_NONE, "Kein Fehler.\r\n", "No error.\r\n", "Aucune erreur.\r\n"},
    {EVTID_RPC_ERROR, "RPC-Fehler: %1\r\n", "RPC error: %1\r\n", "Erreur RPC : %1\r\n"},
    {EVTID_TELVO_ERROR, "TELVO-Fehler: %1\r\n", "TELVO error: %1\r\n", "Erreur TELVO : %1\r\n"},
    {EVTID_OUT_OF_MEMORY, "Zuwenig virtueller Arbeitsspeicher (es wurden %1 Bytes angefordert).\r\n",
     "Not enough virtual memory (%1 bytes were requested).\r\n",
     "Mémoire virtuelle insuffisante (%1 octets ont été demandés).\r\n"},
    {EVTID_REG_READ_ERROR, "Fehler beim Lesen von %1\\%2.\r\n", "Error reading %1\\%2.\r\n",
     "Erreur lors de la lecture de %1\\%2.\r\n"},
    {EVTID_REG_WRITE_ERROR, "Fehler beim Schreiben von %1\\%2.\r\n", "Error writing %1\\%2.\r\n",
     "Erreur lors de l'écriture de %1\\%2.\r\n"},
    {EVTID_FUNCTION_FAILED, "Der Aufruf der Funktion %1 hatte keinen Erfolg.\r\n", "The call of the function %1 failed.\r\n",
     "L'appel de la fonction %1 a échoué.\r\n"},
    {EVTID_REGISTER_SERVER_ERROR, "Die Datei %1 konnte nicht registriert werden.\r\n", "The file %1 could not be registered.\r\n",
     "Le fichier %1 n'a pas pu être enregistré.\r\n"},
    {EVTID_CI_ERROR, "Von der Co-Klasse %1 konnte keine Instanz der Schnittstelle %2 erzeugt\r\nwerden (HRESULT: %3).\r\n",
     "No instance of the interface %2 could be created\r\nfrom the co-class %1 (HRESULT: %3).\r\n",
     "Aucune instance de l'interface %2 n'a pu être créée\r\nà partir de la co-classe %1 (HRESULT : %3).\r\n"},
    {EVTID_KFGR_DEFECT, "Interner Fehler in KFGR. Gemeldet von %2/%3.\r\n", "Internal error in KFGR. Reported by %2/%3.\r\n",
     "Erreur interne dans KFGR. Signalée par %2/%3.\r\n"},
    {EVTID_NEW_FOLDER, "Ordner %1 wurde angelegt.\r\n", "Folder %1 was created.\r\n", "Le dossier %1 a été créé.\r\n"},
    {EVTID_WIN32_ERROR, "Der Aufruf der Funktion %1 hatte keinen Erfolg: Fehler %2: %3\r\n",
     "The call of the function %1 failed: error %2: %3\r\n", "L'appel de la fonction %1 a échoué : erreur %2 : %3\r\n"},
    {EVTID_SYSTEM_RESET, "Das System '%1' wurde neu gestartet.\r\n", "The system '%1' was restarted.\r\n",
     "Le système '%1' a été redémarré.\r\n"},
    {EVTID_SYSTEM_LOGIN, "Anmeldung beim System erfolgreich (IP-Adresse: %1, ID: %2, Optionen: %3).\r\n",
     "Logged on to the system (IP address: %1, ID: %2, options: %3).\r\n",
     "Connexion au système réussie (adresse IP : %1, ID : %2, options : %3).\r\n"},
    {EVTID_SYSTEM_LOGOUT, "Abmeldung beim System erfolgreich (IP-Adresse: %1, ID: %2, Optionen: %3).\r\n",
     "Logged off from the system (IP address: %1, ID: %2, options: %3).\r\n",
     "Déconnexion du système réussie (adresse IP : %1, ID : %2, options : %3).\r\n"},
    {EVTID_RAS_DIAL_IN, "RAS-Einwahl erfolgreich (%1 / %2).\r\n", "RAS dial-in succeeded (%1 / %2).\r\n",
     "Numérotation RAS réussie (%1 / %2).\r\n"},
    {EVTID_RAS_HANG_UP, "RAS-Verbindung erfolgreich getrennt (%1 / %2).\r\n", "RAS connection ended (%1 / %2).\r\n",
     "Connexion RAS terminée (%1 / %2).\r\n"},
    {EVTID_RAS_ERROR, "RAS-Fehler: %1.\r\n", "RAS error: %1.\r\n", "Erreur RAS : %1.\r\n"},
    {EVTID_SOCKET_ERROR, "Socket-Fehler: %1.\r\n", "Socket error: %1.\r\n", "Erreur de socket : %1.\r\n"},
    {EVTID_CONNECTION_ERROR, "Verbindungs-Fehler: %1.\r\n", "Connection error: %1.\r\n", "Erreur de connexion : %1.\r\n"},
};

}  // namespace

// Scans the table from the top and returns the text of the first row with this id, so a second row
// with the same id would never be reached. The result points to a string literal: it stays valid
// for as long as the module is loaded and must not be freed. Any language other than German or
// French gets the English text.
const char* event_message_text(uint32_t id) {
  const platform::Language language = platform::process_language();
  for (const auto& row : kMessages)
    if (row.id == id)
      return language == platform::Language::German ? row.de : language == platform::Language::French ? row.fr
                                                                                                      : row.en;
  // Null marks an id without a row; format_event_message turns it into an empty string, and the
  // XML export then leaves out the message element.
  return nullptr;
}

// Inserts count from 1 while texts counts from 0, so %2 takes texts[1]. An empty result stands
// both for an unknown id and for a text that could not be formatted.
std::string format_event_message(uint32_t id, const std::vector<std::string>& texts) {
  const char* table_text = event_message_text(id);
  if (!table_text) return {};
  // The table is constant, so the period is removed from a copy.
  std::string pattern = table_text;
  // A text that ends in its own period ends the sentence ("RAS-Fehler: %1." with "Die Leitung
  // ist besetzt." takes one period, not two).
  if (pattern.size() >= 6 && pattern.ends_with(".\r\n")) {
    // Index of the period before CR LF. In "RAS-Fehler: %1.\r\n", 17 characters long, it is 14,
    // the digit '1' stands at 13 and the percent sign at 12. The size test above keeps both of
    // these look-backs inside the string.
    const size_t period = pattern.size() - 3;
    const char digit = pattern[period - 1];
    // A character below '1' wraps round to a huge index here. That does no harm, because the digit
    // range is tested before the index is used.
    const size_t insert = static_cast<size_t>(digit - '1');
    // The period goes only when it directly follows an insert whose text has one. In "(%1 / %2)."
    // a bracket stands before the period, so it stays. The test against texts.size() must come
    // before the access to texts[insert], since a caller may pass fewer texts than the pattern
    // names.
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
