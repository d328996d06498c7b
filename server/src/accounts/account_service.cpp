/*
 * Implements registration, sign-in, refresh-token rotation, bearer authentication, sign-out,
 * password change, account deletion and e-mailed reset codes. Public methods validate input,
 * throttle through the RateLimiter, and do the slow password hashing outside database
 * transactions. Refusals are thrown as HttpError. Rows in sessions decide whether a token still
 * holds: access tokens name a session, and refresh tokens are stored hashed and tied to one.
 * endSessions, and the reuse branch of refresh, empty the CallerCache so that tokens cached
 * earlier are checked against the store again.
 */
#include "accounts/account_service.h"

#include "accounts/secrets.h"
#include "http/http_error.h"
#include "http/json_body.h"

#include <algorithm>
#include <cstdio>

namespace tandril::server {
namespace {

// Sign-in gives the same text for an unknown address and a wrong password, so the reply does not
// tell which one it was.
const char *kBadCredentials = "Invalid e-mail or password.";
const char *kBadResetCode = "Invalid or expired reset code.";

HttpError unauthorized(const std::string &message)
{
    return HttpError(401, message);
}

// An all-whitespace input yields an empty string. For example, "  a@b \n" becomes "a@b".
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Exactly six ASCII digits: "012345" passes; "12345" and "12345a" fail.
bool isSixDigits(const std::string &code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string normalisedEmail(const std::string &email, const std::string &member)
{
    std::string e = trimmed(email);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    const auto at = e.find('@');
    // This runs after trimming, so only interior spaces or control bytes are caught here.
    const bool hasControl = std::any_of(e.begin(), e.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; });
    if (e.size() > 254 || at == std::string::npos || at == 0 || at + 1 >= e.size() ||
        e.find('@', at + 1) != std::string::npos || hasControl)
        throw HttpError(400, "\"" + member + "\" is not a valid e-mail address.");
    return e;
}

void checkNewPassword(const std::string &password, const std::string &member)
{
    // The length is counted with codePoints rather than size().
    if (codePoints(password) < 8)
        throw HttpError(400, "\"" + member + "\" must be at least 8 characters.");
}

AccountService::AccountService(Database &db,
                               const Clock &clock,
                               const PasswordHasher &hasher,
                               const AccessTokens &tokens,
                               RateLimiter &limiter,
                               Mailer &mailer,
                               std::string resetCodeKey,
                               AccountSettings settings)
    : m_db(db), m_clock(clock), m_hasher(hasher), m_tokens(tokens), m_limiter(limiter), m_mailer(mailer),
      m_resetCodeKey(std::move(resetCodeKey)), m_settings(settings), m_callers(settings.sessionRecheck)
{}

TokenPair
AccountService::registerAccount(const std::string &email, const std::string &password, const std::string &deviceId)
{
    // Validation and hashing come before the transaction, so a bad request never opens one.
    const std::string address = normalisedEmail(email);
    checkNewPassword(password, "password");
    const std::string hash = m_hasher.hash(password); // slow: outside the transaction
    TokenPair tokens;
    // Any ConstraintViolation inside the transaction is reported as an existing account.
    try {
        m_db.transaction([&](Sql &sql) {
            const std::string userId = secrets::newId();
            sql.run("INSERT INTO users (id, email, password_hash, created_at) VALUES (?, ?, ?, ?)",
                    {userId, address, hash, m_clock.now()});
            // The user row, its session and its refresh token share one transaction, so a failure
            // leaves none of them.
            tokens = startSession(sql, userId, deviceId);
        });
    } catch (const ConstraintViolation &) {
        throw HttpError(409, "An account with this e-mail already exists.");
    }
    return tokens;
}

TokenPair AccountService::login(const std::string &email,
                                const std::string &password,
                                const std::string &deviceId,
                                const std::string &address)
{
    const std::string account = normalisedEmail(email);
    // Throttling happens before the lookup, so attempts on unknown addresses count too.
    throttle("login", account, address, m_settings.loginPerAccount, m_settings.loginPerAddress);
    const auto user = findUser(account);
    if (!user) {
        // Spends a real verify's time on an unknown address, so timing does not show whether the
        // account exists.
        m_hasher.verifyDummy(password);
        throw unauthorized(kBadCredentials);
    }
    if (!m_hasher.verify(user->second, password))
        throw unauthorized(kBadCredentials);
    TokenPair tokens;
    m_db.transaction([&](Sql &sql) { tokens = startSession(sql, user->first, deviceId); });
    return tokens;
}

TokenPair AccountService::refresh(const std::string &refreshToken)
{
    // Unknown stays the outcome when no row matches the hash.
    enum class Outcome
    {
        Rotated,
        Unknown,
        Ended
    };
    Outcome outcome = Outcome::Unknown;
    TokenPair tokens;
    // Refresh tokens are stored only as their SHA-256 hex, so lookup goes by hash.
    const std::string hash = secrets::sha256Hex(refreshToken);
    m_db.transaction([&](Sql &sql) {
        const auto row = sql.one("SELECT r.session_id, r.expires_at, r.used, s.user_id, s.device_id "
                                 "FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?",
                                 {hash});
        if (!row)
            return;
        const std::string sessionId = row->text(0);
        // Marking it used is conditional, so of two concurrent uses exactly one wins; the other counts as reuse.
        const bool fresh =
            row->integer(1) > m_clock.now() && row->integer(2) == 0 &&
            sql.run("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ? AND used = 0", {hash}).affected == 1;
        if (!fresh) {
            // A used token presented again means it was copied: the whole sign-in ends, for both holders.
            sql.run("DELETE FROM sessions WHERE id = ?", {sessionId});
            outcome = Outcome::Ended;
            return;
        }
        tokens.userId = row->text(3);
        // Adds a new row for the same session. The old row stays marked used, so presenting it
        // again ends the session.
        tokens.refreshToken = newRefreshToken(sql, sessionId);
        tokens.accessToken = m_tokens.issue(tokens.userId, sessionId, row->optionalText(4).value_or(""));
        outcome = Outcome::Rotated;
    });
    // Runs after the transaction has returned, so the session deletion is done before the cache is
    // emptied and cached tokens are rechecked.
    if (outcome == Outcome::Ended) {
        m_callers.forgetAll();
        throw unauthorized("This session has ended. Please sign in again.");
    }
    if (outcome == Outcome::Unknown)
        throw unauthorized("Invalid refresh token.");
    return tokens;
}

Caller AccountService::authenticate(const std::string &authorizationHeader) const
{
    // The scheme is matched case-insensitively: "Bearer x" and "BEARER x" pass. "Bearer " alone
    // fails the size check because a token must follow.
    constexpr std::string_view scheme = "bearer ";
    if (authorizationHeader.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), authorizationHeader.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        }))
        throw unauthorized("Sign-in required.");
    const std::string token = trimmed(authorizationHeader.substr(scheme.size()));
    const std::int64_t now = m_clock.now();
    // A cache hit skips both the signature check and the database.
    if (auto known = m_callers.find(token, now))
        return *known;

    // Read before verifying, so a forgetAll during the check makes remember discard this result.
    const std::uint64_t generation = m_callers.generation();
    const auto claims = m_tokens.verify(token);
    if (!claims)
        throw unauthorized("The access token is invalid or has expired.");
    // The token outlives nothing it came from: a signed-out or deleted session stops it.
    Caller caller{claims->userId, claims->sessionId, claims->deviceId, claims->expiresAt};
    // A valid signature is not enough: the session row must still exist and belong to the same
    // user.
    if (!sessionExists(caller))
        throw unauthorized("This session has ended. Please sign in again.");
    m_callers.remember(token, caller, now, generation);
    return caller;
}

