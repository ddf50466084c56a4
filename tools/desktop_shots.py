#!/usr/bin/env python3
"""Takes the pictures in docs/screenshots/ on a real desktop: Xvfb with
openbox and trayer, as the desktop tests run it, so that every window shows
with its title bar and frame as a user sees it.

  tools/desktop_shots.py --build build [--out docs/screenshots] [NAME ...]

Without names it takes all of them. Most windows are drawn by
`rongfan --snapshot FIFO --window NAME`: the snapshot writes into a named
pipe, which holds the program while its window stands drawn on the screen;
the window is then taken with its frame from the screen, and the pipe let
go. The main window and the web window are taken in a run of the program
against the reference service: the main window once the data update has
brought the charts up to date, the web window with the service's notices.
Look at every picture before committing it.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "desktop"))
import desktop_test as dt  # noqa: E402

# Drawn by --snapshot.
SNAPSHOTS = ("setup", "login", "login_zhuce", "main_gengxin", "guanyu", "main1")
# Windows that go away by themselves before the snapshot is written (the
# update window finishes its check and hides).
FLEETING = ("main_gengxin",)
# Taken in a run of the program.
LIVE = ("main_zhishu", "main_jilu1")


def frame_of(desktop, wid):
    """The window manager's frame around a client window: its ancestor just
    below the root."""
    chain = [int(wid, 16)]
    while True:
        info = desktop.x("xwininfo", "-children", "-id", hex(chain[-1]))
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", info)
        if not parent or parent.group(2):
            return hex(chain[-1])
        chain.append(int(parent.group(1), 16))


def take(desktop, wid, out):
    """The window with its frame, as it stands on the screen."""
    frame = frame_of(desktop, wid)
    desktop.x("import", "-silent", "-window", frame, out, check=True)
    print(f"  {out}: {subprocess.run(['identify', '-format', '%wx%h', out], capture_output=True, text=True).stdout}")


def message_box(desktop):
    """A message box of the program on the screen, or None."""
    unnamed = []
    desktop.program_windows(unnamed)
    for wid in unnamed:
        info = desktop.x("xwininfo", "-id", wid)
        if "IsViewable" in info and "Override Redirect State: no" in info:
            return wid
    return None


def drawn_window(desktop, name, timeout=dt.SETTLE_TIMEOUT):
    def find():
        for wid in desktop.program_windows().get(name, []):
            if desktop.state(wid) == dt.SHOWN and desktop.drawn(wid):
                return wid
        return None
    return dt.wait_until(find, timeout, f"window {name}")


def blocked_in_open(pid):
    """Whether the process waits in openat(2): the snapshot's pipe."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()[0] == "257"
    except (OSError, IndexError):
        return False


def snapshot(desktop, program, build, name, out, workdir):
    for attempt in range(5):
        if snapshot_once(desktop, program, build, name, out, workdir, attempt):
            return
    raise dt.Failure(f"{name} was never painted on the screen")


def snapshot_once(desktop, program, build, name, out, workdir, attempt):
    """Whether the window was taken."""
    pipe = os.path.join(workdir, f"{name}-{attempt}.fifo")
    os.mkfifo(pipe)
    env = program.environment(marker=False)
    if name not in FLEETING:
        # The built-in data, as the main window would have released it.
        shutil.copy(os.path.join(dt.SOURCE_DIR, "resources", "zhibiao.ini"),
                    env["RONGFAN_DATA_DIR"])
    proc = desktop.spawn([os.path.join(build, "rongfan"), "--snapshot", pipe, "--window", name],
                         "snapshot", env=env)
    try:
        if name in FLEETING:
            # Without a data file the check stops at its message ("本地缓存数据
            # 错误…"), with the service's page drawn behind it: the box is moved
            # aside, the window taken and the program ended.
            wid = drawn_window(desktop, name)
            box = dt.wait_until(lambda: message_box(desktop), dt.SETTLE_TIMEOUT, "the message")
            desktop.x("xdotool", "windowmove", box, "0", "0", check=True)
            time.sleep(1)
            take(desktop, wid, out)
            proc.kill()
            return True
        dt.wait_until(lambda: blocked_in_open(proc.pid) or proc.poll() is not None,
                      dt.SETTLE_TIMEOUT, f"the snapshot of {name}")
        if proc.poll() is not None:
            raise dt.Failure(f"the snapshot of {name} ended early")
        # A window exposed only after the snapshot was grabbed stays unpainted
        # on the screen: then the snapshot runs again.
        wid = drawn_window(desktop, name, timeout=3)
        # The window manager draws its frame after the window is mapped.
        time.sleep(0.5)
        take(desktop, wid, out)
        return True
    except dt.Failure:
        if proc.poll() is not None or not blocked_in_open(proc.pid):
            raise
        return False
    finally:
        # Lets the snapshot go (it may never have opened the pipe).
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        end = time.monotonic() + 60
        try:
            while proc.poll() is None:
                if time.monotonic() > end:
                    desktop.x("import", "-silent", "-window", "root",
                              os.path.join(workdir, f"{name}-stuck.png"))
                    proc.kill()
                try:
                    os.read(reader, 65536)
                except BlockingIOError:
                    pass
                time.sleep(0.05)
        finally:
            os.close(reader)


def live(desktop, program, names, outdir):
    program.proc = desktop.spawn([os.path.join(program.build, "rongfan")], "rongfan",
                                 env=program.environment())
    driver = dt.Driver(desktop, program)
    drawn_window(desktop, "login")
    driver.run(dt.GUEST)
    # The charts follow the update; give them a moment to draw.
    time.sleep(1.5)
    if "main_zhishu" in names:
        take(desktop, driver.window("main_zhishu"), os.path.join(outdir, "main_zhishu.png"))
    if "main_jilu1" in names:
        driver.run(dt.Row("main_zhishu", "click 软件公告Board",
                          {"main_jilu1": dt.SHOWN, "main_zhishu": dt.HIDDEN}))
        time.sleep(4)
        take(desktop, driver.window("main_jilu1"), os.path.join(outdir, "main_jilu1.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", default=os.path.join(dt.SOURCE_DIR, "docs", "screenshots"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    names = args.names or list(SNAPSHOTS + LIVE)
    build = os.path.abspath(args.build)

    workdir = tempfile.mkdtemp(prefix="rongfan-shots-")
    desktop = dt.Desktop("tray", workdir)
    program = dt.Program(desktop, build, workdir)
    try:
        desktop.start()
        program.start_service()
        for name in names:
            if name in SNAPSHOTS:
                snapshot(desktop, program, build, name, os.path.join(args.out, name + ".png"),
                         workdir)
        if any(name in LIVE for name in names):
            live(desktop, program, names, args.out)
    except dt.Failure as failure:
        print(f"failed: {failure} (logs in {workdir})", file=sys.stderr)
        return 1
    finally:
        program.stop()
        desktop.stop()
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
