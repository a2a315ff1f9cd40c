// The three standard descriptors, made safe to write to before anything opens.
#pragma once

// Opens /dev/null on each of standard input, output and error that is closed
// (a launcher may start the program with "2>&-"). Otherwise the next file or
// connection opened takes that number, and every later message to standard
// error lands in it: in the X connection, that corrupts the stream and hangs
// the exit. Call first in main, before anything opens a file.
void OpenStandardDescriptors();
