// Message boxes owned by a dialog: a text, a caption and an OK button, with
// or without the warning icon, with or without details to unfold. Tests
// install an interceptor to see every box instead of having it shown.
#ifndef QDX5100_UI_QT_MESSAGE_BOX_H
#define QDX5100_UI_QT_MESSAGE_BOX_H

#include <functional>

#include <QString>

#include "../dialog_items.h"

class QWidget;

namespace ui {

struct MessageBoxRequest {
    QWidget *owner;
    QString text;
    QString caption;
    MessageIcon icon;
    QString details; // empty: the box has no details
};

using MessageBoxInterceptor = std::function<void(const MessageBoxRequest &)>;

// Shows the box modally and returns when the user has dismissed it, or hands
// it to the interceptor when one is installed.
void ShowMessageBox(const MessageBoxRequest &request);

// An empty function removes the interceptor.
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);

} // namespace ui

#endif
