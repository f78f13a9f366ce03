// Reading this process's own memory figures, for the memory benchmarks.
#pragma once

#include <fstream>
#include <string>

namespace velk::bench {

// A "Vm..." line of /proc/self/status (VmRSS: resident now, VmHWM: the peak), in MiB; -1 when missing.
inline long status_mib(std::string const& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1)) / 1024;
    }
    return -1;
}

// Starts a new peak: VmHWM falls back to what is resident now.
inline void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}
