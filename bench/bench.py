#!/usr/bin/env python3
"""Times backup runs against cp, GNU parallel, xargs and rsync on fixtures made for the purpose.

Each fixture is a set of source folders of *.dwg files. Every contender copies
them into a fresh target, mirrored as the backup run mirrors them (target +
source path without its leading "/"). Contenders take turns within a round,
round after round, so that a drift of the machine touches them all alike, and
the first of a round is another each round, so that what the round before left
to the file system (the removal of many files just made) touches them alike. The
deletion of the previous target and a flush of the file system happen before
each measurement, outside the timed part.
"""

import argparse
import datetime
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

MIB = 1024 * 1024


@dataclass(frozen=True)
class Fixture:
    key: str
    title: str
    folders: int
    files_per_folder: int
    file_size: int
    # "first": a run into an empty target; "second": runs over a target that
    # holds a first run's copies; "sshfs" and "smb": a first run into a share
    # mounted over SSH or SMB; "cores": a first run kept to a few cores by
    # taskset.
    kind: str = "first"

    @property
    def files(self):
        return self.folders * self.files_per_folder

    @property
    def bytes(self):
        return self.files * self.file_size


FIXTURES = [
    Fixture("many-small", "many small", 20, 500, 64 * 1024),
    Fixture("many-tiny", "many tiny", 20, 5000, 4 * 1024),
    Fixture("few-large", "few large", 4, 10, 32 * MIB),
    Fixture("scale-10k", "scale 10,000", 10, 1000, 1024),
    Fixture("scale-100k", "scale 100,000", 10, 10000, 1024),
    Fixture("one-2g", "one 2 GiB", 1, 1, 2048 * MIB),
    Fixture("one-folder", "one folder", 1, 10000, 64 * 1024),
    Fixture("three-folders", "three folders", 3, 3000, 64 * 1024),
    Fixture("second-many-small", "second many small", 20, 500, 64 * 1024, "second"),
    Fixture("second-few-large", "second few large", 4, 10, 32 * MIB, "second"),
    Fixture("sshfs-many-small", "sshfs many small", 20, 500, 64 * 1024, "sshfs"),
    Fixture("smb-many-small", "smb many small", 20, 500, 64 * 1024, "smb"),
    Fixture("cores-many-small", "5 cores many small", 20, 500, 64 * 1024, "cores"),
]

# The run's settle interval (platform::kSettleInterval), and a little more.
SETTLE_SECONDS = 2.5

# Random data is written in pieces, so a large file needs no more memory than one.
WRITE_PIECE = 64 * MIB


@dataclass
class Measurement:
    seconds: float
    peak_rss_kib: int | None = None
    longest_gap_seconds: float | None = None  # window runs: the longest the window served no events
    workers: int | None = None  # engine runs: how many workers the run had


@dataclass
class Results:
    times: dict = field(default_factory=dict)  # contender -> [seconds per round]
    rss: dict = field(default_factory=dict)  # contender -> [KiB per round]
    gaps: dict = field(default_factory=dict)  # contender -> [seconds per round]

    def add(self, contender, measurement):
        self.times.setdefault(contender, []).append(measurement.seconds)
        if measurement.peak_rss_kib is not None:
            self.rss.setdefault(contender, []).append(measurement.peak_rss_kib)
        if measurement.longest_gap_seconds is not None:
            self.gaps.setdefault(contender, []).append(measurement.longest_gap_seconds)

    def longest_gap(self, contender):
        """The longest gap over all rounds: the window must answer in every one."""
        return max(self.gaps[contender]) if contender in self.gaps else None

    def median(self, contender):
        return statistics.median(self.times[contender]) if contender in self.times else None

    def paired_ratio(self, contender, reference):
        """The median over rounds of this round's time / that round's reference time."""
        if contender not in self.times or reference not in self.times:
            return None
        return statistics.median(a / b for a, b in zip(self.times[contender], self.times[reference]))


def in_turn(names, round_number):
    """The contenders of round `round_number`, each round begun one further on."""
    start = round_number % len(names) if names else 0
    return names[start:] + names[:start]


def fail(message):
    sys.exit(f"bench: {message}")


def source_folders(root, fixture):
    return [os.path.join(root, fixture.key, f"f{i:02d}") for i in range(fixture.folders)]


def make_fixture(root, fixture):
    for folder in source_folders(root, fixture):
        os.makedirs(folder)
        for n in range(fixture.files_per_folder):
            with open(os.path.join(folder, f"d{n:05d}.dwg"), "wb") as out:
                for start in range(0, fixture.file_size, WRITE_PIECE):
                    out.write(os.urandom(min(WRITE_PIECE, fixture.file_size - start)))


def mirror_of(target, source):
    return os.path.join(target, source.lstrip("/"))


def flush(path):
    subprocess.run(["sync", "-f", path], check=True)


def shell_copy(command, fixture_sources, target, whole_folders=False):
    """One shell that makes each mirrored folder and copies that folder's
    drawings into it with `command` (the shell lists them, as the run does),
    or, with `whole_folders`, runs `command` SOURCE/ DESTINATION/ (a tool
    that lists the folder itself)."""
    lines = ["set -e"]
    for source in fixture_sources:
        destination = mirror_of(target, source)
        lines.append(f"mkdir -p '{destination}'")
        what = f"'{source}/'" if whole_folders else f"'{source}'/*.dwg"
        lines.append(f"{command} {what} '{destination}/'")
    return "\n".join(lines)


# The copies of the tools that copy several files at once: one cp per
# folder, as many at once as the engine has workers at most. They cannot
# share one folder's files as the workers do: on one folder they run one cp.
AT_ONCE = 8


def parallel_copy(fixture_sources, target):
    """GNU parallel running one `cp` per mirrored folder, AT_ONCE at a time."""
    destinations = [mirror_of(target, source) for source in fixture_sources]
    return "\n".join(["set -e", "mkdir -p " + " ".join(f"'{d}'" for d in destinations),
                      f"parallel --will-cite -j{AT_ONCE} --link 'cp --preserve=timestamps {{1}}/*.dwg {{2}}/' ::: "
                      + " ".join(f"'{s}'" for s in fixture_sources) + " ::: "
                      + " ".join(f"'{d}'" for d in destinations)])


def xargs_copy(fixture_sources, target):
    """xargs running one `cp` per mirrored folder, AT_ONCE at a time."""
    destinations = [mirror_of(target, source) for source in fixture_sources]
    pairs = " ".join(f"'{s}' '{d}'" for s, d in zip(fixture_sources, destinations))
    return "\n".join(["set -e", "mkdir -p " + " ".join(f"'{d}'" for d in destinations),
                      f"printf '%s\\0' {pairs} | xargs -0 -n2 -P{AT_ONCE} "
                      "sh -c 'cp --preserve=timestamps \"$0\"/*.dwg \"$1\"/'"])


