#pragma once

#include "lib/command.hpp"
#include "lib/task_pool.hpp"

#include <functional>
#include <map>
#include <string>

namespace velk {

struct AppContext;

// Receives a call's one answer: the result, or the message the interface shows.
using ReplyFn = std::function<void(CommandResult)>;

// Routes the interface's calls by name to the bound command functions.
class Dispatcher {
public:
    explicit Dispatcher(AppContext& app, std::size_t workers = 4, std::size_t blocking_workers = 4);

    // Binds a function to a name of the command table. Names left unbound answer that the command is
    // not available in this version.
    void bind(std::string_view name, CommandHandler handler);

    // Answers one call through `reply`, exactly once: in place for sync commands and for calls refused
    // before running (unknown name, bad arguments), from a pool thread for the others. A command that answers
    // bytes may send them through `pieces` as it makes them, before its reply.
    void answer_call(std::string name, nlohmann::json args, ReplyFn reply, BytePieces pieces = {});

    // Runs a call and waits for its answer, whatever its kind. For velk-cmd and tests.
    CommandResult invoke_and_wait(std::string name, nlohmann::json args);

private:
    CommandResult run(CommandEntry const& command, nlohmann::json args, BytePieces const* pieces = nullptr);

    AppContext& m_app;
    std::map<std::string, CommandHandler, std::less<>> m_handlers;
    TaskPool m_async;
    TaskPool m_blocking;
    TaskPool m_ordered;
};

}
