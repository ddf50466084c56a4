#!/usr/bin/env python3
"""rongfan on real X desktops: a table of scenarios run against the program.

Each desktop is an Xvfb server of its own: "bare" has nothing else on it,
"wm" runs openbox, "tray" runs openbox and trayer (a tray host). The program
runs against the reference service on a free port, with a temporary HOME and
data folder. Every row acts on one window (through the window manager, the
tray icon and its menu, or a click on the program's own buttons) and then
reads the end state from X: each window mapped, iconic or hidden, the tray
icon there or not, the process running or ended. After every row the program
must not be left running with no mapped or iconic window and no tray icon.

  desktop_test.py --build BUILD_DIR --desktop {bare,wm,tray} [--keep]
"""

import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

# Window states read from X.
SHOWN = "shown"  # mapped and drawn
ICONIC = "iconic"  # minimised by the window manager
HIDDEN = "hidden"  # withdrawn, or no X window at all
WITHDRAWN = "withdrawn"  # shown once, hidden now
DEAD = "dead"  # mapped, but nothing drawn in it: the program has let it go

# How long the program gets to reach an expected state, and how long that
# state must then hold (a window that comes back by itself fails the row).
SETTLE_TIMEOUT = 30.0
STEADY = 0.6
POLL = 0.15
CLIENT_TIMEOUT = 10


def twips(value):
    """Design positions are in twips, 15 to a pixel."""
    return round(value / 15)


# Centres of the buttons the scenarios press, in pixels inside their window,
# from the windows' design positions (left, top, width, height in twips).
def centre(left, top, width, height):
    return (twips(left + width / 2), twips(top + height / 2))


# The function buttons of the main window sit in the greeting band, which
# starts 50 twips in; each reaches to 105 twips before the next one.
def function_button(left, next_left):
    return centre(50 + left, 240, next_left - left - 105, 735)


BUTTONS = {
    ("login", "游客登录"): centre(675, 2850, 1110, 390),
    ("login", "关闭×"): centre(3525, 690, 825, 300),
    ("main_zhishu", "行情系统Market"): function_button(1920, 3120),
    ("main_zhishu", "股票学院Study"): function_button(5640, 6840),
    ("main_zhishu", "软件公告Board"): function_button(8040, 9240),
    ("main_zhishu", "刷新数据Refresh"): function_button(11640, 12840),
    ("main_zhishu", "退出系统Exit"): function_button(14040, 15120),
    ("main1", "返  回"): centre(14160, 480, 1095, 375),
    # The status bar's third panel, between 48 % and 74 % of its width.
    ("main_zhishu", "榕帆股票提醒"): (lambda g: round(g["WIDTH"] * 0.61),
                                   lambda g: g["HEIGHT"] - 10),
}

# The tray menu, in its order.
TRAY_MENU = ["显示", "免费注册", "会员登录", "大盘底部预测", "股票学院", "关于榕帆", "退出软件", "隐藏到托盘"]

# Every window the program names; WM_WINDOW_ROLE carries the name.
ROLES = ("setup", "login", "login_zhuce", "main_zhishu", "main_gengxin", "main1",
         "main_hangqing", "main_jilu1", "guanyu")


class Row:
    """One scenario row: an action on a window, then the expected end state.

    expect maps window names to SHOWN, ICONIC or HIDDEN; windows not named
    are not checked. icon is True or False when the tray icon's presence is
    checked. focus names the window that must hold the input focus;
    centred is (window, other) when the first must be centred over the other.
    within bounds the seconds the program gets, for states that a timer of
    its own would reach later anyway; steady=False skips the check that the
    state holds a moment later.
    """

    def __init__(self, window, action, expect=None, icon=None, ended=False, focus=None,
                 centred=None, within=SETTLE_TIMEOUT, steady=True, why=""):
        self.window = window
        self.action = action
        self.expect = expect or {}
        self.icon = icon
        self.ended = ended
        self.focus = focus
        self.centred = centred
        self.within = within
        self.steady = steady
        self.why = why

    def __str__(self):
        return f"{self.window} × {self.action}" + (f" ({self.why})" if self.why else "")


