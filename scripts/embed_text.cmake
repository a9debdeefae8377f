# Writes a text file into a generated header as one string constant.
# -DINPUT=file -DOUTPUT=header -DNAME=constant
file(READ ${INPUT} content)
set(delimiter "QUOBEL_EMBEDDED")
file(WRITE ${OUTPUT}.tmp "#pragma once\n// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\ninline constexpr std::string_view ${NAME} = R\"${delimiter}(${content})${delimiter}\";\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
