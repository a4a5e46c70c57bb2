/*
 * Builds the About box from a constant template: icon, version line and OK button, which the
 * constructor hands to the dialog base.
 */
#include "AboutDlg.h"

#include <iterator>

#include "resource.h"

namespace {

const ui::ControlTemplate ABOUT_CONTROLS[] = {
    {ui::IDC_STATIC, ui::Kind::Icon, "128", {14, 14, 21, 20}}, // IDR_MAINFRAME
    {ui::IDC_STATIC, ui::Kind::Label, "QDX5100_IO_Utility, Version 1.9 x64", {42, 14, 121, 8}},
    {ui::IDOK, ui::Kind::DefPushButton, "OK", {117, 41, 50, 14}},
};

// The control count is taken from the array, so a control added above needs no second edit.
const ui::DialogTemplate ABOUT_TEMPLATE = {
    IDD_ABOUTBOX, "About QDX5100_IO_Utility", 174, 62, false, ABOUT_CONTROLS, std::size(ABOUT_CONTROLS),
};

} // namespace

CAboutDlg::CAboutDlg() : ui::Dialog(ABOUT_TEMPLATE)
{
}
