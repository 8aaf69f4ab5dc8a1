#include "qt/qtprinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "support/errors.h"

namespace frondel {

void QtPrinter::print(const std::string& text, bool endLine) {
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
}

void QtPrinter::endDoc() {
    // Whatever happens, this job is over: a failed job is not kept for the next one.
    std::vector<Line> lines;
    lines.swap(lines_);
    lineOpen_ = false;

    QPrinter printer(QPrinter::HighResolution);
    if (pdfPath_) {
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
    printer.setDocName(QStringLiteral("Frondel"));
    printer.setFullPage(false);

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (pdfPath_)
            throw AppError(err::PrinterError, "Printer error: cannot write " + *pdfPath_);
        throw AppError(err::PrinterError, "Printer error: the printer " + lastPrinter_ + " refused the job");
    }
    QFont regular(QStringLiteral("DejaVu Sans Mono"));
    regular.setStyleHint(QFont::Monospace);
    regular.setPointSizeF(10.0);
    QFont bold = regular;
    bold.setBold(true);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRectF area(0, 0, page.width(), page.height());
    QFontMetricsF metrics(regular, &printer);
    const qreal lineHeight = metrics.lineSpacing();
    qreal y = metrics.ascent();
    for (const Line& line : lines) {
        if (y + metrics.descent() > area.height()) {
            if (!printer.newPage()) {
                painter.end();
                throw AppError(err::PrinterError, "Printer error: the printer refused a new page");
            }
            y = metrics.ascent();
        }
        qreal x = 0;
        for (const Run& run : line.runs) {
            painter.setFont(run.bold ? bold : regular);
            const QString text = QString::fromStdString(run.text);
            painter.drawText(QPointF(x, y), text);
            x += QFontMetricsF(run.bold ? bold : regular, &printer).horizontalAdvance(text);
        }
        y += lineHeight;
    }
    if (!painter.end())
        throw AppError(err::PrinterError, "Printer error: the job could not be completed");
}

}  // namespace frondel
