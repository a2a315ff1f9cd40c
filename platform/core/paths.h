// Where the programs, their data and the user's files live on this system.
#pragma once

#include <cstddef>
#include <string>

// The real path of the running executable's folder (symbolic links resolved);
// empty when it cannot be found.
std::string ExecutableFolder();
// $XDG_CONFIG_HOME/dunmarrow, else ~/.config/dunmarrow, created when missing;
// empty when it cannot be had.
std::string UserConfigFolder();
// $XDG_DATA_HOME/dunmarrow, else ~/.local/share/dunmarrow, created when missing;
// empty when it cannot be had.
std::string UserDataFolder();
// Creates the folder and its parents (mode 0755); true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Writes bytes to a temporary file beside path and renames it over path, so
// that a crash or a full disk never leaves a truncated file. False on any failure,
// with the old file intact.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size);