class Script:
    """Rows run in order against one program instance. The desktop has no
    D-Bus session bus unless session_bus is set: then it has one with no
    tray service on it, so the tray icon still goes to the tray host."""

    def __init__(self, name, rows, session_bus=False):
        self.name = name
        self.rows = rows
        self.session_bus = session_bus


# ---------------------------------------------------------------- the table

MAIN = "main_zhishu"
START = Row("login", "start", {"login": SHOWN})
# Half a second after the main window the update window opens, finds the data
# current and hides again.
GUEST = Row("login", "click 游客登录", {MAIN: SHOWN, "login": WITHDRAWN, "main_gengxin": WITHDRAWN})

SCRIPTS = {
    "bare": [
        Script("no window manager", [
            START,
            GUEST,
            Row(MAIN, "click 股票学院Study", {"main1": SHOWN, MAIN: HIDDEN}, focus="main1",
                why="the academy is activated, so its countdown runs"),
            Row("main1", "click 返  回", {MAIN: SHOWN, "main1": HIDDEN}),
            Row(MAIN, "click 退出系统Exit", {"login": SHOWN, MAIN: HIDDEN}),
            Row("login", "click 关闭×", ended=True),
        ]),
    ],
    "wm": [
        Script("window manager without a tray", [
            START,
            Row("login", "minimise", {"login": ICONIC}),
            Row("login", "restore", {"login": SHOWN}),
            GUEST,
            # The about box closes itself 4.8 s after it opens: the second
            # click must come well before that.
            Row(MAIN, "click 榕帆股票提醒", {"guanyu": SHOWN}, centred=("guanyu", MAIN),
                steady=False),
            Row(MAIN, "click 榕帆股票提醒", {"guanyu": HIDDEN, MAIN: SHOWN}, within=3.5,
                why="the second click on the panel closes the about box"),
            # Opened again, the update window stays with its answer.
            Row(MAIN, "click 刷新数据Refresh", {MAIN: SHOWN, "main_gengxin": SHOWN}),
            Row("main_gengxin", "minimise", {"main_gengxin": ICONIC, MAIN: SHOWN}),
            Row("main_gengxin", "restore", {"main_gengxin": SHOWN}),
            Row("main_gengxin", "close", {"main_gengxin": HIDDEN, MAIN: SHOWN}),
            Row(MAIN, "minimise", {MAIN: ICONIC}, icon=False),
            Row(MAIN, "restore", {MAIN: SHOWN}),
            Row(MAIN, "click 股票学院Study", {"main1": SHOWN, MAIN: HIDDEN}),
            Row("main1", "minimise", {"main1": ICONIC}),
            Row("main1", "restore", {"main1": SHOWN}),
            Row("main1", "close", {MAIN: SHOWN, "main1": HIDDEN}),
            Row(MAIN, "click 行情系统Market", {"main_hangqing": SHOWN, MAIN: HIDDEN}),
            Row("main_hangqing", "minimise", {"main_hangqing": ICONIC}),
            Row("main_hangqing", "restore", {"main_hangqing": SHOWN}),
            Row("main_hangqing", "close", {MAIN: SHOWN, "main_hangqing": HIDDEN}),
            Row(MAIN, "click 软件公告Board", {"main_jilu1": SHOWN, MAIN: HIDDEN}),
            Row("main_jilu1", "minimise", {"main_jilu1": ICONIC}),
            Row("main_jilu1", "restore", {"main_jilu1": SHOWN}),
            Row("main_jilu1", "close", {MAIN: SHOWN, "main_jilu1": HIDDEN}),
            Row(MAIN, "close", ended=True,
                why="without a tray closing the main window ends the program"),
        ]),
        Script("closing the login window", [
            START,
            Row("login", "close", ended=True),
        ]),
    ],
    "tray": [
        Script("before the first login", [
            START,
            Row("login", "minimise", {"login": ICONIC}, icon=False,
                why="no tray icon yet: the window stays in reach"),
            Row("login", "restore", {"login": SHOWN}),
            Row("login", "close", ended=True),
        ]),
        Script("routed windows with a tray", [
            START,
            GUEST,
            Row(MAIN, "click 刷新数据Refresh", {MAIN: SHOWN, "main_gengxin": SHOWN}),
            Row("main_gengxin", "minimise", {"main_gengxin": ICONIC}, icon=True,
                why="the update window never waits in the tray by itself"),
            Row("main_gengxin", "restore", {"main_gengxin": SHOWN}),
            Row(MAIN, "minimise", {MAIN: HIDDEN, "main_gengxin": HIDDEN}, icon=True,
                why="the main window takes the update window along"),
            Row(MAIN, "tray click", {MAIN: SHOWN}),
            Row(MAIN, "close", {MAIN: HIDDEN}, icon=True),
            Row(MAIN, "tray 显示", {MAIN: SHOWN}),
            Row(MAIN, "tray 隐藏到托盘", {MAIN: HIDDEN}, icon=True),
            Row(MAIN, "tray click", {MAIN: SHOWN}),
            Row(MAIN, "tray 关于榕帆", {"guanyu": SHOWN, MAIN: SHOWN}, centred=("guanyu", MAIN),
                steady=False),
            Row(MAIN, "tray 股票学院", {"main1": SHOWN, MAIN: HIDDEN}),
            Row("main1", "minimise", {"main1": HIDDEN}, icon=True),
            Row("main1", "tray click", {"main1": SHOWN}),
            Row("main1", "tray 隐藏到托盘", {"main1": HIDDEN}, icon=True),
            Row("main1", "tray click", {"main1": SHOWN}),
            Row("main1", "close", {MAIN: SHOWN, "main1": HIDDEN}),
            Row(MAIN, "click 行情系统Market", {"main_hangqing": SHOWN, MAIN: HIDDEN}),
            Row("main_hangqing", "minimise", {"main_hangqing": HIDDEN}, icon=True),
            Row("main_hangqing", "tray click", {"main_hangqing": SHOWN}),
            Row("main_hangqing", "tray 隐藏到托盘", {"main_hangqing": HIDDEN}, icon=True),
            Row("main_hangqing", "tray 显示", {"main_hangqing": SHOWN}),
            Row("main_hangqing", "close", {MAIN: SHOWN, "main_hangqing": HIDDEN}),
            Row(MAIN, "click 软件公告Board", {"main_jilu1": SHOWN, MAIN: HIDDEN}),
            Row("main_jilu1", "minimise", {"main_jilu1": HIDDEN}, icon=True),
            Row("main_jilu1", "tray click", {"main_jilu1": SHOWN}),
            Row("main_jilu1", "tray 隐藏到托盘", {"main_jilu1": HIDDEN}, icon=True),
            Row("main_jilu1", "tray click", {"main_jilu1": SHOWN}),
            Row("main_jilu1", "close", {MAIN: SHOWN, "main_jilu1": HIDDEN}),
            Row(MAIN, "click 退出系统Exit", {"login": SHOWN, MAIN: HIDDEN}),
            Row("login", "tray 大盘底部预测", {MAIN: SHOWN, "login": HIDDEN}),
            Row(MAIN, "tray 会员登录", {"login": SHOWN, MAIN: HIDDEN}),
            Row("login", "minimise", {"login": HIDDEN}, icon=True),
            Row("login", "tray click", {"login": SHOWN}),
            Row("login", "tray 隐藏到托盘", {"login": HIDDEN}, icon=True),
            Row("login", "tray 显示", {"login": SHOWN}),
            Row("login", "tray 退出软件", ended=True, icon=False),
        ]),
        Script("a session bus beside the tray host", [
            START,
            GUEST,
            Row(MAIN, "minimise", {MAIN: HIDDEN}, icon=True),
            Row(MAIN, "tray click", {MAIN: SHOWN}),
            Row(MAIN, "close", {MAIN: HIDDEN}, icon=True),
            Row(MAIN, "tray 退出软件", ended=True, icon=False),
        ], session_bus=True),
        Script("the tray host goes away", [
            START,
            GUEST,
            Row(MAIN, "minimise", {MAIN: HIDDEN}, icon=True),
            Row(MAIN, "tray host ends", {MAIN: SHOWN}, icon=False,
                why="no window stays hidden in a tray that has gone"),
            Row(MAIN, "close", ended=True),
        ]),
    ],
}


