# Shared helpers: warning flags and source collection for the layered libraries.

function(lapmira_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Collects the sources below `dir`, split into toolkit-free ones and those in ui/ folders.
function(lapmira_collect dir out_core out_ui)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    set(core "")
    set(ui "")
    foreach(f IN LISTS all)
        if(f MATCHES "/ui/")
            list(APPEND ui "${f}")
        else()
            list(APPEND core "${f}")
        endif()
    endforeach()
    set(${out_core} "${core}" PARENT_SCOPE)
    set(${out_ui} "${ui}" PARENT_SCOPE)
endfunction()

# A static library of the given sources; a folder with no code yet gets an empty unit.
function(lapmira_add_library name)
    set(srcs ${ARGN})
    if(NOT srcs)
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp "")
        set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp)
    endif()
    add_library(${name} STATIC ${srcs})
    lapmira_warnings(${name})
endfunction()
