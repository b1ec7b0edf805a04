// The generated text tables (see gen_texts.py): one array per language, indexed by number; a
// null German or French entry has no translation.
#pragma once

namespace web::texts_data {

extern const int kPageCount;
extern const int kPortalCount;
extern const char* const kPageEnglish[];
extern const char* const kPageGerman[];
extern const char* const kPageFrench[];
extern const char* const kPortalEnglish[];
extern const char* const kPortalGerman[];
extern const char* const kPortalFrench[];

}  // namespace web::texts_data
