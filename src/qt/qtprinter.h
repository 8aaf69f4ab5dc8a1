// The printer service on Qt print support: a text surface whose lines are kept until
// endDoc(), then laid out line after line with page breaks and sent as one job to the
// system's default printer, or written to a PDF file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/platform.h"

class QPrinter;
class QWidget;

namespace frondel {

class QtPrinter : public Printer {
public:
    // Prints to the system's default printer.
    QtPrinter() = default;
    // Writes every job to this PDF file instead.
    explicit QtPrinter(std::string pdfPath) : pdfPath_(std::move(pdfPath)) {}
    // Lays every job out on target (not owned), as it is set up: the printer or the
    // preview of a print preview dialog.
    explicit QtPrinter(QPrinter& target) : target_(&target) {}

    void setFontBold(bool bold) override { bold_ = bold; }
    bool fontBold() const override { return bold_; }
    void print(const std::string& text, bool endLine) override;
    // Lays out and sends the job. No default printer, or a printer that refuses the job,
    // throws AppError(err::PrinterError) with a description saying why; nothing of the
    // job is printed then.
    void endDoc() override;
    // Throws the job away.
    void killDoc() override;
    // Characters of the printing font across the page of the printer the job goes to
    // (the default page when no printer is installed), worked out once per job.
    int32_t pageColumns() override;

    // The name of the printer the last job went to ("" for a PDF file).
    const std::string& lastPrinter() const { return lastPrinter_; }

private:
    struct Run {
        std::string text;
        bool bold;
    };
    struct Line {
        std::vector<Run> runs;
    };
    std::vector<Line> lines_;
    bool lineOpen_ = false;
    bool bold_ = false;
    std::optional<std::string> pdfPath_;
    QPrinter* target_ = nullptr;
    std::string lastPrinter_;
    int32_t columns_ = 0;  // 0: not yet worked out for this job
};

// Shows the pages that print runs on its printer in Qt's print preview dialog (parent
// may be nullptr), from which the user can print them to any printer Qt offers or to a
// PDF file. print is run again whenever the dialog needs the pages.
void showPrintPreview(QWidget* parent, const std::function<void(Printer&)>& print);

}  // namespace frondel
