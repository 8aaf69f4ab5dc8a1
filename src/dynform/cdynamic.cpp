#include "dynform/cdynamic.h"

#include <filesystem>

#include "dynform/ccheckbox.h"
#include "dynform/ccombobox.h"
#include "dynform/ccommand.h"
#include "dynform/cframe.h"
#include "dynform/clabel.h"
#include "dynform/cobjcoll.h"
#include "dynform/cpscroll.h"
#include "dynform/ctextbox.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "winsys/control.h"
#include "winsys/form.h"

namespace frondel {

namespace {

// Fields count from 1, and since empty ones are skipped, a model line holds a place with "_": in
// LABEL||Name the text Name is field 2, not 3.
std::string field(const std::string& params, int16_t n) { return getToken(params, n, "|"); }

// An integer field: the platform's conversion (blanks allowed, a fraction rounded); an
// empty or non-numeric text throws.
int16_t intField(const std::string& text) { return str::cintText(text, platform().separators()); }

// A value field: the leading decimal number, 0 when there is none, rounded to 16 bits.
int16_t valueField(const std::string& text) { return cint16(str::val(text)); }

// Checks a column number counted from 0 and turns it into an array index. The signed parameter
// matters: a "." in the first column of LAYOUTNCOL asks for column -1, which must throw here and
// not wrap to a huge index.
std::size_t column(int32_t i) {
    if (i < 0 || i > 20) throw AppError(err::SubscriptOutOfRange);
    return static_cast<std::size_t>(i);
}

bool fileOrFolderExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // With the error_code overload a failed look-up does not throw; the path then counts as
    // missing.
    return std::filesystem::exists(std::filesystem::path(nativePath(path)), ec);
}

bool endsWithCR(const std::string& type) { return type.size() >= 2 && type.compare(type.size() - 2, 2, "CR") == 0; }

}  // namespace

// A setting line that comes before the form's first control ends up here with nothing to act on;
// the exception stops the read and readModel reports the line.
cDynObj& cDynamic::current() {
    if (!currentControl_) throw AppError(err::ObjectNotSet);
    return *currentControl_;
}

bool cDynamic::readModel(const std::string& fpath, int16_t level, cObjColl* fields, TabStrip* TabStrip1,
                         Control* fraRight) {
    if (!fileOrFolderExists(fpath)) {
        msgBox("Il file di configurazione(" + fpath + ") non esiste");
        return false;
    }
    writeLog(1, 0, "readModel:" + fpath + " level: " + str::decimal(level));
    fields_ = fields;
    tabStrip_ = TabStrip1;
    fraRight_ = fraRight;

    int step = 1;
    int16_t nline = 0;
    // The outer frame of the last tab page made by this call (an ATTR right after a TAB
    // line goes to it).
    std::shared_ptr<cFrame> outer;
    try {
        if (level == 0) {
            currentContainer_.reset();
            currentPanel_.reset();
            currentControl_.reset();
            firstInner_.reset();
            firstOuter_.reset();
            firstPanel_.reset();
            for (std::size_t i = 0; i < 20; ++i) {
                columnX_[i] = 0;
                columnWidth_[i] = 0;
            }
            rowPitch_ = 0;
            ntab = 0;
            nfld = 1;
            nrow4tab = 1;
            nfld4row = 0;
            rowLabel_ = nullptr;
            if (!TabStrip1) throw AppError(err::ObjectNotSet);
            const int32_t tabs = TabStrip1->tabCount();
            for (int32_t i = 0; i < tabs; ++i) TabStrip1->removeTab(1);
        }
        TextReader in(fpath);
        while (!in.eof()) {
            const std::string line = in.readLine();
            nline = add16(nline, 1);
            step = 2;
            handleLine(line, outer, step);
            step = 2;
        }
        step = 100;
        if (level == 0 && firstInner_) {
            firstInner_->visible(true);
            if (!firstOuter_) throw AppError(err::ObjectNotSet);
            firstOuter_->visible(true);
            if (!firstPanel_) throw AppError(err::ObjectNotSet);
            firstPanel_->refresh();
        }
        return true;
    } catch (...) {
        writeLog(0, 0,
                 "Errore leggendo file(" + std::to_string(step) + ") " + fpath + " alla linea " + str::decimal(nline) +
                     "-" + currentErrorDescription());
        return false;
    }
}

