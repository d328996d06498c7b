#pragma once

#include <QString>

namespace tandril::core {

// A name from outside (another device's item, a link) made safe to create inside a folder of ours: only its last
// path component is kept; control characters and characters other systems reserve become "_"; leading dots and
// trailing dots and spaces go; device names (CON, NUL, COM1, ...) get a "_" in front; the result is at most 200
// bytes of UTF-8 with its extension kept; an empty result is "download".
QString safeFileName(const QString &name);

} // namespace tandril::core