# ---------------------------------------------------------------- the desktop

class Failure(Exception):
    pass


def wait_until(predicate, timeout, what):
    """Polls predicate until it returns a true value; bounded."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(POLL)


class Desktop:
    """An X server of its own, with openbox and trayer when asked for."""

    def __init__(self, kind, workdir, session_bus=False):
        self.kind = kind
        self.session_bus = session_bus
        self.workdir = workdir
        self.procs = []
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"):
            self.env.pop(name, None)
        # The window manager and the tray host read no settings of the user's,
        # and the program reaches no secret store of the user's (the demo
        # member's password would land in their keyring).
        self.env["HOME"] = workdir
        self.env.pop("XDG_CONFIG_HOME", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.log("xvfb"))
        os.close(write_end)
        self.procs.append(xvfb)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        if self.session_bus:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   env=self.env, stdout=subprocess.PIPE, stderr=self.log("dbus"),
                                   text=True)
            self.procs.append(bus)
            ready, _, _ = select.select([bus.stdout], [], [], 20)
            address = bus.stdout.readline().strip() if ready else ""
            if not address:
                raise Failure("dbus-daemon did not start")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if self.kind in ("wm", "tray"):
            self.spawn(["openbox", "--sm-disable"], "openbox")
            wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root"), 20,
                       "openbox")
        if self.kind == "tray":
            self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                        "--height", "24", "--SetDockType", "true"], "trayer")
            wait_until(self.tray_panel, 20, "trayer")

    def stop_tray(self):
        for proc in self.procs:
            if proc.args[0] == "trayer":
                proc.terminate()
                proc.wait(10)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def log(self, name):
        return open(os.path.join(self.workdir, name + ".log"), "ab")

    def spawn(self, argv, name, env=None, stdout=None):
        proc = subprocess.Popen(argv, env=env or self.env, stdout=stdout or self.log(name),
                                stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(proc)
        return proc

    def x(self, *argv, check=False):
        """Runs an X client; its output, or "" when it fails."""
        try:
            result = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                    errors="replace", timeout=CLIENT_TIMEOUT)
        except subprocess.TimeoutExpired:
            if check:
                raise Failure(f"{' '.join(argv)} did not return")
            return ""
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)}: {result.stderr.strip()}")
        return result.stdout if result.returncode == 0 else ""

    # ------------------------------------------------------------ reading X

    def tree(self):
        """(id, class line) of every window below the root."""
        out = self.x("xwininfo", "-root", "-tree")
        return re.findall(r"^\s*(0x[0-9a-f]+) .*$", out, re.M), out

    def tray_panel(self):
        out = self.x("xwininfo", "-root", "-tree")
        found = re.search(r"^\s*(0x[0-9a-f]+) \"panel\": \(\"panel\" \"trayer\"\)", out, re.M)
        return found.group(1) if found else None

    def tray_icon(self):
        """The program's icon embedded in the tray host, or None."""
        panel = self.tray_panel() if self.kind == "tray" else None
        if not panel:
            return None
        out = self.x("xwininfo", "-tree", "-id", panel)
        found = re.search(r"^\s*(0x[0-9a-f]+) .*\(\"rongfan\" \"rongfan\"\)", out, re.M)
        if not found or "IsViewable" not in self.x("xwininfo", "-id", found.group(1)):
            return None
        return found.group(1)

    def program_windows(self, unnamed=None):
        """{name: [X window ids]} of the program's named windows; the ids of
        the others go to the list unnamed when one is given."""
        out = self.x("xwininfo", "-root", "-tree")
        windows = {}
        for wid in re.findall(r"^\s*(0x[0-9a-f]+) .*\(\"rongfan\" \"rongfan\"\)", out, re.M):
            role = re.search(r'WM_WINDOW_ROLE\(STRING\) = "([^"]*)"',
                             self.x("xprop", "-id", wid, "WM_WINDOW_ROLE"))
            if role and role.group(1) in ROLES:
                windows.setdefault(role.group(1), []).append(wid)
            elif unnamed is not None:
                unnamed.append(wid)
        return windows

    def strays(self, unnamed):
        """Titles of the program's windows on screen that are none of its
        named ones: message boxes. Menus and the tray icon do not count."""
        titles = []
        for wid in unnamed:
            info = self.x("xwininfo", "-id", wid)
            if "IsViewable" in info and "Override Redirect State: no" in info:
                title = re.search(r'WM_NAME\([^)]*\) = "(.*)"', self.x("xprop", "-id", wid, "WM_NAME"))
                titles.append(title.group(1) if title else wid)
        return titles

    def state(self, wid):
        info = self.x("xwininfo", "-id", wid)
        if not info:
            return None
        wm_state = self.x("xprop", "-id", wid, "WM_STATE")
        if "window state: Iconic" in wm_state:
            return ICONIC
        if "IsViewable" not in info:
            return WITHDRAWN
        return SHOWN

    def drawn(self, wid):
        """A window the program draws has more than one colour in it."""
        colours = self.x("import", "-silent", "-window", wid, "-format", "%k", "info:")
        return colours.strip().isdigit() and int(colours) > 1

    def states(self, unnamed=None):
        """{name: (state, X window id)}; a mapped window counts as SHOWN here."""
        states = {}
        for name, ids in self.program_windows(unnamed).items():
            seen = {self.state(wid): wid for wid in ids}
            # A name has one window at a time; a closed one may linger unmapped.
            for wanted in (SHOWN, ICONIC, WITHDRAWN):
                if wanted in seen:
                    states[name] = (wanted, seen[wanted])
                    break
        return states

    def focus_chain(self):
        """The window with the input focus and its ancestors, as numbers."""
        focused = self.x("xdotool", "getwindowfocus").strip()
        chain = []
        wid = int(focused) if focused.isdigit() else 0
        while wid and wid not in chain:
            chain.append(wid)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)",
                               self.x("xwininfo", "-children", "-id", hex(wid)))
            wid = int(parent.group(1), 16) if parent else 0
        return chain

    def geometry(self, wid):
        out = self.x("xdotool", "getwindowgeometry", "--shell", wid)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}


