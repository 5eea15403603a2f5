/*
 * Defines the one closing flag, atomic so threads can share it.
 */
#include "AppClosing.h"

std::atomic<bool> g_bAppClosing{false};
