// How the plug-ins classify the telephone system's enumerations alike: system features and
// timers shown by default or hidden, the page group of a timer, the time-out of a team
// operation, the kinds of active-feature entries, and the bandwidth and default RTP payload type
// of a VoIP codec. None of these keeps state.
#pragma once

#include <telvoidl/telvo.h>

// The page group of a system timer; 4 is the group of every timer without a title of its own.
enum ZeitRegister : int {
  ZEITREG_AUDIO = 0,
  ZEITREG_WAHL = 1,
  ZEITREG_RUF = 2,
  ZEITREG_WARTE = 3,
  ZEITREG_SONST = 4,
  ZEITREG_VTEL = 5,
  ZEITREG_RUFDATEN = 6,
};

// The kind of service operation whose time-out is estimated (the team dialogs pass 3 around
// deleting a team).
enum telvoop_t : int { TELVOOP_1 = 1, TELVOOP_2 = 2, TELVOOP_3 = 3 };

// System features shown by default. Music on hold (18) counts only from interface version 5 of
// the current system; when that version cannot be read the error is traced and it counts.
bool FrvIsImportantLM(vs_lm_t lm);
bool FrvIsInvisibleLM(vs_lm_t lm);
bool FrvIsImportantZeit(vs_zeiten_t zeit);
ZeitRegister FrvGetZeitregister(vs_zeiten_t zeit);
bool FrvIsImportantZRnrTyp(vs_zrnrtyp_t typ);

// Time-out in milliseconds for an operation on a team of `count` members (60000 for anything the
// tables do not list).
unsigned FrvEstimateTimeoutVal(vs_teamtyp_t type, telvoop_t op, unsigned count);
unsigned FrvEstimateTimeoutVal(vs_teamtlntyp_t type, telvoop_t op, unsigned count);

bool FrvIsEndgeraet(vs_aktlmtyp_t typ);  // a terminal
bool FrvIsVudare(vs_aktlmtyp_t typ);     // a system telephone
bool FrvIsTaste(vs_aktlmtyp_t typ);      // a key
bool FrvIsMSN(vs_aktlmtyp_t typ);

// kbit/s of `codec` at `packet_ms`; 0.0 for a combination the table lacks.
double FrvGetBandwidth(vs_voipcodec_t codec, int packet_ms);
// The codec's default RTP payload type; -1 for an unknown codec.
int FrvGetDefaultPayloadType(vs_voipcodec_t codec);

namespace frvtools {
// FrvIsImportantLM for a system of the given interface version.
bool is_important_lm(int lm, unsigned long interface_version);
}  // namespace frvtools
