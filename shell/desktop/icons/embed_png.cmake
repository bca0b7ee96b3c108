# Writes a C++ source defining domivel::desktop::window_icon_png() over the bytes of INPUT.
#   cmake -DINPUT=icon-32.png -DOUTPUT=window_icon.cpp -P embed_png.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed_png: ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable.
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${name}; not to be edited.
#include \"window_icon.hpp\"

namespace domivel::desktop {
namespace {
constexpr unsigned char png[] = {
  ${bytes}
};
}  // namespace

std::span<const unsigned char> window_icon_png() noexcept { return png; }

}  // namespace domivel::desktop
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
