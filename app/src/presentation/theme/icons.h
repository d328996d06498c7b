#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tandril {

// The application's icon set, drawn with strokes on a 24-unit grid so every icon takes any colour and size.
enum class Icon
{
    clipboard,
    // The history tab's icons.
    image,
    brokenImage,
    link,
    attachFile,
    fileOutline,
    code,
    pin,
    star,
    copy,
    openInNew,
    sweep,
    filter,
    groups,
    clock,
    upload,
    download,
    checkCircle,
    more,
    refresh,
    sync,
    syncDisabled,
    group,
    groupAdd,
    person,
    key,
    add,
    settings,
    eye,
    eyeOff,
    account,
    lock,
    devicesOther,
    devices,
    chevronRight,
    help,
    info,
    deleteForever,
    logout,
    cloudCheck,
    cloudSync,
    toggleOff,
    desktop,
    back,
    errorOutline,
    systemUpdate,
    close,
    sun,
    moon,
    search,
};

// Paints the icon into rect; filled selects the solid variant where one exists.
void paintIcon(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color, bool filled = false);

QPixmap iconPixmap(Icon icon, const QColor &color, int size, bool filled = false, qreal devicePixelRatio = 2.0);
QIcon makeIcon(Icon icon, const QColor &color, int size = 24, bool filled = false);

} // namespace tandril
