// One binary-file call as the window's bridge handles it: the page's call text, as the relay posts it,
// is parsed, dispatched and answered, and the reply text the page receives is encoded. Prints the
// milliseconds of each round (parsing the call, running the command, encoding the reply) and the peak
// resident memory while the calls run.
//
//   bench_files_bridge write VAULT IMAGE [ROUNDS]    write_binary_file of IMAGE's bytes into VAULT/img
//   bench_files_bridge read VAULT IMAGE [ROUNDS]     read_file_bytes of IMAGE (inside VAULT)
//
// The call text is built before the clock starts, as the page builds it before posting. The first round
// pays for fresh memory pages; later ones show a process that has run such calls before.

#include "app/all_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/base64.hpp"
#include "lib/dispatcher.hpp"
#include "lib/folder_grant_hook.hpp"
#include "platform/gtk/bridge_message.hpp"
#include "vault/list_vault.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <malloc.h>
#include <variant>

namespace {

std::string read_all(char const* path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

using Clock = std::chrono::steady_clock;

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A "Vm..." line of /proc/self/status, in MiB.
long status_mib(std::string const& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1)) / 1024;
    return -1;
}

}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: bench_files_bridge write|read VAULT IMAGE [ROUNDS]\n");
        return 2;
    }
    int const rounds = argc == 5 ? std::max(1, std::atoi(argv[4])) : 3;
    std::string const mode = argv[1];
    std::string const vault = argv[2];
    velk::AppContext app;
    velk::Dispatcher dispatcher(app);
    velk::bind_all_commands(dispatcher);
    velk::grant_picked_folder(vault);
    if (auto opened = velk::vault::list_vault(vault, false); !opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }

    nlohmann::json call { { "id", 1 } };
    if (mode == "write") {
        auto const bytes = read_all(argv[3]);
        auto const text = velk::base64_encode(std::span(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()));
        call["cmd"] = "write_binary_file";
        call["args"] = { { "vault", vault }, { "relDir", "img" }, { "name", "Bench Photo.png" }, { "bytes", text } };
    } else {
        call["cmd"] = "read_file_bytes";
        call["args"] = { { "vault", vault }, { "path", argv[3] } };
    }
    auto const message = call.dump();
    call = nullptr;
    // Peak memory from here on: what the calls themselves hold, the call text included.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    auto const baseline = status_mib("VmRSS");

    bool ok = true;
    std::string outcome;
    std::size_t reply_size = 0;
    for (int round = 1; round <= rounds; ++round) {
        auto const start = Clock::now();
        auto parsed = velk::gtk::parse_bridge_call(message);
        auto& bridge_call = std::get<velk::gtk::BridgeCall>(parsed);
        auto const parsed_at = Clock::now();
        std::promise<std::string> answered;
        Clock::time_point ran_at;
        dispatcher.answer_call(std::move(bridge_call.name), std::move(bridge_call.args),
            [&, id = bridge_call.id](velk::CommandResult result) {
                ran_at = Clock::now();
                answered.set_value(velk::gtk::encode_reply(id, std::move(result)));
            });
        auto const reply = answered.get_future().get();
        auto const end = Clock::now();
        ok = ok && reply.find(R"("ok":true)") != std::string::npos;
        outcome = ok ? "ok" : reply.substr(0, 200);
        reply_size = reply.size();
        std::printf("%s via bridge, round %d: %.0f ms (parse %.0f, command %.0f, reply text %.0f)\n", mode.c_str(), round,
            ms(end - start), ms(parsed_at - start), ms(ran_at - parsed_at), ms(end - ran_at));
    }
    std::printf("%s via bridge: %s, call text %zu bytes, reply text %zu bytes; memory %ld MiB before the calls, "
                "peak %ld MiB during them\n",
        mode.c_str(), outcome.c_str(), message.size(), reply_size, baseline, status_mib("VmHWM"));
    return ok ? 0 : 1;
}
