#pragma once

#include <QString>

namespace tandril {

// The running platform's word as the backend knows it: "linux", "windows" or "macos".
QString platformWord();

} // namespace tandril
