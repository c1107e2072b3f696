# embed_pages(<target> PAGES <dir> [SCRIPTS <file>...] SYMBOL <name>)
#
# Compiles every file below the page folder <dir> into <target> as one constant
# framework::EmbeddedPageTable named <name> (it may be namespace-qualified, "a::b::pages").
# The target includes "embedded/<name with :: as _>.h" to reach it. SCRIPTS are the scripts
# that the page server injects into pages: their hashes join every HTML page's policy. Relative
# paths are taken from the calling folder. The table is regenerated whenever a page or a script
# changes, and a page added to or removed from the folder is noticed at the next build. A missing
# or empty folder gives an empty table.
function(embed_pages target)
    cmake_parse_arguments(EMBED "" "PAGES;SYMBOL" "SCRIPTS" ${ARGN})
    if(NOT EMBED_PAGES OR NOT EMBED_SYMBOL OR EMBED_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "embed_pages(<target> PAGES <dir> [SCRIPTS <file>...] SYMBOL <name>)")
    endif()
    get_filename_component(pages_dir ${EMBED_PAGES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB_RECURSE pages CONFIGURE_DEPENDS LIST_DIRECTORIES false ${pages_dir}/*)
    list(SORT pages)
    set(scripts "")
    foreach(script ${EMBED_SCRIPTS})
        get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND scripts ${script})
    endforeach()

    string(REPLACE "::" "_" stem ${EMBED_SYMBOL})
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded_pages)
    set(header ${out_dir}/include/embedded/${stem}.h)
    set(source ${out_dir}/${stem}.cpp)
    list(TRANSFORM pages PREPEND "--page=" OUTPUT_VARIABLE page_arguments)
    list(TRANSFORM scripts PREPEND "--script=" OUTPUT_VARIABLE script_arguments)
    add_custom_command(
        OUTPUT ${header} ${source}
        COMMAND page_table_generator --symbol=${EMBED_SYMBOL} --header=${header}
            --source=${source} --header-include=embedded/${stem}.h --root=${pages_dir}
            ${page_arguments} ${script_arguments}
        DEPENDS page_table_generator ${pages} ${scripts}
        COMMENT "Embedding the pages of ${EMBED_PAGES} as ${EMBED_SYMBOL}"
        VERBATIM COMMAND_EXPAND_LISTS)
    target_sources(${target} PRIVATE ${header} ${source})
    target_include_directories(${target} PRIVATE ${out_dir}/include)
endfunction()
