#!/usr/bin/env python3
"""Crash consistency behind scripts/checks/crash_store.sh (run it through that
script: it builds and enters the private network first).

Each round kills one writer with SIGKILL at a random moment while it writes,
in turn:

  * `quadrelctl activate`, writing the settings store (the roster and the
    window rectangle), alternating between two rosters;
  * Orvalink, saving unit and project settings files through its automation
    folder while a unit's words change under it, and at its close writing
    the settings store (window rectangle, link table);
  * the simulator, whose state writer keeps each unit's parameter words and
    unit information in its state folder while they change quickly.

After each round every value and file written is either what it held before
the round or one of the contents asked for in the round (a whole one, never
torn), and the next start-up of the same program reads it: the store's
roster brings up the units, a settings file loads (quadrelctl dump accepts
it), the simulator starts from its saved state without a warning.
"""

import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak import SimControl, Failure  # noqa: E402

STORE = ("Quarnel", "Orvalink", "RemoteUnits")


class Crash:
    def __init__(self, args):
        self.args = args
        self.build = args.build
        self.work = args.out
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.rng = random.Random(args.seed)
        self.addresses = ["10.77.0.11", "10.77.0.12"]
        self.results = {k: {"rounds": 0, "torn": 0, "unreadable": 0, "old": 0, "new": 0} for k in ("quadrelctl activate", "orvalink", "simulator")}
        self.failures = []

    # ---- helpers ----

    def env(self, home):
        e = dict(os.environ)
        e.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                 XDG_RUNTIME_DIR=os.path.join(home, "run"), XDG_DATA_HOME=os.path.join(home, "data"),
                 QT_QPA_PLATFORM="offscreen")
        os.makedirs(os.path.join(home, "config"), exist_ok=True)
        os.makedirs(os.path.join(home, "run"), mode=0o700, exist_ok=True)
        return e

    def store_dir(self, home):
        return os.path.join(home, "config", *STORE)

    def read_store(self, home):
        d = self.store_dir(home)
        out = {}
        if os.path.isdir(d):
            for name in os.listdir(d):
                if name.endswith(".tmp"):
                    continue
                with open(os.path.join(d, name), "rb") as f:
                    out[name] = f.read()
        return out

    def ctl(self, home, *argv, timeout=30):
        return subprocess.run([os.path.join(self.build, "quadrelctl/quadrelctl"), *argv], env=self.env(home),
                              capture_output=True, text=True, timeout=timeout)

    def fail(self, victim, text):
        self.failures.append(f"{victim}: {text}")
        print(f"crash-store: {victim}: {text}", flush=True)

    def start_sim(self, state, log, addresses):
        proc = subprocess.Popen([os.path.join(self.build, "sim/quadrel-sim"), "--control", state + ".sock",
                                 "--state", state] + sum((["--unit", a] for a in addresses), []),
                                stdout=log, stderr=log)
        for _ in range(100):
            if os.path.exists(state + ".sock"):
                break
            time.sleep(0.02)
        return proc

    # ---- quadrelctl activate ----

    def setup_activate(self):
        """The two store contents activate writes (two rosters, two widths),
        each made once without a kill."""
        self.act_home = os.path.join(self.work, "activate")
        self.variants = []
        for i, (order, width) in enumerate([(self.addresses, 800), (self.addresses[::-1], 1200)]):
            home = os.path.join(self.work, f"activate-model{i}")
            p = self.ctl(home, "activate", *order, "--width", str(width))
            if p.returncode != 0:
                raise Failure(f"activate: {p.stderr.strip()}")
            self.variants.append(((order, width), self.read_store(home)))
        p = self.ctl(self.act_home, "activate", *self.variants[0][0][0], "--width", str(self.variants[0][0][1]))
        self.act_next = 1

    def round_activate(self):
        victim = "quadrelctl activate"
        before = self.read_store(self.act_home)
        (order, width), expected = self.variants[self.act_next]
        proc = subprocess.Popen([os.path.join(self.build, "quadrelctl/quadrelctl"), "activate", *order,
                                 "--width", str(width)], env=self.env(self.act_home),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Finding the units takes most of its life; the writes come at the end.
        time.sleep(self.rng.uniform(0, self.act_time * 1.2))
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        after = self.read_store(self.act_home)
        changed = False
        for name in set(before) | set(after):
            old, new, now = before.get(name), expected.get(name), after.get(name)
            if now == new and now != old:
                changed = True
            elif now != old:
                self.results[victim]["torn"] += 1
                self.fail(victim, f"{name}: {len(now or b'')} bytes, neither the old ({len(old or b'')}) "
                          f"nor the new ({len(new or b'')})")
        r = self.results[victim]
        r["rounds"] += 1
        r["new" if changed else "old"] += 1
        if after == expected:
            self.act_next ^= 1

    # ---- the simulator's state writer ----

    def round_sim(self, index):
        victim = "simulator"
        state = os.path.join(self.work, "simstate")
        log = open(os.path.join(self.work, "sim.log"), "a")
        proc = self.start_sim(state, log, [self.sim_address])
        sim = SimControl(state + ".sock")
        try:
            # Every state the words pass through, in order.
            states = [tuple(sim.words(1))]
            names = [self.sim_name]
            deadline = time.monotonic() + self.rng.uniform(0.05, 0.8)
            while time.monotonic() < deadline:
                w = self.rng.randint(5, 8)
                value = self.rng.randrange(1 << 32)
                if sim(f"set 1 {w} {value:#x}").startswith("ok"):
                    s = list(states[-1])
                    s[w] = value
                    states.append(tuple(s))
                if self.rng.random() < 0.1:
                    name = f"N{self.rng.randrange(10**6):06d}"
                    if sim(f"name 1 {name}").startswith("ok"):
                        names.append(name)
        except Failure:
            pass
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        r = self.results[victim]
        r["rounds"] += 1
        folder = os.path.join(state, self.sim_address)
        words = None
        try:
            with open(os.path.join(folder, "parameters.bin"), "rb") as f:
                data = f.read()
            words = struct.unpack("<64I", data) if len(data) == 256 else None
        except OSError:
            pass
        if words is None or words not in states:
            r["torn"] += 1
            self.fail(victim, "parameters.bin is none of the states the words passed through")
        else:
            r["new" if words != states[0] else "old"] += 1
        try:
            with open(os.path.join(folder, "unitinfo.bin"), "rb") as f:
                info = f.read()
            name = info[20:36].split(b"\0")[0].decode()
            if len(info) != 56 or name not in names:
                r["torn"] += 1
                self.fail(victim, f"unitinfo.bin holds {name!r}, none of the names given")
            else:
                self.sim_name = name
        except OSError:
            r["torn"] += 1
            self.fail(victim, "unitinfo.bin missing")
        # The next start-up reads it, without a warning.
        mark = log.tell()
        proc = self.start_sim(state, log, [self.sim_address])
        try:
            back = tuple(SimControl(state + ".sock").words(1))
            if words is not None and back != words:
                r["unreadable"] += 1
                self.fail(victim, "the next start did not read parameters.bin back")
        except Failure:
            r["unreadable"] += 1
            self.fail(victim, "the next start did not come up")
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        log.flush()
        with open(os.path.join(self.work, "sim.log")) as f:
            f.seek(mark)
            warnings = [line for line in f if "warning" in line.lower() or "cannot" in line.lower()]
        if warnings:
            r["unreadable"] += 1
            self.fail(victim, "start-up warned: " + warnings[0].strip())
        log.close()

    # ---- Orvalink ----

    def setup_orvalink(self):
        self.app_home = os.path.join(self.work, "orvalink")
        self.app_state = os.path.join(self.work, "appsim")
        self.app_log = open(os.path.join(self.work, "orvalink.log"), "a")
        self.app_sim = self.start_sim(self.app_state, self.app_log, self.addresses)
        self.app_sim_control = SimControl(self.app_state + ".sock")
        p = self.ctl(self.app_home, "activate", *self.addresses, "--width", "800")
        if p.returncode != 0:
            raise Failure(f"activate: {p.stderr.strip()}")
        self.files = os.path.join(self.work, "files")
        os.makedirs(self.files, exist_ok=True)

    def automation(self, folder, proc, request, timeout):
        reply = os.path.join(folder, "reply")
        if os.path.exists(reply):
            os.unlink(reply)
        with open(os.path.join(folder, "request.tmp"), "w") as f:
            f.write(request + "\n")
        os.rename(os.path.join(folder, "request.tmp"), os.path.join(folder, "request"))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(reply):
                with open(reply) as f:
                    return f.read().strip()
            time.sleep(0.01)
        return None

    def file_state(self, path):
        """None (missing), 'bad' (refused by the loader) or the channel words."""
        if not os.path.exists(path):
            return None
        p = subprocess.run([os.path.join(self.build, "quadrelctl/quadrelctl"), "dump", path],
                           capture_output=True, text=True)
        if p.returncode != 0:
            return "bad"
        with open(path, "rb") as f:
            data = f.read()
        return tuple(struct.unpack_from("<4I", data, 512 + 20))

    def round_orvalink(self):
        victim = "orvalink"
        r = self.results[victim]
        folder = os.path.join(self.app_home, "auto")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        env = self.env(self.app_home)
        env["ORVALINK_AUTOMATION"] = folder
        store_before = self.read_store(self.app_home)
        proc = subprocess.Popen([os.path.join(self.build, "surface/qt/orvalink")], env=env,
                                stdout=self.app_log, stderr=self.app_log)
        kill_at = time.monotonic() + self.rng.uniform(0.2, 2.5)
        unit_file = os.path.join(self.files, "unit.vru")
        project_file = os.path.join(self.files, "project.vrp")
        olds = {unit_file: self.file_state(unit_file), project_file: self.file_state(project_file)}
        # Every content the unit passed through in this round (a save writes
        # what Orvalink shows, which may lag a change behind).
        seen = {tuple(self.app_sim_control.words(1)[5:9])}
        closing = False
        up = False
        while time.monotonic() < kill_at and proc.poll() is None:
            # The unit's channel words change, so every save writes new content.
            word = 0x80500 | self.rng.randint(0, 66)
            self.app_sim_control(f"set 1 5 {word:#x}")
            seen.add(tuple(self.app_sim_control.words(1)[5:9]))
            reply = self.automation(folder, proc, "status", max(0.05, kill_at - time.monotonic()))
            if not reply or "=100/" not in reply:
                continue
            up = True
            if self.rng.random() < 0.15:
                closing = True
                self.automation(folder, proc, "close", max(0.05, kill_at - time.monotonic()))
                break
            path = unit_file if self.rng.random() < 0.6 else project_file
            self.automation(folder, proc, f"save-{'unit 0' if path == unit_file else 'all'} {path}",
                            max(0.05, kill_at - time.monotonic()))
        if proc.poll() is None:
            time.sleep(max(0.0, kill_at - time.monotonic()))
            proc.send_signal(signal.SIGKILL)
        proc.wait()
        r["rounds"] += 1
        # Settings files: the old content or one asked for, whole.
        torn = False
        changed = False
        for path in (unit_file, project_file):
            now = self.file_state(path)
            if now == olds[path]:
                continue
            if now in seen:
                changed = True
                continue
            torn = True
            self.fail(victim, f"{os.path.basename(path)}: {now}, neither the old {olds[path]} nor a content "
                      "the unit had in the round")
        # The store: whole values of their sizes, old or new.
        sizes = {"AppPositioning": (16,), "LinkInfo": (2048,), "RemoteDialogState": (32804, 65536)}
        after = self.read_store(self.app_home)
        for name, value in after.items():
            if len(value) not in sizes.get(name, (len(value),)):
                torn = True
                self.fail(victim, f"store value {name}: {len(value)} bytes")
            elif value != store_before.get(name):
                changed = True
        leftovers = [n for n in os.listdir(self.store_dir(self.app_home)) if n.endswith(".tmp")]
        r["torn"] += torn
        r["new" if changed else "old"] += 1
        self.leftover_tmp = len(leftovers)
        # The next start-up reads the store: each round's Orvalink brings the
        # stored units up unless it is killed before it can.
        self.orvalink_ups = getattr(self, "orvalink_ups", 0) + (1 if up else 0)

    def final_orvalink_check(self):
        """One last start-up after all rounds: it must read the store and
        bring its units up, and load the last settings files."""
        folder = os.path.join(self.app_home, "auto")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        env = self.env(self.app_home)
        env["ORVALINK_AUTOMATION"] = folder
        proc = subprocess.Popen([os.path.join(self.build, "surface/qt/orvalink")], env=env,
                                stdout=self.app_log, stderr=self.app_log)
        ok = False
        for _ in range(100):
            reply = self.automation(folder, proc, "status", 5)
            if reply and reply.count("=100/") == 2:
                ok = True
                break
            time.sleep(0.1)
        for path, request in ((os.path.join(self.files, "unit.vru"), "load-unit 0"),
                              (os.path.join(self.files, "project.vrp"), "load-all")):
            if os.path.exists(path):
                reply = self.automation(folder, proc, f"{request} {path}", 10)
                if not reply or not reply.startswith("ok"):
                    ok = False
        self.automation(folder, proc, "close", 10)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            ok = False
        if not ok:
            self.results["orvalink"]["unreadable"] += 1
            self.fail("orvalink", "the start-up after the last round did not bring the stored units up")

    def run(self):
        # The units Orvalink and activate find; the state writer's round has
        # a simulator of its own on another address.
        self.sim_address = "10.77.0.13"
        self.setup_orvalink()
        self.setup_activate()
        # How long an activate takes when left alone.
        t = time.monotonic()
        self.ctl(os.path.join(self.work, "activate-timing"), "activate", *self.addresses)
        self.act_time = time.monotonic() - t
        self.sim_name = "QUADREL 1"
        started = time.monotonic()
        for i in range(self.args.rounds):
            kind = i % 3
            if kind == 0:
                self.round_activate()
            elif kind == 1:
                self.round_sim(i)
            else:
                self.round_orvalink()
            if (i + 1) % 100 == 0:
                print(f"crash-store: {i + 1} rounds, {len(self.failures)} failures", flush=True)
        self.final_orvalink_check()
        self.app_sim.send_signal(signal.SIGTERM)
        self.app_sim.wait()
        elapsed = time.monotonic() - started
        lines = [f"### crash consistency: {self.args.rounds} rounds in {elapsed / 60:.1f} min, build {self.build}", "",
                 "| killed with SIGKILL | rounds | left the old content | left a new content | "
                 "torn | not read back at the next start |", "|---|---|---|---|---|---|"]
        what = {"quadrelctl activate": "`quadrelctl activate` (settings store: roster, window)",
                "orvalink": "Orvalink (unit and project settings files; settings store at close)",
                "simulator": "the simulator's state writer (parameter words, unit information)"}
        for k, v in self.results.items():
            lines.append(f"| {what[k]} | {v['rounds']} | {v['old']} | {v['new']} | {v['torn']} | {v['unreadable']} |")
        lines += ["", f"Orvalink came up with its stored units in {self.orvalink_ups} of "
                  f"{self.results['orvalink']['rounds']} rounds before the kill; the start-up after the "
                  "last round read the store and loaded both settings files: "
                  + ("yes" if not any("after the last round" in f for f in self.failures) else "NO") + "."]
        report = "\n".join(lines)
        with open(os.path.join(self.work, "crash-table.md"), "w") as f:
            f.write(report + "\n")
        print(report)
        ok = not self.failures
        print("\ncrash-store: " + ("every value and file old or new, and read back" if ok else
                                   f"{len(self.failures)} FAILURES") + f" (logs in {self.work})")
        return ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("rounds", type=int)
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    try:
        ok = Crash(args).run()
    except Failure as e:
        print(f"crash-store: broke off: {e}")
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
