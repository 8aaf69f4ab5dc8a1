// cDynamic: builds a whole form at run time from a form-model file, a line-oriented text
// that declares tab pages, the controls on each page and the grid they are laid out on.
//
// The file: each line has its tabs turned into spaces and its leading spaces removed; a
// line starting with "#" is a comment. The keyword is the text before the first "{"
// (compared without regard to case), the parameters the text between that "{" and the
// next "}", cut into fields at "|" with empty fields skipped. A line such as
//     TYPE{LTEXTCR|txtName|30|_|_|_|Your full name}
// makes a text box; the setting lines after it (NAME, ATTR, POS, OPT, ...) apply to it.
// Tab pages are "TAB" n (outer frame), "FRA" n (inner frame holding the controls) and
// "SCR" n (the scrolling panel), all kept in the control collection.
//
// The reader is iterative and bounded (at most 32,767 lines, 21 columns per row): no
// input can exhaust the stack or make it loop; every failure ends in a reported message.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dynform/cdynobj.h"

namespace frondel {

class Control;
class TabStrip;
class cFrame;
class cObjColl;
class CPScroll;

class cDynamic {
public:
    cDynamic() = default;

    // ---- public state ----
    std::string project;    // the value of the last PROJECT line
    int16_t ntab = 0;       // tab pages made so far
    int16_t nfld = 1;       // 1 + the controls made so far
    int16_t nrow4tab = 1;   // the current row on the current page, from 1
    int16_t nfld4row = 0;   // the current column in the row, from 0
    std::shared_ptr<cObject> errdest;  // given to every text box made
    std::function<bool()> alsoErrorBox;  // given to every text box made (cTextBox::alsoErrorBox)

    // Reads the model file fpath and builds the form. level 0 starts a new form (the
    // tab strip's tabs are removed first); another level adds to the form already built.
    // fields (the control collection), TabStrip1 and fraRight (the frame in which all
    // page frames are made) are not owned. Returns true when the whole file was read;
    // false when it is missing ("Il file di configurazione(" fpath ") non esiste" in a
    // message box) or a line failed ("Errore leggendo file(" step ") " fpath " alla linea "
    // n "-" description through writeLog).
    bool readModel(const std::string& fpath, int16_t level, cObjColl* fields, TabStrip* TabStrip1, Control* fraRight);
    // Builds the element of the current TYPE line in fraLast (failures reported as
    // "ERRORE.LoadElem(1):" type "-" description; the read goes on).
    void LoadElem(const std::string& ssType, const std::shared_ptr<cFrame>& fraLast);

    // Each makes one control in cnt on row nrow4tab, adds it to the collection under its
    // name and returns it.
    std::shared_ptr<cDynObj> addLabel(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                      const std::string& sText);
    std::shared_ptr<cDynObj> addTextBox(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                        const std::string& sLen, const std::string& sAttr, const std::string& sFormula);
    std::shared_ptr<cDynObj> addCheckBox(const std::shared_ptr<cFrame>& cnt, const std::string& sName);
    std::shared_ptr<cDynObj> addComboBox(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                         const std::string& sLen);
    std::shared_ptr<cDynObj> addCommand(const std::shared_ptr<cFrame>& cnt, const std::string& sName,
                                        const std::string& sLen, const std::string& sText);

    // A negative x right-aligns the control at -x; otherwise left := x. A w other than 0
    // becomes the width.
    void hreposition(cDynObj& obj, int16_t x, int16_t w);
    // An h other than 0 becomes the row pitch (y is not used).
    void vreposition(cDynObj& obj, int16_t y, int16_t h);
    // Variable look-up: always "".
    std::string getVar(cObjColl* fields, const std::string& name);
    void seterror(std::shared_ptr<cObject> e) { errdest = std::move(e); }
    // model with its first "_" replaced by "\"; AppError(err::InvalidCall) without "_".
    static std::string SplitModelName(const std::string& model);

    // ---- read-only views for callers and tests ----
    const std::array<int16_t, 21>& columnXs() const { return columnX_; }
    const std::array<int16_t, 21>& columnWidths() const { return columnWidth_; }
    int16_t rowPitch() const { return rowPitch_; }
    const std::shared_ptr<cDynObj>& currentControl() const { return currentControl_; }

private:
    // Pairs a row's label with the control that follows it (the label's buddy).
    void nameFromRowLabel(cDynObj& ctl, bool isLabel);
    void handleLine(const std::string& rawLine, std::shared_ptr<cFrame>& outer, int& step);
    void makeTab(const std::string& params, std::shared_ptr<cFrame>& outer);
    void handleOpt(const std::string& params);
    cDynObj& current();

    cObjColl* fields_ = nullptr;
    TabStrip* tabStrip_ = nullptr;
    Control* fraRight_ = nullptr;
    std::string params_;  // parameter text of the line being handled
    std::string currentType_;
    std::shared_ptr<cDynObj> currentControl_;
    // The label of the current row that names the next control on the row.
    Control* rowLabel_ = nullptr;
    std::shared_ptr<cFrame> currentContainer_;
    std::shared_ptr<CPScroll> currentPanel_;
    std::shared_ptr<cFrame> firstInner_, firstOuter_;
    std::shared_ptr<CPScroll> firstPanel_;
    std::array<int16_t, 21> columnX_{};
    std::array<int16_t, 21> columnWidth_{};
    int16_t rowPitch_ = 0;
};

}  // namespace frondel
