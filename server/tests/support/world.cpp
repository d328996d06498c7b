/*
 * Builds the shared starting state for most tests: three registered accounts and one team. Order
 * matters here. Team creation needs alice's token, and bob's join needs the invite code the
 * creation returns; any failure throws. tokenOf() maps a caller name to its token. expand() fills
 * team and code placeholders into request text.
 */
#include "support/world.h"

namespace tandril::server::test {

World::World(const std::string &store, const std::function<void(Config &)> &adjust)
    : server(store, adjust), client(server.client())
{
    alice = registerAccount(client, "alice@example.com");
    bob = registerAccount(client, "bob@example.com");
    carol = registerAccount(client, "carol@example.com");
    const auto team = client.post("/api/v1/teams", {{"name", "Crew"}}, alice.accessToken).json();
    teamId = team.at("team_id");
    inviteCode = team.at("invite_code");
    const auto joined = client.post("/api/v1/teams/join", {{"invite_code", inviteCode}}, bob.accessToken);
    if (joined.status != 200)
        throw std::runtime_error("bob could not join: " + joined.body);
}

std::string World::tokenOf(const std::string &who) const
{
    if (who == "alice")
        return alice.accessToken;
    if (who == "bob")
        return bob.accessToken;
    if (who == "carol")
        return carol.accessToken;
    return {};
}

std::string World::expand(std::string text) const
{
    for (const auto &[key, value] : {std::pair<std::string, std::string>{"{team}", teamId}, {"{code}", inviteCode}}) {
        // Search resumes after the inserted value, so a value containing its own key cannot loop.
        // "/api/v1/teams/{team}" with teamId "t1" becomes "/api/v1/teams/t1".
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

} // namespace tandril::server::test
