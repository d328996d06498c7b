#pragma once

namespace tandril::core {

// A format the core adds to everything it places on the system clipboard from another device's item, so that
// capture can tell it apart from what the user copied and never turns it into a new item.
inline constexpr char placedByCoreFormat[] = "application/x-tandril-placed";

} // namespace tandril::core
