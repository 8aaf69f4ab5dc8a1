#include "settings/frmoptions.h"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "dynform/ccheckbox.h"
#include "dynform/cframe.h"
#include "dynform/clabel.h"
#include "dynform/cobjcoll.h"
#include "dynform/cpscroll.h"
#include "dynform/ctextbox.h"
#include "settings/coption.h"
#include "support/errors.h"
#include "support/platform.h"

namespace frondel {

namespace {

// A whole number in the 16-bit range, blanks around it allowed ("5", "-1", " 2 ").
bool readInt16(const std::string& text, int16_t& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b < e && text[b] == '+') ++b;
    if (b == e) return false;
    int16_t v = 0;
    const auto r = std::from_chars(text.data() + b, text.data() + e, v);
    if (r.ec != std::errc() || r.ptr != text.data() + e) return false;
    out = v;
    return true;
}

std::string num(int n) { return std::to_string(n); }

// Whether the store holds any option. Its count is 16 bits and overflows past 32,767
// options, which means there are some.
bool holdsOptions(const cOption& opts) {
    try {
        return opts.nopt() > 0;
    } catch (const AppError& e) {
        if (e.number() != err::Overflow) throw;
        return true;
    }
}

}  // namespace

frmOptions::frmOptions() : frmOptions(globalOptions()) {}

frmOptions::frmOptions(cOption& opts)
    : Form("frmOptions"),
      fraRight(add(ControlKind::Frame, "fraRight")),
      TabStrip1(addAs<TabStrip>(ControlKind::TabStrip, "TabStrip1", &fraRight)),
      cmdOK(add(ControlKind::CommandButton, "cmdOK")),
      cmdCancel(add(ControlKind::CommandButton, "cmdCancel")),
      opts_(opts) {
    setCaption(kCaption);
    borderStyle = 3;  // fixed dialog
    minButton = false;
    maxButton = false;
    showInTaskbar = false;
    startUpPosition = 1;  // centred on the owner

    fraRight.move(0, 0, 8895, 4695);
    fraRight.setBorderStyle(0);
    fraRight.setCaption("");
    TabStrip1.move(0, 0, 8895, 4695);
    cmdOK.setCaption("OK");
    cmdOK.move(120, 4920, 1095, 375);
    cmdOK.setDefault(true);
    cmdCancel.setCaption("Annulla");
    cmdCancel.move(1320, 4920, 1095, 375);
    cmdCancel.setCancelButton(true);
    // Leaving the dialog never asks for a correct entry first.
    cmdCancel.setCausesValidation(false);

    onLoad = [this] { Form_Load(); };
    onUnload = [this] { Form_Unload(); };
    TabStrip1.onClick = [this] { TabStrip1_Click(); };
    cmdOK.onClick = [this] { cmdOK_Click(); };
    cmdCancel.onClick = [this] { cmdCancel_Click(); };
}

frmOptions::~frmOptions() {
    // A dialog dropped without closing still takes its pages off the form first.
    try {
        releaseControls();
    } catch (...) {
    }
}

cObjColl& frmOptions::collection() {
    if (!coll_) coll_ = std::make_shared<cObjColl>();
    return *coll_;
}

