#!/usr/bin/env python3
"""The soak run behind scripts/checks/soak.sh (run it through that script: it builds
and enters the private network first).

For each build folder given (a "lane": the plain build, the ASan+UBSan build)
it starts UNITS simulated units, Orvalink on a virtual display holding most of
them (the rest stay outside the application), and for MINUTES keeps:

  * faults switching on the units through the simulator's control channel:
    dropped requests and replies (up to 30 %), late replies, corrupt and
    complemented checksums, a unit muted for a while and back, a unit reserved
    by another computer and released, a rename; some of Orvalink's units lose
    30 % of their requests or replies for the whole run;
  * edits of every setting arriving from every road: `quadrelctl edit` by
    name on the units outside the application, front-panel changes (the
    simulator's `set`, and clips that wake the session saver), clicks and
    knob turns on Orvalink's unit panels and unit, channel and project
    settings files loaded and saved (its automation folder), and a pipe
    client (`quadrelctl pipe send` / `pipe state`). Gains, input and digital
    source, harmonics, the switches, +48 V, models, channel names and the
    unit's clock all change;
  * conflicts: a front-panel change and an edit of Orvalink's (pipe or
    click) on the same channel word at the same moment.

Edits to one unit follow each other (each road's edit is seen on the unit
before the next road writes it), so "the last value written" is always
defined, setting by setting; only a conflict episode makes two at once, and
then a setting both wrote may hold either value. The units run in parallel.
At the end every unit's words 1-41 are read independently (quadrelctl over
the unit protocol, and the simulator's own state) and compared setting by
setting with what was written last, as is Orvalink's own view; crashes,
sanitizer logs, threads, "not responding" declarations, memory, polls per
second, the UI thread's lateness and figures are checked and printed as a
table, with how often each recovery path of the units ran (from Orvalink's
unit trace). Exit status 0 when every check passed.

Random choices come from --seed: each thread draws from its own generator,
so the same seed makes the same choices (what the units and Orvalink do
with them still depends on timing).
"""

import argparse
import math
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import soak_settings as S

HERE = os.path.dirname(os.path.abspath(__file__))

MUTE_LIMIT = 11           # failed polls that declare a unit not responding
RAM_FOLDERS = ("config", "files", "auto")   # the pipe's folder must be no link
NOT_RESPONDING, RESERVED, AVAILABLE = 99, 90, 100
NO_IDENTIFY = 97   # its Identify reply lost at the claim: polled on, its edits wait for it
FAULT_KINDS = ["none", "drop-requests", "drop-replies", "delay", "corrupt", "complement"]
LOSS = 0.30               # the lossy units' share of requests or replies lost, the whole run
LOSSY_KINDS = [f"drop-requests {LOSS:.2f}, whole run", f"drop-replies {LOSS:.2f}, whole run"]
POLLS_GOAL = 9.5          # polls per second of a unit without faults
LATENESS_GOAL_MS = 50     # the UI thread's heartbeat never later than this
# ... in the ASan build, whose own work on the UI thread runs about twice as
# slowly: a new row of units draws every panel anew, 97 ms there and under
# 53 ms in the plain build beside it (seed 250164).
ASAN_LATENESS_GOAL_MS = 100
SETTLE = 45               # seconds an edit has to reach the unit
# ... one of a lossy unit (for the whole run, or while its switched faults
# drop requests or replies): each request lost costs the link's time-out,
# which doubles at every loss up to 4 s (at 30 % it stays near 4 s), and a
# write whose outcome is unknown is repeated only after a read of the unit
# and a good poll, each of them requests that may be lost in turn. A
# settings file's few writes took 132 s once in a 30-minute run (seed
# 250164, the name's write lost three times, every step between retried).
LOSSY_SETTLE = 240
# Pipe parameter numbers (bridge/pipe_protocol.h).
PIPE = {"emulation": 1, "gain": 2, "input": 3, "harmonics": 4, "switches": 5, "phantom": 6,
        "reset": 8, "saver": 11}
