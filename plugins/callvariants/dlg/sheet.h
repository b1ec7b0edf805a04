// The call-variant dialog's pieces: the destination grid of a tenant page, the two destination
// pickers and the sheet with one page per tenant.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data.h"
#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"

namespace frvcallvariantsdlg {

inline constexpr int IDD_PAGE = 107;
inline constexpr int IDC_GRID = 201;
inline constexpr int IDD_STANDBY = 203;
inline constexpr int IDC_STANDBY_LIST = 204;
inline constexpr int IDD_NUMBER = 204;
inline constexpr int IDC_NUMBER = 205;

class CAnrufvarPage;

// A text split into its destination kind and number.
struct ParsedDestination {
  vs_anrufvarzielart_t kind{};
  std::string number;
};

class CAnrufvarGrid : public platform::ui::Grid {
 public:
  explicit CAnrufvarGrid(CAnrufvarPage& page) : page_(page) {}
  // Copies the grid's names and destinations into the data's edited rows.
  void CommitToData();
  // Kind and number of a cell text of column `col`.
  ParsedDestination ParseDestination(const std::string& text, int col) const;
  void BuildChoiceLists();
  const std::string& used_destinations() const { return used_; }

 protected:
  void on_initial_update() override;
  bool on_validate_cell(int row, int col) override;
  void on_modify_cell(int row, int col) override;
  void on_list_closed(int row, int col) override;
  bool can_change_auto_fill(const platform::ui::Range& reached, const platform::ui::Range& source) override;

 private:
  bool Refuse(int text);
  bool Refuse(const std::string& text);
  // Why the number of `text` (typed for a destination of kind `d`) cannot be one: not only digits,
  // "*" and "#", or longer than the record holds; nothing when it can.
  std::optional<std::string> NumberFault(const std::string& text, const ParsedDestination& d) const;
  // Accepts `text` into the current cell and remembers a concrete destination in the lists.
  void Accept(const std::string& text, bool concrete);

  CAnrufvarPage& page_;
  std::string used_;  // every concrete destination used so far, each "\n" + its cell text
  bool names_edited_ = false;
  std::array<std::vector<vs_anrufvarzielart_t>, kVariants> candidates_;
};

class CAnrufvarPage : public platform::ui::PropertyPage {
 public:
  CAnrufvarPage(std::string caption);
  AnrufvarData data;
  CAnrufvarGrid grid{*this};
  bool written = false;

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;
};

// The standby picker (template 203): one of the tenant's standby attendant consoles.
std::optional<std::string> PickStandby(platform::ui::Handle owner, AnrufvarData& data);
// The number picker (template 204): an external or internal number the system accepts.
std::optional<std::string> PickNumber(platform::ui::Handle owner, AnrufvarData& data, vs_anrufvarzielart_t kind);

class CAnrufvarSheet : public platform::ui::PropertySheet {
 public:
  CAnrufvarSheet();
  // Creates the tenant pages; a service failure is shown and the pages made so far stay.
  void AddTenantPages();
  std::vector<std::shared_ptr<CAnrufvarPage>> pages;
};

class CAnrufvarDialog final : public platform::com::ComObject<CAnrufvarDialog, Ferovan::IFrvAnrufvarDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetStartPage(uint32_t index) override;

 private:
  uint32_t start_ = 0;
};

}  // namespace frvcallvariantsdlg