bool AccountService::stillSignedIn(const Caller &caller) const
{
    // Never consults the cache; it always looks up the session.
    return caller.expiresAt > m_clock.now() && sessionExists(caller);
}

// Every removal of sessions goes through here, so the tokens checked earlier are checked again.
void AccountService::endSessions(const std::function<void(Sql &)> &work)
{
    // Clearing after the transaction means a check that read the generation before this point
    // cannot store its result.
    m_db.transaction(work);
    m_callers.forgetAll();
}

bool AccountService::sessionExists(const Caller &caller) const
{
    bool live = false;
    m_db.read([&](Sql &sql) {
        live = sql.one("SELECT 1 FROM sessions WHERE id = ? AND user_id = ?", {caller.sessionId, caller.userId})
                   .has_value();
    });
    return live;
}

void AccountService::logout(const Caller &caller)
{
    endSessions([&](Sql &sql) { sql.run("DELETE FROM sessions WHERE id = ?", {caller.sessionId}); });
}

std::int64_t AccountService::revokeOtherSessions(const Caller &caller)
{
    std::int64_t revoked = 0;
    endSessions([&](Sql &sql) {
        // The caller's own session is kept by id; the number of rows deleted is returned.
        revoked =
            sql.run("DELETE FROM sessions WHERE user_id = ? AND id <> ?", {caller.userId, caller.sessionId}).affected;
    });
    return revoked;
}