void cDynamic::handleLine(const std::string& rawLine, std::shared_ptr<cFrame>& outer, int& step) {
    std::string line = rawLine;
    for (auto& ch : line)
        if (ch == '\t') ch = ' ';
    line = str::ltrim(line);
    if (!line.empty() && line[0] == '#') return;
    // Only the keyword is folded to upper case; the parameters keep their case because they hold
    // names and captions. A keyword that matches no branch below is ignored without a message.
    const std::string keyword = str::ucase(getBraceHead(line));
    // Kept in a member because LoadElem is handed only the type and reads the remaining fields
    // from here.
    params_ = getBraceBody(line);
    const std::string& p = params_;

    if (keyword == "PROJECT") {
        project = p;
    } else if (keyword == "VERSION" || keyword == "INCLUDE" || keyword == "DEFINE" || keyword == "VAR" ||
               keyword == "COLOR" || keyword == "VALUES" || keyword == "SEARCH") {
        // Accepted; no effect on the form.
    } else if (keyword == "TYPE") {
        step = 3;
        const std::string type = field(p, 1);
        currentType_ = str::ucase(type);
        if (currentType_ == "TAB")
            makeTab(p, outer);
        else
            LoadElem(type, currentContainer_);
    } else if (keyword == "NAME") {
        current().name(p);
    } else if (keyword == "FORMULA") {
        current().formula(p);
    } else if (keyword == "ENABLE") {
        current().enable(kTrue);
    } else if (keyword == "DISABLE") {
        current().enable(kFalse);
    } else if (keyword == "ATTR") {
        // A TAB line does not become the current control, so its ATTR is sent to the outer frame
        // directly. If the TAB line was read by an earlier call, outer is empty and the read ends
        // with an error.
        if (currentType_ == "TAB") {
            if (!outer) throw AppError(err::ObjectNotSet);
            outer->attr(p);
        } else {
            current().attr(p);
        }
    } else if (keyword == "FORMAT") {
        current().format(p);
    } else if (keyword == "HELP") {
        current().help(p);
    } else if (keyword == "FONT") {
        // A font name that fails is ignored so that the size on the same line still takes effect.
        // The size is outside the try, so a bad number ends the read.
        try {
            current().fontName(field(p, 1));
        } catch (...) {
        }
        current().fontsize(intField(field(p, 2)));
    } else if (keyword == "FONTNAME") {
        try {
            current().fontName(p);
        } catch (...) {
        }
    } else if (keyword == "FONTSIZE") {
        current().fontsize(intField(p));
    } else if (keyword == "LEN") {
        current().lenght(intField(p));
    } else if (keyword == "HEIGHT") {
        current().Height(intField(p));
    } else if (keyword == "MSG") {
        current().msg(p);
    } else if (keyword == "MODULE") {
        // The coordinates are fields 2 and 3 here, but 1 and 2 for XYPOS.
        current().x(intField(field(p, 2)));
        current().y(intField(field(p, 3)));
    } else if (keyword == "XYPOS") {
        current().x(intField(field(p, 1)));
        current().y(intField(field(p, 2)));
    } else if (keyword == "POS") {
        // All four numbers are converted before the first one is applied, so a bad field leaves
        // the control where it was.
        const int16_t x = intField(field(p, 1));
        const int16_t y = intField(field(p, 2));
        const int16_t w = intField(field(p, 3));
        const int16_t h = intField(field(p, 4));
        cDynObj& c = current();
        c.w(w);
        c.h(h);
        c.x(x);
        c.y(y);
    } else if (keyword == "OPT") {
        handleOpt(p);
    }
}

void cDynamic::makeTab(const std::string& params, std::shared_ptr<cFrame>& outer) {
    ntab = add16(ntab, 1);
    nrow4tab = 1;
    const std::string n = str::decimal(ntab);
    const std::string caption = field(params, 3);
    if (!tabStrip_ || !fields_) throw AppError(err::ObjectNotSet);
    tabStrip_->addTab("TAB" + n, caption);

    outer = std::make_shared<cFrame>();
    outer->Initialize(fields_, fraRight_, "TAB" + n);
    fields_->Add(outer, "TAB" + n);
    outer->name(caption);

    auto inner = std::make_shared<cFrame>();
    inner->Initialize(fields_, fraRight_, "FRA" + n);
    fields_->Add(inner, "FRA" + n);
    inner->name(caption);
    currentContainer_ = inner;
    dyn::need(inner->obj).setContainer(&dyn::need(outer->obj));

    auto panel = std::make_shared<CPScroll>();
    panel->ScrollingControl(ntab, inner->obj);
    panel->ScrollBarType(3);
    fields_->Add(panel, "SCR" + n);
    currentPanel_ = panel;

    if (ntab == 1) {
        firstInner_ = inner;
        firstOuter_ = outer;
        firstPanel_ = panel;
    }
    nfld4row = 0;
    rowLabel_ = nullptr;
}

