#include "vault/note_text_updates.hpp"

#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/note_text_files.hpp"
#include "vault/parallel_for.hpp"
#include "vault/scope.hpp"

#include <atomic>
#include <ctime>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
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

// The note at `path` as the answer sends it: unchanged since the reader's answer (`known` holds its stamps),
// or read now; neither when it cannot be read.
NoteUpdate read_update(std::string const& path, std::unordered_map<std::string, FileStamp> const& known)
{
    NoteUpdate update;
    if (auto sent = known.find(path); sent != known.end() && note_file_stamp(path) == std::optional(sent->second)) {
        update.same = true;
        update.stamp = sent->second;
    } else if (auto note = read_note_file_text(path)) {
        update.stamp = note->stamp;
        update.text = std::move(note->text);
    }
    return update;
}

}

std::expected<void, std::string> write_note_texts(std::filesystem::path const& vault, std::optional<std::string> const& since,
    NoteTextsSink const& sink, std::chrono::nanoseconds settle)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const files = sorted_note_files(root);
    auto const known = take_sent(root.native(), since);
    auto const started = now_ns();

    std::vector<NoteUpdate> updates(files.size());
    std::vector<std::atomic<bool>> ready(files.size());
    std::atomic<bool> gone { false };
    std::mutex failure_mutex;
    std::exception_ptr failure;
    // A reader or the sink that fails (out of memory) ends the answer; the failure is the caller's, as if it
    // had happened here.
    auto fail = [&] {
        std::lock_guard lock(failure_mutex);
        if (!failure)
            failure = std::current_exception();
        gone.store(true);
    };
    std::unordered_map<std::string, FileStamp> stamps;

    // Sends one note's line and text; false once the reader has gone.
    auto send = [&](std::size_t i) {
        auto& update = updates[i];
        if (!update.same && !update.text)
            return true;
        auto entry = nlohmann::json::object();
        entry["path"] = text::lossy_utf8(files[i].path);
        entry["relPath"] = note_names(files[i]).rel_path;
        if (update.same)
            entry["same"] = true;
        else
            entry["bytes"] = update.text->size();
        auto line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        line += '\n';
        if (!sink(std::move(line)) || (update.text && !sink(std::move(*update.text))))
            return false;
        update.text.reset();
        if (std::max(update.stamp.modified_ns, update.stamp.changed_ns) < started - settle.count())
            stamps.emplace(files[i].path, update.stamp);
        return true;
    };
    // Sends each note once it and the notes before it are read, while the readers go on with the rest, and
    // lets its text go once sent.
    auto send_in_order = [&] {
        try {
            for (std::size_t i = 0; i < files.size(); ++i) {
                ready[i].wait(false, std::memory_order_acquire);
                if (gone.load() || !send(i)) {
                    gone.store(true);
                    return;
                }
            }
        } catch (...) {
            fail();
        }
    };
    {
        std::jthread sender(send_in_order);
        parallel_for(files.size(), [&](std::size_t i) {
            try {
                if (!gone.load(std::memory_order_relaxed))
                    updates[i] = read_update(files[i].path, known);
            } catch (...) {
                fail();
            }
            // Set whatever happened, so the sender never waits for good.
            ready[i].store(true, std::memory_order_release);
            ready[i].notify_one();
        });
    }
    if (failure)
        std::rethrow_exception(failure);
    if (gone.load())
        return {};
    auto end = nlohmann::json::object();
    end["since"] = remember_sent(root.native(), std::move(stamps));
    sink(end.dump() + "\n");
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_note_texts(std::filesystem::path const& vault,
    std::optional<std::string> const& since, std::chrono::nanoseconds settle)
{
    // The pieces are kept as they come and copied once into room reserved for all of them: growing the answer
    // piece by piece wrote its megabytes several times over, into memory fresh each time.
    std::vector<std::string> pieces;
    std::size_t total = 0;
    auto written = write_note_texts(vault, since, [&](std::string&& piece) {
        total += piece.size();
        pieces.push_back(std::move(piece));
        return true;
    }, settle);
    if (!written)
        return std::unexpected(std::move(written).error());
    std::vector<std::uint8_t> packed;
    packed.reserve(total);
    for (auto& piece : pieces) {
        auto const* bytes = reinterpret_cast<std::uint8_t const*>(piece.data());
        packed.insert(packed.end(), bytes, bytes + piece.size());
        std::string().swap(piece);
    }
    return packed;
}

}
