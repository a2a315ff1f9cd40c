#pragma once

// The picture is composed for 4:3. On other window shapes it fills the
// largest centred 4:3 area, with black bars beside it or above and below.
struct ScreenArea {
  int x, y;            // bottom-left corner in window pixels, as glViewport takes it
  int width, height;
};

// The largest centred 4:3 area of a window; the whole window when it is 4:3.
ScreenArea FourByThreeArea(int windowWidth, int windowHeight);

// Points the viewport at the window's 4:3 area and remembers the window for
// ClearScreenBars. Called once the window is open.
void SetScreenViewport(int windowWidth, int windowHeight);

// Clears the bars outside the 4:3 area to black; nothing at 4:3 sizes.
// Called at the start of every frame: the frames draw only inside the area,
// and a swapped-in back buffer may hold anything.
void ClearScreenBars();
