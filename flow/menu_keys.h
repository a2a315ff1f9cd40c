// What a key does outside the control slots: on the menu pages, and Space
// and Escape in play (pause, the stage title cut short, the quit prompt).
#pragma once

struct SDL_keysym;

// A key press of the menu, or of Space or Escape in play; nothing otherwise.
// What it types into the online page's address follows from the key and the
// shift keys held now.
void HandleMenuKey(int key);
// The same from a key event, which knows its own shift state and, once SDL
// translates keys, the character the keyboard layout gives.
void HandleMenuKey(const SDL_keysym& keysym);
// A Space or Escape press queued for play, as the step that takes it begins.
void PlayKeyReachesPlay(int key);