# What the unit trace says when a recovery path runs (units/unit_poll.cpp,
# units/unit_push.cpp), and what it says of a word the unit changed.
TRACE_PATHS = [
    ("poll changed-words read failed", "poll: changed-words read lost"),
    ("poll read after a lost changed-words read", "poll: whole read after a lost changed-words read"),
    ("poll read of the unit's words failed", "poll: read of a unit not read at set-up failed"),
    ("push read before writing again failed", "push: read after a write of unknown outcome failed"),
    ("push read after a write of unknown outcome", "push: read after a write of unknown outcome"),
    ("push waits for a poll before writing again", "push: waits for a poll (a tried word reads as before)"),
    ("push read: unit changed", "push: once-a-second read found the unit changed"),
    ("push read failed", "push: once-a-second read lost (waits for a good poll)"),
]
TRACE_WORDS = [(" merged", "word merged setting by setting"),
               (" kept ours", "word kept our edit over the unit's"),
               (" kept newer edit", "word kept an edit newer than a lost read"),
               (" taken", "word taken from the unit")]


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
        self.lateness_goal_ms = ASAN_LATENESS_GOAL_MS if self.asan else LATENESS_GOAL_MS
        self.work = os.path.join(out, name)
        shutil.rmtree(self.work, ignore_errors=True)
        for d in ("run", "state", "sanitizer"):
            os.makedirs(os.path.join(self.work, d), exist_ok=True)
        # Orvalink's own folders (settings store, settings files, the
        # automation folder it answers in several times a second) live on a
        # RAM disk: its UI thread writes them, and on a machine busy writing
        # other programs' data (a build beside the soak) a rename or an
        # fsync there waits seconds for the disk, which the UI lateness
        # would count. They are copied into the lane's folder at the end.
        shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
        self.ram = tempfile.mkdtemp(prefix=f"quadrel-soak-{name}-", dir=shm) if shm else None
        for d in RAM_FOLDERS:
            if self.ram:
                os.makedirs(os.path.join(self.ram, d))
                os.symlink(os.path.join(self.ram, d), os.path.join(self.work, d))
            else:
                os.makedirs(os.path.join(self.work, d), exist_ok=True)
        os.chmod(os.path.join(self.work, "run"), 0o700)
        self.display = display
        self.addresses = [f"10.77.0.{first_host + i}" for i in range(args.units)]
        outside = max(1, args.units // 4) if args.units > 1 else 0
        self.app_units = args.units - outside    # positions 1..app_units are Orvalink's
        # The last third of Orvalink's units (at least one of two or more)
        # lose 30 % of their requests or replies for the whole run.
        lossy = max(1, self.app_units // 3) if self.app_units >= 2 else 0
        self.lossy = {pos: LOSSY_KINDS[i % 2]
                      for i, pos in enumerate(range(self.app_units - lossy + 1, self.app_units + 1))}
        self.local = threading.local()           # each thread's random generator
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
        self.journal.write(f"journal time 0 = monotonic clock {self.t0:.3f} s; seed {args.seed}\n")
        self.ledger = {}           # position -> the 64 words as last written (1-41 followed)
        # position -> {setting name: other values it may hold}: a setting two
        # roads wrote at the same moment holds either's value.
        self.allowed = {}
        self.episodes = {}         # road -> count
        self.kinds = {}            # setting kind -> edits of it
        self.edits = 0
        self.problems = []         # (check, text)
        self.crashes = []
        self.fault_kind = {}       # position -> current fault kind (or mute/reserve)
        self.fault_epoch = {pos: 0 for pos in range(1, args.units + 1)}   # counts the changes
        # position -> when its last spell of lost requests or replies ended
        # (infinity while it lasts): a wait that overlapped one is a lossy
        # unit's wait.
        self.lossy_until = {}
        # Held while a unit's faults are changed, and through a mute or a
        # reservation (the fault switcher leaves such a unit alone).
        self.fault_locks = {pos: threading.Lock() for pos in range(1, args.units + 1)}
        self.poll_tally = {k: [0, 0] for k in FAULT_KINDS + LOSSY_KINDS + ["mute", "reserve"]}
        self.status = {}           # position -> (status, polls, failed) last seen
        self.status_seen = {}      # position -> (time, fault epoch, fault kind) of that sample
        self.healthy = {}          # position -> [seconds, polls] without faults, connected
        self.place = {}            # position -> its place in Orvalink's row (0-based)
        self.muted_since = {}      # position -> (time, failed polls then)
        self.mute_checks = []      # dicts with the episode's figures
        self.reserve_checks = []
        self.false_declarations = 0
        self.lossy_declarations = 0  # a lossy unit's polls failed in a row as many times as the rule says
        self.lossy_searches = 0      # of them, a unit with faults whose probe a search lost
        # Lossy units declared not responding by the rule, not yet reconnected
        # by their lane: what their road meets meanwhile (edits Orvalink
        # drops, a view that stands still) is told, not counted.
        self.declared_lossy = set()
        self.lane = threading.local()            # the position a lane thread drives
        self.pipe_readbacks = [0, 0]   # done, differing
        self.conflicts = []        # dicts: one per conflict episode
        self.lossy_settle = []     # seconds each edit on a lossy unit took to be seen on it
        self.saved_files = {}      # position -> [(path, words)]
        self.channel_files = {}    # position -> [(path, source channel, words)]
        self.project_files = []    # [(path, {place: words})]
        self.catalogue = []        # [(model id, name)] at the units' sample rate
        self.no_catalogue = set()  # units whose models Orvalink does not serve

    @property
    def rng(self):
        """The calling thread's generator, seeded from the seed, the lane and
        the thread's name (each worker thread is named after its role)."""
        r = getattr(self.local, "rng", None)
        if r is None:
            r = self.local.rng = random.Random(f"{self.args.seed}/{self.name}/{threading.current_thread().name}")
        return r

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
                                                           "lsan_suppressions.txt")
        return e

    def binary(self, rel):
        return os.path.join(self.build, rel)

    def ctl(self, *argv, timeout=30):
        env = self.env("quadrelctl")
        if argv[0] == "edit":
            # Its unit trace, kept in quadrelctl.log (the command's own
            # standard error stays what it answers).
            env["QUADREL_TRACE_UNITS"] = "1"
        start = now()
        try:
            p = subprocess.run([self.binary("quadrelctl/quadrelctl"), *argv], env=env,
                               capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return 124, "", "timed out"
        if p.returncode < 0 or p.returncode >= 128:
            with self.lock:
                self.crashes.append(f"quadrelctl {' '.join(argv)}: status {p.returncode}")
        err = p.stderr
        if argv[0] == "edit":
            trace = [l for l in err.splitlines() if re.match(r"\d+\.\d+ unit \d+: ", l)]
            err = "\n".join(l for l in err.splitlines() if l not in trace)
            with self.lock, open(os.path.join(self.work, "quadrelctl.log"), "a") as f:
                f.write(f"{start - self.t0:9.3f} quadrelctl {' '.join(argv)} -> {p.returncode} {err.strip()}\n")
                f.writelines(f"    {l}\n" for l in trace)
        return p.returncode, p.stdout, err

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
        # Meters at fixed levels below a clip: a session saver switched on
        # then pulls a gain back only at the clips the soak makes (and
        # follows), never at a peak of the programme.
        for pos in range(1, self.args.units + 1):
            for c in range(1, 5):
                self.sim(f"signal {pos} {c} {self.rng.randint(20, 110)}")
            self.ledger[pos] = self.sim.words(pos)
        # The models every road may choose (all units carry the same; the
        # sample rate, never changed, is word 9's).
        rate = S.field(self.ledger[1][9], 4, 3)
        for m in re.finditer(r'(0x[0-9A-Fa-f]+) "([^"]*)" rates=(0x[0-9A-Fa-f]+)', self.sim("models 1")):
            if int(m.group(3), 16) >> rate & 1:
                self.catalogue.append((int(m.group(1), 16), m.group(2)))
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
                break
            time.sleep(0.3)
        else:
            raise Failure(f"Orvalink did not connect its units: {self.app_status()}")
        for pos, kind in self.lossy.items():
            self.sim(f"fault {pos} {kind.split()[0]} {LOSS:.2f}")
            self.set_kind(pos, kind)
            self.note(pos, f"faults: {kind}")
        # The UI thread's lateness counts from here (start-up searched the
        # network with the UI thread waiting), and the machine's own beside it.
        self.automation("lateness reset")
        self.machine_beats = os.path.join(self.work, "machine-beats.txt")
        self.machine_beat = subprocess.Popen([sys.executable, os.path.join(HERE, "soak_machine_beat.py"),
                                              self.machine_beats])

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

    def app_words(self, pos):
        """Unit `pos`'s 64 words as Orvalink holds them, or None."""
        reply = self.automation(f"words {self.place[pos]}")
        if not reply.startswith("ok"):
            return None
        return [int(x, 16) for x in reply.split()[1:65]]

    def sim_requests(self, pos):
        """The requests unit `pos` has handled (its count moves with every datagram it takes)."""
        return self.sim.info(pos).get("requests")

    # ---- the ledger ----

    def note(self, pos, text):
        """The journal: what every road and episode did, for reading a failure."""
        with self.lock:
            self.journal.write(f"{now() - self.t0:9.3f} unit {pos}: {text}\n")

    def problem(self, check, text):
        with self.lock:
            excused = getattr(self.lane, "pos", None) in self.declared_lossy
            if not excused:
                self.problems.append((check, text))
        if excused:
            self.note(self.lane.pos, f"while declared not responding by the rule: {check}: {text}")
            return
        print(f"[{self.name}] {check}: {text}", flush=True)
        self.note(0, f"PROBLEM {check}: {text}")

    def count(self, road, edits=1, kind=None):
        with self.lock:
            self.episodes[road] = self.episodes.get(road, 0) + 1
            self.edits += edits
            if kind:
                self.kinds[kind] = self.kinds.get(kind, 0) + 1

    def set_kind(self, pos, kind):
        """The unit's faults changed: the polls from here are of `kind`."""
        with self.lock:
            if kind in ("drop-requests", "drop-replies"):
                self.lossy_until[pos] = math.inf
            elif self.lossy_until.get(pos) == math.inf:
                self.lossy_until[pos] = now()
            self.fault_kind[pos] = kind
            self.fault_epoch[pos] += 1

    def written(self, pos, words):
        """A road wrote `words` (64; 1-41 followed) to unit `pos`."""
        self.ledger[pos] = list(words)

    def differences(self, pos, words):
        return S.differences(self.ledger[pos], words, self.allowed.get(pos))

    def deadline(self, pos, since):
        """When a wait begun at `since` for unit `pos` gives up: a unit that
        lost requests or replies meanwhile, for the run or for a spell of
        switched faults, has a lossy unit's time."""
        lossy = pos in self.lossy or self.lossy_until.get(pos, -math.inf) >= since
        return since + (LOSSY_SETTLE if lossy else SETTLE)

    def settled(self, pos, timeout=None, view=False):
        """Waits until the unit holds what was written last, setting by
        setting (and, for a unit of the application, has no front-panel
        change left unread; with `view`, Orvalink's view is the unit's too,
        so no edit of its own is still on its way). A setting two roads wrote
        at once then keeps what the unit holds."""
        since = now()
        while True:
            deadline = since + timeout if timeout else self.deadline(pos, since)
            words = self.sim.words(pos)
            same = not self.differences(pos, words)
            unread = pos <= self.app_units and int(self.sim.info(pos).get("change-mask", "0"), 16) != 0
            if same and not unread and view:
                mine = self.app_words(pos)
                same = mine is not None and not S.differences(words, mine)
            if same and not unread:
                for s in S.SETTINGS:
                    if s.name in self.allowed.get(pos, {}):
                        s.put(self.ledger[pos], s.value(words))
                self.allowed.pop(pos, None)
                return True
            if now() > deadline:
                return False
            time.sleep(0.1)

    def expect_settled(self, pos, road):
        start = now()
        if self.settled(pos):
            if pos in self.lossy:
                with self.lock:
                    self.lossy_settle.append(now() - start)
            return True
        words = self.sim.words(pos)
        self.problem("lossy edit not taken" if pos in self.lossy else "edit not taken",
                     f"unit {pos} after {road}: " + S.describe(self.differences(pos, words)))
        # The unit's words are what the next road starts from.
        for w in S.TRACKED:
            self.ledger[pos][w] = words[w]
        self.allowed.pop(pos, None)
        return False

    def views_caught_up(self, pos, timeout):
        """Waits, without a problem told, until Orvalink's view of the unit
        equals the ledger, or `timeout` seconds."""
        deadline = now() + timeout
        while now() < deadline:
            words = self.app_words(pos)
            if words and not S.differences(self.ledger[pos], words, self.allowed.get(pos)):
                return True
            time.sleep(0.2)
        return False

    def caught_up(self, pos, timeout=None):
        """Waits until Orvalink's view of the unit holds what the unit holds
        (words 1-41, setting by setting). Over a lossy network the program
        learns of a front-panel change only when a read of it gets through:
        a settings file saved or a click made before then starts from the
        program's view, which is behind."""
        since = now()
        while True:
            deadline = since + timeout if timeout else self.deadline(pos, since)
            words = self.app_words(pos)
            diffs = S.differences(self.ledger[pos], words) if words else ["no answer"]
            if not diffs:
                return True
            if now() > deadline:
                self.problem("view behind", f"unit {pos}: Orvalink's view differs: "
                             + (S.describe(diffs) if words else "no answer to 'words'"))
                return False
            time.sleep(0.2)

    def declared_by_rule(self, pos, since):
        """Whether Orvalink's trace says it declared the unit at `pos` not
        responding after as many failed polls in a row as the rule asks
        (11, or 16 at 192 kHz)."""
        place = self.place.get(pos)
        for _, p, text in self.trace_tail(since):
            m = re.match(r"poll failed: not responding after (\d+) failed polls in a row", text)
            if p == place and m and int(m.group(1)) in (11, 16):
                return True
        return False

    def trace_tail(self, since, window=4 << 20):
        """Orvalink's unit-trace lines stamped at `since` (monotonic clock)
        or later, from the log's last `window` bytes: (time, place, text)."""
        path = os.path.join(self.work, "orvalink.log")
        try:
            size = os.path.getsize(path)
            with open(path, "rb") as f:
                f.seek(max(0, size - window))
                lines = f.read().decode(errors="replace").splitlines()
        except OSError:
            return []
        out = []
        for line in lines[1 if size > window else 0:]:
            # A search of the network has no place: -1.
            m = re.match(r"(\d+\.\d+) (?:unit (\d+)|search): (.*)", line)
            if m and float(m.group(1)) + 0.002 >= since:
                out.append((float(m.group(1)), int(m.group(2)) if m.group(2) else -1, m.group(3)))
        return out

    def missed_at_search(self, pos, since):
        """Whether a search of the network since `since` found the unit at
        `pos` not claimable (its probe's request or answer lost) or did
        not find it at all."""
        address = self.addresses[pos - 1]
        for _, p, text in self.trace_tail(since):
            if p != -1 or not text.startswith("found"):
                continue
            m = re.search(re.escape(address) + r" \((\d+)\)", text)
            if not m or int(m.group(1)) != AVAILABLE:
                return True
        return False

    def trace_excerpt(self, place, since, until):
        """Orvalink's unit-trace lines of the unit at `place` between two
        times of the monotonic clock, for the journal."""
        return [f"{at:.3f} unit {p}: {text}" for at, p, text in self.trace_tail(since)
                if p == place and at <= until]

    def view_holds(self, pos, c, words, timeout=10):
        """Waits until Orvalink's view of channel c (its word and model slot)
        is `words`'."""
        slot = [5 + c] + list(range(10 + 4 * c, 14 + 4 * c))
        deadline = now() + timeout
        while now() < deadline:
            mine = self.app_words(pos)
            if mine and all(mine[w] == words[w] for w in slot):
                return True
            time.sleep(0.05)
        self.problem("pipe", f"unit {pos} channel {c}: Orvalink's view did not take the pipe's edit within {timeout} s")
        return False

    def pipe_taken(self, index, c, parameter, value, since, timeout=10):
        """Waits until Orvalink's UI thread has taken a pipe message sent at
        `since` or later (its trace names it as it is applied): a road's
        pipe edit is in the program's image before the next road acts."""
        wanted = f"pipe channel {c} parameter {parameter} value {value}"
        deadline = now() + timeout
        while now() < deadline:
            if any(p == index and text == wanted for _, p, text in self.trace_tail(since, 1 << 20)):
                return True
            time.sleep(0.05)
        self.problem("pipe", f"unit {index} channel {c}: Orvalink did not take parameter {parameter} value "
                     f"{value} within {timeout} s")
        return False

    # ---- what each road can change ----

    def model_change(self, rng, words, c):
        """Another model for channel c's slot (FLAT or a catalogue model)."""
        options = [m for m in [None] + self.catalogue
                   if S.model_words(m) != words[10 + 4 * c:14 + 4 * c]]
        model = rng.choice(options)
        new = list(words)
        new[10 + 4 * c:14 + 4 * c] = S.model_words(model)
        return model, new

    def name_change(self, rng, words, c):
        options = [n for n in S.NAMES if S.name_words(n) != words[26 + 4 * c:29 + 4 * c]]
        name = rng.choice(options)
        new = list(words)
        new[26 + 4 * c:29 + 4 * c] = S.name_words(name)
        return name, new

    def clock_change(self, rng, words):
        options = [k for k in ["internal"] + S.CLOCKS if S.clock_word(words[9], k) != words[9]]
        clock = rng.choice(options)
        new = list(words)
        new[9] = S.clock_word(words[9], clock)
        return clock, new

    def pipe_change(self, rng, words, c, kind=None, names=None):
        """A change the plug-in pipe makes to channel c: (kind, parameter,
        wire value, new words). The pipe's input keeps the digital source,
        its switches parameter sets Hi-Z, high-pass and phase at once (the
        high-pass filter stays on Digi), its emulation is a place in the
        list of names Orvalink serves for the unit (`names`: FLAT first, then
        the catalogue's models)."""
        w = words[5 + c]
        if kind is None:
            kind = pipe_kind(rng)
        if kind == "harmonics" and not S.allowed(kind, w):
            kind = "gain"
        new = list(words)
        if kind in ("gain", "input", "harmonics"):
            _, value, new[5 + c] = S.channel_change(rng, w, [kind], keep_source=True)
            wire = S.pipe_gain_wire(new[5 + c]) if kind == "gain" else value[0] if kind == "input" else value
            return kind, PIPE[kind], wire, new
        if kind == "switches":
            bits = rng.choice([b for b in range(8) if b != S.pipe_switch_bits(w)])
            for i, name in enumerate(S.SWITCHES):
                if S.allowed(name, w):
                    new[5 + c] = S.with_flag(new[5 + c], name, bits >> i & 1)
            return kind, PIPE[kind], bits, new
        if kind in ("phantom", "saver"):
            on = not S.flag(w, kind)
            new[5 + c] = S.with_flag(w, kind, on)
            return kind, PIPE[kind], (65 if on else 64) if kind == "phantom" else (2 if on else 1), new
        if kind == "emulation":
            if not names:
                kind = "gain"
                _, value, new[5 + c] = S.channel_change(rng, w, [kind])
                return kind, PIPE[kind], S.pipe_gain_wire(new[5 + c]), new
            k = rng.randrange(len(names))
            model = next((m for m in self.catalogue if m[1] == names[k]), None)
            new[10 + 4 * c:14 + 4 * c] = S.model_words(model)
            return "model", PIPE[kind], k, new
        S.reset_channel(new, c)
        if new == words:
            # Nothing to reset: a reset is not traced, so only its effect
            # tells that Orvalink has taken it.
            return self.pipe_change(rng, words, c, "gain")
        return kind, PIPE[kind], 1, new

    # ---- roads ----

    def pipe_send(self, index, c, parameter, value):
        with self.pipe_lock:
            for attempt in range(10):
                rc, out, err = self.ctl("pipe", "send", str(index), str(c), str(parameter), str(value))
                if rc == 0:
                    return None
                time.sleep(0.5)
        return err.strip() or f"status {rc}"

    def pipe_names(self, pos, index, c):
        """The emulation names Orvalink serves the plug-in for the unit, as
        a plug-in asks for them before choosing one. A catalogue read lost
        at a set-up is made again by a poll, at most once a second: a short
        list counts only when it stays short for as long as an edit may
        take to arrive."""
        deadline = self.deadline(pos, now())
        while True:
            with self.pipe_lock:
                rc, out, err = self.ctl("pipe", "state", str(index), str(c))
            names = re.findall(r"^\s+\d+  (.*)$", out.split("emulation names of unit", 1)[1], re.M) \
                if rc == 0 and "emulation names of unit" in out else []
            if rc != 0 or len(names) >= len(self.catalogue) + 1 or now() > deadline:
                break
            time.sleep(1.0)
        if rc == 0 and len(names) < len(self.catalogue) + 1 and pos not in self.no_catalogue:
            self.no_catalogue.add(pos)
            self.problem("catalogue", f"unit {pos}: Orvalink serves the emulation names {names} for it, "
                         f"the unit has {len(self.catalogue)} models")
        return names or None

    def road_pipe(self, pos):
        # The plug-in shows the channel as Orvalink has it, and a value's
        # meaning can hang on another setting (a gain on the input): its
        # edit starts from Orvalink's view.
        self.caught_up(pos)
        index = self.place[pos]
        channels = self.rng.sample(range(4), self.rng.randint(1, 3))
        for c in channels:
            kind = pipe_kind(self.rng)
            names = self.pipe_names(pos, index, c) if kind == "emulation" else None
            kind, parameter, value, new = self.pipe_change(self.rng, self.ledger[pos], c, kind, names)
            sent = now()
            error = self.pipe_send(index, c, parameter, value)
            if error:
                self.problem("pipe", f"send to unit {index} channel {c} failed: {error}")
                continue
            if parameter == PIPE["reset"]:
                self.view_holds(pos, c, new)
            else:
                self.pipe_taken(index, c, parameter, value, sent)
            self.written(pos, new)
            self.note(pos, f"pipe send place {index} channel {c} {kind} {value} -> {new[5 + c]:#x}")
            self.count("pipe send", 1, kind)
        self.expect_settled(pos, "pipe send")
        # What comes back over the pipe: the channel as Orvalink has it.
        if self.rng.random() < 0.3:
            c = self.rng.choice(channels)
            self.caught_up(pos)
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
            want = S.pipe_state_of(self.ledger[pos][5 + c])
            got = pipe_state(out) if rc == 0 else {}
            wrong = {k: (v, got.get(k)) for k, v in want.items() if got.get(k) != v}
            if wrong:
                with self.lock:
                    self.pipe_readbacks[1] += 1
                self.problem("pipe read-back", f"unit {index} channel {c}: "
                             + ", ".join(f"{k} {v} written, the pipe says {g}" for k, (v, g) in wrong.items())
                             + ("" if rc == 0 else f" ({(err or out).strip()!r})"))

    def panel_change(self, rng, pos):
        """A change made on the unit's front panel: (kind, what, new words),
        kind 'clip' for a clip (the session saver, when on, pulls the
        active gain back one step)."""
        words = self.ledger[pos]
        c = rng.randrange(4)
        r = rng.random()
        if r < 0.64:
            kind, value, w = S.channel_change(rng, words[5 + c], ["gain", "gain", "gain", "input", "harmonics",
                                                                  "saver", "hiz", "highpass", "phase", "phantom"])
            new = list(words)
            new[5 + c] = w
            return kind, f"channel {c} {kind} {value}", new, c
        if r < 0.74:
            model, new = self.model_change(rng, words, c)
            return "model", f"channel {c} model {model[1] if model else 'FLAT'}", new, c
        if r < 0.84:
            name, new = self.name_change(rng, words, c)
            return "name", f"channel {c} name {name!r}", new, c
        if r < 0.92:
            clock, new = self.clock_change(rng, words)
            return "clock", f"clock {clock}", new, c
        new = list(words)
        w = words[5 + c]
        if S.flag(w, "saver"):
            new[5 + c] = S.with_active_code(w, max(0, S.active_code(w) - 1))
        return "clip", f"channel {c} clip (session saver {'on' if S.flag(w, 'saver') else 'off'})", new, c

    def road_panel(self, pos):
        kind, what, new, c = self.panel_change(self.rng, pos)
        if kind == "clip":
            reply = self.sim(f"clip {pos} {c + 1}")
            if not reply.startswith("ok"):
                raise Failure(f"sim clip: {reply}")
        else:
            for w in S.TRACKED:
                if new[w] != self.ledger[pos][w]:
                    reply = self.sim(f"set {pos} {w} {new[w]:#x}")
                    if not reply.startswith("ok"):
                        raise Failure(f"sim set: {reply}")
        self.written(pos, new)
        self.note(pos, f"front panel {what} (faults {self.fault_kind.get(pos)})")
        self.count("front panel", 1, kind)
        self.expect_settled(pos, "front panel")

    def ctl_change(self, rng, words):
        """A change `quadrelctl edit` makes by name: (kind, arguments, new words)."""
        c = rng.randrange(4)
        w = words[5 + c]
        r = rng.random()
        if r < 0.7:
            kind, value, nw = S.channel_change(rng, w, ["gain", "gain", "gain", "input", "harmonics", "saver",
                                                        "hiz", "highpass", "phase", "phantom"])
            if kind == "gain":
                args = ["gain", str(S.gain_db(w, value))]
            elif kind == "input":
                args = ["input", ["mic", "line", "digi"][value[0]]] + \
                    ([S.ctl_source_name(value[1])] if value[1] is not None else [])
            elif kind == "harmonics":
                args = ["harmonics", str(value)]
            else:
                args = [kind, "on" if value else "off"]
            new = list(words)
            new[5 + c] = nw
            return kind, [str(c + 1)] + args, new
        if r < 0.8 and S.inp(w) != S.LINE:   # no emulation on the Line input
            model, new = self.model_change(rng, words, c)
            return "model", [str(c + 1), "model", model[1] if model else "flat"], new
        if r < 0.9:
            name, new = self.name_change(rng, words, c)
            return "name", [str(c + 1), "name", name], new
        if r < 0.97:
            clock, new = self.clock_change(rng, words)
            return "clock", ["unit", "clock", clock], new
        new = list(words)
        S.reset_channel(new, c)
        return "reset", [str(c + 1), "reset"], new

    def road_ctl_edit(self, pos):
        old = self.ledger[pos]
        kind, args, new = self.ctl_change(self.rng, old)
        for attempt in range(6):
            rc, out, err = self.ctl("edit", self.addresses[pos - 1], *args)
            if rc == 0:
                break
            time.sleep(0.2)
        if rc != 0:
            # The command said it failed: the edit counts as not written,
            # unless the unit holds it (the reply to a write that arrived was lost).
            held = self.sim.words(pos)
            if S.differences(old, held) and S.differences(new, held):
                self.problem("quadrelctl edit", f"unit {pos}: after a failed edit {' '.join(args)} the unit holds "
                             "neither the old nor the new words: " + S.describe(S.differences(new, held)))
            for w in S.TRACKED:
                self.ledger[pos][w] = held[w]
            self.note(pos, f"quadrelctl edit {' '.join(args)} refused: {err.strip()}")
            self.count("quadrelctl edit (refused)", 0)
            return
        self.written(pos, new)
        self.note(pos, f"quadrelctl edit {' '.join(args)} after {attempt + 1} tries "
                  f"(faults {self.fault_kind.get(pos)})")
        self.count("quadrelctl edit", 1, kind)
        self.expect_settled(pos, "quadrelctl edit")

    def click_change(self, rng, w, kinds=("gain", "gain", "harmonics", "saver", "hiz", "highpass", "phase",
                                          "phantom")):
        """A click on a switch or a knob turned on Orvalink's unit panel:
        (kind, value, new channel word, automation request words)."""
        ch = S.channel_change(rng, w, list(kinds))
        if ch is None:
            return None
        kind, value, nw = ch
        if kind == "gain":
            return kind, value, nw, ["turn", "gain", str(value - S.active_code(w))]
        if kind == "harmonics":
            return kind, value, nw, ["turn", "harmonics", str(value - S.harmonics(w))]
        return kind, value, nw, ["press", kind]

    def click(self, pos, c, request):
        """A click or turn through the automation; the channel word Orvalink
        then holds, or None."""
        verb, *rest = request
        reply = self.automation(" ".join([verb, str(self.place[pos]), str(c)] + rest))
        if not reply.startswith("ok"):
            self.problem("panel click", f"unit {pos} channel {c}: {' '.join(request)}: {reply}")
            return None
        return int(reply.split()[-1], 16)

    def road_click(self, pos):
        # The panel shows what the unit holds: a click starts from there.
        self.caught_up(pos)
        c = self.rng.randrange(4)
        w = self.ledger[pos][5 + c]
        kind, value, nw, request = self.click_change(self.rng, w)
        got = self.click(pos, c, request)
        if got is None:
            return
        if got != nw:
            self.problem("panel click", f"unit {pos} channel {c}: {' '.join(request)} on {w:#x} made {got:#x}, "
                         f"the edit rules {nw:#x}")
        self.ledger[pos][5 + c] = got
        self.note(pos, f"panel click channel {c} {' '.join(request)} -> {got:#x}")
        self.count("panel click", 1, kind)
        self.expect_settled(pos, "panel click")

    # ---- conflicts: the front panel and Orvalink on one channel word at once ----

    def road_conflict(self, pos):
        """A front-panel change and an edit of Orvalink's (the pipe, or a
        click on its panel) to the same channel word at the same moment,
        neither side knowing of the other. Mostly of different settings:
        then both must stay. Now and then of the same setting: then either
        value may stay, but one of the two, and Orvalink's view must be what
        the unit holds. The front panel changes only its setting of the word
        the unit holds at that moment (read and written back in one go; when
        a request reached the unit in between, Orvalink's write may have
        been among them and the panel's word written over it, so Orvalink's
        settings may then keep their old values too)."""
        rng = self.rng
        self.caught_up(pos)
        index = self.place[pos]
        c = rng.randrange(4)
        before = list(self.ledger[pos])
        w = before[5 + c]
        same = rng.random() < 0.3
        side = "pipe" if same or rng.random() < 0.5 else "click"
        # Orvalink's edit, and the settings it writes.
        if side == "pipe":
            kind = rng.choice(["gain", "gain", "harmonics", "switches"] if same else
                              ["gain", "gain", "harmonics", "switches", "phantom", "saver", "input"])
            kind, parameter, value, new = self.pipe_change(rng, before, c, kind)
            request = None
        else:
            kind, value, nw, request = self.click_change(rng, w)
            new = list(before)
            new[5 + c] = nw
            parameter = None
        if kind == "switches":
            orva = [S.channel_setting(c, S.KIND_FIELD[k]) for k in S.SWITCHES if S.allowed(k, w)]
        else:
            orva = [S.kind_setting(c, kind, w)]
        # The panel's change: a setting and its new value.
        if same and kind == "switches":
            # Both switch the same switch the same way (a switch has two
            # values: "either" would allow anything), the pipe the others too.
            panel_kind = rng.choice([k for k in S.SWITCHES if S.allowed(k, w)])
            on = not S.flag(w, panel_kind)
            new[5 + c] = S.with_flag(new[5 + c], panel_kind, on)
            value = S.pipe_switch_bits(new[5 + c])
            setting = S.kind_setting(c, panel_kind, w)
            panel_value = int(on)
        elif same:
            # Gain or harmonics: a value other than the old one and Orvalink's.
            panel_kind = kind
            setting = orva[0]
            _, _, pw = S.channel_change(rng, w, [kind], avoid={kind: setting.value(new)[0]})
            panel_value = S.field(pw, setting.first, setting.count)
        else:
            peaceful = ["phantom", "saver", "phase", "hiz"]   # no edit rule ties them to the input
            kinds = ["gain", "input", "harmonics", "saver", "hiz", "highpass", "phase", "phantom"]
            if kind == "input":
                kinds = peaceful
            elif kind not in peaceful:
                kinds.remove("input")
            kinds = [k for k in kinds if S.allowed(k, w) and S.kind_setting(c, k, w) not in orva]
            panel_kind = rng.choice(kinds)
            _, _, pw = S.channel_change(rng, w, [panel_kind])
            setting = S.kind_setting(c, panel_kind, w)
            panel_value = S.field(pw, setting.first, setting.count)
        offset = rng.uniform(0, 0.3)
        what = (f"channel {c}: Orvalink ({side}) {kind} -> {new[5 + c]:#x}, front panel {setting.name} "
                f"-> {panel_value:#x} {offset * 1000:.0f} ms later")
        self.note(pos, f"conflict {what}")

        # Both at once: Orvalink's edit on a thread of its own, the panel's
        # change after the offset.
        result = {}

        def orvalink_side():
            result["start"] = now()
            if request is None:
                result["error"] = self.pipe_send(index, c, parameter, value)
            else:
                result["word"] = self.click(pos, c, request)
            result["end"] = now()

        t = threading.Thread(target=orvalink_side, name=f"unit {pos} conflict")
        t.start()
        time.sleep(offset)
        first = self.sim_requests(pos)
        held = int(self.sim(f"get {pos} {5 + c}").split()[1], 16)
        words = [0] * 64
        words[5 + c] = held
        setting.put(words, (panel_value,))
        self.sim(f"set {pos} {5 + c} {words[5 + c]:#x}")
        panel_at = now()
        atomic = self.sim_requests(pos) == first
        t.join()
        if result.get("error"):
            self.problem("pipe", f"send to unit {index} channel {c} failed: {result['error']}")
            new = list(before)   # only the panel wrote
        elif request is None:
            # Settled only once Orvalink has taken its edit: before, the
            # unit may hold the panel's value alone.
            self.pipe_taken(index, c, parameter, value, result["start"])
        elif request is not None:
            got = result.get("word")
            if got is None:
                new = list(before)
            else:
                # Orvalink's own settings as the click left them (the
                # panel's may already be in its view, or not yet).
                shown = list(before)
                shown[5 + c] = got
                if any(s.value(shown) != s.value(new) for s in orva):
                    self.problem("panel click", f"unit {pos} channel {c}: {' '.join(request)} on {w:#x} made "
                                 f"{got:#x}, the edit rules {new[5 + c]:#x}")
                    for s in orva:
                        s.put(new, s.value(shown))
        # Who reached the word first, as the unit saw it: taken now, while
        # the unit's history still reaches back to the panel's change.
        time.sleep(0.3)
        history = self.sim(f"history {pos}")
        # What each setting may hold now.
        want = list(new)
        setting.put(want, (panel_value,))
        allowed = {}
        if same and panel_kind not in S.SWITCHES:
            allowed[setting.name] = {setting.value(new)}
        if not atomic:
            for s in orva:
                if s != setting:
                    allowed.setdefault(s.name, set()).add(s.value(before))
        self.ledger[pos] = want
        self.allowed[pos] = allowed
        self.count("conflict", 2, "conflict")
        ok = self.settled(pos, view=True)
        between = None
        if not ok:
            held = self.sim.words(pos)
            diffs = self.differences(pos, held)
            ok = not diffs
            between = written_between(history, 5 + c, result.get("start", panel_at))
            if diffs and between is not None:
                # Orvalink read the unit after it took the edit, the panel
                # changed the word, and Orvalink's write (built from that
                # read) came next: no request of the protocol can see a
                # change made in that moment. Counted apart; the unit holds
                # Orvalink's word.
                ok = True
                self.note(pos, f"conflict: the panel's change came between Orvalink's read and its write "
                               f"({between:.1f} ms apart): written over ({S.describe(diffs)})")
            elif diffs:
                self.problem("conflict", f"unit {pos} {what}: " + S.describe(diffs))
            for w in S.TRACKED:
                self.ledger[pos][w] = held[w]
            self.allowed.pop(pos, None)
        view = self.caught_up(pos)
        if not view:
            # A unit declared not responding by the rule is not polled until
            # its lane reconnects it: its view is behind by design, as the
            # other checks excuse (problem()).
            with self.lock:
                view = pos in self.declared_lossy
        figures = {"unit": pos, "same": same, "atomic": atomic, "side": side, "kept": ok, "view": view,
                   "between": between,
                   "panel after": panel_at - result.get("start", panel_at), "cause": None}
        with self.lock:
            self.conflicts.append(figures)
        if not ok or not view:
            trace = self.trace_excerpt(index, result.get("start", panel_at) - 0.5, now())
            figures["cause"] = loss_cause(trace, 5 + c, panel_at)
            self.note(pos, f"conflict failed ({figures['cause'] or 'cause not told by the trace'}); Orvalink's "
                           f"trace of place {index} (front panel wrote at monotonic {panel_at:.3f}):\n    "
                           + "\n    ".join(trace[:80])
                           + "\n  the unit's history (oldest first, the unit's clock): " + history[3:])

    # ---- settings files ----

    def file_words(self, path, record=0):
        with open(path, "rb") as f:
            data = f.read()
        base = 512 + 256 * record
        return list(struct.unpack_from("<64I", data, base))

    def loaded(self, pos, record):
        """What a unit or project record does to the unit: every word is the
        record's, the channel names' own words cleared."""
        new = list(self.ledger[pos])
        for w in S.TRACKED:
            new[w] = record[w]
        for c in range(4):
            new[29 + 4 * c] = 0
        return new

    def road_save_unit(self, pos):
        self.caught_up(pos)
        path = os.path.join(self.work, "files", f"unit{pos}-{self.rng.randrange(4)}.vru")
        reply = self.automation(f"save-unit {self.place[pos]} {path}")
        if not reply.startswith("ok") or not os.path.exists(path):
            self.problem("settings file", f"save-unit {self.place[pos]}: {reply}")
            return
        words = self.file_words(path)
        diffs = S.differences(self.ledger[pos], words)
        if diffs:
            self.problem("settings file", f"unit file of unit {pos} does not hold what the unit holds: "
                         + S.describe(diffs))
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
                    [(cpath, source, w)]
        self.count("settings file saved", 0)

    def unread_at_load(self, pos, new):
        """The settings a settings file is about to set to what Orvalink
        knows while the unit holds something else: a change made on the
        unit that Orvalink has not read yet (its report lost, or not yet
        asked for). The load writes nothing of such a setting, and when the
        change is read Orvalink cannot tell whether it came before the load
        or after it: it keeps the unit's own change, so the unit may end
        with either value. {setting name: {the unit's value}}."""
        view = self.app_words(pos)
        held = self.sim.words(pos)
        if not view:
            return {}
        return {s.name: {s.value(held)} for s in S.SETTINGS
                if s.value(view) != s.value(held) and s.value(new) == s.value(view)}

    def allow(self, pos, values):
        """Lets the settings in `values` ({name: {value}}) hold those values
        too until the unit is next found settled."""
        for name, vs in values.items():
            self.allowed.setdefault(pos, {}).setdefault(name, set()).update(vs)
            self.count("setting of a file load unread on the unit", 0)

    def road_load_unit(self, pos):
        if not self.saved_files.get(pos):
            return self.road_save_unit(pos)
        if self.channel_files.get(pos) and self.rng.random() < 0.4:
            path, source, record = self.rng.choice(self.channel_files[pos])
            target = self.rng.randrange(4)
            # The saved channel's word, name and model slot into the
            # target, the name's own word cleared, and the unit word 9.
            new = list(self.ledger[pos])
            new[5 + target] = record[5 + source]
            new[26 + 4 * target:29 + 4 * target] = record[26 + 4 * source:29 + 4 * source]
            new[29 + 4 * target] = 0
            new[10 + 4 * target:14 + 4 * target] = record[10 + 4 * source:14 + 4 * source]
            new[9] = record[9]
            unread = self.unread_at_load(pos, new)
            reply = self.automation(f"load-channel {self.place[pos]} {target} {path}")
            if not reply.startswith("ok"):
                self.problem("settings file", f"load-channel: {reply}")
                return
            self.written(pos, new)
            self.allow(pos, unread)
            self.note(pos, f"load-channel {path} into {target} -> {new[5 + target]:#x}")
            self.count("channel file loaded", 1, "file")
            self.expect_settled(pos, "channel file load")
            return
        path, words = self.rng.choice(self.saved_files[pos])
        new = self.loaded(pos, words)
        unread = self.unread_at_load(pos, new)
        reply = self.automation(f"load-unit {self.place[pos]} {path}")
        if not reply.startswith("ok"):
            self.problem("settings file", f"load-unit: {reply}")
            return
        self.written(pos, new)
        self.allow(pos, unread)
        self.note(pos, f"load-unit {path}")
        self.count("unit file loaded", 4, "file")
        self.expect_settled(pos, "unit file load")

    def exclusive_enter(self, holding, patience=30):
        """Waits until no other unit of Orvalink's is in an episode and keeps
        new ones out (a project load or save, a reconnect, which reconnects
        every unit). An episode on a lossy unit can take minutes when an edit
        is lost: after `patience` seconds the others are let go on for a
        while before the next try. `holding`: the caller is in an episode."""
        with self.project_lock:
            if holding:
                self.busy_units -= 1
                self.project_lock.notify_all()
            while True:
                while self.project_waiting:
                    self.project_lock.wait(0.5)
                self.project_waiting = True
                deadline = now() + patience
                while self.busy_units > 0 and now() < deadline:
                    self.project_lock.wait(0.5)
                if self.busy_units == 0:
                    return
                self.project_waiting = False
                self.project_lock.notify_all()
                backoff = now() + 10
                while now() < backoff:
                    self.project_lock.wait(backoff - now())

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
                          if status.get(pos, (0,))[0] in (AVAILABLE, NO_IDENTIFY)]
                unread = {pos: self.unread_at_load(pos, self.loaded(pos, records[self.place[pos]])) for pos in taking}
                reply = self.automation(f"load-all {path}")
                if not reply.startswith("ok"):
                    self.problem("settings file", f"load-all: {reply}")
                    return
                self.note(0, f"project load {path}: units taking it {taking}, status {status}")
                for pos in taking:
                    self.written(pos, self.loaded(pos, records[self.place[pos]]))
                    self.allow(pos, unread[pos])
                for pos in set(range(1, self.app_units + 1)) - set(taking):
                    self.note(pos, f"project load: not connected ({status.get(pos)}), keeps its words")
                self.count("project loaded", 4 * len(taking), "file")
                for pos in taking:
                    self.expect_settled(pos, "project load")
            else:
                # A unit Orvalink does not reach (a lossy one declared not
                # responding) is saved as last seen: only the others are
                # held to what the unit holds.
                status = self.app_status() or {}
                reached = [pos for pos in range(1, self.app_units + 1)
                           if status.get(pos, (0,))[0] == AVAILABLE and pos not in self.declared_lossy]
                for pos in reached:
                    self.caught_up(pos)
                path = os.path.join(self.work, "files", f"project-{self.rng.randrange(3)}.vrp")
                reply = self.automation(f"save-all {path}")
                if not reply.startswith("ok") or not os.path.exists(path):
                    self.problem("settings file", f"save-all: {reply}")
                    return
                # Records in the row's order; a project loads by place, so
                # the records are kept by place.
                records = {place: self.file_words(path, place) for place in range(self.app_units)}
                for pos in reached:
                    diffs = S.differences(self.ledger[pos], records[self.place[pos]])
                    if diffs:
                        self.problem("settings file", f"project record {self.place[pos]} (unit {pos}) does not "
                                     "hold what the unit holds: " + S.describe(diffs))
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
        self.set_kind(pos, "mute")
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
        self.set_kind(pos, "none")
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
        # Released, it answers without faults (as after a mute).
        self.sim(f"fault {pos} clear")
        self.set_kind(pos, "reserve")
        with self.lock:
            self.muted_since[pos] = (now(), None)  # not answering Orvalink either
        self.sim(f"reserve {pos}")
        self.note(pos, "reserved by another computer")
        declared = self.wait_status(pos, (RESERVED,), 60)
        time.sleep(self.rng.uniform(1, 4))
        self.sim(f"release {pos}")
        with self.lock:
            self.muted_since.pop(pos, None)
        self.set_kind(pos, "none")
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
        self.lane.pos = pos
        while not self.stop.is_set():
            # A unit outside the application goes on through Orvalink's
            # project loads and reconnections.
            with self.project_lock:
                while in_app and self.project_waiting and not self.stop.is_set():
                    self.project_lock.wait(0.5)
                self.busy_units += in_app
            try:
                r = self.rng.random()
                if pos in self.declared_lossy:
                    # As the user would: the reconnect click, once the
                    # road that met the declaration has ended.
                    with self.fault_locks[pos]:
                        back = self.reconnect(pos)
                    with self.lock:
                        self.declared_lossy.discard(pos)
                    if not back:
                        self.problem("recovery", f"unit {pos} declared not responding by the rule did not come back")
                    else:
                        # Orvalink dropped the edits made meanwhile and
                        # read the unit again: it holds what the unit holds.
                        words = self.sim.words(pos)
                        for w in S.TRACKED:
                            self.ledger[pos][w] = words[w]
                        self.allowed.pop(pos, None)
                elif not in_app:
                    (self.road_ctl_edit if r < 0.7 else self.road_panel)(pos)
                elif r < 0.28:
                    self.road_pipe(pos)
                elif r < 0.40:
                    self.road_panel(pos)
                elif r < 0.48:
                    self.road_click(pos)
                elif r < 0.58:
                    self.road_conflict(pos)
                elif r < 0.68:
                    self.road_save_unit(pos)
                elif r < 0.82:
                    self.road_load_unit(pos)
                else:
                    self.special(pos)
            except Failure as e:
                self.problem("driver", str(e))
                time.sleep(1)
            finally:
                with self.project_lock:
                    self.busy_units -= in_app
                    self.project_lock.notify_all()
            time.sleep(self.rng.uniform(0.05, 0.4))

    def special(self, pos):
        """A mute, a reservation or a rename, in turn, one at a time and at
        most every `special_every` seconds (a muted unit holds its worker in
        its time-outs for most of a minute). The lossy units keep their loss
        and have none."""
        with self.lock:
            due = now() >= self.special_due and not self.special_busy and pos not in self.lossy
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
            # Meters move now and then (never to a clip: the clips are the
            # front panel road's).
            for _ in range(self.rng.randint(0, 3)):
                self.sim(f"signal {self.rng.randint(1, self.args.units)} {self.rng.randint(1, 4)} "
                         f"{self.rng.randint(0, 120)}")
            pos = self.rng.randint(1, self.args.units)
            if pos in self.lossy or not self.fault_locks[pos].acquire(blocking=False):
                continue  # lossy the whole run, or muted or reserved just now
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
        self.set_kind(pos, kind)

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
            at = now()
            for pos, (status, polls, failed) in (st or {}).items():
                before = self.status.get(pos)
                with self.lock:
                    kind, epoch = self.fault_kind.get(pos, "none"), self.fault_epoch[pos]
                if before:
                    seen_at, seen_epoch, seen_kind = self.status_seen[pos]
                    with self.lock:
                        self.poll_tally[seen_kind][0] += max(0, polls - before[1])
                        self.poll_tally[seen_kind][1] += max(0, failed - before[2])
                        # Polls per second: between two samples of a unit
                        # connected throughout, without faults, its counters
                        # not restarted by a reconnection.
                        if (kind == "none" and epoch == seen_epoch and status == AVAILABLE
                                and before[0] == AVAILABLE and polls >= before[1]):
                            h = self.healthy.setdefault(pos, [0.0, 0])
                            h[0] += at - seen_at
                            h[1] += polls - before[1]
                    if status == NOT_RESPONDING and before[0] != NOT_RESPONDING:
                        with self.lock:
                            answering = pos not in self.muted_since
                        # A unit with faults whose probe a search lost.
                        missed = kind != "none" and self.missed_at_search(pos, at - 60)
                        if answering and (missed or self.declared_by_rule(pos, at - 60)):
                            # A unit losing requests can fail its polls
                            # that many times in a row (a poll with a read
                            # behind it fails when either request is lost):
                            # the rule is kept, the declaration is right.
                            with self.lock:
                                self.lossy_declarations += 1
                                self.declared_lossy.add(pos)
                            if missed:
                                self.lossy_searches += 1
                            self.note(pos, ("not claimable at a search (its probe lost)" if missed else
                                            "declared not responding after its polls failed in a row") +
                                      f" (faults: {self.fault_kind.get(pos)})")
                        elif answering:
                            with self.lock:
                                self.false_declarations += 1
                            self.problem("not responding", f"unit {pos} declared not responding while answering "
                                         f"(faults: {self.fault_kind.get(pos)})")
                self.status[pos] = (status, polls, failed)
                self.status_seen[pos] = (at, epoch, kind)
            time.sleep(0.1)

    # ---- the run ----

    def run(self, seconds):
        self.start()
        self.specials = ["mute", "reserve", "rename"]
        self.special_every = 20 if seconds <= 120 else 90
        self.special_due = now() + min(10, seconds / 6)
        self.special_busy = False
        self.special_count = 0
        workers = [threading.Thread(target=self.status_worker, name="status", daemon=True)]
        workers[0].start()
        time.sleep(0.5)
        workers += [threading.Thread(target=self.unit_worker, args=(pos,), name=f"unit {pos}", daemon=True)
                    for pos in range(1, self.args.units + 1)]
        workers += [threading.Thread(target=self.fault_worker, name="faults", daemon=True),
                    threading.Thread(target=self.project_worker, name="project", daemon=True)]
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

    def lateness_over_goal(self, late, worst):
        """The UI thread's beats later than the goal: [(time, late, the part
        of it the machine's own heartbeat was held up too, all told)] (µs), and the
        largest lateness left once that part is taken off. A beat over the
        goal that the worst list does not name (it keeps a few) counts
        whole."""
        goal = self.lateness_goal_ms * 1000
        machine = []
        try:
            with open(self.machine_beats) as f:
                for line in f:
                    t, l = line.split()
                    machine.append((float(t) * 1e6, float(l) * 1e6))
        except OSError:
            pass
        over = []
        for at, l in worst:
            if l <= goal:
                continue
            # The stretches each held up: [at - late, at]. On a busy machine
            # the sleeper is held up many times over, a little each time:
            # what counts is all it lost within the beat's stretch.
            overlap = sum(max(0.0, min(at, mt) - max(at - l, mt - ml)) for mt, ml in machine)
            over.append((at, l, int(min(overlap, l))))
        hist = dict(tuple(map(int, h.split(":"))) for h in late.get("hist", "").split(",") if h)
        counted = sum(n for ms, n in hist.items() if ms >= self.lateness_goal_ms)
        own = max((l - m for _, l, m in over), default=0)
        if counted > len(over):
            # Each is no later than the least of those named.
            own = max(own, min((l for _, l, _ in over), default=int(late["max-us"])))
        return over, own

    def finish(self, seconds):
        self.lateness = parse_fields(self.automation("lateness"))
        self.note(0, f"UI thread lateness: {self.lateness['reply']}")
        self.machine_beat.send_signal(signal.SIGTERM)
        self.machine_beat.wait()
        for pos in range(1, self.args.units + 1):
            self.sim(f"fault {pos} clear")
        # A lossy unit declared not responding by the rule as the run ended
        # gets the reconnect click its lane would have made: Orvalink reads
        # it again, dropping the edits made meanwhile, as after any such
        # declaration.
        for pos in sorted(self.declared_lossy):
            self.note(pos, "reconnected at the end: declared not responding by the rule")
            if self.reconnect(pos):
                words = self.sim.words(pos)
                for w in S.TRACKED:
                    self.ledger[pos][w] = words[w]
                self.allowed.pop(pos, None)
            else:
                self.problem("recovery", f"unit {pos} declared not responding by the rule did not come back")
        self.declared_lossy.clear()
        for pos in range(1, self.args.units + 1):
            self.settled(pos, timeout=30)
        # A reconnection at the end (a muted unit's) sets every unit up
        # again: Orvalink's views follow as the set-ups end.
        for pos in range(1, self.app_units + 1):
            self.views_caught_up(pos, 30)
        # No edit lost: every setting of the unit's words read over the unit
        # protocol by a separate client, and the simulator's own state; and
        # Orvalink's view of its units.
        lost = []
        for pos in range(1, self.args.units + 1):
            rc, out, err = 1, "", ""
            for attempt in range(5):
                rc, out, err = self.ctl("get", self.addresses[pos - 1])
                if rc == 0:
                    break
                time.sleep(0.5)
            read = {int(w): int(v, 16) for w, v in re.findall(r"(\d+): (0x[0-9A-Fa-f]+)", out)}
            read = [read.get(w, -1) for w in range(64)]
            state = self.sim.words(pos)
            views = [("unit protocol", read), ("unit's state", state)]
            if pos <= self.app_units:
                views.append(("Orvalink's view", self.app_words(pos) or [-1] * 64))
            for where, words in views:
                for s, want, held in self.differences(pos, words):
                    lost.append(f"unit {pos} {s.name} ({where}): written "
                                + "/".join(f"{x:#x}" for x in want) + ", holds " + "/".join(f"{x:#x}" for x in held))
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
        self.recovery = self.count_trace()
        self.keep_ram_folders()

    def keep_ram_folders(self):
        """The RAM disk's folders become the lane's own (for reading later)."""
        if not self.ram:
            return
        for d in RAM_FOLDERS:
            link = os.path.join(self.work, d)
            os.unlink(link)
            # Files and folders only (the pipe's socket stays behind).
            shutil.copytree(os.path.join(self.ram, d), link, symlinks=True,
                            ignore=lambda at, names: [n for n in names
                                                      if not (os.path.isfile(os.path.join(at, n))
                                                              or os.path.isdir(os.path.join(at, n)))])
        shutil.rmtree(self.ram, ignore_errors=True)
        self.ram = None

    def count_trace(self):
        """How often each recovery path ran, from Orvalink's unit trace."""
        paths = {label: 0 for _, label in TRACE_PATHS}
        words = {label: 0 for _, label in TRACE_WORDS}
        writes = [0, 0]   # push writes, of them failed
        connects = 0
        with open(os.path.join(self.work, "orvalink.log"), errors="replace") as f:
            for line in f:
                if not re.match(r"\d+\.\d+ unit \d+: ", line):
                    continue
                text = line.split(": ", 1)[1]
                for phrase, label in TRACE_PATHS:
                    if text.startswith(phrase):
                        paths[label] += 1
                if text.startswith("push write "):
                    writes[0] += 1
                    writes[1] += not text.rstrip().endswith("-> 0")
                if text.startswith("connect"):
                    connects += 1
                if text.startswith("poll changed words") or text.startswith("push read") or \
                        text.startswith("poll read after"):
                    for token, label in TRACE_WORDS:
                        words[label] += text.count(token)
        rows = list(paths.items())
        rows.append(("push: writes made / failed (lost, late, spoilt or refused)", f"{writes[0]} / {writes[1]}"))
        rows.append(("connections (start-up, reconnections, renames)", connects))
        rows += list(words.items())
        return rows

    # ---- the table ----

    def table(self, seconds):
        rows = []

        def row(check, result, ok):
            rows.append((check, result, "pass" if ok else "FAIL"))

        unit_settings = len(S.SETTINGS) * self.args.units
        row("no edit lost (every setting of words 1-41 - gains, input, harmonics, switches, +48 V, models, "
            "channel names, clock - read back over the unit protocol, from the unit's state and in Orvalink's view)",
            f"{unit_settings} settings on {self.args.units} units, {len(self.lost)} differ"
            + ("; " + "; ".join(self.lost[:4]) if self.lost else ""),
            not self.lost)
        edits_taken = [p for p in self.problems if p[0] == "edit not taken"]
        row(f"every edit reached the unit and stayed there (seen within {SETTLE} s, before the next road wrote it; "
            "units without loss the whole run)",
            f"{len(edits_taken)} late or lost (journal.log: PROBLEM)", not edits_taken)
        if self.lossy:
            lossy_taken = [p for p in self.problems if p[0] == "lossy edit not taken"]
            times = sorted(self.lossy_settle)

            def at(share):
                return times[min(len(times) - 1, int(share * len(times)))] if times else 0
            row(f"every edit on a unit losing {LOSS * 100:.0f} % of its requests or replies the whole run reached "
                f"it and stayed there (seen within {LOSSY_SETTLE} s)",
                f"{len(times) + len(lossy_taken)} edits, {len(lossy_taken)} late or lost; seen after "
                f"{at(0.5):.1f} s (median), {at(0.9):.1f} s (90 %), {max(times, default=0):.1f} s (most)",
                not lossy_taken)
        lost_conflicts = [c for c in self.conflicts if not c["kept"]]
        between = [c["between"] for c in self.conflicts if c.get("between") is not None]
        view_conflicts = [c for c in self.conflicts if not c["view"]]
        same = sum(c["same"] for c in self.conflicts)
        ambiguous = sum(not c["atomic"] for c in self.conflicts)
        causes = {}
        for c in lost_conflicts:
            if c["cause"]:
                key = "written over by Orvalink's whole word before a read brought the panel's change in" \
                    if c["cause"].startswith("Orvalink wrote") else "made while the unit's words were unread"
                causes[key] = causes.get(key, 0) + 1
        row("conflicting edits (front panel and Orvalink on one channel word at once): every setting holds the "
            "last value written to it (of a setting both wrote, either's; a panel change made between Orvalink's "
            "read of the unit, made after it took the edit, and the write built from it, which no request can see, "
            "Orvalink's), and Orvalink's "
            "view equals the unit's",
            f"{len(self.conflicts)} conflicts ({len(self.conflicts) - same} of different settings, {same} of the "
            f"same; pipe {sum(c['side'] == 'pipe' for c in self.conflicts)}, click "
            f"{sum(c['side'] == 'click' for c in self.conflicts)}; {ambiguous} with a request between the panel's "
            f"read and write; {len(between)} with the panel's change between Orvalink's read of the unit and its "
            f"write built from it"
            + (f", read and write {max(between):.1f} ms apart at most" if between else "")
            + f"): {len(lost_conflicts)} lost an edit"
            + (" (" + ", ".join(f"{n} {k}" for k, n in causes.items()) + ")" if causes else "")
            + f", {len(view_conflicts)} views differ",
            not lost_conflicts and not view_conflicts)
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
        row("no unit declared \"not responding\" while answering, but after its polls failed as many times in a "
            "row as the rule says (a lossy unit may), or when a search's probe of it was lost (a unit with faults)",
            f"{self.false_declarations} against the rule; {self.lossy_declarations - self.lossy_searches} lossy after "
            f"11 failed polls in a row, {self.lossy_searches} with faults not claimable at a search",
            self.false_declarations == 0)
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
        row("pipe read-back equals what was written (gain, input, harmonics, switches, +48 V, session saver)",
            f"{self.pipe_readbacks[0]} read, {self.pipe_readbacks[1]} differ", self.pipe_readbacks[1] == 0)
        missing = [p for p in self.problems if p[0] == "catalogue"]
        row("Orvalink serves the plug-in every model of a unit's catalogue (asked before each pipe emulation change)",
            f"{len(missing)} units without: " + "; ".join(p[1] for p in missing[:2]) if missing else "0 units without",
            not missing)
        behind = [p for p in self.problems if p[0] == "view behind"]
        saved = self.episodes.get("settings file saved", 0) + self.episodes.get("project saved", 0)
        row("Orvalink's view caught up with the unit within 45 s before each settings file saved, click and conflict",
            f"{saved} saves, {len(behind)} behind" + ("; " + "; ".join(p[1] for p in behind[:2]) if behind else ""),
            not behind)
        # Polls per second of each unit while it had no faults.
        measured = {pos: h for pos, h in sorted(self.healthy.items()) if h[0] >= 10}
        rates = {pos: h[1] / h[0] for pos, h in measured.items()}
        if rates:
            low = min(rates, key=rates.get)
            row(f"polls per second of a unit without faults at least {POLLS_GOAL} (Orvalink's poll counters; "
                f"units with 10 s or more without faults)",
                ", ".join(f"unit {pos} {rates[pos]:.2f} over {measured[pos][0]:.0f} s" for pos in rates)
                + f"; lowest {rates[low]:.2f}", rates[low] >= POLLS_GOAL)
        else:
            rows.append((f"polls per second of a unit without faults at least {POLLS_GOAL}",
                         "no unit went 10 s without faults", "-"))
        late = self.lateness
        if "max-us" in late:
            # The beats held up longest, at journal times.
            worst = [(int(a), int(l)) for a, l in (w.split(":") for w in late.get("worst", "").split(",") if w)]
            listed = ", ".join(f"{l / 1000:.0f} ms at {a / 1e6 - self.t0:.1f} s" for a, l in worst[:3])
            over, own = self.lateness_over_goal(late, worst)
            machine = f"; the {len(over)} beat(s) over {self.lateness_goal_ms} ms: " + ", ".join(
                f"{l / 1000:.0f} ms at {a / 1e6 - self.t0:.1f} s, {m / 1000:.0f} ms of it the machine's" for a, l, m in over) \
                if over else ""
            row(f"UI thread lateness (a 5 ms heartbeat; at most {self.lateness_goal_ms} ms late"
                + (" in the sanitizer build" if self.asan else "") + " but for the time the "
                "machine held a process that only sleeps over the same stretch)",
                f"{late['beats']} beats: p50 {int(late['p50-us']) / 1000:.0f} ms, p99 {int(late['p99-us']) / 1000:.0f} ms, "
                f"max {int(late['max-us']) / 1000:.1f} ms" + (f" (journal times: {listed})" if listed else "") + machine,
                own <= self.lateness_goal_ms * 1000)
        else:
            row("UI thread lateness", f"no answer: {late}", False)
        others = [p for p in self.problems if p[0] not in ("edit not taken", "lossy edit not taken", "not responding",
                                                          "pipe read-back", "view behind", "conflict", "catalogue")]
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
        lossy = ", ".join(f"unit {pos} {kind.split(',')[0]}" for pos, kind in self.lossy.items())
        lines = [f"### {self.name}: {self.args.units} units ({self.app_units} in Orvalink; lossy the whole run: "
                 f"{lossy or 'none'}), {duration / 60:.1f} min, build {self.build}, seed {self.args.seed}", "",
                 "| check | result | |", "|---|---|---|"]
        lines += [f"| {a} | {b} | {c} |" for a, b, c in rows]
        lines += ["", f"Edits handled: {self.edits} in {duration:.0f} s = {self.edits / duration:.2f} per second "
                  f"(each seen on the unit before the next); episodes: "
                  + ", ".join(f"{k} {v}" for k, v in sorted(self.episodes.items())),
                  "", "Settings changed, by kind: " + ", ".join(f"{k} {v}" for k, v in sorted(self.kinds.items())),
                  "", "| fault kind (Orvalink's units) | polls | failed | share failed |", "|---|---|---|---|"]
        for kind in FAULT_KINDS + LOSSY_KINDS + ["mute", "reserve"]:
            polls, failed = self.poll_tally[kind]
            share = f"{100.0 * failed / polls:.2f} %" if polls else "-"
            lines.append(f"| {kind} | {polls} | {failed} | {share} |")
        lines += ["", "| recovery path (Orvalink's unit trace) | times |", "|---|---|"]
        lines += [f"| {label} | {times} |" for label, times in self.recovery]
        return ok, "\n".join(lines)


def pipe_kind(rng):
    """What a pipe edit changes, most often the gain."""
    return rng.choices(["gain", "input", "harmonics", "switches", "phantom", "saver", "emulation", "reset"],
                       [5, 1, 1, 2, 1, 1, 1, 0.3])[0]


def written_between(history, word, since):
    """From the unit's own history (the simulator's `history`, oldest
    first, stamped with the monotonic clock like `since`): when the front
    panel's last change of `word` came after a read of Orvalink's that the
    unit took at `since` or later (Orvalink's edit was sent at `since`: a
    read before it cannot be what the write was built from) and before
    Orvalink's write of that word, with nothing but writes of the same push
    (or copies of them lost on the way) between the read and the write, the
    milliseconds from the read to the write; else None. Such a write was
    built from a read made before the change: no client can tell."""
    events = []
    for item in history.split()[1:]:
        what, _, micros = item.rpartition("@")
        events.append((what, int(micros)))
    panel = [i for i, (what, _) in enumerate(events) if what == f"panel{word}"]
    if not panel:
        return None
    i = panel[-1]

    def writes_word(what, prefix=""):
        m = re.fullmatch(prefix + r"W(\d+)\+(\d+)", what)
        return bool(m) and int(m.group(1)) <= word < int(m.group(1)) + int(m.group(2))

    # After the change: the push's other writes and copies lost on the
    # way, then the write of the word that reached the unit.
    after = [e for e in events[i + 1:] if not e[0].startswith("panel")]
    while after and re.fullmatch(r"(lost:)?W\d+\+\d+", after[0][0]) and not writes_word(after[0][0]):
        after.pop(0)
    if not after or not writes_word(after[0][0]):
        return None
    # Before it: the push's writes (and lost copies), then the read.
    for what, micros in reversed(events[:i]):
        if what.startswith("panel") or re.fullmatch(r"(lost:)?W\d+\+\d+", what):
            continue
        if what in ("P", "C", "F") and micros >= since * 1e6:
            return (after[0][1] - micros) / 1000
        return None
    return None


def loss_cause(trace, word, panel_at):
    """What the unit trace tells of an edit lost in a conflict on channel
    word `word`: Orvalink writing the word after the front panel changed it
    (at `panel_at`) and before any read brought that change in (its whole
    word, built without the panel's setting, replaced the panel's on the
    unit); or the unit's words not read since its connection (edits made to
    the image it was given meanwhile give way to the unit's words); or None."""
    if any(" poll read of the unit's words failed" in line for line in trace):
        return "the unit's words had not been read since its connection: Orvalink's edit gave way to them"
    for line in trace:
        at, text = float(line.split()[0]), line.split(": ", 1)[1]
        if at + 0.0015 < panel_at or f"[{word}]=" not in text:
            continue
        if text.startswith("push write"):
            return (f"Orvalink wrote the word {1000 * (at - panel_at):.0f} ms after the panel's change, before a "
                    "read of the unit brought the change in")
        if text.startswith(("poll changed words", "poll read after", "push read")):
            return None
    return None


def pipe_state(text):
    """The values `quadrelctl pipe state` prints, by parameter name."""
    out = {}
    for m in re.finditer(r"^\s+([a-z -]+):\s+(\d+)", text, re.M):
        out[m.group(1)] = int(m.group(2))
    return out


def parse_fields(reply):
    """'ok a=1 b=2' -> {'a': '1', 'b': '2'}; the reply itself under 'reply'."""
    fields = {"reply": reply}
    for part in reply.split()[1:]:
        if "=" in part:
            k, v = part.split("=", 1)
            fields[k] = v
    return fields


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("minutes", type=float)
    ap.add_argument("units", type=int)
    ap.add_argument("--builds", nargs="+", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=None,
                    help="the random choices' seed (default: a new one, printed)")
    args = ap.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1, 1_000_000)
    print(f"soak: seed {args.seed} (scripts/checks/soak.sh --seed {args.seed} makes the same choices)", flush=True)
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
            results[lane.name] = (False, f"### {lane.name}: the run broke off: {e} (seed {args.seed})")
            for p in ("app", "simproc", "xvfb"):
                proc = getattr(lane, p, None)
                if proc and proc.poll() is None:
                    proc.kill()

    threads = [threading.Thread(target=run, args=(lane,), name=f"lane {lane.name}") for lane in lanes]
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
    print("\nsoak: " + verdict + f" (seed {args.seed}; logs in {args.out})")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
