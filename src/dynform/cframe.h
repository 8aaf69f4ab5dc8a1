// cFrame: one borderless frame control created at run time on a form that has a tab
// strip named "TabStrip1". A frame whose name begins with "TAB" is a tab page and covers
// the tab strip's whole area; any other frame is smaller and is the scrolled content
// frame inside a tab page. The dynamic controls are placed in a frame's control and grow
// it as rows are added. A frame describes itself as form-model lines and as an XML start
// line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dynform/cobject.h"

namespace frondel {

class Control;
class cObjColl;
class cXml;
class TextWriter;

class cFrame : public cObject {
public:
    std::string typeName() const override { return "cFrame"; }

    // The name given to Initialize; also the name of the frame control on the form.
    std::string loadName;
    // The display name (name set/get). A tab page starts with its loadName.
    std::string sName;
    // The last attribute list given to attr.
    std::string sAttr;
    bool bHide = false, bPrint = false, bVideo = false, bNewPage = false;
    // The frame control (owned by the form; nullptr before Initialize and after
    // Terminate).
    Control* obj = nullptr;

    // Creates the frame control named cname on container's form, first in container's
    // own container, then moved into container: no border, caption cname, top 350, left
    // 20, sized from "TabStrip1" (a tab page as large as the strip, another frame 900
    // lower and 265 narrower), in front, hidden. The collection is not kept. Failures go
    // to writeLog as "ERRORE cFrame:(" + cname + "):" + description; later steps are then
    // not done.
    void Initialize(cObjColl* collection, Control* container, const std::string& cname);
    // Removes the control named loadName from the form and drops obj.
    void Terminate();
    // Tab page: "#", "#-----", "TYPE{TAB|" loadName "|" sName "}"; any frame with
    // bNewPage: "  ATTR{NEWPAGE}". Failures reach the caller.
    void doSave(TextWriter& idfile);
    void doPrintDebug();
    void doPrint(const std::string& out);
    void doPrintProspect(const std::string& out);
    // Tab page: writes "<frame name=\"" cleaned name "\">" and returns the cleaned name
    // (à -> a, è -> e, blank -> _); another frame writes nothing and returns "".
    std::string doXml(cXml& xml);
    // Codes "H"/"HIDE" (hide, bHide), "NOPRINT", "NOVIDEO" (hide), "NEWPAGE".
    void attr(const std::string& v);
    void name(const std::string& n) { sName = n; }
    std::string name() const { return sName; }
    void visible(bool f);
    void Width(int16_t n);
    void Height(int16_t n);
    // Option texts 0..10; another index throws AppError(err::SubscriptOutOfRange).
    void opt(int16_t n, const std::string& v);
    std::string opt(int16_t n) const;

    // The container given to Initialize (not owned).
    Control* container() const { return container_; }

protected:
    const OperationTable& operations() const override;

private:
    Control* container_ = nullptr;
    std::array<std::string, 11> opt_{};
};

}  // namespace frondel
