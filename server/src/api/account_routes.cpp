/*
 * Registers the account endpoints. Each handler reads bounded text members from the JSON body,
 * calls one AccountService method and turns the result into a token pair, a small JSON answer or
 * an empty response. Sign-in endpoints pass the peer address along so the service can apply its
 * per-address limits. Endpoints that act on an account first authenticate the Authorization header
 * and hand the resulting Caller to the service.
 */
#include "accounts/account_service.h"
#include "api/routes.h"
#include "http/json_body.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {

// Upper bounds, in bytes, that JsonBody::text enforces on each member; the reset code uses its own
// bound of 16 inline.
constexpr std::size_t kEmailMax = 254;
constexpr std::size_t kPasswordMax = 1024;
constexpr std::size_t kDeviceIdMax = 128;
constexpr std::size_t kTokenMax = 512;

// Register answers 201 and every other token endpoint answers 200, all with the same three
// members.
Response tokensResponse(int status, const TokenPair &tokens)
{
    return jsonResponse(
        status,
        {{"access_token", tokens.accessToken}, {"refresh_token", tokens.refreshToken}, {"user_id", tokens.userId}});
}

} // namespace

void addAccountRoutes(Router &router, AccountService &accounts)
{
    router.add("POST", "/api/v1/auth/register", [&accounts](const Request &request, const PathParams &) {
        // Members are read in order, so a refusal names the first one at fault.
        const JsonBody body(request);
        const auto email = body.text("email", kEmailMax);
        const auto password = body.text("password", kPasswordMax);
        // A missing device_id becomes an empty string rather than an absent value, so the service
        // always receives a string.
        const auto deviceId = body.optionalText("device_id", kDeviceIdMax).value_or("");
        return tokensResponse(201, accounts.registerAccount(email, password, deviceId));
    });

    router.add("POST", "/api/v1/auth/login", [&accounts](const Request &request, const PathParams &) {
        const JsonBody body(request);
        const auto email = body.text("email", kEmailMax);
        const auto password = body.text("password", kPasswordMax);
        const auto deviceId = body.optionalText("device_id", kDeviceIdMax).value_or("");
        // Unlike register, login passes the remote address, which the per-address login limit in
        // AccountService needs.
        return tokensResponse(200, accounts.login(email, password, deviceId, request.remoteAddress));
    });

    router.add("POST", "/api/v1/auth/refresh", [&accounts](const Request &request, const PathParams &) {
        const JsonBody body(request);
        return tokensResponse(200, accounts.refresh(body.text("refresh_token", kTokenMax)));
    });

    router.add("POST", "/api/v1/auth/logout", [&accounts](const Request &request, const PathParams &) {
        // No body is read; the session to end is the one the bearer token identifies.
        accounts.logout(accounts.authenticate(request.authorization));
        return emptyResponse();
    });

    router.add("POST", "/api/v1/auth/revoke-all-sessions", [&accounts](const Request &request, const PathParams &) {
        // Answers how many sessions were revoked, as reported by revokeOtherSessions.
        const auto revoked = accounts.revokeOtherSessions(accounts.authenticate(request.authorization));
        return jsonResponse(200, {{"revoked_sessions", revoked}});
    });

    router.add("POST", "/api/v1/auth/change-password", [&accounts](const Request &request, const PathParams &) {
        // Authentication runs before the body is parsed, so an unauthenticated caller gets no
        // feedback about the body's members.
        const Caller caller = accounts.authenticate(request.authorization);
        const JsonBody body(request);
        const auto current = body.text("current_password", kPasswordMax);
        const auto next = body.text("new_password", kPasswordMax);
        accounts.changePassword(caller, current, next);
        return emptyResponse();
    });

    router.add("DELETE", "/api/v1/auth/account", [&accounts](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        const JsonBody body(request);
        accounts.deleteAccount(caller, body.text("password", kPasswordMax));
        return emptyResponse();
    });

    router.add("POST", "/api/v1/auth/forgot-password", [&accounts](const Request &request, const PathParams &) {
        const JsonBody body(request);
        accounts.requestPasswordReset(body.text("email", kEmailMax), request.remoteAddress);
        // The message is fixed whatever the service found, so the answer does not reveal whether
        // the e-mail belongs to an account.
        return jsonResponse(200,
                            {{"message", "If an account exists for this e-mail, a reset code has been sent to it."}});
    });

    router.add("POST", "/api/v1/auth/reset-password", [&accounts](const Request &request, const PathParams &) {
        const JsonBody body(request);
        const auto email = body.text("email", kEmailMax);
        // Reset codes are short, so 16 bytes is far below the other limits.
        const auto code = body.text("code", 16);
        const auto newPassword = body.text("new_password", kPasswordMax);
        accounts.resetPassword(email, code, newPassword, request.remoteAddress);
        return jsonResponse(200, {{"message", "Your password has been reset."}});
    });
}

} // namespace tandril::server