# The device's own write rate on the target's file system: the fixture's
# bytes written past the page cache in large blocks, then flushed. No run
# that makes the same data durable can be faster.
FLOOR_BLOCK = 16 * MIB


def write_floor(fixture, target):
    blocks = -(-fixture.bytes // FLOOR_BLOCK)
    return ["dd", "if=/dev/zero", f"of={os.path.join(target, 'floor')}", f"bs={FLOOR_BLOCK}", f"count={blocks}",
            "oflag=direct", "conv=fsync", "status=none"]


def timed(arguments, **options):
    start = time.monotonic()
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, **options)
    return Measurement(time.monotonic() - start)


def run_program(program, options, program_folder, target, sources, environment=None):
    """A bench program times itself and prints "seconds=… peak_rss_kib=… …"."""
    done = subprocess.run([program, *options, program_folder, target, *sources], cwd=program_folder,
                          env=environment, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{os.path.basename(program)} failed ({done.returncode}): {done.stderr.strip()} {done.stdout.strip()}")
    fields = dict(item.split("=", 1) for item in done.stdout.split())
    gap = fields.get("longest_gap_seconds")
    workers = fields.get("workers")
    return Measurement(float(fields["seconds"]), int(fields["peak_rss_kib"]), None if gap is None else float(gap),
                       None if workers is None else int(workers))


def run_unattended(program, program_folder, target, sources):
    """A copy of the unattended program keeps its selection files beside
    itself: they name the fixture, as a run started in the window left them.
    Timed from outside, process start-up and all, as a timer starts it."""
    copy = os.path.join(program_folder, os.path.basename(program))
    shutil.copy2(program, copy)
    with open(os.path.join(program_folder, "velmora1.dat"), "w", newline="") as out:
        out.write(target + "\r\n")
    with open(os.path.join(program_folder, "velmora.dat"), "w", newline="") as out:
        out.write("".join(source + "\r\n" for source in sources))
    return timed([copy, "--backup"], cwd=program_folder)


# The window run with its flush adds little to what the engine's run with its
# flush and the window run without it show, and on the large fixtures it
# would lengthen the benchmark by minutes: it is timed on many small only,
# and on the one large file, where the window must stay answering through a
# long flush.
WINDOW_FLUSH_FIXTURES = {"many-small", "one-2g"}

# The unattended run (`--backup`, as a timer starts it) is the engine's run
# with its process start, the selection files and the log: timed on one
# folder, where a user's flat folder of drawings is backed up each night.
UNATTENDED = "unattended + flush"
UNATTENDED_FIXTURES = {"one-folder"}

# A run's name with " + flush" ends with the run's own flush of the target's
# file system; without it, the run is the copying alone, as cp's is.
# "engine ×N" runs with N workers; "engine" with the default count.
WORKER_COUNTS = [1, 2, 4, 8, 12]
DEFAULT_WORKERS = min(12, len(os.sched_getaffinity(0)))
WORKER_NAMES = [f"engine ×{n}" for n in WORKER_COUNTS if n != DEFAULT_WORKERS]
LATE_WRITE_BACK = "engine + flush, late write back"
XARGS_SYNC = "xargs -P8 cp + sync -f"
ALL_NAMES = ["engine", *WORKER_NAMES, "engine + flush", LATE_WRITE_BACK, "window", "window + flush", UNATTENDED,
             "cp", "cp + sync -f",
             "parallel -j8 cp", "xargs -P8 cp", XARGS_SYNC, "rsync -t", "dd floor"]
TOOLS = ["cp", "parallel", "xargs", "rsync", "rclone", "dd", "sync", "taskset"]
SHARE_TOOLS = {"sshfs": ["sshd", "sshfs", "ssh-keygen", "fusermount"],
               "smb": ["smbd", "smbnetfs", "nsenter", "unshare", "ip"]}


def workers_matter(fixture):
    """Workers share the files of a folder: with one file their count changes
    nothing, and the early write back of that copy would start just before
    the flush."""
    return fixture.files > 1


def engine_name(workers):
    """The contender that runs with `workers` workers."""
    return "engine" if workers == DEFAULT_WORKERS else f"engine ×{workers}"


class Contenders:
    """Each contender copies one fixture into a fresh, empty target."""

    def __init__(self, build, with_window):
        build = os.path.abspath(build)
        self.engine_run = os.path.join(build, "bench", "engine_run")
        self.window_run = os.path.join(build, "bench", "window_run")
        self.unattended = os.path.join(build, "drawing-backup-unattended")
        self.has_window = with_window
        has_unattended = os.access(self.unattended, os.X_OK)
        self.names = [name for name in ALL_NAMES
                      if (with_window or not name.startswith("window")) and (has_unattended or name != UNATTENDED)]

    def names_for(self, fixture):
        def wanted(name):
            if name == "window + flush":
                return fixture.key in WINDOW_FLUSH_FIXTURES
            if name == UNATTENDED:
                return fixture.key in UNATTENDED_FIXTURES
            return name not in [*WORKER_NAMES, LATE_WRITE_BACK] or workers_matter(fixture)
        return [name for name in self.names if wanted(name)]

    def measure(self, name, fixture, sources, target, program_folder):
        program, _, flush_part = name.partition(" + ")
        options = ["--late-write-back"] if name == LATE_WRITE_BACK else [] if flush_part == "flush" else ["--no-flush"]
        if program.startswith("engine ×"):
            options += ["--workers", program.removeprefix("engine ×")]
            program = "engine"
        if program == "engine":
            return run_program(self.engine_run, options, program_folder, target, sources)
        if program == "window":
            environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            return run_program(self.window_run, options, program_folder, target, sources, environment)
        if name == UNATTENDED:
            return run_unattended(self.unattended, program_folder, target, sources)
        if name == "cp":
            return timed(["bash", "-c", shell_copy("cp --preserve=timestamps", sources, target)])
        if name == "cp + sync -f":
            script = shell_copy("cp --preserve=timestamps", sources, target) + f"\nsync -f '{target}'"
            return timed(["bash", "-c", script])
        if name == "rsync -t":
            return timed(["bash", "-c", shell_copy("rsync -t", sources, target)])
        if name == "parallel -j8 cp":
            return timed(["bash", "-c", parallel_copy(sources, target)])
        if name == "xargs -P8 cp":
            return timed(["bash", "-c", xargs_copy(sources, target)])
        if name == XARGS_SYNC:
            return timed(["bash", "-c", xargs_copy(sources, target) + f"\nsync -f '{target}'"])
        if name == "dd floor":
            return timed(write_floor(fixture, target))
        raise ValueError(name)


def check_copied(fixture, sources, target):
    for source in sources:
        copied = [e.name for e in os.scandir(mirror_of(target, source)) if e.name.endswith(".dwg")]
        if len(copied) != fixture.files_per_folder:
            fail(f"{mirror_of(target, source)} holds {len(copied)} drawings, not {fixture.files_per_folder}")


def fresh_run_folder(work, name):
    """A new folder for one run, with an empty target and program folder in it."""
    run_folder = os.path.join(work, name)
    target = os.path.join(run_folder, "target")
    program_folder = os.path.join(run_folder, "program")
    os.makedirs(target)
    os.makedirs(program_folder)
    return run_folder, target, program_folder


def bench_fixture(fixture, fixture_root, work, contenders, rounds, log):
    sources = source_folders(fixture_root, fixture)
    results = Results()
    previous = None
    serial = 0
    for round_number in range(rounds):
        for name in in_turn(contenders.names_for(fixture), round_number):
            if previous:
                shutil.rmtree(previous)
            serial += 1
            run_folder, target, program_folder = fresh_run_folder(work, f"run-{serial}")
            if os.stat(target).st_dev != os.stat(sources[0]).st_dev:
                fail(f"{target} and {sources[0]} are not on one file system")
            # Every contender starts with nothing of the previous one waiting
            # to be written.
            flush(work)
            measurement = contenders.measure(name, fixture, sources, target, program_folder)
            results.add(name, measurement)
            if round_number == 0 and name != "dd floor":
                check_copied(fixture, sources, target)
            previous = run_folder
            log(f"  {fixture.key} round {round_number + 1}/{rounds} {name}: {measurement.seconds:.3f} s")
    if previous:
        shutil.rmtree(previous)
    return results


# The second run: every contender first copies the fixture into a fresh
# target itself (untimed), as the evening before; then it runs again over
# what it left, timed, with nothing changed, or with CHANGED_SHARE of the
# backups older than their sources and of other bytes (of the same size), as
# where that share of the drawings was saved since. "engine before" is the
# program's engine as it was before backups that hold their sources were
# passed over (bench.sh's BENCH_BEFORE), where one is built.
SCENARIOS = ["unchanged", "1 % changed"]
CHANGED_SHARE = 100  # one backup in so many
SECOND_NAMES = ["engine", "engine --quick", "engine + flush", "engine --quick + flush", "engine before",
                "rsync -a", "rclone copy"]


def backups_of(fixture_sources, target):
    return sorted(e.path for source in fixture_sources for e in os.scandir(mirror_of(target, source))
                  if e.name.endswith(".dwg"))


def age_some(backups):
    """CHANGED_SHARE of the backups, spread over them, get other bytes and a
    time an hour before their sources'; returns how many."""
    aged = backups[::CHANGED_SHARE]
    for path in aged:
        size = os.path.getsize(path)
        with open(path, "r+b") as out:
            out.write(os.urandom(min(size, 4096)))
        before = os.stat(path).st_mtime_ns - 3600 * 10**9
        os.utime(path, ns=(before, before))
    return len(aged)


def written(snapshot):
    """How many of the backups in `snapshot` (path -> (inode, change time))
    were written or replaced since."""
    count = 0
    for path, was in snapshot.items():
        st = os.stat(path)
        if (st.st_ino, st.st_ctime_ns) != was:
            count += 1
    return count


class SecondRuns:
    """The contenders of the second run, each over the copies of its own first run."""

    def __init__(self, contenders, before):
        self.contenders = contenders
        self.before = None if before is None else os.path.join(os.path.abspath(before), "bench", "engine_run")
        self.names = [n for n in SECOND_NAMES if n != "engine before" or self.before]

    def run(self, name, sources, target, program_folder):
        if name.startswith("engine"):
            program, _, flush_part = name.partition(" + ")
            options = [] if flush_part == "flush" else ["--no-flush"]
            if "--quick" in program:
                options.append("--quick")
            binary = self.before if program == "engine before" else self.contenders.engine_run
            return run_program(binary, options, program_folder, target, sources)
        if name == "rsync -a":
            return timed(["bash", "-c", shell_copy("rsync -a", sources, target)])
        if name == "rclone copy":
            return timed(["bash", "-c", shell_copy("rclone copy -q", sources, target, whole_folders=True)])
        raise ValueError(name)


def bench_second(fixture, fixture_root, work, second, rounds, log):
    """Results for each scenario, and the backups each contender wrote in its last round."""
    sources = source_folders(fixture_root, fixture)
    results = {scenario: Results() for scenario in SCENARIOS}
    writes = {}
    serial = 0
    for round_number in range(rounds):
        for scenario in SCENARIOS:
            for name in in_turn(second.names, round_number):
                serial += 1
                run_folder, target, program_folder = fresh_run_folder(work, f"second-{serial}")
                second.run(name, sources, target, program_folder)
                check_copied(fixture, sources, target)
                backups = backups_of(sources, target)
                aged = age_some(backups) if scenario != "unchanged" else 0
                flush(work)
                snapshot = {path: (st.st_ino, st.st_ctime_ns) for path in backups for st in [os.stat(path)]}
                measurement = second.run(name, sources, target, program_folder)
                results[scenario].add(name, measurement)
                writes[(scenario, name)] = (written(snapshot), aged, len(backups))
                shutil.rmtree(run_folder)
                log(f"  {fixture.key} round {round_number + 1}/{rounds} {scenario} {name}: "
                    f"{measurement.seconds:.3f} s, {writes[(scenario, name)][0]} of {len(backups)} written")
    return results, writes


# The share is served by an SSH server of the benchmark's own on the loopback
# address, with keys made for it, and mounted with sshfs, as the drive tests
# mount theirs.
class SshShare:
    def __init__(self, work):
        self.place = os.path.join(work, "ssh")
        self.mount_point = os.path.join(self.place, "mount")
        self.served = os.path.join(self.place, "share")
        self.server_pid = os.path.join(self.place, "server.pid")

    def __enter__(self):
        keys = self.place
        share = self.served
        os.makedirs(share)
        os.makedirs(self.mount_point)
        for key in ("host", "user"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(keys, key)], check=True)
        shutil.copy(os.path.join(keys, "user.pub"), os.path.join(keys, "authorized"))
        os.makedirs("/run/sshd", exist_ok=True)
        for attempt in range(5):
            port = str(random.randint(20000, 60000))
            with open(os.path.join(keys, "config"), "w") as out:
                out.write(f"ListenAddress 127.0.0.1\nPort {port}\nHostKey {keys}/host\n"
                          f"AuthorizedKeysFile {keys}/authorized\nPidFile {self.server_pid}\n"
                          "PermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                          "StrictModes no\nUsePAM no\nSubsystem sftp internal-sftp\n")
            if subprocess.run(["/usr/sbin/sshd", "-f", os.path.join(keys, "config"), "-E",
                               os.path.join(keys, "server.log")]).returncode != 0:
                continue
            subprocess.run(["sshfs", "-p", port, "-o",
                            f"IdentityFile={keys}/user,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                            "BatchMode=yes", f"root@127.0.0.1:{share}", self.mount_point], check=True)
            return self
        fail("no SSH server could be started on the loopback address")

    def __exit__(self, *_):
        subprocess.run(["fusermount", "-u", self.mount_point])
        if os.path.exists(self.server_pid):
            with open(self.server_pid) as pid:
                os.kill(int(pid.read().strip()), 15)


def sbin_tool(name):
    return shutil.which(name) or os.path.join("/usr/sbin", name)


# An SMB server of the benchmark's own, smbd in a network of its own (its
# port 445 on 127.0.0.1 nobody else's), serving a folder to guests, mounted
# with smbnetfs, as the drive tests mount theirs.
class SmbShare:
    def __init__(self, work):
        self.place = os.path.join(work, "smb")
        self.mounted = os.path.join(self.place, "mount")
        self.mount_point = os.path.join(self.mounted, "127.0.0.1", "share")
        self.served = os.path.join(self.place, "share")
        self.network = os.path.join(self.place, "network")

    def __enter__(self):
        server = self.place
        for folder in ("share", "private", "lock", "state", "cache", "pid", "ncalrpc", "log", "home/.smb", "mount"):
            os.makedirs(os.path.join(server, folder))
        os.chmod(os.path.join(server, "share"), 0o777)
        with open(os.path.join(server, "smb.conf"), "w") as out:
            out.write("[global]\nserver role = standalone server\nmap to guest = Bad User\n"
                      "smb ports = 445\ninterfaces = 127.0.0.1\nbind interfaces only = yes\n"
                      "load printers = no\nprintcap name = /dev/null\ndisable spoolss = yes\n"
                      + "".join(f"{name} = {server}/{folder}\n" for name, folder in (
                          ("private dir", "private"), ("ncalrpc dir", "ncalrpc"), ("lock directory", "lock"),
                          ("state directory", "state"), ("cache directory", "cache"), ("pid directory", "pid")))
                      + f"log file = {server}/log/log.%m\n[share]\npath = {server}/share\n"
                      "guest ok = yes\nguest only = yes\nread only = no\nforce user = root\n")
        settings = os.path.join(server, "home", ".smb", "smbnetfs.conf")
        with open(settings, "w") as out:
            out.write('auth "guest" ""\nhost 127.0.0.1 visible=true\n')
        os.chmod(settings, 0o600)
        open(self.network, "w").close()
        in_network = f"--net={self.network}"
        subprocess.run(["unshare", in_network, "true"], check=True)
        subprocess.run(["nsenter", in_network, "ip", "link", "set", "lo", "up"], check=True)
        subprocess.run(["nsenter", in_network, sbin_tool("smbd"), "-s", os.path.join(server, "smb.conf"), "-D"],
                       check=True)
        subprocess.run(["env", f"HOME={server}/home", "nsenter", in_network, sbin_tool("smbnetfs"), self.mounted,
                        "-o", "smb_query_browsers=false"], check=True)
        # The server takes a moment to listen, and smbnetfs to reach it.
        probe = os.path.join(self.mount_point, ".answers")
        for _ in range(100):
            try:
                os.mkdir(probe)
                os.rmdir(probe)
                return self
            except OSError:
                time.sleep(0.1)
        self.__exit__()
        fail("the SMB server's share never showed: port 445 not to be had?")

    def __exit__(self, *_):
        for _ in range(50):
            if subprocess.run(["umount", self.mounted], stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        network = os.stat(self.network).st_ino
        for round_number in range(50):
            left = False
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    if os.stat(f"/proc/{pid}/ns/net").st_ino != network:
                        continue
                    os.kill(int(pid), 15 if round_number < 30 else 9)
                    left = True
                except OSError:
                    pass  # ended meanwhile
            if not left:
                break
            time.sleep(0.1)
        subprocess.run(["umount", self.network])


SHARES = {"sshfs": SshShare, "smb": SmbShare}
SHARE_NAMES = ["engine", "engine before", "xargs -P8 cp"]


def bench_share(fixture, fixture_root, work, contenders, second, rounds, log):
    """A first run into a fresh folder of the share for each contender, none flushed."""
    sources = source_folders(fixture_root, fixture)
    results = Results()
    names = [n for n in SHARE_NAMES if n != "engine before" or second.before]
    with SHARES[fixture.kind](work) as share:
        serial = 0
        for round_number in range(rounds):
            for name in in_turn(names, round_number):
                serial += 1
                target = os.path.join(share.mount_point, f"run-{serial}")
                program_folder = os.path.join(work, f"share-program-{serial}")
                os.makedirs(target)
                os.makedirs(program_folder)
                flush(work)
                if name == "xargs -P8 cp":
                    measurement = timed(["bash", "-c", xargs_copy(sources, target)])
                else:
                    binary = second.before if name == "engine before" else contenders.engine_run
                    measurement = run_program(binary, ["--no-flush"], program_folder, target, sources)
                results.add(name, measurement)
                if round_number == 0:
                    check_copied(fixture, sources, target)
                # Through the server's own folder: file by file over the share
                # would take longer than the copy.
                shutil.rmtree(os.path.join(share.served, os.path.basename(target)))
                shutil.rmtree(program_folder)
                log(f"  {fixture.key} round {round_number + 1}/{rounds} {name}: {measurement.seconds:.3f} s")
    return results


# The cores a run is kept to: five of those the process may use.
KEPT_CORES = 5
CORE_NAMES = ["engine", "engine ×12", "xargs -P8 cp"]


def bench_cores(fixture, fixture_root, work, contenders, rounds, log):
    """First runs, none flushed, each under taskset to KEPT_CORES cores; the
    engine with the workers it picks, and with 12 as it picked before."""
    sources = source_folders(fixture_root, fixture)
    cores = sorted(os.sched_getaffinity(0))[:KEPT_CORES]
    kept = ["taskset", "-c", ",".join(str(core) for core in cores)]
    results = Results()
    workers = None
    serial = 0
    for round_number in range(rounds):
        for name in in_turn(CORE_NAMES, round_number):
            serial += 1
            run_folder, target, program_folder = fresh_run_folder(work, f"cores-{serial}")
            flush(work)
            if name == "xargs -P8 cp":
                measurement = timed([*kept, "bash", "-c", xargs_copy(sources, target)])
            else:
                options = ["--no-flush"] + (["--workers", "12"] if name == "engine ×12" else [])
                measurement = run_program(kept[0], [*kept[1:], contenders.engine_run, *options], program_folder,
                                          target, sources)
                if name == "engine":
                    workers = measurement.workers
            results.add(name, measurement)
            shutil.rmtree(run_folder)
            log(f"  {fixture.key} round {round_number + 1}/{rounds} {name}: {measurement.seconds:.3f} s")
    return results, workers


def seconds(value):
    return "n/a" if value is None else f"{value:.3f}"


def ratio(value, places=2):
    return "n/a" if value is None else f"{value:.{places}f}"


def machine_line(work):
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    file_system = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", work], capture_output=True,
                                 text=True).stdout.strip() or "unknown"
    cpus = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    return f"{cpus} CPUs (nproc), {model}, {file_system} file system, Linux {platform.release()}"


def peak_mib(results, program):
    """The highest peak RSS of `program` over its runs with and without the flush."""
    peaks = [kib for name in (program, program + " + flush") for kib in results.rss.get(name, [])]
    return max(peaks) / 1024 if peaks else None


def mib(value):
    return "n/a" if value is None else f"{value:.1f} MiB"


def second_tables(second_results):
    """The second runs, one table of times and one of ratios per scenario."""
    out = []
    out.append("Second runs: each contender first copies the fixture into a fresh target (untimed, as the evening "
               "before), then runs again over what it left: with nothing changed, and with one backup in "
               f"{CHANGED_SHARE} (spread over them) of other bytes and an hour older than its source, as where that "
               "share of the drawings was saved since. `engine` compares the bytes of each backup of its source's "
               "size (the default), `engine --quick` trusts size and time; both without the run's closing flush "
               "unless `+ flush`. `engine before` is the engine as it was before backups that hold their sources "
               "were passed over, built from BENCH_BEFORE, interleaved with the others in every round. `rsync -a` "
               "runs once per folder, `rclone copy` once per folder with its defaults (size and time). "
               "`written` counts the backups whose inode or change time moved in the timed run, of those there.")
    out.append("")
    for scenario in SCENARIOS:
        header = ["fixture", *[f"{name}, {scenario}" for name in SECOND_NAMES],
                  f"engine written, {scenario}", f"engine --quick written, {scenario}"]
        out.append("| " + " | ".join(header) + " |")
        out.append("|" + "---|" * len(header))
        for fixture, (results, writes) in second_results:
            row = [fixture.title]
            row += [seconds(results[scenario].median(name)) + (" s" if name in results[scenario].times else "")
                    for name in SECOND_NAMES]
            for name in ("engine", "engine --quick"):
                count = writes.get((scenario, name))
                row.append("n/a" if count is None else f"{count[0]:,} of {count[2]:,}")
            out.append("| " + " | ".join(row) + " |")
        out.append("")
    pairs = [("engine --quick", "rsync -a"), ("engine", "rsync -a"), ("engine", "engine before"),
             ("engine + flush", "engine before"), ("rclone copy", "rsync -a")]
    header = ["fixture", *[f"{a} / {b}, {scenario}" for scenario in SCENARIOS for a, b in pairs]]
    out.append("| " + " | ".join(header) + " |")
    out.append("|" + "---|" * len(header))
    for fixture, (results, _) in second_results:
        out.append(f"| {fixture.title} | " + " | ".join(ratio(results[scenario].paired_ratio(a, b))
                                                          for scenario in SCENARIOS for a, b in pairs) + " |")
    out.append("")
    return out


def share_tables(share_results, cores_results):
    out = []
    out.append("A share over SSH (sshfs, an SSH server of the benchmark's own on the loopback address serving a "
               "folder of the same disk) and one over SMB (smbd of the benchmark's own in a network of its own, "
               "mounted with smbnetfs): each contender copies the fixture into a fresh folder of the share, "
               "none flushed. Kept to cores: each run under `taskset -c` to the first "
               f"{KEPT_CORES} cores the benchmark may use, none flushed; `engine` with the workers it picks, "
               "`engine ×12` with the 12 it took before from the machine's cores.")
    out.append("")
    header = ["fixture", *SHARE_NAMES, "engine / xargs -P8 cp", "engine before / xargs -P8 cp"]
    out.append("| " + " | ".join(header) + " |")
    out.append("|" + "---|" * len(header))
    for fixture, results in share_results:
        row = [fixture.title] + [seconds(results.median(n)) + (" s" if n in results.times else "") for n in SHARE_NAMES]
        row += [ratio(results.paired_ratio("engine", "xargs -P8 cp")),
                ratio(results.paired_ratio("engine before", "xargs -P8 cp"))]
        out.append("| " + " | ".join(row) + " |")
    out.append("")
    header = ["fixture", *CORE_NAMES, "engine workers", "engine / engine ×12", "engine / xargs -P8 cp"]
    out.append("| " + " | ".join(header) + " |")
    out.append("|" + "---|" * len(header))
    for fixture, results, workers in cores_results:
        row = [fixture.title] + [seconds(results.median(n)) + (" s" if n in results.times else "") for n in CORE_NAMES]
        row += ["n/a" if workers is None else str(workers), ratio(results.paired_ratio("engine", "engine ×12")),
                ratio(results.paired_ratio("engine", "xargs -P8 cp"))]
        out.append("| " + " | ".join(row) + " |")
    out.append("")
    return out


def later_run_lines(second_results, share_results, cores_results):
    lines = []
    for fixture, (results, writes) in second_results:
        unchanged = results["unchanged"]
        value = unchanged.paired_ratio("engine --quick", "rsync -a")
        lines.append(f"{fixture.title}, unchanged, engine --quick ≤ 1.00 × rsync -a: {ratio(value, TARGET_PLACES)} "
                     f"({verdict(value, 1.0)})")
        value = unchanged.paired_ratio("engine", "engine before")
        if value is not None:
            lines.append(f"{fixture.title}, unchanged, engine ≤ 0.50 × engine before: "
                         f"{ratio(value, TARGET_PLACES)} ({verdict(value, 0.5)})")
        for scenario in SCENARIOS:
            for name in ("engine", "engine --quick"):
                count = writes.get((scenario, name))
                if count is None:
                    continue
                done, aged, total = count
                lines.append(f"{fixture.title}, {scenario}, {name} writes only the changed backups: {done:,} of "
                             f"{total:,} written, {aged:,} changed ({'held' if done == aged else 'NOT held'})")
    for fixture, results in share_results:
        value = results.paired_ratio("engine", "xargs -P8 cp")
        lines.append(f"{fixture.title}, engine ≤ 0.80 × xargs -P8 cp: {ratio(value, TARGET_PLACES)} "
                     f"({verdict(value, 0.8)})")
    for fixture, results, workers in cores_results:
        lines.append(f"{fixture.title}, engine workers = the {KEPT_CORES} cores it may use: "
                     f"{'n/a' if workers is None else workers} ({'held' if workers == KEPT_CORES else 'NOT held'})")
    return lines


def report(all_results, contenders, starts, rounds, work, minutes, later=((), (), ())):
    """The figures as Markdown: times, ratios, worker counts, memory, the
    window's longest gaps, its start with many saved folders, and the targets."""
    has_window = contenders.has_window
    programs = ["engine", "window"] if has_window else ["engine"]
    out = []
    out.append(f"Measured {datetime.date.today().isoformat()} on {machine_line(work)}; "
               f"{rounds} rounds, contenders interleaved within each round, each round begun by the next, a fresh target for every run. "
               "Medians over the rounds; a ratio is the median of each round's pair. "
               f"The whole benchmark took {minutes:.0f} minutes.")
    out.append("")
    out.append("`engine` is the engine's run alone (`engine_run`, timed inside the process from the call to "
               f"the counts) with its default number of workers, {DEFAULT_WORKERS} here; `engine ×N` the same "
               "with N workers. `window` is a run through the main window (`window_run`, Start Backup clicked "
               "under `QT_QPA_PLATFORM=offscreen`, timed from the click to the counts in the summary). Both "
               "are timed without the run's closing flush of the target's file system and without the early "
               "write back of each copy that begins the flush's work sooner (`--no-flush`: the copying alone), set "
               "against cp and rsync, which do not flush either, and with it (`+ flush`, as the program always "
               "runs), set against cp (and `xargs -P8 cp`) followed by `sync -f` on the target and against `dd floor`, the "
               "fixture's amount of data written by `dd oflag=direct conv=fsync` in 16 MiB blocks on the "
               "target's file system: what the device itself can write. `engine + flush, late write back` is the "
               "run with its flush but with no copy's write back started early, to show what the early one "
               "gains. `unattended + flush` is `--backup`, as a timer starts it (a copy of "
               "`drawing-backup-unattended` with the selection files beside it naming the fixture), timed "
               "from outside, its process start-up included, on one folder only. The window run with its flush is "
               "timed on many small and one 2 GiB only; the worker counts and the late write back on every "
               "fixture of more than one file, since the engine's workers share the files of a folder, each "
               "taking a part of them while it is free. "
               "`parallel -j8 cp` (GNU parallel) and `xargs -P8 cp` run one `cp --preserve=timestamps` per "
               "folder, up to 8 at once; they cannot share one folder's files as the workers do, so on one "
               "folder they run a single cp. "
               "Peak RSS is the highest over all runs of the program's own high-water mark (`VmHWM`; "
               "`ru_maxrss` would add the size of the process that started it). The tools are timed around "
               "one shell that makes the mirrored folders and copies the drawings into them, so their figures "
               "include a few milliseconds of process start-up.")
    out.append("")
    header = ["fixture", "files", *contenders.names] + [f"{p} peak RSS" for p in programs]
    out.append("| " + " | ".join(header) + " |")
    out.append("|" + "---|" * len(header))
    for fixture, results in all_results:
        row = [fixture.title, f"{fixture.files:,} × {fixture.file_size // 1024:,} KiB"]
        row += [seconds(results.median(name)) + (" s" if name in results.times else "") for name in contenders.names]
        row += [mib(peak_mib(results, program)) for program in programs]
        out.append("| " + " | ".join(row) + " |")
    out.append("")
    pairs = [(p, "cp") for p in programs] + [("engine", "parallel -j8 cp"), ("engine", "xargs -P8 cp")]
    pairs += [(p + " + flush", "cp + sync -f") for p in programs]
    if UNATTENDED in contenders.names:
        pairs.append((UNATTENDED, "cp + sync -f"))
    pairs.append(("engine + flush", XARGS_SYNC))
    pairs.append(("engine + flush", "dd floor"))
    pairs += [("engine + flush", LATE_WRITE_BACK)]
    pairs += [(p, "rsync -t") for p in programs] + [("parallel -j8 cp", "cp"), ("xargs -P8 cp", "cp")]
    out.append("| fixture | " + " | ".join(f"{a} / {b}" for a, b in pairs) + " |")
    out.append("|---|" + "---|" * len(pairs))
    for fixture, results in all_results:
        out.append(f"| {fixture.title} | " + " | ".join(ratio(results.paired_ratio(a, b)) for a, b in pairs) + " |")
    out.append("")
    counts = [str(n) for n in WORKER_COUNTS]
    out.append(f"The engine with {', '.join(counts[:-1])} and {counts[-1]} workers, against cp (no flush):")
    out.append("")
    out.append("| fixture | " + " | ".join(f"{n} worker{'s' if n > 1 else ''} / cp" for n in WORKER_COUNTS) + " |")
    out.append("|---|" + "---|" * len(WORKER_COUNTS))
    for fixture, results in all_results:
        if workers_matter(fixture):
            out.append(f"| {fixture.title} | " + " | ".join(ratio(results.paired_ratio(engine_name(n), "cp"))
                                                              for n in WORKER_COUNTS) + " |")
    out.append("")
    second_results, share_results, cores_results = later
    out += second_tables(second_results)
    out += share_tables(share_results, cores_results)
    if has_window:
        out.append("The longest time the window's thread went without serving its events during a window run, "
                   "from the click to the summary (a precise timer every 5 ms; the highest over the rounds):")
        out.append("")
        out.append("| fixture | window | window + flush |")
        out.append("|---|---|---|")
        for fixture, results in all_results:
            out.append(f"| {fixture.title} | " + " | ".join(milliseconds(results.longest_gap(name))
                                                              for name in WINDOW_RUNS) + " |")
        out.append("")
        out.append(f"The start with {START_FOLDERS:,} saved folders (`window_start`, from the main window's "
                   "creation until it is shown; the median of "
                   f"{START_ROUNDS}): {seconds(starts.get('sorted'))} s in the order a run saves them, "
                   f"{seconds(starts.get('shuffled'))} s in random order.")
        out.append("")
    out.append("Targets:")
    out.append("")
    lines = target_lines(all_results, programs, starts) + later_run_lines(*later)
    out += [f"- {line}" for line in sorted(lines, key=lambda line: fixture_rank(target_fixtures(line)))]
    return "\n".join(out)


WINDOW_RUNS = ["window", "window + flush"]

# The window must answer the window system at least this often.
GAP_LIMIT_SECONDS = 0.100


def milliseconds(value):
    return "n/a" if value is None else f"{value * 1000:.1f} ms"


def verdict(value, limit, strict=False):
    if value is None:
        return "not measured"
    return "held" if (value < limit if strict else value <= limit) else "NOT held"


# A target's figure has one more place than the tables, so that one just over
# its limit does not read as the limit itself.
TARGET_PLACES = 3


def ratio_line(what, value, limit, unit):
    return f"{what} ≤ {limit:.2f} × {unit}: {ratio(value, TARGET_PLACES)} ({verdict(value, limit)})"


# The fixtures whose engine times make the scale target; its line is about both.
SCALE_PAIR = ("scale-10k", "scale-100k")
SCALE_LABEL = "scale"


def label_fixtures(label):
    """The keys of the fixtures that a table row's or a target line's label
    (its first cell, or its text before the first ", ") is about."""
    if label == SCALE_LABEL:
        return set(SCALE_PAIR)
    return {fixture.key for fixture in FIXTURES if fixture.title == label}


def target_fixtures(line):
    return label_fixtures(line.removeprefix("- ").split(", ", 1)[0])


def fixture_rank(keys):
    """Where lines about these fixtures stand: by the last of them in
    FIXTURES, those about the whole run after all."""
    order = [fixture.key for fixture in FIXTURES]
    return max((order.index(key) for key in keys), default=len(order))


def target_lines(all_results, programs, starts):
    """The targets, those of one fixture together in the order of FIXTURES,
    so that a run of some fixtures can replace their lines alone."""
    lines = []
    by_key = {fixture.key: (fixture, results) for fixture, results in all_results}

    def against(key, contender, reference, limit, unit):
        if key in by_key:
            fixture, results = by_key[key]
            lines.append(ratio_line(f"{fixture.title}, {contender}", results.paired_ratio(contender, reference),
                                    limit, unit))

    def ahead(key, reference, short):
        if key in by_key:
            fixture, results = by_key[key]
            value = results.paired_ratio("engine", reference)
            lines.append(f"{fixture.title}, engine ahead of {reference}: {ratio(value, TARGET_PLACES)} × "
                         f"{short} ({verdict(value, 1.0, strict=True)})")

    limits = {"many-small": (0.25, 0.60), "many-tiny": (0.25, 0.60), "few-large": (0.35, 0.85),
              "one-folder": (0.25, 0.60)}
    for key, (alone, flushed) in limits.items():
        against(key, "engine", "cp", alone, "cp")
    for key in limits:
        ahead(key, "parallel -j8 cp", "parallel")
    for key in ("many-small", "many-tiny", "one-folder"):
        ahead(key, "xargs -P8 cp", "xargs")
    for key, (alone, flushed) in limits.items():
        against(key, "engine + flush", "cp + sync -f", flushed, "(cp + sync -f)")
    against("many-tiny", "engine + flush", XARGS_SYNC, 0.80, f"({XARGS_SYNC})")
    against("few-large", "engine + flush", "dd floor", 1.3, "dd floor")
    if "window" in programs:
        against("many-small", "window + flush", "cp + sync -f", 0.70, "(cp + sync -f)")
        against("one-folder", "window", "engine", 1.2, "engine")
    against("one-folder", UNATTENDED, "cp + sync -f", 0.60, "(cp + sync -f)")
    if len(os.sched_getaffinity(0)) < 8:
        for key in ("many-small", "many-tiny", "few-large"):
            against(key, "engine ×2", "cp", 0.6, "cp")
            against(key, "engine ×4", "cp", 0.35, "cp")
    for fixture, _ in all_results:
        ahead(fixture.key, "rsync -t", "rsync")
    if all(key in by_key for key in SCALE_PAIR):
        small, big = (by_key[key][1] for key in SCALE_PAIR)
        value = big.median("engine") / small.median("engine")
        lines.append(f"{SCALE_LABEL}, engine time for 100,000 files ≤ 11 × for 10,000: "
                     f"{ratio(value, TARGET_PLACES)} × ({verdict(value, 11.0)}); with the flush: "
                     f"{ratio(big.median('engine + flush') / small.median('engine + flush'))} ×; cp: "
                     f"{ratio(big.median('cp') / small.median('cp'))} ×")
    for fixture, results in all_results:
        peak = max((kib for name, peaks in results.rss.items() if name.startswith("engine") for kib in peaks),
                   default=None)
        peak = None if peak is None else peak / 1024
        lines.append(f"{fixture.title}, engine peak RSS over every run < 32 MiB: {mib(peak)} "
                     f"({verdict(peak, 32.0, strict=True)})")
    if "window" in programs:
        for fixture, results in all_results:
            for name in WINDOW_RUNS:
                gap = results.longest_gap(name)
                if gap is not None:
                    lines.append(f"{fixture.title}, {name} longest gap without serving events ≤ 100 ms: "
                                 f"{milliseconds(gap)} ({verdict(gap, GAP_LIMIT_SECONDS)})")
        slowest = max(starts.values()) if starts else None
        lines.append(f"start with {START_FOLDERS:,} saved folders < 2 s: {seconds(slowest)} s at the slower order "
                     f"({verdict(slowest, 2.0, strict=True)})")
    return sorted(lines, key=lambda line: fixture_rank(target_fixtures(line)))


START_FOLDERS = 100_000
START_ROUNDS = 3


def measure_starts(build, log):
    """The median time of window_start over START_ROUNDS runs, for each order of the saved folders."""
    program = os.path.join(os.path.abspath(build), "bench", "window_start")
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    starts = {}
    for order in ("sorted", "shuffled"):
        times = []
        for _ in range(START_ROUNDS):
            done = subprocess.run([program, str(START_FOLDERS), order], env=environment, capture_output=True,
                                  text=True)
            if done.returncode != 0:
                fail(f"window_start failed ({done.returncode}): {done.stderr.strip()}")
            times.append(float(dict(item.split("=", 1) for item in done.stdout.split())["seconds"]))
        starts[order] = statistics.median(times)
        log(f"  start with {START_FOLDERS:,} {order} folders: {starts[order]:.3f} s")
    return starts


NOTES_HEADING = "### Where the time goes"


def blocks_of(text):
    """The text's paragraphs, tables and lists: its runs of lines between empty ones."""
    blocks = [[]]
    for line in text.split("\n"):
        if line:
            blocks[-1].append(line)
        elif blocks[-1]:
            blocks.append([])
    return [block for block in blocks if block]


def merged_rows(old, new, measured, fixtures_of, identity):
    """The rows of `old`, less those about a fixture in `measured` and those a
    row of `new` replaces, with the rows of `new` among them in the order of
    FIXTURES."""
    replaced = {identity(row) for row in new}
    rows = [row for row in old if not fixtures_of(row) & measured and identity(row) not in replaced]
    for row in new:
        rank = fixture_rank(fixtures_of(row))
        at = next((i for i, kept in enumerate(rows) if fixture_rank(fixtures_of(kept)) > rank), len(rows))
        rows.insert(at, row)
    return rows


def row_label(row):
    return row.split("|")[1].strip()


MEASURED = "Measured "
ROWS_OF = "Rows of "
ROWS_MEASURED = " measured "


def merged_date_lines(old_blocks, new_line, measured):
    """The earlier lines of when and where the figures were measured, each
    still naming the rows it holds the date of, and the line of this run,
    which names the fixtures it measured. A "Measured" line holds the date
    of every row that no "Rows of" line names."""
    titles = [fixture.title for fixture in FIXTURES if fixture.key in measured]
    named = set(titles)
    lines = []
    for block in old_blocks:
        line = block[0]
        if line.startswith(ROWS_OF) and ROWS_MEASURED in line:
            dated, rest = line.removeprefix(ROWS_OF).split(ROWS_MEASURED, 1)
            left = [title for title in dated.split(", ") if title not in named]
            named.update(left)
            if left:
                lines.append(f"{ROWS_OF}{', '.join(left)}{ROWS_MEASURED}{rest}")
    rows = {row_label(row) for block in old_blocks if block[0].startswith("|") for row in block[2:]}
    lines = [block[0] for block in old_blocks if block[0].startswith(MEASURED) and rows - named] + lines
    return lines + [ROWS_OF + ", ".join(titles) + ROWS_MEASURED + new_line.removeprefix(MEASURED)]


def merged_section(old, new, measured):
    """The Benchmark section `new`, made of the fixtures `measured` alone, laid
    over the `old` one: in each table with the same header as before, and in
    the targets, the lines of the measured fixtures replace theirs or join in
    the order of FIXTURES; the others stay with their earlier date. A table
    with a new header is written as measured."""
    old_blocks = blocks_of(old)
    tables = {block[0]: block for block in old_blocks if block[0].startswith("|")}
    targets = next((block for block in old_blocks if block[0].startswith("- ")), [])
    out = []
    for block in blocks_of(new):
        if block[0].startswith(MEASURED):
            out += [[line] for line in merged_date_lines(old_blocks, block[0], measured)]
            continue
        if block[0] in tables:
            block = block[:2] + merged_rows(tables[block[0]][2:], block[2:], measured,
                                            lambda row: label_fixtures(row_label(row)), row_label)
        elif block[0].startswith("- "):
            block = merged_rows(targets, block, measured, target_fixtures, lambda line: line.split(": ", 1)[0])
        out.append(block)
    return "\n\n".join("\n".join(block) for block in out)


def write_readme_section(readme, section, measured=None):
    """Replaces the "## Benchmark" section of the README (or appends it),
    leaving the rest of the file as it was. With `measured`, the keys of the
    only fixtures in `section`, the section is laid over the one there (see
    merged_section)."""
    with open(readme) as f:
        lines = f.read().split("\n")
    heading = "## Benchmark"

    def written(body):
        return [heading, "", "Run with `scripts/bench.sh` (options: `--rounds N`, `--dir FOLDER`, "
                "`--only FIXTURE...`).", "", body, ""]
    if heading in lines:
        start = lines.index(heading)
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
        # The notes on where the time goes are written by hand: they stay.
        notes = next((i for i in range(start + 1, end) if lines[i] == NOTES_HEADING), end)
        if measured:
            section = merged_section("\n".join(lines[start:notes]), section, set(measured))
        lines[start:end] = written(section) + lines[notes:end]
    else:
        while lines and lines[-1] == "":
            lines.pop()
        lines += [""] + written(section)
    text = "\n".join(lines).rstrip("\n") + "\n"
    with open(readme, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build folder holding bench/engine_run")
    parser.add_argument("--dir", default="/var/tmp", help="folder for fixtures and targets (default /var/tmp)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per fixture (default 5)")
    parser.add_argument("--only", nargs="+", choices=[f.key for f in FIXTURES],
                        help="benchmark only these fixtures; with --readme, their rows replace or join those there")
    parser.add_argument("--readme", help="write the figures into this README's Benchmark section")
    parser.add_argument("--before", help="build folder holding bench/engine_run of an earlier version, "
                        "timed beside this one in the second runs and on the share")
    options = parser.parse_args()

    fixtures = [f for f in FIXTURES if not options.only or f.key in options.only]
    contenders = Contenders(options.build, os.access(os.path.join(options.build, "bench", "window_run"), os.X_OK))
    if not os.access(contenders.engine_run, os.X_OK):
        fail(f"{contenders.engine_run} is missing: build first")
    tools = TOOLS + [tool for f in fixtures for tool in SHARE_TOOLS.get(f.kind, [])]
    missing = [tool for tool in tools if shutil.which(tool) is None and not os.access(f"/usr/sbin/{tool}", os.X_OK)]
    if missing:
        fail(f"missing {', '.join(missing)}: scripts/bench.sh installs them")
    need = sum(f.bytes for f in fixtures) + 2 * max(f.bytes for f in fixtures) + 512 * MIB
    os.makedirs(options.dir, exist_ok=True)
    free = shutil.disk_usage(options.dir).free
    if free < need:
        fail(f"{options.dir} has {free / 2**30:.1f} GiB free; the fixtures and targets need {need / 2**30:.1f} GiB")

    def log(message):
        print(message, file=sys.stderr, flush=True)

    began = time.monotonic()
    work = tempfile.mkdtemp(prefix="backup-bench-", dir=os.path.abspath(options.dir))
    try:
        fixture_root = os.path.join(work, "fixtures")
        os.makedirs(fixture_root)
        for fixture in fixtures:
            log(f"making {fixture.key}: {fixture.files:,} files of {fixture.file_size:,} bytes")
            make_fixture(fixture_root, fixture)
        flush(work)
        # A run waits for a source written within its settle interval, as for
        # a drawing still being saved; a user's drawings are at rest.
        time.sleep(SETTLE_SECONDS)
        all_results = []
        second = SecondRuns(contenders, options.before)
        later = ([], [], [])
        for fixture in fixtures:
            if fixture.kind == "second":
                later[0].append((fixture, bench_second(fixture, fixture_root, work, second, options.rounds, log)))
            elif fixture.kind in SHARES:
                later[1].append((fixture, bench_share(fixture, fixture_root, work, contenders, second,
                                                      options.rounds, log)))
            elif fixture.kind == "cores":
                later[2].append((fixture, *bench_cores(fixture, fixture_root, work, contenders, options.rounds, log)))
            else:
                all_results.append((fixture, bench_fixture(fixture, fixture_root, work, contenders, options.rounds,
                                                           log)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    starts = measure_starts(options.build, log) if contenders.has_window else {}

    section = report(all_results, contenders, starts, options.rounds, options.dir,
                     (time.monotonic() - began) / 60, later)
    print(section)
    if options.readme:
        write_readme_section(options.readme, section, options.only and [f.key for f in fixtures])


if __name__ == "__main__":
    main()
