// Control ids of the key assignment page (dialog 209).
#pragma once

namespace frvsubscriber::key_page_ids {

inline constexpr int IDD_TAPROP = 209;
inline constexpr int IDC_LABEL = 221, IDC_LABEL_CAPTION = 303, IDC_EXTENSION = 262, IDC_POSITION = 263;
inline constexpr int IDC_KEY_TYPE = 223, IDC_INCOMING = 224, IDC_OUTGOING = 250, IDC_BUSY = 318, IDC_CLIP = 260;
inline constexpr int IDC_EDIT_DETAILS = 240, IDC_RINGER = 236, IDC_PREFERENCE = 234, IDC_PROCEDURE = 237,
                     IDC_MULTIPLE = 238;
inline constexpr int IDC_TREE = 280, IDC_ADD = 257, IDC_FEATURES = 252, IDC_DOWN = 259, IDC_UP = 248,
                     IDC_DELETE_FEATURE = 249, IDC_LINK = 254, IDC_STACK = 255;
inline constexpr int IDC_FEATURE_LABEL_CAPTION = 278, IDC_FEATURE_LABEL = 239, IDC_DESTINATION_CAPTION = 274,
                     IDC_DESTINATION = 235, IDC_CALL_TYPE_CAPTION = 276, IDC_CALL_TYPE = 281,
                     IDC_TRANSFER_CAPTION = 277, IDC_TRANSFER = 282, IDC_REFERENCE_CAPTION = 279, IDC_REFERENCE = 285;

}  // namespace frvsubscriber::key_page_ids
