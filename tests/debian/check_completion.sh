#!/usr/bin/env bash
# rovik's bash completion, in a bash with bash-completion's functions: each case sets the
# command line as the shell hands it to the completion (its words, the word at the cursor
# and the piece of it readline replaces) and checks what the completion offers.
# usage: check_completion.sh ROVIK COMPLETION_FILE
set -uo pipefail
rovik=$(realpath "$1")
completion=$2
[ -f /usr/share/bash-completion/bash_completion ] || { echo "bash-completion is missing" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
files=$scratch/files
mkdir -p "$files/sub" "$scratch/bin"
ln -s "$rovik" "$scratch/bin/rovik"
touch "$files/session.rovik" "$files/notes.txt" "$files/module.so" "$files/module.dll" \
    "$files/page.html"

bash --norc --noprofile -s "$scratch/bin" "$completion" "$files" <<'SHELL'
bin=$1 completion=$2 files=$3
. /usr/share/bash-completion/bash_completion
. "$completion"
PATH=$bin:$PATH
failed=0
options=()
compopt() { options+=("$@"); }

# check PIECE EXPECTED WORD...: completes the last WORD (the command line's words after
# rovik), of which readline replaces PIECE; EXPECTED is what COMPREPLY must hold, a
# candidate a line, in order (file names sorted). The options the completion sets gather in
# $options.
check() {
    local piece=$1 expected=$2
    shift 2
    COMP_WORDS=(rovik "$@")
    COMP_CWORD=$#
    COMP_LINE="rovik $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _rovik rovik "$piece" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d')
    [[ $expected != "$files"* ]] || got=$(sort <<<"$got")
    if [ "$got" != "$expected" ]; then
        printf 'FAILED: rovik %s (readline replaces "%s")\n  expected: %s\n  got:      %s\n' \
            "$*" "$piece" "${expected//$'\n'/ | }" "${got//$'\n'/ | }"
        failed=1
    else
        printf 'ok: rovik %s -> %s\n' "$*" "${got//$'\n'/ | }"
    fi
}

check "" $'run \ncheck \nverify \ntimeline ' ""
check "ti" "timeline " ti
check "--tr" $'--trace \n--trace-calls ' run --tr
check "--j" "--json " check --j
check "-" $'-h \n--help \n-o \n--output \n--json ' timeline LOG -
# File names: modules (.so, .dll), scripts (.rovik), pages (.html), logs (any file), with
# the directories among them.
check "$files/" "$(printf '%s\n' "$files/module.dll" "$files/module.so" "$files/sub" | sort)" \
    check "$files/"
check "$files/" "$(printf '%s\n' "$files/module.dll" "$files/module.so" "$files/sub" | sort)" \
    verify "$files/"
check "$files/" "$(printf '%s\n' "$files/session.rovik" "$files/sub" | sort)" run "$files/"
check "$files/" "$(printf '%s\n' "$files/page.html" "$files/sub" | sort)" timeline LOG -o "$files/"
check "$files/n" "$files/notes.txt" timeline "$files/n"
check "$files/m" "$(printf '%s\n' "$files/module.dll" "$files/module.so" | sort)" \
    --module "$files/m"
# A -c line: opened with a quote, readline replaces the whole line after it; unquoted, the
# piece after its last "=" or escaped blank.
check "ReadC" "ReadCounterValue " -c "'ReadC"
check "ReadCounterValue co" "ReadCounterValue counter=" -c "'ReadCounterValue co"
check "ins" "instructions " -c 'ReadCounterValue\ counter=ins'
check "expect cy" "expect cycles=" -c clock -c "'expect cy"
check "" "" --system ""
[[ " ${options[*]-} " == *" nospace "* ]] || { echo "FAILED: no nospace option"; failed=1; }
exit $failed
SHELL
