// Small conversions shared by the Qt front end: UTF-8 strings, twips and pixels,
// colours, fonts and a guard that keeps model failures from unwinding through Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

#include <cmath>
#include <functional>
#include <string>

namespace frondel {

class Control;

inline QString toQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

// One inch is 1440 twips.
// Pixels are the nearest whole number, halves to the even neighbour, as every rounding
// to an integer in the program.
inline int twipsToPx(float twips, int dpi) { return static_cast<int>(std::nearbyint(static_cast<double>(twips) * dpi / 1440.0)); }
inline float pxToTwips(int px, int dpi) { return static_cast<float>(static_cast<double>(px) * 1440.0 / dpi); }

// How much larger the desktop's default text is than the size the layouts were drawn for
// (Qt's own default, 9 points): 1 for that size or smaller. Controls, their fonts and
// their places grow by it, so that larger text still fits where it stands.
double desktopTextScale();
// The dots per inch a widget's layout is placed with: the widget's logical resolution
// (which follows the desktop's scale factor) grown by desktopTextScale().
int layoutDpiX(const QWidget* w);
int layoutDpiY(const QWidget* w);

// A colour in the 0x00BBGGRR form; values with the top bit set name a system colour and
// give an invalid QColor (the widget keeps its palette).
QColor toQColor(uint32_t colour);

// The font a control asks for (face, size in points, bold, italic).
QFont controlFont(const Control& c);

// Turns text with CR LF, lone CR or LF line ends into Qt's "\n" form.
QString toQLines(const std::string& s);

// Runs a model call from a Qt event handler. A failure that reaches here is shown in a
// message box instead of unwinding through the event loop.
void guarded(const std::function<void()>& fn);

}  // namespace frondel
