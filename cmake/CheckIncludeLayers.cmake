# Fails when a source file includes from a folder it may not use, so the
# folders keep depending one way (the README's layout table gives the order).
# Each include is judged by the file it reaches, found as the compiler finds
# it, so "../x/y.h", <x/y.h> and "a/../x/y.h" count like "x/y.h".
#   cmake -DSOURCE_DIR=<tree> -P CheckIncludeLayers.cmake
# tests/, bench/ and tools/ may include anything and are not read.

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)

# Each folder, lowest first, and the folders it may include from besides
# itself. A subfolder not listed belongs to its parent (product/editor).
set(core_all core/text core/parameters core/state core/processor)
set(layer_names
    dsp resources lookandfeel ${core_all} platform localdata widgets overlays editor product)
set(allowed_dsp "")
set(allowed_resources "")
set(allowed_lookandfeel resources)
set(allowed_core/text "")
set(allowed_core/parameters core/text resources)
set(allowed_core/state core/text core/parameters resources)
set(allowed_core/processor core/text core/parameters core/state resources)
set(allowed_platform "")
set(allowed_localdata ${core_all})
set(allowed_widgets resources lookandfeel ${core_all})
set(allowed_overlays resources lookandfeel ${core_all} platform localdata widgets)
set(allowed_editor dsp resources lookandfeel ${core_all} platform localdata widgets overlays)
set(allowed_product dsp resources lookandfeel ${core_all} platform localdata widgets overlays editor)

# The listed folder a relative path lies in (the longest match), or "".
function(vlk_layer_of path out)
    set(found "")
    set(found_length 0)
    foreach(layer ${layer_names})
        string(LENGTH "${layer}/" length)
        string(SUBSTRING "${path}" 0 ${length} head)
        if(head STREQUAL "${layer}/" AND length GREATER found_length)
            set(found ${layer})
            set(found_length ${length})
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(violations "")
set(files_read 0)

foreach(layer ${layer_names})
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
        ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)

    foreach(source ${sources})
        vlk_layer_of("${source}" owner)
        if(NOT owner STREQUAL layer)
            continue() # read with its own, deeper folder
        endif()
        math(EXPR files_read "${files_read} + 1")

        get_filename_component(source_folder ${SOURCE_DIR}/${source} DIRECTORY)
        file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line ${lines})
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(\"([^\"]*)\"|<([^>]*)>)")
                continue()
            endif()
            set(spelled "${CMAKE_MATCH_1}")
            set(quoted "${CMAKE_MATCH_2}")
            set(angled "${CMAKE_MATCH_3}")
            # Where the compiler finds it: a quoted include beside the
            # including file first, then (both forms) under the project root,
            # which every target has on its include path.
            if(spelled MATCHES "^\"")
                set(included "${quoted}")
                set(candidates ${source_folder}/${included} ${SOURCE_DIR}/${included})
            else()
                set(included "${angled}")
                set(candidates ${SOURCE_DIR}/${included})
            endif()

            set(landed "")
            foreach(candidate ${candidates})
                if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
                    cmake_path(NORMAL_PATH candidate OUTPUT_VARIABLE landed)
                    break()
                endif()
            endforeach()
            if(landed STREQUAL "")
                continue() # a system, library or generated header
            endif()
            file(RELATIVE_PATH landed ${SOURCE_DIR} ${landed})
            if(landed MATCHES "^\\.\\./")
                continue() # outside the project, like a system header
            endif()

            set(reported "${source}: ${spelled}")
            if(NOT landed STREQUAL included)
                string(APPEND reported " -> ${landed}")
            endif()

            vlk_layer_of("${landed}" target)
            if(target STREQUAL "")
                # A file of ours that has no place in the order (tests/,
                # tools/) is as wrong to include as an upward one.
                list(APPEND violations "${reported} (not a layer folder)")
                continue()
            endif()
            if(target STREQUAL layer)
                continue()
            endif()
            list(FIND allowed_${layer} ${target} position)
            if(position EQUAL -1)
                list(APPEND violations "${reported} (${layer} may not use ${target})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(files_read EQUAL 0)
    message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()

if(violations)
    list(LENGTH violations count)
    string(REPLACE ";" "\n  " listing "${violations}")
    message(FATAL_ERROR "${count} include(s) against the folder order:\n  ${listing}")
endif()

message(STATUS "${files_read} files include only from the folders below them")