void frmOptions::Form_Load() {
    while (TabStrip1.tabCount() > 0) TabStrip1.removeTab(1);
    setTop(0);
    setHeight(6300);
    setWidth(9200);
    tabCount = 0;
    labelCounter = 1;
    saved = false;
    saveError.clear();

    cObjColl& coll = collection();
    const int16_t gap = static_cast<int16_t>(kGap);

    std::shared_ptr<cFrame> firstPage, firstContent;
    std::shared_ptr<CPScroll> firstScroll;

    const std::vector<std::string> sections = opts_.sections();
    const std::vector<std::vector<std::string>> keysOf = opts_.keysBySection();
    // Tabs and label numbers are 16-bit counts: when the next section or row could not be
    // numbered any more the dialog stops there and says how much it left out.
    constexpr int16_t kLastNumber = std::numeric_limits<int16_t>::max();
    size_t optionsTaken = 0, optionsInAll = 0;
    for (const auto& keys : keysOf) optionsInAll += keys.size();
    bool full = false;
    for (size_t si = 0; si < sections.size() && !full; ++si) {
        const std::string& section = sections[si];
        if (tabCount == kLastNumber || labelCounter > kLastNumber - 2) {
            full = true;
            break;
        }
        ++tabCount;
        const int n = tabCount;
        int16_t row = 1;
        TabStrip1.addTab("TAB" + num(n), section);

        auto page = std::make_shared<cFrame>();
        page->Initialize(&coll, &fraRight, "TAB" + num(n));
        coll.Add(page, "TAB" + num(n));
        page->name(section);

        auto content = std::make_shared<cFrame>();
        content->Initialize(&coll, &fraRight, "FRA" + num(n));
        coll.Add(content, "FRA" + num(n));
        content->name(section);

        if (content->obj && page->obj) content->obj->setContainer(page->obj);

        auto scroll = std::make_shared<CPScroll>();
        scroll->ScrollingControl(static_cast<int16_t>(n), content->obj);
        scroll->ScrollBarType(3);
        coll.Add(scroll, "SCR" + num(n));

        if (n == 1) {
            firstPage = page;
            firstContent = content;
            firstScroll = scroll;
        }

        for (const std::string& key : keysOf[si]) {
            // A row takes up to two label numbers (its label and its input).
            if (labelCounter > kLastNumber - 2) {
                full = true;
                break;
            }
            ++optionsTaken;
            const std::string text = opts_.getText(key);
            const std::string length = opts_.getLen(key);
            const std::string value = opts_.getStrVal(key);

            int16_t len = 0;
            const bool heading = length.empty();
            // LENGTH 0, and a LENGTH that is not a whole number, give no row.
            if (!heading && (!readInt16(length, len) || len == 0)) continue;

            // The label's control is named after its collection number, not after the
            // option key: a key such as "TAB2", "cmdOK" or "TBX" must not take a name
            // that the dialog needs for its own controls.
            auto label = std::make_shared<cLabel>();
            label->Initialize(&coll, content, "LBL" + num(labelCounter), row);
            coll.Add(label, num(labelCounter));
            if (heading) {
                label->Title(1, text);
                ++labelCounter;
                ++row;
                label->setVGap(gap);
                scroll->refresh();
                continue;
            }
            label->caption(text);
            ++labelCounter;
            label->setVGap(gap);
            scroll->refresh();

            std::shared_ptr<cDynObj> input;
            if (len > 0) {
                auto box = std::make_shared<cTextBox>();
                box->Initialize(&coll, content, "TB" + key, row);
                coll.Add(box, "TB" + key);
                box->name("TB" + key);
                box->lenght(len);
                box->text(value);
                // Read when an error is shown, so a changed option counts at once.
                box->alsoErrorBox = [this] { return opts_.getIntVal("OUTBOXERROR") == 1; };
                input = box;
            } else {
                auto check = std::make_shared<cCheckBox>();
                check->Initialize(&coll, content, "CK" + key, row);
                coll.Add(check, "CK" + key);
                check->name("CK" + key);
                // A VALUE that is not a check state (0, 1 or 2) opens unchecked; OK then
                // writes the state the user leaves.
                int16_t state = 0;
                if (!readInt16(value, state) || state < 0 || state > 2) state = 0;
                check->Value(state);
                input = check;
            }
            // The option's label names its box.
            if (auto* lc = dynamic_cast<cDynControl*>(label.get()); lc && lc->obj)
                if (auto* ic = dynamic_cast<cDynControl*>(input.get()); ic && ic->obj) lc->obj->setBuddy(ic->obj);
            input->left(kInputLeft);
            input->setVGap(gap);
            ++labelCounter;
            ++row;
            scroll->refresh();
        }
    }

    if (tabCount == 0) {
        buildEmptyPage();
        return;
    }
    firstContent->visible(true);
    firstPage->visible(true);
    firstScroll->refresh();
    if (full)
        msgBox("Le impostazioni sono troppe per questa finestra: sono mostrate " + num(static_cast<int>(optionsTaken)) +
                   " opzioni di " + num(static_cast<int>(optionsInAll)) + " (" + num(tabCount) + " sezioni di " +
                   num(static_cast<int>(sections.size())) + "). Le altre " +
                   num(static_cast<int>(optionsInAll - optionsTaken)) +
                   " non sono mostrate e restano come sono nel file.",
               MsgButtons::OK, MsgIcon::Exclamation);
}

