// The application sheet: the general page and, by the application's type, the CI-Voice page
// (type 5), the CI-Net client page (16) or the CI-Net server page (17); the client connection
// dialog and the message filter dialog of the server page. The sheet writes what its pages
// changed through one service session and tells the folder afterwards.
#pragma once

#include <functional>
#include <string>

#include "app_folder.h"
#include "platform/shell/idlist.h"

namespace frvprograms {

// What the sheet starts from: the application's entry and the folder's cached records.
struct AppSheetStart {
  AppEntry entry;
  uint32_t voice_kind = 0;
  vs_cinetclient_t client{};
  ServerMap servers;
};

// Told after every successful write with the entry written.
using AppWritten = std::function<void(const AppEntry&)>;

// Runs the sheet modally over `owner`; S_OK after OK or Cancel.
platform::com::HRESULT RunAppSheet(platform::shell::HWND owner, const AppSheetStart& start, AppWritten written);

// The client connection dialog over `record` (all zero for a new connection); IDOK leaves the
// edited record in `record`.
int ShowServerConnectionDialog(platform::shell::HWND owner, vs_cinetserver_t& record);
// The message filter dialog over `filter`; IDOK leaves the edited filter in `filter`.
int ShowFilterDialog(platform::shell::HWND owner, vs_cinetfilter_t& filter);

// The filter's first 16 bytes as hexadecimal digits, in groups of two bytes joined by ";".
std::string FilterText(const vs_cinetfilter_t& filter);

}  // namespace frvprograms
