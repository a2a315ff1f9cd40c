// F12: the window as screenshot%04d.bmp.
#pragma once

extern int screenshotCounter;

void TakeScreenshot();
