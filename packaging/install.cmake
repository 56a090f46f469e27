# Installing wintext: `cmake --install` into any prefix, and the Debian package made from the same
# rules (`cpack -G DEB`). The layout under the prefix:
#
#   bin/wintext, bin/wintext-overlay
#   share/wintext/models/      the PP-OCR models, found relative to bin/ (see modelDirectory())
#   lib/wintext/               libraries bundled with the binaries (ONNX Runtime), found through
#                              their run path and never put on the system's library path
#   share/man/man1/            wintext(1), wintext-overlay(1)
#   share/doc/wintext/         the licences of wintext and of everything the install bundles
#
# The folders are fixed rather than taken from GNUInstallDirs: the binaries find the models and the
# bundled libraries by these relative paths, so a prefix works wherever it is moved.

set(WINTEXT_PRIVATE_LIBRARY_DIR lib/wintext)
set(WINTEXT_DOC_DIR share/doc/wintext)

set_target_properties(wintext wintext-overlay PROPERTIES
                      INSTALL_RPATH "$ORIGIN/../${WINTEXT_PRIVATE_LIBRARY_DIR}")
install(TARGETS wintext wintext-overlay RUNTIME DESTINATION bin)

# The models are the files of the build's model folder; a missing one fails the install. The
# optimised copies (scripts/install-models) hold on any processor, so a package made on one machine
# serves another.
set(WINTEXT_MODEL_FILES det.onnx det.optimized.onnx rec.onnx rec.optimized.onnx ppocr_keys_v1.txt
                        SOURCE)
list(TRANSFORM WINTEXT_MODEL_FILES PREPEND "${WINTEXT_MODEL_DIR}/")
install(FILES ${WINTEXT_MODEL_FILES} DESTINATION share/wintext/models)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${WINTEXT_DOC_DIR})
# The PP-OCR models: the PaddleOCR project's (Apache License 2.0), as packaged on npm (MIT).
install(FILES /usr/share/common-licenses/Apache-2.0 DESTINATION ${WINTEXT_DOC_DIR}
        RENAME PaddleOCR-models.Apache-2.0)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/licenses/ocr-models-npm-package.MIT
        DESTINATION ${WINTEXT_DOC_DIR})

# ONNX Runtime is bundled when the build has it as a library file (the prefix
# WINTEXT_ONNXRUNTIME_ROOT, or a runtime's CMake config); one known only by pkg-config flags is the
# system's, on the system's library path, and stays there.
set(WINTEXT_BUNDLES_ONNXRUNTIME OFF)
if(TARGET onnxruntime::onnxruntime)
  get_target_property(runtime_type onnxruntime::onnxruntime TYPE)
  if(NOT runtime_type STREQUAL "INTERFACE_LIBRARY")
    set(WINTEXT_BUNDLES_ONNXRUNTIME ON)
  endif()
endif()
set(WINTEXT_BUNDLED_COPYRIGHT "")
if(WINTEXT_BUNDLES_ONNXRUNTIME)
  # The library goes in under its SONAME, the name the binaries ask the loader for, as one real
  # file (the target may name a link to it).
  install(CODE "set(WINTEXT_BUNDLED_LIBRARY \"$<TARGET_FILE:onnxruntime::onnxruntime>\")
                set(WINTEXT_BUNDLED_LIBRARY_DIR \"${WINTEXT_PRIVATE_LIBRARY_DIR}\")
                set(WINTEXT_OBJDUMP \"${CMAKE_OBJDUMP}\")")
  install(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install-bundled-library.cmake)
  install(FILES ${WINTEXT_ONNXRUNTIME_ROOT}/LICENSE DESTINATION ${WINTEXT_DOC_DIR}
          RENAME onnxruntime.LICENSE)
  install(FILES ${WINTEXT_ONNXRUNTIME_ROOT}/ThirdPartyNotices.txt DESTINATION ${WINTEXT_DOC_DIR}
          RENAME onnxruntime.ThirdPartyNotices.txt)
  string(CONCAT WINTEXT_BUNDLED_COPYRIGHT "\nFiles: lib/wintext/libonnxruntime*\n"
         "Copyright: Microsoft Corporation (ONNX Runtime)\n" "License: MIT\n"
         " See onnxruntime.LICENSE and onnxruntime.ThirdPartyNotices.txt.\n")
endif()
# What each installed file is under, in Debian's machine-readable form.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright.in
               ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${WINTEXT_DOC_DIR})

# Manual pages, made by help2man from each binary's --help and --version (with the sections
# --help has no place for in packaging/PROGRAM.h2m), so the page cannot drift from the program.
find_program(WINTEXT_HELP2MAN help2man REQUIRED)
foreach(program wintext wintext-overlay)
  set(include ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${program}.h2m)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${WINTEXT_HELP2MAN} --no-info --include ${include} --output ${page}
            $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Writing the manual page ${program}(1)"
    VERBATIM)
  add_custom_target(${program}_manual ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION share/man/man1)
endforeach()

# The Debian package: wintext_VERSION_ARCH.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wintext)
set(CPACK_PACKAGE_VENDOR "the wintext authors")
set(CPACK_PACKAGE_CONTACT "the wintext authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reads the text shown in another application's window")
# The long description under the summary line; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "wintext is a helper that a parent application starts and talks to over
standard input and output, one JSON object per line each way. It captures
the largest window of a named application on X11, cuts out the requested
regions and reads them with on-device OCR: PP-OCR models for Chinese and
English, Tesseract for other languages. wintext --image reads an image file.

wintext-overlay draws what wintext sees and reads, for choosing regions.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Libraries from the binaries themselves; the Tesseract model the fast level always reads with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng")
# Tesseract reads the languages PP-OCR does not (traditional Chinese, and Chinese beside a third
# language); each wants its own model, installed when a parent asks for that language.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tesseract-ocr-chi-tra, tesseract-ocr-chi-sim")
# CPack's staging folder and the package stay in the build folder, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/package)
include(CPack)
