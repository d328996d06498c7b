/*
 * Prints at most one first-frame line per process, reading the environment only on the first call
 * and flushing so a waiting parent sees it at once.
 */
#include "presentation/app/first_frame_report.h"

#include <QtGlobal>

#include <cstdio>

namespace tandril {

void reportFirstFrame(const char *what)
{
    static const bool wanted = qEnvironmentVariableIsSet("TANDRIL_REPORT_FIRST_FRAME");
    static bool reported = false;
    if (!wanted || reported)
        return;
    reported = true;
    std::printf("first-frame %s\n", what);
    std::fflush(stdout);
}

} // namespace tandril
