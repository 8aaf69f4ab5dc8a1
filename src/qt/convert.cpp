/*
 * Turns model colours, fonts and text into their Qt forms, and runs model calls with their
 * exceptions caught. desktopTextScale feeds both the layout dpi and controlFont, so that controls
 * and their text grow by the same factor.
 */
#include "qt/convert.h"

#include <QApplication>
#include <QWidget>
#include <QMessageBox>

#include "support/errors.h"
#include "winsys/control.h"

namespace frondel {

QColor toQColor(uint32_t colour) {
    // A value with the top bit set is not read as RGB. Otherwise red is the lowest byte:
    // 0x00FF8000 gives red 0, green 128, blue 255.
    if (colour & 0x80000000u) return QColor();
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

double desktopTextScale() {
    constexpr double kLayoutPoints = 9.0;
    const double pt = QApplication::font().pointSizeF();
    // Layouts never shrink: 12 points give 1.33, 8 points give 1. A font sized in pixels reports
    // -1 and gives 1 too.
    return pt > kLayoutPoints ? pt / kLayoutPoints : 1.0;
}

int layoutDpiX(const QWidget* w) { return static_cast<int>(std::lround(w->logicalDpiX() * desktopTextScale())); }
int layoutDpiY(const QWidget* w) { return static_cast<int>(std::lround(w->logicalDpiY() * desktopTextScale())); }

QFont controlFont(const Control& c) {
    QFont f = QApplication::font();
    const QString face = toQ(c.fontName());
    // The classic default face maps to the desktop's own sans serif.
    if (face.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0 &&
        face.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        f.setFamily(face);
    else
        // Layouts were measured with a narrow face: a slightly condensed width keeps
        // captions inside their controls.
        f.setStretch(QFont::SemiCondensed);
    // The hint guides Qt's choice when the face is missing. "MS Sans Serif" contains Serif, hence
    // the test for Sans below.
    if (face.startsWith(QLatin1String("Courier"), Qt::CaseInsensitive) ||
        face.contains(QLatin1String("Mono"), Qt::CaseInsensitive) ||
        face.compare(QLatin1String("Lucida Console"), Qt::CaseInsensitive) == 0)
        f.setStyleHint(QFont::TypeWriter);
    else if (face.contains(QLatin1String("Serif"), Qt::CaseInsensitive) && !face.contains(QLatin1String("Sans"), Qt::CaseInsensitive))
        f.setStyleHint(QFont::Serif);
    f.setPointSizeF(c.fontSize() * desktopTextScale());
    f.setBold(c.fontBold());
    f.setItalic(c.fontItalic());
    return f;
}

QString toQLines(const std::string& s) {
    QString q = toQ(s);
    // The pair goes first, or each CR LF would become two line breaks.
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

// The caller is not told of a failure: variables that fn was to set keep their earlier values.
void guarded(const std::function<void()>& fn) {
    QString message;
    try {
        fn();
        return;
    } catch (const AppError& e) {
        message = QStringLiteral("%1 - %2").arg(e.number()).arg(toQ(e.description()));
    } catch (const std::exception& e) {
        message = toQ(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Frondel"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Keeps a message that looks like HTML from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace frondel
