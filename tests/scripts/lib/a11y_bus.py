# The program as a screen reader meets it: everything here is read from the accessibility
# bus (AT-SPI) and every input is a key press (xdotool), as a person who cannot see the
# screen works. Used by accessibility_bus.sh, which starts the bus and the programs.
#
#   a11y_bus.py editor WORK      drives the editor: walks the main window, the edit
#                                dialog and the options dialog, and adds, renames, moves
#                                and saves a node by keyboard (the file is WORK/plan.tre)
#   a11y_bus.py form TITLE       walks the generated form whose window is named TITLE and
#                                closes it with Esc
#
# Every wait is on a condition read from the bus, bounded by a timeout. A failure prints
# "FAIL: ..." and exits 1.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 20.0

# The objects that announced they took the focus, newest last, as a screen reader hears
# them (a pop-up menu is met only this way: it is no window of the program's own).
announced = []


def on_focus(event):
    if event.detail1:
        try:
            announced.append((event.source.getRoleName(), event.source.name))
        except Exception:  # gone already
            pass


def pump():
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it returns something true and returns that."""
    end = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < end:
        pump()
        try:
            got = probe()
            if got:
                return got
        except Exception as e:  # an object that went away while it was read
            last_error = e
        time.sleep(0.05)
    fail("timed out waiting for " + what + (" (" + str(last_error) + ")" if last_error else ""))


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "80", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "40", text], check=True)


def children(acc):
    out = []
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            out.append(c)
    return out


def descendants(acc):
    """Every object below acc, depth first, without recursion."""
    stack = list(reversed(children(acc)))
    while stack:
        a = stack.pop()
        yield a
        stack.extend(reversed(children(a)))


def has(acc, state):
    return acc.getState().contains(state)


def role(acc):
    return acc.getRoleName()


def app_named(name):
    desk = pyatspi.Registry.getDesktop(0)
    for a in children(desk):
        if a.name == name:
            # Nothing here runs the event loop that would keep the bindings' copy of the
            # program's objects current: each look starts from the program itself.
            a.clearCache()
            return a
    return None


def frame(app, title):
    """The top-level window of app named title (a frame or a dialog), or None."""
    if app is None:
        return None
    for w in children(app):
        if w.name == title and has(w, pyatspi.STATE_SHOWING):
            return w
    return None


def wait_frame(app_name, title):
    return wait_for("the window '" + title + "'", lambda: frame(app_named(app_name), title))


def wait_gone(app_name, title):
    wait_for("the window '" + title + "' to close", lambda: frame(app_named(app_name), title) is None)


def focused(app_name):
    """The object that has the keyboard focus in the program, or None."""
    app = app_named(app_name)
    if app is None:
        return None
    # A tree with the focus holds its focused row: the innermost focused object is the
    # one a screen reader speaks.
    found = None
    for w in children(app):
        if not has(w, pyatspi.STATE_ACTIVE):
            continue
        for a in descendants(w):
            if has(a, pyatspi.STATE_FOCUSED):
                found = a
    return found


def describe(acc):
    return "nothing" if acc is None else role(acc) + " '" + spoken(acc) + "'"


def wait_focus(app_name, what, test):
    end = time.monotonic() + TIMEOUT
    f = None
    while time.monotonic() < end:
        pump()
        try:
            f = focused(app_name)
            if f is not None and test(f):
                return f
        except Exception:
            f = None
        time.sleep(0.05)
    fail("timed out waiting for the focus on " + what + "; it is on " + describe(f))


def spoken(acc):
    """The name a screen reader says: for a combo box (whose name on this desktop is its
    value) the label that names it, for the rest the name."""
    if role(acc) == "combo box":
        labels = []
        for r in acc.getRelationSet():
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labels += [r.getTarget(i).name for i in range(r.getNTargets())]
        if labels:
            return " ".join(labels)
    return acc.name


def check_names(window, where):
    """Fails on any control that takes the focus and has no name."""
    unnamed = []
    seen = 0
    for a in descendants(window):
        st = a.getState()
        if not (st.contains(pyatspi.STATE_FOCUSABLE) and st.contains(pyatspi.STATE_SHOWING)):
            continue
        seen += 1
        if not spoken(a).strip():
            parent = a.parent.name if a.parent is not None else ""
            unnamed.append(role(a) + " in '" + parent + "'")
    if seen == 0:
        fail(where + ": no control that takes the focus is on the bus")
    if unnamed:
        fail(where + ": focusable controls without a name: " + ", ".join(unnamed))
    return seen


def named(window, role_name, name):
    for a in descendants(window):
        if role(a) == role_name and a.name == name:
            return a
    return None


def expect_named(window, role_name, name, where):
    a = named(window, role_name, name)
    if a is None:
        found = sorted({role(x) + " '" + x.name + "'" for x in descendants(window) if role(x) == role_name})
        fail(where + ": no " + role_name + " named '" + name + "' (there are: " + ", ".join(found) + ")")
    return a


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


# ---------------------------------------------------------------- the editor

EDITOR = "Frondel"


def tree_rows(window):
    """The rows of the main window's tree as (name, description), in order."""
    tree = expect_named(window, "tree", "Tree", "the main window")
    return [(c.name, c.description) for c in descendants(tree) if role(c) == "table cell"]


