// SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1 and every other signal that
// ends a program by default (but the faults) end the game at once, however long the frame, the
// start-up or the load in progress takes: the handler only notes the
// request, and the game exits through its exit handlers (which save) at the
// next point where a fatal error could end it too.
#pragma once

// Installs the handlers (a signal other than SIGTERM and SIGINT that is
// already handled or ignored keeps that) and ignores SIGPIPE; SDL, started later, then keeps them
// instead of its own.
void CatchTermination();
// A signal asked the game to end.
bool TerminationRequested();
// exit(0) when a signal asked for it: the exit handlers save and free.
void EndIfTerminated();
// For tests: as if a signal had arrived, or not.
void SetTerminationRequested(bool requested);
