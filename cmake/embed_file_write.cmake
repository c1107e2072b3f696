# Writes OUTPUT, a C++ source that takes in the bytes of INPUT under SYMBOL (see embed_file.cmake).
# The input's time stamp is written into a comment: a changed input changes the source, so the
# object is compiled again (a compiler cache does not look into .incbin files).
file(TIMESTAMP ${INPUT} stamp "%Y-%m-%dT%H:%M:%S" UTC)
file(SIZE ${INPUT} size)
string(REPLACE "\\" "\\\\\\\\" escaped "${INPUT}")
string(REPLACE "\"" "\\\\\\\"" escaped "${escaped}")
file(WRITE ${OUTPUT} "// ${size} bytes of ${INPUT} as of ${stamp}
#include \"${SYMBOL}.h\"

asm(\".section .rodata.${SYMBOL},\\\"a\\\"\\n\"
    \".balign 16\\n\"
    \".globl ${SYMBOL}_begin_\\n\"
    \".hidden ${SYMBOL}_begin_\\n\"
    \"${SYMBOL}_begin_:\\n\"
    \".incbin \\\"${escaped}\\\"\\n\"
    \".globl ${SYMBOL}_end_\\n\"
    \".hidden ${SYMBOL}_end_\\n\"
    \"${SYMBOL}_end_:\\n\"
    \".previous\\n\");

extern \"C\" std::uint8_t const ${SYMBOL}_begin_[];
extern \"C\" std::uint8_t const ${SYMBOL}_end_[];

std::span<std::uint8_t const> ${SYMBOL}()
{
    return { ${SYMBOL}_begin_, static_cast<std::size_t>(${SYMBOL}_end_ - ${SYMBOL}_begin_) };
}
")
