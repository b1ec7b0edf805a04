// The alternate-route dialog frvaltroutedlg {a307140e-06bd-11d3-ad86-00e02935d8c8}: one ARS
// traffic area with its numbers (page "Traffic area") and its three routes (page "Route"). The
// sheet keeps what the system holds beside what the user edits and writes only the differences:
// deletions of numbers, creations, then the changed rules.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvaltroutedlg {

// Strings.
inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_COL_NUMBER = 104;
inline constexpr int IDS_COL_ACCESS = 105;
inline constexpr int IDS_COL_INT = 114;
inline constexpr int IDS_COL_TL = 115;
inline constexpr int IDS_COL_TRUNK = 116;
inline constexpr int IDS_COL_FIRM1 = 117;
inline constexpr int IDS_INCOMPLETE = 121;
inline constexpr int IDS_NO_NAME = 122;
inline constexpr int IDS_NO_NUMBERS = 123;
inline constexpr int IDS_ROUTE_INCOMPLETE = 124;  // %1!d! the priority
inline constexpr int IDS_INVALID = 125;
inline constexpr int IDS_INVALID_CHAR = 126;      // %1!s! the number, %2!c! the character
inline constexpr int IDS_OVERWRITE = 127;
inline constexpr int IDS_AREA_TITLE = 128;        // %1!s! the area name
inline constexpr int IDS_ROUTE_TITLE = 129;       // %1!s! the area name

// The route page (template 202).
inline constexpr int IDD_ROUTE = 202;
inline constexpr int IDC_ROUTE_TITLE = 243;
inline constexpr int IDC_KIND[3] = {249, 250, 251};
inline constexpr int IDC_ACCESS[3] = {230, 231, 232};
inline constexpr int IDC_NUMBER[3] = {246, 247, 248};
inline constexpr int IDC_NAME[3] = {204, 205, 206};
// The traffic-area page (template 203).
inline constexpr int IDD_AREA = 203;
inline constexpr int IDC_AREA_TITLE = 253;
inline constexpr int IDC_AREA_NAME = 218;
inline constexpr int IDC_AREA_ACCESS = 211;
inline constexpr int IDC_AREA_NUMBER = 215;
inline constexpr int IDC_INTERNAL = 239;
inline constexpr int IDC_TIELINE = 240;
inline constexpr int IDC_TRUNK = 241;
inline constexpr int IDC_FIRM[4] = {242, 243, 244, 245};
inline constexpr int IDC_ADD = 205;
inline constexpr int IDC_LIST = 236;
inline constexpr int IDC_REMOVE = 208;
inline constexpr int IDC_PAGE_ICON = 252;
inline constexpr int IDI_PAGE = 204;

const platform::ui::ModuleResources& module_resources();

using Row = vs_arsarearnrinfo2_t;
// Row keys never repeat while a sheet lives (64 bits: no wrap in any session).
using RowKey = uint64_t;
using Rows = std::map<RowKey, Row>;

// ---- the row model

// A version-4/5 record as one row: for each firm marked in the record, the record's number id
// in each marked source.
Row RowOfRecord(const vs_arsarearnrinfo_t& record);
// A row as a version-4/5 record: flags of every non-zero value, firm by firm (internal, trunk,
// tie line); the last non-zero value is the record's number id.
vs_arsarearnrinfo_t ToAreaNumberRecord(const Row& row);
// A version-6 record as the lines the page shows: one when every source applies to the same
// firms, else one per distinct firm set (internal, trunk, tie line).
std::vector<Row> SplitRecord(const Row& record);
// The first row (in key order) with the same number and access code as `row` that shares a
// marked (source, firm) with it.
std::optional<RowKey> FindConflict(const Rows& rows, const Row& row);
// The first character of `number` that is not a digit, '*' or '#'; 0 when there is none.
char FindInvalidDialChar(std::string_view number);
// The access code of an access-list text "%-6s (%s)": the leading run of "0123456789*#", cut
// to 4 characters.
std::string AccessCodeOfText(std::string_view text);
// Whether two records hold the same bytes.
bool SameRow(const Row& a, const Row& b);

// The kinds the route page offers at interface version `version`: 1-4, from 9 on 1-6.
std::vector<vs_arsrulemodiart_t> OfferedKinds(unsigned long version);

// ---- the dialog object

class CArsSheet;

class CArsDialog final : public platform::com::ComObject<CArsDialog, Ferovan::IFrvaltroutedlg> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
  ~CArsDialog() override;

  // Shows the sheet over `owner`. S_OK after OK, and after Cancel when an Apply wrote; else S_FALSE.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetArea(const vs_lcrareaidinfo_t* area) override;
  platform::com::HRESULT GetArea(vs_lcrareaidinfo_t** area) override;

 private:
  vs_lcrareaidinfo_t area_{};
};

}  // namespace frvaltroutedlg
