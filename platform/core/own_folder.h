// Folders the game writes its own files into without asking: they must be
// the user's own, so that a link planted in their place (to /dev, to another
// user's folder) never makes the game write or delete there.
#pragma once

#include <string>

// True when path is a folder itself (not a symbolic link to one), owned by
// the effective user and not writable by everyone; else problem (when not
// null) names the folder and says why.
bool IsOwnFolder(const std::string& path, std::string* problem = nullptr);

// $XDG_DATA_HOME/dunmarrow, else ~/.local/share/dunmarrow, when it already
// exists as a folder; empty otherwise. Nothing is created.
std::string ExistingUserDataFolder();
