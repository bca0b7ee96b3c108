# Builds the page (ui/ → ui/dist) with the project's Node tooling, so that one
# `cmake --build` yields a desktop program that embeds the current page.
# Target: domivel_ui (a stamp file stands for the whole ui/dist folder).
find_program(NPM_EXECUTABLE npm REQUIRED)

file(GLOB_RECURSE DOMIVEL_UI_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/ui/*.ts" "${CMAKE_SOURCE_DIR}/ui/*.tsx" "${CMAKE_SOURCE_DIR}/ui/*.css"
  "${CMAKE_SOURCE_DIR}/ui/*.html" "${CMAKE_SOURCE_DIR}/ui/public/*")
list(FILTER DOMIVEL_UI_SOURCES EXCLUDE REGEX "/ui/dist/")
list(FILTER DOMIVEL_UI_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")

set(DOMIVEL_UI_STAMP "${CMAKE_BINARY_DIR}/ui-dist.stamp")
add_custom_command(
  OUTPUT "${DOMIVEL_UI_STAMP}"
  COMMAND "${NPM_EXECUTABLE}" run --silent build
  COMMAND "${CMAKE_COMMAND}" -E touch "${DOMIVEL_UI_STAMP}"
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
  DEPENDS ${DOMIVEL_UI_SOURCES}
    "${CMAKE_SOURCE_DIR}/package.json" "${CMAKE_SOURCE_DIR}/vite.config.ts" "${CMAKE_SOURCE_DIR}/ui/.env"
  COMMENT "Building the page (ui/dist)"
  VERBATIM USES_TERMINAL)
add_custom_target(domivel_ui DEPENDS "${DOMIVEL_UI_STAMP}")
