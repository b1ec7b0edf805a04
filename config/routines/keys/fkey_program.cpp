// Function-key programs: the stored byte program of a function key and its feature list.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "platform/bytes.h"
#include "recstore/user_functions.h"

using platform::get_u32;
using namespace kfgr::keys;

namespace {

// How the encoder treats a feature: kPlain starts an entry as complete, kIncomplete starts it as
// incomplete until a key reference or a fixed rule says otherwise, and kRefused makes the whole
// encode fail with 12. Decoding does not look at the flag, so a stored code of a refused feature
// is still named.
enum Flag : uint8_t { kPlain, kRefused, kIncomplete };
// One feature with the class and code bytes that stand for it in a program. Several features may
// share a class and code; the order of the table then decides which one feature_of returns, and
// the decoder picks the variant from the elements it met.
struct Code {
  vs_talm_t lm;
  uint8_t cls, code;
  Flag flag;
};

// Feature codes by class; the features with variants on one code follow the table.
const Code kCodes[] = {
    {VS_TALM_ANRUFLISTE, 1, 111, kPlain},
    {VS_TALM_TERMIN, 1, 112, kRefused},
    {VS_TALM_BLOCKWAHL, 1, 113, kPlain},
    {VS_TALM_TONRUFLAUTSTAERKE, 1, 114, kIncomplete},
    {VS_TALM_TONRUFMELODIE, 1, 115, kIncomplete},
    {VS_TALM_TONRUFKLANG, 1, 116, kIncomplete},
    {VS_TALM_ANRUFANZEIGE, 1, 117, kPlain},
    {VS_TALM_HOERERLAUTSTAERKE, 1, 118, kIncomplete},
    {VS_TALM_LAUTSPRECHERLAUTSTAERKE, 1, 119, kIncomplete},
    {VS_TALM_KONTRAST, 1, 120, kIncomplete},
    {VS_TALM_BAUDRATE, 1, 122, kRefused},
    {VS_TALM_DATEN_BITS, 1, 123, kRefused},
    {VS_TALM_STOPP_BITS, 1, 124, kRefused},
    {VS_TALM_PARITY, 1, 125, kRefused},
    {VS_TALM_V24_MODE, 1, 126, kIncomplete},
    {VS_TALM_MSGWAITRUF, 1, 127, kPlain},
    {VS_TALM_ALLE_ANRUFE_SPEICHERN, 1, 128, kRefused},
    {VS_TALM_GEGENSPRECHENSP, 1, 129, kPlain},
    {VS_TALM_PROGSPERGER, 1, 130, kPlain},
    {VS_TALM_PROGSPERRE_TASTE, 1, 131, kRefused},
    {VS_TALM_RAUMUEB, 1, 132, kPlain},
    {VS_TALM_AUDIO_LAUTST, 1, 133, kIncomplete},
    {VS_TALM_AUDIO_SELECT, 1, 134, kIncomplete},
    {VS_TALM_RADIO_SELECT, 1, 135, kPlain},
    {VS_TALM_GEBANZ, 1, 137, kIncomplete},
    {VS_TALM_TERMINALMODUS, 1, 138, kPlain},
    {VS_TALM_EMAIL, 1, 139, kPlain},
    {VS_TALM_ANLAGEN_PASSW_FREI, 1, 142, kRefused},
    {VS_TALM_TLN_SERVICE_PASSW_FREI, 1, 143, kRefused},
    {VS_TALM_AUTO_MFV_NACHWAHL, 1, 144, kPlain},
    {VS_TALM_GEBUEHREN_PRO_TASTE, 1, 145, kRefused},
    {VS_TALM_ANKLSCH, 1, 146, kPlain},
    {VS_TALM_HEADSET, 1, 147, kPlain},
    {VS_TALM_SPRACHE_EINSTELLEN, 1, 148, kIncomplete},
    {VS_TALM_AKUSTISCHE_GRUNDEINSTELLUNG, 1, 149, kPlain},
    {VS_TALM_AUFSCHALTSCHUTZ, 1, 150, kPlain},
    {VS_TALM_ANRVAR, 1, 151, kPlain},
    {VS_TALM_TELEFONBUCH, 1, 152, kIncomplete},
    {VS_TALM_MITSCHNEIDEN, 1, 154, kPlain},
    {VS_TALM_ZWEITHOERER, 1, 155, kPlain},
    {VS_TALM_RELAIS_AUSWAHL, 1, 157, kIncomplete},
    {VS_TALM_HEADSET_LST_EMPFANG, 1, 165, kPlain},
    {VS_TALM_KOPFSPRECHGARNITUR, 1, 166, kPlain},
    {VS_TALM_HEADSET_LST_SEND, 1, 167, kPlain},
    {VS_TALM_RUMLLOESCH, 2, 2, kPlain},
    {VS_TALM_ANRSCHGER, 2, 6, kPlain},
    {VS_TALM_RUECKRUFLISTE, 2, 8, kIncomplete},
    {VS_TALM_RUECKRUFWUNSCHLISTE, 2, 9, kRefused},
    {VS_TALM_LMLOESCHALLE, 2, 13, kPlain},
    {VS_TALM_TUEROEFFNER, 2, 20, kIncomplete},
    {VS_TALM_CODESCHLOSS, 2, 21, kRefused},
    {VS_TALM_ANRVAR_UMST, 2, 24, kPlain},
    {VS_TALM_DATUM_UHRZEIT, 2, 25, kIncomplete},
    {VS_TALM_PASSWORT_ANLAGENSERVICE, 2, 26, kRefused},
    {VS_TALM_PASSWORT_TLN_SERVICE, 2, 27, kRefused},
    {VS_TALM_GEBANR, 2, 41, kIncomplete},
    {VS_TALM_DIAGANR, 2, 43, kIncomplete},
    {VS_TALM_VERTRETUNG, 2, 50, kIncomplete},
    {VS_TALM_VERTRETUNGSP, 2, 51, kIncomplete},
    {VS_TALM_RUFZUSCHALTUNG, 2, 52, kIncomplete},
    {VS_TALM_GEBUEHR_LETZTES_G, 2, 53, kIncomplete},
    {VS_TALM_ANRUFLISTE_ANZ, 2, 54, kIncomplete},
    {VS_TALM_MSGWAITABFR, 2, 55, kIncomplete},
    {VS_TALM_VTEL, 2, 56, kPlain},
    {VS_TALM_LM_STATUS, 2, 58, kRefused},
    {VS_TALM_MSGWAITZURUECK, 2, 66, kIncomplete},
    {VS_TALM_DURCHWAHLSPERRE, 2, 70, kRefused},
    {VS_TALM_ZENTRALE_BERECHTIGUNGSUMSCHALTUNG, 2, 71, kRefused},
    {VS_TALM_GEBUEHRENINFOS, 2, 72, kRefused},
    {VS_TALM_ANRUFSPERRE, 2, 73, kRefused},
    {VS_TALM_MFV_INDIVIDUELL, 2, 74, kIncomplete},
    {VS_TALM_VERBINDUNGSLISTE, 2, 75, kIncomplete},
    {VS_TALM_STUMMSCHALTUNG, 2, 76, kPlain},
    {VS_TALM_VTEL_ZUSCHALTUNG, 2, 77, kIncomplete},
    {VS_TALM_VOICE_MAIL, 2, 78, kIncomplete},
    {VS_TALM_ACD_HERAUS, 2, 79, kPlain},
    {VS_TALM_IMPLIZITE_UEBERGABE, 3, 1, kRefused},
    {VS_TALM_UEBERNAHME, 3, 2, kRefused},
    {VS_TALM_MAKELN, 3, 3, kPlain},
    {VS_TALM_ALLGHALT, 3, 4, kPlain},
    {VS_TALM_ALLGEMEINES_ABFRAGEN, 3, 7, kRefused},
    {VS_TALM_PICKUP, 3, 8, kPlain},
    {VS_TALM_EINLEITEN_DREIERGESPRAECH, 3, 9, kRefused},
    {VS_TALM_ANRSCHBRECH, 3, 10, kPlain},
    {VS_TALM_ANKLOPFEN, 3, 11, kPlain},
    {VS_TALM_RUECKRUF, 3, 12, kPlain},
    {VS_TALM_UEBERNAHME_BESTEHENDER_NUTZKANAL_VBDG, 3, 13, kRefused},
    {VS_TALM_SCHUTZ_VOR_ANKLOPFEN, 3, 14, kRefused},
    {VS_TALM_SECHSERGESPRAECH, 3, 16, kRefused},
    {VS_TALM_KONFERENZ, 3, 18, kPlain},
    {VS_TALM_SUCHVERBINDUNG_UEBER_PSA, 3, 20, kRefused},
    {VS_TALM_MELDEVERBINDUNG_UEBER_PSA_EINKANAL, 3, 21, kRefused},
    {VS_TALM_MELDEVERBINDUNG_UEBER_PSA_MEHRKANAL, 3, 22, kRefused},
    {VS_TALM_PICKUPGEZ, 3, 23, kPlain},
    {VS_TALM_PARKEN, 3, 24, kRefused},
    {VS_TALM_ABFRAGEN_GEPARKTE_VERBINDUNG, 3, 25, kRefused},
    {VS_TALM_ERDEN_DER_ASH_LEITUNG, 3, 26, kPlain},
    {VS_TALM_DURCHSAGE, 3, 27, kPlain},
    {VS_TALM_DIENSTWECHSEL, 3, 28, kRefused},
    {VS_TALM_AUFSCHALTEN, 3, 29, kPlain},
    {VS_TALM_RUFABLENKUNG, 3, 30, kIncomplete},
    {VS_TALM_UEBERGABE, 3, 31, kPlain},
    {VS_TALM_FANGEN, 3, 32, kPlain},
    {VS_TALM_RUFNUMMERNERSETZUNG, 3, 33, kRefused},
    {VS_TALM_RUMLGERAET, 2, 1, kPlain},
    {VS_TALM_RUMLGERAET_FREMD, 2, 1, kPlain},
    {VS_TALM_RUMLTASTE, 2, 1, kPlain},
    {VS_TALM_RUMLSAS, 2, 1, kPlain},
    {VS_TALM_RUMLSAS_FREMD, 2, 1, kPlain},
    {VS_TALM_SAS, 2, 5, kPlain},
    {VS_TALM_SAS_FREMD, 2, 5, kPlain},
    {VS_TALM_ANRSCHTAST, 2, 6, kPlain},
    {VS_TALM_ANRSCHGER_FREMD, 2, 6, kPlain},
    {VS_TALM_WAEHLBER, 2, 7, kPlain},
    {VS_TALM_WAEHLBER_FREMD, 2, 7, kPlain},
    {VS_TALM_NACHBE_ZEIT_BEENDEN, 2, 14, kPlain},
    {VS_TALM_NACHBE_ZEIT_VERLAENGERN, 2, 14, kPlain},
    {VS_TALM_VERBINDUNGSBER, 2, 34, kPlain},
    {VS_TALM_VERBINDUNGSBER_FREMD, 2, 34, kPlain},
    {VS_TALM_MSGWAITSEND, 2, 65, kPlain},
    {VS_TALM_HILFE_NACHR, 2, 65, kPlain},
    {VS_TALM_LM_CODE_RESERVIERT_1, 2, 60, kRefused},
    {VS_TALM_LM_CODE_RESERVIERT_2, 2, 61, kRefused},
    {VS_TALM_LM_CODE_RESERVIERT_3, 2, 62, kRefused},
    {VS_TALM_LM_CODE_RESERVIERT_4, 2, 63, kRefused},
    {VS_TALM_LM_CODE_RESERVIERT_5, 2, 64, kRefused},
    {VS_TALM_ZIEL, 0, 0, kPlain},
};

// Returns null for a feature that the table does not hold, which the encoder answers with error 12
// just as it does a refused one.
const Code* code_of(vs_talm_t lm) {
  for (const Code& c : kCodes)
    if (c.lm == lm) return &c;
  return nullptr;
}

// The feature of a class and code without variants (the first of the table), NONE when unknown.
vs_talm_t feature_of(uint8_t cls, uint8_t code) {
  // Class 0 is a plain destination, so its code byte is not looked at.
  if (cls == 0) return VS_TALM_ZIEL;
  // Code 45 is read as another form of 65; the decoder's switch handles both in one case, while
  // the encoder writes 65.
  if (cls == 2 && code == 45) code = 65;
  for (const Code& c : kCodes)
    if (c.cls == cls && c.code == code) return c.lm;
  return VS_TALM_NONE;
}

// Backing store for the list that kfgr_fkey_program_decode returns: its result points here, so the
// next decode overwrites it and a caller must have used or copied the entries by then. Fifteen is
// the most that the four-bit entry count in a program can name.
vs_talminfo2_t g_entries[15];

constexpr size_t kHead = 16;  // request head before the program bytes

// Builds the request head of the engine's key program for a function key.
void request_head(uint8_t* in, uint32_t operation, const uint8_t* f, uint8_t prog_type, uint16_t length,
                  uint16_t header) {
  // Operation is 0 to store, 1 to read and 2 to delete. Bytes 14 and 15 are not written here, so
  // callers pass a zeroed buffer.
  platform::put_u32(in, 0, operation);
  std::memcpy(in + 4, f + DBX__A04401_RAHMENNR_OFFSET, 5);
  in[9] = prog_type;
  platform::put_u16(in, 10, length);
  platform::put_u16(in, 12, header);
}

}  // namespace

