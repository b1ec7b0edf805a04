// Numbers and output layouts of the engine's user functions (command 12, called through
// dbv__user_function), and the functions themselves.
//
// Every record image in an output is the record's full data image as the schema defines it, at
// an offset computed from the sizes of the images in front of it; callers use these constants and
// never hard-coded offsets. Integers are little-endian. Each function reports its outcome in its
// own output; the answer head's result word comes back as sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbv/wire.h"
#include "dbx_schema.h"

#define RECSTORE_UF_CONST constexpr size_t
#define RECSTORE_UF_MAX(a, b) ((a) > (b) ? (a) : (b))

enum recstore_uf_number : unsigned {
  RECSTORE_UF_ANALYSE_NUMBER = 0,
  RECSTORE_UF_SELECT_LINE = 1,
  RECSTORE_UF_SEARCH_PHONEBOOK = 2,
  RECSTORE_UF_CREATE_NUMBERS = 3,
  RECSTORE_UF_DELETE_NUMBERS = 4,
  RECSTORE_UF_LIST_NUMBERS = 5,
  RECSTORE_UF_RENAME_NUMBER_ENTRY = 7,
  RECSTORE_UF_LINK_NUMBERS = 8,
  RECSTORE_UF_RENAME_DESTINATION_ENTRY = 9,
  RECSTORE_UF_NAMES_OF_NUMBER = 10,
  RECSTORE_UF_TAKE_WAKEUP_ORDERS = 11,
  RECSTORE_UF_KEY_PROGRAM = 12,
  RECSTORE_UF_DELETE_CONNECTION_CONFIG = 13,
  RECSTORE_UF_NUMBERS_OF_KEY_ROUTE = 14,
  RECSTORE_UF_KEYS_WITH_CALL_REF = 15,
  RECSTORE_UF_PARALLEL_TERMINALS = 16,
  RECSTORE_UF_MOVE_KEYS = 17,
  RECSTORE_UF_MOVE_TERMINAL = 18,
  RECSTORE_UF_APPLICATION_PORTS = 19,
  RECSTORE_UF_L12_TERMINATION = 20,
  RECSTORE_UF_RECORD_ACCESS = 21,
  RECSTORE_UF_ROUTE_UPDATE = 34,
  RECSTORE_UF_VOICE_BOX_NUMBER_SCAN = 36,
  RECSTORE_UF_AUTO_ATTENDANT = 38,
};

// Room of every function's output (4,096-byte answer less the 12-byte head). A capacity given in
// an input is cut to this room.
RECSTORE_UF_CONST RECSTORE_UF_OUTPUT_ROOM = 4084;

// Telephone-book name: image and the name inside it.
RECSTORE_UF_CONST RECSTORE_UF_TBUCH = DBX__R09101_TBUCH_SIZE;
RECSTORE_UF_CONST RECSTORE_UF_RNR = DBX__R09201_RNR_SIZE;
RECSTORE_UF_CONST RECSTORE_UF_EXT_ZIEL = DBX__R09301_EXT_ZIEL_SIZE;
RECSTORE_UF_CONST RECSTORE_UF_TB_NAME = DBX__A09101_TB_NAME_LENGTH;

// 0 analyse a dialled number: status (0 no match, 1 more digits, 2 exact, 3 shorter number
// matched, 4 owner not handled or unreadable), digit count, group used (byte), the number's
// image, the owner's image (an external destination: its image, a 32-bit flag 0 trunk group /
// 1 route, the carrier's image), the telephone-book name (NUL-terminated).
RECSTORE_UF_CONST UF0_STATUS = 0, UF0_COUNT = 4, UF0_GROUP = 8, UF0_RNR = 12;
RECSTORE_UF_CONST UF0_OWNER = UF0_RNR + RECSTORE_UF_RNR;
RECSTORE_UF_CONST UF0_DEST_FLAG = UF0_OWNER + RECSTORE_UF_EXT_ZIEL;
RECSTORE_UF_CONST UF0_DEST_CARRIER = UF0_DEST_FLAG + 4;
RECSTORE_UF_CONST UF0_OWNER_AREA = RECSTORE_UF_MAX(
    RECSTORE_UF_MAX(RECSTORE_UF_MAX(DBX__R04001_ENDGERAET_SIZE, DBX__R04101_TASTE_SIZE),
                    RECSTORE_UF_MAX(DBX__R06001_SAS_GRP_SIZE, DBX__R07201_FIRMA_SIZE)),
    RECSTORE_UF_MAX(DBX__R07001_BUENDEL_SIZE,
                    RECSTORE_UF_EXT_ZIEL + 4 + RECSTORE_UF_MAX(DBX__R07001_BUENDEL_SIZE, DBX__R07101_LEITWEG_SIZE)));
