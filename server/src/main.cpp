/*
 * Blocks the stop signals and ignores SIGPIPE, then parses the command line, reading missing
 * values from the environment. It prints help, or prepares the data directory and starts
 * ServerApp. It prints the bound address and waits in sigwait for SIGTERM or SIGINT before
 * stopping the server. Any std::exception ends the process with status 1 and its message on
 * stderr.
 */
#include "accounts/clock.h"
#include "app/log_writer.h"
#include "app/server_app.h"
#include "config/config.h"
#include "config/data_dir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    using namespace tandril::server;

    // SIGTERM and SIGINT are taken by sigwait below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // This must come before any thread starts, so that no other thread receives these signals and
    // sigwait gets them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a peer that has closed then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const auto commandLine = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                  [](const std::string &name) -> std::optional<std::string> {
                                                      const char *value = std::getenv(name.c_str());
                                                      // An unset variable gives nullopt, distinct from a
                                                      // set but empty one.
                                                      return value ? std::optional<std::string>(value) : std::nullopt;
                                                  });
        if (commandLine.help) {
            std::fputs(helpText().c_str(), stdout);
            return 0;
        }
        Config config = commandLine.config;
        prepareDataDir(config);

        SystemClock clock;
        LogWriter log(stderr);
        ServerApp server(config, clock, [&log](const std::string &line) { log.write(line); });
        const std::string address = server.start();
        std::printf("tandril-server listening on https://%s\n", address.c_str());
        // stdout to a pipe is fully buffered, and without the flush the address line would not
        // appear at once.
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        log.write("stopping on signal " + std::to_string(received));
        server.stop();
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tandril-server: %s\n", error.what());
        return 1;
    }
}
