/*
 * Routes a named call to its handler on the thread its table row asks for, and turns every outcome
 * into a reply. `answer_call` finds the row and either runs it in place or posts a job; both ways
 * end in `run`, which checks the arguments, calls the handler and converts exceptions into error
 * text. Handlers should be bound before calls begin, since `run` reads the same map from pool
 * threads.
 */
#include "lib/dispatcher.hpp"

#include <exception>
#include <fmt/format.h>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>

namespace velk {

Dispatcher::Dispatcher(AppContext& app, std::size_t workers, std::size_t blocking_workers)
    : m_app(app)
    , m_async("velk-async", workers)
    , m_blocking("velk-blocking", blocking_workers)
    , m_ordered("velk-writes", 1)
{
}

// A second handler for the same name replaces the first.
void Dispatcher::bind(std::string_view name, CommandHandler handler)
{
    if (!find_command(name))
        throw std::logic_error(fmt::format("{} is not in the command table", name));
    m_handlers.insert_or_assign(std::string(name), std::move(handler));
}

CommandResult Dispatcher::run(CommandEntry const& command, nlohmann::json json_args, BytePieces const* pieces)
{
    auto args = decode_args(command, std::move(json_args));
    if (!args)
        return std::unexpected(args.error());
    auto handler = m_handlers.find(command.name);
    if (handler == m_handlers.end())
        return std::unexpected(fmt::format("The command {} is not available in this version of Velk.", command.name));
    // No exception crosses the command boundary: one that escapes a command becomes its message.
    try {
        return handler->second(Call { command.name, *args, m_app, pieces });
    } catch (std::bad_alloc const&) {
        // Its own text is only the type's name, which tells the user nothing.
        return std::unexpected(fmt::format("Velk ran out of memory in {}.", command.name));
    } catch (std::length_error const&) {
        return std::unexpected(fmt::format("Velk ran out of memory in {}.", command.name));
    } catch (std::exception const& error) {
        // Must follow the two memory cases, whose types also derive from `std::exception`. An
        // undeclared key read through `Args` is reported here.
        return std::unexpected(fmt::format("Velk ran into a problem in {}: {}", command.name, error.what()));
    } catch (...) {
        return std::unexpected(fmt::format("Velk ran into an unknown problem in {}.", command.name));
    }
}

void Dispatcher::answer_call(std::string name, nlohmann::json args, ReplyFn reply, BytePieces pieces)
{
    auto const* command = find_command(name);
    if (!command) {
        reply(std::unexpected(fmt::format("Command {} not found", name)));
        return;
    }
    auto const* taken = pieces ? &pieces : nullptr;
    if (command->kind == CommandKind::Sync) {
        reply(run(*command, std::move(args), taken));
        return;
    }
    // The job owns its arguments, reply and pieces, because the caller's are gone by the time it
    // runs; it therefore takes the address of its own `pieces`, not `taken`. It also uses `this`,
    // so the dispatcher must outlive it.
    auto job = [this, command, args = std::move(args), reply = std::move(reply), pieces = std::move(pieces)]() mutable {
        reply(run(*command, std::move(args), pieces ? &pieces : nullptr));
    };
    auto& pool = command->kind == CommandKind::Blocking ? m_blocking : command->kind == CommandKind::Ordered ? m_ordered : m_async;
    pool.post(std::move(job));
}

// Must not be called for an Ordered command from the ordered thread: that thread would wait for a
// job only it can run.
CommandResult Dispatcher::invoke_and_wait(std::string name, nlohmann::json args)
{
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    answer_call(std::move(name), std::move(args), [answer](CommandResult result) { answer->set_value(std::move(result)); });
    return future.get();
}

}
