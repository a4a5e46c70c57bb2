// Template of the main dialog: 152 controls in creation (Tab) order.
#ifndef QDX5100_IO_UTILITY_MAIN_DIALOG_TEMPLATE_H
#define QDX5100_IO_UTILITY_MAIN_DIALOG_TEMPLATE_H

#include "ui/dialog_template.h"

extern const ui::DialogTemplate MAIN_DIALOG_TEMPLATE;

#endif