// Fetches the program bytes for the five-byte position (four bytes of terminal, one key number).
// The caller passes the length held in the key's record and a buffer with at least that much room.
// Returns 1 on success and 0 on failure, in which case out is left untouched.
uint32_t kfgr_fkey_program_read(const uint8_t position[5], uint8_t length, uint8_t* out) {
  uint8_t f[DBX__R04401_F_TASTE_SIZE] = {};
  std::memcpy(f + DBX__A04401_RAHMENNR_OFFSET, position, 5);
  uint8_t in[kHead] = {};
  request_head(in, 1, f, 0, length, static_cast<uint16_t>(length + 8));
  std::vector<uint8_t> answer(RECSTORE_UF_OUTPUT_ROOM, 0);
  uint32_t n = sizeof(in);
  // The answer holds a status word at 0, the program length at 4 and the program from 8. A length
  // other than the one asked for counts as a failure, because the record and the stored program
  // then disagree.
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_KEY_PROGRAM, in, answer.data(), &n) != DBV_OK ||
      get_u32(answer.data(), 0) != 0 || platform::get_u16(answer.data(), 4) != length)
    return 0;
  std::memcpy(out, answer.data() + 8, length);
  return 1;
}

// Turns a stored program into a feature list. A key without a program, or one whose header is not
// recognised, gives a successful result with no entries; a failed read gives 11, combination 7
// gives 12 and an unknown element tag gives 19.
kfgr_result_t<vs_tainfo2_t> kfgr_fkey_program_decode(const uint8_t record[16]) {
  kfgr_result_t<vs_tainfo2_t> r;
  dbv_client_t* c = kfgr::client();
  const uint8_t* pos = record + DBX__A04401_RAHMENNR_OFFSET;
  r.value.pos = record[DBX__A04401_TASTEN_NR_OFFSET];
  label_get(pos, true, r.value.talabel.talabel, nullptr);
  r.value.ftaattr.infolist.vs_talminfo2list_t_val = g_entries;
  const uint8_t length = record[DBX__A04401_PROG_LAENGE_OFFSET];
  if (length == 0) return r;
  uint8_t p[256] = {};
  if (!kfgr_fkey_program_read(pos, length, p)) return kfgr_status_set_error(r, 11), r;
  // The fourth byte packs three values: bit 7 the program lock, bits 4 to 6 the combination, bits
  // 0 to 3 the entry count. For example 0x92 is locked, combination 1, two entries.
  if (length < 4 || p[0] != 0x24 || p[1] != 0x11 || p[2] == 0 || (p[3] & 0x0F) == 0) return r;
  const uint8_t combination = (p[3] >> 4) & 7;
  if (combination == 7) return kfgr_status_set_error(r, 12), r;
  const uint32_t entries = p[3] & 0x0F;
  size_t at = 4;
  uint32_t done = 0;
  bool help_seen = false;
  for (; done < entries && done < 15 && at + 3 <= length; ++done) {
    vs_talminfo2_t& e = g_entries[done];
    e = vs_talminfo2_t{};
    const uint8_t head = p[at], code = p[at + 1], size = p[at + 2];
    // The size byte leaves out the three head bytes. With at = 4 and size 6 the elements run from
    // 7 up to 13, and the next entry starts at 13 however the elements are read, since at is moved
    // on before they are parsed.
    size_t el = at + 3, end = std::min<size_t>(el + size, length);
    at = end;
    e.lmvollst = static_cast<vs_bool_t>((head >> 3) & 1);
    // Variants that share one code differ only in their elements, so these marks are gathered
    // during the walk and the feature is settled after it.
    bool key_ref = false, number_seen = false, own_group = false;
    char number[5] = {};
    uint8_t last = 0;
    while (el < end) {
      const uint8_t tag = p[el];
      last = tag;
      // Gives 0 when the length byte would lie outside the entry, so a cut-off element counts as
      // one without a value.
      auto value_len = [&]() -> size_t { return el + 1 < end ? p[el + 1] : 0; };
      const uint8_t* v = p + el + 2;
      // Elements come in two shapes. Those with tag, length and value leave the switch by break
      // and are skipped at the end of the loop; the bare tags, and 0x01 with its one extra byte,
      // advance el themselves and continue.
      switch (tag) {
        case 0x01: el += 2; continue;
        case 0x02: if (value_len() && v[0] >= 1 && v[0] <= 4) e.verzoeg = static_cast<vs_rufbeiproz_t>(v[0]); break;
        // The first value byte is the character set, so the text starts one byte later and is one
        // byte shorter than the length says.
        case 0x03: if (value_len() > 1) std::memcpy(e.talabel.talabel, v + 1, std::min<size_t>(value_len() - 1, 32)); break;
        // A key on the same terminal, stored by key number alone. If that key no longer exists,
        // key_ref stays false and the entry is read as the variant without a key, for example
        // RUMLGERAET in place of RUMLTASTE.
        case 0x10: {
          if (!value_len()) break;
          uint8_t kp[5];
          std::memcpy(kp, pos, 4);
          kp[4] = v[0] & 0x3F;
          uint8_t t[DBX__R04101_TASTE_SIZE];
          if (dbv041__01_get_taste(kp, t, c) == DBV_OK) {
            e.reftaid = id_from(get_u32(t, DBX__A04101_ID_OFFSET));
            key_ref = true;
          }
          break;
        }
        case 0x13: if (value_len()) e.firmanr = v[0]; break;
        case 0x22: std::memcpy(e.zielrnr.zielrnr, v, std::min<size_t>(value_len(), 25)); break;
        // An empty number still sets number_seen, so the entry keeps its variant with a number,
        // but it is marked incomplete whatever its head byte says.
        case 0x24:
          number_seen = true;
          std::memset(number, 0, sizeof number);
          std::memcpy(number, v, std::min<size_t>(value_len(), 4));
          if (value_len() == 0) e.lmvollst = static_cast<vs_bool_t>(0);
          break;
        case 0x30: if (value_len() == 4) e.reftaid = id_from(get_u32(v, 0)); break;
        case 0x38: {
          // A help call names its terminal first (0x22): the terminal's key 1 is the reference.
          uint8_t info_key[6] = {};
          // Has to happen before zielrnr is cleared below: it still holds the terminal number from
          // the preceding 0x22 element, and the help-call destination then takes its place.
          std::memcpy(info_key, e.zielrnr.zielrnr, 5);
          info_key[5] = '0';
          uint8_t found[DBX__R04001_ENDGERAET_SIZE + 64];
          if (info_key[0] && dbv040__02_get_endg_info(info_key, found, c) == DBV_OK) {
            uint8_t kp[5];
            std::memcpy(kp, found + DBX__A04001_RAHMENNR_OFFSET, 4);
            kp[4] = 1;
            uint8_t t[DBX__R04101_TASTE_SIZE];
            if (dbv041__01_get_taste(kp, t, c) == DBV_OK) e.reftaid = id_from(get_u32(t, DBX__A04101_ID_OFFSET));
          }
          std::memset(e.zielrnr.zielrnr, 0, sizeof e.zielrnr.zielrnr);
          std::memcpy(e.zielrnr.zielrnr, v, std::min<size_t>(value_len(), 25));
          help_seen = true;
          break;
        }
        case 0x44: if (value_len()) e.reftaid = id_from(v[0]); break;
        case 0xA1: case 0xA2: case 0xA3: e.verbart = static_cast<vs_verbindungsart_t>(tag - 0xA0); el += 1; continue;
        // The tags do not follow the order of the values: C1 is 2, C2 is 3, C3 is 1 and C4 is 4.
        // forwarding_kind writes the same mapping and must change together with it.
        case 0xC1: e.umlart = static_cast<vs_umlart_t>(2); el += 1; continue;
        case 0xC2: e.umlart = static_cast<vs_umlart_t>(3); el += 1; continue;
        case 0xC3: e.umlart = static_cast<vs_umlart_t>(1); el += 1; continue;
        case 0xC4: e.umlart = static_cast<vs_umlart_t>(4); el += 1; continue;
        case 0xD1: own_group = true; el += 1; continue;
        // Nothing is stored here; code 14 below tells its two features apart by the last tag seen.
        case 0xE0: case 0xE1: el += 1; continue;
        default:
          // The current entry is left out of the length: without knowing the tag's shape, the
          // place of the next element cannot be told.
          r.value.ftaattr.infolist.vs_talminfo2list_t_len = done;
          return kfgr_status_set_error(r, 19), r;
      }
      el += 2 + value_len();
    }
    const uint8_t cls = head & 3;
    // A first guess from class and code; the class 2 cases below replace it where several features
    // share the code.
    e.lm = feature_of(cls, code);
    if (cls == 2) {
      // The variants with a number hand it to the caller in zielrnr, which is also where the
      // encoder takes it from.
      auto put_number = [&]() {
        std::memset(e.zielrnr.zielrnr, 0, sizeof e.zielrnr.zielrnr);
        std::memcpy(e.zielrnr.zielrnr, number, strnlen(number, 4));
      };
      switch (code) {
        case 1:
          if (number_seen) {
            uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
            // The stored number alone does not say whether it belongs to a hunt group or a
            // terminal, so the database decides. A number that no group has, an empty one
            // included, is read as RUMLGERAET_FREMD.
            const bool group = number[0] && dbv060__01_get_sas(number, sas, c) == DBV_OK;
            if (group) {
              e.lm = own_group ? VS_TALM_RUMLSAS : VS_TALM_RUMLSAS_FREMD;
              e.reftaid = id_from(get_u32(sas, DBX__A06001_ID_OFFSET));
            } else {
              e.lm = VS_TALM_RUMLGERAET_FREMD;
              // Here reftaid carries the digits of the number as text, not a key id; the encoder
              // reads them back from the same bytes.
              std::memcpy(e.reftaid.id, number, 4);
            }
          } else {
            e.lm = key_ref ? VS_TALM_RUMLTASTE : VS_TALM_RUMLGERAET;
          }
          break;
        case 5: e.lm = number_seen ? VS_TALM_SAS_FREMD : VS_TALM_SAS; if (number_seen) put_number(); break;
        case 6:
          // A number outranks a key reference when an entry has both.
          e.lm = number_seen ? VS_TALM_ANRSCHGER_FREMD : key_ref ? VS_TALM_ANRSCHTAST : VS_TALM_ANRSCHGER;
          if (number_seen) put_number();
          break;
        case 7: e.lm = number_seen ? VS_TALM_WAEHLBER_FREMD : VS_TALM_WAEHLBER; if (number_seen) put_number(); break;
        case 34:
          e.lm = number_seen ? VS_TALM_VERBINDUNGSBER_FREMD : VS_TALM_VERBINDUNGSBER;
          if (number_seen) put_number();
          break;
        case 14:
          e.lm = last == 0xE0 ? VS_TALM_NACHBE_ZEIT_BEENDEN : last == 0xE1 ? VS_TALM_NACHBE_ZEIT_VERLAENGERN : VS_TALM_NONE;
          break;
        // For this feature the encoder uses 0x22 for the name of the call variant or tenant, which
        // is not a destination and so is not handed out as one.
        case 24: std::memset(e.zielrnr.zielrnr, 0, sizeof e.zielrnr.zielrnr); break;
        case 45: case 65:
          e.lm = help_seen ? VS_TALM_HILFE_NACHR : VS_TALM_MSGWAITSEND;
          help_seen = false;
          break;
        default: break;
      }
    }
  }
  r.value.ftaattr.infolist.vs_talminfo2list_t_len = done;
  r.value.ftaattr.verknart = static_cast<vs_talmverknart_t>(combination == 1 || combination == 2 ? combination : 0);
  return r;
}