void AccountService::changePassword(const Caller &caller, const std::string &current, const std::string &next)
{
    // The new password is checked before the current one is verified.
    checkNewPassword(next, "new_password");
    // passwordHashOf throws 401 when the user row is gone.
    if (!m_hasher.verify(passwordHashOf(caller.userId), current))
        throw HttpError(403, "The current password is incorrect.");
    const std::string hash = m_hasher.hash(next);
    m_db.transaction([&](Sql &sql) {
        sql.run("UPDATE users SET password_hash = ? WHERE id = ?", {hash, caller.userId});
    });
}

void AccountService::deleteAccount(const Caller &caller, const std::string &password)
{
    // Routed through endSessions so the cache is emptied along with the user.
    if (!m_hasher.verify(passwordHashOf(caller.userId), password))
        throw HttpError(403, "The password is incorrect.");
    // Sessions, devices, memberships, owned teams and resets go with the row (ON DELETE CASCADE).
    endSessions([&](Sql &sql) { sql.run("DELETE FROM users WHERE id = ?", {caller.userId}); });
}

void AccountService::requestPasswordReset(const std::string &email, const std::string &address)
{
    const std::string account = normalisedEmail(email);
    throttle("reset", account, address, m_settings.resetPerAccount, m_settings.resetPerAddress);
    const auto user = findUser(account);
    if (!user)
        return; // the caller answers exactly as for a known address
    // The buffer holds six digits plus the terminator. "%06u" zero-pads, so 42 becomes "000042",
    // and sizeof code bounds the write.
    char code[8];
    std::snprintf(code, sizeof code, "%06u", secrets::uniform(1000000));
    const std::string digest = resetCodeDigest(user->first, code);
    // The upsert replaces any earlier code and resets attempts, so only the latest code can work.
    m_db.transaction([&](Sql &sql) {
        sql.run("INSERT INTO password_resets (user_id, code_hash, expires_at, attempts) VALUES (?, ?, ?, 0) "
                "ON CONFLICT (user_id) DO UPDATE SET code_hash = excluded.code_hash, "
                "expires_at = excluded.expires_at, attempts = 0",
                {user->first, digest, m_clock.now() + m_settings.resetCodeLifetime});
    });
    // Sent after the transaction. The lifetime is shown in minutes: 900 seconds reads as 15.
    m_mailer.send({account,
                   "Your Tandril password reset code",
                   std::string("Your password reset code is ") + code + ".\n\nIt is valid for " +
                       std::to_string(m_settings.resetCodeLifetime / 60) +
                       " minutes. If you did not ask to reset your password, ignore this message.\n"});
}

