# The page of rovik timeline in a real browser: headless chromium opens it at each view the
# address's fragment gives, and the document it leaves is checked: what the page's script
# writes into #drawn once it has drawn (the lanes, the calls drawn as bars and in density
# columns, the failures marked, the view's range, the filters, the axis's ticks), the boxes
# of the filters, the record of a call kept with its neighbours, the histograms of the
# summaries. A screenshot of each view is kept in WORK_DIR. Invoked by ctest with cmake -P:
#   ROVIK      the rovik program
#   MAKER      timeline_log_maker, which makes the large log: 20,000 calls, two processes of
#              four systems, two threads each, 30 % answered with an error text
#   LOG        a log of RovikIF itself, drawn alone and beside the large one
#   WORK_DIR   a directory of this test's own, emptied first
#   LANES      LOG's lanes, each "process:system", in the order of the page
#   BARS       LOG's calls; ERRORS how many of them have an error text
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
find_program(chromium NAMES chromium NO_CACHE)
if(NOT chromium)
  message(FATAL_ERROR "chromium is not installed, so the page cannot be checked in a browser: "
                      "scripts/setup.sh installs it when run as root (apt-get install chromium)")
endif()

# The browser's sandbox refuses to start as root.
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
set(sandbox)
if(user STREQUAL "0")
  set(sandbox --no-sandbox)
endif()

# Runs chromium on a page file, the address's fragment after it, with a profile directory of
# its own, new for the run.
function(run_chromium name address result)
  set(address "file://${address}")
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


