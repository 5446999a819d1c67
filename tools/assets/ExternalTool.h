#pragma once
// Runs one of the build's helper programs (espeak-ng, abc2midi) with an argument vector, never through a
// shell, and collects what it writes to its standard output.

#include <cstdint>
#include <string>
#include <vector>

class ExternalTool {
public:
    // argv[0] is looked up on PATH. False with a message when the program cannot start or exits non-zero.
    static bool Run(const std::vector<std::string>& argv, std::vector<uint8_t>* output, std::string* error);
};
