/* Reads the eight general-purpose inputs and switches output 1 on and off
 * again, saying why when the board cannot be reached.
 *
 * Build and run, against the installed packages (libqdx5100-io-dev):
 *     cc -o inputs_and_outputs inputs_and_outputs.c $(pkg-config --cflags --libs QDX5100_IO)
 *     qdx5100-sim run -- ./inputs_and_outputs      (on the simulated board)
 *     ./inputs_and_outputs                          (on the real one)
 * or with 'make' and the Makefile beside it. */
#include <stdio.h>

#include <QDX5100_IO.h>
#include <QDX5100_IO_driver.h>

/* The eight inputs, one function each. */
static int (*const read_gpi[8])(void) = {
    GPIO_ReadGPI_1, GPIO_ReadGPI_2, GPIO_ReadGPI_3, GPIO_ReadGPI_4,
    GPIO_ReadGPI_5, GPIO_ReadGPI_6, GPIO_ReadGPI_7, GPIO_ReadGPI_8,
};

static int unreachable(const char *what)
{
    const char *cause = QDX5100_IO_Driver_Fault();
    fprintf(stderr, "inputs_and_outputs: %s: %s\n", what, cause ? cause : "the board did not answer");
    Library_Release();
    return 1;
}

int main(void)
{
    int line;
    if (Library_Initial() != 1)
        return unreachable("cannot reach the board");
    for (line = 0; line < 8; ++line) {
        const int level = read_gpi[line]();
        if (level < 0)
            return unreachable("reading the inputs");
        printf("GPI %d %s\n", line + 1, level ? "high" : "low");
    }
    if (GPIO_SetGPO_1(1) != 1 || GPIO_ReadGPO_1() != 1)
        return unreachable("switching GPO 1 on");
    printf("GPO 1 high\n");
    if (GPIO_SetGPO_1(0) != 1 || GPIO_ReadGPO_1() != 0)
        return unreachable("switching GPO 1 off");
    printf("GPO 1 low\n");
    Library_Release();
    return 0;
}
