#include "lib/dispatcher.hpp"

namespace velk::site {

void bind_commands(Dispatcher&)
{
}

}
