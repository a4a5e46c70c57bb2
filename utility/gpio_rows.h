// The rows of the "GPIO Setting" panel: for each line n = 1..8 its controls
// and the library functions of that line. Both the population of the panel
// and its 32 buttons are driven from this table.
#ifndef QDX5100_IO_UTILITY_GPIO_ROWS_H
#define QDX5100_IO_UTILITY_GPIO_ROWS_H

#include <array>

struct GpioRow {
    int n;
    int gpoList;        // GPO n level list: 0 low, 1 high
    int gpoSetButton;
    int gpoField;       // GPO n state text
    int gpoReadButton;
    int gpiField;       // GPI n state text
    int gpiReadButton;
    int directionList;  // GPIO n direction list: 0 "GPI", 1 "GPO"
    int selectButton;

    unsigned char (*setGpo)(int value);
    int (*readGpo)();
    int (*readGpi)();
    unsigned char (*setDirection)(int value);
    int (*readDirection)();
};

extern const std::array<GpioRow, 8> GPIO_ROWS;

#endif
