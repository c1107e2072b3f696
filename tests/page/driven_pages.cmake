# driven_pages(<folder> DRIVER <file name> FILES <file>...)
#
# Writes the program's pages (ui/) into <folder> with one more module script, the driver <file
# name>, loaded at the end of every HTML page's body, and copies the driver's FILES beside them.
# The folder is rewritten whenever a page or a driver file changes.
function(driven_pages folder)
    cmake_parse_arguments(DRIVEN "" "DRIVER" "FILES" ${ARGN})
    if(NOT DRIVEN_DRIVER OR DRIVEN_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "driven_pages(<folder> DRIVER <file name> FILES <file>...)")
    endif()
    file(GLOB ui_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*)
    foreach(file ${ui_files})
        get_filename_component(name ${file} NAME)
        if(name MATCHES "\\.html$")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
            file(READ ${file} html)
            string(REPLACE "</body>" "<script type=\"module\" src=\"${DRIVEN_DRIVER}\"></script>\n</body>"
                html "${html}")
            file(CONFIGURE OUTPUT ${folder}/${name} CONTENT "${html}" @ONLY)
        else()
            configure_file(${file} ${folder}/${name} COPYONLY)
        endif()
    endforeach()
    foreach(file ${DRIVEN_FILES})
        get_filename_component(name ${file} NAME)
        configure_file(${file} ${folder}/${name} COPYONLY)
    endforeach()
endfunction()
