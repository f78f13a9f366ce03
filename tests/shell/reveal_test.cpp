/*
 * Runs reveal_in_explorer against a real dbus-daemon started for each test, so the calls that
 * leave the process can be read back and compared. Each test starts a PrivateBus first, because
 * that redirects the session bus address, and then adds either a FakeFileManager answering on that
 * bus or a FolderProgram standing in for the desktop's folder handler. The fixture opens a
 * temporary project as the vault scope and skips the test when dbus-daemon is missing. Locals are
 * destroyed in reverse order, so the fake leaves the bus before the bus is stopped.
 */
#include "platform/spawn.hpp"
#include "shell/os_commands.hpp"
#include "vault/scope.hpp"
#include "vault/scope_support.hpp"

#include <csignal>
#include <cstdio>
#include <fmt/format.h>
#include <future>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <mutex>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace velk::shell;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// A message bus of the test's own, with no service files, so nothing real can be started by a call.
// DBUS_SESSION_BUS_ADDRESS points at it while it lives.
class PrivateBus {
public:
    PrivateBus()
    {
        // The daemon picks a socket name of its own inside the temporary folder, so the address is
        // known only from what it prints. The policy has to allow owning names, or the fake file
        // manager's RequestName would be refused.
        write_text(m_folder / "bus.conf", fmt::format(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)", m_folder.path().string()));
        // With --fork the started process exits once the daemon is in the background, so pclose
        // returns instead of waiting for the bus to end. Both print options write to descriptor 1,
        // which is the pipe read here.
        auto command = fmt::format("dbus-daemon --config-file='{}' --fork --print-address=1 --print-pid=1",
            (m_folder / "bus.conf").string());
        if (auto* output = ::popen(command.c_str(), "r")) {
            char line[512];
            // The address is read from the first line and the pid from the second. If the daemon
            // failed to start, both reads fail, the members keep their defaults and running() is
            // false.
            if (std::fgets(line, sizeof line, output))
                m_address = std::string(line, std::strcspn(line, "\n"));
            if (std::fgets(line, sizeof line, output))
                m_pid = std::atoi(line);
            ::pclose(output);
        }
        // Saved even when the daemon did not start, because the destructor restores the variable
        // in either case.
        if (auto const* old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_old_address = old;
        if (running())
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }
    ~PrivateBus()
    {
        // The guard matters: kill with pid 0 would signal the test's own process group.
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
        m_old_address ? ::setenv("DBUS_SESSION_BUS_ADDRESS", m_old_address->c_str(), 1)
                      : ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool running() const { return m_pid > 0 && !m_address.empty(); }
    std::string const& address() const { return m_address; }

private:
    TempFolder m_folder;
    std::string m_address;
    pid_t m_pid { 0 };
    // Empty when the variable was not set before, so that the destructor unsets it rather than
    // leaving an empty value behind.
    std::optional<std::string> m_old_address;
};

// A file manager on the bus that records the calls it gets, served from a thread of its own.
class FakeFileManager {
public:
    // One call as it arrived. The defaulted comparison lets a test check the whole list, order
    // included, in one expectation.
    struct Received {
        std::string method;
        std::vector<std::string> uris;
        bool operator==(Received const&) const = default;
    };

    // Returns only after the serving thread has reported whether it owns the bus name, so a call
    // made afterwards cannot arrive too early. The promise lives in this frame and is captured by
    // reference, so the thread must not touch it after setting it; the address is copied into the
    // thread.
    explicit FakeFileManager(std::string const& address)
        : m_context(g_main_context_new())
        , m_loop(g_main_loop_new(m_context, FALSE))
    {
        std::promise<bool> ready;
        auto serving = ready.get_future();
        m_thread = std::thread([this, address, &ready] { serve(address, ready); });
        m_ready = serving.get();
    }
    ~FakeFileManager()
    {
        // The loop and its context are used by the serving thread, so they are released only after
        // the join. If serving never got as far as the loop, the thread has nothing to wait for
        // and the join returns soon.
        g_main_loop_quit(m_loop);
        g_main_context_wakeup(m_context);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    bool ready() const { return m_ready; }
    std::vector<Received> received()
    {
        // The serving thread appends to the list, so the copy is made under the lock and the
        // caller then reads it without one.
        std::scoped_lock lock(m_mutex);
        return m_received;
    }

private:
    // GDBus checks incoming arguments against these signatures before on_call runs, so the "(ass)"
    // shape that on_call unpacks is already certain there.
    static constexpr char const* interface_xml = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItems"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
  </interface>
</node>)";

    static void on_call(GDBusConnection*, char const*, char const*, char const*, char const* method,
        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        // The format's "^a&s" allocates only the array and borrows the strings from parameters. So
        // g_autofree frees the array alone, and the strings are copied into the record before
        // parameters can go away.
        g_autofree char const** uris = nullptr;
        char const* startup_id = nullptr;
        g_variant_get(parameters, "(^a&s&s)", &uris, &startup_id);
        Received call { method, {} };
        for (auto** uri = uris; uri && *uri; ++uri)
            call.uris.emplace_back(*uri);
        {
            // The call is recorded before the reply is sent, so a caller that waited for the reply
            // finds it in received(). The inner scope drops the lock before replying.
            auto* manager = static_cast<FakeFileManager*>(self);
            std::scoped_lock lock(manager->m_mutex);
            manager->m_received.push_back(std::move(call));
        }
        // A null value stands for an empty result, which fits because none of the three methods
        // declares an out argument.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void serve(std::string const& address, std::promise<bool>& ready)
    {
        // GDBus delivers method calls to the context that is the thread's default when the object
        // is registered. Without this push they would go to the global default context, which
        // nothing here runs.
        g_main_context_push_thread_default(m_context);
        g_autoptr(GError) error = nullptr;
        // The second flag makes GDBus introduce itself to the daemon with Hello, which a bus
        // demands before it accepts other messages.
        auto flags = static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        g_autoptr(GDBusConnection) connection
            = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(interface_xml, &error);
        static GDBusInterfaceVTable const vtable { on_call, nullptr, nullptr, {} };
        // The object is registered before the name is requested, so nobody can find the name on
        // the bus with no object behind it. Zero means failure, and the later steps test for it.
        guint registration = connection && node
            ? g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1", node->interfaces[0],
                  &vtable, this, nullptr, &error)
            : 0;
        g_autoptr(GVariant) owned = registration
            ? g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u),
                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
            : nullptr;
        // This releases the waiting constructor. On failure it passes false, the loop is not
        // entered and control falls through to the cleanup below.
        ready.set_value(owned != nullptr);
        if (owned)
            g_main_loop_run(m_loop);
        if (registration)
            g_dbus_connection_unregister_object(connection, registration);
        if (connection)
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_main_context_pop_thread_default(m_context);
    }

    GMainContext* m_context;
    GMainLoop* m_loop;
    std::thread m_thread;
    bool m_ready { false };
    std::mutex m_mutex;
    std::vector<Received> m_received;
};

class Reveal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so
        // clear_scope is then called with no scope set by this test.
        if (!velk::platform::find_program("dbus-daemon", std::getenv("PATH") ? std::getenv("PATH") : ""))
            GTEST_SKIP() << "dbus-daemon is not installed";
        write_text(vault / "Note One.md", "# Note\n");
        fs::create_directories(vault / "drafts");
        velk::vault::set_scope({ vault, std::nullopt });
    }
    void TearDown() override { velk::vault::clear_scope(); }

