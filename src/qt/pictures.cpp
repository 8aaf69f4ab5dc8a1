/*
 * Turns picture texts into Qt icons and pixmaps. A text that starts with "node:" is looked up in a
 * table of icons painted with QPainter on first use; other text is taken as a file path, made
 * absolute and loaded through a cache kept by path. Tree decorations add a layer on top: the image
 * list is asked first, then the text is resolved as an icon path, and the closed folder stands in
 * when nothing loads. The tables are function-local statics filled on demand, and since they hold
 * pixmaps the first call must come after the QApplication exists.
 */
#include "qt/pictures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "qt/convert.h"
#include "support/icons.h"
#include "support/platform.h"
#include "winsys/treeview.h"

namespace frondel {

namespace {

// Side of the square the node pictures are painted on. The coordinates in the draw functions are
// written for this grid, so another value would crop the pictures or leave a margin instead of
// scaling them.
constexpr int kSide = 16;

// A new QPixmap has undefined contents, so it is filled before anything is painted; what the
// shapes leave uncovered stays see-through.
QPixmap canvas() {
    QPixmap pm(kSide, kSide);
    pm.fill(Qt::transparent);
    return pm;
}

void begin(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
}

// A small tree: round crown over a trunk; `old` draws it faded.
QPixmap drawRoot(bool old) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    const QColor trunk = old ? QColor(140, 120, 100) : QColor(120, 72, 30);
    const QColor crown = old ? QColor(170, 170, 150) : QColor(40, 150, 50);
    const QColor edge = old ? QColor(110, 110, 95) : QColor(20, 90, 25);
    p.setPen(Qt::NoPen);
    p.setBrush(trunk);
    // The trunk is painted first because the crown, which reaches down to y = 11, must cover its
    // top two pixels (it starts at y = 9).
    p.drawRect(QRectF(6.5, 9, 3, 6));
    p.setPen(QPen(edge, 1));
    p.setBrush(crown);
    p.drawEllipse(QRectF(2, 1, 12, 10));
    if (old) {
        // A clock hand marks the old root.
        p.setPen(QPen(QColor(90, 60, 40), 1.2));
        // Both hands start at (8, 6), the centre of the crown's rectangle (2 + 12/2, 1 + 10/2).
        p.drawLine(QPointF(8, 6), QPointF(8, 3));
        p.drawLine(QPointF(8, 6), QPointF(10.5, 6));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 210, 110));
        p.drawEllipse(QRectF(4.5, 3, 4, 3));
    }
    return pm;
}

// Paints back to front: the body with its tab is common to both states, and only the front panel
// laid over its lower part differs.
QPixmap drawFolder(bool open) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    const QColor edge(150, 110, 20);
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(230, 180, 60));
    // Back with its tab.
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    if (open) {
        // The front flap tilts forward.
        p.setBrush(QColor(250, 215, 110));
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.drawPath(flap);
    } else {
        p.setBrush(QColor(245, 200, 80));
        // The closed front ends at (14.5, 13.5), the same corner as the back, so that the outlines
        // coincide.
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
    return pm;
}

// A sheet of paper with a folded corner and text lines.
QPixmap drawLeaf() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    p.setPen(QPen(QColor(90, 90, 110), 1));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10, 1.5);
    sheet.lineTo(13.5, 5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setBrush(QColor(210, 210, 225));
    QPainterPath fold;
    // The triangle reuses the ends of the sheet's cut corner, (10, 1.5) and (13.5, 5); move them
    // together.
    fold.moveTo(10, 1.5);
    fold.lineTo(10, 5);
    fold.lineTo(13.5, 5);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(QPen(QColor(110, 140, 200), 1));
    // Gives three lines, at y = 7.5, 9.5 and 11.5; the next step, 13, ends the loop before the
    // sheet's lower edge.
    for (int y = 7; y <= 12; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(12, y + 0.5));
    return pm;
}

