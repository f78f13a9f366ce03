#include "lib/dispatcher.hpp"

namespace velk::theme_update {

void bind_commands(Dispatcher&)
{
}

}
