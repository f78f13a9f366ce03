#pragma once

#include <string>

namespace velk::site::shell_path {

// Works out the PATH for child processes once, in the background at start-up, so the first child does
// not wait for the login shell. Never fails: what it cannot learn it leaves out.
void warm();

// The PATH for child processes; computes it on first use when warm() has not finished.
std::string tool_path();

}
