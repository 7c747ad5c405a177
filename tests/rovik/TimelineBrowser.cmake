# The page of rovik timeline in a real browser: headless chromium renders it, the document it
# rendered is checked (the page's script ran, a lane per system, a bar per call, the calls
# answered with an error text marked, the axes redrawn when zoomed, also for a span near the
# largest double), and a screenshot of it is kept in WORK_DIR. Invoked by
# ctest with cmake -P:
#   ROVIK      the rovik program
#   LOG        the log to draw
#   WORK_DIR   a directory of this test's own, emptied first
#   LANES      the lanes expected, each "process:system", in the order of the page
#   BARS       the bars expected; ERRORS how many of them are marked
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
find_program(chromium NAMES chromium NO_CACHE)
if(NOT chromium)
  message(FATAL_ERROR "chromium is not installed, so the page cannot be checked in a browser: "
                      "scripts/setup.sh installs it when run as root (apt-get install chromium)")
endif()

set(page "${WORK_DIR}/timeline.html")
execute_process(COMMAND "${ROVIK}" timeline "${LOG}" -o "${page}"
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rovik timeline ${LOG}: exit status ${status}\n${output}${errors}")
endif()

# The browser's sandbox refuses to start as root.
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
set(sandbox)
if(user STREQUAL "0")
  set(sandbox --no-sandbox)
endif()

# Runs chromium on the page (the address's fragment after it, if any; the page file before
# it when it is another) with a profile directory of its own, new for the run.
function(run_chromium name fragment result)
  set(address "file://${page}${fragment}")
  if(fragment MATCHES "^/")
    set(address "file://${fragment}")
  endif()
  set(profile "${WORK_DIR}/${name}-profile")
  file(REMOVE_RECURSE "${profile}")
  execute_process(COMMAND "${chromium}" --headless --disable-gpu --no-first-run
                          --disable-background-networking --disable-component-update
                          --disable-sync "--user-data-dir=${profile}" ${sandbox} ${ARGN}
                          "${address}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 120)
  file(WRITE "${WORK_DIR}/${name}-chromium.txt" "${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "chromium ${ARGN}: exit status ${status}\n${err}")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

# How often the pattern matches; semicolons, which would split the list of matches, are
# replaced in both first.
function(count_matches text pattern result)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE ";" "<semicolon>" pattern "${pattern}")
  string(REGEX MATCHALL "${pattern}" found "${text}")
  list(LENGTH found count)
  set(${result} ${count} PARENT_SCOPE)
endfunction()

run_chromium(dom "" dom --dump-dom)
file(WRITE "${WORK_DIR}/dom.html" "${dom}")
if(NOT dom MATCHES "<html[^>]* data-script=\"ready\"")
  message(FATAL_ERROR "the page's script did not run (${WORK_DIR}/dom.html)")
endif()
string(REGEX MATCHALL "<div class=\"lane\" data-process=\"[0-9]+\" data-system=\"-?[0-9]+\""
       lanes "${dom}")
list(TRANSFORM lanes REPLACE ".*data-process=\"([0-9]+)\" data-system=\"(-?[0-9]+)\"" "\\1:\\2")
if(NOT lanes STREQUAL LANES)
  message(FATAL_ERROR "the rendered page has the lanes ${lanes}, expected ${LANES}")
endif()
# A bar: its operation's colour, its place and width in percent of the lane, its record.
set(bar "<div class=\"bar op[0-9]+( error)?\" data-op=\"[A-Za-z_][A-Za-z0-9_]*\" data-line=\"[0-9]+\" style=\"left:[0-9.]+%;width:[0-9.]+%;top:[0-9]+px\" title=\"log line [0-9]+: [0-9:]+ \\| RovikIF: call ")
count_matches("${dom}" "${bar}" bars)
count_matches("${dom}" "<div class=\"bar op[0-9]+ error\"" marked)
if(NOT bars EQUAL BARS OR NOT marked EQUAL ERRORS)
  message(FATAL_ERROR "the rendered page has ${bars} bars, ${marked} marked; expected ${BARS}, "
                      "${ERRORS} (${WORK_DIR}/dom.html)")
endif()

# Zoomed in eight times by the address: the tracks eight times as wide, their axes drawn anew
# with steps at least four times finer.
run_chromium(zoomed "#zoom=8" zoomed --dump-dom)
file(WRITE "${WORK_DIR}/zoomed.html" "${zoomed}")
count_matches("${dom}" "<section class=\"process\"" sections)
count_matches("${zoomed}" "<div class=\"tracks\" data-span=\"[0-9.]+\" style=\"width: calc\\(800% - 56px\\);\">" widened)
count_matches("${dom}" "<div class=\"tick\"" ticks)
count_matches("${zoomed}" "<div class=\"tick\"" zoomed_ticks)
math(EXPR finer "${ticks} * 4")
if(NOT widened EQUAL sections OR zoomed_ticks LESS finer)
  message(FATAL_ERROR "zoomed in eight times, ${widened} of ${sections} tracks are as wide and "
                      "the axes have ${zoomed_ticks} ticks, ${ticks} before (${WORK_DIR}/zoomed.html)")
endif()

# The page's own axis drawn for a span near the largest double, zoomed in eight times: the
# script counts its ticks in integers, so it ends, with at most 15 ticks per window's width.
file(READ "${page}" text)
string(REGEX REPLACE "data-span=\"[0-9.e+]+\"" "data-span=\"1.7976931348623157e+308\"" text
       "${text}")
set(largest "${WORK_DIR}/largest-span.html")
file(WRITE "${largest}" "${text}")
run_chromium(largest "${largest}#zoom=8" largest_dom --dump-dom)
file(WRITE "${WORK_DIR}/largest.html" "${largest_dom}")
count_matches("${largest_dom}" "<div class=\"tick\"" largest_ticks)
math(EXPR most "${sections} * 15 * 8")
if(NOT largest_dom MATCHES "<html[^>]* data-script=\"ready\"" OR largest_ticks LESS sections
   OR largest_ticks GREATER most)
  message(FATAL_ERROR "with the largest span the page's axes have ${largest_ticks} ticks, "
                      "expected ${sections} to ${most} (${WORK_DIR}/largest.html)")
endif()

set(screenshot "${WORK_DIR}/timeline.png")
run_chromium(screenshot "" ignored "--screenshot=${screenshot}" --window-size=1400,900)
if(NOT EXISTS "${screenshot}")
  message(FATAL_ERROR "chromium made no screenshot ${screenshot}")
endif()
# The PNG signature, then the header chunk: width and height.
file(READ "${screenshot}" header HEX LIMIT 24)
if(NOT header STREQUAL "89504e470d0a1a0a0000000d494844520000057800000384")
  message(FATAL_ERROR "${screenshot} is no PNG of 1400 by 900 pixels (${header})")
endif()
message(STATUS "screenshot: ${screenshot}")
