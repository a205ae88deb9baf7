#!/usr/bin/env python3
"""ovix-play --info --json: every line parses as JSON and says what --info says."""
import json
import os
import subprocess
import sys
import tempfile

ovix_play, source, corpus = sys.argv[1], sys.argv[2], sys.argv[3]
demo_vtx = os.path.join(source, "assets", "demo.vtx")
songs = [demo_vtx, os.path.join(source, "assets", "demo.psg"), os.path.join(source, "assets", "demo.azx")]
for kind, name in (("vtx", "libayemu_dizzy3.vtx"), ("vtx", "libayemu_csoon.vtx"),
                   ("ym", "jukebox_batman2-1.ym"), ("ym", "jukebox_catch23.ym")):
    path = os.path.join(corpus, kind, name)
    if os.path.exists(path):
        songs.append(path)

with tempfile.TemporaryDirectory() as folder:
    # A title with a quote, a backslash, an escape and a CP1251 byte: still valid JSON, kept.
    raw = open(demo_vtx, "rb").read()
    end = raw.index(b"\0", 16)
    hostile = os.path.join(folder, "hostile.vtx")
    with open(hostile, "wb") as f:
        f.write(raw[:16] + b'Q"\\\x1b[2J\xcf' + raw[end:])
    songs.append(hostile)

    text = subprocess.run([ovix_play, "--info"] + songs, capture_output=True, check=True).stdout
    out = subprocess.run([ovix_play, "--info", "--json"] + songs, capture_output=True, check=True).stdout

lines = out.decode("utf-8").splitlines()
blocks = text.decode("latin-1").split("\n\n")[: len(songs)]
assert len(lines) == len(songs), lines
labels = {"Title": "title", "From": "from", "Author": "author", "Tracker": "tracker",
          "Comments": "comment"}
for song, line, block in zip(songs, lines, blocks):
    obj = json.loads(line)
    assert obj["path"] == song, obj
    assert obj["format"] == os.path.splitext(song)[1][1:], obj
    fields = dict(l.split(": ", 1) for l in block.split("\n"))
    for label, key in labels.items():
        if song == hostile and key == "title":
            assert obj[key] == 'Q"\\\x1b[2J\u00cf', obj[key]  # --info shows it escaped
            assert fields[label] == 'Q"\\\\x1b[2J\xcf', fields[label]
        else:
            assert obj[key] == fields[label], (song, key, obj[key], fields[label])
    assert (obj["year"] or 0) == int(fields["Year"]), obj
    assert obj["frames"] > 0 and abs(obj["duration"] - obj["frames"] / 50) < 0.01, obj
    if fields["Duration"]:  # the VTX player's m:ss: the header's length, close to the count
        m, s = fields["Duration"].split(":")
        assert abs(int(m) * 60 + int(s) - obj["duration"]) <= 1, (fields["Duration"], obj)
    if obj["format"] == "vtx":
        assert obj["chip"] == "AY" and isinstance(obj["loop_frame"], int), obj
    elif obj["format"] == "ym":  # every YM file plays on the YM2149
        assert obj["chip"] == "YM" and isinstance(obj["loop_frame"], int), obj
    else:
        assert obj["chip"] is None and obj["loop_frame"] is None, obj
by_name = {os.path.basename(json.loads(l)["path"]): json.loads(l) for l in lines}
if "libayemu_dizzy3.vtx" in by_name:
    assert by_name["libayemu_dizzy3.vtx"]["loop_frame"] == 1, by_name["libayemu_dizzy3.vtx"]
for name, loop in (("jukebox_batman2-1.ym", 10), ("jukebox_catch23.ym", 1)):  # YM3b, YM5
    if name in by_name:
        assert by_name[name]["loop_frame"] == loop, by_name[name]
assert by_name["demo.psg"]["frames"] == 2314
print("ok:", len(lines), "songs")
