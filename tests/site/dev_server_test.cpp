/*
 * Tests the dev server code from its text handling up to whole processes. The DevServerOutput
 * tests feed scripts, lines and pipes straight to the parsing and logging functions, with no
 * server running. The DevServer tests start small shell scripts through a DevSite and poll its
 * status until the state they wait for appears. Start, status and stop work on one shared server
 * slot, log and DEV_PGID, so several tests check that these agree after each step.
 */
#include "dev_site.hpp"
#include "site/dev_server.hpp"
#include "site/output_text.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace velk;
using namespace velk::site;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using velk::test::DevSite;
using velk::test::group_ends;

// "dev" wins whatever it runs. Failing that, a script that runs astro dev is chosen, "start" ahead
// of the others: it beats "serve", which sorts before it. Between "z.dev" and "b_dev" the parsed
// object's sorted keys put "b_dev" first. Names with a space or a non-ASCII letter are passed
// over, as is a value that is not a string, and "dev" is the answer when nothing fits.
TEST(DevServerOutput, TheDevScriptIsDevElseAScriptThatRunsAstroDev)
{
    struct Case {
        char const* scripts;
        char const* expected;
    };
    for (auto const& [scripts, expected] : std::initializer_list<Case> {
             { R"({"dev":"vite","start":"astro dev"})", "dev" },
             { R"({"start":"astro dev --host 0.0.0.0","serve":"astro dev"})", "start" },
             { R"({"start":"node server.js","a:b":"astro dev"})", "a:b" },
             { R"({"start":"node server.js","my script":"astro dev","caf\u00e9":"astro dev"})", "dev" },
             { R"({"build":"astro build","z.dev":"astro dev --open","b_dev":"astro dev"})", "b_dev" },
             { R"({"start":"node server.js"})", "dev" },
             { R"({"start":["astro dev"]})", "dev" },
             { R"({})", "dev" },
         })
        EXPECT_EQ(dev_script(nlohmann::json::parse(scripts)), expected) << scripts;
}

// Only loopback hosts count. 99999 does not fit a port, so the search goes on to the next address
// in the line and finds 4000. Leading zeros are harmless, as 04321 gives 4321, while an address
// without digits gives no port.
TEST(DevServerOutput, TheAnnouncedPort)
{
    struct Case {
        std::string_view line;
        std::optional<std::uint16_t> port;
    };
    for (auto const& [line, port] : std::initializer_list<Case> {
             { "  Local    http://localhost:4322/", 4322 },
             { "Local http://[::1]:5000/", 5000 },
             { "Local http://127.0.0.1:04321", 4321 },
             { "Local http://localhost:99999/ and http://127.0.0.1:4000/", 4000 },
             { "Local http://localhost:/", std::nullopt },
             { "Local http://example.com:80/", std::nullopt },
         })
        EXPECT_EQ(announced_port(line), port) << line;
}

TEST(DevServerOutput, LinesOfTheCurrentGenerationAreKeptBoundedAndTheFirstPortStays)
{
    DevLog log;
    // Lines carry the generation of the server that printed them, so a late line from a stopped
    // server, here generation 1, changes neither the lines nor the time of last output.
    log.generation = 2;
    auto now = Clock::now();
    push_line(log, 1, "an old server's line", now);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(log.last_output);

    push_line(log, 2, "Network http://localhost:9000/", now);
    EXPECT_FALSE(log.port_found) << "only a line with Local announces the port";
    // A colour code between the address and the digits hides the port.
    push_line(log, 2, "Local http://localhost:\x1b[1m4400\x1b[22m/", now);
    EXPECT_FALSE(log.port_found);
    // Colour codes around the address are harmless: they are stripped from the stored line, and
    // the port digits follow the colon directly.
    push_line(log, 2, "\x1b[2m\xe2\x94\x83\x1b[22m Local    \x1b[36mhttp://localhost:4321/\x1b[39m", now);
    EXPECT_TRUE(log.port_found);
    EXPECT_EQ(log.port, 4321);
    push_line(log, 2, "Local http://localhost:4322/", now);
    EXPECT_EQ(log.port, 4321) << "later announcements are ignored";
    // Index 2 because the two lines that gave no port were stored as well.
    EXPECT_EQ(log.lines[2], "\xe2\x94\x83 Local    http://localhost:4321/");

    auto later = now + 1s;
    push_line(log, 2, "  \x1b[0m ", later);
    EXPECT_EQ(log.last_output, later) << "a blank line still counts as output";
    // The four are the Network line and three Local ones; the blank line moved last_output but was
    // not stored.
    EXPECT_EQ(log.lines.size(), 4u);

    for (int i = 0; i < 80; ++i)
        push_line(log, 2, "line " + std::to_string(i), now);
    ASSERT_EQ(log.lines.size(), 80u);
    EXPECT_EQ(log.lines.front(), "line 0");
    EXPECT_EQ(log.lines.back(), "line 79");
}

