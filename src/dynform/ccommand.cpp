#include "dynform/ccommand.h"

#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "formats/cxml.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/int16.h"
#include "support/textfile.h"
#include "support/vbstring.h"
#include "winsys/form.h"

namespace frondel {

cCommand::~cCommand() = default;

void cCommand::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    createControl(f, cname, ind, ControlKind::CommandButton, [&] {
        obj->onClick = whileAlive([this] { obj_Click(); });
        vrelocateVgap();
        dyn::moveIntoFrame(*obj, f);
        sName = cname;
        objColl = c;
        obj->setFontName("arial");
        obj->setFontSize(8);
    });
}

void cCommand::doSave(TextWriter& idfile) {
    const Control& c = dyn::need(obj);
    // The model reader skips empty fields, so an empty caption needs a placeholder;
    // cDynamic::addCommand turns "_" back into an empty caption.
    const std::string cap = c.caption().empty() ? std::string("_") : c.caption();
    idfile.writeLine(std::string("TYPE{") + (m_bLast != 0 ? "COMMANDCR" : "COMMAND") + "|" + loadName + "|" +
                     str::decimal(iLength) + "|" + cap + "}");
    idfile.writeLine(posLine());
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
}

void cCommand::doXml(cXml& xml) {
    const char* tag = m_bLast != 0 ? "COMMANDCR" : "COMMAND";
    xml.out(std::string("  <") + tag + " field=\"" + loadName + "\">" + dyn::need(obj).caption() + "</" + tag + ">");
}

void cCommand::Height(int16_t v) { dyn::need(obj).setHeight(v); }

void cCommand::lenght(int16_t l) {
    iLength = l;
    // The product has to fit 16 bits: a length of 262 gives 32750, while 263 would need 32875.
    dyn::need(obj).setWidth(mul16(125, l));
}

std::string cCommand::text() const { return dyn::need(obj).caption(); }

void cCommand::obj_Click() {
    // Without a collection a click does nothing, whereas validating a check box in that state
    // throws.
    if (objColl) objColl->Calc(sName);
}

}  // namespace frondel
