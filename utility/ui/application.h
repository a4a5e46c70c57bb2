// The program around its dialogs, whatever draws them.
#ifndef QDX5100_UI_APPLICATION_H
#define QDX5100_UI_APPLICATION_H

#include <memory>
#include <string>

namespace ui {

// Sets up the toolkit for dialogs, for as long as it lives; one per program.
class Application
{
public:
    Application(int &argc, char **argv);
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

private:
    struct Toolkit;
    std::unique_ptr<Toolkit> m_toolkit;
};

// The program's file name without its extension: the caption of its
// message boxes.
std::string ApplicationName();

} // namespace ui

#endif
