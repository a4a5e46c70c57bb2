#include "cmos.h"

#include "platform.h"
#include "port_access.h"

namespace qdx {
namespace {

unsigned char Locked_Write(Port port, Byte value)
{
    const Board_Lock lock(PORT_LOCK_ACCESSES);
    return Port_Write_Checked(port, value);
}

} // namespace

bool CMOS_Read_Byte(Byte index, Byte &value)
{
    const Board_Lock lock(PORT_LOCK_ACCESSES);
    return Port_Write_Checked(CMOS_INDEX_PORT, index) && Port_Read(CMOS_DATA_PORT, value);
}

unsigned char CMOS_Write_Byte(Byte index, Byte value)
{
    const Board_Lock lock(PORT_LOCK_ACCESSES);
    if (!Port_Write_Checked(CMOS_INDEX_PORT, index))
        return 0;
    return Port_Write_Checked(CMOS_DATA_PORT, value);
}

bool Mirrored_Field_Update(Port reg, Byte cmos_index, Field field, int value, bool valid)
{
    const Board_Lock lock(PORT_LOCK_ACCESSES);
    const bool register_written = Update_Register_Field(reg, field, value, valid) == 1;

    // The CMOS half runs even when the register half could not; it binds
    // again at its own first access.
    Byte stored = 0;
    if (!CMOS_Read_Byte(cmos_index, stored) || !valid)
        return false;
    const bool cmos_written = CMOS_Write_Byte(cmos_index, field.put(stored, value)) == 1;
    return register_written && cmos_written;
}

unsigned char Commit_Handshake()
{
    const Board_Lock handshake(PORT_LOCK_HANDSHAKE);
    if (!Locked_Write(REG_COMMIT, COMMIT_FIRST))
        return 0;
    // The wait holds only the handshake lock: single-step exports of other
    // programs go on meanwhile.
    platform::Sleep_Ms(COMMIT_WAIT_MS);
    return Locked_Write(REG_COMMIT, COMMIT_SECOND);
}

} // namespace qdx
