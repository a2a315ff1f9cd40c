// dunmarrow-config --keys: each player's own keys, asked one action at a
// time in the console, checked as the game's options page checks them.
#pragma once

// True when the command line asks for the keys (--keys).
bool KeysAsked(int argc, char** argv);
// With the settings loaded: asks, saves (merged) and waits for the closing
// key as the four questions do; returns the exit status.
int RunKeyDialogue();
