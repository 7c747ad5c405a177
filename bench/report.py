#!/usr/bin/env python3
"""Prints the benchmark table from the JSON results that scripts/bench.sh collects.

Every ratio is library / baseline, taken per repetition (the repetitions of a figure and
its baselines ran interleaved in one process), then summarised by its median and the
range between its quartiles. For times, lower ratios are better; for records per second,
higher ones are.
"""
import argparse
import json
import os
import statistics
import sys


def load(directory, name):
    path = os.path.join(directory, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def per_repetition(results, run_name, field):
    """{repetition index: value} of the run's repetitions."""
    values = {}
    for run in results["benchmarks"]:
        if run.get("run_type") == "iteration" and run["run_name"] == run_name:
            values[run.get("repetition_index", 0)] = run[field]
    if not values:
        sys.exit(f"report: no repetitions of {run_name}")
    return values


def quartiles(values):
    values = sorted(values)
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def time_text(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns:.1f} ns"


def rate_text(per_second):
    return f"{per_second / 1e3:.0f}k/s"


class Table:
    def __init__(self):
        self.rows = []

    def compare(self, figure, results, library, baseline_label, baseline, kind):
        field = "real_time" if kind == "time" else "items_per_second"
        show = time_text if kind == "time" else rate_text
        lib = per_repetition(results, library, field)
        base = per_repetition(results, baseline, field)
        common = sorted(set(lib) & set(base))
        ratios = [lib[i] / base[i] for i in common]
        q1, median, q3 = quartiles(ratios)
        self.rows.append((figure, show(statistics.median(lib.values())), baseline_label,
                          show(statistics.median(base.values())),
                          f"{median:.2f} ({q1:.2f}–{q3:.2f})", str(len(common))))

    def scaling(self, figure, results, run, threads):
        """Calls per second per thread at `threads` against one thread's, per repetition."""
        many = per_repetition(results, f"{run}/{threads}/manual_time", "items_per_second")
        one = per_repetition(results, f"{run}/1/manual_time", "items_per_second")
        common = sorted(set(many) & set(one))
        ratios = [many[i] / threads / one[i] for i in common]
        q1, median, q3 = quartiles(ratios)
        self.rows.append((figure, rate_text(statistics.median(many.values()) / threads),
                          "1 thread", rate_text(statistics.median(one.values())),
                          f"{median:.2f} ({q1:.2f}–{q3:.2f})", str(len(common))))

    def single(self, figure, library, baseline_label, baseline, ratio):
        self.rows.append((figure, library, baseline_label, baseline, ratio, "1"))

    def print(self):
        header = ("figure", "library", "baseline", "baseline figure",
                  "ratio, median (quartiles)", "reps")
        widths = [max(len(r[i]) for r in self.rows + [header]) for i in range(len(header))]
        line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
        print(line(header))
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for row in self.rows:
            print(line(row))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--cores", required=True)
    parser.add_argument("--pinned", default="")
    args = parser.parse_args()
    table = Table()

    floor_call = "ordered-map find + dlsym + call"
    for level in ("unset", "0", "1"):
        results = load(args.results, "call_trace_" + level)
        figure = f"forwarded ReadCounterValue, trace {level}"
        table.compare(figure, results, "call/library/same_id", floor_call, "call/floor/same_id",
                      "time")
        table.compare(figure, results, "call/library/same_id", "cached pointer (context)",
                      "call/cached_pointer/same_id", "time")

    traced_calls = load(args.results, "trace_calls_unset")
    if traced_calls is not None:
        table.compare("forwarded ReadCounterValue, ROVIKIF_TRACE_CALLS=1, trace unset",
                      traced_calls, "call/library/same_id", floor_call, "call/floor/same_id",
                      "time")
    for level in ("unset", "1"):
        traced = load(args.results, "trace_calls_" + level)
        untraced = load(args.results, "call_trace_" + level)
        if traced is None or untraced is None:
            continue
        ids = int(traced["context"]["unknown_ids"])
        table.single(f"memory per id never created, one call each ({ids:,} ids), "
                     f"ROVIKIF_TRACE_CALLS=1, trace {level}",
                     f"{float(traced['context']['library_bytes_per_unknown_id']):.1f} B",
                     "the same, ROVIKIF_TRACE_CALLS unset",
                     f"{float(untraced['context']['library_bytes_per_unknown_id']):.1f} B",
                     "goal: 0 B")

    records = load(args.results, "records")
    for threads in (1, 8):
        for peer, label in (("floor", "snprintf + fwrite + fflush under std::mutex"),
                            ("spdlog", "spdlog basic file sink, flush_on(trace)")):
            table.compare(f"trace records/s, {threads} thread{'s' if threads > 1 else ''}",
                          records, f"records/library/real_time/threads:{threads}", label,
                          f"records/{peer}/real_time/threads:{threads}", "rate")

    lifecycle = load(args.results, "lifecycle")
    table.compare("CreateSystem + ReleaseSystem, trace unset", lifecycle, "lifecycle/library",
                  "dlopen + dlsym + call ×2 + dlclose", "lifecycle/floor", "time")

    scale = {"1": load(args.results, "call_trace_unset"),
             "1,000": load(args.results, "scale_1000"),
             "100,000": load(args.results, "scale_100000")}
    for size, results in scale.items():
        systems = "1 system" if size == "1" else f"{size} systems"
        table.compare(f"forwarded call, {systems}, same id", results,
                      "call/library/same_id", "same floor, same size", "call/floor/same_id",
                      "time")
    for size, results in scale.items():
        if size == "1":
            continue
        table.compare(f"forwarded call, {size} systems, random ids", results,
                      "call/library/random_ids", "same floor, same size",
                      "call/floor/random_ids", "time")
    for size, results in scale.items():
        if size == "1":
            continue
        context = results["context"]
        library = float(context["library_bytes_per_system"])
        floor = float(context["floor_bytes_per_system"])
        table.single(f"memory per created system ({size} systems)", f"{library:.0f} B",
                     "map<int, handle> node + dlopen", f"{floor:.0f} B", f"{library / floor:.2f}")

    scaling = load(args.results, "scaling")
    if scaling is not None:
        for run, kind, label in (("library", "distinct", "{} threads, distinct systems"),
                                 ("library", "shared", "{} threads, shared systems"),
                                 ("cached_pointer", "distinct",
                                  "{} threads, cached pointer (context)"),
                                 ("fallback", "distinct",
                                  "{} threads, a row's first entry point missing, distinct"),
                                 ("fallback", "shared",
                                  "{} threads, a row's first entry point missing, shared")):
            for threads in (2, 4, 8):
                table.scaling("calls/s per thread, " + label.format(threads), scaling,
                              f"threads/{run}/{kind}", threads)

    context = records["context"]
    pinning = f", runs pinned to CPUs {args.pinned}" if args.pinned else ", runs not pinned"
    print(f"{context['date']} · {args.cores} cores{pinning} · Release build")
    print("ratio = library / baseline per repetition; times: lower is better, "
          "records/s: higher is better")
    print()
    table.print()
    timeline(args.results)


def timeline(directory):
    """The table of rovik timeline's figures, a row per size of log."""
    rows = []
    for calls in ("10000", "100000", "1000000"):
        page = load(directory, "timeline_page_" + calls)
        views = load(directory, "timeline_views_" + calls)
        if page is None or views is None:
            continue

        def median(results, name, field="real_time"):
            for run in results["benchmarks"]:
                if run.get("aggregate_name") == "median" and run["run_name"].startswith(name):
                    return run[field]
            for run in results["benchmarks"]:
                if run["run_name"].startswith(name):
                    return run[field]
            sys.exit(f"report: no {name} in the timeline results")

        rows.append([f"{int(calls):,}",
                     f"{median(page, 'timeline/page') / 1e3:.2f} s",
                     f"{median(page, 'timeline/page', 'peak_rss_mb'):.0f} MB",
                     f"{median(page, 'timeline/page', 'page_bytes_per_call'):.1f} B",
                     f"{median(views, 'timeline/drawn') / 1e3:.2f} s",
                     f"{median(views, 'timeline/json') / 1e3:.2f} s",
                     f"{median(views, 'timeline/json', 'json_bytes_per_call'):.0f} B"])
    if not rows:
        return
    header = ["calls", "rovik timeline", "its peak memory", "page per call",
              "chromium drawn", "page + --json", "trace events per call"]
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