namespace {

// The program under construction.
struct Writer {
  std::array<uint8_t, 256> p{};
  // Starts behind the four header bytes, which are filled in last, when the length is known.
  size_t at = 4;
  bool overflow = false;
  // A byte that no longer fits is dropped and noted, so the building code can run on and test
  // overflow once per entry.
  void byte(uint8_t b) {
    if (at < p.size()) p[at++] = b;
    else overflow = true;
  }
  // Writes tag, length and characters without a terminator. An empty string still takes two bytes,
  // the tag and a zero length.
  void text(uint8_t tag, const char* s, size_t max) {
    size_t n = strnlen(s, max);
    byte(tag);
    byte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) byte(static_cast<uint8_t>(s[i]));
  }
};

bool is(vs_talm_t lm, std::initializer_list<vs_talm_t> set) {
  for (vs_talm_t x : set)
    if (x == lm) return true;
  return false;
}

// A value outside 1 to 3 writes no element, so it is read back as 0.
void connection_kind(Writer& w, const vs_talminfo2_t& e) {
  uint32_t v = e.verbart;
  if (v >= 1 && v <= 3) w.byte(static_cast<uint8_t>(0xA0 + v));
}

// An unlisted value is written as C3 and so comes back as 1.
void forwarding_kind(Writer& w, const vs_talminfo2_t& e) {
  switch (static_cast<uint32_t>(e.umlart)) {
    case 2: w.byte(0xC1); break;
    case 3: w.byte(0xC2); break;
    case 4: w.byte(0xC4); break;
    default: w.byte(0xC3); break;
  }
}

