// What a key does outside the control slots: on the menu pages, and Space
// and Escape in play (pause, the stage title cut short, the quit prompt).
#pragma once

// A key press of the menu, or of Space or Escape in play; nothing otherwise.
void HandleMenuKey(int key);
// A Space or Escape press queued for play, as the step that takes it begins.
void PlayKeyReachesPlay(int key);
