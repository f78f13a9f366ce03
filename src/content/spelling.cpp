/*
 * Checks, suggests, adds and removes words through one Hunspell instance shared by the whole
 * process behind a mutex. The checker is built lazily: checking, suggesting and adding first call
 * ensure_dictionary, which locks, builds if needed and unlocks, and then lock again for their own
 * work. Added words go both to the live checker and to the user dictionary, while removal changes
 * the dictionary and drops the checker, so the next build reads the words that are left.
 */
#include "content/spelling.hpp"

#include "content/embedded_resources.hpp"
#include "content/user_dictionary.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"

#include <fmt/format.h>
#include <hunspell.hxx>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace velk::content {

namespace {

constexpr std::size_t max_suggestions = 6;

// Hunspell reads its files by name: hand it the carried bytes as an anonymous in-memory file.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes)
    {
        m_fd = ::memfd_create("velk-dictionary", MFD_CLOEXEC);
        if (m_fd < 0)
            return;
        std::size_t done = 0;
        // write may take fewer bytes than asked, so the loop goes on from done. An interrupted
        // call is retried; any other failure, or a write of zero bytes, closes the file and leaves
        // m_fd at -1, which path() reports as no path.
        while (done < bytes.size()) {
            auto const wrote = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) {
                if (wrote < 0 && errno == EINTR)
                    continue;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MemoryFile(MemoryFile const&) = delete;
    MemoryFile& operator=(MemoryFile const&) = delete;

    // The path names this process's open descriptor, so it works only while this object lives.
    std::optional<std::string> path() const
    {
        return m_fd < 0 ? std::nullopt : std::optional(fmt::format("/proc/self/fd/{}", m_fd));
    }

private:
    int m_fd { -1 };
};

struct SpellCell {
    std::mutex lock;
    std::unique_ptr<Hunspell> checker;
};

SpellCell& spell_cell()
{
    static SpellCell cell;
    return cell;
}

std::expected<std::unique_ptr<Hunspell>, std::string> build_checker()
{
    // Both files must outlive the Hunspell constructor below, which reads them by path.
    MemoryFile const affix(en_us_affix_file());
    MemoryFile const words(en_us_word_list());
    auto const affix_path = affix.path();
    auto const words_path = words.path();
    if (!affix_path || !words_path)
        return std::unexpected(fmt::format("could not load the dictionary: {}", std::strerror(errno)));
    auto checker = std::make_unique<Hunspell>(affix_path->c_str(), words_path->c_str());
    // Hunspell reports no parse failure of its own; a dictionary that knows no common word did not load.
    if (!checker->spell(std::string("the")))
        return std::unexpected("could not load the dictionary: the word list did not parse");
    std::string_view vocabulary = supplementary_words();
    while (!vocabulary.empty()) {
        // A last line without a newline gives npos, which min turns into the rest of the text.
        auto const end = std::min(vocabulary.find('\n'), vocabulary.size());
        auto const word = text::trim_unicode_space(vocabulary.substr(0, end));
        if (!word.empty() && !word.starts_with('#'))
            checker->add(std::string(word));
        // Skips the newline too; after an unterminated last line end + 1 is past the end, so it is
        // capped to empty the view.
        vocabulary.remove_prefix(std::min(end + 1, vocabulary.size()));
    }
    for (auto const& word : read_user_words())
        checker->add(word);
    return checker;
}

// On failure the cell stays empty, so a later call tries the build again.
std::expected<void, std::string> ensure_dictionary()
{
    auto& cell = spell_cell();
    std::lock_guard lock(cell.lock);
    if (!cell.checker)
        cell.checker = VELK_TRY(build_checker());
    return {};
}

bool is_single_word(std::string_view word)
{
    if (word.empty())
        return false;
    bool single = true;
    text::for_each_code_point(word, [&](char32_t c, std::string_view) {
        if (text::is_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F))
            single = false;
    });
    return single;
}

}

std::expected<std::vector<std::size_t>, std::string> spell_check(std::vector<std::string> const& words)
{
    VELK_TRY_VOID(ensure_dictionary());
    auto& cell = spell_cell();
    std::lock_guard lock(cell.lock);
    // The lock was free after ensure_dictionary returned, so a removal on another thread may have
    // dropped the checker.
    if (!cell.checker)
        return std::unexpected("dictionary unavailable");
    std::vector<std::size_t> rejected;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!cell.checker->spell(words[i]))
            rejected.push_back(i);
    return rejected;
}

std::expected<std::vector<std::string>, std::string> spell_suggest(std::string const& word)
{
    VELK_TRY_VOID(ensure_dictionary());
    auto& cell = spell_cell();
    std::lock_guard lock(cell.lock);
    if (!cell.checker)
        return std::unexpected("dictionary unavailable");
    auto suggestions = cell.checker->suggest(word);
    if (suggestions.size() > max_suggestions)
        suggestions.resize(max_suggestions);
    return suggestions;
}

std::expected<void, std::string> spell_add(std::string const& word)
{
    auto const trimmed = std::string(text::trim_unicode_space(word));
    if (!is_single_word(trimmed))
        return std::unexpected("not a single word");
    if (trimmed.starts_with('#'))
        return std::unexpected("a word starting with # cannot be added to the dictionary");
    VELK_TRY_VOID(ensure_dictionary());
    {
        auto& cell = spell_cell();
        std::lock_guard lock(cell.lock);
        if (cell.checker)
            cell.checker->add(trimmed);
    }
    return add_user_word(trimmed);
}

std::vector<std::string> spell_user_words() { return read_user_words(); }

std::expected<void, std::string> spell_remove(std::string const& word)
{
    // The dictionary changes first: a checker dropped earlier could be rebuilt with the word still
    // in it. If that fails, the checker stays. A word that the carried dictionary also holds is
    // accepted again after the rebuild.
    VELK_TRY_VOID(remove_user_word(std::string(text::trim_unicode_space(word))));
    auto& cell = spell_cell();
    std::lock_guard lock(cell.lock);
    cell.checker.reset();
    return {};
}

}
