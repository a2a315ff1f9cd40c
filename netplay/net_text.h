#pragma once
// What the network says, in the game's language, and cut to the window.
#include <string>
#include <vector>

#include "net/net_words.h"

// The saying in the language the texts were loaded in (Windows-1250 bytes, as
// the font draws them); English where the language file lacks it.
std::string NetSayingText(const NetSaying& saying);

// Words cut into lines of at most columns characters, at spaces where there
// are any (a longer word is cut where it must be).
std::vector<std::string> WrapNetLine(const std::string& text, size_t columns);
