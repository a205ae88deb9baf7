#!/usr/bin/env python3
"""stop_latency.py OVIX_PLAY [BASELINE_OVIX_PLAY] [RUNS]: how soon ovix-play ends after Ctrl-C.

SIGINT goes to a running ovix-play and the time to its exit is taken (median and worst of RUNS,
default 15): live play of the demo tune on the null device (-q, and with the status line on a
pseudo-terminal), and a capture (--wav into a private temporary folder) of a long playlist
slowed down with --speed 0.1 so that it is still running. With a baseline player, both run in
turn. The time includes the engine's own wind-down (the output's last packet on the null
device) and the rename of the output."""
import os
import pty
import signal
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.abspath(__file__)) + "/../.."
demo = os.path.join(root, "assets", "demo.psg")


def latency(player, args, on_tty):
    env = dict(os.environ, OVIX_AUDIO_DEVICE="null")
    master = None
    if on_tty:
        master, slave = pty.openpty()
        proc = subprocess.Popen([player] + args, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=slave, env=env)
        os.close(slave)
    else:
        proc = subprocess.Popen([player] + args, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    time.sleep(0.7 + 0.1 * (time.monotonic_ns() % 7) / 7)  # not in step with a poll
    t0 = time.monotonic()
    proc.send_signal(signal.SIGINT)
    if master is not None:
        while proc.poll() is None:  # keep the terminal drained
            try:
                os.read(master, 65536)
            except OSError:
                break
    proc.wait()
    t1 = time.monotonic()
    if master is not None:
        os.close(master)
    if proc.returncode != 130:
        sys.exit(f"{player} {args}: exit status {proc.returncode}")
    return (t1 - t0) * 1000


def main():
    players = [os.path.realpath(sys.argv[1])]
    if len(sys.argv) > 2:
        players.append(os.path.realpath(sys.argv[2]))
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    with tempfile.TemporaryDirectory() as work:
        playlist = os.path.join(work, "long.pl")
        with open(playlist, "w") as f:
            f.write((demo + "\n") * 50)
        cases = [
            ("live, -q", ["-q", "--device", "null", demo], False),
            ("live, status line", ["--device", "null", demo], True),
            ("capture, -q", ["-q", "--speed", "0.1", "--wav", os.path.join(work, "o.wav"),
                             playlist], False),
        ]
        for name, args, tty in cases:
            for player in players:
                ms = []
                for _ in range(runs):
                    # A fresh output each time: replacing a large file costs its file system's
                    # work at the rename, which is not the stop's.
                    if os.path.exists(os.path.join(work, "o.wav")):
                        os.remove(os.path.join(work, "o.wav"))
                    ms.append(latency(player, args, tty))
                print(f"{name:20} {player}: median {statistics.median(ms):6.1f} ms, "
                      f"worst {max(ms):6.1f} ms")


main()
