// Message dialer (mail sending over PPP or a mail server) and its error-log notification: one
// system-wide record each (key 1). The PPP and mail-server passwords are the telephone system's:
// they are stored as given and never handed back; a create or change that leaves a password
// empty keeps the stored one (create: the factory default).
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/app_settings.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr size_t kBase = DBX__R00121_MD_BASE_SIZE;
constexpr size_t kErrlog = DBX__R00122_MD_ERRLOG_SIZE;
// Factory defaults in the default image: a message-dialer record image and an error-log record
// image.
constexpr size_t kImageBase = kfgr_image::kMessageDialer;
constexpr size_t kImageErrlog = kImageBase + 560;
static_assert(kImageErrlog + kErrlog <= sizeof(kfgr_default_image_t::bytes), "default image cells");
constexpr uint16_t kMessageDialerSystemKey = 1;

// Text field of a record: the text up to its terminator, cut to the field's width.
template <size_t N>
void message_dialer_put_text(uint8_t* rec, size_t offset, size_t width, const char (&text)[N]) {
  std::memset(rec + offset, 0, width);
  std::memcpy(rec + offset, text, strnlen(text, N < width ? N : width));
}
template <size_t N>
void get_text(char (&text)[N], const uint8_t* rec, size_t offset, size_t width) {
  std::memset(text, 0, N);
  size_t n = strnlen(reinterpret_cast<const char*>(rec + offset), width);
  std::memcpy(text, rec + offset, n < N - 1 ? n : N - 1);
}
bool empty(const vs_mdmailsrv_t& s) { return s.str[0] == '\0'; }

const uint8_t* message_dialer_image_at(size_t offset) {
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  return image ? image->bytes + offset : nullptr;
}

// The record image of a message-dialer record; a password left empty keeps the one in `keep`.
void md_encode(const vs_mdinfo_t& v, const uint8_t* keep, uint8_t rec[kBase]) {
  std::memset(rec, 0, kBase);
  put_u16(rec, DBX__A00121_ANLAGEN_KEY_OFFSET, kMessageDialerSystemKey);
  put_u32(rec, DBX__A00121_STANDBY_TIME_OFFSET, static_cast<uint32_t>(v.standby_time));
  put_u32(rec, DBX__A00121_WAITING_TIME_OFFSET, static_cast<uint32_t>(v.waiting_time));
  put_u32(rec, DBX__A00121_MAX_ANZ_QUEUED_OFFSET, v.max_anz_queued);
  message_dialer_put_text(rec, DBX__A00121_EINWAHL_RNR_OFFSET, DBX__A00121_EINWAHL_RNR_LENGTH, v.einwahl_rnr.extrnr);
  message_dialer_put_text(rec, DBX__A00121_MAIL_TO_OFFSET, DBX__A00121_MAIL_TO_LENGTH, v.mail_to.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_CC_OFFSET, DBX__A00121_MAIL_CC_LENGTH, v.mail_cc.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_SUBJECT_OFFSET, DBX__A00121_MAIL_SUBJECT_LENGTH, v.mail_subject.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_BODY_OFFSET, DBX__A00121_MAIL_BODY_LENGTH, v.mail_body.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_FROM_OFFSET, DBX__A00121_MAIL_FROM_LENGTH, v.mail_from.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_SRV_POP3IMAP_OFFSET, DBX__A00121_MAIL_SRV_POP3IMAP_LENGTH, v.mail_srv_pop3imap.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_SRV_USER_OFFSET, DBX__A00121_MAIL_SRV_USER_LENGTH, v.mail_srv_user.str);
  message_dialer_put_text(rec, DBX__A00121_MAIL_SRV_SMTP_OFFSET, DBX__A00121_MAIL_SRV_SMTP_LENGTH, v.mail_srv_smtp.str);
  message_dialer_put_text(rec, DBX__A00121_PPP_AUTH_USER_OFFSET, DBX__A00121_PPP_AUTH_USER_LENGTH, v.ppp_auth_user.str);
  if (!empty(v.mail_srv_password))
    message_dialer_put_text(rec, DBX__A00121_MAIL_SRV_PASSWORD_OFFSET, DBX__A00121_MAIL_SRV_PASSWORD_LENGTH, v.mail_srv_password.str);
  else if (keep)
    std::memcpy(rec + DBX__A00121_MAIL_SRV_PASSWORD_OFFSET, keep + DBX__A00121_MAIL_SRV_PASSWORD_OFFSET,
                DBX__A00121_MAIL_SRV_PASSWORD_LENGTH);
  if (!empty(v.ppp_auth_password))
    message_dialer_put_text(rec, DBX__A00121_PPP_AUTH_PASSWORD_OFFSET, DBX__A00121_PPP_AUTH_PASSWORD_LENGTH, v.ppp_auth_password.str);
  else if (keep)
    std::memcpy(rec + DBX__A00121_PPP_AUTH_PASSWORD_OFFSET, keep + DBX__A00121_PPP_AUTH_PASSWORD_OFFSET,
                DBX__A00121_PPP_AUTH_PASSWORD_LENGTH);
  rec[DBX__A00121_POP3_OFFSET] = v.pop3 == vs_bool_true ? 1 : 0;
  rec[DBX__A00121_SERVER_ACCESS_OFFSET] = static_cast<uint8_t>(v.server_access);
}

