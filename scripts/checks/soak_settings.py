"""The unit's settings as the soak follows them (scripts/checks/soak.py): which
parameter words and bits each setting is, the edit rules every road obeys
(the same as units/edits.h), and the changes a road can make to a channel.

Words 1-41 are followed: what a settings file keeps of a unit, less the
scope word. Each is cut into settings - a channel word into its gain codes,
input (with its digital source), harmonics, switches and +48 V; the unit
word 9 into its clock, sample rate and the rest; a model slot, a channel
name or the unit text is one setting of several words - and every check
compares setting by setting, so a failure names what was lost.
"""

from typing import NamedTuple

TRACKED = range(1, 42)
MIC, LINE, DIGI = 0, 1, 2
MIC_MAX, LINE_MAX = 66, 42          # gain codes: mic 14..80 dB, line/digital -10..+32 dB
SOURCES = 18                        # digital sources 0-17
BIT = {"saver": 27, "hiz": 28, "highpass": 29, "phase": 30, "phantom": 31}
SWITCHES = ("hiz", "highpass", "phase")   # the pipe's switches parameter, bits 1, 2, 4
CHANNEL_FIELDS = [("mic gain", 0, 7), ("line gain", 7, 6), ("input", 13, 7), ("harmonics", 20, 4),
                  ("carried bits", 24, 3), ("session saver", 27, 1), ("Hi-Z", 28, 1),
                  ("high-pass", 29, 1), ("phase", 30, 1), ("+48 V", 31, 1)]
UNIT_FIELDS = [("clock", 0, 4), ("sample rate", 4, 3), ("rest of word 9", 7, 25)]
# The setting a change kind writes, by the field's name above.
KIND_FIELD = {"gain": None, "input": "input", "harmonics": "harmonics", "saver": "session saver",
              "hiz": "Hi-Z", "highpass": "high-pass", "phase": "phase", "phantom": "+48 V"}
CLOCKS = ["word", "adat", "aes", "ethernet", "word75"]   # external sources 0-4; or internal
NAMES = ["VOX", "KICK", "SNARE", "OH L", "OH R", "BASS DI", "GTR", "KEYS", "ROOM", "TALKBACK"]


class Setting(NamedTuple):
    name: str
    words: tuple
    first: int = 0
    count: int = 32

    def value(self, words):
        return tuple(field(words[w], self.first, self.count) for w in self.words)

    def put(self, words, value):
        for w, v in zip(self.words, value):
            words[w] = with_field(words[w], self.first, self.count, v)


def _settings():
    out = [Setting("unit word 1", (1,)), Setting("unit text", (2, 3, 4))]
    for c in range(4):
        out += [Setting(f"channel {c + 1} {n}", (5 + c,), f, k) for n, f, k in CHANNEL_FIELDS]
    out += [Setting(n, (9,), f, k) for n, f, k in UNIT_FIELDS]
    for c in range(4):
        out.append(Setting(f"channel {c + 1} model", tuple(range(10 + 4 * c, 14 + 4 * c))))
        out.append(Setting(f"channel {c + 1} name", tuple(range(26 + 4 * c, 29 + 4 * c))))
        out.append(Setting(f"channel {c + 1} name's own word", (29 + 4 * c,)))
    return out


SETTINGS = _settings()


def channel_setting(c, name):
    return next(s for s in SETTINGS if s.name == f"channel {c + 1} {name}")


def gain_setting(c, word):
    return channel_setting(c, "mic gain" if inp(word) == MIC else "line gain")


def kind_setting(c, kind, word):
    """The setting a change of `kind` writes on channel c (word: the channel word before)."""
    return gain_setting(c, word) if kind == "gain" else channel_setting(c, KIND_FIELD[kind])


def differences(want, have, allowed=None):
    """The settings in which `have` differs from `want` (and from every value
    `allowed` lets a setting hold instead): [(setting, wanted, held)]."""
    out = []
    for s in SETTINGS:
        v = s.value(have)
        if v != s.value(want) and v not in (allowed or {}).get(s.name, ()):
            out.append((s, s.value(want), v))
    return out


def describe(diffs, limit=3):
    def text(value):
        return "/".join(f"{x:#x}" for x in value)
    return "; ".join(f"{s.name}: wanted {text(w)}, holds {text(h)}" for s, w, h in diffs[:limit])


# ---- channel words and the edit rules ----

def field(w, first, count):
    return (w >> first) & ((1 << count) - 1)


def with_field(w, first, count, v):
    mask = ((1 << count) - 1) << first
    return (w & ~mask & 0xFFFFFFFF) | ((v << first) & mask)


def inp(w):
    return field(w, 13, 2)


