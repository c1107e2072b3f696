# Writes a C++ source defining `std::string_view framework::internal::NAME()` that returns the
# bytes of INPUT. Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_script.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; do not edit.\n"
    "#include \"framework/internal/page_scripts.h\"\n"
    "namespace framework::internal {\n"
    "static constexpr char ${NAME}_bytes[] = { ${bytes} 0 };\n"
    "std::string_view ${NAME}() { return { ${NAME}_bytes, sizeof ${NAME}_bytes - 1 }; }\n"
    "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
