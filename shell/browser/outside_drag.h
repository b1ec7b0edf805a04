// Drags between the desktop's windows and other programs. Rows dragged out offer what the
// folder's data object holds: its files as file addresses (text/uri-list; files the data object
// only describes, with their contents as streams, are written into a private folder when a
// program takes the drop) and the program's own formats as their bytes, for another of its
// windows. A drag from another program brings its local files as the file list (CF_HDROP) and the
// program's own formats by their registered numbers, to the drop target of the view it is over.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/shell/data_object.h"
#include "qtui/frame.h"

namespace zlt {

// What `data` offers other programs; the offer holds a reference to `data`. Files written out for
// a drop go into a new folder below the private folder `spool` answers (asked only then), which
// the caller removes when it ends.
platform::qtui::DragOffer outside_offer(platform::shell::IDataObject* data, std::function<std::string()> spool);

// The data object of what a drag from another program carries: CF_HDROP of its files (when it
// carries any) and a memory block of each own format it offers.
platform::com::ComPtr<platform::shell::IDataObject> outside_data(const platform::qtui::OutsideDrag& drag);

// The files and folders `data` describes in "FileGroupDescriptor" with their contents in
// "FileContents" written below `dir` (made 0700); the paths of the top-level ones in the list's
// order, or nothing when the object offers no such list, a name would lead outside `dir` or a
// file cannot be read or written (what was written then is removed).
std::vector<std::string> write_described_files(platform::shell::IDataObject* data, const std::string& dir);

// Carries the drags of other programs to the drop targets of the places they are over (a row's
// item, a tree folder, the view's folder: what `target_at` answers for the drag's view and rows),
// from their entry to their drop or leave; a drag that moves to another place leaves the first
// place's target and enters the new one's. Installed as the frames' outside-drop handler.
class OutsideDrops {
 public:
  using TargetAt = std::function<platform::com::ComPtr<platform::shell::IDropTarget>(const platform::qtui::OutsideDrag&)>;
  explicit OutsideDrops(TargetAt target_at) : target_at_(std::move(target_at)) {}
  unsigned operator()(const platform::qtui::OutsideDrag& drag);

 private:
  struct Place {
    platform::ui::Handle view = 0;
    int row = -1, tree_row = -1;
    bool operator==(const Place&) const = default;
  };
  TargetAt target_at_;
  Place place_;
  platform::com::ComPtr<platform::shell::IDropTarget> target_;
  platform::com::ComPtr<platform::shell::IDataObject> data_;
};

}  // namespace zlt
