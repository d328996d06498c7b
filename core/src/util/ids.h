#pragma once

#include <QUuid>

namespace tandril::core {

// A new identifier for an item, event or operation: a version 4 UUID in lower case without braces.
inline QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace tandril::core
