// The command line of vsthost: list a plug-in, render a WAV file through it,
// or write the built-in test signal. main() is a thin shell around this, so
// tests run the very same commands in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit status of a command; each failure class has its own.
enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,      // bad command line
  kExitPlugin = 2,     // the plug-in cannot be loaded or hosted
  kExitFile = 3,       // an audio file cannot be read or written
  kExitParameter = 4,  // unknown parameter name, or a value the plug-in refused
};

// Runs the command in args (the program name not included): results to out,
// messages to err. Returns the exit status.
int RunVstHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