// With no options at all the dialog still shows one page, which says so and where the
// settings file is expected.
void frmOptions::buildEmptyPage() {
    cObjColl& coll = collection();
    tabCount = 1;
    TabStrip1.addTab("TAB1", "Opzioni");

    auto page = std::make_shared<cFrame>();
    page->Initialize(&coll, &fraRight, "TAB1");
    coll.Add(page, "TAB1");
    page->name("Opzioni");
    auto content = std::make_shared<cFrame>();
    content->Initialize(&coll, &fraRight, "FRA1");
    coll.Add(content, "FRA1");
    if (content->obj && page->obj) content->obj->setContainer(page->obj);

    const std::string path = opts_.inipath().empty() ? defaultIniPath() : opts_.inipath();
    std::vector<std::string> lines;
    lines.push_back("Non ci sono impostazioni da mostrare.");
    if (!opts_.readError().empty()) {
        lines.push_back("Il file delle impostazioni non si può leggere:");
        lines.push_back(path);
        lines.push_back(opts_.readError());
    } else {
        lines.push_back("Il file delle impostazioni è atteso in:");
        lines.push_back(path);
    }
    int16_t row = 1;
    for (const std::string& line : lines) {
        auto label = std::make_shared<cLabel>();
        label->Initialize(&coll, content, "LBL" + num(labelCounter), row);
        coll.Add(label, num(labelCounter));
        label->caption(line);
        label->w(8400);
        label->setVGap(static_cast<int16_t>(kGap));
        ++labelCounter;
        ++row;
    }
    content->visible(true);
    page->visible(true);
}

void frmOptions::TabStrip1_Click() {
    const std::string selected = TabStrip1.selectedKey();
    cObjColl& coll = collection();
    for (int n = 1; n <= tabCount; ++n) {
        const bool show = selected == "TAB" + num(n);
        for (const char* prefix : {"TAB", "FRA"}) {
            try {
                if (auto f = coll.itemAs<cFrame>(prefix + num(n))) f->visible(show);
            } catch (...) {
                // A page that could not be built is simply not there.
            }
        }
    }
}

void frmOptions::cmdOK_Click() {
    // The entry being edited is checked as when the focus leaves it (Enter can press OK
    // without moving the focus); a rejected one keeps the dialog open and is not stored.
    if (focused() && focused() != &cmdOK && !setFocus(&cmdOK)) return;
    cObjColl& coll = collection();
    const int32_t count = coll.Count();
    for (int32_t i = 1; i <= count; ++i) {
        try {
            const auto item = coll.item(i);
            if (auto box = std::dynamic_pointer_cast<cTextBox>(item)) {
                if (box->obj) opts_.chgStrVal(box->loadName.substr(2), box->obj->text());
            } else if (auto check = std::dynamic_pointer_cast<cCheckBox>(item)) {
                opts_.chgStrVal(check->loadName.substr(2), num(check->Value()));
            }
        } catch (...) {
            // One value that cannot be stored does not stop the others.
        }
    }

    // With nothing to show there is nothing to write.
    if (holdsOptions(opts_)) {
        try {
            opts_.iniwrite();
            saved = true;
        } catch (...) {
            const std::string path = opts_.inipath();
            saveError = "Impossibile salvare le impostazioni nel file " + path + "\r\n" +
                        currentErrorDescription() +
                        "\r\nI valori scelti restano in uso fino alla chiusura del programma.";
            msgBox(saveError, MsgButtons::OK, MsgIcon::Exclamation);
        }
    }
    releaseControls();
    close(0);
}

void frmOptions::cmdCancel_Click() {
    releaseControls();
    close(0);
}

void frmOptions::Form_Unload() { releaseControls(); }

void frmOptions::releaseControls() {
    // The dialog is going: no entry is checked any more, whatever takes the focus while
    // its pages are taken down.
    for (Control* c : controls()) c->onValidate = nullptr;
    if (!coll_) return;
    cObjColl& coll = *coll_;
    const int32_t c = coll.Count();
    for (int32_t i = 0; i < c; ++i) {
        try {
            if (auto f = coll.itemAs<cFrame>(1)) {
                if (f->loadName.rfind("TAB", 0) == 0) {
                    f->visible(false);
                    f->Terminate();
                }
            }
        } catch (...) {
        }
        coll.Remove(1);
    }
}

bool showOptionsDialog(Form* owner, cOption& opts) {
    frmOptions dlg(opts);
    platform().showModal(dlg, owner);
    return dlg.saved;
}

bool showOptionsDialog(Form* owner) { return showOptionsDialog(owner, globalOptions()); }

}  // namespace frondel