// The key number of a referenced key on the same terminal; false when there is none.
bool key_reference(Writer& w, const vs_talminfo2_t& e, const uint8_t* pos) {
  // Writes nothing and returns false for id 0, for an id that is no key, and for a key of another
  // terminal. The last matters because the program keeps just the key number, which the decoder
  // looks up on the terminal of the function key itself. Key 5 becomes the bytes 10 01 05.
  uint32_t id = id_of(e.reftaid);
  uint8_t t[DBX__R04101_TASTE_SIZE];
  if (!id || dbv041__01_get_taste_by_id(&id, t, kfgr::client()) != DBV_OK ||
      std::memcmp(t + DBX__A04101_RAHMENNR_OFFSET, pos, 4) != 0)
    return false;
  w.byte(0x10), w.byte(1), w.byte(t[DBX__A04101_TASTEN_NR_OFFSET]);
  return true;
}

// The ACD groups that the other function keys of a terminal leave by their programs (at most
// five), read from the stored programs so that no caller's decoded list is overwritten.
bool acd_groups_of_terminal(const uint8_t eg[DBX__R04001_ENDGERAET_SIZE], uint32_t except, std::vector<uint32_t>& out) {
  // Walks the raw programs with the same entry and element layout as the decoder, looking just for
  // the group ids of class 2, code 79. Returns false when the key list or a program cannot be
  // read, so that the encoder does not take a failed read for a free group.
  dbv_client_t* c = kfgr::client();
  kfgr_result_t<vs_taidlist_t> keys = kfgr__vs_taidlist_get(id_from(get_u32(eg, DBX__A04001_ID_OFFSET)));
  if (!keys.ok) return false;
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < keys.value.vs_taidlist_t_len; ++i) ids.push_back(id_of(keys.value.vs_taidlist_t_val[i]));
  for (uint32_t id : ids) {
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    // The key being written is skipped, or its own earlier program would count as a duplicate. Ids
    // that are not function keys fail the lookup and are passed over too.
    if (id == except || dbv044__02_get_f_taste_by_id(&id, f, c) != DBV_OK) continue;
    const uint8_t type = f[DBX__A04401_PROG_TYP_OFFSET], length = f[DBX__A04401_PROG_LAENGE_OFFSET];
    if ((type != 1 && type != 3) || length < 4) continue;
    uint8_t p[256] = {};
    if (!kfgr_fkey_program_read(f + DBX__A04401_RAHMENNR_OFFSET, length, p)) return false;
    if (p[0] != 0x24 || p[1] != 0x11) continue;
    size_t at = 4;
    for (uint32_t e = 0; e < (p[3] & 0x0Fu) && at + 3 <= length; ++e) {
      const size_t end = std::min<size_t>(at + 3 + p[at + 2], length);
      const bool acd = (p[at] & 3) == 2 && p[at + 1] == 79;
      // Entries of other features skip this loop and are stepped over by their size.
      for (size_t el = at + 3; acd && el + 1 < end;) {
        const uint8_t tag = p[el];
        if (tag >= 0xA1 || tag == 0x01) {
          el += tag == 0x01 ? 2 : 1;
          continue;
        }
        if (tag == 0x30 && p[el + 1] == 4 && el + 6 <= end && out.size() < 5) out.push_back(get_u32(p, el + 2));
        el += 2 + p[el + 1];
      }
      at = end;
    }
  }
  return true;
}

}  // namespace

