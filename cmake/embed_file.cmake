# embed_file(<target> FILE <path> SYMBOL <name> [DEPENDS <target>...]): compiles the bytes of one
# file into <target>. The generated header "<name>.h" (in the build tree, on the target's include
# path) declares
#   std::span<std::uint8_t const> <name>();
# The bytes are taken in by the assembler (.incbin), so a file of many megabytes costs no more to
# build than a small one. FILE may be a build product, e.g. $<TARGET_FILE:program>, whose target
# is then named under DEPENDS; the target is rebuilt whenever the file changes.
function(embed_file target)
    cmake_parse_arguments(EMBED "" "FILE;SYMBOL" "DEPENDS" ${ARGN})
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
    set(header ${out_dir}/${EMBED_SYMBOL}.h)
    set(source ${out_dir}/${EMBED_SYMBOL}.cpp)
    file(MAKE_DIRECTORY ${out_dir})
    file(WRITE ${header}.in "#pragma once\n#include <cstdint>\n#include <span>\nstd::span<std::uint8_t const> ${EMBED_SYMBOL}();\n")
    configure_file(${header}.in ${header} COPYONLY)
    set(input ${EMBED_FILE})
    if(NOT input MATCHES "^\\$<")
        get_filename_component(input ${input} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    add_custom_command(
        OUTPUT ${source}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${source} -DSYMBOL=${EMBED_SYMBOL}
                -P ${PROJECT_SOURCE_DIR}/cmake/embed_file_write.cmake
        DEPENDS ${input} ${EMBED_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/embed_file_write.cmake
        VERBATIM)
    target_sources(${target} PRIVATE ${source})
    target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
