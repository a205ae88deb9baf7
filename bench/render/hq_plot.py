#!/usr/bin/python3
"""hq_plot.py OVIX_PLAY [OUT.png]: the two render modes measured through the whole program.

Renders short PSG scripts with `ovix-play --wav` in the default and the hq mode (16-bit mono,
44.1 kHz, channel A at full volume) and prints:
  - alias: the energy from 20 Hz to 20 kHz of a tone above the output's Nyquist frequency
    (period 4: a 27.7 kHz square), in dB below that of a full-scale in-band tone (period 100);
  - square: a 4.4 kHz square (period 25), the strongest component below 20 kHz that is not one
    of its odd harmonics, in dB below its fundamental;
and plots both modes' spectra of the same tune (the bundled demo tune) into OUT.png.
Needs python3-numpy and python3-matplotlib. Temporary files go to a private folder.
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100
SKIP = 0.5  # seconds: the high-pass and the filters settle
SECONDS = 3.0


def psg(period, frames=int(SECONDS * 50) + 10):
    head = b"PSG\x1a" + bytes(12)
    first = bytes([0xFF, 7, 0x3E, 8, 15, 0, period & 0xFF, 1, period >> 8])
    return head + first + bytes([0xFF]) * frames


def render(player, work, name, data, quality, extra=()):
    src = os.path.join(work, name)
    if data is not None:
        with open(src, "wb") as f:
            f.write(data)
    else:
        src = name
    out = os.path.join(work, "out.wav")
    subprocess.run([player, "-q", "--quality", quality, "--format", "16bit/mono", "--wav", out,
                    *extra, src], check=True)
    with wave.open(out) as w:
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
    return pcm


def spectrum(x):
    """Power per bin of a Kaiser-windowed (beta 20, sidelobes near -190 dB) stretch, DC taken out."""
    x = x[int(SKIP * RATE):int(SKIP * RATE) + int((SECONDS - SKIP - 0.2) * RATE)]
    x = x - x.mean()
    w = np.kaiser(len(x), 20.0)
    p = np.abs(np.fft.rfft(x * w)) ** 2 / np.sum(w ** 2)
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    return f, p


def band(f, p, lo=20.0, hi=20000.0):
    return p[(f >= lo) & (f <= hi)].sum()


def main():
    player = os.path.realpath(sys.argv[1])
    png = sys.argv[2] if len(sys.argv) > 2 else None
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    results = {}
    with tempfile.TemporaryDirectory() as work:
        for mode in ("default", "hq"):
            f, ref = spectrum(render(player, work, "ref.psg", psg(100), mode))
            _, alias = spectrum(render(player, work, "alias.psg", psg(4), mode))
            results[mode, "alias"] = 10 * np.log10(max(band(f, alias), 1e-30) / band(f, ref))
            results[mode, "aliaszero"] = band(f, alias) == 0
            f, sq = spectrum(render(player, work, "square.psg", psg(25), mode))
            f0 = 1773400 / 16 / 25 * (int(1773400 / 8 / RATE * 65536) / 65536) / (1773400 / 8 / RATE)
            keep = (f >= 20) & (f < 20000)
            binhz = f[1]
            for k in range(1, 40, 2):  # the odd harmonics (and their images) are the signal
                for h in (k * f0, RATE - k * f0 % RATE, k * f0 % RATE):
                    keep &= np.abs(f - h) > 14 * binhz
            peak = sq[np.abs(f - f0) < 14 * binhz].max()
            results[mode, "square"] = 10 * np.log10(sq[keep].max() / peak)
        for mode in ("default", "hq"):
            # Every sample 0: the alias stays below half an LSB, at most -84 dB here.
            alias = ("every sample 0 (below half an LSB)" if results[mode, "aliaszero"]
                     else f"{results[mode, 'alias']:.1f} dB")
            print(f"{mode:8s} alias of a period-4 tone, 20 Hz-20 kHz: {alias};"
                  f" strongest non-harmonic of a 4.4 kHz square: {results[mode, 'square']:7.1f} dB")
        if png:
            import matplotlib
            matplotlib.use("Agg")
            import matplotlib.pyplot as plt
            tune = os.path.join(root, "assets", "demo.psg")
            fig, axes = plt.subplots(2, 1, figsize=(10, 8), dpi=100)
            for ax, (title, name, data) in zip(axes, (
                    ("A 4.4 kHz square (period 25), channel A at full volume", "square.psg", psg(25)),
                    ("The demo tune", tune, None))):
                for mode, colour in (("default", "tab:red"), ("hq", "tab:blue")):
                    x = render(player, work, name, data, mode)
                    n = 1 << 16
                    segs = [x[i:i + n] for i in range(int(SKIP * RATE), len(x) - n + 1, n // 2)]
                    w = np.kaiser(n, 20.0)
                    p = np.mean([np.abs(np.fft.rfft((s - s.mean()) * w)) ** 2 for s in segs], axis=0)
                    p *= 2 / np.sum(w) ** 2  # a full-scale sine reads 0 dB
                    f = np.fft.rfftfreq(n, 1.0 / RATE)
                    db = 10 * np.log10(p / 32768 ** 2 + 1e-30)
                    ax.plot(f / 1000, db, color=colour, lw=0.6, label=f"{mode} mode")
                ax.set_xlim(0, 22.05)
                ax.set_ylim(-180, 0)
                ax.set_ylabel("dB full scale")
                ax.set_title(title + ", 44.1 kHz mono")
                ax.grid(alpha=0.3)
                ax.legend(loc="upper right")
            axes[1].set_xlabel("kHz")
            fig.tight_layout()
            fig.savefig(png)
            print("plot:", png)


if __name__ == "__main__":
    main()
