# The folder-order check itself: on small trees, a downward include passes and
# an upward one, a cycle inside core/ or a quoted include of tests/ fails.
#   cmake -DCHECKER=<CheckIncludeLayers.cmake> -DWORK_DIR=<scratch> -P CheckIncludeLayersTest.cmake

# name | file | what it includes | expected to pass
set(cases
    "downward|widgets/Knob.cpp|lookandfeel/Look.h|1"
    "same folder|overlays/Dialog.cpp|overlays/Base.h|1"
    "product panel uses its product|product/editor/Panel.cpp|product/Processor.h|1"
    "processor uses state|core/processor/Host.cpp|core/state/State.h|1"
    "upward|lookandfeel/Look.cpp|product/Resources.h|0"
    "overlay uses editor|overlays/Dialog.cpp|editor/Editor.h|0"
    "cycle inside core|core/parameters/Reader.cpp|core/processor/Xml.h|0"
    "framework uses signal path|core/processor/Proc.cpp|dsp/Engine.h|0"
    "framework uses drawing|core/processor/Proc.cpp|lookandfeel/Fonts.h|0"
    "platform uses framework|platform/Launcher.cpp|core/state/State.h|0"
    "source uses tests|editor/Editor.cpp|tests/Helper.h|0")

set(failures "")
set(index 0)

foreach(case ${cases})
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 included)
    list(GET fields 3 expected)

    set(tree ${WORK_DIR}/case${index})
    math(EXPR index "${index} + 1")
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/${file} "#include \"${included}\"\n#include <vector>\n")
    file(WRITE ${tree}/${included} "#pragma once\n")

    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(result EQUAL 0)
        set(passed 1)
    else()
        set(passed 0)
    endif()

    if(NOT passed EQUAL expected)
        list(APPEND failures "${name}: expected ${expected}, got ${passed} ${errors}")
    elseif(NOT passed AND NOT errors MATCHES "${file}: ${included}")
        list(APPEND failures "${name}: the report does not name the include: ${errors}")
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()

if(failures)
    string(REPLACE ";" "\n  " listing "${failures}")
    message(FATAL_ERROR "The folder-order check misjudged:\n  ${listing}")
endif()
