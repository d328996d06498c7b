// The program as a self-hoster runs it: the real binary with a data folder, and the configuration sources.
#include "config/config.h"
#include "support/https_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

// Declared so posix_spawn can pass the test's own environment on to the child.
extern char **environ;

namespace tandril::server::test {
namespace {

namespace fs = std::filesystem;

// The server binary as a child process whose standard output the test reads.
class ServerProcess
{
public:
    // Starts the binary with the given arguments and its standard output tied to a pipe. The
    // parent keeps only the read end.
    explicit ServerProcess(const std::vector<std::string> &arguments)
    {
        int out[2];
        // O_CLOEXEC keeps both pipe ends out of the child except the copy that adddup2 puts on
        // STDOUT_FILENO.
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> all = {TANDRIL_SERVER_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        // argv points into the strings of all, so all must outlive the posix_spawn call below.
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, TANDRIL_SERVER_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end is closed so that read sees end of file once the child closes its
        // output or exits.
        close(out[1]);
        m_out = out[0];
        if (rc != 0)
            throw std::runtime_error("cannot start " TANDRIL_SERVER_BINARY);
    }

    ~ServerProcess()
    {
        // m_pid is 0 after waitForExit, so only a child not yet reaped is killed. waitpid then
        // collects it so no zombie is left.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }

    // Everything the process writes to standard output until it closes it (or the first line, if asked).
    std::string read(bool firstLineOnly)
    {
        // Reads one byte at a time so a first-line read stops exactly at the newline. A 30-second
        // poll timeout, end of file or an error ends the loop with whatever has arrived.
        std::string text;
        char c;
        pollfd p{m_out, POLLIN, 0};
        while (poll(&p, 1, 30000) > 0 && ::read(m_out, &c, 1) == 1) {
            text += c;
            if (firstLineOnly && c == '\n')
                break;
        }
        return text;
    }

    int terminateAndWait()
    {
        // The exit code therefore shows how the server handles SIGTERM: 0 for a clean stop.
        kill(m_pid, SIGTERM);
        return waitForExit();
    }

    int waitForExit()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        // Normal exit gives its code. Death by a signal gives 128 plus the signal number, so a
        // SIGKILL (9) gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
};

// mkdtemp replaces the XXXXXX in the local buffer and creates the directory. The path copies the
// name before the buffer goes out of scope.
fs::path freshDir()
{
    char name[] = "/tmp/tandril-cli-XXXXXX";
    return mkdtemp(name);
}

TEST(CommandLine, EmbeddedDefaultStartsFromADataFolderAndStopsOnSigterm)
{
    const fs::path dir = freshDir();
    // Port 0 lets the system pick a free port. The first output line reports the one chosen.
    ServerProcess server({"--data-dir", (dir / "data").string(), "--listen", "127.0.0.1:0"});
    const std::string line = server.read(true);
    const std::string prefix = "tandril-server listening on https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // Cuts the fixed text from the front and the trailing newline from the end, leaving just the
    // base URL.
    const std::string base = line.substr(std::string("tandril-server listening on ").size(),
                                         line.size() - std::string("tandril-server listening on ").size() - 1);
    // The reported address must carry the port actually bound, not the 0 that was asked for.
    EXPECT_NE(base, "https://127.0.0.1:0");

    HttpsClient client(base);
    EXPECT_EQ(client.get("/healthz").status, 200);
    EXPECT_EQ(client.post("/api/v1/auth/register", {{"email", "a@example.com"}, {"password", "12345678"}}).status, 201);

    // Made on first start: database, certificate, and secrets nobody else may read.
    for (const char *file : {"tandril.db", "tls/cert.pem", "tls/key.pem", "secrets.conf"})
        EXPECT_TRUE(fs::exists(dir / "data" / file)) << file;
    // The key and secrets files must carry no group or other permission bits at all.
    for (const char *secret : {"tls/key.pem", "secrets.conf"}) {
        const auto perms = fs::status(dir / "data" / secret).permissions();
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << secret;
    }
    // SIGTERM must end the server with exit code 0.
    EXPECT_EQ(server.terminateAndWait(), 0);

    // A second start keeps the same secrets, so tokens issued before still hold.
    const std::string secretBefore = [&] {
        std::ifstream in(dir / "data" / "secrets.conf");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Same data folder again. The secrets file read before this start must be unchanged after it.
    ServerProcess again({"--data-dir", (dir / "data").string(), "--listen", "127.0.0.1:0"});
    ASSERT_EQ(again.read(true).rfind(prefix, 0), 0u);
    std::ifstream in(dir / "data" / "secrets.conf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), secretBefore);
    EXPECT_EQ(again.terminateAndWait(), 0);
    fs::remove_all(dir);
}

TEST(CommandLine, HelpListsEveryOptionWithItsEnvironmentVariable)
{
    ServerProcess help({"--help"});
    // Reads until end of file, since help writes many lines and then exits.
    const std::string text = help.read(false);
    EXPECT_EQ(help.waitForExit(), 0);
    EXPECT_NE(text.find("--config FILE"), std::string::npos);
    // Each option's flag must appear followed by a space, along with its environment variable.
    for (const ConfigOption &option : configOptions()) {
        EXPECT_NE(text.find(option.flag() + " "), std::string::npos) << option.name;
        EXPECT_NE(text.find(option.environmentVariable()), std::string::npos) << option.name;
    }
}

TEST(CommandLine, BadOptionsEndTheProgramWithAnError)
{
    // An unknown option, a flag missing its value, a non-numeric thread count and a malformed
    // listen address must each exit with code 1.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--no-such-option", "1"}, {"--listen"}, {"--threads", "many"}, {"--listen", "x"}}) {
        ServerProcess server(arguments);
        EXPECT_EQ(server.waitForExit(), 1) << arguments.front();
    }
}

TEST(Configuration, LaterSourcesWin)
{
    const fs::path dir = freshDir();
    {
        std::ofstream file(dir / "server.conf");
        // Includes a comment line and a trailing comment after a value, both of which the parser
        // must strip.
        file << "# comment\nlisten = 0.0.0.0:9000\nthreads = 3\nbody_limit = 100 # bytes\nsmtp_from = a@b\n";
    }
    // The application's own TANDRIL_* variables may be set in the same environment and must not be read.
    const std::map<std::string, std::string> env = {{"TANDRIL_SERVER_THREADS", "5"},
                                                    {"TANDRIL_SERVER_SMTP_FROM", "env@b"},
                                                    {"TANDRIL_THREADS", "9"},
                                                    {"TANDRIL_LISTEN", "10.0.0.1:1"}};
    // Looks names up only in env, so parseCommandLine sees exactly these variables. listen staying
    // at the file's value shows that TANDRIL_LISTEN is ignored.
    const auto getenv = [&](const std::string &name) -> std::optional<std::string> {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto parsed =
        parseCommandLine({"--config", (dir / "server.conf").string(), "--smtp-from=cli@b", "--data-dir", "/x"}, getenv);
    EXPECT_EQ(parsed.config.listen, "0.0.0.0:9000"); // file
    EXPECT_EQ(parsed.config.bodyLimit, 100);         // file, comment stripped
    EXPECT_EQ(parsed.config.threads, 5);             // environment over file
    EXPECT_EQ(parsed.config.smtpFrom, "cli@b");      // command line over environment
    EXPECT_EQ(parsed.config.dataDir, "/x");

    // A line without "=" and an unknown key must both make parsing throw.
    std::ofstream(dir / "bad.conf") << "listen 1\n";
    EXPECT_THROW(parseCommandLine({"--config", (dir / "bad.conf").string()}, getenv), std::runtime_error);
    std::ofstream(dir / "unknown.conf") << "colour = blue\n";
    EXPECT_THROW(parseCommandLine({"--config", (dir / "unknown.conf").string()}, getenv), std::runtime_error);
    fs::remove_all(dir);
}

} // namespace
} // namespace tandril::server::test
