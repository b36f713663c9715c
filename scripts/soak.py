#!/usr/bin/env python3
"""The soak run behind scripts/soak.sh (run it through that script: it builds
and enters the private network first).

For each build folder given (a "lane": the plain build, the ASan+UBSan build)
it starts UNITS simulated units, Orvalink on a virtual display holding most of
them (the rest stay outside the application), and for MINUTES keeps:

  * faults switching on the units through the simulator's control channel:
    dropped requests and replies (up to 30 %), late replies, corrupt and
    complemented checksums, a unit muted for a while and back, a unit reserved
    by another computer and released, a rename and front-panel changes;
  * edits arriving from every road: `quadrelctl edit` on the units outside
    the application, front-panel changes, unit, channel and project settings
    files loaded and saved through the application (its automation folder),
    and a pipe client (`quadrelctl pipe send` / `pipe state`).

Edits to one unit follow each other (each road's edit is seen on the unit
before the next road writes it), so "the last value written" is always
defined; the units run in parallel. At the end every unit's channel words
are read independently (quadrelctl over the unit protocol, and the
simulator's own state) and compared with what was written last; crashes,
sanitizer logs, threads, "not responding" declarations, memory and figures
are checked and printed as a table. Exit status 0 when every check passed.
"""

import argparse
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

MIC_MASK = 0x7F           # channel word bits 0-6: mic gain code 0-66
MIC_MAX = 66
PIPE_GAIN = 2             # pipe parameter number of the gain ("gain" by name)
MUTE_LIMIT = 11           # failed polls that declare a unit not responding
NOT_RESPONDING, RESERVED, AVAILABLE = 99, 90, 100
FAULT_KINDS = ["none", "drop-requests", "drop-replies", "delay", "corrupt", "complement"]


def now():
    return time.monotonic()


class Failure(Exception):
    pass


class SimControl:
    """One connection to the simulator's control socket per thread."""

    def __init__(self, path):
        self.path = path
        self.local = threading.local()

    def __call__(self, line):
        for attempt in range(3):
            s = getattr(self.local, "sock", None)
            try:
                if s is None:
                    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    s.connect(self.path)
                    self.local.sock = s
                    self.local.buf = b""
                s.sendall(line.encode() + b"\n")
                while b"\n" not in self.local.buf:
                    chunk = s.recv(65536)
                    if not chunk:
                        raise OSError("closed")
                    self.local.buf += chunk
                reply, self.local.buf = self.local.buf.split(b"\n", 1)
                return reply.decode()
            except OSError:
                self.local.sock = None
                time.sleep(0.2)
        raise Failure("simulator control channel gone")

    def words(self, unit):
        reply = self(f"get {unit}")
        if not reply.startswith("ok"):
            raise Failure(f"sim get {unit}: {reply}")
        return [int(w, 16) for w in reply.split()[1:] if w.startswith("0x")]

    def info(self, unit):
        reply = self(f"info {unit}")
        fields = {}
        for part in reply.split():
            if "=" in part:
                k, v = part.split("=", 1)
                fields[k] = v
        return fields


