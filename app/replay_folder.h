// Where the replays of the last games are kept: known to the recorder, and
// to the error messages, which point a bug report at them.
#pragma once

#include <string>

// $XDG_DATA_HOME/dunmarrow/replays (created when missing); empty when there is no such folder.
std::string ReplayFolder();
