// Special folders and temporary directories.
#pragma once

#include <string>

namespace platform {

// The user's application-data folder: $XDG_DATA_HOME, else $HOME/.local/share.
// Throws std::runtime_error when neither variable is set.
std::string app_data_dir();

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config.
std::string config_dir();

// The user's state folder (logs and other data kept between runs): $XDG_STATE_HOME, else
// $HOME/.local/state.
std::string state_dir();

// The installation's data directory (help files, shared tables, the machine-wide registry
// hives): $OSTIVA_DATA_DIR, else the directory the build was configured to install into.
std::string install_data_dir();

// The installation's module directory, the only place loadable modules named in the registry
// come from: $OSTIVA_MODULE_DIR, else <install prefix>/lib/ostiva.
std::string install_module_dir();

// Creates every missing directory of `path` (mode 0777 before umask). Returns false when a
// component could not be created or exists as a non-directory.
bool make_directories(const std::string& path);

// A fresh, empty, private directory below $TMPDIR (default /tmp) whose name starts with `prefix`.
// Throws std::runtime_error on failure. The caller removes it (see remove_tree).
std::string make_temp_dir(const std::string& prefix);

// Removes `path` and everything below it without following symbolic links. Returns false when
// something could not be removed; a missing path counts as removed.
bool remove_tree(const std::string& path);

}  // namespace platform
