#include "winsys/form.h"

#include <algorithm>
#include <cctype>

#include "support/anycase.h"
#include "support/errors.h"
#include "support/platform.h"
#include "winsys/treeview.h"

namespace frondel {

namespace {

std::string folded(const std::string& s) { return foldCase(s); }

std::string nameKey(const std::string& name, int16_t index) {
    std::string k = folded(name);
    if (index >= 0) k += "(" + std::to_string(index) + ")";
    return k;
}

}  // namespace

Form::Form(std::string name) : name_(std::move(name)) {}

Form::~Form() {
    // Controls go before the observers are dropped; observers are not told.
    observers_.clear();
    focused_ = nullptr;
    controls_.clear();
}

void Form::addObserver(FormObserver* o) { observers_.push_back(o); }
void Form::removeObserver(FormObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void Form::notifyProperty(Control& c, Prop what) {
    if (what == Prop::Container) relist(c);
    auto obs = observers_;
    for (auto* o : obs) o->propertyChanged(c, what);
}

void Form::notifyMenu(MenuItem& item) {
    auto obs = observers_;
    for (auto* o : obs) o->menuChanged(item);
}

void Form::notifyForm(FormProp what) {
    auto obs = observers_;
    for (auto* o : obs) o->formChanged(*this, what);
}

void Form::setCaption(const std::string& v) {
    if (caption_ == v) return;
    caption_ = v;
    notifyForm(FormProp::Caption);
}

float Form::nonClientHeight() const {
    if (borderStyle == 0) return 0.0f;
    return captionTwips + 2 * borderTwips + (menus_.empty() ? 0.0f : menuBarTwips);
}

void Form::setLeft(float v) { if (left_ != v) { left_ = v; notifyForm(FormProp::Geometry); } }
void Form::setTop(float v) { if (top_ != v) { top_ = v; notifyForm(FormProp::Geometry); } }

void Form::setWidth(float v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (width_ == v) return;
    width_ = v;
    notifyForm(FormProp::Geometry);
    if (onResize) onResize();
}

void Form::setHeight(float v) {
    if (v < 0) throw AppError(err::InvalidPropertyValue);
    if (height_ == v) return;
    height_ = v;
    notifyForm(FormProp::Geometry);
    if (onResize) onResize();
}

void Form::move(float left, float top, float width, float height) {
    if (width < 0 || height < 0) throw AppError(err::InvalidPropertyValue);
    const bool sized = width != width_ || height != height_;
    if (!sized && left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    notifyForm(FormProp::Geometry);
    if (sized && onResize) onResize();
}

void Form::setClientSize(float width, float height) {
    const bool sized = width + nonClientWidth() != width_ || height + nonClientHeight() != height_;
    width_ = width + nonClientWidth();
    height_ = height + nonClientHeight();
    notifyForm(FormProp::Geometry);
    if (sized && onResize) onResize();
}

void Form::setWindowState(int16_t v) {
    if (v < 0 || v > 2) throw AppError(err::InvalidPropertyValue);
    if (windowState_ == v) return;
    windowState_ = v;
    notifyForm(FormProp::WindowState);
    if (onResize) onResize();
}

void Form::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    notifyForm(FormProp::Visible);
}

Control& Form::add(ControlKind kind, const std::string& name, Control* container, int16_t index) {
    if (name.empty()) throw AppError(err::InvalidCall);
    if (container && &container->form() != this) throw AppError(err::InvalidCall);
    const std::string key = nameKey(name, index);
    if (byName_.count(key)) throw AppError(err::ControlNameInUse, errorDescription(err::ControlNameInUse) + " '" + name + "'");
    // A plain name and a control array of the same name cannot live side by side.
    if (index >= 0 && byName_.count(nameKey(name, -1)))
        throw AppError(err::ControlNameInUse, errorDescription(err::ControlNameInUse) + " '" + name + "'");
    if (index < 0 && arrayNames_.count(folded(name)))
        throw AppError(err::ControlNameInUse, errorDescription(err::ControlNameInUse) + " '" + name + "'");
    std::unique_ptr<Control> c;
    switch (kind) {
    case ControlKind::StatusBar: c = std::make_unique<StatusBar>(*this, name, container, index); break;
    case ControlKind::TabStrip: c = std::make_unique<TabStrip>(*this, name, container, index); break;
    case ControlKind::ComboBox: c = std::make_unique<ComboBox>(*this, name, container, index); break;
    case ControlKind::TreeView: c = std::make_unique<TreeView>(*this, name, container, index); break;
    default: c = std::make_unique<Control>(*this, kind, name, container, index); break;
    }
    c->z_ = nextFrontZ();
    Control& ref = *c;
    slot_.emplace(&ref, controls_.size());
    controls_.push_back(std::move(c));
    // The newest control comes last in control order, so also last among its siblings.
    children_[container].push_back(&ref);
    listedUnder_.emplace(&ref, container);
    byName_.emplace(key, &ref);
    if (index >= 0) ++arrayNames_[folded(name)];
    auto obs = observers_;
    for (auto* o : obs) o->controlAdded(ref);
    return ref;
}

void Form::removeOne(Control* c) {
    // Contained controls go first, innermost first.
    for (Control* child : childrenOf(c)) removeOne(child);
    c->setBuddy(nullptr);
    if (Control* label = c->labelledBy()) label->setBuddy(nullptr);
    auto obs = observers_;
    for (auto* o : obs) o->controlRemoved(*c);
    if (focused_ == c) focused_ = nullptr;
    byName_.erase(nameKey(c->name(), c->index()));
    if (c->index() >= 0) {
        const auto a = arrayNames_.find(folded(c->name()));
        if (a != arrayNames_.end() && --a->second <= 0) arrayNames_.erase(a);
    }
    unlist(c);
    children_.erase(c);  // its own children went first
    const auto s = slot_.find(c);
    if (s != slot_.end()) {
        controls_[s->second].reset();
        slot_.erase(s);
        ++emptySlots_;
        if (emptySlots_ > 64 && emptySlots_ * 2 > controls_.size()) compact();
    }
}

void Form::unlist(const Control* c) {
    const auto at = listedUnder_.find(c);
    if (at == listedUnder_.end()) return;
    auto list = children_.find(at->second);
    if (list != children_.end()) {
        auto& v = list->second;
        v.erase(std::find(v.begin(), v.end(), c));
        if (v.empty()) children_.erase(list);
    }
    listedUnder_.erase(at);
}

void Form::relist(Control& c) {
    const auto at = listedUnder_.find(&c);
    if (at == listedUnder_.end() || at->second == c.container()) return;
    unlist(&c);
    // Among its new siblings the control takes its place in control order.
    auto& v = children_[c.container()];
    const size_t mine = slot_.at(&c);
    const auto pos = std::lower_bound(v.begin(), v.end(), mine,
                                      [this](const Control* x, size_t s) { return slot_.at(x) < s; });
    v.insert(pos, &c);
    listedUnder_.emplace(&c, c.container());
}

void Form::compact() {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), nullptr), controls_.end());
    for (size_t i = 0; i < controls_.size(); ++i) slot_[controls_[i].get()] = i;
    emptySlots_ = 0;
}