// The interface record of a message-dialer record image; the passwords stay empty.
void md_decode(const uint8_t* rec, vs_mdinfo_t& v) {
  v = {};
  v.anlagen_key = get_u16(rec, DBX__A00121_ANLAGEN_KEY_OFFSET);
  v.standby_time = static_cast<int>(get_u32(rec, DBX__A00121_STANDBY_TIME_OFFSET));
  v.waiting_time = static_cast<int>(get_u32(rec, DBX__A00121_WAITING_TIME_OFFSET));
  v.max_anz_queued = get_u32(rec, DBX__A00121_MAX_ANZ_QUEUED_OFFSET);
  get_text(v.einwahl_rnr.extrnr, rec, DBX__A00121_EINWAHL_RNR_OFFSET, DBX__A00121_EINWAHL_RNR_LENGTH);
  get_text(v.mail_to.str, rec, DBX__A00121_MAIL_TO_OFFSET, DBX__A00121_MAIL_TO_LENGTH);
  get_text(v.mail_cc.str, rec, DBX__A00121_MAIL_CC_OFFSET, DBX__A00121_MAIL_CC_LENGTH);
  get_text(v.mail_subject.str, rec, DBX__A00121_MAIL_SUBJECT_OFFSET, DBX__A00121_MAIL_SUBJECT_LENGTH);
  get_text(v.mail_body.str, rec, DBX__A00121_MAIL_BODY_OFFSET, DBX__A00121_MAIL_BODY_LENGTH);
  get_text(v.mail_from.str, rec, DBX__A00121_MAIL_FROM_OFFSET, DBX__A00121_MAIL_FROM_LENGTH);
  get_text(v.mail_srv_pop3imap.str, rec, DBX__A00121_MAIL_SRV_POP3IMAP_OFFSET, DBX__A00121_MAIL_SRV_POP3IMAP_LENGTH);
  get_text(v.mail_srv_user.str, rec, DBX__A00121_MAIL_SRV_USER_OFFSET, DBX__A00121_MAIL_SRV_USER_LENGTH);
  get_text(v.mail_srv_smtp.str, rec, DBX__A00121_MAIL_SRV_SMTP_OFFSET, DBX__A00121_MAIL_SRV_SMTP_LENGTH);
  get_text(v.ppp_auth_user.str, rec, DBX__A00121_PPP_AUTH_USER_OFFSET, DBX__A00121_PPP_AUTH_USER_LENGTH);
  v.pop3 = rec[DBX__A00121_POP3_OFFSET] ? vs_bool_true : vs_bool_false;
  v.server_access = rec[DBX__A00121_SERVER_ACCESS_OFFSET];
}