RECSTORE_UF_CONST UF0_TB_NAME = UF0_OWNER + UF0_OWNER_AREA;
RECSTORE_UF_CONST UF0_SIZE = (UF0_TB_NAME + RECSTORE_UF_TB_NAME + 3) / 4 * 4;

// 2 search the telephone book: count, 40 zero bytes, 10 entries {flags (1 number, 2 external
// destination), TBUCH image, RNR image, EXT_ZIEL image}.
RECSTORE_UF_CONST UF2_COUNT = 0, UF2_ENTRIES = 44, UF2_MAX_ENTRIES = 10;
RECSTORE_UF_CONST UF2_E_FLAGS = 0, UF2_E_TBUCH = 4;
RECSTORE_UF_CONST UF2_E_RNR = UF2_E_TBUCH + RECSTORE_UF_TBUCH;
RECSTORE_UF_CONST UF2_E_EXT_ZIEL = UF2_E_RNR + RECSTORE_UF_RNR;
RECSTORE_UF_CONST UF2_ENTRY = UF2_E_EXT_ZIEL + RECSTORE_UF_EXT_ZIEL;
RECSTORE_UF_CONST UF2_SIZE = UF2_ENTRIES + UF2_MAX_ENTRIES * UF2_ENTRY;

// 3, 4, 8: eight 40-byte result blocks (block i for group i + 1) of up to five library statuses
// and the mapped status at 36.
RECSTORE_UF_CONST UF_RESULT_BLOCK = 40, UF_RESULT_MAPPED = 36, UF_RESULT_TABLE = 320;

// 5 list numbers: count, 10 entries {flags (1 always, 4 name, 2 external destination, 8 VPN
// trunk group, 16 VPN route), TBUCH, RNR, EXT_ZIEL, trunk group and route images}.
RECSTORE_UF_CONST UF5_COUNT = 0, UF5_ENTRIES = 4, UF5_MAX_ENTRIES = 10;
RECSTORE_UF_CONST UF5_E_FLAGS = 0, UF5_E_TBUCH = 4;
RECSTORE_UF_CONST UF5_E_RNR = UF5_E_TBUCH + RECSTORE_UF_TBUCH;
RECSTORE_UF_CONST UF5_E_EXT_ZIEL = UF5_E_RNR + RECSTORE_UF_RNR;
RECSTORE_UF_CONST UF5_E_BUENDEL = UF5_E_EXT_ZIEL + RECSTORE_UF_EXT_ZIEL;
RECSTORE_UF_CONST UF5_E_LEITWEG = UF5_E_BUENDEL + DBX__R07001_BUENDEL_SIZE;
RECSTORE_UF_CONST UF5_ENTRY = UF5_E_LEITWEG + DBX__R07101_LEITWEG_SIZE;
RECSTORE_UF_CONST UF5_SIZE = UF5_ENTRIES + UF5_MAX_ENTRIES * UF5_ENTRY;

// 7 and 9 rename: the TBUCH image as found, then a result block (7: key search +0, owner +12,
// read +16, write +20; 9: key search +0, first name +4, read +8, write +12; mapped +36).
RECSTORE_UF_CONST UF7_TBUCH = 0, UF7_BLOCK = RECSTORE_UF_TBUCH;
RECSTORE_UF_CONST UF7_SIZE = UF7_BLOCK + UF_RESULT_BLOCK;

// 10 names of a number: status, delivered (16), not fitting (16), entries {group, number (9),
// 2 bytes, TBUCH image}.
RECSTORE_UF_CONST UF10_ENTRIES = 8, UF10_E_TBUCH = 12, UF10_ENTRY = UF10_E_TBUCH + RECSTORE_UF_TBUCH;

// 1 select a line: status, trunk group image, line image.
RECSTORE_UF_CONST UF1_STATUS = 0, UF1_BUENDEL = 4;
RECSTORE_UF_CONST UF1_LINE = UF1_BUENDEL + DBX__R07001_BUENDEL_SIZE;
RECSTORE_UF_CONST UF1_SIZE = UF1_LINE + DBX__R02401_EXTLTG_BKANAL_SIZE;

// 10, 14, 15, 16: lists with status, delivered (16), not fitting (16) from offset 8.
RECSTORE_UF_CONST UF_LIST_HEAD = 8;
RECSTORE_UF_CONST UF14_ENTRY = 10, UF15_ENTRY = 5, UF16_ENTRY = 16;

// 11 wake-up orders: delivered, more flag, head length 12, entries of the order's image.
RECSTORE_UF_CONST UF11_HEAD = 12;
RECSTORE_UF_CONST UF11_ENTRY = (DBX__R21001_WECKAUFTRAG_SIZE + 3) / 4 * 4;

