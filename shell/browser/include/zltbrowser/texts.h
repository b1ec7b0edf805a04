// The namespace host's own texts (its resource table res/zltbrowser.res.tsv), in the interface
// language.
#pragma once

#include <initializer_list>
#include <string>

namespace zlt {

enum class HostText {
  File = 1,
  Edit,
  View,
  Tools,
  Help,
  NewWindow,
  Close,
  Back,
  UpOneLevel,
  Refresh,
  Desktop,
  CannotOpen,
  NoSuchFolder,
  WindowClosed,
  NotAnswering,
  SystemNotAnswering,
  LogonLost,
  NothingRegistered,
  WaitingTitle,
  RootNotRegistered,
  RootModuleOutside,
  RootNotShown,
  HowToLogOn,
  PictureNotPng,
  PictureOverOther,
  RootNotInUsersRegistrations,
  DropFileGone,
  DropFileUnreadable,
  // zltbrowser --properties refused (numbered apart from the texts above).
  PropertiesNoExtension = 40,
  PropertiesNoFileType,
  PropertiesNeedDisplay,
  PropertiesNoPage,
};

// The text in the interface language with %1, %2, ... replaced by `inserts` in order.
std::string host_text(HostText which, std::initializer_list<std::string> inserts = {});

// What the box of a wait for the current system says: that it is not answering, with its name
// and address when there is a current online system.
std::string not_answering_text();

}  // namespace zlt
