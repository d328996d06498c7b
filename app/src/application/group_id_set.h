#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tandril {

// A set of group identifiers that keeps the order in which its members were first added.
class GroupIdSet
{
public:
    GroupIdSet() = default;
    GroupIdSet(std::initializer_list<QString> ids)
    {
        for (const QString &id : ids)
            insert(id);
    }
    // Duplicates collapse onto their first occurrence.
    static GroupIdSet fromList(const QStringList &ids)
    {
        GroupIdSet set;
        for (const QString &id : ids)
            set.insert(id);
        return set;
    }

    bool contains(const QString &id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    qsizetype size() const { return m_ids.size(); }
    const QStringList &toList() const { return m_ids; }

    // Adds the id at the end unless it is already a member.
    void insert(const QString &id)
    {
        if (!m_ids.contains(id))
            m_ids.append(id);
    }
    void remove(const QString &id) { m_ids.removeAll(id); }

    // Same members in the same order.
    bool operator==(const GroupIdSet &) const = default;

private:
    QStringList m_ids;
};

} // namespace tandril
