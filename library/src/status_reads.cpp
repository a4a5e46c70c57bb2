// Status and input reads: one fresh port read each, one bit of the result.
#include "QDX5100_IO.h"
#include "numbered_lines.h"
#include "port_access.h"

using namespace qdx;

#define QDX_DEFINE_READER(name, reg, field)                                                        \
    int name(void) { return Read_Field(reg, field); }
#define QDX_DEFINE_NUMBERED_READER(n, field, name, reg) QDX_DEFINE_READER(name##n, reg, field)

QDX_GPIO_LINES(QDX_DEFINE_NUMBERED_READER, GPIO_ReadGPI_, REG_GPI)
QDX_GPIO_LINES(QDX_DEFINE_NUMBERED_READER, GPIO_ReadGPO_, REG_GPO)
QDX_GPIO_LINES(QDX_DEFINE_NUMBERED_READER, GPIO_ReadGPIO_Status_, REG_GPIO_DIR)
QDX_MCU_GPO_LINES(QDX_DEFINE_NUMBERED_READER, MCU_GPIO_ReadGPO_Status_, REG_MCU_GPIO)
QDX_MCU_GPI_LINES(QDX_DEFINE_NUMBERED_READER, MCU_GPIO_ReadGPI_Status_, REG_MCU_GPIO)

QDX_DEFINE_READER(MCU_GPIO_ReadPANIC_Status, REG_MCU_GPIO, MCU_PANIC)
QDX_DEFINE_READER(LED_Control_GetIgnition, REG_STATUS, STATUS_IGNITION)
QDX_DEFINE_READER(Car_Battery_GetStatus, REG_STATUS, STATUS_CAR_BATTERY)
QDX_DEFINE_READER(CANbus_Read_Data_link_detect, REG_CAN, CAN_DATA_LINK)

unsigned char MCU_GPIO_PANIC_Status_Clear(void)
{
    // The MCU outputs in the same byte go back as read.
    return Update_Register_Field(REG_MCU_GPIO, MCU_PANIC, 0, true);
}
