// The camera and scroll-limit step of a frame of play, without drawing.
// A temporary copy kept here until the frame renderer in scene/ has it: the
// harness must move the camera the way a frame of play does, since the
// camera's walls bound every actor's moves.
#pragma once

void HarnessUpdateCamera();
