/*
 * Passes each message box request to the interceptor when one is set, and otherwise shows it as a
 * modal Qt box.
 */
#include "message_box.h"

#include <QMessageBox>

namespace ui {

namespace {

MessageBoxInterceptor &Interceptor()
{
    // Built on first use, so the order in which static objects elsewhere are initialised does not
    // matter.
    static MessageBoxInterceptor interceptor;
    return interceptor;
}

} // namespace

void ShowMessageBox(const MessageBoxRequest &request)
{
    if (Interceptor()) {
        Interceptor()(request);
        return;
    }
    QMessageBox box(request.icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    request.caption, request.text, QMessageBox::Ok, request.owner);
    if (!request.details.isEmpty())
        box.setDetailedText(request.details);
    box.exec();
}

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor)
{
    Interceptor() = std::move(interceptor);
}

} // namespace ui
