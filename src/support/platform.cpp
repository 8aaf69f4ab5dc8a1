#include "support/platform.h"

#include "support/headless.h"

namespace frondel {

namespace {

Platform* installed = nullptr;

HeadlessPlatform& builtIn() {
    static HeadlessPlatform p;
    return p;
}

}  // namespace

MsgResult defaultAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel: return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    }
    return MsgResult::OK;
}

Platform& platform() { return installed ? *installed : builtIn(); }

void setPlatform(Platform* p) { installed = p; }

MsgResult msgBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) {
    MessageBoxRequest r;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    r.title = title;
    return platform().messageBox(r);
}

}  // namespace frondel
