// Stage maps changed for whole-program tests.
#pragma once

#include <string>

// Writes the map at from to to with every enemy taken out: a stage that is
// cleared as soon as its play begins. from and to may be the same file.
bool WriteStageWithoutEnemies(const std::string& from, const std::string& to);
