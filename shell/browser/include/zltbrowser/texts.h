// The namespace host's own texts (its resource table res/zltbrowser.res.tsv), in the interface
// language.
#pragma once

#include <initializer_list>
#include <string>

namespace zlt {

enum class HostText {
  File = 1, Edit, View, Tools, Help, NewWindow, Close, Back, UpOneLevel, Refresh,
  Desktop, CannotOpen, NoSuchFolder, WindowClosed,
};

// The text in the interface language with %1, %2, ... replaced by `inserts` in order.
std::string host_text(HostText which, std::initializer_list<std::string> inserts = {});

}  // namespace zlt
