/* The public header is for C programs too: this file only has to compile,
 * as strict C99, without a warning. */
#include "QDX5100_IO.h"

int Header_C_Check(void);

int Header_C_Check(void)
{
    int major = 0;
    int minor = 0;
    unsigned char status = GPIO_SetGPO_1(1);
    Get_DLL_Version(&major, &minor);
    return major * 10 + minor + status + Wake_On_RTC_Switch_Setting(0, 23, 59);
}
