#pragma once

#include "support/test_server.h"

#include <optional>

namespace tandril::server::test {

// The usual cast: alice owns team "Crew", bob is a member of it, carol belongs to no team.
struct World
{
    explicit World(const std::string &store, const std::function<void(Config &)> &adjust = {});

    TestServer server;
    HttpsClient client;
    Account alice;
    Account bob;
    Account carol;
    std::string teamId;
    std::string inviteCode;

    // The bearer token of a caller named in a test table: "alice", "bob", "carol", or "" for none.
    std::string tokenOf(const std::string &who) const;
    // Replaces "{team}" and "{code}" in a path or body text.
    std::string expand(std::string text) const;
};

} // namespace tandril::server::test
