// The recording driver's trace as text, one access a line, in the format of
// the drivers' trace files: "R 0x0ED2 0x005A", "W 0x0070 0x0048".
#ifndef QDX5100_RECORDING_TRACE_H
#define QDX5100_RECORDING_TRACE_H

#include <QStringList>

#include "recording_driver.h"

inline QStringList TraceLines()
{
    QStringList lines;
    for (size_t i = 0; i < Recording_Trace_Size(); ++i) {
        const Recorded_Access access = Recording_Trace_At(i);
        lines << QString::asprintf("%c 0x%04X 0x%04X", access.kind, access.port, access.value);
    }
    return lines;
}

#endif
