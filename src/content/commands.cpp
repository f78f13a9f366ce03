#include "lib/dispatcher.hpp"

namespace velk::content {

void bind_commands(Dispatcher&)
{
}

}
