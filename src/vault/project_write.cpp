#include "vault/project_write.hpp"

#include "vault/path_key.hpp"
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

// Where a write of `target` may go. Nothing when no project is open (any folder); else the open project's
// root that holds the target's canonical form (existing links followed, missing folders allowed): the
// vault root, else the Astro root around it. The writer then reaches the folder from that root by
// descriptors, so the check made here cannot be undone by a folder swapped for a link afterwards.
struct Destination {
    std::optional<fs::path> root;
};

std::expected<Destination, std::error_code> destination_of(fs::path const& target)
{
    auto scope = current_scope();
    if (!scope)
        return Destination {};
    // A path that cannot be resolved (a name too long) fails with its own error, not as being outside.
    std::error_code error;
    auto canonical = fs::weakly_canonical(fs::absolute(target, error), error);
    if (error)
        return std::unexpected(error);
    auto key = path_key(canonical);
    if (is_within(key, path_key(scope->vault_root)))
        return Destination { scope->vault_root };
    if (scope->astro_root && is_within(key, path_key(*scope->astro_root)))
        return Destination { *scope->astro_root };
    return std::unexpected(make_error_code(WriteError::OutsideProject));
}

// The writer's "would leave the root" is the project's "outside".
std::error_code project_error(std::error_code error)
{
    if (error == std::errc::cross_device_link)
        return make_error_code(WriteError::OutsideProject);
    return error;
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
    auto destination = destination_of(target);
    if (!destination)
        return std::unexpected(destination.error());
    auto written = files::write_file_atomically(
        target, bytes, { .new_mode = new_mode, .observer = &self_write_marker(), .beneath = destination->root });
    if (!written)
        return std::unexpected(project_error(written.error()));
    return written;
}

std::expected<files::DiskStamp, std::error_code> write_project_file_checked(
    fs::path const& target, std::string_view bytes, files::Expectation const& expected)
{
    auto destination = destination_of(target);
    if (!destination)
        return std::unexpected(destination.error());
    auto written = files::write_file_checked(
        target, bytes, expected, { .observer = &self_write_marker(), .beneath = destination->root });
    if (!written)
        return std::unexpected(project_error(written.error()));
    return written;
}

std::expected<void, std::error_code> create_project_file(fs::path const& target, std::string_view bytes)
{
    auto destination = destination_of(target);
    if (!destination)
        return std::unexpected(destination.error());
    auto created = files::create_file_exclusively(target, bytes, destination->root);
    if (!created)
        return std::unexpected(project_error(created.error()));
    return {};
}

}
