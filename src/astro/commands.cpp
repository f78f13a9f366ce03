#include "lib/dispatcher.hpp"

namespace velk::astro {

void bind_commands(Dispatcher&)
{
}

}