// OUT fills option slots 0 to 3, IN slots 4 and 5, and OUT2 slots 6 to 9 of the current control.
// The LAYOUT forms need no control: they change the grid for later elements and leave those
// already placed alone.
void cDynamic::handleOpt(const std::string& p) {
    const std::string sub = str::ucase(field(p, 1));
    if (sub == "OUT") {
        cDynObj& c = current();
        c.opt(0, field(p, 2));
        c.opt(1, field(p, 3));
        c.opt(2, getVar(fields_, field(p, 4)));
        c.opt(3, getVar(fields_, field(p, 5)));
    } else if (sub == "OUT2") {
        cDynObj& c = current();
        c.opt(6, field(p, 2));
        c.opt(7, field(p, 3));
        c.opt(8, field(p, 4));
        c.opt(9, field(p, 5));
    } else if (sub == "IN") {
        cDynObj& c = current();
        c.opt(4, field(p, 2));
        c.opt(5, field(p, 3));
    } else if (sub == "LAYOUTCOL") {
        for (int16_t i = 1; i <= 4; ++i) {
            // Four pairs of position and width start at field 2; i = 2 reads fields 4 and 5 into
            // column 1.
            columnX_[column(i - 1)] = intField(field(p, static_cast<int16_t>(2 * i)));
            columnWidth_[column(i - 1)] = intField(field(p, static_cast<int16_t>(2 * i + 1)));
        }
    } else if (sub == "LAYOUTNCOL") {
        const int16_t n = valueField(field(p, 2));
        // An n above 21 fails at column 21; the loop never runs further than that.
        for (int32_t i = 1; i <= n; ++i) {
            // Pairs start at field 3, and "." derives a value from the column before:
            // LAYOUTNCOL|3|100|2000|.|.|.|500 gives positions 100, 2150 (100 + 2000 + 50) and 4200
            // (2150 + 2000 + 50), with widths 2000, 2000 and 500. Columns must be filled from left
            // to right because each "." reads its finished neighbour.
            const std::string xi = field(p, to16(2 * i + 1));
            const std::string wi = field(p, to16(2 * i + 2));
            if (xi == ".")
                columnX_[column(i - 1)] =
                    add16(add16(columnX_[column(i - 2)], columnWidth_[column(i - 2)]), 50);
            else
                columnX_[column(i - 1)] = valueField(xi);
            if (wi == ".")
                columnWidth_[column(i - 1)] = columnWidth_[column(i - 2)];
            else
                columnWidth_[column(i - 1)] = valueField(wi);
        }
    } else if (sub == "LAYOUTROW") {
        rowPitch_ = intField(field(p, 2));
    }
}

void cDynamic::nameFromRowLabel(cDynObj& ctl, bool isLabel) {
    auto* dc = dynamic_cast<cDynControl*>(&ctl);
    Control* made = dc ? dc->obj : nullptr;
    if (isLabel) {
        rowLabel_ = made;
        return;
    }
    // A label names the control that follows it on its row, as a person reads the row;
    // a control with neither a label nor a caption is named by its field.
    if (rowLabel_ && made && made->focusableKind()) rowLabel_->setBuddy(made);
    else if (made && made->focusableKind() && made->spokenName().empty()) made->setAccessibleName(dc->loadName);
    rowLabel_ = nullptr;
}

void cDynamic::LoadElem(const std::string& ssType, const std::shared_ptr<cFrame>& fraLast) {
    try {
        const std::string t = str::ucase(ssType);
        const std::string& p = params_;
        std::shared_ptr<cDynObj> ctl;
        if (t == "LABEL" || t == "LABELCR") {
            ctl = addLabel(fraLast, field(p, 2), field(p, 3));
        } else if (t == "TITLE") {
            ctl = addLabel(fraLast, field(p, 2), field(p, 3));
            ctl->Title(1, field(p, 3));
        } else if (t == "LTEXT" || t == "LTEXTCR") {
            ctl = addTextBox(fraLast, field(p, 2), field(p, 3), field(p, 4), field(p, 5));
            const std::string help = field(p, 7);
            if (help != "_") ctl->help(help);
        } else if (t == "CHECK" || t == "CHECKCR") {
            ctl = addCheckBox(fraLast, field(p, 2));
        } else if (t == "COMBO" || t == "COMBOCR") {
            ctl = addComboBox(fraLast, field(p, 2), field(p, 3));
        } else if (t == "COMMAND" || t == "COMMANDCR") {
            ctl = addCommand(fraLast, field(p, 2), field(p, 3), field(p, 4));
        } else {
            return;
        }
        currentControl_ = ctl;
        nameFromRowLabel(*ctl, t == "LABEL" || t == "LABELCR");
        hreposition(*ctl, columnX_[column(nfld4row)], columnWidth_[column(nfld4row)]);
        vreposition(*ctl, 0, rowPitch_);
        if (endsWithCR(ssType) || t == "TITLE") {
            ctl->bLast(kTrue);
            nrow4tab = add16(nrow4tab, 1);
            nfld4row = 0;
            rowLabel_ = nullptr;
        } else {
            nfld4row = add16(nfld4row, 1);
        }
        if (!currentPanel_) throw AppError(err::ObjectNotSet);
        currentPanel_->refresh();
    } catch (...) {
        writeLog(0, 0, "ERRORE.LoadElem(" + std::to_string(1) + "):" + ssType + "-" + currentErrorDescription());
    }
}

