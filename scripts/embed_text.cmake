# Writes a C++ source holding a text file's contents as one string constant, so the program
# needs no resource folder to read it. Arguments: INPUT, OUTPUT, NAMESPACE and SYMBOL.
file(READ "${INPUT}" content)
# A raw string literal holds the text as it is; its delimiter cannot occur in the text.
string(FIND "${content}" ")QUOBEL_TEXT\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's delimiter")
endif()
file(WRITE "${OUTPUT}"
  "// Generated at build time from ${INPUT} by scripts/embed_text.cmake; do not edit.\n"
  "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL} = R\"QUOBEL_TEXT(${content})QUOBEL_TEXT\";\n\n}\n")