function(rovik)
  execute_process(COMMAND "${ROVIK}" timeline ${ARGN} OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rovik timeline ${ARGN}: exit status ${status}\n${output}${errors}")
  endif()
endfunction()

# The large log, and what it holds: "calls N with-text W summaries S quiet FROM TO burst FROM
# TO LINE".
set(large "${WORK_DIR}/large.txt")
execute_process(COMMAND "${MAKER}" 20000 "${large}" 2 4 30 OUTPUT_VARIABLE facts
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT facts MATCHES "^calls ([0-9]+) with-text ([0-9]+) summaries ([0-9]+) quiet ([0-9]+) ([0-9]+) burst [0-9]+ [0-9]+ ([0-9]+)")
  message(FATAL_ERROR "timeline_log_maker: status ${status}, ${facts}")
endif()
set(large_calls ${CMAKE_MATCH_1})
set(large_failed ${CMAKE_MATCH_2})
set(large_summaries ${CMAKE_MATCH_3})
set(quiet_from ${CMAKE_MATCH_4})
set(quiet_to ${CMAKE_MATCH_5})
set(burst_line ${CMAKE_MATCH_6})
file(READ "${large}" large_text)
string(REPLACE ";" "<semicolon>" large_text "${large_text}")

rovik("${large}" -o "${WORK_DIR}/large.html")
rovik("${LOG}" -o "${WORK_DIR}/log.html")
rovik("${large}" "${LOG}" -o "${WORK_DIR}/compare.html")

# Opens the page at the fragment: its document in WORK_DIR/NAME.html, a screenshot as
# NAME.png (unless NO_SCREENSHOT), and what #drawn says in drawn_<attribute> (data-calls
# as drawn_calls).
function(open_view name page fragment)
  cmake_parse_arguments(PARSE_ARGV 3 arg "NO_SCREENSHOT" "" "")
  run_chromium(${name} "${WORK_DIR}/${page}${fragment}" dom --dump-dom)
  file(WRITE "${WORK_DIR}/${name}.html" "${dom}")
  if(NOT dom MATCHES "<html[^>]* data-script=\"ready\"" OR NOT dom MATCHES "<html[^>]* data-drawn=\"[1-9]")
    message(FATAL_ERROR "${name}: the page's script did not run or draw (${WORK_DIR}/${name}.html)")
  endif()
  if(NOT dom MATCHES "<div id=\"drawn\" hidden=\"\" ([^>]*)>")
    message(FATAL_ERROR "${name}: the page wrote no #drawn (${WORK_DIR}/${name}.html)")
  endif()
  set(attributes "${CMAKE_MATCH_1}")
  foreach(attribute lanes calls bars density-columns failures from to ops errors hidden-lanes ticks bar-list)
    string(REGEX MATCH " ?data-${attribute}=\"([^\"]*)\"" ignored "${attributes}")
    string(REPLACE "-" "_" variable "drawn_${attribute}")
    set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endforeach()
  set(dom "${dom}" PARENT_SCOPE)
  if(arg_NO_SCREENSHOT)
    return()
  endif()
  set(screenshot "${WORK_DIR}/${name}.png")
  run_chromium(${name}-screenshot "${WORK_DIR}/${page}${fragment}" ignored
               "--screenshot=${screenshot}" --window-size=1400,900)
  # The PNG signature, then the header chunk: width and height.
  file(READ "${screenshot}" header HEX LIMIT 24)
  if(NOT header STREQUAL "89504e470d0a1a0a0000000d494844520000057800000384")
    message(FATAL_ERROR "${screenshot} is no PNG of 1400 by 900 pixels (${header})")
  endif()
endfunction()

# Fails unless each "NAME=VALUE" holds for drawn_NAME, naming the view.
function(expect_drawn view)
  foreach(pair IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" name "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
    if(NOT "${drawn_${name}}" STREQUAL "${value}")
      message(FATAL_ERROR "${view}: drawn ${name} is \"${drawn_${name}}\", expected \"${value}\" "
                          "(${WORK_DIR}/${view}.html)")
    endif()
  endforeach()
endfunction()

function(expect_ticks view)
  string(REPLACE "|" ";" ticks "${drawn_ticks}")
  list(LENGTH ticks count)
  if(count LESS 2 OR count GREATER 15)
    message(FATAL_ERROR "${view}: ${count} ticks on the axis (${drawn_ticks})")
  endif()
endfunction()

# RovikIF's own log alone: a lane per system of each process, every call drawn and every
# failure marked.
open_view(log log.html "")
string(REGEX MATCHALL "<div class=\"lane\" data-process=\"[0-9]+\" data-system=\"-?[0-9]+\""
       lanes "${dom}")
list(TRANSFORM lanes REPLACE ".*data-process=\"([0-9]+)\" data-system=\"(-?[0-9]+)\"" "\\1:\\2")
if(NOT lanes STREQUAL LANES)
  message(FATAL_ERROR "the rendered page has the lanes ${lanes}, expected ${LANES}")
endif()
list(LENGTH LANES lane_count)
expect_drawn(log lanes=${lane_count} calls=${BARS} failures=${ERRORS} ops=all errors=0 from=0)
expect_ticks(log)

# The full view of the large log: every call drawn, in density columns where they are narrower
# than a pixel; every failure marked; a histogram per summary drawn from its calls.
open_view(full large.html "")
expect_drawn(full lanes=8 calls=${large_calls} failures=${large_failed} ops=all errors=0 from=0
             hidden_lanes=)
expect_ticks(full)
if(drawn_density_columns LESS 100)
  message(FATAL_ERROR "full: ${drawn_density_columns} density columns (${WORK_DIR}/full.html)")
endif()
count_matches("${dom}" "data-calls=\"[1-9][0-9]*\"></canvas>" histograms)
if(NOT histograms EQUAL large_summaries)
  message(FATAL_ERROR "full: ${histograms} histograms drawn, ${large_summaries} summaries")
endif()

# Zoomed to the quiet stretch: its 20 calls, each a bar of its own in the order of the log,
# 7 of them marked as failed.
open_view(zoom large.html "#from=${quiet_from}&to=${quiet_to}")
expect_drawn(zoom calls=20 bars=20 density_columns=0 failures=7 from=${quiet_from}
             to=${quiet_to})
string(REPLACE " " ";" bars "${drawn_bar_list}")
set(expected_line ${burst_line})
set(previous_x -1)
foreach(bar IN LISTS bars)
  if(NOT bar MATCHES "^([0-9]+)@([0-9]+)\\+([0-9]+)$" OR NOT CMAKE_MATCH_1 EQUAL expected_line
     OR NOT CMAKE_MATCH_2 GREATER previous_x OR CMAKE_MATCH_3 LESS 2)
    message(FATAL_ERROR "zoom: bar ${bar} is not the call of line ${expected_line} after x "
                        "${previous_x} and at least 2 pixels wide (${drawn_bar_list})")
  endif()
  set(previous_x ${CMAKE_MATCH_2})
  math(EXPR expected_line "${expected_line} + 1")
endforeach()
expect_ticks(zoom)

# One operation: its calls alone, and its failures.
count_matches("${large_text}" "RovikIF: call GetCurrentState\\(" polls)
count_matches("${large_text}" "RovikIF: call GetCurrentState\\([^\n]*; text [\"R]" polls_failed)
open_view(operation large.html "#op=GetCurrentState")
expect_drawn(operation calls=${polls} failures=${polls_failed} ops=GetCurrentState errors=0)
if(NOT dom MATCHES "<label class=\"op\" data-op=\"GetCurrentState\"><input type=\"checkbox\" checked=\"\">"
   OR NOT dom MATCHES "<label class=\"op off\" data-op=\"ReadCounterValue\"><input type=\"checkbox\">")
  message(FATAL_ERROR "operation: the legend's boxes do not show the filter")
endif()

# Only the calls with an error text.
open_view(errors large.html "#errors=1")
expect_drawn(errors calls=${large_failed} failures=${large_failed} ops=all errors=1)

# A view restored whole from its fragment: range, operations, failures only, a lane hidden,
# and the call kept (the burst's fourth) with the three before and after it in its lane,
# each record as the log has it.
math(EXPR kept "${burst_line} + 3")
open_view(restored large.html
  "#from=${quiet_from}&to=${quiet_to}&op=ProgramRovik,ReadCounterValue&errors=1&hide=3200:7&call=${kept}")
expect_drawn(restored lanes=7 calls=1 failures=1 bars=1 from=${quiet_from} to=${quiet_to}
             ops=ProgramRovik,ReadCounterValue errors=1 hidden_lanes=3200:7)
if(NOT dom MATCHES "<input type=\"checkbox\" id=\"errors-only\" checked=\"\">"
   OR NOT dom MATCHES "<div class=\"lane\" data-process=\"3200\" data-system=\"7\"[^>]*><label><input type=\"checkbox\">")
  message(FATAL_ERROR "restored: the boxes do not show the failures-only filter and the hidden lane")
endif()
if(NOT dom MATCHES "<div id=\"kept\"><pre>(.*)</pre></div>")
  message(FATAL_ERROR "restored: no call kept (${WORK_DIR}/restored.html)")
endif()
set(records "${CMAKE_MATCH_1}")
foreach(tag "<span>" "</span>" "<b>" "</b>")
  string(REPLACE "${tag}" "" records "${records}")
endforeach()
string(REPLACE "&amp;" "&" records "${records}")
string(REPLACE ";" "<semicolon>" records "${records}")
if(NOT dom MATCHES "<b>log line ${kept}: ")
  message(FATAL_ERROR "restored: the kept call is not line ${kept}")
endif()
set(expected "")
math(EXPR last "${burst_line} + 6")
foreach(number RANGE ${burst_line} ${last})
  math(EXPR b "${number} - ${burst_line}")
  math(EXPR at "${quiet_from} + 2000 - 1000 + 200 * ${b}")
  string(REGEX MATCH "\n[MWFAE ]+ ([0-9:]+ \\| RovikIF: call [^\n]*process 3100 thread 3100<semicolon> at ${at} us<semicolon> [^\n]*)" found "${large_text}")
  string(APPEND expected "log line ${number}: ${CMAKE_MATCH_1}\n")
endforeach()
if(NOT records STREQUAL expected)
  message(FATAL_ERROR "restored: the kept records are\n${records}\nexpected\n${expected}")
endif()

# Two logs on one page: both logs' lanes and calls on one axis, and a row of the comparison
# table per operation of either.
math(EXPR both_lanes "8 + ${lane_count}")
math(EXPR both_calls "${large_calls} + ${BARS}")
math(EXPR both_failed "${large_failed} + ${ERRORS}")
open_view(compare compare.html "")
expect_drawn(compare lanes=${both_lanes} calls=${both_calls} failures=${both_failed} from=0)
count_matches("${dom}" "<label class=\"op\" data-op=" operations)
count_matches("${dom}" "<tr data-op=\"[A-Za-z]+\"><td class=\"name\">" compared)
if(NOT compared EQUAL operations OR operations LESS 10)
  message(FATAL_ERROR "compare: ${compared} operations compared, ${operations} in the legend")
endif()

# The axis of a span near the largest double: its ticks are counted in integers, so that the
# script ends, with a few ticks.
open_view(largest log.html "#from=0&to=1.7976931348623157e308" NO_SCREENSHOT)
expect_ticks(largest)
message(STATUS "screenshots: ${WORK_DIR}/*.png")
