#include "resources.h"

#include "resource.h"

QString LoadResourceString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX:
        return QStringLiteral("&About QDX5100_IO_Utility...");
    default:
        return QString();
    }
}

QIcon LoadMainIcon()
{
    // The pictures are compiled into a static library; registering them
    // here also links them into every program that uses the icon.
    Q_INIT_RESOURCE(utility);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/qdx5100_io_utility_%1.png").arg(size), QSize(size, size));
    return icon;
}
