// A port driver whose entries do nothing, so that a benchmark sees only the
// library's own work.
#include "port_driver.h"

extern "C" {

void Out32(unsigned short, unsigned short) {}
unsigned short Inp32(unsigned short) { return 0; }
int IsInpOutDriverOpen(void) { return 1; }
int IsXP64Bit(void) { return 1; }
}
