#include <QApplication>

#include "QDX5100_IO_UtilityApp.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    theApp.InitInstance();
    return 0;
}
