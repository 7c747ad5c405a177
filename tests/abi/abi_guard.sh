#!/usr/bin/env bash
# Compares the binary interface of the Linux library with the baseline kept in the
# repository, or writes a new baseline.
#   abi_guard.sh check  LIBRARY HEADER_DIR BASELINE WORK_DIR
#   abi_guard.sh update LIBRARY HEADER_DIR BASELINE WORK_DIR
# The interface is read from the library's debug information (abi-dumper), limited to what
# the public headers declare. "check" fails on every difference the checker reports, added
# symbols included: those are compatible, but a new export is recorded in the baseline on
# purpose (scripts/update-abi-baseline.sh).
set -euo pipefail

if [ $# -ne 5 ] || { [ "$1" != check ] && [ "$1" != update ]; }; then
    echo "usage: $0 check|update LIBRARY HEADER_DIR BASELINE WORK_DIR" >&2
    exit 2
fi
mode=$1 library=$2 headers=$3 baseline=$(realpath -m "$4") work=$(realpath -m "$5")

mkdir -p "$work"
# Writes the interface of the library to $1, labelled $2.
# -quiet: the optimised build lacks the register and stack-offset details that abi-dumper
# would like (it warns about -O2); the types, symbols and virtual tables are all there.
dump() {
    abi-dumper "$library" -o "$1" -lver "$2" -public-headers "$headers" -sort -quiet \
        >"$work/dumper.log" 2>&1 || {
        cat "$work/dumper.log" >&2
        exit 1
    }
}

if [ "$mode" = update ]; then
    dump "$baseline" baseline
    echo "baseline written: $baseline"
    exit 0
fi

if [ ! -f "$baseline" ]; then
    echo "no baseline at $baseline: write one with scripts/update-abi-baseline.sh" >&2
    exit 1
fi

current=$work/current.dump
dump "$current" current
report=$work/report.xml
(cd "$work" && abi-compliance-checker -l rovikif -old "$baseline" -new "$current" -strict \
    -report-format xml -stdout -quiet) >"$report" 2>"$work/checker.log" || true
(cd "$work" && abi-compliance-checker -l rovikif -old "$baseline" -new "$current" -strict \
    -report-path "$work/report.html" -quiet) >/dev/null 2>&1 || true

if ! grep -q '<verdict>' "$report"; then
    echo "abi-compliance-checker gave no verdict:" >&2
    cat "$work/checker.log" >&2
    exit 1
fi

# Every difference the checker finds, in its binary and in its source report: the non-zero
# counts of each summary, the added and removed names and each problem's description.
differences=$(awk '
    /<report kind=/ { match($0, /kind="[a-z]+"/); kind = substr($0, RSTART + 6, RLENGTH - 7) }
    /<problem_summary>/ { summary = 1; next }
    /<\/problem_summary>/ { summary = 0 }
    summary && /^  <[a-z_]+>$/ { gsub(/[<> ]/, ""); group = $0; next }
    summary && /<[a-z_]+>[0-9]+</ {
        line = $0; gsub(/^ +/, "", line)
        split(line, parts, /[<>]/)
        if (parts[3] != 0) {
            name = (line ~ /^<(added|removed)_symbols>/) ? parts[2] : group " " parts[2]
            print kind ": " name ": " parts[3]
        }
    }
    /^<(added|removed)_symbols>$/ { gsub(/[<>]/, ""); names = $0; next }
    /^<\/(added|removed)_symbols>$/ { names = "" }
    names && /<name>/ { gsub(/ *<\/?name>/, ""); print kind ": " names ": " $0 }
    /<(type|symbol) name=/ && !/param=/ { subject = $0; sub(/^ *<[a-z]+ name="/, "", subject); sub(/".*/, "", subject) }
    /<problem id=/ { problem = $0; gsub(/ *<problem id="|">$/, "", problem) }
    /<change[ >]/ {
        tag = $0; sub(/^ *<change */, "", tag); sub(/>.*/, "", tag)
        text = $0; sub(/^ *<change[^>]*>/, "", text); sub(/<\/change>.*/, "", text)
        while (match(tag, /[a-z_]+="[^"]*"/)) {
            attribute = substr(tag, RSTART, RLENGTH); tag = substr(tag, RSTART + RLENGTH)
            split(attribute, pair, "=\""); sub(/"$/, "", pair[2])
            gsub("@" pair[1], pair[2], text)
        }
        print kind ": " subject ": " problem ": " text
    }
' "$report" | sort -u)
if [ -n "$differences" ] || grep -q '<verdict>incompatible</verdict>' "$report"; then
    echo "the binary interface differs from the baseline $baseline:"
    echo "$differences"
    echo "full report: $work/report.html"
    echo "if the change is intended, record it with scripts/update-abi-baseline.sh"
    exit 1
fi
echo "binary interface as in the baseline $baseline"
