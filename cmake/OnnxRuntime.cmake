# ONNX Runtime, which runs the PP-OCR nets: the imported target onnxruntime::onnxruntime. A system
# ONNX Runtime (its CMake config or pkg-config files) is taken when there is one; else the prefix
# WINTEXT_ONNXRUNTIME_ROOT, where scripts/install-onnxruntime puts it. Either is checked by loading
# it here, so that a missing or damaged runtime stops the configure step instead of the helper.
#
# The helper does not link the library: it loads it when it first reads with PP-OCR (so that a
# damaged one fails those readings with a message, and the rest of the helper keeps working). The
# programs find it through their run path: ONNX_RUNTIME_LIBRARY_DIR is added to the build run path.

set(WINTEXT_ONNXRUNTIME_ROOT "/opt/onnxruntime-1.29.0" CACHE PATH
    "Prefix of ONNX Runtime (scripts/install-onnxruntime installs it there)")
set(onnxruntime_hint "scripts/install-onnxruntime installs it")

find_package(onnxruntime CONFIG QUIET)
if(NOT TARGET onnxruntime::onnxruntime)
  pkg_check_modules(SYSTEM_ONNXRUNTIME QUIET IMPORTED_TARGET libonnxruntime)
  if(SYSTEM_ONNXRUNTIME_FOUND)
    add_library(onnxruntime::onnxruntime ALIAS PkgConfig::SYSTEM_ONNXRUNTIME)
  endif()
endif()

if(TARGET onnxruntime::onnxruntime)
  get_target_property(ONNX_RUNTIME_INCLUDE_DIRS onnxruntime::onnxruntime
                      INTERFACE_INCLUDE_DIRECTORIES)
  foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                   IMPORTED_LOCATION_NOCONFIG INTERFACE_LINK_LIBRARIES)
    get_target_property(location onnxruntime::onnxruntime ${property})
    if(location AND EXISTS "${location}")
      set(ONNX_RUNTIME_LIBRARY "${location}")
      break()
    endif()
  endforeach()
else()
  set(ONNX_RUNTIME_INCLUDE_DIRS "${WINTEXT_ONNXRUNTIME_ROOT}/include")
  set(ONNX_RUNTIME_LIBRARY "${WINTEXT_ONNXRUNTIME_ROOT}/lib/libonnxruntime.so.1")
  if(NOT EXISTS "${ONNX_RUNTIME_INCLUDE_DIRS}/onnxruntime_cxx_api.h" OR
     NOT EXISTS "${ONNX_RUNTIME_LIBRARY}")
    message(FATAL_ERROR "ONNX Runtime is not in ${WINTEXT_ONNXRUNTIME_ROOT} (no "
                        "include/onnxruntime_cxx_api.h or lib/libonnxruntime.so.1): "
                        "${onnxruntime_hint}, or set WINTEXT_ONNXRUNTIME_ROOT to where it is")
  endif()
  add_library(onnxruntime::onnxruntime SHARED IMPORTED)
  set_target_properties(onnxruntime::onnxruntime PROPERTIES
                        IMPORTED_LOCATION "${ONNX_RUNTIME_LIBRARY}"
                        IMPORTED_SONAME libonnxruntime.so.1
                        INTERFACE_INCLUDE_DIRECTORIES "${ONNX_RUNTIME_INCLUDE_DIRS}")
endif()

try_run(onnxruntime_runs onnxruntime_builds
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/onnxruntime_check.cc
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${ONNX_RUNTIME_INCLUDE_DIRS}"
        LINK_LIBRARIES ${CMAKE_DL_LIBS}
        COMPILE_OUTPUT_VARIABLE onnxruntime_build_output
        RUN_OUTPUT_VARIABLE onnxruntime_check
        ARGS "${ONNX_RUNTIME_LIBRARY}")
if(NOT onnxruntime_builds)
  message(FATAL_ERROR "ONNX Runtime's headers in ${ONNX_RUNTIME_INCLUDE_DIRS} cannot be used "
                      "(${onnxruntime_hint}):\n${onnxruntime_build_output}")
endif()
if(NOT onnxruntime_runs EQUAL 0)
  message(FATAL_ERROR "ONNX Runtime's library ${ONNX_RUNTIME_LIBRARY} cannot be used: "
                      "${onnxruntime_check} (${onnxruntime_hint} again)")
endif()
message(STATUS "ONNX Runtime ${onnxruntime_check}: ${ONNX_RUNTIME_LIBRARY}")

get_filename_component(ONNX_RUNTIME_LIBRARY_DIR "${ONNX_RUNTIME_LIBRARY}" DIRECTORY)
list(APPEND CMAKE_BUILD_RPATH "${ONNX_RUNTIME_LIBRARY_DIR}")
