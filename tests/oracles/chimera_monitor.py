#!/usr/bin/python3
"""Runs a Chimera monitor script against a stand-in of Chimera's modules and
checks the lock-file protocol: the map "tmpqx4viewer.ccp4" is opened and
shown; while "qxtmplock" exists every refresh marks the data changed, shows
it and schedules itself again after 100 ms on Tk's event loop; once the lock
file is gone a refresh marks and shows twice and schedules nothing.

usage: chimera_monitor.py folder script
"""
import os
import sys
import types

os.chdir(sys.argv[1])
script = sys.argv[2]
calls, opened, scheduled = [], [], []


class Data:
    def values_changed(self):
        calls.append("changed")


class Volume:
    def __init__(self):
        self.data = Data()

    def show(self):
        calls.append("show")


def open_model(path):
    opened.append(path)
    return [Volume()]


class App:
    def after(self, delay, callback):
        scheduled.append((delay, callback))


chimera = types.ModuleType("chimera")
chimera.openModels = types.SimpleNamespace(open=open_model)
tkgui = types.ModuleType("chimera.tkgui")
tkgui.app = App()
chimera.tkgui = tkgui
sys.modules["chimera"] = chimera
sys.modules["chimera.tkgui"] = tkgui

open("qxtmplock", "w").close()
with open(script) as f:
    exec(compile(f.read(), script, "exec"), {"__name__": "__main__"})


def check(cond, what):
    if not cond:
        print("monitor: " + what, calls, opened, [d for d, _ in scheduled])
        sys.exit(1)


check(opened == ["tmpqx4viewer.ccp4"], "opens the map")
check(calls == ["show", "changed", "show"], "shows, then refreshes")
check(len(scheduled) == 1 and scheduled[0][0] == 100, "schedules itself after 100 ms")
for _ in range(2):
    calls.clear()
    scheduled.pop()[1]()
    check(calls == ["changed", "show"] and len(scheduled) == 1, "refreshes while the lock exists")
os.remove("qxtmplock")
calls.clear()
scheduled.pop()[1]()
check(calls == ["changed", "show", "changed", "show"], "refreshes once more without the lock")
check(not scheduled, "stops without the lock")
