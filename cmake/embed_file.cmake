# embed_file(<target> FILE <path> SYMBOL <name>): compiles the bytes of one file into <target>.
# The generated header "<name>.h" (in the build tree, on the target's include path) declares
#   std::span<std::uint8_t const> <name>();
function(embed_file target)
    cmake_parse_arguments(EMBED "" "FILE;SYMBOL" "" ${ARGN})
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
    set(header ${out_dir}/${EMBED_SYMBOL}.h)
    set(source ${out_dir}/${EMBED_SYMBOL}.cpp)
    file(MAKE_DIRECTORY ${out_dir})
    file(WRITE ${header}.in "#pragma once\n#include <cstdint>\n#include <span>\nstd::span<std::uint8_t const> ${EMBED_SYMBOL}();\n")
    configure_file(${header}.in ${header} COPYONLY)
    add_custom_command(
        OUTPUT ${source}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${EMBED_FILE} -DOUTPUT=${source} -DSYMBOL=${EMBED_SYMBOL}
                -P ${PROJECT_SOURCE_DIR}/cmake/embed_file_write.cmake
        DEPENDS ${EMBED_FILE} ${PROJECT_SOURCE_DIR}/cmake/embed_file_write.cmake
        VERBATIM)
    target_sources(${target} PRIVATE ${source})
    target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