# ---------------------------------------------------------------- the program

class Program:
    """The reference service and rongfan against it, with a HOME of their own."""

    def __init__(self, desktop, build, workdir):
        self.desktop = desktop
        self.build = build
        self.workdir = workdir
        self.service = None
        self.proc = None

    def start(self):
        self.start_service()
        self.proc = self.desktop.spawn([os.path.join(self.build, "rongfan")], "rongfan",
                                       env=self.environment())

    def start_service(self):
        members = os.path.join(self.workdir, "members.txt")
        shutil.copy(os.path.join(SOURCE_DIR, "data", "demo_members.txt"), members)
        self.service = subprocess.Popen(
            [os.path.join(self.build, "rongfan-service"), "--port", "0", "--members", members,
             "--db", os.path.join(self.workdir, "members.db")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        ready, _, _ = select.select([self.service.stdout], [], [], SETTLE_TIMEOUT)
        line = self.service.stdout.readline() if ready else ""
        port = re.search(r"listening on [^:]+:(\d+)", line)
        if not port:
            raise Failure(f"rongfan-service did not start: {line}")
        self.port = port.group(1)

    def environment(self, marker=True):
        """The program's environment: a new HOME and data folder each time."""
        home = tempfile.mkdtemp(prefix="home-", dir=self.workdir)
        data = os.path.join(home, "data")
        os.makedirs(data)
        if marker:
            # The marker of a run that reached the login window: the start-up
            # check leads straight on to the login window.
            open(os.path.join(data, "err.txt"), "w").close()
        env = dict(self.desktop.env)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": home,
            "RONGFAN_DATA_DIR": data,
            "RONGFAN_SERVICE_HOST": "127.0.0.1:" + self.port,
            "QT_QPA_PLATFORM": "xcb",
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
        })
        env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu")
        return env

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        for proc in (self.proc, self.service):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if self.service is not None and self.service.stdout:
            self.service.stdout.close()


