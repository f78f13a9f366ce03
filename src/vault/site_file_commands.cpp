// Binds the commands of the site's settings files and of the recovery copies.

#include "vault/site_file_commands.hpp"

#include "lib/dispatcher.hpp"
#include "vault/recovery.hpp"
#include "vault/velk_json.hpp"

namespace velk::vault {

namespace {

CommandResult read_velk_json_command(Call const& call)
{
    auto read = read_velk_json(call.args.string("vault"), call.args.string("relPath"));
    if (!read)
        return std::unexpected(read.error());
    return nlohmann::json(*read);
}

CommandResult write_velk_json_command(Call const& call)
{
    auto changed = write_velk_json(call.args.string("vault"), call.args.string("relPath"), call.args.json("updates"));
    if (!changed)
        return std::unexpected(changed.error());
    return *changed;
}

CommandResult save_recovery_data_command(Call const& call)
{
    if (auto saved = save_recovery_data(call.args.json("value")); !saved)
        return std::unexpected(saved.error());
    return nullptr;
}

CommandResult list_recovery_data_command(Call const&)
{
    auto records = list_recovery_data();
    if (!records)
        return std::unexpected(records.error());
    return nlohmann::json(*records);
}

CommandResult clear_recovery_data_command(Call const& call)
{
    if (auto cleared = clear_recovery_data(call.args.string("originalPath")); !cleared)
        return std::unexpected(cleared.error());
    return nullptr;
}

}

void bind_site_file_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("read_velk_json", read_velk_json_command);
    dispatcher.bind("write_velk_json", write_velk_json_command);
    dispatcher.bind("save_recovery_data", save_recovery_data_command);
    dispatcher.bind("list_recovery_data", list_recovery_data_command);
    dispatcher.bind("clear_recovery_data", clear_recovery_data_command);
}

}