class Lane:
    """One Orvalink with its units, folders and display; one build."""

    def __init__(self, args, name, build, first_host, display, out):
        self.args, self.name, self.build = args, name, build
        self.asan = "asan" in os.path.basename(build.rstrip("/"))
        self.work = os.path.join(out, name)
        shutil.rmtree(self.work, ignore_errors=True)
        for d in ("config", "run", "files", "auto", "state", "sanitizer"):
            os.makedirs(os.path.join(self.work, d), exist_ok=True)
        os.chmod(os.path.join(self.work, "run"), 0o700)
        self.display = display
        self.addresses = [f"10.77.0.{first_host + i}" for i in range(args.units)]
        outside = max(1, args.units // 4) if args.units > 1 else 0
        self.app_units = args.units - outside    # positions 1..app_units are Orvalink's
        self.rng = random.Random(args.seed * 7919 + first_host)
        self.lock = threading.Lock()             # the tallies below
        self.auto_lock = threading.Lock()        # one automation request at a time
        self.pipe_lock = threading.Lock()        # one pipe client at a time
        self.project_lock = threading.Condition()
        self.project_waiting = False
        self.busy_units = 0
        self.stop = threading.Event()
        self.status_stop = threading.Event()
        self.procs = []
        self.t0 = now()
        self.journal = open(os.path.join(self.work, "journal.log"), "w", buffering=1)
        # Orvalink's unit trace (orvalink.log) is stamped with the monotonic
        # clock; the journal counts from here.
        self.journal.write(f"journal time 0 = monotonic clock {self.t0:.3f} s\n")
        self.ledger = {}           # (position, channel) -> the channel word last written
        self.episodes = {}         # road -> count
        self.edits = 0
        self.problems = []         # (check, text)
        self.crashes = []
        self.fault_kind = {}       # position -> current fault kind (or mute/reserve)
        # Held while a unit's faults are changed, and through a mute or a
        # reservation (the fault switcher leaves such a unit alone).
        self.fault_locks = {pos: threading.Lock() for pos in range(1, args.units + 1)}
        self.poll_tally = {k: [0, 0] for k in FAULT_KINDS + ["mute", "reserve"]}
        self.last_counts = {}
        self.status = {}           # position -> (status, polls, failed) last seen
        self.place = {}            # position -> its place in Orvalink's row (0-based)
        self.muted_since = {}      # position -> (time, failed polls then)
        self.mute_checks = []      # dicts with the episode's figures
        self.reserve_checks = []
        self.false_declarations = 0
        self.pipe_readbacks = [0, 0]   # done, differing
        self.saved_files = {}      # position -> [(path, words)]
        self.channel_files = {}    # position -> [(path, source channel, word)]
        self.project_files = []    # [(path, {position: words})]

    # ---- processes ----

    def env(self, tool):
        e = dict(os.environ)
        e.update(HOME=self.work, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                 XDG_RUNTIME_DIR=os.path.join(self.work, "run"),
                 XDG_DATA_HOME=os.path.join(self.work, "files"),
                 DISPLAY=f":{self.display}", QT_QPA_PLATFORM="xcb")
        san = os.path.join(self.work, "sanitizer")
        e["ASAN_OPTIONS"] = f"log_path={san}/asan-{tool}:detect_leaks=1:abort_on_error=0"
        e["UBSAN_OPTIONS"] = f"log_path={san}/ubsan-{tool}:print_stacktrace=1:halt_on_error=0"
        e["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "lsan-suppressions.txt")
        return e

    def binary(self, rel):
        return os.path.join(self.build, rel)

    def ctl(self, *argv, timeout=30):
        try:
            p = subprocess.run([self.binary("quadrelctl/quadrelctl"), *argv], env=self.env("quadrelctl"),
                               capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return 124, "", "timed out"
        if p.returncode < 0 or p.returncode >= 128:
            with self.lock:
                self.crashes.append(f"quadrelctl {' '.join(argv)}: status {p.returncode}")
        return p.returncode, p.stdout, p.stderr

    def start(self):
        log = open(os.path.join(self.work, "xvfb.log"), "w")
        width = 396 * self.app_units + 40
        # A free display number, chosen by Xvfb (other programs may hold some).
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{max(width, 1024)}x1000x24",
                                      "-nolisten", "tcp"], stdout=log, stderr=log, pass_fds=(wfd,))
        os.close(wfd)
        with os.fdopen(rfd) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start (see xvfb.log)")
        self.display = int(number)
        sim_args = [self.binary("sim/quadrel-sim"), "--control", os.path.join(self.work, "sim.sock"),
                    "--state", os.path.join(self.work, "state"), "--seed", str(self.args.seed)]
        for a in self.addresses:
            sim_args += ["--unit", a]
        self.sim_log = open(os.path.join(self.work, "sim.log"), "w")
        self.simproc = subprocess.Popen(sim_args, env=self.env("sim"), stdout=self.sim_log, stderr=self.sim_log)
        for _ in range(100):
            if os.path.exists(os.path.join(self.work, "sim.sock")):
                break
            time.sleep(0.1)
        self.sim = SimControl(os.path.join(self.work, "sim.sock"))
        for pos in range(1, self.args.units + 1):
            words = self.sim.words(pos)
            for c in range(4):
                self.ledger[(pos, c)] = words[5 + c]
        code, out, err = self.ctl("activate", *self.addresses[:self.app_units], "--width", str(width))
        if code != 0:
            raise Failure(f"activate: {err.strip()}")
        self.app_log = open(os.path.join(self.work, "orvalink.log"), "w")
        env = self.env("orvalink")
        env["ORVALINK_AUTOMATION"] = os.path.join(self.work, "auto")
        env["QUADREL_TRACE_UNITS"] = "1"
        self.app = subprocess.Popen([self.binary("surface/qt/orvalink")], env=env,
                                    stdout=self.app_log, stderr=self.app_log)
        self.started = now()
        # Up when every unit is polled.
        deadline = now() + 90
        while now() < deadline:
            st = self.app_status()
            if st and len(st) == self.app_units and all(v[0] == AVAILABLE for v in st.values()):
                return
            time.sleep(0.3)
        raise Failure(f"Orvalink did not connect its units: {self.app_status()}")

    def automation(self, request, timeout=60):
        folder = os.path.join(self.work, "auto")
        with self.auto_lock:
            reply_path = os.path.join(folder, "reply")
            if os.path.exists(reply_path):
                os.unlink(reply_path)
            tmp = os.path.join(folder, "request.tmp")
            with open(tmp, "w") as f:
                f.write(request + "\n")
            os.rename(tmp, os.path.join(folder, "request"))
            deadline = now() + timeout
            while now() < deadline:
                if os.path.exists(reply_path):
                    with open(reply_path) as f:
                        reply = f.read().strip()
                    os.unlink(reply_path)
                    return reply
                if self.app.poll() is not None:
                    raise Failure(f"Orvalink ended (status {self.app.returncode}) during '{request}'")
                time.sleep(0.02)
            raise Failure(f"no answer from Orvalink to '{request}' within {timeout} s")

    def app_status(self):
        """position -> (status, polls, failed); also notes each unit's place."""
        reply = self.automation("status")
        if not reply.startswith("ok"):
            return None
        row = " ".join(p.split("=")[0] for p in reply.split()[1:])
        if row != getattr(self, "last_row", None):
            self.last_row = row
            self.note(0, f"Orvalink's row: {row}")
        out = {}
        for place, part in enumerate(reply.split()[1:]):
            address, figures = part.split("=")
            pos = self.addresses.index(address) + 1
            self.place[pos] = place
            out[pos] = tuple(int(x) for x in figures.split("/"))
        return out

    def rss_kb(self):
        with open(f"/proc/{self.app.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS"):
                    return int(line.split()[1])
        return 0

    def threads(self):
        """The process's threads at rest: the fewest over two seconds (a
        search of the network runs beside the UI thread while it lasts)."""
        fewest = None
        for _ in range(10):
            n = len(os.listdir(f"/proc/{self.app.pid}/task"))
            fewest = n if fewest is None else min(fewest, n)
            time.sleep(0.2)
        return fewest

    # ---- the ledger ----

    def note(self, pos, text):
        """The journal: what every road and episode did, for reading a failure."""
        with self.lock:
            self.journal.write(f"{now() - self.t0:9.3f} unit {pos}: {text}\n")

    def problem(self, check, text):
        with self.lock:
            self.problems.append((check, text))
        print(f"[{self.name}] {check}: {text}", flush=True)
        self.note(0, f"PROBLEM {check}: {text}")

    def count(self, road, edits=1):
        with self.lock:
            self.episodes[road] = self.episodes.get(road, 0) + 1
            self.edits += edits

    def settled(self, pos, timeout=45):
        """Waits until the unit holds what was written last (and, for a unit
        of the application, has no front-panel change left unread)."""
        deadline = now() + timeout
        while True:
            words = self.sim.words(pos)
            same = all(words[5 + c] == self.ledger[(pos, c)] for c in range(4))
            unread = pos <= self.app_units and int(self.sim.info(pos).get("change-mask", "0"), 16) != 0
            if same and not unread:
                return True
            if now() > deadline:
                return False
            time.sleep(0.1)

    def expect_settled(self, pos, road):
        if not self.settled(pos):
            words = self.sim.words(pos)
            self.problem("edit not taken", f"unit {pos} after {road}: holds "
                         + " ".join(f"{words[5 + c]:#010x}" for c in range(4)) + ", written "
                         + " ".join(f"{self.ledger[(pos, c)]:#010x}" for c in range(4)))
            # The unit's words are what the next road starts from.
            for c in range(4):
                self.ledger[(pos, c)] = words[5 + c]

    # ---- roads ----

    def with_gain(self, word, code):
        return (word & ~MIC_MASK) | code

    def road_pipe(self, pos):
        index = self.place[pos]
        channels = self.rng.sample(range(4), self.rng.randint(1, 3))
        for c in channels:
            code = self.rng.randint(0, MIC_MAX)
            with self.pipe_lock:
                for attempt in range(10):
                    rc, out, err = self.ctl("pipe", "send", str(index), str(c), "gain", str(code + 38))
                    if rc == 0:
                        break
                    time.sleep(0.5)
            if rc != 0:
                self.problem("pipe", f"send to unit {index} channel {c} failed: {err.strip()}")
                continue
            self.ledger[(pos, c)] = self.with_gain(self.ledger[(pos, c)], code)
            self.note(pos, f"pipe send place {index} channel {c} -> {self.ledger[(pos, c)]:#x}")
        self.count("pipe send", len(channels))
        self.expect_settled(pos, "pipe send")
        # What comes back over the pipe: the channel as Orvalink has it.
        if self.rng.random() < 0.3:
            c = self.rng.choice(channels)
            with self.pipe_lock:
                # Orvalink answers the pipe only while it has units: not
                # during a reconnect that rebuilds them.
                for attempt in range(10):
                    rc, out, err = self.ctl("pipe", "state", str(index), str(c))
                    if rc == 0:
                        break
                    time.sleep(0.5)
            with self.lock:
                self.pipe_readbacks[0] += 1
            want = (self.ledger[(pos, c)] & MIC_MASK) + 38
            got = pipe_value(out, "gain") if rc == 0 else None
            if got != want:
                with self.lock:
                    self.pipe_readbacks[1] += 1
                self.problem("pipe read-back", f"unit {index} channel {c}: gain {want} written, "
                             f"the pipe says {got} ({(err or out).strip()!r})")

    def road_panel(self, pos):
        c = self.rng.randrange(4)
        code = self.rng.randint(0, MIC_MAX)
        word = self.with_gain(self.ledger[(pos, c)], code)
        reply = self.sim(f"set {pos} {5 + c} {word:#x}")
        if not reply.startswith("ok"):
            raise Failure(f"sim set: {reply}")
        self.ledger[(pos, c)] = word
        self.note(pos, f"front panel channel {c} -> {word:#x} (faults {self.fault_kind.get(pos)})")
        self.count("front panel")
        self.expect_settled(pos, "front panel")

    def road_ctl_edit(self, pos):
        c = self.rng.randrange(4)
        code = self.rng.randint(0, MIC_MAX)
        old = self.ledger[(pos, c)]
        new = self.with_gain(old, code)
        for attempt in range(6):
            rc, out, err = self.ctl("edit", self.addresses[pos - 1], str(c + 1), "gain", str(code + 14))
            if rc == 0:
                break
            time.sleep(0.2)
        if rc != 0:
            # The command said it failed: the edit counts as not written,
            # unless the unit holds it (the reply to a write that arrived was lost).
            held = self.sim.words(pos)[5 + c]
            if held not in (old, new):
                self.problem("quadrelctl edit", f"unit {pos} channel {c}: holds {held:#x} after a failed edit")
            self.ledger[(pos, c)] = held
            self.note(pos, f"quadrelctl edit channel {c} -> {new:#x} refused: {err.strip()}; holds {held:#x}")
            self.count("quadrelctl edit (refused)", 0)
            return
        self.ledger[(pos, c)] = new
        self.note(pos, f"quadrelctl edit channel {c} -> {new:#x} after {attempt + 1} tries "
                  f"(faults {self.fault_kind.get(pos)})")
        self.count("quadrelctl edit")
        self.expect_settled(pos, "quadrelctl edit")

    def file_words(self, path, record=0):
        with open(path, "rb") as f:
            data = f.read()
        base = 512 + 256 * record
        return list(struct.unpack_from("<64I", data, base))

    def caught_up(self, pos, timeout=45):
        """Waits until Orvalink's view of the unit's channels holds what the
        unit holds. Over a lossy network the program learns of a front-panel
        change only when a read of it gets through: a settings file saved
        before then holds the program's view, which is behind."""
        deadline = now() + timeout
        while True:
            reply = self.automation(f"channels {self.place[pos]}")
            if reply.startswith("ok") and \
                    [int(x, 16) for x in reply.split()[1:5]] == [self.ledger[(pos, c)] for c in range(4)]:
                return True
            if now() > deadline:
                self.problem("view behind", f"unit {pos}: Orvalink holds {reply}, the unit "
                             + " ".join(f"{self.ledger[(pos, c)]:#x}" for c in range(4)))
                return False
            time.sleep(0.2)

    def road_save_unit(self, pos):
        self.caught_up(pos)
        path = os.path.join(self.work, "files", f"unit{pos}-{self.rng.randrange(4)}.vru")
        reply = self.automation(f"save-unit {self.place[pos]} {path}")
        if not reply.startswith("ok") or not os.path.exists(path):
            self.problem("settings file", f"save-unit {self.place[pos]}: {reply}")
            return
        words = self.file_words(path)
        if any(words[5 + c] != self.ledger[(pos, c)] for c in range(4)):
            self.problem("settings file", f"unit file of unit {pos} does not hold what the unit holds")
        self.saved_files.setdefault(pos, [])
        self.saved_files[pos] = [f for f in self.saved_files[pos] if f[0] != path] + [(path, words)]
        if self.rng.random() < 0.5:
            c = self.rng.randrange(4)
            cpath = os.path.join(self.work, "files", f"unit{pos}-channel{c}.vrc")
            reply = self.automation(f"save-channel {self.place[pos]} {c} {cpath}")
            if reply.startswith("ok") and os.path.exists(cpath):
                w = self.file_words(cpath)
                source = (w[0] >> 16) & 0xFF
                self.channel_files.setdefault(pos, [])
                self.channel_files[pos] = [f for f in self.channel_files[pos] if f[0] != cpath] + \
                    [(cpath, source, w[5 + source])]
        self.count("settings file saved", 0)

    def road_load_unit(self, pos):
        if not self.saved_files.get(pos):
            return self.road_save_unit(pos)
        if self.channel_files.get(pos) and self.rng.random() < 0.4:
            path, source, word = self.rng.choice(self.channel_files[pos])
            target = self.rng.randrange(4)
            reply = self.automation(f"load-channel {self.place[pos]} {target} {path}")
            if not reply.startswith("ok"):
                self.problem("settings file", f"load-channel: {reply}")
                return
            self.ledger[(pos, target)] = word
            self.note(pos, f"load-channel {path} into {target} -> {word:#x}")
            self.count("channel file loaded")
            self.expect_settled(pos, "channel file load")
            return
        path, words = self.rng.choice(self.saved_files[pos])
        reply = self.automation(f"load-unit {self.place[pos]} {path}")
        if not reply.startswith("ok"):
            self.problem("settings file", f"load-unit: {reply}")
            return
        for c in range(4):
            self.ledger[(pos, c)] = words[5 + c]
        self.note(pos, f"load-unit {path}")
        self.count("unit file loaded", 4)
        self.expect_settled(pos, "unit file load")

    def exclusive_enter(self, holding):
        """Waits until no other unit is in an episode and keeps new ones out
        (a project load or save, a reconnect, which reconnects every unit).
        `holding`: the caller is in an episode."""
        with self.project_lock:
            if holding:
                self.busy_units -= 1
                self.project_lock.notify_all()
            while self.project_waiting:
                self.project_lock.wait(0.5)
            self.project_waiting = True
            while self.busy_units > 0:
                self.project_lock.wait(0.5)

    def exclusive_exit(self, holding):
        with self.project_lock:
            self.project_waiting = False
            if holding:
                self.busy_units += 1
            self.project_lock.notify_all()

    def project(self):
        """Save or load the project: every unit of the application at once."""
        self.exclusive_enter(False)
        try:
            if self.project_files and self.rng.random() < 0.6:
                path, records = self.rng.choice(self.project_files)
                # A unit shown disconnected or reserved (one whose episode
                # waits for this load to end before its reconnection) takes
                # no edits: the reconnection reads what it holds.
                status = self.app_status() or {}
                taking = [pos for pos in range(1, self.app_units + 1)
                          if status.get(pos, (0,))[0] == AVAILABLE]
                reply = self.automation(f"load-all {path}")
                if not reply.startswith("ok"):
                    self.problem("settings file", f"load-all: {reply}")
                    return
                for pos in taking:
                    words = records[self.place[pos]]
                    for c in range(4):
                        self.ledger[(pos, c)] = words[5 + c]
                for pos in set(range(1, self.app_units + 1)) - set(taking):
                    self.note(pos, f"project load: not connected ({status.get(pos)}), keeps its words")
                self.count("project loaded", 4 * len(taking))
                for pos in taking:
                    self.expect_settled(pos, "project load")
            else:
                for pos in range(1, self.app_units + 1):
                    self.caught_up(pos)
                path = os.path.join(self.work, "files", f"project-{self.rng.randrange(3)}.vrp")
                reply = self.automation(f"save-all {path}")
                if not reply.startswith("ok") or not os.path.exists(path):
                    self.problem("settings file", f"save-all: {reply}")
                    return
                # Records in the row's order; a project loads by place, so
                # the records are kept by place.
                records = {place: self.file_words(path, place) for place in range(self.app_units)}
                for pos in range(1, self.app_units + 1):
                    words = records[self.place[pos]]
                    if any(words[5 + c] != self.ledger[(pos, c)] for c in range(4)):
                        self.problem("settings file", f"project record {self.place[pos]} (unit {pos}) holds "
                                     + " ".join(f"{words[5 + c]:#x}" for c in range(4)) + ", the unit "
                                     + " ".join(f"{self.ledger[(pos, c)]:#x}" for c in range(4)))
                self.project_files = [p for p in self.project_files if p[0] != path] + [(path, records)]
                self.count("project saved", 0)
        finally:
            self.exclusive_exit(False)

    # ---- unit episodes: mute, reserve, rename ----

    def wait_status(self, pos, wanted, timeout):
        deadline = now() + timeout
        while now() < deadline:
            st = self.status.get(pos)
            if st and st[0] in wanted:
                return st
            time.sleep(0.05)
        return None

    def reconnect(self, pos, timeout=60):
        """The reconnect click, answered Try Again, or Continue (the network
        is searched and this one put at the end of the row). Either way every
        unit is claimed and read again, which replaces edits not yet sent
        to them: done while no other unit is in an episode."""
        how = self.rng.choice(["again", "search"])
        self.note(pos, f"reconnect ({how})")
        self.count(f"reconnect ({how})", 0)
        self.exclusive_enter(True)
        try:
            deadline = now() + timeout
            while now() < deadline:
                reply = self.automation(f"reconnect {self.place[pos]} {how}")
                if not reply.startswith("ok"):
                    self.problem("recovery", f"reconnect {pos}: {reply}")
                if self.wait_status(pos, (AVAILABLE,), 5):
                    # The row as it is now.
                    self.app_status()
                    return True
            return False
        finally:
            self.exclusive_exit(True)

    def episode_mute(self, pos):
        with self.fault_locks[pos]:
            self.mute(pos)

    def mute(self, pos):
        self.expect_settled(pos, "before mute")
        self.fault_kind[pos] = "mute"
        self.sim(f"fault {pos} clear")
        time.sleep(0.3)
        st = self.status[pos]
        start = now()
        with self.lock:
            self.muted_since[pos] = (start, st[2])
        self.sim(f"fault {pos} mute on")
        self.note(pos, "muted")
        # A failed poll waits up to the link's longest time-out (4 s).
        declared = self.wait_status(pos, (NOT_RESPONDING,), 120)
        figures = {"unit": pos, "declared": declared is not None}
        if declared:
            figures["seconds"] = now() - start
            figures["failed polls"] = declared[2] - st[2]
        time.sleep(self.rng.uniform(2, 8))
        self.sim(f"fault {pos} mute off")
        self.note(pos, f"mute off (declared: {declared})")
        with self.lock:
            self.muted_since.pop(pos, None)
        self.fault_kind[pos] = "none"
        back = now()
        figures["back"] = self.reconnect(pos)
        figures["back seconds"] = now() - back
        with self.lock:
            self.mute_checks.append(figures)
        self.count("mute", 0)
        self.expect_settled(pos, "after mute")

    def episode_reserve(self, pos):
        with self.fault_locks[pos]:
            self.reserve(pos)

    def reserve(self, pos):
        self.expect_settled(pos, "before reserve")
        self.fault_kind[pos] = "reserve"
        with self.lock:
            self.muted_since[pos] = (now(), None)  # not answering Orvalink either
        self.sim(f"reserve {pos}")
        self.note(pos, "reserved by another computer")
        declared = self.wait_status(pos, (RESERVED,), 60)
        time.sleep(self.rng.uniform(1, 4))
        self.sim(f"release {pos}")
        with self.lock:
            self.muted_since.pop(pos, None)
        self.fault_kind[pos] = "none"
        back = self.reconnect(pos)
        with self.lock:
            self.reserve_checks.append({"unit": pos, "declared": declared is not None, "back": back})
        self.count("reserve", 0)
        self.expect_settled(pos, "after reserve")

    def episode_rename(self, pos):
        name = f"SOAK {self.rng.randrange(1000):03d}"
        self.sim(f"name {pos} {name}")
        self.note(pos, f"renamed {name}")
        self.count("rename", 0)
        # Orvalink reads the new name, reconnects after its wait; the unit
        # answers all the time.
        time.sleep(8)
        self.expect_settled(pos, "after rename")

    # ---- threads ----

    def unit_worker(self, pos):
        in_app = pos <= self.app_units
        while not self.stop.is_set():
            with self.project_lock:
                while self.project_waiting and not self.stop.is_set():
                    self.project_lock.wait(0.5)
                self.busy_units += 1
            try:
                r = self.rng.random()
                if not in_app:
                    (self.road_ctl_edit if r < 0.7 else self.road_panel)(pos)
                elif r < 0.42:
                    self.road_pipe(pos)
                elif r < 0.62:
                    self.road_panel(pos)
                elif r < 0.74:
                    self.road_save_unit(pos)
                elif r < 0.90:
                    self.road_load_unit(pos)
                else:
                    self.special(pos)
            except Failure as e:
                self.problem("driver", str(e))
                time.sleep(1)
            finally:
                with self.project_lock:
                    self.busy_units -= 1
                    self.project_lock.notify_all()
            time.sleep(self.rng.uniform(0.05, 0.4))

    def special(self, pos):
        """A mute, a reservation or a rename, in turn, one at a time and at
        most every `special_every` seconds (a muted unit holds Orvalink's UI
        thread in its time-outs for most of a minute)."""
        with self.lock:
            due = now() >= self.special_due and not self.special_busy
            if due:
                self.special_busy = True
                kind = self.specials[self.special_count % len(self.specials)]
                self.special_count += 1
        if not due:
            return self.road_panel(pos)
        try:
            {"mute": self.episode_mute, "reserve": self.episode_reserve, "rename": self.episode_rename}[kind](pos)
        finally:
            with self.lock:
                self.special_busy = False
                self.special_due = now() + self.special_every

    def fault_worker(self):
        while not self.stop.wait(self.rng.uniform(5, 15)):
            pos = self.rng.randint(1, self.args.units)
            if not self.fault_locks[pos].acquire(blocking=False):
                continue  # muted or reserved just now
            try:
                self.switch_faults(pos)
            finally:
                self.fault_locks[pos].release()

    def switch_faults(self, pos):
        kind = self.rng.choice(FAULT_KINDS)
        self.note(pos, f"faults: {kind}")
        self.sim(f"fault {pos} clear")
        if kind in ("drop-requests", "drop-replies"):
            self.sim(f"fault {pos} {kind} {self.rng.uniform(0.05, 0.30):.2f}")
        elif kind in ("corrupt", "complement"):
            self.sim(f"fault {pos} {kind} {self.rng.uniform(0.02, 0.10):.2f}")
        elif kind == "delay":
            self.sim(f"fault {pos} delay {self.rng.randint(5, 60)}")
        self.fault_kind[pos] = kind

    def project_worker(self):
        while not self.stop.wait(self.rng.uniform(20, 45)):
            try:
                self.project()
            except Failure as e:
                self.problem("driver", str(e))

    def status_worker(self):
        # Runs until the episodes under way have ended (they wait on it).
        while not self.status_stop.is_set():
            try:
                st = self.app_status()
            except Failure as e:
                self.problem("driver", str(e))
                time.sleep(1)
                continue
            for pos, (status, polls, failed) in (st or {}).items():
                before = self.status.get(pos)
                if before:
                    kind = self.fault_kind.get(pos, "none")
                    with self.lock:
                        self.poll_tally[kind][0] += max(0, polls - before[1])
                        self.poll_tally[kind][1] += max(0, failed - before[2])
                    if status == NOT_RESPONDING and before[0] != NOT_RESPONDING:
                        with self.lock:
                            answering = pos not in self.muted_since
                        if answering:
                            with self.lock:
                                self.false_declarations += 1
                            self.problem("not responding", f"unit {pos} declared not responding while answering "
                                         f"(faults: {self.fault_kind.get(pos)})")
                self.status[pos] = (status, polls, failed)
            time.sleep(0.1)

    # ---- the run ----

    def run(self, seconds):
        self.start()
        self.specials = ["mute", "reserve", "rename"]
        self.special_every = 20 if seconds <= 120 else 90
        self.special_due = now() + min(10, seconds / 6)
        self.special_busy = False
        self.special_count = 0
        workers = [threading.Thread(target=self.status_worker, daemon=True)]
        workers[0].start()
        time.sleep(0.5)
        workers += [threading.Thread(target=self.unit_worker, args=(pos,), daemon=True)
                    for pos in range(1, self.args.units + 1)]
        workers += [threading.Thread(target=self.fault_worker, daemon=True),
                    threading.Thread(target=self.project_worker, daemon=True)]
        for w in workers[1:]:
            w.start()
        first = min(60.0, seconds / 2)
        self.stop.wait(first)
        self.rss_first, self.threads_first = self.rss_kb(), self.threads()
        self.edits_at_first = self.edits
        self.stop.wait(max(0.0, seconds - first))
        self.ended = now()
        self.stop.set()
        # Episodes under way finish (a mute may need a few minutes).
        for w in workers[1:]:
            w.join()
        self.status_stop.set()
        workers[0].join()
        self.finish(seconds)

    def finish(self, seconds):
        for pos in range(1, self.args.units + 1):
            self.sim(f"fault {pos} clear")
        for pos in range(1, self.args.units + 1):
            self.settled(pos, timeout=30)
        # No edit lost: the unit's words read over the unit protocol by a
        # separate client, and the simulator's own state.
        lost = []
        for pos in range(1, self.args.units + 1):
            rc, out, err = 1, "", ""
            for attempt in range(5):
                rc, out, err = self.ctl("get", self.addresses[pos - 1])
                if rc == 0:
                    break
                time.sleep(0.5)
            read = {int(w): int(v, 16) for w, v in re.findall(r"(\d+): (0x[0-9A-Fa-f]+)", out)}
            state = self.sim.words(pos)
            for c in range(4):
                want = self.ledger[(pos, c)]
                if read.get(5 + c) != want or state[5 + c] != want:
                    lost.append(f"unit {pos} channel {c + 1}: written {want:#010x}, "
                                f"unit protocol {read.get(5 + c, 0):#010x}, state {state[5 + c]:#010x}")
        self.lost = lost
        self.rss_end, self.threads_end = self.rss_kb(), self.threads()
        self.final_status = self.app_status()
        # Close as the user does; the program must end by itself.
        t = now()
        reply = self.automation("close")
        try:
            self.exit_code = self.app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.exit_code = None
            self.app.kill()
            self.app.wait()
        self.exit_seconds = now() - t
        self.simproc.send_signal(signal.SIGTERM)
        try:
            self.sim_exit = self.simproc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.sim_exit = None
            self.simproc.kill()
        self.xvfb.terminate()
        self.xvfb.wait()
        # A log that only lists the suppressions used is no report.
        folder = os.path.join(self.work, "sanitizer")
        self.sanitizer_logs = []
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), errors="replace") as f:
                text = f.read()
            if "ERROR:" in text or "runtime error" in text or "WARNING:" in text:
                self.sanitizer_logs.append(name)

    # ---- the table ----

    def table(self, seconds):
        rows = []

        def row(check, result, ok):
            rows.append((check, result, "pass" if ok else "FAIL"))

        row("no edit lost (every channel word read back over the unit protocol and from the unit's state)",
            f"{4 * self.args.units} channels, {len(self.lost)} differ" + ("; " + "; ".join(self.lost[:4]) if self.lost else ""),
            not self.lost)
        edits_taken = [p for p in self.problems if p[0] == "edit not taken"]
        row("every edit reached the unit and stayed there (seen within 45 s, before the next road wrote it)",
            f"{len(edits_taken)} late or lost (journal.log: PROBLEM)", not edits_taken)
        row("no crash (Orvalink, simulator, quadrelctl)",
            f"Orvalink exit {self.exit_code}, simulator exit {self.sim_exit}, {len(self.crashes)} quadrelctl crashes",
            self.exit_code == 0 and self.sim_exit == 0 and not self.crashes)
        row("no sanitizer report" + ("" if self.asan else " (plain build: no sanitizer in it)"),
            f"{len(self.sanitizer_logs)} log files" + (": " + ", ".join(self.sanitizer_logs[:3]) if self.sanitizer_logs else ""),
            not self.sanitizer_logs)
        row("no thread left behind (same threads at the end as after the first minute; "
            "exits within 30 s of the close request)",
            f"{self.threads_first} -> {self.threads_end} threads; ended {self.exit_seconds:.1f} s after close",
            self.threads_end == self.threads_first and self.exit_code is not None)
        declared = [m for m in self.mute_checks if m["declared"]]
        within = [m for m in declared if 1 <= m["failed polls"] <= MUTE_LIMIT]
        back = [m for m in self.mute_checks if m["back"]]
        row(f"muted unit declared \"not responding\" within {MUTE_LIMIT} failed polls, back after it answers",
            f"{len(self.mute_checks)} mutes: {len(declared)} declared, {len(within)} within the count "
            f"(failed polls {sorted(set(m.get('failed polls') for m in declared))}, "
            f"{max([m['seconds'] for m in declared], default=0):.1f} s at most), {len(back)} back",
            len(within) == len(self.mute_checks) and len(back) == len(self.mute_checks))
        row("no unit declared \"not responding\" while answering",
            f"{self.false_declarations}", self.false_declarations == 0)
        rback = [r for r in self.reserve_checks if r["declared"] and r["back"]]
        row("unit reserved by another computer shown reserved, back after release",
            f"{len(self.reserve_checks)} reservations, {len(rback)} shown and back",
            len(rback) == len(self.reserve_checks))
        growth = 100.0 * (self.rss_end - self.rss_first) / max(1, self.rss_first)
        if self.asan:
            # ASan keeps freed memory in quarantine and adds shadow memory:
            # the figure is shown, the plain build's is the check.
            rows.append((f"memory after {min(60, seconds // 2):.0f} s -> at the end (ASan: quarantine, not checked)",
                         f"{self.rss_first / 1024:.1f} MB -> {self.rss_end / 1024:.1f} MB ({growth:+.1f} %)", "-"))
        else:
            row(f"memory: resident size at the end within 10 % of the size after {min(60, seconds // 2):.0f} s",
                f"{self.rss_first / 1024:.1f} MB -> {self.rss_end / 1024:.1f} MB ({growth:+.1f} %)", abs(growth) <= 10)
        row("pipe read-back equals what was written",
            f"{self.pipe_readbacks[0]} read, {self.pipe_readbacks[1]} differ", self.pipe_readbacks[1] == 0)
        behind = [p for p in self.problems if p[0] == "view behind"]
        saved = self.episodes.get("settings file saved", 0) + self.episodes.get("project saved", 0)
        row("Orvalink's view caught up with the unit within 45 s before each settings file saved",
            f"{saved} saves, {len(behind)} behind" + ("; " + "; ".join(p[1] for p in behind[:2]) if behind else ""),
            not behind)
        others = [p for p in self.problems if p[0] not in ("edit not taken", "not responding", "pipe read-back",
                                                          "view behind")]
        row("driver and roads without errors", f"{len(others)}" + (": " + "; ".join(p[1] for p in others[:3]) if others else ""),
            not others)
        if os.environ.get("SOAK_GATE") == "invariants":
            # The test command's short run fails only on what must never
            # happen however the timing falls (a crash, a sanitizer report, a
            # thread left behind, memory growth); the timing-dependent rows
            # (a loaded CI machine can make an edit or a declaration late)
            # are printed, not gating. The full soak gates on every row.
            gating = ("no crash", "no sanitizer report", "no thread left behind", "memory")
            ok = all(r[2] != "FAIL" for r in rows if r[0].startswith(gating))
            rows = [r if r[2] != "FAIL" or r[0].startswith(gating) else (r[0], r[1], "FAIL (not gating)")
                    for r in rows]
        else:
            ok = all(r[2] != "FAIL" for r in rows)
        duration = self.ended - self.started
        lines = [f"### {self.name}: {self.args.units} units ({self.app_units} in Orvalink), "
                 f"{duration / 60:.1f} min, build {self.build}", "",
                 "| check | result | |", "|---|---|---|"]
        lines += [f"| {a} | {b} | {c} |" for a, b, c in rows]
        lines += ["", f"Edits handled: {self.edits} in {duration:.0f} s = {self.edits / duration:.2f} per second "
                  f"(each seen on the unit before the next); episodes: "
                  + ", ".join(f"{k} {v}" for k, v in sorted(self.episodes.items())), "",
                  "| fault kind (Orvalink's units) | polls | failed | share failed |", "|---|---|---|---|"]
        for kind in FAULT_KINDS + ["mute", "reserve"]:
            polls, failed = self.poll_tally[kind]
            share = f"{100.0 * failed / polls:.2f} %" if polls else "-"
            lines.append(f"| {kind} | {polls} | {failed} | {share} |")
        return ok, "\n".join(lines)


