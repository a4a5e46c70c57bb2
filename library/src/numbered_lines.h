// The board's numbered lines, one row each: number and bit. Every numbered
// family of exports (GPIO_ReadGPI_1..8, MCU_GPIO_SetGPO_Status_1..2, ...) is
// generated from these rows, so a family cannot differ from line to line.
//
// X(number, field, ...) is expanded once per line; the remaining arguments
// pass through, e.g. the export's name without its number and the register.
#ifndef QDX5100_NUMBERED_LINES_H
#define QDX5100_NUMBERED_LINES_H

#include "register_map.h"

#define QDX_GPIO_LINES(X, ...)                                                                     \
    X(1, qdx::line_bit(1), __VA_ARGS__)                                                            \
    X(2, qdx::line_bit(2), __VA_ARGS__)                                                            \
    X(3, qdx::line_bit(3), __VA_ARGS__)                                                            \
    X(4, qdx::line_bit(4), __VA_ARGS__)                                                            \
    X(5, qdx::line_bit(5), __VA_ARGS__)                                                            \
    X(6, qdx::line_bit(6), __VA_ARGS__)                                                            \
    X(7, qdx::line_bit(7), __VA_ARGS__)                                                            \
    X(8, qdx::line_bit(8), __VA_ARGS__)

#define QDX_MCU_GPO_LINES(X, ...)                                                                  \
    X(1, qdx::MCU_GPO_1, __VA_ARGS__)                                                              \
    X(2, qdx::MCU_GPO_2, __VA_ARGS__)

#define QDX_MCU_GPI_LINES(X, ...)                                                                  \
    X(1, qdx::MCU_GPI_1, __VA_ARGS__)                                                              \
    X(2, qdx::MCU_GPI_2, __VA_ARGS__)

#endif
