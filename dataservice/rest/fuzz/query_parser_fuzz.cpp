// Fuzz target: any query string must parse or fail with a RestError, never crash or hang.
#include "rest/query_parser.hpp"
#include "rest/rest_error.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        (void)domivel::dataservice::rest::parse_query_string(input);
    } catch (const domivel::dataservice::rest::RestError&) {
        // A clear error is the expected answer to garbage.
    }
    return 0;
}