// Runs the readers on real pipes. They get the read ends, while the test keeps the write ends and
// closes them to signal the end of output.
TEST(DevServerOutput, ReadersSplitLinesAndCountThemselvesOut)
{
    auto log = std::make_shared<DevLog>();
    log->generation = 1;
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    read_dev_output(out[0], err[0], log, 1);
    // A progress bar redraws its line with "\r"; a line that never ends is kept to its first and last 4 KiB.
    std::string const endless = "start" + std::string(1 << 20, '.') + "end";
    // The byte 0xff is not valid UTF-8 and comes back as the replacement character U+FFFD.
    std::string const text = "one\r\ntwo\r50%\r100%\n\xff bad\n" + endless + "\nlast without end";
    ASSERT_EQ(::write(err[1], "on stderr\n", 10), 10);
    std::string_view left = text;
    // The text is over 1 MiB, more than a pipe normally holds, so a write may block until the
    // readers drain it or take only part. That is why the readers start first and the rest is
    // written in a loop.
    while (!left.empty()) {
        auto wrote = ::write(out[1], left.data(), left.size());
        ASSERT_GT(wrote, 0);
        left.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(out[1]);
    ::close(err[1]);
    // Waits up to 5 seconds (500 times 10 ms) for both readers to finish. The count is read under
    // the log's mutex because the readers change it from their side.
    for (int i = 0; i < 500; ++i) {
        {
            std::scoped_lock lock(log->mutex);
            if (log->open_streams == 0)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    auto lines = dev_server_log(*log);
    // Nothing orders stdout against stderr, so the stderr line may land anywhere and is taken out
    // before the comparison.
    std::erase(lines, "on stderr");
    // The long line has 5 + 1048576 + 3 bytes. What is left of it is 4096 bytes from each end with
    // an ellipsis between them.
    auto const capped = endless.substr(0, 4096) + "\u2026" + endless.substr(endless.size() - 4096);
    EXPECT_EQ(lines,
        std::vector<std::string>({ "one", "two", "50%", "100%", "\xef\xbf\xbd bad", capped, "last without end" }));
}

TEST(DevServerOutput, TheLineCutterEndsLinesAtEitherEndingAndKeepsBothEndsOfALongOne)
{
    struct Case {
        char const* name;
        std::vector<std::string_view> reads;
        std::vector<std::string> lines;
    };
    for (auto const& row : std::initializer_list<Case> {
             { "line feeds", { "a\nb\n" }, { "a", "b" } },
             { "carriage returns, alone or before a line feed", { "one\r\ntwo\rthree\n" }, { "one", "two", "three" } },
             { "a pair split between two reads", { "one\r", "\ntwo\n" }, { "one", "two" } },
             { "empty lines", { "\n\r\r" }, { "", "", "" } },
             { "the last line without an ending", { "a\nrest" }, { "a", "rest" } },
             { "exactly head and tail", { "abcdefg\n" }, { "abcdefg" } },
             { "one byte more", { "abcdefgh\n" }, { "abcd\u2026fgh" } },
             { "in small reads", { "ab", "cd", "ef", "gh", "ij", "k\n" }, { "abcd\u2026ijk" } },
             { "a long read then a short one", { "abcdefghijklmnop", "q\n" }, { "abcd\u2026opq" } },
         }) {
        SCOPED_TRACE(row.name);
        // With 4 bytes of head and 3 of tail, a line of 7 bytes stays whole. "abcdefgh" has 8, so
        // it becomes "abcd", an ellipsis and "fgh", and the result must not depend on how the
        // bytes are split between reads.
        LineCutter cutter(4, 3);
        std::vector<std::string> lines;
        auto const take = [&](std::string_view line) { lines.emplace_back(line); };
        for (auto read : row.reads)
            cutter.feed(read, take);
        // Hands over a last line that had no ending. After input that ends in a line break it adds
        // nothing, as the first row shows.
        cutter.finish(take);
        EXPECT_EQ(lines, row.lines);
    }
}

TEST(DevServer, StartingTwiceReusesTheServerAndAnotherFolderStopsIt)
{
    DevSite site;
    // The exec replaces the shell with sleep, so the script stays alive and silent after its one
    // line.
    auto first = site.fake_site("echo hello from one\nexec sleep 600\n", "one");
    auto second = site.fake_site("echo hello from two\nexec sleep 600\n", "two");
    auto pid = site.start(first);
    ASSERT_TRUE(pid) << pid.error();
    // The server leads its own process group, so its process id is also the group id that DEV_PGID
    // records.
    EXPECT_EQ(DEV_PGID.load(), static_cast<pid_t>(*pid));
    auto seen = site.poll_until([](auto const& s) { return s.last_line == "hello from one"; }, 10s);
    // Output alone does not make a server ready; no port has been announced yet.
    EXPECT_EQ(seen.state, "starting");

    EXPECT_EQ(site.start(first).value(), *pid) << "the running server is reused";
    EXPECT_FALSE(dev_server_log(*site.app.dev_log).empty()) << "and its lines are kept";

    auto other = site.start(second);
    ASSERT_TRUE(other) << other.error();
    EXPECT_NE(*other, *pid);
    EXPECT_TRUE(group_ends(static_cast<pid_t>(*pid))) << "the first server's group is stopped";

    // A failing start for another folder still stops the running server and clears its output.
    EXPECT_EQ(site.start(first, "cargo").error(), "unsupported package manager");
    EXPECT_TRUE(group_ends(static_cast<pid_t>(*other)));
    EXPECT_TRUE(dev_server_log(*site.app.dev_log).empty());
    EXPECT_EQ(site.status().state, "stopped");
    EXPECT_EQ(DEV_PGID.load(), 0);
}

// Each step breaks one more thing, which shows the order of the checks. With the scope cleared
// while node_modules is still missing, the scope error is the one reported, so that check comes
// before the one for dependencies.
TEST(DevServer, StartFailuresComeInOrder)
{
    DevSite site;
    auto folder = site.fake_site("exit 0\n");
    EXPECT_EQ(site.start(site.temp / "missing").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(site.start(folder, "yarnpkg").error(), "unsupported package manager");
    std::filesystem::remove(folder / "node_modules");
    EXPECT_EQ(site.start(folder).error(), "Dependencies missing. Run `npm install` in:\n" + folder.string());
    vault::clear_scope();
    EXPECT_EQ(site.start(folder).error(), "Open a project first.");
}

TEST(DevServer, AServerThatFailsReportsItsExitCodeAndLastLine)
{
    DevSite site;
    auto folder = site.fake_site("echo starting up\necho 'Error: the config could not be loaded' >&2\nexit 1\n");
    ASSERT_TRUE(site.start(folder));
    auto status = site.poll_until([](auto const& s) { return s.state != "starting"; }, 20s);
    EXPECT_EQ(status.state, "exited");
    EXPECT_EQ(status.exit_code, 1);
    auto lines = dev_server_log(*site.app.dev_log);
    // The script wrote this line to stderr, so finding it shows that both streams end up in the
    // same log.
    EXPECT_NE(std::ranges::find(lines, "Error: the config could not be loaded"), lines.end());
    ASSERT_TRUE(status.last_line);
    EXPECT_EQ(*status.last_line, lines.back()) << "npm may add its own lines after the script's";
    EXPECT_EQ(status.port, std::nullopt);
}

TEST(DevServer, AQuietIdleServerStallsAfterTheMeasuredQuietTime)
{
    DevSite site;
    // A poll limit of 20 seconds lies below the unmeasured limit of 30, so a stall seen in time
    // can only come from the measured limit of 2.
    StallRule rule { .measured = 2s, .unmeasured = 30s, .sample_interval = 1s };
    auto folder = site.fake_site("echo waiting\nexec sleep 600\n");
    auto began = Clock::now();
    ASSERT_TRUE(site.start(folder));
    auto status = site.poll_until([](auto const& s) { return s.state != "starting"; }, 20s, rule);
    EXPECT_EQ(status.state, "stalled");
    EXPECT_TRUE(status.measured);
    EXPECT_GE(status.quiet_secs, 2u);
    // Checked against the test's own clock too, started before the server, so a quiet time that
    // was counted too high would show.
    EXPECT_GE(Clock::now() - began, 2s);
    EXPECT_EQ(status.last_line, "waiting");

    // Fixes the JSON form: camelCase keys, and null for values that are absent. The quiet seconds
    // vary from run to run, so they are spliced in from the status itself.
    EXPECT_EQ(nlohmann::json(status), nlohmann::json::parse(R"({"state":"stalled","port":null,"exitCode":null,
        "quietSecs":)" + std::to_string(status.quiet_secs) + R"(,"measured":true,"lastLine":"waiting"})"));
}

TEST(DevServer, ABusyServerThatPrintsNothingKeepsStarting)
{
    DevSite site;
    StallRule rule { .measured = 2s, .unmeasured = 30s, .sample_interval = 1s };
    // The empty loop keeps a processor busy without printing. The rule is the same as in the stall
    // test above, so being busy is what makes the difference.
    auto folder = site.fake_site("echo compiling\nwhile :; do :; done\n");
    ASSERT_TRUE(site.start(folder));
    // Five seconds is well past the measured limit of two, so a server judged by silence alone
    // would have stalled by then.
    auto until = Clock::now() + 5s;
    DevServerStatus status;
    while (Clock::now() < until) {
        status = site.status(rule);
        ASSERT_EQ(status.state, "starting") << status.quiet_secs;
        std::this_thread::sleep_for(200ms);
    }
    // Rules out that the server was spared merely because the 30-second unmeasured limit applied.
    EXPECT_TRUE(status.measured);
}

TEST(DevServer, StopKillsAGroupThatIgnoresSigtermAfterTheGracePeriod)
{
    DevSite site;
    auto folder = site.fake_site("trap '' TERM\necho up\nwhile :; do sleep 0.1; done\n");
    auto pid = site.start(folder);
    ASSERT_TRUE(pid);
    // The script sets its trap before it prints "up". Stopping it sooner could let SIGTERM end the
    // shell at once, and the lower time bound below would fail.
    site.poll_until([](auto const& s) { return s.last_line == "up"; }, 10s);

    auto began = Clock::now();
    stop_dev_server(*site.app.dev_server, *site.app.dev_log);
    auto took = Clock::now() - began;
    // The lower bound shows that the group was given time to end by itself, the upper one that the
    // wait is cut off.
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(group_ends(static_cast<pid_t>(*pid))) << "a process of the group is left";
    EXPECT_EQ(DEV_PGID.load(), 0);

    auto status = site.status();
    EXPECT_EQ(status.state, "stopped");
    // A stopped server reports no last line, although the log still has it.
    EXPECT_EQ(status.last_line, std::nullopt);
    EXPECT_EQ(dev_server_log(*site.app.dev_log).back(), "up") << "the stopped server's lines stay readable";
    // A second stop finds nothing to do.
    stop_dev_server(*site.app.dev_server, *site.app.dev_log);
}

// The answer is false both without a record file and with an empty one, and the file is removed
// even though it names no server.
TEST(DevServer, ReapOrphanAnswersFalse)
{
    velk::test::AppDataHome home;
    EXPECT_FALSE(reap_orphan_dev_server());
    velk::test::write_text(home.folder() / "dev-server.json", "{}");
    EXPECT_FALSE(reap_orphan_dev_server());
    EXPECT_FALSE(std::filesystem::exists(home.folder() / "dev-server.json"));
}
