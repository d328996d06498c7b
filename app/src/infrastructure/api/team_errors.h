#pragma once

#include <tandril/failure.h>

namespace tandril {

// The backend refused an invite code as unknown or expired.
class InvalidInviteCodeException : public Failure
{
public:
    InvalidInviteCodeException() : Failure(QStringLiteral("Invalid or expired invite code.")) {}
};

// The backend answered 409: the user already belongs to the team.
class TeamAlreadyMemberException : public Failure
{
public:
    TeamAlreadyMemberException() : Failure(QStringLiteral("You are already a member of this team.")) {}
};

// Any other refusal that came with a message; its text is that message.
class TeamRequestException : public Failure
{
public:
    explicit TeamRequestException(QString message) : Failure(message), m_message(std::move(message)) {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tandril