def wait_rows(window, want, what):
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        pump()
        try:
            if tree_rows(window) == want:
                return
        except Exception:  # a row that went away while it was read
            pass
        time.sleep(0.05)
    fail(what + ": the tree reads " + repr(tree_rows(window)) + ", not " + repr(want))


def focus_on_row(name):
    return wait_focus(EDITOR, "the row '" + name + "'",
                      lambda f: role(f) == "table cell" and f.name == name)


def open_name(key, row):
    """Presses key, which opens the name of a row in place: the name box announces itself
    as what it edits, and the row it edits has the focus."""
    del announced[:]
    keys(key)
    wait_for("the name box to be announced after " + key,
             lambda: ("text", "Node name") in announced)
    focus_on_row(row)


def main_window_walk(main):
    check_names(main, "the main window")
    for r, n in [("tree", "Tree"), ("push button", "Collapse all"), ("push button", "Expand all"),
                 ("text", "Name"), ("text", "Key"), ("text", "Tag"), ("text", "Level"), ("text", "Log")]:
        expect_named(main, r, n, "the main window")
    status = expect_named(main, "status bar", "Status bar", "the main window")
    if "Key: Root" not in status.description:
        fail("the status bar says '" + status.description + "', not the key of the selected node")
    # Menus: every item a person can reach reads as a command.
    for a in descendants(main):
        if role(a) == "menu item" and has(a, pyatspi.STATE_VISIBLE) and not a.name.strip():
            fail("a menu item without a name under '" + a.parent.name + "'")


def edit_dialog_walk():
    keys("Return")
    dlg = wait_frame(EDITOR, "Edit Node...")
    check_names(dlg, "the edit dialog")
    box = wait_focus(EDITOR, "the name box", lambda f: f.name == "Name")
    if text_of(box) != "Costs":
        fail("the edit dialog's Name box holds '" + text_of(box) + "'")
    # Tab goes left to right, top to bottom, as the controls stand (the image file's box
    # reads as the file chosen).
    last = "Name"
    for want_role, want in [("text", "Tag"), ("combo box", "Type"), ("combo box", "Image"), ("combo box", None),
                            ("text", "Image file path"), ("push button", "OK"), ("push button", "Cancel"),
                            ("text", "Name")]:
        keys("Tab")
        f = wait_focus(EDITOR, (want_role + " '" + str(want) + "' after Tab from '" + last + "'"),
                       lambda f, r=want_role, w=want: role(f) == r and (w is None or spoken(f) == w))
        last = spoken(f)
    # The label's mnemonic reaches its box.
    keys("alt+a")
    wait_focus(EDITOR, "Alt+A on the Tag box", lambda f: f.name == "Tag" and role(f) == "text")
    keys("Escape")
    wait_gone(EDITOR, "Edit Node...")


