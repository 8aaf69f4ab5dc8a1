/*
 * Collects printed text as lines of runs, each with the bold setting it was printed under, and
 * paints them together when the job ends. Painting goes to a given target printer, else to a PDF
 * path, else to the default printer, and text too wide for the page is wrapped. Nothing is painted
 * before endDoc; killDoc drops what was collected, and both forget the column count so that the
 * next job measures again. The preview takes the same route, with a new QtPrinter on the dialog's
 * target for each paint request.
 */
#include "qt/qtprinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>

#include <algorithm>

#include "support/errors.h"

namespace frondel {

namespace {

QFont printingFont() {
    QFont regular(QStringLiteral("DejaVu Sans Mono"));
    // Should the named font be absent, the hint makes Qt prefer another fixed-pitch one;
    // pageColumns measures a single blank and depends on equal widths.
    regular.setStyleHint(QFont::Monospace);
    regular.setPointSizeF(10.0);
    return regular;
}

}  // namespace

int32_t QtPrinter::pageColumns() {
    if (columns_ > 0) return columns_;
    QPrinter printer(QPrinter::HighResolution);
    if (pdfPath_) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) printer.setPrinterName(info.printerName());
    }
    printer.setFullPage(false);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal blank = QFontMetricsF(printingFont(), &printer).horizontalAdvance(QLatin1Char(' '));
    // Rounded down, and at least 1: a page 4750 pixels wide with blanks of 50 gives 95 columns. A
    // stored 0 means not measured yet.
    columns_ = blank > 0 ? std::max(1, static_cast<int32_t>(page.width() / blank)) : 1;
    return columns_;
}

void QtPrinter::print(const std::string& text, bool endLine) {
    // print("a", false) followed by print("b", true) makes one line of two runs; the call after
    // that opens a new line.
    if (!lineOpen_) {
        lines_.push_back({});
        lineOpen_ = true;
    }
    lines_.back().runs.push_back({text, bold_});
    if (endLine) lineOpen_ = false;
}

void QtPrinter::killDoc() {
    lines_.clear();
    lineOpen_ = false;
    columns_ = 0;
}

void QtPrinter::endDoc() {
    // Whatever happens, this job is over: a failed job is not kept for the next one.
    std::vector<Line> lines;
    lines.swap(lines_);
    lineOpen_ = false;
    columns_ = 0;

    QPrinter own(QPrinter::HighResolution);
    QPrinter& printer = target_ ? *target_ : own;
    if (target_) {
        lastPrinter_ = printer.printerName().toStdString();
    } else if (pdfPath_) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*pdfPath_));
        lastPrinter_.clear();
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw AppError(err::PrinterError, "Printer error: no default printer is installed");
        printer.setPrinterName(info.printerName());
        if (!printer.isValid())
            throw AppError(err::PrinterError,
                           "Printer error: the default printer " + info.printerName().toStdString() +
                               " cannot be used");
        lastPrinter_ = info.printerName().toStdString();
    }
    if (!target_) {
        printer.setDocName(QStringLiteral("Frondel"));
        printer.setFullPage(false);
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (pdfPath_)
            throw AppError(err::PrinterError, "Printer error: cannot write " + *pdfPath_);
        throw AppError(err::PrinterError, "Printer error: the printer " + lastPrinter_ + " refused the job");
    }
    const QFont regular = printingFont();
    QFont bold = regular;
    bold.setBold(true);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal width = page.width();
    const QFontMetricsF metrics(regular, &printer);
    const QFontMetricsF boldMetrics(bold, &printer);
    const qreal lineHeight = metrics.lineSpacing();
    // y is a baseline: the first line sits one ascent below the top, and a line fits only while
    // its descent also stays on the page.
    qreal y = metrics.ascent();
    const auto newLine = [&] {
        y += lineHeight;
        if (y + metrics.descent() > page.height()) {
            if (!printer.newPage()) {
                painter.end();
                throw AppError(err::PrinterError, "Printer error: the printer refused a new page");
            }
            y = metrics.ascent();
        }
    };
    for (size_t li = 0; li < lines.size(); ++li) {
        if (li > 0) newLine();
        // A line wider than the page goes on below, indented as the line itself (up to
        // half the page), so that nothing of it is cut off at the margin.
        qreal lead = 0;
        for (const Run& run : lines[li].runs) {
            const QString t = QString::fromStdString(run.text);
            qsizetype blanks = 0;
            while (blanks < t.size() && t.at(blanks) == QLatin1Char(' ')) ++blanks;
            // Indentation may be spread over several runs, so blank ones add up until a run holds
            // another character.
            lead += (run.bold ? boldMetrics : metrics).horizontalAdvance(t.left(blanks));
            if (blanks < t.size()) break;
        }
        const qreal continuation = std::min(lead, width / 2);
        qreal x = 0;
        for (const Run& run : lines[li].runs) {
            const QFontMetricsF& fm = run.bold ? boldMetrics : metrics;
            painter.setFont(run.bold ? bold : regular);
            QString rest = QString::fromStdString(run.text);
            while (!rest.isEmpty()) {
                // The longest start of rest that fits in what is left of the line.
                qsizetype lo = 0, hi = rest.size();
                while (lo < hi) {
                    // Rounded up so that the search ends: with lo 3 and hi 4, rounding down would
                    // test 3 again and again. A result of 0 means that not even one character
                    // fits.
                    const qsizetype mid = (lo + hi + 1) / 2;
                    if (x + fm.horizontalAdvance(rest.left(mid)) <= width) lo = mid;
                    else hi = mid - 1;
                }
                qsizetype take = lo;
                // Blanks at the end of a line may run past the margin: they show nothing.
                if (take < rest.size() && rest.mid(take).trimmed().isEmpty()) take = rest.size();
                if (take < rest.size()) {
                    // Keeps the cut from falling between the two halves of a surrogate pair.
                    if (take > 0 && rest.at(take - 1).isHighSurrogate()) --take;
                    // Break after the last blank that fits, when the piece has one past
                    // the indentation.
                    const qsizetype blank = rest.left(take).lastIndexOf(QLatin1Char(' '));
                    if (blank > 0 && x + fm.horizontalAdvance(rest.left(blank)) > continuation) take = blank + 1;
                    // When a run starts too near the margin, take stays 0: nothing is drawn and
                    // the run moves to a new line at continuation, where this rule guarantees
                    // progress.
                    if (take == 0 && x <= continuation) take = 1;  // at least one character a line
                }
                const QString piece = rest.left(take);
                if (!piece.isEmpty()) {
                    painter.drawText(QPointF(x, y), piece);
                    x += fm.horizontalAdvance(piece);
                }
                rest.remove(0, take);
                if (!rest.isEmpty()) {
                    newLine();
                    x = continuation;
                }
            }
        }
    }
    if (!painter.end())
        throw AppError(err::PrinterError, "Printer error: the job could not be completed");
}

void showPrintPreview(QWidget* parent, const std::function<void(Printer&)>& print) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Frondel"));
    printer.setFullPage(false);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print preview"));
    // The dialog asks again when its pages must be redrawn, so print can run several times and
    // must produce the whole job, endDoc included, each time. Holding it by reference works
    // because exec returns only after the dialog has closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&print](QPrinter* target) {
        QtPrinter pages(*target);
        print(pages);
    });
    dialog.exec();
}

}  // namespace frondel
