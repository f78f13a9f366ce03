#include "site/shell_path.hpp"

#include <cstdlib>
#include <mutex>

namespace velk::site::shell_path {

namespace {

std::once_flag computed;
std::string path_value;

void compute()
{
    // For now the inherited PATH; the login shell's PATH joins it with the site processes.
    if (char const* inherited = std::getenv("PATH"))
        path_value = inherited;
}

}

void warm()
{
    std::call_once(computed, compute);
}

std::string tool_path()
{
    std::call_once(computed, compute);
    return path_value;
}

}