// 20 layer-1/2 termination: the termination, IP interface, QoS data, HDLC channel and dial-in
// access images, the first key's position of the terminal of its ict_rnr (5 bytes), status.
RECSTORE_UF_CONST UF20_L12 = 0;
RECSTORE_UF_CONST UF20_IP_IF = UF20_L12 + DBX__R35401_L12_TERMINIERUNG_SIZE;
RECSTORE_UF_CONST UF20_QOS = UF20_IP_IF + DBX__R35501_IP_INTERFACE_SIZE;
RECSTORE_UF_CONST UF20_HDLC = UF20_QOS + DBX__R35801_QOS_PH_IF_DATA_SIZE;
RECSTORE_UF_CONST UF20_WAHLZ = UF20_HDLC + DBX__R36201_ROUTER_HDLC_CHANNEL_SIZE;
RECSTORE_UF_CONST UF20_KEY_POS = UF20_WAHLZ + DBX__R35601_WAHLZUGANG_SIZE;
RECSTORE_UF_CONST UF20_STATUS = (UF20_KEY_POS + 5 + 3) / 4 * 4;
RECSTORE_UF_CONST UF20_SIZE = UF20_STATUS + 4;

// 21 generic record access: status, word A, word B, head length 16, then the data.
RECSTORE_UF_CONST UF21_HEAD = 16;

// 36 voice-box number scan: one step of a walk over the call numbers of one digit-evaluation
// group in key order, answering the next number a voice box can take (a terminal's or key's
// number of at most 4 characters that no voice box holds yet).
// Request (32 bytes): request kind (u32, must be 4), scan position (20 bytes, zero to start: the
// key {group, 9 digits} of the last number examined at 4, a started mark at 14), highest owner
// kind taken (u16 at 24: 1 terminal numbers, 2 also key numbers), group (u16 at 26), most numbers
// examined in one step (u16 at 28, 1 to 50; 0 is taken as 10), a reserved word (u16 at 30).
// Answer (32 bytes): result (u32: 0 done, 12 refused request), kind (byte at 4: 0 nothing found
// in this step, continue; 1 a number found; 2 the scan is at its end), the next scan position (20
// bytes at 5), found flag (u16 at 25), the number (4 characters and a NUL at 27).
RECSTORE_UF_CONST UF36_REQUEST = 32, UF36_R_KIND = 0, UF36_R_POSITION = 4, UF36_R_OWNER_KINDS = 24,
                  UF36_R_GROUP = 26, UF36_R_STEP = 28;
RECSTORE_UF_CONST UF36_POSITION = 20, UF36_RESULT = 0, UF36_KIND = 4, UF36_NEXT = 5, UF36_FOUND = 25,
                  UF36_NUMBER = 27, UF36_SIZE = 32;
enum : unsigned { UF36_KIND_NONE = 0, UF36_KIND_NUMBER = 1, UF36_KIND_END = 2, UF36_REFUSED = 12 };

// 38 auto-attendant service: name checks and the clean-ups that keep the references of the
// auto-attendant systems, menus and actions consistent when a menu, action, list or
// announcement file goes away or gets a new name.
// Request (164 bytes, zero-filled): sub-command (u32 at 0), first id (u32 at 4: the module),
// second id (u32 at 8: the object concerned), a word at 14 (12 for checks, 200 for clean-ups; not
// read), name (16 characters and a NUL at 16), file name (48 and a NUL at 33), second file name
// (48 and a NUL at 82), list name (32 and a NUL at 131).
// Name checks, unique per module: 1 systems, 2 menus, 3 actions (name at 16), 21 routing lists,
// 22 access lists (list name at 131). Clean-ups: 4 the entry menu of systems, 5 the next menu of
// actions (second id = the deleted menu); 6 the key actions of menus, 7 the next action of
// actions (the deleted action); 8, 9, 10 a deleted file (file name) in the module's systems,
// menus, actions (announcement and target file; an action whose announcement is cleared no
// longer plays one first); 16, 17, 18 the same for a renamed file (file name -> second file
// name); 19, 20 the routing / access list of systems (the deleted list). Id clean-ups reach every
// record that names the id (ids are unique over all modules); file clean-ups the first id's.
// Answer (8 bytes): result (u32: 0 the name is free / the clean-up is done, 1 the name is taken,
// 12 refused request: an unknown sub-command, an empty name, a zero id or file name, 6 a write
// failed and nothing was changed), then a u32: the id of the record holding a taken name, or
// the number of records a clean-up changed.
RECSTORE_UF_CONST UF38_REQUEST = 164, UF38_R_SUB = 0, UF38_R_ID1 = 4, UF38_R_ID2 = 8, UF38_R_WORD = 14,
                  UF38_R_NAME = 16, UF38_R_FILE = 33, UF38_R_FILE2 = 82, UF38_R_LIST = 131;