// A luggage tag with "=" on it: a name = value pair.
QPixmap drawAttrib() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    p.setPen(QPen(QColor(30, 90, 160), 1));
    p.setBrush(QColor(120, 180, 240));
    QPainterPath tag;
    tag.moveTo(1.5, 8);
    tag.lineTo(5.5, 3.5);
    tag.lineTo(14.5, 3.5);
    tag.lineTo(14.5, 12.5);
    tag.lineTo(5.5, 12.5);
    tag.closeSubpath();
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4, 6.5, 3, 3));
    p.setPen(QPen(QColor(20, 50, 110), 1.4));
    p.drawLine(QPointF(9, 6.5), QPointF(13, 6.5));
    p.drawLine(QPointF(9, 9.5), QPointF(13, 9.5));
    return pm;
}

// A speech bubble with three dots.
QPixmap drawComment() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    p.setPen(QPen(QColor(60, 120, 60), 1));
    p.setBrush(QColor(200, 240, 190));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 1.5, 13, 9.5), 3, 3);
    QPainterPath tail;
    tail.moveTo(4, 10);
    tail.lineTo(3.5, 14.5);
    tail.lineTo(8, 10);
    tail.closeSubpath();
    // The tail overlaps the bubble by one pixel (y from 10 to 11). Uniting the paths gives a
    // single outline; drawn separately, an edge would run across the join.
    p.drawPath(bubble.united(tail));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 100, 50));
    // The dots span x = 4 to 6, 7 to 9 and 10 to 12, which centres the row on x = 8.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(4 + i * 3, 5.3, 2, 2));
    return pm;
}

// Square brackets around a dot: a block of character data.
QPixmap drawCdata() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    p.setBrush(QColor(245, 235, 250));
    p.setPen(QPen(QColor(200, 180, 215), 1));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    QPen pen(QColor(120, 40, 150), 1.6);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The bracket paths are open, but drawPath would still fill them as if closed, so the brush is
    // switched off until the dot is drawn.
    p.setBrush(Qt::NoBrush);
    QPainterPath l;
    l.moveTo(6, 3.5);
    l.lineTo(3.5, 3.5);
    l.lineTo(3.5, 12.5);
    l.lineTo(6, 12.5);
    p.drawPath(l);
    QPainterPath r;
    r.moveTo(10, 3.5);
    r.lineTo(12.5, 3.5);
    r.lineTo(12.5, 12.5);
    r.lineTo(10, 12.5);
    p.drawPath(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 40, 150));
    p.drawEllipse(QRectF(6.8, 6.8, 2.4, 2.4));
    return pm;
}

// A bough: a brown stem with leaves.
QPixmap drawRamo() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    begin(p);
    p.setPen(QPen(QColor(110, 70, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 14), QPointF(14, 2));
    p.setPen(QPen(QColor(30, 110, 40), 0.8));
    p.setBrush(QColor(90, 180, 70));
    const QPointF leaves[] = {{5, 8}, {8, 5}, {11, 2.5}, {8.5, 11}, {11.5, 8}};
    // This overload takes a centre and two radii, so each leaf is 4 wide and 2.6 high around its
    // point.
    for (const QPointF& c : leaves) p.drawEllipse(c, 2, 1.3);
    return pm;
}

// The hash finds an icon by name but has no dependable order, so the list keeps the order in which
// the names were added.
struct Drawn {
    QStringList names;
    QHash<QString, QIcon> icons;
};

// Paints the whole set once, on the first call; later calls share the same constant table.
const Drawn& drawn() {
    static const Drawn d = [] {
        Drawn r;
        // Fills the list and the hash together so that each listed name has an icon.
        auto add = [&r](const char* name, const QPixmap& pm) {
            r.names << QLatin1String(name);
            r.icons.insert(QLatin1String(name), QIcon(pm));
        };
        add("node:Root", drawRoot(false));
        add("node:Close", drawFolder(false));
        add("node:Open", drawFolder(true));
        add("node:Leaf", drawLeaf());
        add("node:Attrib", drawAttrib());
        add("node:Comment", drawComment());
        add("node:Cdata", drawCdata());
        add("node:Ramo", drawRamo());
        add("node:RootOld", drawRoot(true));
        return r;
    }();
    return d;
}

