# Runs rovik timeline once on a copy of a log and checks what it wrote. Invoked by ctest with
# cmake -P:
#   ROVIK      the command: the emulator (if any) and the program
#   LOG        the log to copy into WORK_DIR as log.txt (optional: without it none is made)
#   SECOND_LOG optional: a log to copy into WORK_DIR as other.txt
#   ARGS       rovik's arguments (a list); <dir> stands for WORK_DIR as rovik names it
#   NATIVE     how rovik names a path of this machine: "Z:" under Wine, empty otherwise
#   WORK_DIR   a directory of this test's own, emptied first
#   STATUS     the exit status expected
#   EXPECT     optional: regular expressions that standard output and error must match
#   PAGE       optional: the page expected in WORK_DIR, whole from "<!DOCTYPE html>" to
#              "</html>", with LANES lanes (each "process:system"
#              in the order of the page), BARS calls in them, ERRORS of those answered with
#              an error text, SUMMARIES rows of the summary table
#   NO_PAGE    optional: files that must not be in WORK_DIR afterwards
#   DIRS       optional: directories to make in WORK_DIR first
#   LINKS      optional: symbolic links to make in WORK_DIR first, each "NAME=TARGET"
#   STDOUT_FILE optional: standard output goes to this file of WORK_DIR, not to a pipe
#   JSON       optional: the trace events expected in WORK_DIR, EVENTS complete events, the
#              first one FIRST_EVENT ("name;ts;pid;tid"); JSON_EXPECT, regular expressions
#              its text must match
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(LOG)
  file(COPY_FILE "${LOG}" "${WORK_DIR}/log.txt")
endif()
if(SECOND_LOG)
  file(COPY_FILE "${SECOND_LOG}" "${WORK_DIR}/other.txt")
endif()
foreach(directory IN LISTS DIRS)
  file(MAKE_DIRECTORY "${WORK_DIR}/${directory}")
endforeach()
foreach(link IN LISTS LINKS)
  string(REGEX REPLACE "=.*" "" name "${link}")
  string(REGEX REPLACE "^[^=]*=" "" target "${link}")
  file(CREATE_LINK "${target}" "${WORK_DIR}/${name}" SYMBOLIC)
