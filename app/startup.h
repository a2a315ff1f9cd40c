// Start-up and the exit handler.
#pragma once

struct SDL_Surface;
struct _SDL_Joystick;

extern _SDL_Joystick* joystick;
extern SDL_Surface* videoSurface;
extern bool refreshFixEnabled;      // never set on this platform
extern int desktopRefreshRate;      // Hz
// The data folder was found under the data directory an install put it in,
// not beside the program.
extern bool runningInstalled;

// With DUNMARROW_STARTUP_TRACE set, says on stderr how many milliseconds
// after StartUp began the named step of start-up ended: where start-up's time
// goes, for the start-up benchmark. Nothing otherwise.
void StartupMark(const char* step);
// Returns only when everything is ready; every failure ends the program.
void StartUp(int argc, char** argv);
// Registered with atexit; safe after a partial start-up.
void ShutDown();
void RestoreRefreshRate(unsigned int frequency);
// The OpenGL state every drawing relies on for the whole run, as start-up sets
// it before the black frame; the viewport is the caller's.
void SetRunGlState();
