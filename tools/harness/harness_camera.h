// The camera and scroll-limit step of a frame of play, without drawing: the
// frame renderer's own, which the harness runs every step because the
// camera's walls bound every actor's moves. The name stays for the tests
// that call it.
#pragma once

#include "scene/frame.h"

inline void HarnessUpdateCamera() { UpdateCamera(); }
