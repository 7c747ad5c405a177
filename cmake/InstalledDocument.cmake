cmake_minimum_required(VERSION 3.25)
# Makes the installed copy of a document: the passages about the source tree left out and
# those written for the installed tree shown, so that every file the copy points to is one
# the installation holds. Run with cmake -P:
#   IN    the document in the source tree
#   OUT   its installed copy
# In the source tree's document, a passage between the lines
#     <!-- source tree only -->  and  <!-- end of source tree only -->
# is left out of the copy, and the lines between
#     <!-- installed only        and  end of installed only -->
# (a comment, unseen in the source tree) are shown in it.
file(READ "${IN}" text)

# Cuts every passage from the line BEGIN to the line END; KEEP: whether what lies between
# stays. A BEGIN without its END is an error in the document.
function(cut_passages begin end keep)
  set(rest "${text}")
  set(out "")
  while(TRUE)
    string(FIND "${rest}" "${begin}\n" at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(LENGTH "${begin}\n" begin_length)
    math(EXPR inside_at "${at} + ${begin_length}")
    string(SUBSTRING "${rest}" ${inside_at} -1 rest)
    string(FIND "${rest}" "${end}\n" end_at)
    if(end_at EQUAL -1)
      message(FATAL_ERROR "${IN}: \"${begin}\" without \"${end}\"")
    endif()
    string(SUBSTRING "${rest}" 0 ${end_at} inside)
    string(LENGTH "${end}\n" end_length)
    math(EXPR after_at "${end_at} + ${end_length}")
    string(SUBSTRING "${rest}" ${after_at} -1 rest)
    string(APPEND out "${before}")
    if(keep)
      string(APPEND out "${inside}")
    endif()
  endwhile()
  set(text "${out}${rest}" PARENT_SCOPE)
endfunction()

cut_passages("<!-- source tree only -->" "<!-- end of source tree only -->" FALSE)
cut_passages("<!-- installed only" "end of installed only -->" TRUE)
# Written only when it changed, so that what depends on the copy is made again only then.
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
