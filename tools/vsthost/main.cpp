// The command-line host's entry.
#include <iostream>
#include <string>
#include <vector>

#include "tools/vsthost/vsthost_commands.h"

// Drops the program name; the status from RunVstHost becomes the process's exit status.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunVstHost(args, std::cout, std::cerr);
}
