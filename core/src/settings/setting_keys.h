#pragma once

namespace tandril::core::keys {

// Settings the core itself reads or keeps.
inline constexpr char syncEnabled[] = "sync_enabled";

} // namespace tandril::core::keys
