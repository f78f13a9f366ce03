#include "lib/events.hpp"

#include <mutex>
#include <nlohmann/json.hpp>

namespace velk {

namespace {

std::mutex sink_mutex;
EventSink& current_sink()
{
    static EventSink sink;
    return sink;
}

}

void set_event_sink(EventSink sink)
{
    std::scoped_lock lock(sink_mutex);
    current_sink() = std::move(sink);
}

void emit_event(std::string_view name, nlohmann::json const& payload)
{
    auto text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    EventSink sink;
    {
        std::scoped_lock lock(sink_mutex);
        sink = current_sink();
    }
    if (sink)
        sink(name, text);
}

}
