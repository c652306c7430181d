# ostrel_add_vst2_plugin(<target> OUTPUT_NAME <name> SOURCES <files...> [LIBS <targets...>])
#
# Builds a VST2 plug-in library <name>.so (Linux) or <name>.dll (Windows):
# no "lib" prefix, the platform linked in, and only the two entries
# VSTPluginMain and main exported. On Windows the runtime is linked
# statically, so the library needs no DLL beside Windows' own.
include_guard(GLOBAL)

# Linux: the linker keeps these two symbols global and makes every other one local.
set(OSTREL_VST2_EXPORT_MAP ${CMAKE_BINARY_DIR}/vst2_plugin_exports.map CACHE INTERNAL "")
file(WRITE ${OSTREL_VST2_EXPORT_MAP} "{\n  global: VSTPluginMain; main;\n  local: *;\n};\n")

function(ostrel_add_vst2_plugin target)
  cmake_parse_arguments(P "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_NAME)
    set(P_OUTPUT_NAME ${target})
  endif()
  add_library(${target} SHARED ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_LIBS} ostrel_platform)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${P_OUTPUT_NAME}
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    # The entries carry dllexport, which leaves every other symbol unexported.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    if(BUILD_TESTING)
      add_test(NAME ${target}_imports_windows_dlls_only
        COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DTOOL=${CMAKE_OBJDUMP}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckWindowsImports.cmake)
    endif()
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${OSTREL_VST2_EXPORT_MAP} -Wl,--exclude-libs,ALL)
    # Every symbol resolves within the library and its dependencies. Not in the
    # fuzzing build: clang links the sanitizer and coverage runtime into the
    # fuzz program only, which gives it to the library when it loads.
    if(NOT OSTREL_FUZZ)
      target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${OSTREL_VST2_EXPORT_MAP})
  endif()
endfunction()
