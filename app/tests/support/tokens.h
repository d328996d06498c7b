#pragma once

#include <QByteArray>
#include <QString>

namespace tandril::testing {

// An access token shaped like the backend's: three base64url pieces, the middle one the given JSON claims.
inline QString tokenWithClaims(const QByteArray &claimsJson)
{
    const auto piece = [](const QByteArray &bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(piece(R"({"alg":"HS256","typ":"JWT"})") + '.' + piece(claimsJson) + '.' +
                               piece("signature"));
}

inline QString tokenExpiringAt(qint64 expSeconds)
{
    return tokenWithClaims(R"({"sub":"u1","exp":)" + QByteArray::number(expSeconds) + "}");
}

inline QByteArray refreshAnswer(const QString &accessToken, const QString &refreshToken)
{
    return R"({"access_token":")" + accessToken.toUtf8() + R"(","refresh_token":")" + refreshToken.toUtf8() + R"("})";
}

} // namespace tandril::testing
