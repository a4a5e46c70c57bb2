// Status and input reads: one fresh port read each, one bit of the result.
#include "QDX5100_IO.h"
#include "port_access.h"

using namespace qdx;

// Export, register, bit.
#define QDX_STATUS_READS(X)                                                                        \
    X(GPIO_ReadGPI_1, REG_GPI, line_bit(1))                                                        \
    X(GPIO_ReadGPI_2, REG_GPI, line_bit(2))                                                        \
    X(GPIO_ReadGPI_3, REG_GPI, line_bit(3))                                                        \
    X(GPIO_ReadGPI_4, REG_GPI, line_bit(4))                                                        \
    X(GPIO_ReadGPI_5, REG_GPI, line_bit(5))                                                        \
    X(GPIO_ReadGPI_6, REG_GPI, line_bit(6))                                                        \
    X(GPIO_ReadGPI_7, REG_GPI, line_bit(7))                                                        \
    X(GPIO_ReadGPI_8, REG_GPI, line_bit(8))                                                        \
    X(GPIO_ReadGPO_1, REG_GPO, line_bit(1))                                                        \
    X(GPIO_ReadGPO_2, REG_GPO, line_bit(2))                                                        \
    X(GPIO_ReadGPO_3, REG_GPO, line_bit(3))                                                        \
    X(GPIO_ReadGPO_4, REG_GPO, line_bit(4))                                                        \
    X(GPIO_ReadGPO_5, REG_GPO, line_bit(5))                                                        \
    X(GPIO_ReadGPO_6, REG_GPO, line_bit(6))                                                        \
    X(GPIO_ReadGPO_7, REG_GPO, line_bit(7))                                                        \
    X(GPIO_ReadGPO_8, REG_GPO, line_bit(8))                                                        \
    X(GPIO_ReadGPIO_Status_1, REG_GPIO_DIR, line_bit(1))                                           \
    X(GPIO_ReadGPIO_Status_2, REG_GPIO_DIR, line_bit(2))                                           \
    X(GPIO_ReadGPIO_Status_3, REG_GPIO_DIR, line_bit(3))                                           \
    X(GPIO_ReadGPIO_Status_4, REG_GPIO_DIR, line_bit(4))                                           \
    X(GPIO_ReadGPIO_Status_5, REG_GPIO_DIR, line_bit(5))                                           \
    X(GPIO_ReadGPIO_Status_6, REG_GPIO_DIR, line_bit(6))                                           \
    X(GPIO_ReadGPIO_Status_7, REG_GPIO_DIR, line_bit(7))                                           \
    X(GPIO_ReadGPIO_Status_8, REG_GPIO_DIR, line_bit(8))                                           \
    X(MCU_GPIO_ReadGPO_Status_1, REG_MCU_GPIO, MCU_GPO_1)                                          \
    X(MCU_GPIO_ReadGPO_Status_2, REG_MCU_GPIO, MCU_GPO_2)                                          \
    X(MCU_GPIO_ReadGPI_Status_1, REG_MCU_GPIO, MCU_GPI_1)                                          \
    X(MCU_GPIO_ReadGPI_Status_2, REG_MCU_GPIO, MCU_GPI_2)                                          \
    X(MCU_GPIO_ReadPANIC_Status, REG_MCU_GPIO, MCU_PANIC)                                          \
    X(LED_Control_GetIgnition, REG_STATUS, STATUS_IGNITION)                                        \
    X(Car_Battery_GetStatus, REG_STATUS, STATUS_CAR_BATTERY)                                       \
    X(CANbus_Read_Data_link_detect, REG_CAN, CAN_DATA_LINK)

#define QDX_DEFINE_READER(name, reg, field)                                                        \
    int name(void) { return Read_Field(reg, field); }
QDX_STATUS_READS(QDX_DEFINE_READER)

unsigned char MCU_GPIO_PANIC_Status_Clear(void)
{
    // The MCU outputs in the same byte go back as read.
    return Update_Register_Field(REG_MCU_GPIO, MCU_PANIC, 0, true);
}
