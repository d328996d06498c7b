#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tandril {

// Every team name seen so far, by team identifier, in the order the identifiers were first added. Stored in the
// setting "team_name_cache" as a JSON object with one member per team, in that order.
class TeamNames
{
public:
    std::optional<QString> value(const QString &id) const;
    // Overwrites an existing name in place; a new identifier goes to the end.
    void set(const QString &id, const QString &name);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<QPair<QString, QString>> &entries() const { return m_entries; }

    QByteArray toJson() const;
    // Raises a Failure when the text is not a JSON object. A member's value that is not a text is kept in its
    // text form.
    static TeamNames fromJson(const QByteArray &json);

    bool operator==(const TeamNames &) const = default;

private:
    QList<QPair<QString, QString>> m_entries;
};

} // namespace tandril