// Icons loaded from files, by path; bounded so that a tree naming many files cannot grow it
// without end.
QHash<QString, QIcon>& fileCache() {
    static QHash<QString, QIcon> cache;
    return cache;
}

// A file that cannot be read is cached too, as a null icon, so it is not opened again on each
// request. In return, a file that appears or changes later is not noticed while its entry lasts.
QIcon loadFile(const QString& path) {
    auto& cache = fileCache();
    auto it = cache.constFind(path);
    if (it != cache.constEnd()) return *it;
    QIcon icon;
    QImageReader reader(path);
    // .ico files hold several sizes; take them all so the view picks the best.
    do {
        // The first image is read before any jump to the next. A failed read ends the loop but
        // keeps the sizes already added; if the first read fails the icon stays null.
        QImage img = reader.read();
        if (img.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(img));
    } while (reader.jumpToNextImage());
    // Drops the whole table at 512 entries instead of tracking age. Clearing before the insert
    // keeps the new icon in it.
    if (cache.size() >= 512) cache.clear();
    cache.insert(path, icon);
    return icon;
}

QString filePath(const std::string& picture) {
    QString path = toQ(picture);
#ifndef _WIN32
    // Outside Windows a backslash is an ordinary file name character, so it must be replaced
    // before QFileInfo looks at the path: "a\b.ico" becomes "a/b.ico".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    QFileInfo info(path);
    if (info.isRelative()) info.setFile(toQ(folders().iconsBase) + QLatin1Char('/') + path);
    return info.absoluteFilePath();
}

}  // namespace

QIcon drawnPicture(const QString& name) { return drawn().icons.value(name); }

QStringList drawnPictureNames() { return drawn().names; }

// The "node:" prefix decides alone and is case-sensitive: an unknown name behind it gives a null
// icon and is not tried as a file.
QIcon pictureIcon(const std::string& picture) {
    if (picture.empty()) return QIcon();
    const QString name = toQ(picture);
    if (name.startsWith(QLatin1String("node:"))) return drawnPicture(name);
    return loadFile(filePath(picture));
}

QPixmap picturePixmap(const std::string& picture) {
    const QIcon icon = pictureIcon(picture);
    if (icon.isNull()) return QPixmap();
    const QList<QSize> sizes = icon.availableSizes();
    // Starts from 16 by 16 and moves only to a larger area: with sizes 16, 32 and 48 the last wins
    // (2304 against 256 and 1024). If the icon holds only smaller images, 16 by 16 is requested,
    // and QIcon does not scale up to meet it.
    QSize best(kSide, kSide);
    for (const QSize& s : sizes)
        if (s.width() * s.height() > best.width() * best.height()) best = s;
    return icon.pixmap(best);
}

QIcon nodeDecoration(const ImageList* list, std::string_view image) {
    if (image.empty()) return QIcon();
    if (list) {
        // An empty answer from the list means that the text goes on to be tried as a path. A key
        // that has a picture is final: if the picture fails to load, the closed folder is shown
        // and no path is tried.
        const std::string picture = list->picture(image);
        if (!picture.empty()) {
            const QIcon icon = pictureIcon(picture);
            if (!icon.isNull()) return icon;
            return drawnPicture(QStringLiteral("node:Close"));
        }
    }
    // Resolving a path touches the file system; views ask for decorations on every paint,
    // so the answer is kept per image text.
    static QHash<QString, QIcon> resolved;
    // Only answers from the path route are kept here; those from an image list are looked up anew,
    // since the same text can mean another picture in another list.
    const QString key = toQ(image);
    auto it = resolved.constFind(key);
    if (it != resolved.constEnd()) return *it;
    QIcon icon;
    if (const std::optional<std::string> path = resolveIconPath(folders().iconsBase, std::string(image)))
        icon = loadFile(toQ(*path));
    if (icon.isNull()) icon = drawnPicture(QStringLiteral("node:Close"));
    if (resolved.size() >= 512) resolved.clear();
    resolved.insert(key, icon);
    return icon;
}

}  // namespace frondel
