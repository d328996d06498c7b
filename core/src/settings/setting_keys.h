#pragma once

namespace tandril::core::keys {

// Settings the core itself reads or keeps.
inline constexpr char syncEnabled[] = "sync_enabled";

} // namespace tandril::core::keys

namespace tandril::core::keys {
inline constexpr char activeGroupIds[] = "active_group_ids";
inline constexpr char userId[] = "mw_user_id";
// How many items the history keeps besides pinned and favourite ones.
inline constexpr char historyMaxItems[] = "history_max_items";
} // namespace tandril::core::keys
