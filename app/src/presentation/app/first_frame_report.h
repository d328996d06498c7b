#pragma once

namespace tandril {

// For the start-up benchmark: when TANDRIL_REPORT_FIRST_FRAME is set, prints "first-frame <what>" on standard
// output the first time it is called, so a measuring parent learns when the first frame was drawn.
void reportFirstFrame(const char *what);

} // namespace tandril
