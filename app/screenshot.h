// F12: the window as screenshot%04d.bmp.
#pragma once

#include <string>

struct SDL_Surface;

extern int screenshotCounter;   // number of the next file at least; 0 at program start, never saved
extern int screenshotsPending;  // F12 presses not yet written

// Screenshots go beside the program when that folder is writable (a build or
// an unpacked tree); an installed game, or one whose folder is read-only,
// writes them to $XDG_DATA_HOME/dunmarrow/ instead, never beside the program.
void ChooseScreenshotFolder(bool installed);

// F12: the picture is taken from the next frame, after it is drawn and before
// it is shown, because once swapped the back buffer holds nothing defined and
// not every driver can read the front buffer.
void RequestScreenshot();
// The end of every drawn frame, in place of SDL_GL_SwapBuffers: writes the
// pending screenshots from the frame just drawn, then shows it.
void SwapFrameBuffers();
// Writes the current read buffer, as large as the window, to the next
// screenshot file, read back at colour scale 1 (the scale is restored).
void TakeScreenshot();
// Writes picture as a bitmap at path; the file appears only when complete
// (a temporary file renamed), and nothing is left when a write fails; problem
// (when not null) then says why.
bool SaveScreenshotBitmap(SDL_Surface* picture, const std::string& path, std::string* problem = nullptr);
// One past the highest number of a screenshot%04d.bmp in folder (empty: the
// current folder); 0 when there is none.
int NextScreenshotNumber(const std::string& folder);