void Form::remove(const std::string& name, int16_t index) {
    Control* c = find(name, index);
    if (!c) throw AppError(err::InvalidCall);
    const bool hadFocus = focused_ != nullptr;
    removeOne(c);
    if (hadFocus && !focused_) {
        auto obs = observers_;
        for (auto* o : obs) o->focusChanged(nullptr);
    }
}

Control* Form::find(const std::string& name, int16_t index) const {
    auto it = byName_.find(nameKey(name, index));
    return it == byName_.end() ? nullptr : it->second;
}

Control& Form::control(const std::string& name, int16_t index) const {
    Control* c = find(name, index);
    if (!c) throw AppError(err::InvalidCall);
    return *c;
}

std::vector<Control*> Form::controls() const {
    std::vector<Control*> r;
    r.reserve(controls_.size() - emptySlots_);
    for (const auto& c : controls_)
        if (c) r.push_back(c.get());
    return r;
}

std::vector<Control*> Form::childrenOf(const Control* container) const {
    const auto it = children_.find(container);
    return it == children_.end() ? std::vector<Control*>{} : it->second;
}

bool Form::setFocus(Control* target) {
    if (target == focused_) return true;
    if (target && (&target->form() != this || !target->canFocus())) return false;
    if (focused_ && focused_->onValidate && (!target || target->causesValidation())) {
        bool cancel = false;
        focused_->onValidate(cancel);
        if (cancel) {
            auto obs = observers_;
            for (auto* o : obs) o->focusChanged(focused_);
            return false;
        }
    }
    Control* old = focused_;
    focused_ = target;
    if (old && old->onLostFocus) old->onLostFocus();
    {
        auto obs = observers_;
        for (auto* o : obs) o->focusChanged(focused_);
    }
    if (target && focused_ == target && target->onGotFocus) target->onGotFocus();
    return true;
}

