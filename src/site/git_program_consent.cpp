/*
 * Finds the settings in a repository's own configuration that make git run programs, and matches
 * them with the answer the user gave earlier. question_for does the shared work: it reads the
 * settings, looks up the stored answer and writes the sentences. The two commands return that
 * question to the caller, and one of them also changes the stored answer. programs_for_publishing
 * turns the same question into either permission or an error sentence. Answers live in the
 * preferences, keyed by the repository's git folder, and hold the list of programs they were given
 * for.
 */
#include "site/git_program_consent.hpp"

#include "lib/try.hpp"
#include "shell/prefs.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace velk::site {

namespace {

constexpr char const* prefs_key = "gitRepositoryPrograms";

// git prints names lower-cased; the documented spelling reads better in a sentence.
std::string display_key(std::string const& key)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> spelled { {
        { "hookspath", "hooksPath" },
        { "sshcommand", "sshCommand" },
        { "gitproxy", "gitProxy" },
        { "alternaterefscommand", "alternateRefsCommand" },
        { "defaultkeycommand", "defaultKeyCommand" },
        { "uploadpack", "uploadPack" },
        { "receivepack", "receivePack" },
        { "insteadof", "insteadOf" },
        { "pushinsteadof", "pushInsteadOf" },
        { "pushurl", "pushUrl" },
    } };
    // The prefix "includeif." is ten characters long, so substr(10) keeps the condition and the
    // name after it.
    auto shown = key.starts_with("includeif.") ? "includeIf." + key.substr(10) : key;
    // Only the part after the last dot is respelled; anything between the dots may be
    // case-sensitive and stays as it is. "core.sshcommand" becomes "core.sshCommand". Without a
    // dot, npos + 1 wraps to 0 and the whole key counts as the name.
    auto dot = shown.rfind('.');
    auto name = std::string_view(shown).substr(dot + 1);
    for (auto [lower, written] : spelled) {
        if (name == lower)
            return shown.substr(0, dot + 1) + std::string(written);
    }
    return shown;
}

// The tests use the raw lower-case key, since the respelled one would no longer match
// "core.hookspath" or "includeif.". The last line takes every key that no earlier case claimed.
std::string program_phrase(RepositoryProgram const& program)
{
    auto key = display_key(program.key);
    if (program.key == "core.hookspath")
        return fmt::format("`{}` runs the hooks in `{}`", key, program.value);
    if (program.key == "include.path" || program.key.starts_with("includeif."))
        return fmt::format("`{}` reads more settings from `{}`", key, program.value);
    if (program.key.starts_with("protocol."))
        return fmt::format("`{}` lets remote addresses run commands (`{}`)", key, program.value);
    // The value is left out here because for these settings the replacement address is part of the
    // key itself.
    if (program.key.starts_with("url."))
        return fmt::format("`{}` makes addresses run commands", key);
    return fmt::format("`{}` runs `{}`", key, program.value);
}

// The answers kept so far, by repository; an unreadable preferences file holds none.
nlohmann::json stored_answers()
{
    auto prefs = shell::prefs_get();
    if (!prefs || !prefs->is_object())
        return nlohmann::json::object();
    auto answers = prefs->value(prefs_key, nlohmann::json::object());
    // The preferences may hold something other than an object under this key. Treating that as no
    // answers keeps the lookups and writes that follow on an object.
    return answers.is_object() ? answers : nlohmann::json::object();
}

// Takes its own copy and sorts it by key, then value, so the same settings listed in another order
// give equal JSON. remembered relies on this when it compares lists.
nlohmann::json programs_json(std::vector<RepositoryProgram> programs)
{
    std::ranges::sort(programs, [](auto const& a, auto const& b) { return std::tie(a.key, a.value) < std::tie(b.key, b.value); });
    auto list = nlohmann::json::array();
    for (auto const& program : programs)
        list.push_back({ { "key", program.key }, { "value", program.value } });
    return list;
}

// Gives an answer only if the entry is well formed and its programs equal the current ones.
// Anything else reads as not answered, so adding, removing or changing one setting brings the
// question back.
std::optional<bool> remembered(std::string const& repository, std::vector<RepositoryProgram> const& programs)
{
    auto answers = stored_answers();
    auto found = answers.find(repository);
    if (found == answers.end() || !found->is_object())
        return std::nullopt;
    auto allow = found->find("allow");
    auto listed = found->find("programs");
    if (allow == found->end() || !allow->is_boolean() || listed == found->end() || *listed != programs_json(programs))
        return std::nullopt;
    return allow->get<bool>();
}

