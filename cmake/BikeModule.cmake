# bike_add_module(<Name> SOURCES ...) builds lib<Name>.so, loaded by the program as "<Name>.dll".
function(bike_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE bike_platform_ui ${ARG_LIBRARIES})
endfunction()
