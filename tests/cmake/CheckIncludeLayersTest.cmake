# The folder-order check itself: on small trees, a downward include passes and
# an upward one, a cycle inside core/ or an include of tests/ fails, however
# the include is spelled, as long as the compiler would reach that file.
#   cmake -DCHECKER=<CheckIncludeLayers.cmake> -DWORK_DIR=<scratch> -P CheckIncludeLayersTest.cmake

cmake_minimum_required(VERSION 3.22)

# name | file | include as written (' stands for ") | files in the tree besides the
# including one (comma-separated) | expected to pass
set(cases
    "downward|widgets/Knob.cpp|'lookandfeel/Look.h'|lookandfeel/Look.h|1"
    "downward in angle brackets|widgets/Knob.cpp|<lookandfeel/Look.h>|lookandfeel/Look.h|1"
    "same folder|overlays/Dialog.cpp|'overlays/Base.h'|overlays/Base.h|1"
    "beside the file, no folder|dsp/Engine.cpp|'Filter.h'|dsp/Filter.h|1"
    "product panel uses its product|product/editor/Panel.cpp|'product/Processor.h'|product/Processor.h|1"
    "product panel reaches its product by ..|product/editor/Panel.cpp|'../Processor.h'|product/Processor.h|1"
    "processor uses state|core/processor/Host.cpp|'core/state/State.h'|core/state/State.h|1"
    "a header nobody has here (generated)|resources/Data.cpp|'BinaryData.h'||1"
    "quoted finds the one beside first|widgets/Knob.cpp|'editor/Editor.h'|widgets/editor/Editor.h,editor/Editor.h|1"
    "angle brackets skip the one beside|widgets/Knob.cpp|<editor/Editor.h>|widgets/editor/Editor.h,editor/Editor.h|0"
    "upward|lookandfeel/Look.cpp|'product/Resources.h'|product/Resources.h|0"
    "widget uses editor|widgets/Knob.cpp|'editor/Editor.h'|editor/Editor.h|0"
    "widget uses editor by ..|widgets/Knob.cpp|'../editor/Editor.h'|editor/Editor.h|0"
    "widget uses editor in angle brackets|widgets/Knob.cpp|<editor/Editor.h>|editor/Editor.h|0"
    "widget uses editor through another folder|widgets/Knob.cpp|'lookandfeel/../editor/Editor.h'|lookandfeel/Look.h,editor/Editor.h|0"
    "overlay uses editor|overlays/Dialog.cpp|'editor/Editor.h'|editor/Editor.h|0"
    "cycle inside core|core/parameters/Reader.cpp|'core/processor/Xml.h'|core/processor/Xml.h|0"
    "cycle inside core by ..|core/parameters/Reader.cpp|'../processor/Xml.h'|core/processor/Xml.h|0"
    "framework uses signal path|core/processor/Proc.cpp|'dsp/Engine.h'|dsp/Engine.h|0"
    "framework uses drawing|core/processor/Proc.cpp|'lookandfeel/Fonts.h'|lookandfeel/Fonts.h|0"
    "platform uses framework|platform/Launcher.cpp|'core/state/State.h'|core/state/State.h|0"
    "source uses tests|editor/Editor.cpp|'tests/Helper.h'|tests/Helper.h|0"
    "no folder, found only at the root|editor/Editor.cpp|'Helper.h'|Helper.h|0")

set(failures "")
set(index 0)

foreach(case ${cases})
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 spelled)
    list(GET fields 3 others)
    list(GET fields 4 expected)
    string(REPLACE "'" "\"" spelled "${spelled}")
    string(REPLACE "," ";" others "${others}")

    set(tree ${WORK_DIR}/case${index})
    math(EXPR index "${index} + 1")
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/${file} "#include ${spelled}\n#include <vector>\n")
    foreach(other ${others})
        file(WRITE ${tree}/${other} "#pragma once\n")
    endforeach()

    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(result EQUAL 0)
        set(passed 1)
    else()
        set(passed 0)
    endif()

    string(FIND "${errors}" "${file}: ${spelled}" named)
    if(NOT passed EQUAL expected)
        list(APPEND failures "${name}: expected ${expected}, got ${passed} ${errors}")
    elseif(NOT passed AND named EQUAL -1)
        list(APPEND failures "${name}: the report does not name the include: ${errors}")
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()

if(failures)
    string(REPLACE ";" "\n  " listing "${failures}")
    message(FATAL_ERROR "The folder-order check misjudged:\n  ${listing}")
endif()