// The add functions share one order: Initialize with the current row, Add to the collection, then
// the element's own settings. The counter nfld is raised last, so a control that fails on the way
// is not counted.
std::shared_ptr<cDynObj> cDynamic::addLabel(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                            const std::string& sText) {
    auto l = std::make_shared<cLabel>();
    l->Initialize(fields_, cnt, sName, nrow4tab);
    if (!fields_) throw AppError(err::ObjectNotSet);
    fields_->Add(l, sName);
    l->caption(sText);
    nfld = add16(nfld, 1);
    return l;
}

std::shared_ptr<cDynObj> cDynamic::addTextBox(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                              const std::string& sLen, const std::string& sAttr,
                                              const std::string& sFormula) {
    auto t = std::make_shared<cTextBox>();
    t->Initialize(fields_, cnt, sName, nrow4tab);
    if (!fields_) throw AppError(err::ObjectNotSet);
    fields_->Add(t, sName);
    // The length has no placeholder: "_" is not a number, so intField throws.
    t->lenght(intField(sLen));
    t->attr(sAttr);
    if (sFormula != "_") t->formula(sFormula);
    // Both error settings are handed over while the box is being made, so they must be in place
    // before the read; setting them on cDynamic later does not reach existing boxes.
    t->seterror(errdest);
    t->alsoErrorBox = alsoErrorBox;
    nfld = add16(nfld, 1);
    return t;
}

std::shared_ptr<cDynObj> cDynamic::addCheckBox(const std::shared_ptr<cFrame>& cnt, const std::string& sName) {
    auto c = std::make_shared<cCheckBox>();
    c->Initialize(fields_, cnt, sName, nrow4tab);
    if (!fields_) throw AppError(err::ObjectNotSet);
    fields_->Add(c, sName);
    c->caption("");
    nfld = add16(nfld, 1);
    return c;
}

std::shared_ptr<cDynObj> cDynamic::addComboBox(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                               const std::string& sLen) {
    auto c = std::make_shared<cComboBox>();
    c->Initialize(fields_, cnt, sName, nrow4tab);
    if (!fields_) throw AppError(err::ObjectNotSet);
    fields_->Add(c, sName);
    c->lenght(intField(sLen));
    nfld = add16(nfld, 1);
    return c;
}

std::shared_ptr<cDynObj> cDynamic::addCommand(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                              const std::string& sLen, const std::string& sText) {
    auto c = std::make_shared<cCommand>();
    c->Initialize(fields_, cnt, sName, nrow4tab);
    if (!fields_) throw AppError(err::ObjectNotSet);
    fields_->Add(c, sName);
    c->lenght(intField(sLen));
    c->caption(sText == "_" ? std::string() : sText);
    nfld = add16(nfld, 1);
    return c;
}

void cDynamic::hreposition(cDynObj& obj, int16_t x, int16_t w) {
    if (x < 0)
        obj.alignLeft(neg16(x));
    else
        obj.left(x);
    // Column widths start at 0, so without a layout line a control keeps the width its length gave
    // it.
    if (w != 0) obj.Width(w);
}

void cDynamic::vreposition(cDynObj& obj, int16_t /*y*/, int16_t h) {
    // With a pitch of 0, which holds until a LAYOUTROW line sets another, the control keeps its
    // own row spacing.
    if (h != 0) obj.setVGap(h);
}

std::string cDynamic::getVar(cObjColl* /*fields*/, const std::string& /*name*/) { return ""; }

// Positions count from 1, and 0 means not found. Only the first underscore is replaced: for
// mod_a_b it is at 4, so the parts are mod and a_b, joined as mod\a_b.
std::string cDynamic::SplitModelName(const std::string& model) {
    const int32_t pos = str::instr(model, "_");
    if (pos == 0) throw AppError(err::InvalidCall);
    return str::left(model, pos - 1) + "\\" + str::mid(model, pos + 1);
}

}  // namespace frondel
