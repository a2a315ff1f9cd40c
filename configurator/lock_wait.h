// The configurator's wait for the settings lock: a save it reports as done
// is one written under the lock.
#pragma once

struct SaveLock;

// Makes sure of lock, taken with SAVE_LOCK_TRY_ONCE. When another
// program holds it, a line says who and that Ctrl-C gives up, and the wait
// lasts as long as that program holds it. False when Ctrl-C gave up (then
// "nothing was saved" is said).
bool WaitForSettingsLock(SaveLock* lock);