def source(w):
    return field(w, 15, 5)


def harmonics(w):
    return field(w, 20, 4)


def flag(w, kind):
    return (w >> BIT[kind]) & 1


def with_flag(w, kind, on):
    return with_field(w, BIT[kind], 1, 1 if on else 0)


def active_code(w):
    return field(w, 0, 7) if inp(w) == MIC else field(w, 7, 6)


def code_max(w):
    return MIC_MAX if inp(w) == MIC else LINE_MAX


def with_active_code(w, code):
    return with_field(w, 0, 7, code) if inp(w) == MIC else with_field(w, 7, 6, code)


def with_input(w, i, digital_source=None):
    w = with_field(w, 13, 2, i)
    return with_field(w, 15, 5, digital_source) if i == DIGI else w


def gain_db(w, code):
    return code + 14 if inp(w) == MIC else code - 10


def allowed(kind, w):
    """Whether the edit rules let `kind` change on a channel word: no
    harmonics on Line, no high-pass filter change on Digi."""
    if kind == "harmonics":
        return inp(w) != LINE
    if kind == "highpass":
        return inp(w) != DIGI
    return True


def channel_change(rng, w, kinds, keep_source=False, avoid=None):
    """One change the edit rules allow to channel word `w`, of a kind from
    `kinds`: (kind, value, new word), or None when none is allowed. A
    switch's value is its new state, an input's (input, source), a gain's
    the active field's code. `keep_source`: a digital input keeps the source
    the word has (the pipe's input parameter). `avoid`: a value per kind not
    to choose (another road's, for a conflict on the same setting)."""
    options = [k for k in kinds if allowed(k, w)]
    if not options:
        return None
    kind = rng.choice(options)
    avoid = (avoid or {}).get(kind)
    if kind == "gain":
        code = rng.choice([x for x in range(code_max(w) + 1) if x not in (active_code(w), avoid)])
        return kind, code, with_active_code(w, code)
    if kind == "input":
        i = rng.choice([x for x in (MIC, LINE, DIGI) if x not in (inp(w), avoid)])
        s = None
        if i == DIGI:
            s = (source(w) if source(w) < SOURCES else 0) if keep_source else rng.randrange(SOURCES)
        return kind, (i, s), with_input(w, i, s)
    if kind == "harmonics":
        n = rng.choice([x for x in range(16) if x not in (harmonics(w), avoid)])
        return kind, n, with_field(w, 20, 4, n)
    on = not flag(w, kind)
    return kind, on, with_flag(w, kind, on)


def reset_channel(words, c):
    """What a channel reset does: gains, harmonics, session saver, Hi-Z,
    high-pass, phase and +48 V cleared, the model slot FLAT; input and
    source stay."""
    w = words[5 + c]
    for first, count in ((0, 7), (7, 6), (20, 4), (27, 5)):
        w = with_field(w, first, count, 0)
    words[5 + c] = w
    for i in range(4):
        words[10 + 4 * c + i] = 0


def pack_text(text, pad):
    raw = text.encode()[:12].ljust(12, pad)
    return [int.from_bytes(raw[i:i + 4], "little") for i in (0, 4, 8)]


def model_words(model):
    """The four words of a model slot: the catalogue entry's name padded
    with blanks and its id, or FLAT (None): four zeros."""
    if model is None:
        return [0, 0, 0, 0]
    return pack_text(model[1], b" ") + [model[0]]


def name_words(text):
    return pack_text(text, b"\0")


def clock_word(w9, clock):
    """Word 9 with the clock chosen: 'internal' clears the external bit and
    keeps the source; a source sets the bit and the source."""
    if clock == "internal":
        return with_field(w9, 3, 1, 0)
    return with_field(with_field(w9, 3, 1, 1), 0, 3, CLOCKS.index(clock))


def ctl_source_name(s):
    if s < 8:
        return f"ether{s + 1}"
    if s < 16:
        return f"adat{s - 7}"
    return "aes-left" if s == 16 else "aes-right"


# ---- the pipe's wire values ----

def pipe_gain_wire(w):
    return active_code(w) + (38 if inp(w) == MIC else 54)


def pipe_switch_bits(w):
    return flag(w, "hiz") | flag(w, "highpass") << 1 | flag(w, "phase") << 2


def pipe_state_of(w):
    """What `quadrelctl pipe state` shows of a channel word, by parameter name."""
    return {"gain": pipe_gain_wire(w), "input": inp(w), "harmonics": harmonics(w),
            "switches": pipe_switch_bits(w), "phantom power": 65 if flag(w, "phantom") else 64,
            "session saver": 2 if flag(w, "saver") else 1}
