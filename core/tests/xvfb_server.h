#pragma once

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tandril::testing {

// A private X server for tests: Xvfb picks a free display itself (-displayfd) and dies with the test process.
class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;
    ~XvfbServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the server and points Qt at it (DISPLAY, the xcb platform); says why and returns false when Xvfb
    // cannot be started.
    bool start()
    {
        if (!launch()) {
            std::fprintf(stderr, "Xvfb could not be started\n");
            return false;
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

private:
    bool launch()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb",
                     "Xvfb",
                     "-displayfd",
                     fd.c_str(),
                     "-screen",
                     "0",
                     "1280x800x24",
                     "-nolisten",
                     "tcp",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0)
            return false;
        QByteArray display;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            display.append(c);
        ::close(fds[0]);
        if (display.isEmpty())
            return false;
        ::setenv("DISPLAY", QByteArray(":" + display).constData(), 1);
        return true;
    }

    pid_t m_pid = -1;
};

} // namespace tandril::testing
