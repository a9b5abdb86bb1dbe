// The running program file, which names the single-instance lock and fills the settings that
// tell where the program lives.
#pragma once

#include <string>

namespace port {

// The absolute path of the running program file, links resolved; empty when the system does
// not say.
std::string ProgramFile();

}  // namespace port
