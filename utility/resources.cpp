/*
 * Looks up program strings by numeric ID in a compiled-in switch.
 */
#include "resources.h"

#include "resource.h"

std::string LoadResourceString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX:
        return "&About QDX5100_IO_Utility...";
    default:
        return std::string();
    }
}
