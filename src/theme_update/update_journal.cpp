/*
 * Keeps the progress of one theme update as a JSON file at a path git supplies, and tells whether
 * another update may begin. Nothing is cached between calls: reading, writing and removing each
 * ask git for the path again, so a failed lookup comes back from each of them as the same error
 * text. The check for an unfinished update builds on the read and passes its errors on.
 */
#include "theme_update/update_journal.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "theme_update/site_git.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace velk::theme_update {

// The macro turns a JSON value that is not in this list into the first pair, so a stage of
// "paused" reads as Writing. Keep Writing first: an unknown stage then counts as unfinished and
// holds back a new update.
NLOHMANN_JSON_SERIALIZE_ENUM(JournalStage,
    { { JournalStage::Writing, "writing" }, { JournalStage::Applied, "applied" }, { JournalStage::Finished, "finished" } })

namespace {

constexpr std::string_view journal_name = "velk-theme-update.json";
// Far beyond any real journal: a theme's paths and their hashes.
constexpr std::size_t journal_cap = 64 * 1024 * 1024;

}

void to_json(nlohmann::json& json, Journal const& journal)
{
    json = { { "prefix", journal.prefix }, { "before", journal.before }, { "touched", journal.touched },
        { "added", journal.added }, { "folders", journal.folders }, { "written", journal.written },
        { "theme", journal.theme }, { "to", journal.to }, { "stage", journal.stage } };
}

void from_json(nlohmann::json const& json, Journal& journal)
{
    // A missing key makes at() throw and a wrong type makes get_to throw; read_journal reports
    // both as a damaged record. A field added here is therefore required, and journals written
    // without it no longer load.
    json.at("prefix").get_to(journal.prefix);
    json.at("before").get_to(journal.before);
    json.at("touched").get_to(journal.touched);
    json.at("added").get_to(journal.added);
    json.at("folders").get_to(journal.folders);
    json.at("written").get_to(journal.written);
    json.at("theme").get_to(journal.theme);
    json.at("to").get_to(journal.to);
    json.at("stage").get_to(journal.stage);
}

std::expected<std::filesystem::path, std::string> journal_path(std::filesystem::path const& root)
{
    auto path = require_git_repo(root, { "rev-parse", "--git-path", std::string(journal_name) });
    if (!path)
        return std::unexpected(path.error());
    std::filesystem::path result(*path);
    return result.is_absolute() ? result : root / result;
}

std::expected<std::optional<Journal>, std::string> read_journal(std::filesystem::path const& root)
{
    auto path = journal_path(root);
    if (!path)
        return std::unexpected(path.error());
    auto bytes = files::read_file_bytes(*path, journal_cap);
    if (!bytes) {
        // No file means no journal, which is a normal answer. Other read failures stay errors, so
        // they cannot pass for "nothing pending".
        if (bytes.error() == std::errc::no_such_file_or_directory)
            return std::nullopt;
        return std::unexpected(fmt::format("Velk could not read its record of the theme update: {}",
            files::system_error_text(bytes.error())));
    }
    // With exceptions off, bad text gives a discarded value; the throw below leads it to the same
    // handler as missing keys.
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    Journal journal;
    try {
        if (json.is_discarded())
            throw std::invalid_argument("not JSON");
        json.get_to(journal);
    } catch (std::exception const&) {
        return std::unexpected(fmt::format("Velk's record of the theme update is damaged. Remove {} to go on.",
            path->string()));
    }
    return journal;
}

std::expected<void, std::string> write_journal(std::filesystem::path const& root, Journal const& journal)
{
    auto path = journal_path(root);
    if (!path)
        return std::unexpected(path.error());
    auto written = files::write_file_atomically(*path, nlohmann::json(journal).dump(), { .exact_mode = 0600 });
    if (!written)
        return std::unexpected(fmt::format("Velk could not keep its record of the theme update: {}",
            files::system_error_text(written.error())));
    return {};
}

std::expected<void, std::string> remove_journal(std::filesystem::path const& root)
{
    auto path = journal_path(root);
    if (!path)
        return std::unexpected(path.error());
    std::error_code error;
    // This overload reports a missing file by returning false and leaves the error code clear, so
    // a second removal succeeds too.
    std::filesystem::remove(*path, error);
    if (error)
        return std::unexpected(fmt::format("Velk could not remove its record of the theme update: {}",
            files::system_error_text(error)));
    return {};
}

std::expected<void, std::string> require_no_unfinished_update(std::filesystem::path const& root)
{
    auto journal = read_journal(root);
    if (!journal)
        return std::unexpected(journal.error());
    // The first test guards the dereference. No journal or a Finished one passes; Writing and
    // Applied both refuse.
    if (*journal && (*journal)->stage != JournalStage::Finished)
        return std::unexpected(std::string(unfinished_update_error));
    return {};
}

}
