# Writes OUTPUT, a C++ source holding the bytes of INPUT under SYMBOL (see embed_file.cmake).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "#include \"${SYMBOL}.h\"\n\nstatic std::uint8_t const bytes[] = {\n${bytes}\n};\n\nstd::span<std::uint8_t const> ${SYMBOL}()\n{\n    return { bytes, ${size} };\n}\n")
