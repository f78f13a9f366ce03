#include "vault/note_text_updates.hpp"

#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/note_text_files.hpp"
#include "vault/parallel_for.hpp"
#include "vault/scope.hpp"

#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace velk::vault {

namespace {

// The stamps of the texts of the latest answer, by path.
struct SentTexts {
    std::string token;
    std::string root;
    std::unordered_map<std::string, FileStamp> stamps;
};

struct SentMemory {
    std::mutex mutex;
    std::uint64_t answers { 0 };
    std::optional<SentTexts> latest;
};

SentMemory& sent_memory()
{
    static SentMemory memory;
    return memory;
}

std::int64_t now_ns()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The stamps of the answer `since` names, taken out of the memory: an answer is the base of one update only.
std::unordered_map<std::string, FileStamp> take_sent(std::string const& root, std::optional<std::string> const& since)
{
    auto& memory = sent_memory();
    std::lock_guard lock(memory.mutex);
    auto latest = std::exchange(memory.latest, std::nullopt);
    if (!since || !latest || latest->token != *since || latest->root != root)
        return {};
    return std::move(latest->stamps);
}

std::string remember_sent(std::string root, std::unordered_map<std::string, FileStamp> stamps)
{
    auto& memory = sent_memory();
    std::lock_guard lock(memory.mutex);
    auto token = std::to_string(++memory.answers);
    memory.latest = SentTexts { token, std::move(root), std::move(stamps) };
    return token;
}

// One note of the answer: unchanged since the reader's answer, or read now.
struct NoteUpdate {
    bool same { false };
    FileStamp stamp;
    std::optional<std::string> text;
};

}

std::expected<std::vector<std::uint8_t>, std::string> read_note_texts(std::filesystem::path const& vault,
    std::optional<std::string> const& since, std::chrono::nanoseconds settle)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const files = sorted_note_files(root);
    auto const known = take_sent(root.native(), since);
    auto const started = now_ns();

    std::vector<NoteUpdate> updates(files.size());
    parallel_for(files.size(), [&](std::size_t i) {
        auto& update = updates[i];
        if (auto sent = known.find(files[i].path); sent != known.end()) {
            if (auto stamp = note_file_stamp(files[i].path); stamp && *stamp == sent->second) {
                update.same = true;
                update.stamp = *stamp;
                return;
            }
        }
        if (auto note = read_note_file_text(files[i].path)) {
            update.stamp = note->stamp;
            update.text = std::move(note->text);
        }
    });

    auto list = nlohmann::json::array();
    std::unordered_map<std::string, FileStamp> stamps;
    std::size_t text_bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto const& update = updates[i];
        if (!update.same && !update.text)
            continue;
        auto entry = nlohmann::json::object();
        entry["path"] = text::lossy_utf8(files[i].path);
        entry["relPath"] = note_names(files[i]).rel_path;
        if (update.same)
            entry["same"] = true;
        else
            entry["bytes"] = update.text->size();
        list.push_back(std::move(entry));
        text_bytes += update.text ? update.text->size() : 0;
        if (std::max(update.stamp.modified_ns, update.stamp.changed_ns) < started - settle.count())
            stamps.emplace(files[i].path, update.stamp);
    }
    auto head = nlohmann::json::object();
    head["since"] = remember_sent(root.native(), std::move(stamps));
    head["notes"] = std::move(list);
    auto const head_text = head.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    // Appended into room reserved once, so the megabytes are written once, not zeroed first.
    std::vector<std::uint8_t> packed;
    packed.reserve(head_text.size() + 1 + text_bytes);
    packed.insert(packed.end(), head_text.begin(), head_text.end());
    packed.push_back('\n');
    for (auto const& update : updates) {
        if (update.text)
            packed.insert(packed.end(), update.text->begin(), update.text->end());
    }
    return packed;
}

}
