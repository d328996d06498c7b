/*
 * Builds every icon as vector paths on a 24-by-24 grid and paints them at any size and colour.
 * drawingFor chooses the shapes for one icon and splits them into a stroked path, outlined with a
 * round-capped pen, and a solid path, filled with the colour and drawn with no pen. Small helpers
 * supply rounded rectangles, circles, lines and polylines, plus shared composites: the cloud, the
 * sync arrows, the gear and the person. paintIcon maps the grid onto the target rectangle and
 * draws the two paths; iconPixmap renders into a transparent high-density pixmap, and makeIcon
 * wraps that pixmap in a QIcon.
 */
#include "presentation/theme/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tandril {

namespace {

// Pen width in grid units; paintIcon scales the painter, so the line grows with the icon, for
// example 1.8 units drawn at 48 pixels is 3.6 pixels wide.
constexpr qreal strokeWidth = 1.8;

// The same r serves as both the x and the y corner radius, measured in grid units rather than as a
// percentage of the rectangle.
QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath line(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// Only the first point starts the path and each later point extends it, so the result is open; a
// closed outline must repeat its first point, as the filter and sweep shapes do. An empty list
// gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath cloud()
{
    QPainterPath shape = circle(7.5, 14.5, 4.5);
    shape = shape.united(circle(12.5, 10.5, 6.0));
    shape = shape.united(circle(17.5, 14.5, 4.5));
    QPainterPath body;
    body.addRect(QRectF(7.5, 12.5, 10, 6.5));
    return shape.united(body).simplified();
}

// Two arrows chasing each other round a circle.
QPainterPath syncArrows(QPointF centre, qreal radius)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const qreal head = radius * 0.45;
    // Qt measures angles counter-clockwise from three o'clock, so a sweep of -130 runs clockwise:
    // the arc from 160 ends at 30 and the arc from 340 ends at 210. This leaves two 50-degree
    // gaps, one between each arrow tip and the start of the other arc.
    for (const qreal start : {160.0, 340.0}) {
        const qreal end = start - 130.0;
        path.arcMoveTo(box, start);
        path.arcTo(box, start, -130.0);
        const qreal a = qDegreesToRadians(end);
        // The sine is subtracted because screen y grows downwards, which matches how arcTo places
        // its points.
        const QPointF tip(centre.x() + radius * qCos(a), centre.y() - radius * qSin(a));
        const QPointF direction(qSin(a), qCos(a)); // clockwise tangent
        // Rotating the forward tangent by plus and minus 150 degrees gives two barbs that point
        // back from the tip. Each barb is 0.45 of the radius long, about 3.4 units at radius 7.5.
        for (const qreal turn : {150.0, -150.0}) {
            const qreal t = qDegreesToRadians(turn);
            // A standard 2D rotation of the tangent vector by angle t.
            const QPointF back(direction.x() * qCos(t) - direction.y() * qSin(t),
                               direction.x() * qSin(t) + direction.y() * qCos(t));
            path.moveTo(tip);
            path.lineTo(tip + back * head);
        }
    }
    return path;
}

// The outline has 32 points, four for each of 8 teeth, spaced 11.25 degrees apart around (12, 12).
// Positions 1 and 2 of each group of four sit at the outer radius of 10 and the rest at the inner
// radius of 7.6, so each tooth is a flat-topped trapezoid.
QPainterPath gear()
{
    QPainterPath path;
    constexpr int teeth = 8;
    constexpr qreal outer = 10.0;
    constexpr qreal inner = 7.6;
    for (int i = 0; i < teeth * 4; ++i) {
        // The 0.5 offset places the points half a step off the axes, so point 0 lies at 5.625
        // degrees instead of on three o'clock.
        const qreal angle = qDegreesToRadians(360.0 / (teeth * 4) * (i + 0.5));
        const bool onTooth = (i % 4) == 1 || (i % 4) == 2;
        const qreal r = onTooth ? outer : inner;
        const QPointF point(12 + r * qCos(angle), 12 + r * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A head and shoulders with the head at (x, y).
QPainterPath personAt(qreal x, qreal y, qreal head)
{
    QPainterPath path = circle(x, y, head);
    // The shoulders form one open curve, 2.3 head radii to either side and 3.7 below the head's
    // centre. Its control points are raised to 1.6 radii, and addPath keeps the curve a separate
    // subpath from the head circle.
    QPainterPath shoulders({x - 2.3 * head, y + 3.7 * head});
    shoulders.cubicTo(x - 1.8 * head, y + 1.6 * head, x + 1.8 * head, y + 1.6 * head, x + 2.3 * head, y + 3.7 * head);
    path.addPath(shoulders);
    return path;
}

// Either path may be empty, and paintIcon draws both paths in every case.
struct Drawing
{
    QPainterPath stroked; // drawn with the pen
    QPainterPath solid;   // filled with the colour
};

// Only clipboard, pin, star and settings read filled; every other icon draws the same shapes
// either way. An Icon value with no case here leaves both paths empty, so nothing is painted.
Drawing drawingFor(Icon icon, bool filled)
{
    Drawing d;
    switch (icon) {
    case Icon::clipboard: {
        QPainterPath board = roundedRect(5, 4.5, 14, 16.5, 2.2);
        const QPainterPath clip = roundedRect(8.5, 2.6, 7, 3.8, 1.3);
        if (filled) {
            QPainterPath lines = roundedRect(8.6, 10.2, 6.8, 1.7, 0.8);
            lines.addRoundedRect(QRectF(8.6, 14.2, 4.6, 1.7), 0.8, 0.8);
            // The two text lines are cut out of the solid board so they show as gaps, and the clip
            // is then merged on top.
            d.solid = board.subtracted(lines).united(clip);
        } else {
            // Subtracting the clip area opens the board's outline where the clip sits; uniting
            // with the clip then closes that opening with the clip's own outline.
            d.stroked = board.subtracted(roundedRect(8.5, 2.6, 7, 3.8, 1.3)).united(clip);
            d.stroked.addPath(line({9, 11}, {15, 11}));
            d.stroked.addPath(line({9, 15}, {13.3, 15}));
        }
        break;
    }
    case Icon::image:
    case Icon::brokenImage:
        d.stroked = roundedRect(3.5, 4.5, 17, 15, 2.2);
        d.stroked.addPath(polyline({{3.8, 17}, {9, 11.5}, {13, 15.5}, {15.5, 13}, {20.2, 17.5}}));
        // The image icons' sun dot is always solid, even when the rest of the icon is an outline.
        d.solid = circle(15.5, 8.8, 1.6);
        if (icon == Icon::brokenImage)
            d.stroked.addPath(line({3.5, 21}, {20.5, 3}));
        break;
    case Icon::link: {
        QPainterPath left = roundedRect(2.5, 8.5, 10, 7, 3.5);
        QPainterPath right = roundedRect(11.5, 8.5, 10, 7, 3.5);
        // A 5-unit band, x 9.5 to 14.5, is cut from the middle of both pills, leaving two open
        // links that face each other. The bar drawn next joins them across the gap.
        d.stroked = left.subtracted(roundedRect(9.5, 7, 5, 10, 0));
        d.stroked.addPath(right.subtracted(roundedRect(9.5, 7, 5, 10, 0)));
        d.stroked.addPath(line({8.5, 12}, {15.5, 12}));
        break;
    }
    case Icon::attachFile: {
        // The paper clip is one open path: straight runs joined by three U-turns, ending inside
        // the inner loop.
        QPainterPath clip({16.5, 7});
        clip.lineTo(16.5, 16.5);
        clip.cubicTo(16.5, 22, 7.5, 22, 7.5, 16.5);
        clip.lineTo(7.5, 6);
        clip.cubicTo(7.5, 2.2, 13.5, 2.2, 13.5, 6);
        clip.lineTo(13.5, 16);
        clip.cubicTo(13.5, 18, 10.5, 18, 10.5, 16);
        clip.lineTo(10.5, 7.5);
        d.stroked = clip;
        break;
    }
    case Icon::fileOutline:
        // The top-right corner is cut diagonally from (13.5, 3) to (19, 8.5); the second polyline
        // draws the folded flap over it.
        d.stroked = polyline({{13.5, 3}, {6, 3}, {5, 4}, {5, 20}, {6, 21}, {18, 21}, {19, 20}, {19, 8.5}, {13.5, 3}});
        d.stroked.addPath(polyline({{13.5, 3}, {13.5, 8.5}, {19, 8.5}}));
        break;
    case Icon::code:
        d.stroked = polyline({{8.5, 7}, {3.5, 12}, {8.5, 17}});
        d.stroked.addPath(polyline({{15.5, 7}, {20.5, 12}, {15.5, 17}}));
        d.stroked.addPath(line({13.5, 5}, {10.5, 19}));
        break;
    case Icon::pin: {
        QPainterPath head({8, 3.5});
        head.lineTo(16, 3.5);
        head.lineTo(15, 5);
        head.lineTo(15, 10);
        head.lineTo(18, 14);
        head.lineTo(6, 14);
        head.lineTo(9, 10);
        head.lineTo(9, 5);
        head.closeSubpath();
        // Only the pin head changes between the filled and outline versions; the needle below it
        // is stroked in both.
        if (filled)
            d.solid = head;
        else
            d.stroked = head;
        d.stroked.addPath(line({12, 14}, {12, 21}));
        break;
    }
    case Icon::star: {
        QPainterPath star;
        // Ten points, 36 degrees apart starting straight up, alternate between radius 9.5 for even
        // i and 4.1 for odd i. Point 0 lies at (12, 3.3) because the centre sits at y 12.8.
        for (int i = 0; i < 10; ++i) {
            const qreal a = qDegreesToRadians(-90.0 + 36.0 * i);
            const qreal r = (i % 2) ? 4.1 : 9.5;
            const QPointF p(12 + r * qCos(a), 12.8 + r * qSin(a));
            if (i == 0)
                star.moveTo(p);
            else
                star.lineTo(p);
        }
        star.closeSubpath();
        if (filled)
            d.solid = star;
        else
            d.stroked = star;
        break;
    }
    case Icon::copy:
        d.stroked = roundedRect(8.5, 8.5, 12, 12.5, 2);
        // The back sheet is an open polyline that stops where the front sheet would cover it, so
        // no hidden edge is drawn.
        d.stroked.addPath(
            polyline({{5.5, 16}, {4.5, 16}, {3.5, 15}, {3.5, 4}, {4.5, 3}, {14.5, 3}, {15.5, 4}, {15.5, 5}}));
        break;
    case Icon::openInNew:
        d.stroked = polyline(
            {{11, 4.5}, {5.5, 4.5}, {4.5, 5.5}, {4.5, 18.5}, {5.5, 19.5}, {18.5, 19.5}, {19.5, 18.5}, {19.5, 13}});
        d.stroked.addPath(polyline({{14, 4}, {20, 4}, {20, 10}}));
        d.stroked.addPath(line({20, 4}, {11.5, 12.5}));
        break;
    case Icon::sweep:
        d.stroked = line({4, 20}, {20, 20});
        d.stroked.addPath(line({17.5, 3.5}, {12.5, 11}));
        d.stroked.addPath(polyline({{9, 10}, {16, 13.5}, {13.5, 18.5}, {6, 18.5}, {9, 10}}));
        d.stroked.addPath(line({10, 15}, {9, 18.5}));
        break;
    case Icon::filter:
        d.stroked = polyline({{3.5, 5}, {20.5, 5}, {14, 12.5}, {14, 19.5}, {10, 17.5}, {10, 12.5}, {3.5, 5}});
        break;
    case Icon::groups: {
        d.stroked = circle(12, 8.2, 3);
        d.stroked.addPath(circle(5.5, 10.2, 2.2));
        d.stroked.addPath(circle(18.5, 10.2, 2.2));
        QPainterPath body({6.8, 19});
        body.cubicTo(7.5, 13, 16.5, 13, 17.2, 19);
        d.stroked.addPath(body);
        d.stroked.addPath(polyline({{1.8, 18}, {2.3, 15}, {4.5, 14}, {6.8, 14.5}}));
        d.stroked.addPath(polyline({{22.2, 18}, {21.7, 15}, {19.5, 14}, {17.2, 14.5}}));
        break;
    }
    case Icon::clock:
        d.stroked = circle(12, 12, 9);
        d.stroked.addPath(polyline({{12, 7}, {12, 12}, {15.5, 14}}));
        break;
    case Icon::upload:
    case Icon::download: {
        const bool up = icon == Icon::upload;
        d.stroked = polyline({{4.5, 15}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15}});
        d.stroked.addPath(line({12, 4}, {12, 15}));
        d.stroked.addPath(up ? polyline({{7.5, 8.5}, {12, 4}, {16.5, 8.5}})
                             : polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}));
        break;
    }
    case Icon::checkCircle:
        d.stroked = circle(12, 12, 9.5);
        d.stroked.addPath(polyline({{7.5, 12.3}, {10.7, 15.5}, {16.5, 9}}));
        break;
    case Icon::more:
        d.solid = circle(12, 5.5, 1.7);
        d.solid.addPath(circle(12, 12, 1.7));
        d.solid.addPath(circle(12, 18.5, 1.7));
        break;
    case Icon::refresh: {
        QPainterPath arc;
        const QRectF box(4.5, 4.5, 15, 15);
        // The arc starts at 60 degrees and sweeps 290 degrees counter-clockwise, leaving a
        // 70-degree gap at the top right. The arc starts at about (15.75, 5.5), and the arrowhead
        // polyline is drawn right beside that point.
        arc.arcMoveTo(box, 60);
        arc.arcTo(box, 60, 290);
        d.stroked = arc;
        d.stroked.addPath(polyline({{15.8, 3.2}, {16, 6.6}, {12.7, 7.4}}));
        break;
    }
    case Icon::sync:
        d.stroked = syncArrows({12, 12}, 7.5);
        break;
    case Icon::syncDisabled:
        d.stroked = syncArrows({12, 12}, 7.5);
        // The slash runs across the whole 16-unit diagonal, over both arrows.
        d.stroked.addPath(line({4, 4}, {20, 20}));
        break;
    case Icon::group: {
        d.stroked = personAt(9, 8.5, 3);
        // Cutting a 4.2-radius circle around the first head from the second head leaves a gap, so
        // the second person reads as standing behind the first.
        QPainterPath second = circle(16.2, 8.8, 2.4).subtracted(circle(9, 8.5, 4.2));
        d.stroked.addPath(second);
        QPainterPath shoulders({16, 13.4});
        shoulders.cubicTo(18.4, 13.4, 20.6, 15.2, 21, 19.6);
        d.stroked.addPath(shoulders);
        break;
    }
    case Icon::groupAdd:
        d.stroked = personAt(9, 8.5, 3);
        d.stroked.addPath(line({18.5, 6}, {18.5, 13}));
        d.stroked.addPath(line({15, 9.5}, {22, 9.5}));
        break;
    case Icon::person:
        d.stroked = personAt(12, 8, 3.4);
        break;
    case Icon::key:
        d.stroked = circle(7.5, 12, 3.8);
        d.stroked.addPath(line({11.3, 12}, {21, 12}));
        d.stroked.addPath(line({17, 12}, {17, 15.5}));
        d.stroked.addPath(line({20.3, 12}, {20.3, 14.8}));
        break;
    case Icon::add:
        d.stroked = line({12, 5}, {12, 19});
        d.stroked.addPath(line({5, 12}, {19, 12}));
        break;
    case Icon::settings:
        if (filled) {
            // In the filled version the hub is a hole cut out of the gear; in the outline version
            // it is a second stroked ring.
            d.solid = gear().subtracted(circle(12, 12, 3.2));
        } else {
            d.stroked = gear();
            d.stroked.addPath(circle(12, 12, 3.2));
        }
        break;
    case Icon::eye:
    case Icon::eyeOff: {
        // Two cubic curves, one bulging up and one down, meet at x 2 and x 22 to form the eye's
        // outline.
        QPainterPath almond({2, 12});
        almond.cubicTo(5.5, 5.5, 18.5, 5.5, 22, 12);
        almond.cubicTo(18.5, 18.5, 5.5, 18.5, 2, 12);
        d.stroked = almond;
        d.stroked.addPath(circle(12, 12, 3.2));
        if (icon == Icon::eyeOff)
            d.stroked.addPath(line({3.5, 3.5}, {20.5, 20.5}));
        break;
    }
    case Icon::account: {
        d.stroked = circle(12, 12, 9.5);
        d.stroked.addPath(circle(12, 9.6, 3.2));
        QPainterPath shoulders({6.4, 18.6});
        shoulders.cubicTo(8, 14.6, 16, 14.6, 17.6, 18.6);
        d.stroked.addPath(shoulders);
        break;
    }
    case Icon::lock: {
        d.stroked = roundedRect(4.5, 10.5, 15, 10.5, 2.2);
        QPainterPath shackle({8, 10.5});
        shackle.lineTo(8, 7.5);
        shackle.cubicTo(8, 2.2, 16, 2.2, 16, 7.5);
        shackle.lineTo(16, 10.5);
        d.stroked.addPath(shackle);
        d.solid = circle(12, 15.7, 1.4);
        break;
    }
    case Icon::devicesOther:
        d.stroked = roundedRect(2.5, 7.5, 7, 13, 1.6);
        d.stroked.addPath(roundedRect(12.5, 3.5, 9, 17, 1.6));
        d.solid = circle(17, 17.3, 1.0);
        d.solid.addPath(circle(6, 17.5, 0.9));
        break;
    case Icon::devices:
        d.stroked = roundedRect(2.5, 4.5, 14, 10, 1.6);
        d.stroked.addPath(line({6.5, 19}, {11.5, 19}));
        d.stroked.addPath(line({9, 14.5}, {9, 19}));
        d.stroked.addPath(roundedRect(16, 8.5, 5.5, 11.5, 1.3));
        break;
    case Icon::chevronRight:
        d.stroked = polyline({{9.5, 6}, {15.5, 12}, {9.5, 18}});
        break;
    case Icon::help: {
        d.stroked = circle(12, 12, 9.5);
        QPainterPath mark({9.3, 9.6});
        mark.cubicTo(9.3, 6.4, 14.8, 6.4, 14.7, 9.6);
        mark.cubicTo(14.6, 11.6, 12, 11.7, 12, 14);
        d.stroked.addPath(mark);
        d.solid = circle(12, 17, 1.15);
        break;
    }
    case Icon::info:
        d.stroked = circle(12, 12, 9.5);
        d.stroked.addPath(line({12, 11}, {12, 16.5}));
        d.solid = circle(12, 7.8, 1.15);
        break;
    case Icon::deleteForever:
        d.stroked = line({4.5, 6.5}, {19.5, 6.5});
        d.stroked.addPath(polyline({{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}}));
        d.stroked.addPath(polyline({{6.3, 6.5}, {7.3, 20.5}, {16.7, 20.5}, {17.7, 6.5}}));
        d.stroked.addPath(line({10, 11}, {14, 15.5}));
        d.stroked.addPath(line({14, 11}, {10, 15.5}));
        break;
    case Icon::logout: {
        QPainterPath door({13, 4});
        door.lineTo(7, 4);
        door.quadTo(5, 4, 5, 6);
        door.lineTo(5, 18);
        door.quadTo(5, 20, 7, 20);
        door.lineTo(13, 20);
        d.stroked = door;
        d.stroked.addPath(line({10, 12}, {20, 12}));
        d.stroked.addPath(polyline({{16.5, 8.5}, {20, 12}, {16.5, 15.5}}));
        break;
    }
    case Icon::cloudCheck:
        d.stroked = cloud();
        d.stroked.addPath(polyline({{9.3, 14.6}, {11.4, 16.6}, {15.2, 12.6}}));
        break;
    case Icon::cloudSync:
        d.stroked = cloud();
        // A smaller copy of the sync arrows, radius 3.2 with barbs about 1.44 long, sits inside
        // the cloud.
        d.stroked.addPath(syncArrows({12.5, 14.2}, 3.2));
        break;
    case Icon::toggleOff:
        d.stroked = roundedRect(2, 6.5, 20, 11, 5.5);
        d.stroked.addPath(circle(7.5, 12, 3));
        break;
    case Icon::desktop:
        d.stroked = roundedRect(2.5, 4, 19, 12.5, 1.6);
        d.stroked.addPath(line({8.5, 20.5}, {15.5, 20.5}));
        d.stroked.addPath(line({12, 16.5}, {12, 20.5}));
        break;
    case Icon::back:
        d.stroked = line({19.5, 12}, {5, 12});
        d.stroked.addPath(polyline({{11, 6}, {5, 12}, {11, 18}}));
        break;
    case Icon::errorOutline:
        d.stroked = circle(12, 12, 9.5);
        d.stroked.addPath(line({12, 7.3}, {12, 13}));
        d.solid = circle(12, 16.5, 1.15);
        break;
    case Icon::systemUpdate: {
        d.stroked = line({12, 3.5}, {12, 15});
        d.stroked.addPath(polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}));
        QPainterPath tray({4, 15.5});
        tray.lineTo(4, 18.5);
        tray.quadTo(4, 20.5, 6, 20.5);
        tray.lineTo(18, 20.5);
        tray.quadTo(20, 20.5, 20, 18.5);
        tray.lineTo(20, 15.5);
        d.stroked.addPath(tray);
        break;
    }
    case Icon::close:
        d.stroked = line({6, 6}, {18, 18});
        d.stroked.addPath(line({18, 6}, {6, 18}));
        break;
    case Icon::sun:
        d.stroked = circle(12, 12, 4);
        // Eight rays at 45-degree steps run from radius 7 to 9.5, leaving 3 units of space outside
        // the radius-4 disc.
        for (int i = 0; i < 8; ++i) {
            const qreal a = qDegreesToRadians(45.0 * i);
            d.stroked.addPath(line({12 + 7 * qCos(a), 12 + 7 * qSin(a)}, {12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a)}));
        }
        break;
    case Icon::moon:
        // Removing an offset disc from the larger disc leaves a crescent; simplified() turns the
        // result into a single outline to stroke.
        d.stroked = circle(11.5, 12.5, 8.5).subtracted(circle(16.5, 8, 7)).simplified();
        break;
    case Icon::search:
        d.stroked = circle(10.5, 10.5, 6.5);
        d.stroked.addPath(line({15.3, 15.3}, {20.5, 20.5}));
        break;
    }
    return d;
}

} // namespace

// save and restore keep the caller's pen, brush and transform unchanged. The x and y scales are
// set on their own, so a rectangle that is not square stretches the icon. The solid path is drawn
// after the stroked path, so filled parts cover strokes where the two overlap.
void paintIcon(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color, bool filled)
{
    const Drawing drawing = drawingFor(icon, filled);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    // Sync has no solid shapes, so its filled version is a heavier 2.6 stroke instead.
    const bool bold = filled && icon == Icon::sync;
    QPen pen(color, bold ? 2.6 : strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawing.stroked);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(drawing.solid);
    painter.restore();
}

// The backing store is size × devicePixelRatio physical pixels, for example 48 × 48 for size 24 at
// 2.0. Setting the ratio lets paintIcon work in the logical size. The transparent fill is needed
// because a new QPixmap's contents are undefined.
QPixmap iconPixmap(Icon icon, const QColor &color, int size, bool filled, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, icon, QRectF(0, 0, size, size), color, filled);
    return pixmap;
}

QIcon makeIcon(Icon icon, const QColor &color, int size, bool filled)
{
    // This uses iconPixmap's default device pixel ratio of 2.0.
    return QIcon(iconPixmap(icon, color, size, filled));
}

} // namespace tandril
