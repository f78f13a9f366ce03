#pragma once

#include <expected>
#include <utility>

// Unwraps a std::expected, returning its error from the enclosing function when it holds one.
// A GNU statement expression, so it reads as a value: `auto text = VELK_TRY(read_text(path));`.
#define VELK_TRY(expression)                                         \
    ({                                                               \
        auto&& velk_try_result_ = (expression);                      \
        if (!velk_try_result_.has_value())                           \
            return std::unexpected(std::move(velk_try_result_).error()); \
        std::move(velk_try_result_).value();                         \
    })

// The same for an expected<void, E>.
#define VELK_TRY_VOID(expression)                                    \
    do {                                                             \
        auto&& velk_try_result_ = (expression);                      \
        if (!velk_try_result_.has_value())                           \
            return std::unexpected(std::move(velk_try_result_).error()); \
    } while (false)