// The repository's git folder shared by all its work trees, absolute.
std::string repository_of(std::filesystem::path const& folder)
{
    auto shown = git_stdout(PullGit { folder, {} }, { "rev-parse", "--path-format=absolute", "--git-common-dir" });
    if (!shown)
        return {};
    // Resolving links and dots lets different paths to one repository share one key. If that
    // fails, git's own path serves as the key; if git gave no path, the result is empty.
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(*shown, error);
    return text::lossy_utf8(error ? *shown : canonical.string());
}

ProgramsQuestion question_for(std::filesystem::path const& folder)
{
    ProgramsQuestion question;
    question.programs = repository_programs(read_git_config(folder));
    // Without programs there is nothing to ask, so the repository is not looked up and its field
    // stays empty along with the sentences.
    if (question.programs.empty())
        return question;
    question.repository = repository_of(folder);
    question.answer = remembered(question.repository, question.programs);
    auto const phrase = programs_phrase(question.programs);
    question.question = "This site's repository has git settings of its own that run programs: " + phrase
        + ". Velk lets git run them when it publishes or pulls only if you allow it, and remembers your answer "
          "for this repository.";
    question.refusal = "This repository's own git settings run programs (" + phrase
        + "), and you chose not to let Velk run them. Remove those settings (`git config --local --list` shows "
          "them), then try again.";
    return question;
}

}

void to_json(nlohmann::json& json, ProgramsQuestion const& question)
{
    auto programs = nlohmann::json::array();
    for (auto const& program : question.programs)
        programs.push_back({ { "key", program.key }, { "value", program.value } });
    json = nlohmann::json::object();
    json["repository"] = question.repository;
    json["programs"] = std::move(programs);
    // An open question is written as null, which keeps it distinct from a refusal, written as
    // false.
    json["answer"] = question.answer ? nlohmann::json(*question.answer) : nlohmann::json(nullptr);
    json["question"] = question.question;
    json["refusal"] = question.refusal;
}

std::string programs_phrase(std::vector<RepositoryProgram> const& programs)
{
    // Lists the first five in the order given and counts the rest: seven programs end in "; and 2
    // more". The count is computed only when there are more than five, so it cannot wrap.
    constexpr std::size_t shown = 5;
    std::string phrase;
    for (std::size_t i = 0; i < programs.size() && i < shown; ++i) {
        if (i > 0)
            phrase += "; ";
        phrase += program_phrase(programs[i]);
    }
    if (programs.size() > shown)
        phrase += fmt::format("; and {} more", programs.size() - shown);
    return phrase;
}

std::expected<ProgramsQuestion, std::string> git_repo_programs(std::string const& root)
{
    auto folder = VELK_TRY(vault::resolve_in_project(root));
    return question_for(folder);
}

std::expected<ProgramsQuestion, std::string> git_answer_programs(std::string const& root,
    std::optional<bool> allow)
{
    auto folder = VELK_TRY(vault::resolve_in_project(root));
    // The configuration is read again here, so the answer is stored for the programs named at this
    // moment, not for a list the caller may have seen earlier.
    auto question = question_for(folder);
    if (question.programs.empty())
        return question;
    // An empty key would be shared by every folder whose repository could not be found, so nothing
    // is stored under it.
    if (question.repository.empty())
        return std::unexpected("not a git repository");
    // The whole table is loaded, changed in one entry and written back, so the answers for other
    // repositories are kept.
    auto answers = stored_answers();
    if (allow)
        answers[question.repository] = { { "allow", *allow }, { "programs", programs_json(question.programs) } };
    else
        answers.erase(question.repository);
    VELK_TRY_VOID(shell::prefs_set({ { prefs_key, std::move(answers) } }));
    // Set only after the preferences were written; a failed write returns its error instead.
    question.answer = allow;
    return question;
}

std::expected<RepositoryPrograms, std::string> programs_for_publishing(std::filesystem::path const& folder,
    std::string_view nothing_done)
{
    auto question = question_for(folder);
    // The answer has three states, and an empty optional equals neither true nor false. An
    // unanswered question therefore passes both tests and reaches the last return, which points to
    // the Publish dialog.
    if (question.programs.empty() || question.answer == true)
        return RepositoryPrograms::Allowed;
    if (question.answer == false)
        return std::unexpected(fmt::format("{} {}", nothing_done, question.refusal));
    return std::unexpected(fmt::format("{} This repository's own git settings run programs ({}), and Velk lets git run "
                                       "them only once you allow it in the Publish dialog.",
        nothing_done, programs_phrase(question.programs)));
}

}
