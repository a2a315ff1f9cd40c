// The main loop's two halves: what an event does, and one frame.
#pragma once

union SDL_Event;

// Keys, joystick and window events by the dispatch table; Alt+F4 and the
// window's close request end the program with code 0.
void DispatchEvent(const SDL_Event& event);
// Frame clock: frameDelta from the timer, counted for the frame rate, then clamped.
void MeasureFrame();
// One frame: MeasureFrame, the steps of play real time owes, then the drawing
// of the state between the last two steps.
void RunFrame();
