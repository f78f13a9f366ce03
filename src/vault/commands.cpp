#include "lib/dispatcher.hpp"

namespace velk::vault {

void bind_commands(Dispatcher&)
{
}

}