RECSTORE_UF_CONST UF38_NAME = 16, UF38_FILE = 48, UF38_LIST = 32;
RECSTORE_UF_CONST UF38_RESULT = 0, UF38_VALUE = 4, UF38_SIZE = 8;
enum : unsigned { UF38_FREE = 0, UF38_TAKEN = 1, UF38_ROLLED_BACK = 6, UF38_REFUSED = 12 };

// Statuses this engine adds where a function would otherwise change part of what it meant to
// change: a step failed, the transaction could not be opened or committed (also when the views'
// transaction entry points are not in the process), and nothing was changed. Function 21 reports
// the same cases as status 5 with word A = 6 (transaction refused).
enum : unsigned {
  UF12_TYPE_OR_INPUT = 5,   // 12: a type other than 0, 1, 2, or a program longer than the input
  UF12_ROLLED_BACK = 6,     // 12: a store or delete step failed; the program is as before
  UF13_ROLLED_BACK = 3,     // 13: a disconnection or the deletion failed; nothing deleted
  UF17_ROLLED_BACK = 7,     // 17: a move step failed; no key moved
  UF19_ROLLED_BACK = 5,     // 19: a write or delete step failed, or the port list is longer than
                            // the input; the port records are as before
};

#undef RECSTORE_UF_MAX
#undef RECSTORE_UF_CONST

// --- The functions -----------------------------------------------------------------------------
// Each has the shape of recstore_user_function (handlers.h): the dispatcher's client copy (client
// kind 3, connection handle set, a direct request buffer registered), the argument bytes and their
// count (bytes beyond them read as zero), the output area and its room, the output length out. A
// client block whose connection has no open database gets no output (length 0).
#define RECSTORE_UF_DECLARE(name)                                                                   \
  void name(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output, \
            size_t output_room, uint32_t* output_length)
RECSTORE_UF_DECLARE(recstore__uf_analyse_number);            // 0
RECSTORE_UF_DECLARE(recstore__uf_select_line);               // 1
RECSTORE_UF_DECLARE(recstore__uf_search_phonebook);          // 2
RECSTORE_UF_DECLARE(recstore__uf_create_numbers);            // 3
RECSTORE_UF_DECLARE(recstore__uf_delete_numbers);            // 4
RECSTORE_UF_DECLARE(recstore__uf_list_numbers);              // 5
RECSTORE_UF_DECLARE(recstore__uf_rename_number_entry);       // 7
RECSTORE_UF_DECLARE(recstore__uf_link_numbers);              // 8
RECSTORE_UF_DECLARE(recstore__uf_rename_destination_entry);  // 9
RECSTORE_UF_DECLARE(recstore__uf_names_of_number);           // 10
RECSTORE_UF_DECLARE(recstore__uf_take_wakeup_orders);        // 11
RECSTORE_UF_DECLARE(recstore__uf_key_program);               // 12
RECSTORE_UF_DECLARE(recstore__uf_delete_connection_config);  // 13
RECSTORE_UF_DECLARE(recstore__uf_numbers_of_key_route);      // 14
RECSTORE_UF_DECLARE(recstore__uf_keys_with_call_ref);        // 15
RECSTORE_UF_DECLARE(recstore__uf_parallel_terminals);        // 16
RECSTORE_UF_DECLARE(recstore__uf_move_keys);                 // 17
RECSTORE_UF_DECLARE(recstore__uf_move_terminal);             // 18
RECSTORE_UF_DECLARE(recstore__uf_application_ports);         // 19
RECSTORE_UF_DECLARE(recstore__uf_l12_termination);           // 20
RECSTORE_UF_DECLARE(recstore__uf_record_access);             // 21
RECSTORE_UF_DECLARE(recstore__uf_route_update);              // 34
RECSTORE_UF_DECLARE(recstore__uf_voice_box_number_scan);     // 36
RECSTORE_UF_DECLARE(recstore__uf_auto_attendant);            // 38
#undef RECSTORE_UF_DECLARE

// The views' transaction entry points that user functions call with their client block; they
// re-enter the engine as a direct client. The engine cannot link the views library (it links the
// engine), so the three are looked up by name in the running process once, at first use.
struct recstore_transaction_entry_points {
  uint32_t (*start)(dbv_client_t* client);
  uint32_t (*commit)(dbv_client_t* client);
  uint32_t (*abort)(dbv_client_t* client);
};

// The entry points, or null when the process does not hold all three (a function that needs a
// transaction then reports its failure status and changes nothing).
const recstore_transaction_entry_points* recstore__transaction_entry_points();

// Tests: replaces the entry points (null: none available); recstore__reset_for_tests-style
// restore by passing `restore` true, which looks them up again at next use.
void recstore__set_transaction_entry_points(const recstore_transaction_entry_points* entry_points, bool restore);
