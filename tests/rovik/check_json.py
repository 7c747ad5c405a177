#!/usr/bin/env python3
"""Checks the report of `rovik check --json`: standard output (OUTPUT, a file) must be one
JSON object in strict UTF-8, of the form docs/rovik.md gives, with the values the checks name.

    check_json.py OUTPUT [CHECK ...]

A CHECK is PATH=JSON (the value at PATH equals the JSON value), PATH~REGEX (the value is a
string that REGEX matches), PATH#=N (the value is a list of N elements), or facts=FILE
(the "file" part describes FILE: its size, its last write, its path resolved; FILE is a path
of this machine, "Z:" added to the expected path when the report comes from the Windows
build). PATH is the keys and list positions from the top separated by "/"; in a list, a
component that is no number picks the element whose "name" it is, and "*" every element.
"""
import datetime
import json
import os
import re
import sys

TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
KINDS = {"export name", "C++ name", "similar name"}


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def keys(value, where, names):
    expect(isinstance(value, dict), f"{where} is not an object: {value!r}")
    expect(set(value) >= set(names), f"{where} lacks {sorted(set(names) - set(value))}")


def answer(value, where):
    keys(value, where, ["result", "text"])
    expect(isinstance(value["result"], int) and not isinstance(value["result"], bool),
           f"{where}.result is not a number")
    expect(value["text"] is None or isinstance(value["text"], str), f"{where}.text")


def check_form(report):
    keys(report, "the report",
         ["module", "file", "whyNoFile", "entryPoints", "trial", "usable", "warning",
          "problem"])
    expect(isinstance(report["module"], str), "module is not a string")
    expect(isinstance(report["usable"], bool), "usable is not true or false")
    for name in ("warning", "problem"):
        expect(report[name] is None or isinstance(report[name], str), f"{name}")
    expect(report["usable"] == (report["problem"] is None),
           "usable must be true exactly when there is no problem")
    file = report["file"]
    expect((file is None) == isinstance(report["whyNoFile"], str) and
           (file is None or report["whyNoFile"] is None),
           "whyNoFile says why exactly when there is no file")
    if file is None:
        expect(report["entryPoints"] == [] and report["trial"] is None,
               "a module whose file cannot be read has no entry points and no trial")
        expect(report["problem"], "a module whose file cannot be read has a problem")
    else:
        keys(file, "file", ["path", "size", "modified", "found"])
        expect(isinstance(file["size"], int) and file["size"] >= 0, "file.size")
        expect(isinstance(file["modified"], str) and TIME.match(file["modified"]),
               f"file.modified is not an ISO 8601 UTC time: {file['modified']!r}")
        expect(isinstance(file["path"], str) and
               (file["path"].startswith("/") or re.match(r"^[A-Za-z]:\\", file["path"])),
               f"file.path is not absolute: {file['path']!r}")
    expect(isinstance(report["entryPoints"], list), "entryPoints is not a list")
    for entry in report["entryPoints"]:
        keys(entry, "an entry point",
             ["name", "for", "exported", "boundFromOutside", "nearMisses"])
        expect(isinstance(entry["exported"], bool), f"{entry['name']}.exported")
        expect(isinstance(entry["boundFromOutside"], bool),
               f"{entry['name']}.boundFromOutside")
        expect(entry["exported"] or not entry["boundFromOutside"],
               f"{entry['name']} is bound from outside but not exported")
        for miss in entry["nearMisses"]:
            keys(miss, f"a near miss of {entry['name']}", ["name", "kind", "text"])
            expect(miss["kind"] in KINDS, f"a near miss's kind: {miss['kind']!r}")
            expect(entry["name"] in miss["text"], f"{miss['text']!r} names no {entry['name']}")
    trial = report["trial"]
    if trial is not None:
        keys(trial, "trial", ["system", "loadedAs", "loadedByRovikIF", "create", "release"])
        answer(trial["create"], "trial.create")
        loaded = trial["loadedByRovikIF"]
        if loaded is not None:
            keys(loaded, "trial.loadedByRovikIF", ["path", "chosenBy"])
            expect(loaded["chosenBy"] is None or
                   re.fullmatch(r"ROVIKIF_MODULE_OVERRIDE(_M?\d+)?", loaded["chosenBy"]),
                   f"trial.loadedByRovikIF.chosenBy {loaded['chosenBy']!r}")
        expect((loaded is None) == (trial["release"] is None),
               "RovikIF names the file it loaded exactly when it held the system")
        if trial["release"] is not None:
            answer(trial["release"], "trial.release")


def select(value, path):
    """The values at PATH (several where it says "*")."""
    values = [value]
    for part in [p for p in path.split("/") if p]:
        chosen = []
        for v in values:
            if isinstance(v, list) and part == "*":
                chosen.extend(v)
            elif isinstance(v, list) and re.fullmatch(r"-?\d+", part):
                expect(-len(v) <= int(part) < len(v), f"{path}: no element {part}")
                chosen.append(v[int(part)])
            elif isinstance(v, list):
                named = [e for e in v if isinstance(e, dict) and e.get("name") == part]
                expect(named, f"{path}: no element named {part}")
                chosen.extend(named)
            else:
                expect(isinstance(v, dict) and part in v, f"{path}: no {part} in {v!r}")
                chosen.append(v[part])
        values = chosen
    return values


def check_facts(report, file):
    expect(report["file"] is not None, f"no file part for {file}")
    facts = report["file"]
    status = os.stat(file)
    modified = datetime.datetime.fromtimestamp(int(status.st_mtime), datetime.timezone.utc)
    expect(facts["size"] == status.st_size, f"file.size {facts['size']}, not {status.st_size}")
    expect(facts["modified"] == modified.strftime("%Y-%m-%dT%H:%M:%SZ"),
           f"file.modified {facts['modified']}, not {modified}")
    path = os.path.realpath(file)
    if re.match(r"^[A-Za-z]:\\", facts["path"]):
        path = "Z:" + path.replace("/", "\\")
        expect(facts["path"].lower() == path.lower(), f"file.path {facts['path']}, not {path}")
    else:
        expect(facts["path"] == path, f"file.path {facts['path']}, not {path}")


def main():
    with open(sys.argv[1], "rb") as output:
        data = output.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Failure(f"standard output is not UTF-8: {error}")
    def constant(name):
        raise Failure(f"standard output holds {name}, which JSON has not")

    try:
        report = json.loads(text, parse_constant=constant)
    except json.JSONDecodeError as error:
        raise Failure(f"standard output is not one JSON object: {error}\n{text}")
    check_form(report)
    for check in sys.argv[2:]:
        if check.startswith("facts="):
            check_facts(report, check[len("facts="):])
            continue
        matched = re.fullmatch(r"([^=~#]*)(=|~|#=)(.*)", check, re.S)
        expect(matched, f"not a check: {check}")
        path, how, wanted = matched.groups()
        values = select(report, path)
        expect(values, f"{path}: nothing there")
        for value in values:
            if how == "=":
                expect(value == json.loads(wanted), f"{path} is {value!r}, not {wanted}")
            elif how == "~":
                expect(isinstance(value, str) and re.search(wanted, value),
                       f"{path} is {value!r}, which {wanted!r} does not match")
            else:
                expect(isinstance(value, list) and len(value) == int(wanted),
                       f"{path} is {value!r}, not {wanted} elements")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"check_json.py: {failure}", file=sys.stderr)
        sys.exit(1)
