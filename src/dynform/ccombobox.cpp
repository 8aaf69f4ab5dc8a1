#include "dynform/ccombobox.h"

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

cComboBox::~cComboBox() = default;

// The cast is unchecked; it relies on Initialize having asked for ControlKind::ComboBox.
ComboBox& cComboBox::combo() const { return static_cast<ComboBox&>(dyn::need(obj)); }

void cComboBox::Initialize(cObjColl* c, std::shared_ptr<cFrame> f, const std::string& cname, int16_t ind) {
    createControl(f, cname, ind, ControlKind::ComboBox, [&] {
        obj->onValidate = loggedValidate();
        setUpTextField(c, f, cname);
        obj->setFontName("courier new");
        obj->setFontSize(8);
    });
}

void cComboBox::doSave(TextWriter& idfile) {
    dyn::need(obj);
    idfile.writeLine(std::string("TYPE{") + (m_bLast != 0 ? "COMBOCR" : "COMBO") + "|" + loadName + "|" +
                     str::decimal(iLength) + "}");
    idfile.writeLine(posLine());
    if (!sAttr.empty()) idfile.writeLine("  ATTR{" + sAttr + "}");
}

void cComboBox::doXml(cXml& xml) {
    const char* tag = m_bLast != 0 ? "COMBOCR" : "COMBO";
    xml.out(std::string("  <") + tag + " field=\"" + loadName + "\" len=\"" + str::decimal(iLength) + "\">" +
            text() + "</" + tag + ">");
}

void cComboBox::lenght(int16_t l) {
    iLength = l;
    combo().setWidth(150.0f * static_cast<float>(l) + 40.0f);
}

void cComboBox::text(const std::string& v) {
    sText = v;
    combo().setText(v);
}

std::string cComboBox::text() const { return combo().text(); }

void cComboBox::Value(int16_t v) {
    combo().setListIndex(v);
    // The text is read back from the box because only the index is known here; with a stale sText,
    // the next validation would count this choice as an edit.
    sText = obj->text();
}

int16_t cComboBox::Value() const { return to16(combo().listIndex()); }

// Entries are appended to those already listed and empty pieces are dropped: "A||B|" adds A and B.
// After a closing bar, start equals the size, which is still a valid position for substr.
void cComboBox::setValues(const std::string& v) {
    ComboBox& c = combo();
    std::string::size_type start = 0;
    while (start <= v.size()) {
        const auto pos = v.find('|', start);
        const std::string piece = v.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!piece.empty()) c.addItem(piece);
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
}

void cComboBox::obj_Validate(bool& /*Cancel*/) {
    const std::string t = combo().text();
    if (t == sText) return;
    if (!objColl) throw AppError(err::ObjectNotSet);
    // Counting comes before accepting, so if the counter overflows, sText keeps the old text and
    // the edit stays pending.
    objColl->modified = add16(objColl->modified, 1);
    sText = t;
}

}  // namespace frondel
