/*
 * Owns the QApplication behind a pointer, keeping Qt out of the header.
 */
#include "../application.h"

#include <QApplication>

namespace ui {

struct Application::Toolkit {
    QApplication application;
    Toolkit(int &argc, char **argv) : application(argc, argv) {}
};

Application::Application(int &argc, char **argv) : m_toolkit(std::make_unique<Toolkit>(argc, argv))
{
}

// Defaulted here because unique_ptr needs the complete Toolkit to delete it.
Application::~Application() = default;

std::string ApplicationName()
{
    return QCoreApplication::applicationName().toStdString();
}

} // namespace ui