endforeach()
string(REPLACE "<dir>" "${NATIVE}${WORK_DIR}" arguments "${ARGS}")
if(STDOUT_FILE)
  execute_process(COMMAND ${ROVIK} ${arguments} WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_FILE "${WORK_DIR}/${STDOUT_FILE}" ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  set(output "")
else()
  execute_process(COMMAND ${ROVIK} ${arguments} WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
endif()
set(all "${output}${errors}")
string(REPLACE "\r\n" "\n" all "${all}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "rovik ${arguments}: exit status ${status}, expected ${STATUS}\n${all}")
endif()
foreach(pattern IN LISTS EXPECT)
  if(NOT all MATCHES "${pattern}")
    message(FATAL_ERROR "rovik ${arguments}: no match for \"${pattern}\" in\n${all}")
  endif()
endforeach()
foreach(file IN LISTS NO_PAGE)
  if(EXISTS "${WORK_DIR}/${file}")
    message(FATAL_ERROR "rovik ${arguments} wrote ${file}, expected nothing")
  endif()
endforeach()

# How often the regular expression matches in the text.
function(count_matches text pattern result)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  list(LENGTH found count)
  set(${result} ${count} PARENT_SCOPE)
endfunction()

if(PAGE)
  if(NOT EXISTS "${WORK_DIR}/${PAGE}")
    message(FATAL_ERROR "rovik ${arguments} wrote no ${PAGE}\n${all}")
  endif()
  file(READ "${WORK_DIR}/${PAGE}" page)
  if(NOT page MATCHES "^<!DOCTYPE html>\n" OR NOT page MATCHES "</html>\n$")
    string(SUBSTRING "${page}" 0 80 start)
    message(FATAL_ERROR "${PAGE} is not one whole page; it begins: ${start}")
  endif()
  string(REGEX MATCHALL "<div class=\"lane\" data-process=\"[0-9]+\" data-system=\"-?[0-9]+\""
         lanes "${page}")
  list(TRANSFORM lanes REPLACE ".*data-process=\"([0-9]+)\" data-system=\"(-?[0-9]+)\"" "\\1:\\2")
  if(NOT lanes STREQUAL LANES)
    message(FATAL_ERROR "${PAGE}: lanes ${lanes}, expected ${LANES}")
  endif()
  # The calls each lane holds, and of them those answered with an error text, as the page
  # gives them to its script.
  string(REGEX MATCHALL "<div class=\"lane\" [^>]* data-calls=\"[0-9]+\" data-with-text=\"[0-9]+\""
         held "${page}")
  set(bars 0)
  set(marked 0)
  foreach(lane IN LISTS held)
    string(REGEX REPLACE ".* data-calls=\"([0-9]+)\" data-with-text=\"([0-9]+)\"" "\\1;\\2"
           numbers "${lane}")
    list(GET numbers 0 calls)
    list(GET numbers 1 with_text)
    math(EXPR bars "${bars} + ${calls}")
    math(EXPR marked "${marked} + ${with_text}")
  endforeach()
  if(NOT page MATCHES "<script type=\"application/json\" id=\"timeline-data\">{\"sessions\":")
    message(FATAL_ERROR "${PAGE} holds no calls for its script")
  endif()
  count_matches("${page}" "<tr data-line=" rows)
  if(NOT bars EQUAL BARS OR NOT marked EQUAL ERRORS OR NOT rows EQUAL SUMMARIES)
    message(FATAL_ERROR "${PAGE}: ${bars} calls, ${marked} with an error text, ${rows} summary rows; "
                        "expected ${BARS}, ${ERRORS}, ${SUMMARIES}")
  endif()
endif()

if(JSON)
  if(NOT EXISTS "${WORK_DIR}/${JSON}")
    message(FATAL_ERROR "rovik ${arguments} wrote no ${JSON}\n${all}")
  endif()
  file(READ "${WORK_DIR}/${JSON}" json)
  string(JSON length ERROR_VARIABLE error LENGTH "${json}" traceEvents)
  if(error)
    message(FATAL_ERROR "${JSON} is not a trace: ${error}")
  endif()
  set(complete 0)
  set(first "")
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(JSON phase GET "${json}" traceEvents ${i} ph)
    if(NOT phase STREQUAL "X")
      continue()
    endif()
    math(EXPR complete "${complete} + 1")
    set(fields "")
    foreach(field name ts pid tid)
      string(JSON value ERROR_VARIABLE error GET "${json}" traceEvents ${i} ${field})
      if(error)
        message(FATAL_ERROR "${JSON}: event ${i} lacks ${field}")
      endif()
      list(APPEND fields "${value}")
    endforeach()
    foreach(field result answered text thread)
      string(JSON value ERROR_VARIABLE error GET "${json}" traceEvents ${i} args ${field})
      if(error)
        message(FATAL_ERROR "${JSON}: event ${i} lacks args.${field}")
      endif()
    endforeach()
    string(JSON system ERROR_VARIABLE error GET "${json}" traceEvents ${i} args arguments systemId)
    string(JSON duration ERROR_VARIABLE error GET "${json}" traceEvents ${i} dur)
    if(error)
      message(FATAL_ERROR "${JSON}: event ${i} lacks dur")
    endif()
    list(GET fields 3 tid)
    if(error OR NOT system STREQUAL tid)
      message(FATAL_ERROR "${JSON}: event ${i}'s tid ${tid} is not its systemId (${system})")
    endif()
    if(first STREQUAL "")
      set(first "${fields}")
    endif()
  endforeach()
  if(NOT complete EQUAL EVENTS OR NOT first STREQUAL FIRST_EVENT)
    message(FATAL_ERROR "${JSON}: ${complete} complete events, the first ${first}; expected "
                        "${EVENTS}, ${FIRST_EVENT}")
  endif()
  foreach(pattern IN LISTS JSON_EXPECT)
    if(NOT json MATCHES "${pattern}")
      message(FATAL_ERROR "${JSON}: no match for \"${pattern}\"")
    endif()
  endforeach()
endif()
