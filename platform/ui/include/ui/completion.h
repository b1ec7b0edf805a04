// Input completion of edit controls: a source of texts attached to an edit's handle, asked for
// the texts that complete what the user typed. A drawing host shows them as a drop-down. The
// attachment ends when the edit is destroyed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace platform::ui {

class Completion {
 public:
  virtual ~Completion() = default;
  // The texts that begin with `prefix` (ASCII case-insensitive), in the source's order.
  virtual std::vector<std::string> matches(std::string_view prefix) = 0;
};

// Attaches `completion` to the window `edit` in place of an earlier one; a null completion
// detaches. False (nothing attached) when `edit` names no window.
bool set_completion(Handle edit, std::shared_ptr<Completion> completion);
// The completion attached to `edit`, or null.
std::shared_ptr<Completion> completion_of(Handle edit);
// Number of windows with a completion attached.
size_t completion_count();

// What a click on row `row` of the drop-down list an edit shows (Control::popup) does: its
// owner's pick of that row, attached to the edit in place of an earlier one (an empty pick
// detaches). False (nothing attached) when `edit` names no window. The attachment ends when the
// edit is destroyed.
bool set_popup_pick(Handle edit, std::function<void(int row)> pick);
// Runs the pick attached to `edit` for `row`; false when none is (the list only shows its rows).
bool pick_popup_row(Handle edit, int row);

// What a key pressed in an edit that shows a drop-down list does first: its owner's handling of
// virtual key `vk` (VK_UP, VK_RETURN, ...; a letter or digit as its upper-case character),
// true when the key is spent there (neither the edit nor the window then acts on it). Attached
// to the edit in place of an earlier one (empty detaches); false when `edit` names no window.
// Ends with the edit.
bool set_popup_keys(Handle edit, std::function<bool(unsigned vk)> keys);
// Runs the keys' owner attached to `edit` for `vk`; false when none is or it leaves the key.
bool press_popup_key(Handle edit, unsigned vk);

namespace detail {
// Called by the window model when a window goes away.
void drop_completion(Handle window);
}  // namespace detail

}  // namespace platform::ui
