// The auto-completing call-number edit: attached to a dialog's edit field that holds a call
// number, it asks the telephone system for the numbers that fit the field's purpose (the
// candidate kind) while the user types, shows them in its drop-down list, cuts input that cannot
// lead to a candidate, lets the user pick one by keys or mouse, and checks the field for the
// dialog's data exchange.
//
// The owning dialog routes its edit's EN_UPDATE to OnChange, the loss of focus to OnKillFocus
// and a double click to OnDoubleClick; the field's keys come to ListKey from the window itself
// (attached to the edit), before the edit or the dialog acts on them. Completion is
// active only after Init with a kind other than 0, with the user option bCallNumberHelp on and
// on systems of interface version 6 or higher.
#pragma once

#include <telvoidl/telvo.h>

#include <string>
#include <vector>

#include "ui/window.h"

// The drop-down list: every candidate of the last fetch (SearchList) and the entries shown,
// sorted (DisplayList). At most eight rows are shown at once.
class CACListWnd {
 public:
  static constexpr int kMaxRows = 8;

  std::vector<std::string> SearchList;
  std::vector<std::string> DisplayList;

  bool visible() const { return visible_; }
  int selected() const { return selected_; }
  int top() const { return top_; }
  // Whole rows shown at once.
  int page() const { return std::min(static_cast<int>(DisplayList.size()), kMaxRows); }

  // Matches `text` against SearchList (case-insensitive prefixes): -1 nothing to match (hidden),
  // 0 no entry begins with it (hidden; *common is the longest prefix some entry shares),
  // 1 with stopAtFirst, the first matching entry is a pattern ("*" or "?"; not shown), 2 the
  // matches are shown.
  int FindString(const std::string& text, bool stopAtFirst, int* common);
  // Shows all of SearchList, sorted, with no selection.
  void CopyList();
  // The selected entry, or the first when none is selected; empty for an empty list.
  std::string GetSelectedText() const;
  // Moves the selection by VK_UP/VK_DOWN (one row, wrapping), VK_PRIOR/VK_NEXT (a page) or
  // VK_HOME/VK_END (the first or last row) and scrolls it into view; returns the selected text.
  std::string SelectItem(unsigned vk);
  void Select(int index);
  void Hide();

 private:
  void Show();
  void EnsureVisible(int index);

  bool visible_ = false;
  int selected_ = -1;
  int top_ = 0;
};

class CACEdit {
 public:
  CACEdit() = default;
  CACEdit(const CACEdit&) = delete;
  CACEdit& operator=(const CACEdit&) = delete;
  // The edit's list no longer calls back into this control.
  ~CACEdit();

  // Binds the control to edit `id` of `window` (the window must outlive the control).
  void Attach(platform::ui::Window& window, int id);

  // Starts completion for candidates of `kind` (0: none; also 0 when the user option is off),
  // passing `wahlbew` to the telephone system; `initText` is the field's value when the dialog
  // opened; `id` (may be null) the object the candidates are for.
  void Init(vs_rnrcandtyp_t kind, unsigned wahlbew, std::string initText, const vs_id_t* id);

  // Whether the field's text may be saved: a number the system offers passes whether it was
  // typed (the list closed or not) or picked from the list. A failure to read the system's
  // interface version is shown and answers false.
  bool IsValid();

  void OnChange();
  // True when the key was handled here (then the edit does not process it).
  bool HandleKey(unsigned vk);
  // Enter and Escape while the list is shown: true when consumed.
  bool PreTranslateKey(unsigned vk);
  // A key pressed in the field as a drop-down list takes it (what a drawing host hands over
  // first, see ui::set_popup_keys): Down or Up from the field enters the shown list at its first
  // or last row (hidden, they fetch and show it), Up, Down, Page Up and Page Down move in it and
  // show the row's digits in the field, Home and End go to its first and last row once a row
  // is chosen; Enter takes the chosen row as a click does (with no row chosen it closes the list
  // and is the dialog's), Escape closes the list and gives the field back what was typed. True
  // when the key is spent.
  bool ListKey(unsigned vk);
  void OnKillFocus();
  void OnDoubleClick();
  // A click on row `index` of the shown list.
  void PickFromList(int index);

  const CACListWnd& list() const { return list_; }
  vs_rnrcandtyp_t kind() const { return kind_; }

 private:
  bool completing();  // interface version 6 or higher and a kind
  // Fetches the system's candidates for numbers beginning with `text` into SearchList; false
  // (SearchList kept) when it offers none.
  bool GetListe(const std::string& text);
  // The system's candidates for `text` into `out`, in its order; false when there are none. A
  // failure is shown and leaves what was fetched before it.
  bool fetch(const std::string& text, std::vector<std::string>& out);
  // Whether the system offers `text` itself as a candidate.
  bool offered(const std::string& text);
  bool offered_or_refused(const std::string& text);
  void BeepAndCut(const std::string& text, int n);
  void OnUpdateFromList();
  void write(const std::string& text);
  void notify_parent(unsigned how);
  std::string field_text() const;
  // Copies the list's state into the edit's model (Control::popup), where a drawing host shows
  // it; ShowList does so when the scope of a call that may change the list ends.
  void publish_list();
  // Attaches the field's keys to ListKey (once per edit).
  void attach_keys(platform::ui::Control& edit);
  // Selects by `vk` (see CACListWnd::SelectItem) and shows the row's digits in the field.
  void move_in_list(unsigned vk);
  struct ShowList {
    CACEdit& edit;
    ~ShowList() { edit.publish_list(); }
  };

  platform::ui::Window* window_ = nullptr;
  int id_ = 0;
  platform::ui::Handle picked_by_ = 0;  // the edit whose list's clicks come here (0: none yet)
  platform::ui::Handle keyed_by_ = 0;   // the edit whose keys come to ListKey (0: none yet)
  CACListWnd list_;
  std::string m_EditText;
  std::string InitText;
  std::string listed_for_;           // the text of the last fetch into SearchList
  std::vector<std::string> listed_;  // and what it gave
  std::string typed_;  // the field's text as typed before the keys went into the list
  bool m_CursorMode = false;
  bool m_MouseMode = false;
  bool free_kind_ = false;
  bool wildcard_taken_ = false;
  int mode_ = -1;
  vs_id_t object_id_{};
  vs_rnrcandtyp_t kind_ = VS_RNRCANDTYP_NONE;
  unsigned wahlbew_ = 0;
};

// The private message the control sends to its dialog after every accepted change; wParam
// AC_FROM_LIST after a pick, AC_TYPED after typing; lParam the control id.
inline constexpr unsigned WM_AC_UPDATE = 0x08B0;
inline constexpr unsigned AC_FROM_LIST = 0x100;
inline constexpr unsigned AC_TYPED = 0x400;
