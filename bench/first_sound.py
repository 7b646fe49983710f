#!/usr/bin/env python3
"""Command to first sound: records a sink's monitor with parec while a player starts in a
tmux session, and prints the seconds from the command to the first non-silent sample.

    first_sound.py MONITOR RATE TMUX_SOCKET COMMAND...

The monitor is read continuously in small fragments, each stamped on arrival, so that a
sample's wall time is its fragment's arrival less the samples after it."""
import os
import subprocess
import sys
import threading
import time

monitor, rate, socket = sys.argv[1], int(sys.argv[2]), sys.argv[3]  # a tmux server already up
command = sys.argv[4:]
frame = 4  # s16le stereo
limit = float(os.environ.get("FIRST_SOUND_LIMIT", "6"))

rec = subprocess.Popen(["parec", "-d", monitor, "--latency-msec=5", "--format=s16le", f"--rate={rate}",
                        "--channels=2", "--raw"], stdout=subprocess.PIPE, bufsize=0)
chunks = []  # (arrival, bytes)
stop = False


def read():
    while not stop:
        data = rec.stdout.read(4096)
        if not data:
            return
        chunks.append((time.monotonic(), data))


reader = threading.Thread(target=read, daemon=True)
reader.start()
time.sleep(0.5)  # the recording runs steadily before the player starts
start_mark = len(chunks)
start = time.monotonic()
subprocess.run(["tmux", "-S", socket, "new-session", "-d", "-x", "80", "-y", "24", "-s", "player",
                "exec " + " ".join(command)], check=True)
found = None
looked = start_mark
while found is None and time.monotonic() - start < limit:
    time.sleep(0.02)
    while looked < len(chunks):
        arrival, data = chunks[looked]
        looked += 1
        if arrival < start:
            continue
        samples = memoryview(data).cast("h")
        for i, s in enumerate(samples):
            if s != 0:
                after = (len(data) - (i - i % 2) * 2) / frame
                found = arrival - after / rate - start
                break
        if found is not None:
            break
stop = True
subprocess.run(["tmux", "-S", socket, "kill-session", "-t", "player"], stderr=subprocess.DEVNULL)
rec.kill()
rec.wait()
print("%.3f" % found if found is not None else "none")
