// Registration base of every folder class: announces the folder to the utilities library for
// its life (the library's hooks keep no state).
#pragma once

#include "frvtools/session.h"
#include "platform/com/unknown.h"

template <class Folder>
class CFrvFolderReg {
 public:
  virtual ~CFrvFolderReg() {
    if (folder_) FrvUnregisterFolder(folder_);
  }
  CFrvFolderReg(const CFrvFolderReg&) = delete;
  CFrvFolderReg& operator=(const CFrvFolderReg&) = delete;

 protected:
  CFrvFolderReg() = default;
  // Called by the folder's constructor with its IUnknown, once its interface bases exist.
  void RegisterFolder(platform::com::IUnknown* folder) {
    folder_ = folder;
    FrvRegisterFolder(folder_);
  }

 private:
  platform::com::IUnknown* folder_ = nullptr;
};
