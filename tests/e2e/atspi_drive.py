"""Drives and reads the utility's windows through AT-SPI, one step a call.

For sessions without a keyboard or pointer (weston's headless backend): each
command finds a top-level window of the utility by its exact title, waits up to
TIMEOUT seconds for what it needs and exits with status 1 and the reason on
stderr when it does not come.

Usage: atspi_drive.py TIMEOUT COMMAND TITLE [ARGUMENTS...]
  window TITLE            waits for the window; prints its states, one a line
  active TITLE            waits until the window is the active one (has the keyboard)
  gone TITLE              waits until no window has that title
  text TITLE CONTROL      prints the text of the control named CONTROL
  labels TITLE            prints the name of every label, one a line
  set-text TITLE CONTROL TEXT
                          replaces the text of editable control CONTROL
  press TITLE CONTROL     carries out the press action of control CONTROL
  focus TITLE CONTROL     gives control CONTROL the keyboard focus, as a click would
  dump TITLE              prints the tree: role, name, states, actions
"""

import sys

import pyatspi

from atspi_tree import descendants, poll, text_of

APPLICATION = "Boltmender"


def fail(reason):
    print("atspi_drive: " + reason, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, timeout):
    value = poll(condition, timeout)
    if not value:
        fail(what + " after %gs" % timeout)
    return value


def windows(title):
    found = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != APPLICATION:
            continue
        found.extend(w for w in application if w is not None and w.name == title)
    return found


def state_names(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def action_names(node):
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def one_window(title, timeout):
    return wait_for("not exactly one window titled %r" % title,
                    lambda: (lambda found: found[0] if len(found) == 1 else None)(windows(title)),
                    timeout)


def control(title, name, timeout):
    return wait_for("no control %r in the window titled %r" % (name, title),
                    lambda: next((n for n in descendants(one_window(title, timeout))
                                  if n.name == name), None), timeout)


def main():
    if len(sys.argv) < 4:
        fail("usage: atspi_drive.py TIMEOUT COMMAND TITLE [ARGUMENTS...]")
    timeout, command, title, arguments = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    if command == "window":
        print("\n".join(state_names(one_window(title, timeout))))
    elif command == "active":
        wait_for("the window titled %r is not active" % title,
                 lambda: one_window(title, timeout).getState().contains(pyatspi.STATE_ACTIVE),
                 timeout)
    elif command == "gone":
        wait_for("a window titled %r is still there" % title, lambda: not windows(title), timeout)
    elif command == "text":
        print(text_of(control(title, arguments[0], timeout)))
    elif command == "labels":
        for node in descendants(one_window(title, timeout)):
            if node.getRoleName() == "label" and node.name:
                print(node.name)
    elif command == "set-text":
        node = control(title, arguments[0], timeout)
        editable = node.queryEditableText()
        if not editable.setTextContents(arguments[1]):
            fail("%r refused the text" % arguments[0])
        wait_for("%r does not hold the text" % arguments[0],
                 lambda: text_of(node) == arguments[1], timeout)
    elif command in ("press", "focus"):
        wanted = "press" if command == "press" else "setfocus"
        node = control(title, arguments[0], timeout)
        names = wait_for("%r offers no %s action" % (arguments[0], wanted),
                         lambda: (lambda names: names if wanted in [n.lower() for n in names]
                                  else None)(action_names(node)), timeout)
        node.queryAction().doAction([n.lower() for n in names].index(wanted))
        if command == "focus":
            wait_for("%r did not get the focus" % arguments[0],
                     lambda: node.getState().contains(pyatspi.STATE_FOCUSED), timeout)
    elif command == "dump":
        window = one_window(title, timeout)
        for node in [window] + list(descendants(window)):
            print("%s %r states=%s actions=%s" % (node.getRoleName(), node.name,
                                                  ",".join(state_names(node)),
                                                  ",".join(action_names(node))))
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