def pipe_value(text, name):
    """The value `quadrelctl pipe state` prints for one pipe parameter."""
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0] == name + ":":
            return int(parts[1])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("minutes", type=float)
    ap.add_argument("units", type=int)
    ap.add_argument("--builds", nargs="+", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    lanes = []
    for i, build in enumerate(args.builds):
        name = "asan" if "asan" in os.path.basename(build.rstrip("/")) else "plain"
        lanes.append(Lane(args, name, build, 11 + i * args.units, 81 + i, args.out))
    seconds = args.minutes * 60
    results = {}

    def run(lane):
        try:
            lane.run(seconds)
            results[lane.name] = lane.table(seconds)
        except Failure as e:
            results[lane.name] = (False, f"### {lane.name}: the run broke off: {e}")
            for p in ("app", "simproc", "xvfb"):
                proc = getattr(lane, p, None)
                if proc and proc.poll() is None:
                    proc.kill()

    threads = [threading.Thread(target=run, args=(lane,)) for lane in lanes]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    report = "\n\n".join(results[l.name][1] for l in lanes)
    with open(os.path.join(args.out, "soak-table.md"), "w") as f:
        f.write(report + "\n")
    print(report)
    ok = all(results[l.name][0] for l in lanes)
    verdict = "every check passed" if ok else "SOME CHECKS FAILED"
    if ok and "FAIL (not gating)" in report:
        verdict = "the gating checks passed; rows marked FAIL (not gating) did not"
    print("\nsoak: " + verdict + f" (logs in {args.out})")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