void errlog_encode(const vs_mderrloginfo_t& v, uint8_t rec[kErrlog]) {
  std::memset(rec, 0, kErrlog);
  put_u16(rec, DBX__A00122_ANLAGEN_KEY_OFFSET, kMessageDialerSystemKey);
  put_u16(rec, DBX__A00122_LIMIT_OFFSET, static_cast<uint16_t>(v.limit > 0xFFFF ? 0xFFFF : v.limit));
  message_dialer_put_text(rec, DBX__A00122_FILTER_OFFSET, DBX__A00122_FILTER_LENGTH, v.filter.txt);
  message_dialer_put_text(rec, DBX__A00122_MAIL_TO_OFFSET, DBX__A00122_MAIL_TO_LENGTH, v.mail_to.str);
  message_dialer_put_text(rec, DBX__A00122_MAIL_CC_OFFSET, DBX__A00122_MAIL_CC_LENGTH, v.mail_cc.str);
  message_dialer_put_text(rec, DBX__A00122_MAIL_SUBJECT_OFFSET, DBX__A00122_MAIL_SUBJECT_LENGTH, v.mail_subject.str);
  message_dialer_put_text(rec, DBX__A00122_MAIL_BODY_OFFSET, DBX__A00122_MAIL_BODY_LENGTH, v.mail_body.str);
  rec[DBX__A00122_ACTIVE_OFFSET] = v.active == vs_bool_true ? 1 : 0;
}

void errlog_decode(const uint8_t* rec, vs_mderrloginfo_t& v) {
  v = {};
  v.anlagen_key = get_u16(rec, DBX__A00122_ANLAGEN_KEY_OFFSET);
  v.limit = get_u16(rec, DBX__A00122_LIMIT_OFFSET);
  get_text(v.filter.txt, rec, DBX__A00122_FILTER_OFFSET, DBX__A00122_FILTER_LENGTH);
  get_text(v.mail_to.str, rec, DBX__A00122_MAIL_TO_OFFSET, DBX__A00122_MAIL_TO_LENGTH);
  get_text(v.mail_cc.str, rec, DBX__A00122_MAIL_CC_OFFSET, DBX__A00122_MAIL_CC_LENGTH);
  get_text(v.mail_subject.str, rec, DBX__A00122_MAIL_SUBJECT_OFFSET, DBX__A00122_MAIL_SUBJECT_LENGTH);
  get_text(v.mail_body.str, rec, DBX__A00122_MAIL_BODY_OFFSET, DBX__A00122_MAIL_BODY_LENGTH);
  v.active = rec[DBX__A00122_ACTIVE_OFFSET] ? vs_bool_true : vs_bool_false;
}

// Catalogue code of reading the record: 0 present, 20 missing, 11 otherwise.
uint32_t read_code(uint32_t res) { return res == DBV_OK ? 0 : res == DBV_NOT_FOUND ? kMissing : kViewFailed; }

}  // namespace

