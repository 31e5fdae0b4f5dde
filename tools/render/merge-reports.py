#!/usr/bin/env python3
"""Merges the JSON lines of many hushwell-render runs (--report json) into one summary.

    merge-reports.py [--inputs LIST] [REPORT.jsonl ...]     (standard input when no REPORT)

LIST names every input sent out, one a line, as given to the renderers (relative names are taken
from the current folder). Its order is the input order that breaks ties, and an input with no line
of its own (its renderer crashed, or its machine went away) counts as failed. Without LIST the
order is that of the lines. The exit status is 1 when any file failed, 2 for a line that is no
report."""

import argparse
import json
import os
import sys


def refuse(message):
    print(f"merge-reports: {message}", file=sys.stderr)
    sys.exit(2)


def read_reports(paths):
    reports = []
    for path in paths or ["-"]:
        stream = sys.stdin if path == "-" else open(path, encoding="utf-8")
        with stream:
            for number, line in enumerate(stream, 1):
                if not line.strip():
                    continue
                try:
                    report = json.loads(line)
                except ValueError as error:
                    refuse(f"{path}:{number}: not a JSON line ({error})")
                if not isinstance(report, dict) or "input" not in report:
                    refuse(f"{path}:{number}: not a hushwell-render report")
                reports.append(report)
    return reports


def main():
    parser = argparse.ArgumentParser(description="one summary of many hushwell-render --report json runs")
    parser.add_argument("--inputs", help="the inputs sent out, one a line, in input order")
    parser.add_argument("reports", nargs="*", help="files of JSON lines (standard input when none)")
    args = parser.parse_args()

    reports = read_reports(args.reports)
    if args.inputs:
        with open(args.inputs, encoding="utf-8") as listing:
            inputs = [os.path.abspath(name) for name in listing.read().splitlines() if name]
        by_input = {}
        for report in reports:
            by_input.setdefault(os.path.abspath(report["input"]), report)
        reports = [by_input.get(name, {"input": name, "status": "failed",
                                       "error": "no report: its renderer did not finish"})
                   for name in inputs]

    counts = {"rendered": 0, "skipped": 0, "failed": 0}
    audio_seconds = 0.0
    deepest = None
    failures = []
    for report in reports:
        # A single file's report (INPUT OUTPUT) has no status: it was rendered.
        status = report.get("status", "rendered")
        counts[status if status in counts else "failed"] += 1
        if status == "rendered":
            audio_seconds += report.get("durationSeconds") or 0.0
            reduction = report.get("maxGainReductionDb")
            # Reductions are negative; a strictly deeper one wins, so ties go to the first input.
            if reduction is not None and (deepest is None or reduction < deepest[0]):
                deepest = (reduction, report["input"])
        elif status != "skipped":
            failures.append(f"failed: {report['input']}: {report.get('error', status)}")

    print(f"{len(reports)} files: {counts['rendered']} rendered, {counts['skipped']} skipped, "
          f"{counts['failed']} failed")
    print(f"{audio_seconds:.2f} s of audio rendered")
    if deepest is not None:
        print(f"deepest gain reduction {deepest[0]:.1f} dB, in {deepest[1]}")
    for line in failures:
        print(line)
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
