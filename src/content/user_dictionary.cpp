/*
 * Keeps a word list in one text file that is read afresh on each call; no copy stays in memory
 * between calls. A change takes the lock, loads the words, edits the list in memory and writes the
 * whole file back, in that order. Reading takes no lock, because the file is replaced by a rename
 * and a reader finds either the old list or the new one.
 */
#include "content/user_dictionary.hpp"

#include "files/app_data.hpp"
#include "lib/try.hpp"
#include "files/file_bytes.hpp"
#include "text/utf8_text.hpp"
#include "files/error_text.hpp"

#include <algorithm>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace velk::content {

namespace {

constexpr std::string_view file_name = "velk-user-dictionary.txt";
// The lock needs its own file: each write puts a new file at the dictionary's name, so an flock on
// the dictionary would stay with the replaced one.
constexpr std::string_view lock_name = "velk-user-dictionary.txt.lock";

// A dictionary file is a list of words; anything this large is not one.
constexpr std::size_t max_file_bytes = 64 * 1024 * 1024;

std::vector<std::string> parse_words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // With no newline left, `find` gives npos and the minimum turns it into the text's size.
        // For "cat\n dog" (8 bytes) `end` is 3, then 8; `start` becomes 9 and the loop stops.
        auto const end = std::min(text.find('\n', start), text.size());
        auto const word = text::trim_unicode_space(text.substr(start, end - start));
        if (!word.empty() && !word.starts_with('#'))
            words.emplace_back(word);
        start = end + 1;
    }
    return words;
}

// The words, nothing for a missing file, or why an existing file could not be read.
std::expected<std::vector<std::string>, std::string> load_words()
{
    auto const path = VELK_TRY(files::app_data_path(file_name));
    auto bytes = files::read_file_bytes(path, max_file_bytes);
    if (!bytes) {
        // Only a missing file counts as an empty list. Any other failure must stay an error, or
        // the next add would replace the user's words with a single one.
        if (bytes.error() == std::errc::no_such_file_or_directory)
            return std::vector<std::string> {};
        return std::unexpected(fmt::format("Velk could not read your dictionary {}: {}. It was left as it is.", file_name,
            files::system_error_text(bytes.error())));
    }
    if (!text::is_valid_utf8(*bytes))
        return std::unexpected(fmt::format("Velk could not read your dictionary {}: it is not UTF-8 text. It was left as it is.", file_name));
    return parse_words(*bytes);
}

std::expected<void, std::string> store_words(std::vector<std::string> const& words)
{
    std::string text;
    for (auto const& word : words)
        text.append(word).push_back('\n');
    auto const path = VELK_TRY(files::app_data_path(file_name));
    auto written = files::write_state_file(path, text);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    return {};
}

// Serialises read-change-write of the file between threads, and with an flock on a file beside it between
// Velk's windows, so no add or removal loses another's word.
class DictionaryLock {
public:
    DictionaryLock()
        : m_guard(s_threads)
    {
        if (auto path = files::app_data_path(lock_name)) {
            m_fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (m_fd >= 0)
                while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~DictionaryLock()
    {
        // Closing the descriptor drops the flock. This body runs before `m_guard` is destroyed, so
        // the next thread gets the mutex with the flock already released.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DictionaryLock(DictionaryLock const&) = delete;
    DictionaryLock& operator=(DictionaryLock const&) = delete;

private:
    static inline std::mutex s_threads;
    std::lock_guard<std::mutex> m_guard;
    int m_fd { -1 };
};

}

std::vector<std::string> read_user_words()
{
    auto words = load_words();
    return words ? std::move(*words) : std::vector<std::string> {};
}

std::expected<void, std::string> add_user_word(std::string const& word)
{
    DictionaryLock lock;
    auto words = VELK_TRY(load_words());
    // A known word returns before the write, so comments and blank lines survive. A new `word`
    // must hold no newline, outer white space or leading "#", or `parse_words` would not give it
    // back unchanged.
    if (std::ranges::find(words, word) != words.end())
        return {};
    words.push_back(word);
    return store_words(words);
}

std::expected<void, std::string> remove_user_word(std::string const& word)
{
    DictionaryLock lock;
    auto words = VELK_TRY(load_words());
    // Takes out duplicates too. The list is stored even when nothing matched, so a missing file is
    // then created empty.
    std::erase(words, word);
    return store_words(words);
}

}
