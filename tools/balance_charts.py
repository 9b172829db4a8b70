#!/usr/bin/python3
"""Charts of a balance report: balance_charts.py OUT [--intended CURVE.csv] [--profile NAME]

Reads OUT/balance.csv (one row a level: median, least and greatest over the seeds) and writes
OUT/balance_time.png, balance_effort.png, balance_economy.png and balance_prices.png. With
--intended, the designed curve (level, role, target_seconds) is drawn over the measured time.
`delve balance` runs it; it needs python3-matplotlib.
"""
import argparse
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

UPGRADES = [
    ("Pickaxe_Durability", "durability"),
    ("Pickaxe_Penetration", "penetration"),
    ("Pickaxe_Speed", "pickaxe speed"),
    ("Player_Speed", "running speed"),
]


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def number(row, key):
    value = row.get(key, "")
    return float(value) if value not in ("", None) else float("nan")


def series(rows, name):
    """Median, and the distance down to the least and up to the greatest, for error bars."""
    med = [number(r, name + "_median") for r in rows]
    lo = [number(r, name + "_min") for r in rows]
    hi = [number(r, name + "_max") for r in rows]
    return med, [m - l for m, l in zip(med, lo)], [h - m for m, h in zip(med, hi)]


def spread(ax, levels, rows, name, label, color):
    med, down, up = series(rows, name)
    ax.errorbar(levels, med, yerr=[down, up], fmt="o-", color=color, ecolor=color, capsize=4,
                elinewidth=1, label=label + " (median, least to greatest)")


PROFILE = "expert"


def title(rows, what):
    plays = max(int(r["plays"]) for r in rows)
    return f"{what} ({PROFILE} autopilot, {plays} seed{'s' if plays != 1 else ''} a level)"


def time_chart(out, levels, rows, intended):
    fig, ax = plt.subplots(figsize=(9, 5))
    if intended:
        wanted = [(int(r["level"]), float(r["target_seconds"]), r["role"]) for r in intended]
        xs = [w[0] for w in wanted]
        ax.plot(xs, [w[1] for w in wanted], "--", color="#888888", label="intended")
        for x, y, role in wanted:
            if role == "breather":
                ax.axvspan(x - 0.4, x + 0.4, color="#cfe8cf", alpha=0.6, lw=0)
        ax.plot([], [], "s", color="#cfe8cf", label="breather")
    spread(ax, levels, rows, "seconds_to_win", "time to win", "#c0392b")
    ax.set_xlabel("level")
    ax.set_ylabel("seconds of game time")
    ax.set_xticks(levels)
    ax.set_ylim(bottom=0)
    ax.grid(axis="y", alpha=0.3)
    ax.legend(loc="upper left")
    ax.set_title(title(rows, "Time to win a level"))
    fig.tight_layout()
    fig.savefig(os.path.join(out, "balance_time.png"), dpi=100)
    plt.close(fig)


def effort_chart(out, levels, rows):
    fig, axes = plt.subplots(2, 3, figsize=(13, 7), sharex=True)
    panels = [("throws", "throws", "#2e86c1"), ("blocks_broken", "blocks broken", "#a04000"),
              ("monsters_met", "monsters met", "#27ae60"), ("hearts_lost", "hearts lost", "#c0392b"),
              ("retries", "retries", "#7d3c98")]
    for ax, (name, label, color) in zip(axes.flat, panels):
        spread(ax, levels, rows, name, label, color)
        ax.set_title(label)
        # Counts that are mostly 0 still get a scale to read them against.
        top = max((number(r, name + "_max") for r in rows), default=0)
        ax.set_ylim(0, max(1.0, top * 1.1) if top == top else 1.0)
        ax.set_xticks(levels)
        ax.grid(axis="y", alpha=0.3)
    axes.flat[-1].set_visible(False)
    for ax in axes[1]:
        ax.set_xlabel("level")
    fig.suptitle(title(rows, "What a level asks (median, least to greatest)"))
    fig.tight_layout()
    fig.savefig(os.path.join(out, "balance_effort.png"), dpi=100)
    plt.close(fig)


def economy_chart(out, levels, rows):
    fig, ax = plt.subplots(figsize=(9, 5))
    width = 0.38
    earned, _, _ = series(rows, "gems_collected")
    spent, _, _ = series(rows, "gems_spent")
    ax.bar([x - width / 2 for x in levels], earned, width, color="#f1c40f", label="gems earned")
    ax.bar([x + width / 2 for x in levels], spent, width, color="#7f8c8d", label="gems spent")
    ax.set_xlabel("level")
    ax.set_ylabel("gems (median)")
    ax.set_xticks(levels)
    ax.grid(axis="y", alpha=0.3)
    right = ax.twinx()
    med, down, up = series(rows, "upgrades_bought")
    right.errorbar(levels, med, yerr=[down, up], fmt="D-", color="#16a085", capsize=4,
                   label="upgrades bought")
    right.set_ylabel("upgrades bought")
    right.set_ylim(0, max(4, max(m + u for m, u in zip(med, up) if m == m) + 1))
    lines = ax.get_legend_handles_labels()
    more = right.get_legend_handles_labels()
    ax.legend(lines[0] + more[0], lines[1] + more[1], loc="upper left")
    ax.set_title(title(rows, "Gems earned against gems spent, and upgrades bought"))
    fig.tight_layout()
    fig.savefig(os.path.join(out, "balance_economy.png"), dpi=100)
    plt.close(fig)


def price_chart(out, levels, rows):
    fig, ax = plt.subplots(figsize=(9, 5))
    available, _, _ = series(rows, "gems_available")
    ax.bar(levels, available, 0.6, color="#f9e79f", label="gems available (start + earned)")
    for key, label in UPGRADES:
        med, _, _ = series(rows, "next_price_" + key)
        ax.plot(levels, med, "o-", label="next " + label)
    ax.set_xlabel("level")
    ax.set_ylabel("gems (median)")
    ax.set_xticks(levels)
    ax.grid(axis="y", alpha=0.3)
    ax.legend(loc="upper left", fontsize="small")
    ax.set_title(title(rows, "Price ladder against the gems a level gives"))
    fig.tight_layout()
    fig.savefig(os.path.join(out, "balance_prices.png"), dpi=100)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", help="the folder holding balance.csv; the charts go there")
    parser.add_argument("--intended", help="the designed curve: level,role,target_seconds")
    parser.add_argument("--profile", default="expert", help="the autopilot that played")
    args = parser.parse_args()
    global PROFILE
    PROFILE = args.profile
    source = os.path.join(args.out, "balance.csv")
    try:
        rows = read_rows(source)
    except OSError as e:
        sys.exit(f"balance_charts: cannot read {source}: {e.strerror}")
    if not rows:
        sys.exit(f"balance_charts: {source} holds no levels")
    intended = read_rows(args.intended) if args.intended else []
    levels = [int(r["level"]) for r in rows]
    if intended:
        intended = [r for r in intended if int(r["level"]) in levels]
    time_chart(args.out, levels, rows, intended)
    effort_chart(args.out, levels, rows)
    economy_chart(args.out, levels, rows)
    price_chart(args.out, levels, rows)


if __name__ == "__main__":
    main()
