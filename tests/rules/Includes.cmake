# What the rules' checks share: the includes of a C or C++ file as they are written.

# The file's includes in order, each "angle|NAME" for <NAME> or "quote|NAME" for "NAME".
function(includes_of path out)
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include")
  set(includes)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND includes "angle|${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND includes "quote|${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} ${includes} PARENT_SCOPE)
endfunction()
