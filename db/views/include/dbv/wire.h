/* Request and answer format shared by the views library and the engine.
 *
 * All numbers are little-endian. Fields that were pointers in the original 32-bit layout hold
 * 32-bit handles (platform/handles.h) so that the 36-byte client block keeps its size. */
#ifndef DBV_WIRE_H
#define DBV_WIRE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The client block every caller of the views keeps and passes last to every view. */
typedef struct dbv_client_t {
  uint32_t process_id;            /* 0: calling process */
  uint16_t view_family;           /* 4: family number of the sending view */
  uint16_t view_operation;        /* 6: operation number within the family */
  uint32_t connection;            /* 8: engine connection record (handle), written by the engine */
  uint32_t client_kind;           /* 12: 0 framed client, 3 direct client (engine user function) */
  uint32_t explicit_transaction;  /* 16: 1 while an explicit transaction runs */
  uint32_t request_buffer;        /* 20: handle of the 4,096-byte request buffer */
  uint32_t direct_request_buffer; /* 24: handle of the engine's 2,048-byte direct buffer, else 0 */
  uint32_t database_number;       /* 28: 1 for the configuration database */
  uint8_t state_write;            /* 32: 1 in views that write operating-state fields */
  uint8_t previous_state_write;   /* 33: answer: byte 32 of the request */
  uint8_t reserved[2];
} dbv_client_t;

#define DBV_CLIENT_KIND_FRAMED 0u
#define DBV_CLIENT_KIND_DIRECT 3u

#define DBV_REQUEST_BUFFER_SIZE 4096u
#define DBV_DIRECT_BUFFER_SIZE 2048u

/* Message head: command code, then a copy of the client block; the payload follows at 40. */
#define RECSTORE_MESSAGE_HEAD 40u
enum recstore_command {
  RECSTORE_CMD_OPLIST = 10,
  RECSTORE_CMD_NOTIFY = 11,
  RECSTORE_CMD_USER_FUNCTION = 12,
  RECSTORE_CMD_VERSION_LIST = 16,
  RECSTORE_CMD_DUMP = 17,
  RECSTORE_CMD_EXPORT = 19,
  RECSTORE_CMD_OPEN = 23,
  RECSTORE_CMD_CLOSE = 24,
  RECSTORE_CMD_LOAD = 25
};

typedef struct recstore_message {
  uint32_t command;
  dbv_client_t client;
  uint8_t payload[]; /* operation list, user-function block or command block */
} recstore_message;

/* Extra room the engine leaves behind every framed answer. */
#define RECSTORE_ANSWER_SLACK 64u

/* The 16 bytes every operation entry starts with. */
typedef struct recstore_op_head {
  uint32_t op;
  uint16_t length;   /* request: bytes of the entry; answer: bytes of the answer */
  uint16_t reserved1;
  uint32_t result;   /* answer: result word */
  uint16_t detail;   /* answer: detail code with result 13 */
  uint16_t reserved2;
} recstore_op_head;

enum recstore_op {
  RECSTORE_OP_START_TRANSACTION = 1,
  RECSTORE_OP_COMMIT_TRANSACTION = 2,
  RECSTORE_OP_ABORT_TRANSACTION = 3,
  RECSTORE_OP_LOCK_SAVE_BEGIN = 4,
  RECSTORE_OP_LOCK_SAVE_END = 5,
  RECSTORE_OP_CREATE = 6,
  RECSTORE_OP_READ = 7,
  RECSTORE_OP_UPDATE = 8,
  RECSTORE_OP_DELETE = 9,
  RECSTORE_OP_DISCONNECT = 10,
  RECSTORE_OP_KEY_RANGE = 11,
  RECSTORE_OP_EQUAL_KEYS = 12,
  RECSTORE_OP_KEY_ORDER_LIST = 13,
  RECSTORE_OP_FILTERED_MEMBERS = 14
};

/* Header size of an operation's request and answer; 20 for op 0 (the views' no-answer entry),
 * 0 for codes outside 0 to 14. */
static inline uint16_t recstore_op_header_size(uint32_t op) {
  static const uint16_t sizes[15] = {20, 20, 20, 20, 20, 20, 52, 44, 28, 28, 28, 44, 44, 44, 44};
  return op < 15 ? sizes[op] : 0;
}

/* Result words of an answer entry (and of every view). */
enum dbv_result {
  DBV_OK = 0,
  DBV_NOT_FOUND = 1,
  DBV_NOT_CONNECTED = 2,
  DBV_CONNECT_FAILED = 3,
  DBV_DUPLICATE_KEY = 4,
  DBV_DELETE_REFUSED = 5,
  DBV_TRANSACTION_REFUSED = 6,
  DBV_NO_ANSWER = 11,
  DBV_ERROR = 13
};

/* Action block kinds. */
enum recstore_action {
  RECSTORE_ACTION_FIELDS = 1,
  RECSTORE_ACTION_RECORD = 2,
  RECSTORE_ACTION_NOTHING = 3
};

/* Answer buffer sizes of the engine's operation-list interpreter. */
#define RECSTORE_ANSWER_LARGE 50000u /* ops 7, 11, 12, 13, 14 */
#define RECSTORE_ANSWER_SMALL 4096u  /* every other op */
#define RECSTORE_ANSWER_SCRATCH 50u  /* end of the large buffer of ops 11, 12, 14 */

/* User-function block head (payload of command 12). */
typedef struct recstore_user_function_head {
  uint32_t function;
  uint16_t total_length; /* 12 + argument (request) or output (answer) length */
  uint16_t reserved;
  uint32_t result;
} recstore_user_function_head;

/* List blocks of the download views. The size is set by the caller; a view never writes beyond. */
typedef struct dbv_list_t {
  int16_t size;
  uint16_t reserved;
  uint32_t delivered;
  uint32_t first_offset; /* 12 */
  uint8_t elements[];
} dbv_list_t;

/* Member list, head order A: not-delivered count before delivered count. */
typedef struct dbv_member_list_t {
  int16_t size;
  uint16_t reserved;
  uint32_t count1; /* order A: not delivered; order B: delivered */
  uint32_t count2; /* order A: delivered; order B: not delivered */
  uint32_t first_offset; /* 16 */
  uint8_t elements[];
} dbv_member_list_t;

#ifdef __cplusplus
}  /* extern "C" */
static_assert(sizeof(dbv_client_t) == 36, "client block is 36 bytes");
static_assert(sizeof(recstore_message) == 40, "message head is 40 bytes");
static_assert(sizeof(recstore_op_head) == 16, "operation head is 16 bytes");
static_assert(sizeof(recstore_user_function_head) == 12, "user-function head is 12 bytes");
static_assert(sizeof(dbv_list_t) == 12, "list head is 12 bytes");
static_assert(sizeof(dbv_member_list_t) == 16, "member list head is 16 bytes");
#endif

#endif /* DBV_WIRE_H */
