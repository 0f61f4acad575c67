"""An assistive-technology client of the utility's main window, through AT-SPI.

Finds the window by its title, checks the name and role of every control and
that each label is the label of its control (label-for and labelled-by) and
the "Settings" group the container of its controls,
presses "Start and monitor" through the action interface, and reads the event
log's text until it holds the started entry, which must also have come as a
text-inserted event. Prints what it read; exits with status 1 and the reason
on the first mismatch. With "minimized" it only finds the minimized window by
its name.
Usage: accessibility_check.py TIMEOUT_SECONDS [minimized]
"""

import sys

import pyatspi
from gi.repository import GLib

from atspi_tree import descendants, poll, text_of

TITLE = "Boltmender Utility"
# name: (role, whether the user can type into it)
CONTROLS = {
    "Command line": ("text", True),
    "Event log": ("text", False),
    "Browse...": ("push button", None),
    "Run when I log in": ("check box", None),
    "Start and monitor": ("push button", None),
    "Stop monitoring": ("push button", None),
    "Save settings": ("push button", None),
    "Command line:": ("label", None),
    "Event log:": ("label", None),
}
STARTED = "The application was started successfully."
# label: the control it labels
LABELS = {"Command line:": "Command line", "Event log:": "Event log"}
# The group and the controls it contains, as its children.
GROUP = ("Settings", {"Command line:", "Command line", "Browse...", "Run when I log in",
                      "Save settings"})


def fail(reason):
    print("FAIL: " + reason, file=sys.stderr)
    sys.exit(1)


# The events the client listens for come through GLib's loop.
def deliver_events():
    while GLib.MainContext.default().iteration(False):
        pass


def wait_for(what, condition, timeout):
    value = poll(condition, timeout, deliver_events)
    if not value:
        fail(what + " after %ds" % timeout)
    return value


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None:
            continue
        for window in application:
            if window is not None and window.name == TITLE:
                return window
    return None


def controls_by_name(window):
    found = {}
    for node in descendants(window):
        if node.name:
            found.setdefault(node.name, node)
    return found


def has_state(node, state):
    return node.getState().contains(state)


def described(node):
    return "%s %r" % (node.getRoleName(), node.name)


def check_one_focused(window, node, timeout):
    """Gives node the keyboard; then it must be the window's one focused object."""
    node.queryComponent().grabFocus()
    wait_for("%s did not get the keyboard" % described(node),
             lambda: has_state(node, pyatspi.STATE_FOCUSED), timeout)
    focused = [n for n in descendants(window) if has_state(n, pyatspi.STATE_FOCUSED)]
    print("focused with the keyboard in %r: %s" % (node.name, [described(n) for n in focused]))
    if len(focused) != 1:
        fail("%d objects say they are focused: %s" % (len(focused),
                                                       [described(n) for n in focused]))
    if not has_state(node, pyatspi.STATE_FOCUSABLE) or not node.name:
        fail("%s is not a named, focusable object" % described(node))


def main():
    timeout = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    window = wait_for("no accessible window named %r" % TITLE, find_window, timeout)
    print("window: %r, role %s" % (window.name, window.getRoleName()))
    if sys.argv[2:] == ["minimized"]:
        print("PASS")
        return
    controls = wait_for(
        "not every control is in the window's accessible tree",
        lambda: (lambda found: found if all(name in found for name in CONTROLS) else None)(
            controls_by_name(window)),
        timeout)
    for name, (role, editable) in CONTROLS.items():
        node = controls[name]
        print("control: %r, role %s" % (name, node.getRoleName()))
        if node.getRoleName() != role:
            fail("%r has the role %s, not %s" % (name, node.getRoleName(), role))
        if editable is not None and has_state(node, pyatspi.STATE_EDITABLE) != editable:
            fail("%r is %seditable" % (name, "" if not editable else "not "))

    group_name, members = GROUP
    group = wait_for("no %r group" % group_name, lambda: controls_by_name(window).get(group_name),
                     timeout)
    children = {child.name for child in group if child is not None}
    print("group: %r, role %s, holds %s" % (group_name, group.getRoleName(), sorted(children)))
    if children != members:
        fail("the %r group holds %s, not %s" % (group_name, sorted(children), sorted(members)))
    for label, labelled in LABELS.items():
        for node, relation, target in ((controls[label], pyatspi.RELATION_LABEL_FOR, labelled),
                                       (controls[labelled], pyatspi.RELATION_LABELLED_BY, label)):
            targets = [r.getTarget(i).name for r in node.getRelationSet()
                       if r.getRelationType() == relation for i in range(r.getNTargets())]
            print("relation: %r %s %r" % (node.name, pyatspi.relationToString(relation)
                                          if hasattr(pyatspi, "relationToString") else relation,
                                          targets))
            # A control in the group is labelled by the group's title too.
            if target not in targets or not set(targets) <= {target, group_name}:
                fail("%r is not related to %r only as %s: %r" % (node.name, target, relation, targets))

    start, stop, log = controls["Start and monitor"], controls["Stop monitoring"], controls["Event log"]
    if not has_state(start, pyatspi.STATE_SENSITIVE) or has_state(stop, pyatspi.STATE_SENSITIVE):
        fail("the window is not idle: Start and Stop are not as they start")
    actions = start.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    print("actions of 'Start and monitor': %s" % names)
    press = next((i for i, action in enumerate(names) if action.lower() == "press"), None)
    if press is None:
        fail("'Start and monitor' offers no press action")
    inserted = []
    pyatspi.Registry.registerEventListener(
        lambda event: inserted.append((event.source.name, event.any_data)),
        "object:text-changed:insert")
    actions.doAction(press)

    logged = wait_for("the event log does not show the started entry",
                      lambda: (lambda text: text if STARTED in text else None)(text_of(log)),
                      timeout)
    wait_for("the buttons do not show the monitoring state",
             lambda: not has_state(start, pyatspi.STATE_SENSITIVE)
             and has_state(stop, pyatspi.STATE_SENSITIVE), timeout)
    wait_for("no text-inserted event of the event log", lambda: any(
        name == "Event log" and STARTED in text for name, text in inserted), timeout)
    print("text inserted: %r" % inserted)
    print("event log text:")
    print(logged)
    for name in ("Event log", "Command line"):
        check_one_focused(window, controls[name], timeout)
    print("PASS")


if __name__ == "__main__":
    main()
