#include "vault/project_write.hpp"

#include "vault/scope.hpp"
#include "vault/self_write_marks.hpp"
#include "vault/write_errors.hpp"

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

class SelfWriteMarker final : public files::WriteObserver {
public:
    void before_change(fs::path const& path) const override { record_self_write(path, FileState::pending()); }
    void after_change(fs::path const& path) const override { mark_own_write(path); }
};

bool outside_open_project(fs::path const& target)
{
    if (!current_scope())
        return false;
    // Lenient: missing folders are about to be made; the existing part, links included, is resolved.
    std::error_code error;
    auto canonical = fs::weakly_canonical(fs::absolute(target, error), error);
    return error || !is_in_project(canonical);
}

}

files::WriteObserver const& self_write_marker()
{
    static SelfWriteMarker const marker;
    return marker;
}

std::expected<files::WriteOutcome, std::error_code> write_project_file(
    fs::path const& target, std::string_view bytes, mode_t new_mode)
{
    if (outside_open_project(target))
        return std::unexpected(make_error_code(WriteError::OutsideProject));
    return files::write_file_atomically(target, bytes, { .new_mode = new_mode, .observer = &self_write_marker() });
}

}