def options_dialog_walk():
    keys("alt+f")
    wait_focus(EDITOR, "the File menu", lambda f: role(f) == "menu item" and f.name.startswith("New"))
    keys("c")
    dlg = wait_frame(EDITOR, "Opzioni del programma")
    n = check_names(dlg, "the options dialog")
    keys("Escape")
    wait_gone(EDITOR, "Opzioni del programma")
    return n


def pop_up_menu():
    # Shift+F10 opens the Edit menu as a pop-up; Down reaches its first command, the Undo
    # of the move just made.
    del announced[:]
    keys("shift+F10")
    keys("Down")
    wait_for("the pop-up menu's first command to be announced after Shift+F10",
             lambda: any(r == "menu item" and n.startswith("Undo Move up") for r, n in announced))
    keys("Escape")
    focus_on_row("Costs")


def drive_editor(work):
    main = wait_frame(EDITOR, "FRONDEL (newtree.tre)")
    main_window_walk(main)
    focus_on_row("Root")
    wait_rows(main, [("Root", "level 1, 1 of 1")], "the new tree")

    # Add a child (Ins opens its name), a sibling below it, rename the sibling, move it up.
    open_name("Insert", "newNode")
    typed("Plan")
    keys("Return")
    focus_on_row("Plan")
    wait_rows(main, [("Root", "level 1, 1 of 1, expanded"), ("Plan", "level 2, 1 of 1")], "after adding Plan")
    open_name("ctrl+Return", "newNode")
    typed("Budget")
    keys("Return")
    focus_on_row("Budget")
    open_name("F2", "Budget")
    typed("Costs")
    keys("Return")
    focus_on_row("Costs")
    keys("ctrl+Up")
    wait_rows(main, [("Root", "level 1, 1 of 1, expanded"), ("Costs", "level 2, 1 of 2"),
                     ("Plan", "level 2, 2 of 2")], "after moving Costs up")
    focus_on_row("Costs")
    wait_frame(EDITOR, "FRONDEL (newtree.tre) *")

    pop_up_menu()
    edit_dialog_walk()
    options_dialog_walk()
    focus_on_row("Costs")

    # Save: the notice about the text tree first, then the file dialog.
    keys("ctrl+s")
    notice = wait_frame(EDITOR, "Frondel")
    if not any(role(a) == "label" and a.name.strip() for a in descendants(notice)):
        fail("the notice before the save says nothing on the bus")
    keys("Return")
    wait_frame(EDITOR, "Save As")
    wait_focus(EDITOR, "the file name box", lambda f: role(f) == "text")
    keys("ctrl+a")
    typed(work + "/plan.tre")
    keys("Return")
    wait_frame(EDITOR, "FRONDEL (plan.tre)")
    focus_on_row("Costs")
    keys("ctrl+q")
    wait_for("the editor to quit", lambda: app_named(EDITOR) is None)


def walk_form(title):
    app = wait_for("the form's program on the bus",
                   lambda: next((a for a in children(pyatspi.Registry.getDesktop(0))
                                 if frame(a, title) is not None), None))
    program = app.name
    win = frame(app, title)
    check_names(win, "the generated form")
    expect_named(win, "text", "Name:", "the generated form")
    expect_named(win, "check box", "Send news:", "the generated form")
    expect_named(win, "push button", "Check", "the generated form")
    keys("Escape")
    wait_for("the form to close on Esc", lambda: frame(app_named(program), title) is None)


def main():
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    if len(sys.argv) != 3 or sys.argv[1] not in ("editor", "form"):
        fail("usage: a11y_bus.py editor WORK | form TITLE")
    if sys.argv[1] == "editor":
        drive_editor(sys.argv[2])
    else:
        walk_form(sys.argv[2])


if __name__ == "__main__":
    main()