# ---------------------------------------------------------------- actions

class Driver:
    def __init__(self, desktop, program):
        self.desktop = desktop
        self.program = program

    def window(self, name):
        """The mapped or iconic X window of a named window."""
        def find():
            for wid in self.desktop.program_windows().get(name, []):
                if self.desktop.state(wid) in (SHOWN, ICONIC):
                    return wid
            return None
        return wait_until(find, SETTLE_TIMEOUT, f"window {name}")

    def act(self, row):
        d = self.desktop
        action = row.action
        if action == "start":
            self.program.start()
        elif action == "minimise":
            d.x("xdotool", "windowminimize", self.window(row.window), check=True)
        elif action == "restore":
            d.x("wmctrl", "-i", "-a", self.window(row.window), check=True)
        elif action == "close":
            d.x("wmctrl", "-i", "-c", self.window(row.window), check=True)
        elif action == "tray host ends":
            d.stop_tray()
        elif action == "tray click":
            self.click_icon(1)
        elif action.startswith("tray "):
            self.tray_menu(action[len("tray "):])
        elif action.startswith("click "):
            wid = self.window(row.window)
            x, y = BUTTONS[(row.window, action[len("click "):])]
            if callable(x):
                x, y = x(d.geometry(wid)), y(d.geometry(wid))
            d.x("xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "1", check=True)
        else:
            raise Failure(f"unknown action {action}")

    def click_icon(self, button):
        icon = wait_until(self.desktop.tray_icon, SETTLE_TIMEOUT, "the tray icon")
        g = self.desktop.geometry(icon)
        # Without --sync, which waits long when the pointer is already there.
        self.desktop.x("xdotool", "mousemove", str(g["X"] + g["WIDTH"] // 2),
                       str(g["Y"] + g["HEIGHT"] // 2), "click", str(button), check=True)

    def menu_open(self):
        """The popup menu: a mapped program window without a name."""
        ids, out = self.desktop.tree()
        for wid in re.findall(r"^\s*(0x[0-9a-f]+) .*\(\"rongfan\" \"rongfan\"\)", out, re.M):
            if "Override Redirect State: yes" in self.desktop.x("xwininfo", "-id", wid) and \
                    "IsViewable" in self.desktop.x("xwininfo", "-id", wid):
                return wid
        return None

    def tray_menu(self, entry):
        self.click_icon(3)
        wait_until(self.menu_open, SETTLE_TIMEOUT, "the tray menu")
        keys = ["Down"] * (TRAY_MENU.index(entry) + 1) + ["Return"]
        self.desktop.x("xdotool", "key", "--delay", "50", *keys, check=True)

    # ------------------------------------------------------------ checking

    def end_state(self, row):
        """What differs from the row's expectation; empty when all holds."""
        d = self.desktop
        if row.ended:
            problems = [] if not self.program.running() else ["the program still runs"]
        else:
            problems = [] if self.program.running() else ["the program has ended"]
        if not self.program.running():
            return problems
        unnamed = []
        states = d.states(unnamed)
        for name, wanted in row.expect.items():
            got, wid = states.get(name, ("absent", None))
            # A mapped frame the program no longer draws in (as a window that
            # went to the tray in the wrong order leaves) is no window at all.
            if got == SHOWN and not d.drawn(wid):
                got = DEAD
            if got != wanted and not (wanted == HIDDEN and got in (WITHDRAWN, "absent")):
                problems.append(f"{name} is {got}, not {wanted}")
        icon = d.tray_icon() is not None
        if row.icon is not None and icon != row.icon:
            problems.append("the tray icon is " + ("there" if icon else "missing"))
        if row.focus:
            owners = {int(w, 16) for w in d.program_windows().get(row.focus, [])}
            if not owners & set(d.focus_chain()):
                problems.append(f"{row.focus} does not have the input focus")
        for title in d.strays(unnamed):
            problems.append(f"an unexpected window is open: {title}")
        if row.centred:
            problems += self.centring(states, *row.centred)
        if not icon and not any(s in (SHOWN, ICONIC) for s, _ in states.values()):
            problems.append("the program runs with no window in reach and no tray icon: "
                            + repr({n: state for n, (state, _) in states.items()}))
        return problems

    def centring(self, states, name, over):
        if any(states.get(n, (None,))[0] != SHOWN for n in (name, over)):
            return [f"{name} and {over} are not both on screen"]
        g = [self.desktop.geometry(states[n][1]) for n in (name, over)]
        centres = [(w["X"] + w["WIDTH"] / 2, w["Y"] + w["HEIGHT"] / 2) for w in g]
        dx, dy = (abs(a - b) for a, b in zip(*centres))
        # The frames of the two differ a little in height.
        if dx > 8 or dy > 30:
            return [f"{name} is not centred over {over}: {g[0]} over {g[1]}"]
        return []

    def run(self, row):
        self.act(row)
        problems = []

        def settled():
            nonlocal problems
            problems = self.end_state(row)
            return not problems

        try:
            wait_until(settled, row.within, str(row))
        except Failure:
            raise Failure(f"{row}: " + "; ".join(problems))
        if not row.steady:
            return
        # The state must hold: no window comes back by itself.
        time.sleep(STEADY)
        problems = self.end_state(row)
        if problems:
            raise Failure(f"{row}, a moment later: " + "; ".join(problems))


SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--desktop", required=True, choices=sorted(SCRIPTS))
    parser.add_argument("--keep", action="store_true", help="keep the work folder and logs")
    args = parser.parse_args()

    for tool in ("Xvfb", "openbox", "trayer", "xdotool", "wmctrl", "xprop", "xwininfo", "import",
                 "dbus-daemon"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing (scripts/install-deps.sh installs it)", file=sys.stderr)
            return 1

    workdir = tempfile.mkdtemp(prefix=f"rongfan-desktop-{args.desktop}-")
    failures = 0
    for script in SCRIPTS[args.desktop]:
        desktop = Desktop(args.desktop, workdir, script.session_bus)
        program = Program(desktop, os.path.abspath(args.build), workdir)
        driver = Driver(desktop, program)
        print(f"[{args.desktop}] {script.name}", flush=True)
        try:
            desktop.start()
            for row in script.rows:
                started = time.monotonic()
                driver.run(row)
                print(f"  ok   {row}  ({time.monotonic() - started:.1f} s)", flush=True)
        except Failure as failure:
            failures += 1
            print(f"  FAIL {failure}", flush=True)
            shot = os.path.join(workdir, f"failure-{failures}.png")
            desktop.x("import", "-silent", "-window", "root", shot)
        finally:
            program.stop()
            desktop.stop()
    if failures and not args.keep:
        print(f"logs: {workdir}")
    elif not args.keep:
        shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