void AccountService::resetPassword(const std::string &email,
                                   const std::string &code,
                                   const std::string &newPassword,
                                   const std::string &address)
{
    const std::string account = normalisedEmail(email);
    checkNewPassword(newPassword, "new_password");
    // Per account, guessing is already bounded by the tries of each code and the requests for new codes.
    throttle("reset-confirm", account, address, RateLimit{0, 0}, m_settings.resetPerAddress);
    // Hashed before anything is looked up, so known and unknown addresses take the same time.
    const std::string hash = m_hasher.hash(newPassword);
    // An unknown address gets the same error as a wrong code.
    const auto user = findUser(account);
    if (!user)
        throw HttpError(400, kBadResetCode);

    // The code is trimmed before hashing, so surrounding whitespace in the typed code does not
    // matter.
    const std::string digest = resetCodeDigest(user->first, trimmed(code));
    bool accepted = false;
    m_db.transaction([&](Sql &sql) {
        const auto row =
            sql.one("SELECT code_hash, expires_at, attempts FROM password_resets WHERE user_id = ?", {user->first});
        if (!row)
            return;
        // A code is usable while it is unexpired and has fewer recorded attempts than
        // resetCodeTries.
        const bool usable = row->integer(1) > m_clock.now() && row->integer(2) < m_settings.resetCodeTries;
        // A code that is not six digits counts as a failed try. With 5 tries, wrong codes at
        // attempts 0 through 3 raise the counter to 4. A wrong code at attempt 4 deletes the row,
        // since 4 + 1 >= 5, so at most five guesses are checked.
        if (usable && isSixDigits(trimmed(code)) && secrets::equalConstantTime(row->text(0), digest)) {
            sql.run("DELETE FROM password_resets WHERE user_id = ?", {user->first});
            sql.run("UPDATE users SET password_hash = ? WHERE id = ?", {hash, user->first});
            accepted = true;
        } else if (!usable || row->integer(2) + 1 >= m_settings.resetCodeTries) {
            sql.run("DELETE FROM password_resets WHERE user_id = ?", {user->first});
        } else {
            sql.run("UPDATE password_resets SET attempts = attempts + 1 WHERE user_id = ?", {user->first});
        }
    });
    // Thrown only after the transaction lambda has returned normally, so the counter update or
    // deletion written there is not part of a failing call.
    if (!accepted)
        throw HttpError(400, kBadResetCode);
}

// Must run inside the caller's transaction. An empty deviceId is stored as NULL, and the access
// token then carries no did.
TokenPair AccountService::startSession(Sql &sql, const std::string &userId, const std::string &deviceId)
{
    const std::string sessionId = secrets::newId();
    sql.run("INSERT INTO sessions (id, user_id, device_id, created_at) VALUES (?, ?, ?, ?)",
            {sessionId, userId, deviceId.empty() ? SqlValue{} : SqlValue{deviceId}, m_clock.now()});
    return TokenPair{m_tokens.issue(userId, sessionId, deviceId), newRefreshToken(sql, sessionId), userId};
}

std::string AccountService::newRefreshToken(Sql &sql, const std::string &sessionId)
{
    // Only the hash is stored; the plain token is returned once, to the client.
    const std::string token = secrets::randomToken();
    sql.run("INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)",
            {secrets::sha256Hex(token), sessionId, m_clock.now() + m_settings.refreshTokenLifetime});
    return token;
}

// Returns the user id and password hash, or nullopt when no row matches.
std::optional<std::pair<std::string, std::string>> AccountService::findUser(const std::string &email) const
{
    std::optional<std::pair<std::string, std::string>> user;
    m_db.read([&](Sql &sql) {
        if (auto row = sql.one("SELECT id, password_hash FROM users WHERE email = ?", {email}))
            user.emplace(row->text(0), row->text(1));
    });
    return user;
}

std::string AccountService::passwordHashOf(const std::string &userId) const
{
    std::string hash;
    m_db.read([&](Sql &sql) {
        if (auto row = sql.one("SELECT password_hash FROM users WHERE id = ?", {userId}))
            hash = row->text(0);
    });
    // A missing user row surfaces as an ended session.
    if (hash.empty())
        throw unauthorized("This session has ended. Please sign in again.");
    return hash;
}

void AccountService::throttle(const std::string &action,
                              const std::string &email,
                              const std::string &address,
                              const RateLimit &perAccount,
                              const RateLimit &perAddress)
{
    std::int64_t wait = m_limiter.attempt(action + " account " + email, perAccount);
    if (wait == 0)
        wait = m_limiter.attempt(action + " address " + address, perAddress);
    if (wait > 0) {
        // The same seconds go into the message and into retryAfter.
        HttpError error(429, "Too many attempts. Try again in " + std::to_string(wait) + " seconds.");
        error.retryAfter = std::to_string(wait);
        throw error;
    }
}

// The digest binds a code to its user: user id, ":" and code, for example "<id>:000042".
std::string AccountService::resetCodeDigest(const std::string &userId, const std::string &code) const
{
    // Keyed, so a copy of the database alone does not let anyone try the million codes offline.
    return secrets::sha256Hex(secrets::hmacSha256(m_resetCodeKey, userId + ":" + code));
}

} // namespace tandril::server
