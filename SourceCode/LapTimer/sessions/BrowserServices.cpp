/*
 * Hands out one shared service set, created on the first call.
 */
#include "BrowserServices.h"

BrowserServices_S& browserServices()
{
    static BrowserServices_S services;
    return services;
}
