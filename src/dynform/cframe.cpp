/*
 * Creates, sizes and removes one frame control and describes it as form-model and XML text.
 * Initialize fills obj, which attr's hiding codes, visible, Width and Height depend on, and
 * Terminate clears it again. The name prefix decides the size, the starting display name and
 * whether a page header is written. The flag set by NEWPAGE is read back by doSave.
 */
#include "dynform/cframe.h"

#include "dynform/cdynobj.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/textfile.h"
#include "winsys/form.h"

namespace frondel {

namespace {

// The search is pinned to position 0, so this is a case-sensitive prefix test: "TAB1" and "TABLE"
// count as tab pages, "Tab1" and "MYTAB" do not.
bool isTabPage(const std::string& name) { return name.rfind("TAB", 0) == 0; }

void checkOptIndex(int16_t n) {
    if (n < 0 || n > 10) throw AppError(err::SubscriptOutOfRange);
}

}  // namespace

void cFrame::Initialize(cObjColl* /*collection*/, Control* container, const std::string& cname) {
    container_ = container;
    loadName = cname;
    try {
        // Thrown inside the try, so a null container ends up in the log and not at the caller; obj
        // then stays null.
        if (!container) throw AppError(err::ObjectNotSet);
        Form& form = container->form();
        // obj is assigned as soon as the control exists, so if a later step throws, it still
        // points to the partly configured control.
        obj = &form.add(ControlKind::Frame, cname, container->container());
        obj->setContainer(container);
        obj->setBorderStyle(0);
        obj->setCaption(cname);
        obj->setTop(350);
        obj->setLeft(20);
        const Control& strip = form.control("TabStrip1");
        if (isTabPage(cname)) {
            obj->setHeight(strip.height());
            obj->setWidth(strip.width());
            sName = loadName;
        } else {
            // A strip 6000 high and 9000 wide gives a content frame of 5100 by 8735.
            obj->setHeight(strip.height() - 900);
            obj->setWidth(strip.width() - 265);
        }
        obj->bringToFront();
        obj->setVisible(false);
        bNewPage = false;
    } catch (...) {
        writeLog(0, 0, "ERRORE cFrame:(" + cname + "):" + currentErrorDescription());
    }
}

void cFrame::Terminate() {
    if (!container_) throw AppError(err::ObjectNotSet);
    container_->form().remove(loadName);
    // The form owned the control, so after the removal this pointer must not be used; null makes
    // later dyn::need calls throw ObjectNotSet.
    obj = nullptr;
}

void cFrame::doSave(TextWriter& idfile) {
    if (isTabPage(loadName)) {
        idfile.writeLine("#");
        idfile.writeLine("#-----");
        idfile.writeLine("TYPE{TAB|" + loadName + "|" + sName + "}");
    }
    if (bNewPage) idfile.writeLine("  ATTR{NEWPAGE}");
}

void cFrame::doPrintDebug() {}
void cFrame::doPrint(const std::string&) {}
void cFrame::doPrintProspect(const std::string&) {}

std::string cFrame::doXml(cXml& xml) {
    if (!isTabPage(loadName)) return "";
    // Works on a copy, so sName keeps its spelling: "Città Nord" is written and returned as
    // "Citta_Nord".
    std::string n = sName;
    replaceAll(n, "à", "a");
    replaceAll(n, "è", "e");
    replaceAll(n, " ", "_");
    xml.out("<frame name=\"" + n + "\">");
    return n;
}

void cFrame::attr(const std::string& v) {
    sAttr = v;
    // Pieces are not trimmed, so " NEWPAGE" after a comma and blank matches nothing. If a hiding
    // code throws because obj is null, sAttr and the codes before it have already taken effect.
    dyn::forEachCode(v, [this](const std::string& code) {
        if (code == "H" || code == "HIDE") {
            dyn::need(obj).setVisible(false);
            bHide = true;
        } else if (code == "NOPRINT") {
            bPrint = false;
        } else if (code == "NOVIDEO") {
            bVideo = false;
            dyn::need(obj).setVisible(false);
        } else if (code == "NEWPAGE") {
            bNewPage = true;
        }
    });
}

void cFrame::visible(bool f) { dyn::need(obj).setVisible(f); }
void cFrame::Width(int16_t n) { dyn::need(obj).setWidth(n); }
void cFrame::Height(int16_t n) { dyn::need(obj).setHeight(n); }

void cFrame::opt(int16_t n, const std::string& v) {
    // The check must precede the cast, since a negative index would become a huge unsigned one.
    checkOptIndex(n);
    opt_[static_cast<std::size_t>(n)] = v;
}

std::string cFrame::opt(int16_t n) const {
    checkOptIndex(n);
    return opt_[static_cast<std::size_t>(n)];
}

const OperationTable& cFrame::operations() const {
    static const OperationTable table = [] {
        OperationTable t;
        t["NAME"] = [](cObject& self, const std::vector<std::string>& a) -> std::string {
            auto& f = static_cast<cFrame&>(self);
            if (a.empty()) return f.name();
            if (a.size() != 1) throw AppError(err::InvalidCall);
            f.name(a[0]);
            return "";
        };
        t["ATTR"] = [](cObject& self, const std::vector<std::string>& a) -> std::string {
            if (a.size() != 1) throw AppError(err::InvalidCall);
            static_cast<cFrame&>(self).attr(a[0]);
            return "";
        };
        return t;
    }();
    return table;
}

}  // namespace frondel