    // Does no percent-encoding, so a test has to write the encoded part by hand, as in
    // "/Note%20One.md" for "Note One.md".
    static std::string uri_of(fs::path const& path) { return "file://" + path.string(); }

    // Must be declared before vault, whose initializer uses it.
    TempFolder temp;
    fs::path vault = temp / "site";
};

}

namespace {

// The desktop's program for folders is a script of the test's own that records what it was asked to open.
// Every XDG folder points into the test's temporary folder, so no real program is ever found or started.
class FolderProgram {
public:
    // With installed false the XDG variables still move to folders that hold no desktop entries,
    // which gives a desktop without a folder program.
    explicit FolderProgram(bool installed)
    {
        // Each old value is saved before it is overwritten, and an unset variable is kept as
        // nullopt. The new folder is named after its variable, which is why the files below are
        // written under "XDG_DATA_HOME" and "XDG_CONFIG_HOME".
        for (auto const* name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" }) {
            if (auto const* old = std::getenv(name))
                m_saved.emplace_back(name, old);
            else
                m_saved.emplace_back(name, std::nullopt);
            ::setenv(name, (m_folder / name).c_str(), 1);
        }
        if (!installed)
            return;
        // The script appends, so two launches leave two lines in the order in which they ran.
        write_text(m_folder / "open-folder.sh", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\n", opened_file().string()));
        fs::permissions(m_folder / "open-folder.sh", fs::perms::owner_all);
        // %f hands the program a plain local path instead of a URI, so the tests compare against
        // paths. MimeType declares that the entry can open folders.
        write_text(m_folder / "XDG_DATA_HOME/applications/velk-test-folders.desktop",
            fmt::format("[Desktop Entry]\nType=Application\nName=Folders\nExec={} %f\nMimeType=inode/directory;\n",
                (m_folder / "open-folder.sh").string()));
        // Makes the entry the default for folders, not just one candidate.
        write_text(m_folder / "XDG_CONFIG_HOME/mimeapps.list", "[Default Applications]\ninode/directory=velk-test-folders.desktop\n");
    }
    ~FolderProgram()
    {
        for (auto const& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // What the program was asked to open, waiting a bounded number of rounds for it to run.
    std::string opened() const
    {
        // Waits up to 100 rounds of 50 ms, about five seconds, for the file to appear.
        for (int round = 0; round < 100 && !fs::exists(opened_file()); ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The shell creates the file for the redirection before printf writes to it, so a file
        // that has just appeared may still be empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return velk::test::read_text(opened_file());
    }

private:
    fs::path opened_file() const { return m_folder / "opened.txt"; }

    TempFolder m_folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}

TEST_F(Reveal, AFileIsSelectedAndAFolderOpenedByTheFileManager)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    FakeFileManager manager(bus.address());
    ASSERT_TRUE(manager.ready());

    ASSERT_TRUE(reveal_in_explorer(vault / "Note One.md"));
    ASSERT_TRUE(reveal_in_explorer(vault / "drafts/"));
    // The path climbs out of the project: "site/../site/../" ends at temp, the parent of the
    // vault. Since the list below holds exactly two calls, the refusal must also come without a
    // call to the file manager.
    EXPECT_EQ(reveal_in_explorer(temp / "site/../site/../"),
        std::unexpected(std::string("That location is outside the open project.")));
    using Received = FakeFileManager::Received;
    // A file goes out as ShowItems with its space encoded, a folder as ShowFolders with the
    // trailing slash of "drafts/" removed.
    EXPECT_EQ(manager.received(), (std::vector<Received> {
        { "ShowItems", { uri_of(vault) + "/Note%20One.md" } },
        { "ShowFolders", { uri_of(vault) + "/drafts" } },
    }));
}

TEST_F(Reveal, NoFileManagerOnTheBusIsASentence)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    // Takes the fallback away too. Otherwise a folder program installed on the machine could open
    // the folder and turn the expected error into a success.
    FolderProgram none(false);
    auto shown = reveal_in_explorer(vault / "Note One.md");
    ASSERT_FALSE(shown);
    // Only the start of the sentence and the bus name are checked, because the text in the
    // brackets carries details of the underlying failure.
    EXPECT_TRUE(shown.error().starts_with("Velk could not reach your file manager (")) << shown.error();
    EXPECT_NE(shown.error().find("org.freedesktop.FileManager1"), std::string::npos) << shown.error();
}

TEST_F(Reveal, WithoutAFileManagerTheFolderOpensWithTheDesktopsFolderProgram)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    FolderProgram program(true);
    // A file's folder is opened, never the file.
    ASSERT_TRUE(reveal_in_explorer(vault / "Note One.md"));
    EXPECT_EQ(program.opened(), vault.string() + "\n");
    ASSERT_TRUE(reveal_in_explorer(vault / "drafts"));
    // The file exists since the first launch, so opened() no longer waits for it to appear. This
    // loop polls until the content differs from the first line alone, or the rounds run out.
    for (int round = 0; round < 100 && program.opened() == vault.string() + "\n"; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(program.opened(), vault.string() + "\n" + (vault / "drafts").string() + "\n");
}
