// The form-model reader (cDynamic::readModel) on arbitrary model files, on a fresh form
// shaped like the options dialog for every input; the same file is then read a second
// time with another level, adding to the form already built.
//
// Checked: nothing escapes; a read that returns true has made exactly ntab tabs, and each
// page n is in the collection as "TAB" n, "FRA" n and "SCR" n unless a clash of names
// was reported; the counters stay in their
// ranges (nfld >= 1, nrow4tab >= 1, column 0..21); the form and collection can be torn
// down afterwards.
#include <memory>
#include <string>
#include <string_view>

#include "dynform/cdynamic.h"
#include "dynform/cframe.h"
#include "dynform/cobjcoll.h"
#include "dynform/cpscroll.h"
#include "fuzz_common.h"
#include "winsys/control.h"
#include "winsys/form.h"

using namespace frondel;
using frondel::fuzz::Env;

namespace {

void checkState(const cDynamic& d, const TabStrip& strip, const cObjColl& coll, bool ok, const char* who) {
    FUZZ_CHECK(d.nfld >= 1, std::string(who) + ": nfld " + std::to_string(d.nfld));
    FUZZ_CHECK(d.nrow4tab >= 1, std::string(who) + ": nrow4tab " + std::to_string(d.nrow4tab));
    FUZZ_CHECK(d.nfld4row >= 0 && d.nfld4row <= 21, std::string(who) + ": nfld4row " + std::to_string(d.nfld4row));
    FUZZ_CHECK(d.ntab >= 0, std::string(who) + ": ntab " + std::to_string(d.ntab));
    if (!ok) return;
    FUZZ_CHECK(strip.tabCount() == d.ntab, std::string(who) + ": " + std::to_string(strip.tabCount()) +
                                               " tabs but ntab " + std::to_string(d.ntab));
    for (int32_t n = 1; n <= d.ntab; ++n) {
        const std::string k = std::to_string(n);
        FUZZ_CHECK(strip.tab(n).key == "TAB" + k, std::string(who) + ": tab " + k + " has key " + strip.tab(n).key);
        const bool complete = coll.itemAs<cFrame>("TAB" + k) && coll.itemAs<cFrame>("FRA" + k) &&
                              coll.itemAs<CPScroll>("SCR" + k);
        // A model may give a control the name of a later page ("TAB2"); the page's part
        // is then refused, and that must have been reported.
        bool reported = false;
        for (const auto& b : Env::get().hp.boxes)
            for (const char* part : {"TAB", "FRA", "SCR"})
                if (b.request.text.find(part + k) != std::string::npos) reported = true;
        FUZZ_CHECK(complete || reported,
                   std::string(who) + ": page " + k + " is not complete in the collection and nothing said so");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& env = Env::get();
    env.reset();
    const std::string path = env.put("model.txt", std::string_view(reinterpret_cast<const char*>(data), size));

    auto form = std::make_unique<Form>("frmOptions");
    form->setWidth(9200);
    form->setHeight(6300);
    Control* fraRight = &form->add(ControlKind::Frame, "fraRight");
    fraRight->move(0, 0, 8895, 4695);
    TabStrip* strip = &form->addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", fraRight);
    strip->move(0, 0, 8895, 4695);
    cObjColl coll;
    {
        cDynamic d;
        bool ok = false;
        fuzz::noEscape("readModel", [&] { ok = d.readModel(path, 0, &coll, strip, fraRight); });
        fuzz::noEscape("readModel checks", [&] { checkState(d, *strip, coll, ok, "readModel level 0"); });
        // Adding the same model to the form already built.
        bool again = false;
        const int16_t tabsBefore = d.ntab;
        fuzz::noEscape("readModel level 1", [&] { again = d.readModel(path, 1, &coll, strip, fraRight); });
        fuzz::noEscape("readModel checks", [&] { checkState(d, *strip, coll, again && ok, "readModel level 1"); });
        FUZZ_CHECK(d.ntab >= tabsBefore, "a level-1 read lost tab pages");
    }
    fuzz::noEscape("teardown", [&] {
        coll.Clear();
        form.reset();
    });
    return 0;
}