bool Form::focusNext(bool backwards) {
    // Tab order is control order. The search starts at the focused control's own place,
    // so that leaving a control that is not a tab stop (one the user clicked) still goes
    // to its neighbour rather than back to the first stop.
    const std::vector<Control*> all = controls();
    const size_t n = all.size();
    if (n == 0) return false;
    size_t start = backwards ? 0 : n - 1;  // with no focus: the first (or last) stop
    for (size_t i = 0; i < n; ++i)
        if (all[i] == focused_) start = i;
    for (size_t step = 1; step <= n; ++step) {
        const size_t i = backwards ? (start + n - step) % n : (start + step) % n;
        Control* c = all[i];
        if (c != focused_ && c->tabStop() && c->canFocus()) return setFocus(c);
    }
    return false;
}

void Form::queueTab(bool backwards) { pendingTabs_.push_back(backwards); }

void Form::runPendingTabs() {
    // Handlers run by a focus move may queue further Tabs; a bound keeps a handler that
    // always queues one from looping for ever.
    int guard = 0;
    while (!pendingTabs_.empty() && guard++ < 1000) {
        const bool back = pendingTabs_.front();
        pendingTabs_.erase(pendingTabs_.begin());
        ++dispatchDepth_;
        try {
            focusNext(back);
        } catch (...) {
            --dispatchDepth_;
            throw;
        }
        --dispatchDepth_;
    }
    pendingTabs_.clear();
}

void Form::dispatch(const std::function<void()>& handler) {
    ++dispatchDepth_;
    try {
        handler();
    } catch (...) {
        --dispatchDepth_;
        throw;
    }
    --dispatchDepth_;
    if (dispatchDepth_ == 0) runPendingTabs();
}

MenuItem& Form::addMenu(const std::string& name, const std::string& caption) {
    menus_.push_back(std::make_unique<MenuItem>(this, nullptr, name, caption));
    notifyForm(FormProp::Menus);
    return *menus_.back();
}

void Form::popupMenu(MenuItem& item) { platform().popupMenu(*this, item); }

void Form::load() {
    if (loaded_) return;
    loaded_ = true;
    closed_ = false;
    if (onLoad) dispatch(onLoad);
}

bool Form::close(int16_t unloadMode) {
    if (closed_) return true;
    int16_t cancel = 0;
    if (onQueryUnload) onQueryUnload(cancel, unloadMode);
    if (cancel != 0) return false;
    if (onUnload) onUnload();
    closed_ = true;
    loaded_ = false;
    visible_ = false;
    notifyForm(FormProp::Closed);
    return true;
}

}  // namespace frondel
