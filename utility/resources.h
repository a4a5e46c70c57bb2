// The program's own resources: its string table and its window icon.
#ifndef QDX5100_IO_UTILITY_RESOURCES_H
#define QDX5100_IO_UTILITY_RESOURCES_H

#include <QIcon>
#include <QString>

// The string of the given ID; empty when there is none.
QString LoadResourceString(int id);

// Icon IDR_MAINFRAME at 16, 24, 32, 48 and 256 pixels.
QIcon LoadMainIcon();

// The 32-pixel picture of IDR_MAINFRAME, as a resource path.
inline constexpr char MAIN_ICON_32[] = ":/icons/qdx5100_io_utility_32.png";

#endif
