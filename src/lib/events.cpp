/*
 * Keeps the process's one event sink and hands it each payload as compact JSON text, where invalid
 * UTF-8 becomes replacement characters instead of throwing.
 */
#include "lib/events.hpp"

#include "lib/guarded_callback.hpp"

#include <nlohmann/json.hpp>

namespace velk {

namespace {

GuardedCallback<EventSink>& sink()
{
    static GuardedCallback<EventSink> sink;
    return sink;
}

}

void set_event_sink(EventSink sink_function) { sink().set(std::move(sink_function)); }

void emit_event(std::string_view name, nlohmann::json const& payload)
{
    sink()(name, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}