// Builds the program in memory, then stores the program, the label and the record, in that order.
// Refused features, bad counts and oversize programs give 12, failed lookups 11, a repeated ACD
// group 416 and failed writes of the program or record 25. The caller's record gets its new type
// and length before the store, so it may be changed even when an error comes back.
kfgr_result_t<uint32_t> kfgr_fkey_program_encode(uint8_t record[16], const vs_tainfo2_t& info) {
  kfgr_result_t<uint32_t> r;
  dbv_client_t* c = kfgr::client();
  const uint8_t* pos = record + DBX__A04401_RAHMENNR_OFFSET;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(pos, eg, c) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  const uint32_t count = info.ftaattr.infolist.vs_talminfo2list_t_len;
  const vs_talminfo2_t* list = info.ftaattr.infolist.vs_talminfo2list_t_val;
  if (count == 0 || count > 15 || !list) return kfgr_status_set_error(r, 12), r;
  uint8_t combination = 0;
  if (count > 1) {
    uint32_t k = info.ftaattr.verknart;
    // Two or more features need a rule that joins them, 1 or 2, kept in bits 4 to 6 of the header
    // byte; a single feature has 0 there.
    if (k != 1 && k != 2) return kfgr_status_set_error(r, 12), r;
    combination = static_cast<uint8_t>(k << 4);
  }
  Writer w;
  for (uint32_t i = 0; i < count; ++i) {
    const vs_talminfo2_t& e = list[i];
    const Code* code = code_of(e.lm);
    if (!code || code->flag == kRefused) return kfgr_status_set_error(r, 12), r;
    // Leaves room for the entry's head: its completeness and size are known only after the
    // elements have been written.
    const size_t head = w.at;
    w.at += 3;
    if (e.talabel.talabel[0]) {
      size_t n = strnlen(e.talabel.talabel, 32);
      // The length counts the character-set byte as well: a label of four characters is written
      // with length 5.
      w.byte(0x03), w.byte(static_cast<uint8_t>(n + 1)), w.byte(kfgr_default_u8(kImageLabelCharset));
      for (size_t k = 0; k < n; ++k) w.byte(static_cast<uint8_t>(e.talabel.talabel[k]));
    }
    bool complete = code->flag != kIncomplete;
    auto ziel = [&]() {
      w.text(0x22, e.zielrnr.zielrnr, 25);
      if (!e.zielrnr.zielrnr[0]) complete = false;
    };
    auto number = [&](const char* s) {
      w.text(0x24, s, 4);
      if (!s[0]) complete = false;
    };
    // Can raise complete but not lower it: a missing key leaves the state as it was.
    auto keyref = [&]() {
      if (key_reference(w, e, pos)) complete = true;
    };
    // Taken after the label, so that a length measured from here covers just the feature's own
    // elements.
    const size_t elements = w.at;
    switch (e.lm) {
      case VS_TALM_ANRUFLISTE: case VS_TALM_ANRSCHGER: connection_kind(w, e); break;
      case VS_TALM_ANRSCHGER_FREMD: number(e.zielrnr.zielrnr); connection_kind(w, e); break;
      case VS_TALM_ANRSCHTAST: keyref(); connection_kind(w, e); break;
      case VS_TALM_RUFZUSCHALTUNG:
        keyref();
        w.byte(0x02), w.byte(1), w.byte(static_cast<uint8_t>(e.verzoeg));
        break;
      // The order counts. A key found on this terminal makes the entry complete, then an empty
      // destination makes it incomplete again; the other way round, a missing destination would go
      // unnoticed.
      case VS_TALM_VERTRETUNG: keyref(); ziel(); break;
      case VS_TALM_VERTRETUNGSP: keyref(); break;
      case VS_TALM_RUMLGERAET: case VS_TALM_RUMLGERAET_FREMD: {
        ziel();
        if (e.lm == VS_TALM_RUMLGERAET_FREMD) {
          // The decoder left the number's digits in reftaid; the fifth byte keeps them terminated
          // when all four are used.
          char n[5] = {};
          std::memcpy(n, e.reftaid.id, 4);
          number(n);
        }
        connection_kind(w, e);
        forwarding_kind(w, e);
        break;
      }
      case VS_TALM_RUMLTASTE: keyref(); ziel(); connection_kind(w, e); forwarding_kind(w, e); break;
      case VS_TALM_SAS_FREMD: case VS_TALM_WAEHLBER_FREMD: case VS_TALM_VERBINDUNGSBER_FREMD:
        number(e.zielrnr.zielrnr);
        break;
      case VS_TALM_ZIEL: case VS_TALM_MSGWAITSEND: case VS_TALM_TUEROEFFNER: ziel(); break;
      // These two count as complete even without a destination, so the mark that ziel clears is
      // set again.
      case VS_TALM_PICKUPGEZ: case VS_TALM_DURCHSAGE: ziel(); complete = true; break;
      case VS_TALM_VOICE_MAIL: ziel(); complete = false; break;
      // Tag and length take two bytes, so fewer than five means a destination under three
      // characters: "12" gives 4 and is incomplete, "123" gives 5 and is complete.
      case VS_TALM_TERMINALMODUS: ziel(); if (w.at - elements < 5) complete = false; break;
      case VS_TALM_RUFABLENKUNG: keyref(); ziel(); break;
      case VS_TALM_VTEL_ZUSCHALTUNG: w.byte(0x13), w.byte(1), w.byte(static_cast<uint8_t>(e.firmanr)); break;
      case VS_TALM_NACHBE_ZEIT_BEENDEN: w.byte(0xE0); break;
      case VS_TALM_NACHBE_ZEIT_VERLAENGERN: w.byte(0xE1); break;
      case VS_TALM_RUMLSAS: case VS_TALM_RUMLSAS_FREMD: {
        connection_kind(w, e);
        if (e.lm == VS_TALM_RUMLSAS) w.byte(0xD1);
        const uint32_t kind = e.umlart;
        // Groups know three forwarding kinds; kind 4, which forwarding_kind would write as C4,
        // becomes C3 here.
        w.byte(kind == 2 ? 0xC1 : kind == 3 ? 0xC2 : 0xC3);
        ziel();
        // The hunt group is named by its number.
        char n[5] = {};
        uint32_t group = id_of(e.reftaid);
        uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
        if (group && dbv060__04_get_sas_by_id(&group, sas, c) == DBV_OK)
          std::memcpy(n, sas + DBX__A06001_SAS_RNR_OFFSET, 4);
        // If the group was not found, n is empty: the entry is written with an empty number and
        // marked incomplete.
        number(n);
        break;
      }
      case VS_TALM_ANRVAR_UMST: {
        // The tenant (tenant 1 when it does not exist), then the call variant with its name, or
        // the tenant's name when the variant does not exist.
        uint8_t tenant = static_cast<uint8_t>(e.firmanr);
        uint8_t firma[DBX__R07201_FIRMA_SIZE] = {};
        // The range test guards the cast above: 257 would otherwise be cut to tenant 1 and pass as
        // an existing tenant.
        if (e.firmanr > 0xFF || dbv072__01_get_firma(&tenant, firma, c) != DBV_OK) {
          tenant = 1;
          complete = false;
          dbv072__01_get_firma(&tenant, firma, c);
        }
        w.byte(0x13), w.byte(1), w.byte(tenant);
        const uint32_t variant = id_of(e.reftaid);
        uint8_t key[2] = {tenant, static_cast<uint8_t>(variant)};
        uint8_t var[DBX__R07401_VTEL_ANRUFVAR_SIZE] = {};
        // The bound is tested first because the key holds the variant in one byte, where 256 would
        // look like variant 0.
        if (variant <= 9 && dbv074__01_get_vavar(key, var, c) == DBV_OK) {
          w.byte(0x44), w.byte(1), w.byte(static_cast<uint8_t>(variant));
          char name[26] = {};
          std::memcpy(name, var + DBX__A07401_VARIANTENNAME_OFFSET, std::min<size_t>(DBX__A07401_VARIANTENNAME_LENGTH, 25));
          w.text(0x22, name, 25);
          if (!name[0]) complete = false;
        } else {
          char name[26] = {};
          std::memcpy(name, firma + DBX__A07201_NAME_OFFSET, std::min<size_t>(DBX__A07201_NAME_LENGTH, 25));
          w.text(0x22, name, 25);
          complete = false;
        }
        break;
      }
      case VS_TALM_HILFE_NACHR: {
        // The terminal of the referenced key, then the help-call destination.
        uint32_t key = id_of(e.reftaid);
        uint8_t t[DBX__R04101_TASTE_SIZE];
        // Without the key no terminal is written, and the decoder then leaves the reference empty.
        if (key && dbv041__01_get_taste_by_id(&key, t, c) == DBV_OK) {
          char terminal[6] = {};
          std::memcpy(terminal, t + DBX__A04101_ENDG_RNR_OFFSET, std::min<size_t>(DBX__A04101_ENDG_RNR_LENGTH, 5));
          w.text(0x22, terminal, 5);
        }
        // Written directly rather than through ziel, so an empty destination does not mark the
        // entry incomplete.
        w.text(0x38, e.zielrnr.zielrnr, 25);
        break;
      }
      case VS_TALM_ACD_HERAUS: {
        // One function key per ACD group and terminal.
        std::vector<uint32_t> left;
        if (!acd_groups_of_terminal(eg, get_u32(record, DBX__A04401_ID_OFFSET), left))
          return kfgr_status_set_error(r, 11), r;
        if (std::find(left.begin(), left.end(), id_of(e.reftaid)) != left.end())
          return kfgr_status_set_error(r, 416), r;
        w.byte(0x30), w.byte(4);
        uint32_t v = id_of(e.reftaid);
        // Low byte first, so id 0x1234 is stored as 34 12 00 00.
        for (int k = 0; k < 4; ++k) w.byte(static_cast<uint8_t>(v >> (8 * k)));
        break;
      }
      default: break;
    }
    if (w.overflow || w.at - head - 3 > 255) return kfgr_status_set_error(r, 12), r;
    // The class takes the low two bits and 0x08 marks a complete entry, so a complete entry of
    // class 2 has 0x0A. The decoder reads just these bits and passes over 0x40.
    uint8_t h = code->cls;
    if (complete) h |= 0x08;
    if (is(e.lm, {VS_TALM_WAEHLBER, VS_TALM_WAEHLBER_FREMD, VS_TALM_PROGSPERGER}) && eg[107] == 0) h |= 0x40;
    w.p[head] = h;
    w.p[head + 1] = code->code;
    w.p[head + 2] = static_cast<uint8_t>(w.at - head - 3);
  }
  const size_t length = w.at;
  if (length > 255) return kfgr_status_set_error(r, 12), r;
  // The third byte counts what follows it. A single ANRUFLISTE without label or connection kind,
  // on a key without program lock, gives 24 11 04 01 09 6F 00: seven bytes in all, four of them
  // after the length byte.
  w.p[0] = 0x24, w.p[1] = 0x11, w.p[2] = static_cast<uint8_t>(length - 3);
  w.p[3] = static_cast<uint8_t>((record[DBX__A04401_PROG_SPERRE_OFFSET] ? 0x80 : 0) | combination | count);
  // A record without a program type gets 1, one of the two types that acd_groups_of_terminal looks
  // at.
  if (record[DBX__A04401_PROG_TYP_OFFSET] == 0) record[DBX__A04401_PROG_TYP_OFFSET] = 1;
  record[DBX__A04401_PROG_LAENGE_OFFSET] = static_cast<uint8_t>(length);
  std::vector<uint8_t> in(kHead + length, 0);
  request_head(in.data(), 0, record, record[DBX__A04401_PROG_TYP_OFFSET], static_cast<uint16_t>(length), 8);
  std::memcpy(in.data() + kHead, w.p.data(), length);
  uint8_t answer[64] = {};
  uint32_t n = static_cast<uint32_t>(in.size());
  // The store failed when the engine says so in either its status or its answer word. Some
  // callers leave out a key that cannot be written: a failed write spoils their transaction, so
  // that it is not taken for a refused key.
  const uint32_t called = dbv__user_function(c, RECSTORE_UF_KEY_PROGRAM, in.data(), answer, &n);
  if (called != DBV_OK || get_u32(answer, 0) != 0) {
    // Another nonzero answer word is a refusal of this one key: the caller gets 25, but its
    // transaction stays usable.
    if (called != DBV_OK || get_u32(answer, 0) == UF12_ROLLED_BACK) kfgr::transactions_spoil();
    return kfgr_status_set_error(r, 25), r;
  }
  if (uint32_t e = label_put(pos, true, info.talabel.talabel)) return kfgr_status_set_error(r, e), r;
  record[DBX__A04401_SERVICE_ANFO_OFFSET] = 0;
  // The program is already stored at this point. If the record cannot follow, its length may no
  // longer match the program and later reads would fail, so the transaction is spoiled.
  if (dbv044__01_set_f_taste(pos, record, c) != DBV_OK) {
    kfgr::transactions_spoil();
    return kfgr_status_set_error(r, 25), r;
  }
  r.value = 1;
  return r;
}

// Removes the program, then the label, then the record, and returns 1 on success or 0 at the first
// failure. A part that is not found counts as removed, so a key without program or label can be
// deleted too. The record passed in is not changed, which lets clear_fkey_empty create the key
// again from it.
uint32_t kfgr_ftaste_delete(const uint8_t record[16]) {
  dbv_client_t* c = kfgr::client();
  uint8_t in[kHead] = {};
  request_head(in, 2, record, record[DBX__A04401_PROG_TYP_OFFSET], 0, 8);
  uint8_t answer[64] = {};
  uint32_t n = sizeof(in);
  uint32_t v = dbv__user_function(c, RECSTORE_UF_KEY_PROGRAM, in, answer, &n);
  if ((v != DBV_OK && v != DBV_NOT_FOUND) || get_u32(answer, 0) != 0) return 0;
  const uint8_t* pos = record + DBX__A04401_RAHMENNR_OFFSET;
  v = dbv042__02_del_f_beschriftung(pos, c);
  if (v != DBV_OK && v != DBV_NOT_FOUND) return 0;
  v = dbv044__01_del_f_taste(pos, c);
  return v == DBV_OK || v == DBV_NOT_FOUND ? 1 : 0;
}
