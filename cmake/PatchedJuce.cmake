# Mends faults in the plug-in format wrappers of the JUCE we compile, keeping
# Debian's JUCE as the source: the modules a patch touches are copied from
# Debian's module folder into the build folder and patched there; every other
# module is linked in unchanged. Every JUCE target then takes its sources and
# include folders from that build-folder tree, so no translation unit sees the
# unpatched files. The patches are written against one JUCE version: any other
# version stops the configure step with a message instead of building the
# faults back in unnoticed.
#
# Include after find_package(JUCE) and before juce_add_plugin (which reads the
# plug-in client module's path).

set(VLK_JUCE_PATCHED_VERSION 7.0.5)
set(VLK_JUCE_PATCH_DIR ${PROJECT_SOURCE_DIR}/cmake/juce-patches)
set(VLK_JUCE_OVERLAY ${PROJECT_BINARY_DIR}/juce-modules)

function(vlk_juce_modules_version out)
    file(STRINGS ${JUCE_MODULES_DIR}/juce_core/system/juce_StandardHeader.h lines
        REGEX "^#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER) +[0-9]+")
    set(parts)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#define JUCE_[A-Z_]+ +([0-9]+).*$" "\\1" number "${line}")
        list(APPEND parts ${number})
    endforeach()
    list(JOIN parts "." version)
    set(${out} "${version}" PARENT_SCOPE)
endfunction()

vlk_juce_modules_version(vlk_juce_found_version)
if(NOT vlk_juce_found_version STREQUAL VLK_JUCE_PATCHED_VERSION)
    message(FATAL_ERROR
        "The patches in cmake/juce-patches are written for JUCE ${VLK_JUCE_PATCHED_VERSION}, but the modules in "
        "${JUCE_MODULES_DIR} are JUCE '${vlk_juce_found_version}'. Check whether that JUCE still has the faults "
        "cmake/juce-patches/README.md lists, then update or drop the patches and VLK_JUCE_PATCHED_VERSION.")
endif()

# patch comes with build-essential (dpkg-dev).
find_program(VLK_PATCH_TOOL patch REQUIRED)
file(GLOB vlk_juce_patches ${VLK_JUCE_PATCH_DIR}/*.patch)
list(SORT vlk_juce_patches)

# The modules the patches touch: the first folder of every patched path.
set(vlk_patched_modules)
foreach(patch_file IN LISTS vlk_juce_patches)
    file(STRINGS ${patch_file} targets REGEX "^\\+\\+\\+ b/")
    foreach(line IN LISTS targets)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^/]+)/.*$" "\\1" module "${line}")
        list(APPEND vlk_patched_modules ${module})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES vlk_patched_modules)

get_property(vlk_juce_modules GLOBAL PROPERTY _juce_module_names)
if(NOT vlk_juce_modules)
    message(FATAL_ERROR "JUCE's CMake support no longer lists its modules: the patched module tree cannot be set up.")
endif()

# Rebuilt only when JUCE or a patch changes, so a re-run of the configure step
# keeps the copies' timestamps and triggers no rebuild.
set(vlk_stamp_text "${JUCE_MODULES_DIR};${vlk_juce_found_version};${vlk_juce_modules}")
foreach(patch_file IN LISTS vlk_juce_patches)
    file(SHA256 ${patch_file} digest)
    string(APPEND vlk_stamp_text ";${digest}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_file})
endforeach()
string(SHA256 vlk_stamp "${vlk_stamp_text}")

set(vlk_stamp_file ${VLK_JUCE_OVERLAY}/.vlk-patch-stamp)
set(vlk_old_stamp "")
if(EXISTS ${vlk_stamp_file})
    file(READ ${vlk_stamp_file} vlk_old_stamp)
endif()

if(NOT vlk_old_stamp STREQUAL vlk_stamp)
    message(STATUS "Patching JUCE's modules into ${VLK_JUCE_OVERLAY}")
    file(REMOVE_RECURSE ${VLK_JUCE_OVERLAY})
    file(MAKE_DIRECTORY ${VLK_JUCE_OVERLAY})
    foreach(module IN LISTS vlk_juce_modules)
        if(module IN_LIST vlk_patched_modules)
            file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${VLK_JUCE_OVERLAY})
        else()
            file(CREATE_LINK ${JUCE_MODULES_DIR}/${module} ${VLK_JUCE_OVERLAY}/${module} SYMBOLIC)
        endif()
    endforeach()
    foreach(patch_file IN LISTS vlk_juce_patches)
        execute_process(
            COMMAND ${VLK_PATCH_TOOL} --batch --forward --quiet -p1 -d ${VLK_JUCE_OVERLAY} -i ${patch_file}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE ${VLK_JUCE_OVERLAY})
            message(FATAL_ERROR "${patch_file} does not apply to JUCE in ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()
    file(WRITE ${vlk_stamp_file} "${vlk_stamp}")
endif()

# Every JUCE target takes its paths from the patched tree.
set(vlk_juce_targets ${vlk_juce_modules}
    juce_audio_plugin_client_utils juce_vst3_headers juce_lilv_headers juce_ara_headers)
foreach(kind AU AUv3 AAX LV2 Standalone Unity VST VST3)
    list(APPEND vlk_juce_targets juce_audio_plugin_client_${kind})
endforeach()

foreach(target IN LISTS vlk_juce_targets)
    if(NOT TARGET ${target})
        continue()
    endif()
    foreach(property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES
                     INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS INTERFACE_JUCE_MODULE_PATH)
        get_target_property(paths ${target} ${property})
        if(NOT paths)
            continue()
        endif()
        set(moved)
        foreach(path IN LISTS paths)
            if(path STREQUAL JUCE_MODULES_DIR)
                set(path ${VLK_JUCE_OVERLAY})
            else()
                # Also inside generator expressions (the SDK header folders).
                string(REPLACE "${JUCE_MODULES_DIR}/" "${VLK_JUCE_OVERLAY}/" path "${path}")
            endif()
            list(APPEND moved "${path}")
        endforeach()
        set_target_properties(${target} PROPERTIES ${property} "${moved}")
    endforeach()
endforeach()
