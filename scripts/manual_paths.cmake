# Run at install time: the manual's pages name the sample datasets by the folder the program
# reads them from, which for an installed package is its own share/quobel/quobel/datasets, not
# the source tree's. Rewrites FROM into TO in every page of MANUAL.
#   cmake -DMANUAL=<installed manual folder> -DFROM=<source datasets> -DTO=<installed datasets>
#         -P manual_paths.cmake
foreach(name MANUAL FROM TO)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "manual_paths.cmake needs -D${name}=...")
  endif()
endforeach()
file(GLOB pages "${MANUAL}/*.html")
foreach(page IN LISTS pages)
  file(READ "${page}" text)
  string(FIND "${text}" "${FROM}" at)
  if(at GREATER -1)
    string(REPLACE "${FROM}" "${TO}" text "${text}")
    file(WRITE "${page}" "${text}")
  endif()
endforeach()