kfgr_result_t<vs_mdinfo_t> kfgr__vs_md_create(vs_mdinfo_t mdinfo) {
  kfgr_result_t<vs_mdinfo_t> r;
  uint16_t key = kMessageDialerSystemKey;
  uint8_t rec[kBase];
  uint32_t res = dbv001__21_get_md_base(&key, rec, kfgr::client());
  if (res == DBV_OK) return kfgr_status_set_error(r, kExists), r;
  if (res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  if (mdinfo.server_access > 2) return kfgr_status_set_error(r, kBadInput), r;
  md_encode(mdinfo, message_dialer_image_at(kImageBase), rec);
  if (dbv001__21_crt_md_base(rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  md_decode(rec, r.value);
  r.value.id = mdinfo.id;
  return r;
}

kfgr_result_t<vs_mdinfo_t> kfgr__vs_mdinfo_get(vs_id_t) {
  kfgr_result_t<vs_mdinfo_t> r;
  uint16_t key = kMessageDialerSystemKey;
  uint8_t rec[kBase];
  if (uint32_t code = read_code(dbv001__21_get_md_base(&key, rec, kfgr::client())))
    return kfgr_status_set_error(r, code), r;
  md_decode(rec, r.value);
  return r;
}

kfgr_result_t<vs_mdinfo_t> kfgr__vs_mdinfo_set(vs_mdinfo_t mdinfo) {
  kfgr_result_t<vs_mdinfo_t> r;
  uint16_t key = kMessageDialerSystemKey;
  uint8_t stored[kBase], rec[kBase];
  if (uint32_t code = read_code(dbv001__21_get_md_base(&key, stored, kfgr::client())))
    return kfgr_status_set_error(r, code), r;
  if (mdinfo.server_access > 2) return kfgr_status_set_error(r, kBadInput), r;
  md_encode(mdinfo, stored, rec);
  if (dbv001__21_set_md_base(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  return kfgr__vs_mdinfo_get(mdinfo.id);
}

kfgr_result_t<vs_mdinfo_t> kfgr__vs_mdinfo_default() {
  kfgr_result_t<vs_mdinfo_t> r;
  uint8_t rec[kBase] = {};
  if (const uint8_t* image = message_dialer_image_at(kImageBase)) std::memcpy(rec, image, kBase);
  md_decode(rec, r.value);
  r.value.anlagen_key = kMessageDialerSystemKey;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_md_delete(vs_id_t) {
  kfgr_result_t<vs_bool_t> r;
  uint16_t key = kMessageDialerSystemKey;
  if (uint32_t code = read_code(dbv001__21_del_md_base(&key, kfgr::client()))) return kfgr_status_set_error(r, code), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_mderrloginfo_t> kfgr__vs_mderrlog_create(vs_mderrloginfo_t mderrloginfo) {
  kfgr_result_t<vs_mderrloginfo_t> r;
  uint16_t key = kMessageDialerSystemKey;
  uint8_t rec[kErrlog];
  uint32_t res = dbv001__22_get_md_errlog(&key, rec, kfgr::client());
  if (res == DBV_OK) return kfgr_status_set_error(r, kExists), r;
  if (res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  errlog_encode(mderrloginfo, rec);
  if (dbv001__22_crt_md_errlog(rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = mderrloginfo;
  r.value.anlagen_key = kMessageDialerSystemKey;
  return r;
}

kfgr_result_t<vs_mderrloginfo_t> kfgr__vs_mderrloginfo_get(vs_id_t) {
  kfgr_result_t<vs_mderrloginfo_t> r;
  uint16_t key = kMessageDialerSystemKey;
  uint8_t rec[kErrlog];
  if (uint32_t code = read_code(dbv001__22_get_md_errlog(&key, rec, kfgr::client())))
    return kfgr_status_set_error(r, code), r;
  errlog_decode(rec, r.value);
  return r;
}

kfgr_result_t<vs_mderrloginfo_t> kfgr__vs_mderrloginfo_set(vs_mderrloginfo_t mderrloginfo) {
  kfgr_result_t<vs_mderrloginfo_t> r;
  uint16_t key = kMessageDialerSystemKey;
  uint8_t rec[kErrlog];
  if (uint32_t code = read_code(dbv001__22_get_md_errlog(&key, rec, kfgr::client())))
    return kfgr_status_set_error(r, code), r;
  errlog_encode(mderrloginfo, rec);
  if (dbv001__22_set_md_errlog(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  return kfgr__vs_mderrloginfo_get(mderrloginfo.id);
}

kfgr_result_t<vs_mderrloginfo_t> kfgr__vs_mderrloginfo_default() {
  kfgr_result_t<vs_mderrloginfo_t> r;
  uint8_t rec[kErrlog] = {};
  if (const uint8_t* image = message_dialer_image_at(kImageErrlog)) std::memcpy(rec, image, kErrlog);
  errlog_decode(rec, r.value);
  r.value.anlagen_key = kMessageDialerSystemKey;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_mderrlog_delete(vs_id_t) {
  kfgr_result_t<vs_bool_t> r;
  uint16_t key = kMessageDialerSystemKey;
  if (uint32_t code = read_code(dbv001__22_del_md_errlog(&key, kfgr::client())))
    return kfgr_status_set_error(r, code), r;
  r.value = vs_bool_true;
  return r;
}
