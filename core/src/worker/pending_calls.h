#pragma once

#include "app_core.h"

#include "tandril/wire/argument_buffer.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tandril::core {

// The asynchronous calls that still owe their reply, and the host's post function that delivers replies. Each
// registered call is answered exactly once: by its operation, or by failAll when the core shuts down.
class PendingCalls
{
public:
    void setPost(app_core_post_fn post);
    bool hasPost() const;

    void begin(std::int64_t port);
    // Posts the reply if the call is still pending and drops it otherwise; frees the buffer either way.
    void reply(std::int64_t port, wire::SealedBuffer reply);
    void fail(std::int64_t port, const QString &text);
    // Answers every pending call with an error.
    void failAll(const QString &text);

private:
    mutable std::mutex m_lock;
    app_core_post_fn m_post = nullptr;
    // A port may (against the host's promise) be used twice; each use is answered once.
    std::unordered_map<std::int64_t, int> m_pending;
};

} // namespace tandril::core
