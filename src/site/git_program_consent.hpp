#pragma once

#include "site/git_repository_config.hpp"
#include "site/git_runner.hpp"

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one question Velk asks before git runs the programs a repository's own configuration names: asked
// before the first publish or pull, answered once per repository and kept in the preferences
// ("gitRepositoryPrograms", by the repository's git folder). An answer covers exactly the programs it was
// given for: a configuration that names other programs is asked about again.
namespace velk::site {

struct ProgramsQuestion {
    // The repository's git folder, absolute; empty when the folder is not in a repository.
    std::string repository;
    // What the repository's own configuration names; nothing to ask about when empty.
    std::vector<RepositoryProgram> programs;
    // The answer remembered for exactly these programs, if any.
    std::optional<bool> answer;
    // The question naming each setting and its command; empty when there are no programs.
    std::string question;
    // Why nothing ran once the answer is no, and what to do; empty when there are no programs.
    std::string refusal;
};

// JSON keys: "repository", "programs" ([{"key", "value"}]), "answer" (true, false or null), "question",
// "refusal".
void to_json(nlohmann::json&, ProgramsQuestion const&);

// Command `git_repo_programs`: what the site's repository would have git run, and the answer so far.
std::expected<ProgramsQuestion, std::string> git_repo_programs(std::string const& root);

// Command `git_answer_programs`: remembers `allow` for the programs the repository names now, or
// forgets the answer when `allow` is empty. Answers the question as it now stands.
std::expected<ProgramsQuestion, std::string> git_answer_programs(std::string const& root,
    std::optional<bool> allow);

// What a publish or pull in `folder` may let git run: the repository's programs when it names none or the
// user allowed these; otherwise the sentence to fail with, opening with `nothing_done` ("Nothing was
// published.").
std::expected<RepositoryPrograms, std::string> programs_for_publishing(std::filesystem::path const& folder,
    std::string_view nothing_done);

// "`core.hooksPath` runs the hooks in `hooks`; `filter.mark.clean` runs `touch RAN; cat`": every program, at
// most five, then how many more.
std::string programs_phrase(std::vector<RepositoryProgram> const& programs);

}
