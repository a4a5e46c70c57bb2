/* A program built against an installed QDX5100_IO: checks the library's
 * version, then sets GPO 3 high and reads it back. */
#include <stdio.h>

#include <QDX5100_IO.h>

int main(void)
{
    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor);
    if (major != 1 || minor != 9) {
        fprintf(stderr, "consumer: library version %d.%d, expected 1.9\n", major, minor);
        return 1;
    }
    if (GPIO_SetGPO_3(1) != 1 || GPIO_ReadGPO_3() != 1) {
        fprintf(stderr, "consumer: GPO 3 did not read back high\n");
        return 1;
    }
    Library_Release();
    printf("QDX5100_IO %d.%d, GPO 3 high\n", major, minor);
    return 0;
}
