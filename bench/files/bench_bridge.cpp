// One binary-file call as the window's bridge handles it: the page's call text, as the relay posts it,
// is parsed, dispatched and answered, and the reply text the page receives is encoded. Prints the
// milliseconds of the whole round and the peak resident memory of the process.
//
//   bench_files_bridge write VAULT IMAGE    write_binary_file of IMAGE's bytes into VAULT/img
//   bench_files_bridge read VAULT IMAGE     read_file_bytes of IMAGE (inside VAULT)
//
// The call text is built before the clock starts, as the page builds it before posting.

#include "lib/app_context.hpp"
#include "lib/base64.hpp"
#include "lib/dispatcher.hpp"
#include "lib/folder_grant_hook.hpp"
#include "platform/gtk/bridge_message.hpp"
#include "vault/list_vault.hpp"

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <variant>

namespace {

std::string read_all(char const* path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

long peak_kib()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_files_bridge write|read VAULT IMAGE\n");
        return 2;
    }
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
    auto message = call.dump();
    call = nullptr;
    auto const before = peak_kib();

    auto const start = std::chrono::steady_clock::now();
    auto parsed = velk::gtk::parse_bridge_call(message);
    auto& bridge_call = std::get<velk::gtk::BridgeCall>(parsed);
    std::promise<std::string> answered;
    dispatcher.app_invoke_handler(std::move(bridge_call.name), std::move(bridge_call.args),
        [&, id = bridge_call.id](velk::CommandResult result) { answered.set_value(velk::gtk::encode_reply(id, result)); });
    auto const reply = answered.get_future().get();
    auto const elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    bool const ok = reply.find(R"("ok":true)") != std::string::npos;
    std::printf("%s via bridge: %s, %.0f ms, call text %zu bytes, reply text %zu bytes, peak memory %ld MiB "
                "(%ld MiB before the call)\n",
        mode.c_str(), ok ? "ok" : reply.substr(0, 200).c_str(), elapsed, message.size(), reply.size(), peak_kib() / 1024,
        before / 1024);
    return ok ? 0 : 1;
}
